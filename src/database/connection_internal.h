#pragma once

#include "database/connection.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <mutex>
#include <shared_mutex>

struct sqlite3;
struct sqlite3_stmt;

// What the pieces of the store's plumbing share: the kept handles, their
// statements and the calls between the pool, the statements and Connection.
// Not for the domain files; they go through connection.h.
namespace db::detail {

// A text value of length zero: a QString that is empty but not null, so that
// it goes back into the file as empty text, not NULL.
inline const QString EMPTY_TEXT = QStringLiteral("");

// Device and inode of the file a connection opened, to notice when the file
// was removed or replaced under it.
struct FileIdentity {
    quint64 device = 0;
    quint64 inode = 0;
    bool known = false;
    bool operator==(const FileIdentity&) const = default;
};

struct Statement {
    sqlite3_stmt* stmt = nullptr;
    bool cached = false;
    bool in_use = false;
    // The key list, built once per statement and rebuilt only when SQLite
    // re-prepared it with other columns (a SELECT * over a table that gained one).
    QList<QByteArray> raw_names;
    QStringList keys; // every column name once, sorted: the rows' shared key list
    QList<int> order; // per key, the column it takes (the last of that name)
};

struct Stamp {
    qint64 schema = -1;
    qint64 data = -1;
    qint64 changes = -1;
};

struct Handle {
    std::mutex mutex; // pooled handles: against close_all_connections() from another thread
    sqlite3* db = nullptr;
    QString path;
    QByteArray native_path;
    FileIdentity identity;
    bool pooled = false;
    int users = 0; // Connections and Queries holding it
    quint64 generation = 0;
    quint64 opening = 0; // which opening of a file this is, counted over the process
    QHash<QString, Statement*> statements;
    QHash<QString, Stamp> steps;
    // Inside a SharedStamp scope: the file's schema and data versions, asked
    // once and kept until a statement of ours may have moved them.
    int stamp_scopes = 0;
    bool stamp_kept = false;
    Stamp kept_stamp;
};

// The driver's text for a failed call; a lock held past the busy timeout gets
// the message a person can act on, the driver's text on its second line.
[[noreturn]] void fail(sqlite3* handle, int code);

// --- The handle pool (handle_pool.cpp) ---

// Held exclusively while the file is being replaced, so that no thread opens
// it half-way; taken shared by every thread that acquires its connection.
std::shared_mutex& file_swap();
// Every kept handle is reopened before its next use (and closed when its last user lets go).
void retire_handles();
// Waits until no kept connection is in use (an operation on another thread
// ends), closing each idle one; false when one still is after the busy timeout.
bool wait_until_idle();

// Opens h->path with the store's settings; throws StoreError.
void open_handle(Handle* h);
// The thread's kept handle, opened afresh when it went stale, with one more user.
Handle* acquire_pooled();
void retain(Handle* h);
void release(Handle* h);

// --- Statements and rows (statement_rows.cpp) ---

// A prepared statement for `sql`, from the handle's cache when one is free.
Statement* prepare(Handle* h, const QString& sql);
// Resets the statement for its next run (or finalizes one that is not cached).
void put_back(Statement* statement);
void finalize(Statement* statement);
int bind_value(sqlite3_stmt* stmt, int index, const QVariant& value);

} // namespace db::detail
