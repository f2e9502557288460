#include "database/connection.h"
#include "database/connection_internal.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

// The kept SQLite handles: one per thread for the program's file, opened on
// first use, reopened when the file was closed for replacing or changed under
// it, and closed all at once before the file is replaced.
namespace db {

namespace detail {

namespace {

std::atomic<int> g_busy_timeout_ms{10000};

struct Registry {
    std::mutex mutex;
    std::vector<Handle*> handles;
    std::atomic<quint64> generation{0};
};

Registry& registry() {
    static Registry instance;
    return instance;
}

FileIdentity identity_of(const QByteArray& native_path) {
    FileIdentity id;
#ifdef Q_OS_UNIX
    struct stat info;
    if (::stat(native_path.constData(), &info) == 0) {
        id.device = quint64(info.st_dev);
        id.inode = quint64(info.st_ino);
        id.known = true;
    }
#else
    Q_UNUSED(native_path);
    id.known = true; // an open file cannot be removed or replaced there
#endif
    return id;
}

void close_handle(Handle* h) {
    for (Statement* statement : std::as_const(h->statements))
        finalize(statement);
    h->statements.clear();
    h->steps.clear();
    if (h->db)
        sqlite3_close_v2(h->db);
    h->db = nullptr;
}

void run_plain(sqlite3* db, const char* sql) {
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        fail(db, rc);
}

struct ThreadSlot {
    Handle* handle = nullptr;
    ~ThreadSlot() {
        if (!handle)
            return;
        {
            Registry& r = registry();
            std::lock_guard lock(r.mutex);
            std::erase(r.handles, handle);
        }
        close_handle(handle);
        delete handle;
    }
};

thread_local ThreadSlot t_slot;

// A kept connection is reopened when the file was closed for replacing, or
// removed or replaced without telling us: writing on into a removed file
// would lose every change.
bool stale(const Handle* h) {
    if (h->generation != registry().generation.load())
        return true;
    return h->identity.known && !(identity_of(h->native_path) == h->identity);
}

} // namespace

std::shared_mutex& file_swap() {
    static std::shared_mutex instance;
    return instance;
}

void retire_handles() {
    registry().generation.fetch_add(1);
}

void open_handle(Handle* h) {
    QDir().mkpath(QFileInfo(h->path).absolutePath());
    sqlite3* db = nullptr;
    // One thread uses a connection at a time (closing from another thread waits
    // for our own lock), so SQLite's per-call locking is not needed.
    const int rc = sqlite3_open_v2(h->native_path.constData(), &db,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        const QString text = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_close_v2(db);
        throw StoreError(text);
    }
    try {
        sqlite3_busy_timeout(db, g_busy_timeout_ms.load());
        run_plain(db, "PRAGMA journal_mode=WAL");
        run_plain(db, "PRAGMA foreign_keys=ON");
    } catch (...) {
        sqlite3_close_v2(db);
        throw;
    }
    h->db = db;
    h->identity = identity_of(h->native_path);
    h->generation = registry().generation.load();
    static std::atomic<quint64> openings{0};
    h->opening = ++openings;
}

Handle* acquire_pooled() {
    std::shared_lock swap(file_swap());
    ThreadSlot& slot = t_slot;
    if (!slot.handle) {
        auto* h = new Handle;
        h->pooled = true;
        h->path = db_file();
        h->native_path = QFile::encodeName(h->path);
        Registry& r = registry();
        std::lock_guard lock(r.mutex);
        r.handles.push_back(h);
        slot.handle = h;
    }
    Handle* h = slot.handle;
    std::lock_guard lock(h->mutex);
    if (h->users == 0) {
        if (h->db && stale(h))
            close_handle(h);
        if (!h->db)
            open_handle(h);
    }
    ++h->users;
    return h;
}

void retain(Handle* h) {
    if (h->pooled) {
        std::lock_guard lock(h->mutex);
        ++h->users;
    } else {
        ++h->users;
    }
}

void release(Handle* h) {
    if (!h->pooled) {
        if (--h->users == 0) {
            close_handle(h);
            delete h;
        }
        return;
    }
    std::lock_guard lock(h->mutex);
    if (--h->users > 0)
        return;
    if (h->db && !sqlite3_get_autocommit(h->db)) {
        // A transaction begun by hand and never ended must not stay open on a
        // connection that lives on.
        sqlite3_exec(h->db, "ROLLBACK", nullptr, nullptr, nullptr);
        h->steps.clear();
    }
    if (h->db && h->generation != registry().generation.load())
        close_handle(h);
}

bool wait_until_idle() {
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        {
            Registry& r = registry();
            std::lock_guard lock(r.mutex);
            bool idle = true;
            for (Handle* h : r.handles) {
                std::lock_guard handle_lock(h->mutex);
                if (h->users > 0)
                    idle = false;
                else if (h->db)
                    close_handle(h);
            }
            if (idle)
                return true;
        }
        if (waited.elapsed() > g_busy_timeout_ms.load())
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

} // namespace detail

void close_all_connections() {
    detail::Registry& r = detail::registry();
    std::lock_guard lock(r.mutex);
    r.generation.fetch_add(1);
    for (detail::Handle* h : r.handles) {
        std::lock_guard handle_lock(h->mutex);
        if (h->users == 0)
            detail::close_handle(h);
    }
}

int busy_timeout_ms() {
    return detail::g_busy_timeout_ms.load();
}

void set_busy_timeout_ms(int milliseconds) {
    detail::g_busy_timeout_ms.store(std::max(0, milliseconds));
}

} // namespace db
