#include "database/backup.h"

#include "database/connection.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <filesystem>
#include <system_error>

namespace db {

namespace {

void carry_timestamps(const QString& from, const QString& to) {
    const QFileInfo source(from);
    QFile target(to);
    if (!target.open(QIODevice::ReadWrite))
        return; // timestamps are a courtesy; the copy itself is complete
    target.setFileTime(source.lastModified(), QFileDevice::FileModificationTime);
    target.setFileTime(source.lastRead(), QFileDevice::FileAccessTime);
}

// Replaces `to` with `from` in one step where the system allows it.
void move_into_place(const QString& from, const QString& to) {
    std::error_code error;
    std::filesystem::rename(std::filesystem::path(from.toStdU16String()), std::filesystem::path(to.toStdU16String()),
                            error);
    if (error)
        throw StoreError(QStringLiteral("Could not move the copy into place: %1")
                             .arg(QString::fromLocal8Bit(error.message().c_str())));
}

} // namespace

QString backup_file_name(const QDateTime& local_time) {
    return QStringLiteral("tressvane_backup_") + local_time.toString(QStringLiteral("yyyyMMdd_HHmmss")) +
           QStringLiteral(".db");
}

QString backup_folder() {
    return QFileInfo(db_file()).absoluteDir().filePath(QStringLiteral("backups"));
}

void write_backup(const QString& destination) {
    const QString source = db_file();
    if (!QFileInfo::exists(source))
        throw StoreError(QStringLiteral("The database file could not be found yet."));
    const QFileInfo target(destination);
    if (!QDir().mkpath(target.absolutePath()))
        throw StoreError(
            QStringLiteral("Could not create the folder %1.").arg(QDir::toNativeSeparators(target.absolutePath())));
    // A name of our own beside the destination: VACUUM INTO refuses an existing file.
    const QString partial = target.absoluteFilePath() + QStringLiteral(".partial");
    QFile::remove(partial);
    try {
        Connection conn;
        conn.change(QStringLiteral("VACUUM INTO ?"), {partial});
    } catch (...) {
        QFile::remove(partial);
        throw;
    }
    carry_timestamps(source, partial);
    try {
        move_into_place(partial, target.absoluteFilePath());
    } catch (...) {
        QFile::remove(partial);
        throw;
    }
}

} // namespace db
