#include "database/backup.h"

#include "database/doses.h"
#include "database/schema.h"

#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <memory>

namespace db {

namespace {

// Tables every Tressvane database has had since its first version.
const QStringList REQUIRED_TABLES = {QStringLiteral("people"), QStringLiteral("peptides"), QStringLiteral("schedules"),
                                     QStringLiteral("dose_logs")};

// Working folders of a restore sit beside the database (the finished file is
// renamed from there, which needs the same file system).
const QString STAGING_PREFIX = QStringLiteral(".tressvane-restore-");

// The companions SQLite may keep beside a database file: a write-ahead log or a
// rollback journal holds committed or half-undone data that belongs to it.
const QStringList DATA_COMPANIONS = {QStringLiteral("-wal"), QStringLiteral("-journal")};

// A connection of SQLite's own for the copy in and out, closed with its scope;
// kept apart from the store's connections so nothing of theirs changes.
class RawDatabase {
public:
    RawDatabase(const QString& path, bool read_only) {
        const int flags = read_only ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE;
        const int rc =
            sqlite3_open_v2(QFile::encodeName(path).constData(), &m_db, flags | SQLITE_OPEN_NOMUTEX, nullptr);
        // SQLite can hand back a connection even when opening fails, and the destructor does not
        // run when a constructor throws, so it is closed here, after its message has been read.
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

    // The first column of every row of a statement, with its values bound as text.
    QStringList column(const QString& sql, const QStringList& binds = {}) const {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(m_db, sql.toUtf8().constData(), -1, &statement, nullptr) != SQLITE_OK)
            throw StoreError(error());
        for (int i = 0; i < binds.size(); ++i) {
            const QByteArray value = binds.at(i).toUtf8();
            sqlite3_bind_text(statement, i + 1, value.constData(), int(value.size()), SQLITE_TRANSIENT);
        }
        QStringList values;
        int rc = SQLITE_ROW;
        while ((rc = sqlite3_step(statement)) == SQLITE_ROW)
            values.append(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0))));
        sqlite3_finalize(statement);
        if (rc != SQLITE_DONE)
            throw StoreError(error());
        return values;
    }

    void exec(const QString& sql, const QStringList& binds = {}) const { (void)column(sql, binds); }

private:
    sqlite3* m_db = nullptr;
};

// An identifier read from a file, as SQL text that can only name it.
QString quoted(const QString& identifier) {
    QString text = identifier;
    text.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + text + QLatin1Char('"');
}

void carry_timestamps(const QString& from, const QString& to) {
    const QFileInfo source(from);
    QFile target(to);
    if (!target.open(QIODevice::ReadWrite))
        return; // timestamps are a courtesy; the copy itself is complete
    target.setFileTime(source.lastModified(), QFileDevice::FileModificationTime);
    target.setFileTime(source.lastRead(), QFileDevice::FileAccessTime);
}

// Tells a part of a longer job as its share of the whole: `from` to `to` percent.
struct ProgressRange {
    const CopyProgress* progress = nullptr;
    int from = 0;
    int to = 100;
    void at(int percent) const {
        if (progress && *progress)
            (*progress)(from + (to - from) * std::clamp(percent, 0, 100) / 100);
    }
    ProgressRange part(int sub_from, int sub_to) const {
        return {progress, from + (to - from) * sub_from / 100, from + (to - from) * sub_to / 100};
    }
};

// Copies a file byte for byte, in pieces, telling how far it is.
void copy_file(const QString& from, const QString& to, const ProgressRange& progress) {
    QFile in(from);
    QFile out(to);
    if (!in.open(QIODevice::ReadOnly))
        throw StoreError(QStringLiteral("Could not read %1: %2").arg(QDir::toNativeSeparators(from), in.errorString()));
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw StoreError(QStringLiteral("Could not write %1: %2").arg(QDir::toNativeSeparators(to), out.errorString()));
    const qint64 total = std::max<qint64>(1, in.size());
    qint64 done = 0;
    constexpr qint64 PIECE = 1 << 20;
    while (!in.atEnd()) {
        const QByteArray piece = in.read(PIECE);
        if (piece.isEmpty() && in.error() != QFileDevice::NoError)
            throw StoreError(
                QStringLiteral("Could not read %1: %2").arg(QDir::toNativeSeparators(from), in.errorString()));
        if (out.write(piece) != piece.size())
            throw StoreError(
                QStringLiteral("Could not write %1: %2").arg(QDir::toNativeSeparators(to), out.errorString()));
        done += piece.size();
        progress.at(int(done * 100 / total));
    }
    if (!out.flush())
        throw StoreError(QStringLiteral("Could not write %1: %2").arg(QDir::toNativeSeparators(to), out.errorString()));
}

// Copies a database file as it lies, with the companions that hold its data.
void copy_database_file(const QString& from, const QString& to, const ProgressRange& progress) {
    for (const QString& suffix : DATA_COMPANIONS + QStringList{QStringLiteral("-shm")})
        QFile::remove(to + suffix);
    copy_file(from, to, progress);
    for (const QString& suffix : DATA_COMPANIONS) {
        if (QFileInfo(from + suffix).isFile() && QFileInfo(from + suffix).size() > 0)
            copy_file(from + suffix, to + suffix, {});
    }
}

QString same_file_key(const QString& path) {
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? info.absoluteFilePath() : canonical;
}

// What can be told of a file without opening it as a database.
void check_file_itself(const QString& path) {
    const QFileInfo info(path);
    if (info.isSymLink())
        throw StoreError(QStringLiteral("This backup is a link to another file, so it was not restored. Choose the "
                                        "backup file itself."));
    if (!info.isFile())
        throw StoreError(QStringLiteral("The file could not be found."));
    if (same_file_key(path) == same_file_key(db_file()))
        throw StoreError(QStringLiteral("This is the database Tressvane is using now, not a backup."));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.read(16) != QByteArray("SQLite format 3\0", 16))
        throw StoreError(QStringLiteral("This file is not a Tressvane backup: it is not a SQLite database."));
}

// A private folder beside the database for the files of one restore, removed
// with everything in it when the restore ends, however it ends.
class Staging {
public:
    Staging() : m_dir(QFileInfo(db_file()).absoluteDir().filePath(STAGING_PREFIX + QStringLiteral("XXXXXX"))) {
        if (!m_dir.isValid())
            throw StoreError(
                QStringLiteral("Could not make a working folder beside the database: %1").arg(m_dir.errorString()));
    }
    QString file(const QString& name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
};

// Working folders left by a restore that was cut short (the program was killed).
void remove_stale_staging() {
    const QDir folder = QFileInfo(db_file()).absoluteDir();
    for (const QString& name : folder.entryList({STAGING_PREFIX + QLatin1Char('*')}, QDir::Dirs | QDir::Hidden))
        QDir(folder.filePath(name)).removeRecursively();
}

// The checks of a backup's own copy: readable, whole, ours, not from a newer version.
void check_staged_copy(const RawDatabase& backup) {
    QStringList integrity;
    QStringList tables;
    qint64 version = 0;
    try {
        integrity = backup.column(QStringLiteral("PRAGMA integrity_check"));
        tables = backup.column(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'"));
        version = backup.column(QStringLiteral("PRAGMA user_version")).value(0).toLongLong();
    } catch (const std::exception& error) {
        throw StoreError(
            QStringLiteral("This file could not be read as a database: %1").arg(QString::fromUtf8(error.what())));
    }
    if (integrity != QStringList{QStringLiteral("ok")})
        throw StoreError(QStringLiteral("This backup is damaged: its integrity check failed (%1).")
                             .arg(integrity.mid(0, 3).join(QStringLiteral("; "))));
    if (version > SCHEMA_USER_VERSION)
        throw StoreError(QStringLiteral("This backup was made by a newer version of Tressvane."));
    QStringList missing;
    for (const QString& table : REQUIRED_TABLES) {
        if (!tables.contains(table))
            missing.append(table);
    }
    if (!missing.isEmpty())
        throw StoreError(QStringLiteral("This database is not a Tressvane backup: it has no %1 table.")
                             .arg(missing.join(QStringLiteral(", "))));
}

// Triggers, views and indexes the program does not make, dropped from the
// staged copy before anything writes to it: what a backup carries never runs.
void drop_foreign_objects(const RawDatabase& backup) {
    const QStringList triggers = backup.column(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'trigger'"));
    for (const QString& name : triggers)
        backup.exec(QStringLiteral("DROP TRIGGER IF EXISTS %1").arg(quoted(name)));
    const QStringList views = backup.column(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'view'"));
    for (const QString& name : views)
        backup.exec(QStringLiteral("DROP VIEW IF EXISTS %1").arg(quoted(name)));
    const QStringList indexes =
        backup.column(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL"));
    for (const QString& name : indexes) {
        if (!OWN_INDEXES.contains(name))
            backup.exec(QStringLiteral("DROP INDEX IF EXISTS %1").arg(quoted(name)));
    }
}

// The start-up steps and the columns the Home board adds on first use.
void bring_up_to_date(const QString& path) {
    initialize_database_at(path);
    Connection conn(path);
    Transaction tx(conn);
    _ensure_home_checklist_columns(conn);
    tx.commit();
}

QStringList columns_of(const RawDatabase& db, const QString& schema, const QString& table) {
    // Schema and table are names of ours ("main", "src", a table of ALL_TABLES).
    return db.column(QStringLiteral("SELECT name FROM pragma_table_info(?, ?)"), {table, schema});
}

// Moves the rows of the program's own tables from `staged` into `fresh` (a
// file the program's schema made), column by column by name; sequences too.
void copy_own_rows(const QString& staged, const QString& fresh, const ProgressRange& progress) {
    RawDatabase target(fresh, false);
    target.exec(QStringLiteral("PRAGMA foreign_keys = OFF"));
    target.exec(QStringLiteral("ATTACH DATABASE ? AS src"), {staged});
    const QStringList source_tables =
        target.column(QStringLiteral("SELECT name FROM src.sqlite_master WHERE type = 'table'"));
    target.exec(QStringLiteral("BEGIN IMMEDIATE"));
    try {
        int done = 0;
        for (const QString& table : ALL_TABLES) {
            target.exec(QStringLiteral("DELETE FROM main.%1").arg(quoted(table)));
            if (source_tables.contains(table)) {
                const QStringList theirs = columns_of(target, QStringLiteral("src"), table);
                QStringList common;
                for (const QString& column : columns_of(target, QStringLiteral("main"), table)) {
                    if (theirs.contains(column))
                        common.append(quoted(column));
                }
                const QString list = common.join(QStringLiteral(", "));
                target.exec(QStringLiteral("INSERT INTO main.%1 (%2) SELECT %2 FROM src.%1 ORDER BY rowid")
                                .arg(quoted(table), list));
            }
            progress.at(++done * 100 / int(ALL_TABLES.size() + 1));
        }
        target.exec(QStringLiteral("DELETE FROM main.sqlite_sequence"));
        if (source_tables.contains(QStringLiteral("sqlite_sequence"))) {
            QStringList marks;
            for (qsizetype i = 0; i < ALL_TABLES.size(); ++i)
                marks.append(QStringLiteral("?"));
            target.exec(QStringLiteral("INSERT INTO main.sqlite_sequence (name, seq) SELECT name, seq FROM "
                                       "src.sqlite_sequence WHERE name IN (%1)")
                            .arg(marks.join(QStringLiteral(", "))),
                        ALL_TABLES);
        }
        target.exec(QStringLiteral("COMMIT"));
    } catch (...) {
        sqlite3_exec(target.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
    target.exec(QStringLiteral("DETACH DATABASE src"));
    progress.at(100);
}

// The finished file must hold together before it replaces anything.
void check_restored_file(const QString& path) {
    RawDatabase restored(path, false);
    const QStringList broken = restored.column(QStringLiteral("SELECT \"table\" FROM pragma_foreign_key_check"));
    if (!broken.isEmpty()) {
        QStringList tables = broken;
        tables.removeDuplicates();
        throw StoreError(QStringLiteral("This backup's rows do not fit together (rows of %1 refer to rows that are "
                                        "missing), so it was not restored.")
                             .arg(tables.join(QStringLiteral(", "))));
    }
    const QStringList integrity = restored.column(QStringLiteral("PRAGMA integrity_check"));
    if (integrity != QStringList{QStringLiteral("ok")})
        throw StoreError(QStringLiteral("The restored copy failed its integrity check (%1).")
                             .arg(integrity.mid(0, 3).join(QStringLiteral("; "))));
}

// One file, no write-ahead log beside it: ready to be renamed into place.
void make_self_contained(const QString& path) {
    RawDatabase restored(path, false);
    const QStringList mode = restored.column(QStringLiteral("PRAGMA journal_mode = DELETE"));
    if (mode.value(0) != QStringLiteral("delete"))
        throw StoreError(QStringLiteral("Could not finish the restored copy: %1").arg(restored.error()));
}

// Stages 2 to 4 of a restore in `staging`; returns the finished file.
QString prepare_restore(const QString& source, const Staging& staging, const ProgressRange& progress) {
    check_file_itself(source);
    const QString staged = staging.file(QStringLiteral("backup.sqlite"));
    copy_database_file(source, staged, progress.part(0, 30));
    {
        RawDatabase backup(staged, false);
        check_staged_copy(backup);
        drop_foreign_objects(backup);
    }
    progress.at(40);
    try {
        bring_up_to_date(staged);
    } catch (const StoreError& error) {
        throw StoreError(QStringLiteral("This backup could not be brought up to date: %1").arg(error.message()));
    }
    progress.at(55);
    const QString fresh = staging.file(QStringLiteral("restored.sqlite"));
    bring_up_to_date(fresh);
    copy_own_rows(staged, fresh, progress.part(60, 85));
    check_restored_file(fresh);
    bring_up_to_date(fresh);
    make_self_contained(fresh);
    progress.at(100);
    return fresh;
}

} // namespace

// The fields run from year to second, so names sort by time; two calls within the same second give
// the same name.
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
    check_file_itself(path);
    const Staging staging;
    const QString staged = staging.file(QStringLiteral("backup.sqlite"));
    copy_database_file(path, staged, {});
    RawDatabase backup(staged, false);
    check_staged_copy(backup);
}

void verify_backup(const QString& path) {
    const Staging staging;
    (void)prepare_restore(path, staging, {});
}

void restore_backup(const QString& source, const QString& safety_copy, const CopyProgress& progress) {
    const ProgressRange whole{&progress, 0, 100};
    check_file_itself(source);
    if (same_file_key(source) == same_file_key(safety_copy))
        throw StoreError(QStringLiteral("The backup and the copy of the current data would be the same file."));
    remove_stale_staging();

    // The copy of the current data comes first, through SQLite when it can
    // still read the file, else as the file lies (a file that no longer opens
    // is what a restore at start-up replaces).
    const ProgressRange safety = whole.part(0, 25);
    try {
        write_backup(safety_copy, [&](int percent) {
            safety.at(percent);
            return true;
        });
    } catch (const StoreError& error) {
        if (error.is_busy() || !QFileInfo(db_file()).isFile())
            throw;
        QDir().mkpath(QFileInfo(safety_copy).absolutePath());
        const QString partial = safety_copy + QStringLiteral(".partial");
        try {
            copy_database_file(db_file(), partial, safety);
        } catch (...) {
            QFile::remove(partial);
            throw;
        }
        QFile::remove(safety_copy);
        for (const QString& suffix : DATA_COMPANIONS) {
            QFile::remove(safety_copy + suffix);
            QFile::rename(partial + suffix, safety_copy + suffix);
        }
        if (!QFile::rename(partial, safety_copy))
            throw StoreError(QStringLiteral("Could not write %1.").arg(QDir::toNativeSeparators(safety_copy)));
    }

    const Staging staging;
    const QString restored = prepare_restore(source, staging, whole.part(25, 95));
    replace_database_file(restored);
    whole.at(100);
}

QList<BackupFile> restorable_backups(const QString& folder, int limit) {
    QList<BackupFile> found;
    const QFileInfoList files =
        QDir(folder).entryInfoList({QStringLiteral("*.db")}, QDir::Files | QDir::NoSymLinks, QDir::Time);
    // Each candidate is restored for trial into a working folder; a few more
    // than asked for, in case some are refused.
    int tried = 0;
    for (const QFileInfo& file : files) {
        if (found.size() >= limit || tried >= limit * 3)
            break;
        ++tried;
        try {
            verify_backup(file.absoluteFilePath());
            found.append({file.absoluteFilePath(), file.lastModified(), file.size()});
        } catch (const std::exception&) {
            // not restorable: not offered
        }
    }
    return found;
}

} // namespace db
