#include "database/connection.h"
#include "database/connection_internal.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <filesystem>
#include <mutex>
#include <shared_mutex>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <unistd.h>
#endif

// Whole-file work: the online backup to another file and the swap that puts
// a restored file in the place of the program's own.
namespace db {

CopyCancelled::CopyCancelled() : StoreError(QStringLiteral("The copy was cancelled.")) {}

namespace {

// Flushes a file (or a folder's entry list) to the disk, where the platform lets us.
void sync_path(const QString& path) {
#ifdef Q_OS_UNIX
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
#else
    Q_UNUSED(path);
#endif
}

std::filesystem::path native_path(const QString& path) {
#ifdef Q_OS_WIN
    return std::filesystem::path(path.toStdWString());
#else
    return std::filesystem::path(QFile::encodeName(path).toStdString());
#endif
}

[[noreturn]] void in_use_elsewhere() {
    throw StoreError(QStringLiteral("Another program is using the database, so it was not replaced. Close it and try "
                                    "again."),
                     true);
}

// Folds the live file's write-ahead log into it and leaves WAL mode, which
// SQLite allows only while no other connection has the file open. A file that
// cannot be read as a database at all is left to be replaced as it is.
void release_live_file(const QString& live) {
    if (!QFileInfo::exists(live))
        return;
    sqlite3* raw = nullptr;
    int rc = sqlite3_open_v2(QFile::encodeName(live).constData(), &raw, SQLITE_OPEN_READWRITE, nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_busy_timeout(raw, busy_timeout_ms());
        rc = sqlite3_exec(raw, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr);
    }
    QByteArray mode;
    if (rc == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        rc = sqlite3_prepare_v2(raw, "PRAGMA journal_mode=DELETE", -1, &statement, nullptr);
        if (rc == SQLITE_OK) {
            rc = sqlite3_step(statement);
            if (rc == SQLITE_ROW) {
                mode = QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
                rc = SQLITE_OK;
            }
        }
        sqlite3_finalize(statement);
    }
    sqlite3_close_v2(raw);
    const int primary = rc & 0xff;
    if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED || (rc == SQLITE_OK && mode != "delete"))
        in_use_elsewhere();
}

} // namespace

void replace_database_file(const QString& staged) {
    std::unique_lock swap(detail::file_swap());
    detail::retire_handles();
    if (!detail::wait_until_idle())
        in_use_elsewhere();
    const QString live = db_file();
    release_live_file(live);
    for (const QString& suffix : {QStringLiteral("-wal"), QStringLiteral("-shm"), QStringLiteral("-journal")}) {
        if (QFileInfo::exists(live + suffix) && !QFile::remove(live + suffix))
            in_use_elsewhere();
    }
    sync_path(staged);
    std::error_code error;
    // One rename: whoever opens the file next finds the old data or the new, never a mix.
    std::filesystem::rename(native_path(staged), native_path(live), error);
    if (error)
        throw StoreError(
            QStringLiteral("Could not replace the database: %1").arg(QString::fromLocal8Bit(error.message().c_str())));
    sync_path(QFileInfo(live).absolutePath());
    detail::retire_handles();
}

void backup_database_to(const QString& path, const CopyProgress& progress) {
    Connection source;
    const QString target = QFileInfo(path).absoluteFilePath();
    if (target == QFileInfo(db_file()).absoluteFilePath())
        throw StoreError(QStringLiteral("A backup cannot replace the database itself."));
    QDir().mkpath(QFileInfo(target).absolutePath());
    // Written beside the target first, so that a failed backup leaves an older
    // backup of that name as it was.
    const QString partial = target + QStringLiteral(".partial");
    for (const QString& suffix : {QString(), QStringLiteral("-journal"), QStringLiteral("-wal")})
        QFile::remove(partial + suffix);
    sqlite3* copy = nullptr;
    int rc = sqlite3_open_v2(QFile::encodeName(partial).constData(), &copy,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    auto give_up = [&](int code) {
        const QString text = copy ? QString::fromUtf8(sqlite3_errmsg(copy)) : QString::fromUtf8(sqlite3_errstr(code));
        sqlite3_close_v2(copy);
        QFile::remove(partial);
        const int primary = code & 0xff;
        if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED)
            throw StoreError(BUSY_MESSAGE + QLatin1Char('\n') + text, true);
        throw StoreError(text);
    };
    if (rc != SQLITE_OK)
        give_up(rc);
    // The whole copy is taken from one read snapshot of the source: a read
    // transaction held open across the steps keeps it, so commits of other
    // connections meanwhile neither show in the copy nor restart it.
    const bool own_snapshot = sqlite3_get_autocommit(source.handle()) != 0;
    if (own_snapshot) {
        rc = sqlite3_exec(source.handle(), "BEGIN DEFERRED; SELECT COUNT(*) FROM sqlite_master;", nullptr, nullptr,
                          nullptr);
        if (rc != SQLITE_OK) {
            sqlite3_exec(source.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
            give_up(rc);
        }
    }
    auto end_snapshot = [&] {
        if (own_snapshot)
            sqlite3_exec(source.handle(), "COMMIT", nullptr, nullptr, nullptr);
    };
    sqlite3_backup* backup = sqlite3_backup_init(copy, "main", source.handle(), "main");
    if (!backup) {
        end_snapshot();
        give_up(sqlite3_errcode(copy));
    }
    // A few hundred pages a step, so that progress can be told and a cancel
    // heard; a writer checkpointing at that moment can make a step busy for a
    // short while.
    const int pages_per_step = progress ? 256 : -1;
    QElapsedTimer waited;
    waited.start();
    bool cancelled = false;
    for (;;) {
        rc = sqlite3_backup_step(backup, pages_per_step);
        if (rc == SQLITE_OK) {
            waited.restart();
            const int total = sqlite3_backup_pagecount(backup);
            const int done = total - sqlite3_backup_remaining(backup);
            if (progress && !progress(total > 0 ? int(qint64(done) * 100 / total) : 0)) {
                cancelled = true;
                break;
            }
            continue;
        }
        if ((rc != SQLITE_BUSY && rc != SQLITE_LOCKED) || waited.elapsed() > busy_timeout_ms())
            break;
        sqlite3_sleep(50);
    }
    const int finished = sqlite3_backup_finish(backup);
    end_snapshot();
    if (cancelled) {
        sqlite3_close_v2(copy);
        QFile::remove(partial);
        throw CopyCancelled();
    }
    if (rc != SQLITE_DONE)
        give_up(rc);
    if (finished != SQLITE_OK)
        give_up(finished);
    if (progress)
        progress(100);
    // The copy stands on its own: no write-ahead log beside it.
    rc = sqlite3_exec(copy, "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        give_up(rc);
    sqlite3_close_v2(copy);
    copy = nullptr;
    for (const QString& suffix : {QStringLiteral("-wal"), QStringLiteral("-shm"), QStringLiteral("-journal")})
        QFile::remove(target + suffix);
    if ((QFile::exists(target) && !QFile::remove(target)) || !QFile::rename(partial, target)) {
        QFile::remove(partial);
        throw StoreError(QStringLiteral("Could not write %1.").arg(QDir::toNativeSeparators(target)));
    }
}

} // namespace db
