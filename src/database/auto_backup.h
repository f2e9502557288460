#pragma once

#include "database/connection.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

// The daily automatic backup: one copy a day in the backup folder, the newest
// few of them kept. Whether one is due is read from the folder alone, so it
// can be told while another program holds the store.
namespace db {

extern const QString AUTO_BACKUP_SETTING;      // "auto_backup", "1" or "0", default "1"
extern const QString AUTO_BACKUP_KEEP_SETTING; // "auto_backup_keep", at least 1, default 7
constexpr int AUTO_BACKUP_KEEP_DEFAULT = 7;

struct AutoBackupSettings {
    bool enabled = true;
    int keep = AUTO_BACKUP_KEEP_DEFAULT;
};

// Both settings as stored; a missing or unreadable value takes its default, a
// count below one reads as one. Throws StoreError when the store cannot be read.
AutoBackupSettings auto_backup_settings();
void set_auto_backup_enabled(bool enabled);
void set_auto_backup_keep(int keep);

// "tressvane_backup_20260315_142501_auto.db" for that local time.
QString auto_backup_file_name(const QDateTime& local_time);
// The local time in the name of an automatic backup; invalid for any other name.
QDateTime auto_backup_time(const QString& file_name);

struct AutoBackupInfo {
    QString path;   // absolute
    QDateTime time; // local, from the name
    qint64 size = 0;
    bool exists() const { return !path.isEmpty(); }
};

// The automatic backups in the backup folder, newest first. Manual backups,
// safety copies before a restore and every other file are not among them.
QList<AutoBackupInfo> auto_backups();
// The newest automatic backup, or none.
AutoBackupInfo last_auto_backup();

// Enabled, and the folder holds no automatic backup of `today`.
bool auto_backup_due(const AutoBackupSettings& settings, const QDate& today);

// Removes the automatic backups past the newest `keep` (at least one stays);
// returns the paths removed. A file that cannot be removed is left for next time.
QStringList prune_auto_backups(int keep);

// Writes the automatic backup of `now` through write_backup, then prunes to
// `keep`. Returns the new backup's path. Throws StoreError (CopyCancelled when
// `progress` asked to stop); a failed write prunes nothing.
QString write_auto_backup(const QDateTime& now, int keep, const CopyProgress& progress = {});

} // namespace db
