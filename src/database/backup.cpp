#include "database/backup.h"

#include "database/connection.h"
#include "database/schema.h"

#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>


namespace db {

namespace {

// Tables every Tressvane database has had since its first version.
const QStringList REQUIRED_TABLES = {QStringLiteral("people"), QStringLiteral("peptides"), QStringLiteral("schedules"),
                                     QStringLiteral("dose_logs")};

// A connection of SQLite's own for the copy in and out, closed with its scope;
// kept apart from the store's connections so nothing of theirs changes.
class RawDatabase {
public:
    RawDatabase(const QString& path, bool read_only) {
        const int flags = read_only ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE;
        const int rc =
            sqlite3_open_v2(QFile::encodeName(path).constData(), &m_db, flags | SQLITE_OPEN_NOMUTEX, nullptr);
        if (rc != SQLITE_OK) {
            const QString message =
                m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QString::fromUtf8(sqlite3_errstr(rc));
            sqlite3_close(m_db);
            m_db = nullptr;
            throw StoreError(message);
        }
        sqlite3_busy_timeout(m_db, busy_timeout_ms());
    }
    ~RawDatabase() { sqlite3_close(m_db); }
    RawDatabase(const RawDatabase&) = delete;
    RawDatabase& operator=(const RawDatabase&) = delete;

    sqlite3* handle() const { return m_db; }
    QString error() const { return QString::fromUtf8(sqlite3_errmsg(m_db)); }

    // The first column of every row of a statement without parameters.
    QStringList column(const char* sql) const {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(m_db, sql, -1, &statement, nullptr) != SQLITE_OK)
            throw StoreError(error());
        QStringList values;
        int rc = SQLITE_ROW;
        while ((rc = sqlite3_step(statement)) == SQLITE_ROW)
            values.append(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0))));
        sqlite3_finalize(statement);
        if (rc != SQLITE_DONE)
            throw StoreError(error());
        return values;
    }

private:
    sqlite3* m_db = nullptr;
};

void carry_timestamps(const QString& from, const QString& to) {
    const QFileInfo source(from);
    QFile target(to);
    if (!target.open(QIODevice::ReadWrite))
        return; // timestamps are a courtesy; the copy itself is complete
    target.setFileTime(source.lastModified(), QFileDevice::FileModificationTime);
    target.setFileTime(source.lastRead(), QFileDevice::FileAccessTime);
}

} // namespace

QString backup_file_name(const QDateTime& local_time) {
    return QStringLiteral("tressvane_backup_") + local_time.toString(QStringLiteral("yyyyMMdd_HHmmss")) +
           QStringLiteral(".db");
}

QString backup_folder() {
    return QFileInfo(db_file()).absoluteDir().filePath(QStringLiteral("backups"));
}

void write_backup(const QString& destination, const CopyProgress& progress) {
    const QString source = db_file();
    if (!QFileInfo::exists(source))
        throw StoreError(QStringLiteral("The database file could not be found yet."));
    const QFileInfo target(destination);
    if (!QDir().mkpath(target.absolutePath()))
        throw StoreError(
            QStringLiteral("Could not create the folder %1.").arg(QDir::toNativeSeparators(target.absolutePath())));
    // Through SQLite's online backup, written beside the destination and
    // renamed into place when complete.
    backup_database_to(target.absoluteFilePath(), progress);
    carry_timestamps(source, target.absoluteFilePath());
}

void check_backup_file(const QString& path) {
    if (!QFileInfo(path).isFile())
        throw StoreError(QStringLiteral("The file could not be found."));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.read(16) != QByteArray("SQLite format 3\0", 16))
        throw StoreError(QStringLiteral("This file is not a Tressvane backup: it is not a SQLite database."));
    file.close();
    QStringList integrity;
    QStringList tables;
    try {
        RawDatabase backup(path, true);
        integrity = backup.column("PRAGMA integrity_check");
        tables = backup.column("SELECT name FROM sqlite_master WHERE type = 'table'");
    } catch (const std::exception& error) {
        throw StoreError(
            QStringLiteral("This file could not be read as a database: %1").arg(QString::fromUtf8(error.what())));
    }
    if (integrity != QStringList{QStringLiteral("ok")})
        throw StoreError(QStringLiteral("This backup is damaged: its integrity check failed (%1).")
                             .arg(integrity.mid(0, 3).join(QStringLiteral("; "))));
    QStringList missing;
    for (const QString& table : REQUIRED_TABLES) {
        if (!tables.contains(table))
            missing.append(table);
    }
    if (!missing.isEmpty())
        throw StoreError(QStringLiteral("This database is not a Tressvane backup: it has no %1 table.")
                             .arg(missing.join(QStringLiteral(", "))));
}

void restore_backup(const QString& source, const QString& safety_copy, const CopyProgress& progress) {
    Q_UNUSED(progress);
    check_backup_file(source);
    if (QFileInfo(source).absoluteFilePath() == QFileInfo(safety_copy).absoluteFilePath())
        throw StoreError(QStringLiteral("The backup and the copy of the current data would be the same file."));
    write_backup(safety_copy);
    check_backup_file(safety_copy);

    // The kept connections see the new data either way; closing them first
    // leaves no statement of theirs over the old tables.
    close_all_connections();
    {
        RawDatabase live(db_file(), false);
        RawDatabase backup(source, true);
        sqlite3_backup* copy = sqlite3_backup_init(live.handle(), "main", backup.handle(), "main");
        if (!copy)
            throw StoreError(QStringLiteral("Could not replace the database: %1").arg(live.error()));
        const int rc = sqlite3_backup_step(copy, -1);
        sqlite3_backup_finish(copy);
        if (rc != SQLITE_DONE)
            throw StoreError(
                QStringLiteral("Could not replace the database: %1").arg(QString::fromUtf8(sqlite3_errstr(rc))));
    }
    initialize_database();
}

} // namespace db
