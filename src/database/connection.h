#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include "database/record.h"

#include <functional>
#include <optional>
#include <stdexcept>
#include <type_traits>

struct sqlite3;

// The data store's plumbing: where the file lives, one SQLite connection per
// thread kept open for the life of the process (statements prepared once and
// kept), rows handed out as records keyed by column name.
namespace db {

using Binds = QVariantList;

// Every failure of the store: a message of ours ("Schedule was not found.")
// or the database driver's own text.
class StoreError : public std::runtime_error {
public:
    explicit StoreError(const QString& message, bool busy = false);
    QString message() const { return QString::fromUtf8(what()); }
    // Another connection held the file past the busy timeout; nothing of the
    // operation was saved and trying again may work.
    bool is_busy() const { return m_busy; }

private:
    bool m_busy = false;
};

// What the user reads when the file stays locked past the busy timeout.
extern const QString BUSY_MESSAGE;

// Inputs of the database file location rules, so that they can be exercised
// without touching the real environment.
struct DbFileInputs {
    QString test_db;         // TVX_TEST_DB
    QString local_app_data;  // LOCALAPPDATA
    QString home;            // the user's home folder
    QString per_user_data;   // the platform's per-user data folder, used when LOCALAPPDATA is unset
    QString executable_dir;  // folder of the running program
    QString development_dir; // folder whose data/ holds the file of a development run
    bool packaged = false;
};

DbFileInputs current_db_file_inputs();
// Applies the location rules; may create folders (the packaged folder search).
QString resolve_db_file(const DbFileInputs& inputs);
// DB_FILE: resolved once, on first use, and kept for the life of the process.
const QString& db_file();

// Closes every kept connection to the database file, so that the file can be
// replaced, removed or copied byte for byte (restore, tests). A connection in
// use on another thread closes as soon as its operation ends. The next
// operation opens the file afresh.
void close_all_connections();

// How far a long copy has come (0 to 100), told now and then while it runs,
// on the thread that runs it. Returning false asks the copy to stop.
using CopyProgress = std::function<bool(int percent)>;

// The copy was stopped because its progress callback asked for it; nothing
// was written.
class CopyCancelled : public StoreError {
public:
    CopyCancelled();
};

// Puts the complete database file at `staged` in the place of the program's
// file in one step: every kept connection is closed (one in use on another
// thread is waited for), the live file's write-ahead log is folded in, then
// `staged` is renamed over it, and the next operation opens the new file.
// Until the rename the live file is untouched but for that checkpoint; a
// failure before it (another program has the file open, a connection stays
// busy) throws StoreError and leaves it in place. `staged` must be on the same
// file system and have no write-ahead log of its own.
void replace_database_file(const QString& staged);

// Writes a consistent copy of the database file to `path` (replacing what is
// there) through SQLite's online backup: every committed row, also those still
// in the write-ahead log, as one snapshot. Throws StoreError on failure and
// CopyCancelled when `progress` asked to stop; either way nothing is left at
// `path` that was not there before.
void backup_database_to(const QString& path, const CopyProgress& progress = {});

// The busy timeout of connections opened from now on, in milliseconds
// (10 s unless changed; tests shorten it).
int busy_timeout_ms();
void set_busy_timeout_ms(int milliseconds);

namespace detail {
struct Handle;
struct Statement;
struct Stamp;
} // namespace detail

// One run of a prepared statement. The first step has already run when the
// query is handed out (a write is done by then); rows are read with next()
// and value(). The statement is put back for reuse when the query ends.
class Query {
public:
    Query(Query&& other) noexcept;
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;
    Query& operator=(Query&&) = delete;
    ~Query();

    // Moves to the next row; false after the last.
    bool next();
    QVariant value(int column) const;
    int column_count() const;
    QString column_name(int column) const;
    qint64 lastInsertId() const { return m_last_insert_id; }
    int numRowsAffected() const { return m_changes; }

    Records records();     // every remaining row
    Record first_record(); // the current row (after next()), or an empty record
    // Every remaining row's values, exactly (type and bytes), as one string:
    // equal digests of one statement mean the same rows in the same order.
    QByteArray digest();

private:
    friend class Connection;
    Query(detail::Handle* handle, detail::Statement* statement, bool has_row, qint64 last_id, int changes);
    detail::Handle* m_handle = nullptr;
    detail::Statement* m_statement = nullptr;
    bool m_pending_row = false; // the first step found a row not yet handed out by next()
    bool m_on_row = false;
    qint64 m_last_insert_id = 0;
    int m_changes = 0;
};

// Where a connection's view of the file stands. It moves with every commit
// (of this connection, or of any other in this process or another), every
// change of the schema and every reopening of the file: two equal versions
// read the same rows.
struct StoreVersion {
    quint64 opening = 0;
    qint64 schema = -1;
    qint64 data = -1;
    qint64 changes = -1;
    bool operator==(const StoreVersion&) const = default;
};

class Connection {
public:
    Connection();                             // the thread's connection to db_file()
    explicit Connection(const QString& path); // a connection of its own to another file, closed at the end
    Connection(Connection&& other) noexcept;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    Connection& operator=(Connection&&) = delete;
    ~Connection();

    sqlite3* handle() const;

    // Runs one statement with bound values; throws StoreError on failure.
    Query exec(const QString& sql, const Binds& binds = {});
    Records select(const QString& sql, const Binds& binds = {});
    // First row, or an empty record.
    Record select_one(const QString& sql, const Binds& binds = {});
    // First column of the first row, or a null value.
    QVariant scalar(const QString& sql, const Binds& binds = {});
    // Runs an INSERT and returns the new row id.
    qint64 insert(const QString& sql, const Binds& binds = {});
    // Runs a statement and returns the number of rows it changed.
    int change(const QString& sql, const Binds& binds = {});

    // Bookkeeping of the ensure steps that operations repeat: `step` runs unless
    // it already ran on this connection with the file's schema as it is now
    // (schema_once) or with schema and rows as they are now (data_once). A step
    // that throws, or returns false (it let a part fail), counts as not run.
    template <class Step> void schema_once(const QString& key, Step&& step) {
        if (step_due(key, false) && finished(step))
            step_done(key, false);
    }
    template <class Step> void data_once(const QString& key, Step&& step) {
        if (step_due(key, true) && finished(step))
            step_done(key, true);
    }
    // As data_once, for a step that reads no rows but those of `tables` (of
    // COUNTED_TABLES): while the file counts their changes, a write elsewhere
    // in the file (a setting, a dose log) leaves the step done. A file without
    // the counts, or with any of their triggers missing, runs it as data_once does.
    template <class Step> void rows_once(const QString& key, const QStringList& tables, Step&& step) {
        RowsMark mark;
        if (rows_step_due(key, tables, mark) && finished(step))
            rows_step_done(key, mark);
    }
    // Whether schema_once(key, ...) or rows_once(key, tables, ...) would leave
    // its step alone now; they run nothing and write nothing, so they may be
    // asked inside a read.
    bool schema_done(const QString& key) { return !step_due(key, false); }
    bool rows_done(const QString& key, const QStringList& tables) {
        RowsMark mark;
        return !rows_step_due(key, tables, mark);
    }
    // Forgets which ensure steps ran (a rolled-back transaction may have undone them).
    void forget_steps();

    StoreVersion version();

private:
    friend class Transaction;
    friend class SharedStamp;
    template <class Step> static bool finished(Step& step) {
        if constexpr (std::is_same_v<decltype(step()), bool>) {
            return step();
        } else {
            step();
            return true;
        }
    }
    bool step_due(const QString& key, bool with_data);
    void step_done(const QString& key, bool with_data);
    // Where the file stood when a rows_once step was found due: its version
    // and the sum of the change counts of the step's tables (-1 without counts).
    struct RowsMark {
        qint64 schema = -1;
        qint64 data = -1;
        qint64 changes = -1;
        qint64 counted = -1;
    };
    bool rows_step_due(const QString& key, const QStringList& tables, RowsMark& mark);
    void rows_step_done(const QString& key, const RowsMark& mark);
    bool change_counts_kept();
    qint64 change_count(const QStringList& tables);
    detail::Stamp current_stamp(bool with_data);
    detail::Handle* m_handle = nullptr;
};

// The ensure checks of one operation, run one after another, ask the file's
// version once instead of each asking again: the kept version holds until a
// statement of ours that may write (a step's own change asks again). Another
// program's commit in the meantime counts as coming after the checks, as it
// would a moment later anyway; the next operation sees it.
class SharedStamp {
public:
    explicit SharedStamp(Connection& conn);
    SharedStamp(const SharedStamp&) = delete;
    SharedStamp& operator=(const SharedStamp&) = delete;
    ~SharedStamp();

private:
    detail::Handle* m_handle;
};

// A write transaction: BEGIN IMMEDIATE at construction, so a read-then-write
// cannot fail half-way; rolled back at the end of its scope unless committed.
class Transaction {
public:
    explicit Transaction(Connection& conn);
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    ~Transaction();
    void commit();

private:
    Connection& m_conn;
    bool m_open = true;
};

// The thread's connection in a write transaction: runs body(conn), commits and
// returns what the body returned. A body that throws leaves nothing written
// (the transaction is rolled back and the error goes on to the caller).
template <class Body> auto write_transaction(Body&& body) {
    Connection conn;
    Transaction tx(conn);
    if constexpr (std::is_void_v<std::invoke_result_t<Body&, Connection&>>) {
        body(conn);
        tx.commit();
    } else {
        auto result = body(conn);
        tx.commit();
        return result;
    }
}

// A read that needs one consistent view over several statements: a deferred
// transaction, which takes no lock until its first read and never the write
// lock, so it neither waits for another program's write nor holds one up.
// Inside a transaction already open on the connection it adds nothing.
class ReadTransaction {
public:
    explicit ReadTransaction(Connection& conn);
    ReadTransaction(const ReadTransaction&) = delete;
    ReadTransaction& operator=(const ReadTransaction&) = delete;
    ~ReadTransaction();

private:
    Connection& m_conn;
    bool m_open = false;
};

// For tests: from now on every statement of the store fails with `message`
// (as a busy file when `busy`), as a file that cannot be read would; an empty
// message ends it.
void set_forced_failure(const QString& message, bool busy = false);

// The file's change counts: table change_counts holds one row per table of
// COUNTED_TABLES, and triggers add one to a table's row for every row inserted
// into it, changed or removed. The triggers are plain SQL, so that every
// program's writes count (the sqlite3 shell's too) and none fails for want of
// a function of ours. The start-up steps make them; rows_once relies on them.
extern const QStringList COUNTED_TABLES;
// The trigger counting `event` (INSERT, UPDATE or DELETE) on `table`: its name
// and its text as SQLite keeps it in sqlite_master.
QString change_count_trigger_name(const QString& table, const QString& event);
QString change_count_trigger_sql(const QString& table, const QString& event);
extern const QStringList CHANGE_COUNT_EVENTS;
// The table, a row per counted table and every trigger, exactly as made.
bool change_counts_in_place(Connection& conn);

bool table_exists(Connection& conn, const QString& table);
bool column_exists(Connection& conn, const QString& table, const QString& column);
// Adds the column at the end of the table when it is missing; does not commit.
void add_column_if_missing(Connection& conn, const QString& table, const QString& column, const QString& definition);

// A bound value for an optional id: the id, or SQL NULL.
QVariant id_or_null(const std::optional<qint64>& id);
std::optional<qint64> optional_id(const QVariant& value);
// A null QVariant (SQL NULL) of no particular type.
QVariant null_value();
// A bound text that is stored as empty text rather than NULL when it is empty.
QString empty_text_if_null(const QString& text);

// The version of the thread's connection: a screen that read everything at
// one version need not read again while it stays the same (and the day does).
StoreVersion store_version();

} // namespace db
