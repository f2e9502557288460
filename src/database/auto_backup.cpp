/*
 * Keeps dated copies of the database and uses their file names as the only record of when each was
 * made. A time is formatted into the name on writing and parsed back on listing, and the due
 * check, the newest-backup lookup and pruning all work from that one sorted list. Writing comes
 * before pruning, so the new copy is counted among those kept. The on/off switch and the count
 * live in the app settings; callers load them and pass them in.
 */
#include "database/auto_backup.h"

#include "database/backup.h"
#include "database/people.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

namespace db {

const QString AUTO_BACKUP_SETTING = QStringLiteral("auto_backup");
const QString AUTO_BACKUP_KEEP_SETTING = QStringLiteral("auto_backup_keep");

namespace {

const QString NAME_PREFIX = QStringLiteral("tressvane_backup_");
const QString NAME_SUFFIX = QStringLiteral("_auto.db");

const QRegularExpression& auto_name_pattern() {
    // Must stay in step with the prefix, the suffix and the time format used for writing names. If
    // they drift apart, new backups are no longer recognised, so one stays due all day and old
    // ones are not pruned.
    static const QRegularExpression pattern(QStringLiteral("^tressvane_backup_(\\d{8})_(\\d{6})_auto\\.db$"));
    return pattern;
}

} // namespace

AutoBackupSettings auto_backup_settings() {
    AutoBackupSettings settings;
    // Only "0" switches backups off; any other text, even an empty one, counts as on.
    settings.enabled = get_app_setting(AUTO_BACKUP_SETTING, QStringLiteral("1")).trimmed() != QStringLiteral("0");
    bool ok = false;
    // Text such as "abc" leaves ok false and the default in place, while "-3" parses and is raised
    // to 1.
    const int keep = get_app_setting(AUTO_BACKUP_KEEP_SETTING).trimmed().toInt(&ok);
    if (ok)
        settings.keep = std::max(1, keep);
    return settings;
}

void set_auto_backup_enabled(bool enabled) {
    set_app_setting(AUTO_BACKUP_SETTING, enabled ? QStringLiteral("1") : QStringLiteral("0"));
}

void set_auto_backup_keep(int keep) {
    set_app_setting(AUTO_BACKUP_KEEP_SETTING, QString::number(std::max(1, keep)));
}

QString auto_backup_file_name(const QDateTime& local_time) {
    return NAME_PREFIX + local_time.toString(QStringLiteral("yyyyMMdd_HHmmss")) + NAME_SUFFIX;
}

QDateTime auto_backup_time(const QString& file_name) {
    const QRegularExpressionMatch match = auto_name_pattern().match(file_name);
    if (!match.hasMatch())
        return {};
    // Digits that form no real time, such as month 13, pass the pattern but give an invalid result
    // here, which the listing drops.
    return QDateTime::fromString(match.captured(1) + match.captured(2), QStringLiteral("yyyyMMddHHmmss"));
}

QList<AutoBackupInfo> auto_backups() {
    const QDir folder(backup_folder());
    QList<AutoBackupInfo> found;
    // The wildcard is only a coarse filter: "tressvane_backup_old_auto.db" gets through it and is
    // rejected by the time check below.
    const QFileInfoList files =
        folder.entryInfoList({NAME_PREFIX + QStringLiteral("*") + NAME_SUFFIX}, QDir::Files | QDir::NoDotAndDotDot);
    for (const QFileInfo& file : files) {
        const QDateTime time = auto_backup_time(file.fileName());
        if (time.isValid())
            found.append({file.absoluteFilePath(), time, file.size()});
    }
    // Newest first; the name breaks a tie so the order never depends on the listing.
    std::sort(found.begin(), found.end(), [](const AutoBackupInfo& a, const AutoBackupInfo& b) {
        return a.time != b.time ? a.time > b.time : a.path > b.path;
    });
    return found;
}

AutoBackupInfo last_auto_backup() {
    const QList<AutoBackupInfo> all = auto_backups();
    return all.isEmpty() ? AutoBackupInfo{} : all.first();
}

bool auto_backup_due(const AutoBackupSettings& settings, const QDate& today) {
    if (!settings.enabled)
        return false;
    const QList<AutoBackupInfo> all = auto_backups();
    // Compares calendar days, not elapsed hours: after a backup at 23:50, the next is due at
    // midnight. Every entry is checked, not just the newest, so a file dated in the future cannot
    // hide today's.
    return std::none_of(all.begin(), all.end(), [&](const AutoBackupInfo& each) { return each.time.date() == today; });
}

QStringList prune_auto_backups(int keep) {
    const QList<AutoBackupInfo> all = auto_backups();
    QStringList removed;
    // The list is newest first, so the index equals the number kept: with keep 3 and five files,
    // entries 3 and 4 go.
    for (qsizetype i = std::max(1, keep); i < all.size(); ++i) {
        if (QFile::remove(all.at(i).path))
            removed.append(all.at(i).path);
    }
    return removed;
}

QString write_auto_backup(const QDateTime& now, int keep, const CopyProgress& progress) {
    const QString path = QDir(backup_folder()).filePath(auto_backup_file_name(now));
    write_backup(path, progress);
    // The result is ignored, so an old file that cannot be deleted does not make the finished
    // backup count as failed.
    prune_auto_backups(keep);
    return QFileInfo(path).absoluteFilePath();
}

} // namespace db
