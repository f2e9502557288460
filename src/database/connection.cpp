#include "database/connection.h"
#include "database/connection_internal.h"

#include <QFile>
#include <QHash>

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <mutex>

// Connection and its transactions over the pooled handles, the ensure-step
// stamps, the store's errors and the tests' forced failure.
namespace db {

// Registers the history search's SQL function (dose_history.cpp; declared in
// dose_history.h, which includes this file's header and so is not included here).
int _register_search_function(sqlite3* handle);

StoreError::StoreError(const QString& message, bool busy) : std::runtime_error(message.toStdString()), m_busy(busy) {}

const QString BUSY_MESSAGE = QStringLiteral(
    "The database is busy — another program or another copy of Tressvane is using it. Please try again.");

namespace {

using detail::Handle;
using detail::Statement;

// The tests' forced failure: checked on every statement, so a flag first.
std::atomic<bool> g_forced_failure{false};
std::mutex g_forced_failure_mutex;
QString g_forced_failure_message;
bool g_forced_failure_busy = false;

void throw_forced_failure() {
    std::lock_guard lock(g_forced_failure_mutex);
    throw StoreError(g_forced_failure_message, g_forced_failure_busy);
}

// Our own SQL functions (the history search's folding), on every connection
// SQLite opens from now on, the pooled ones and those to other files alike.
int add_own_functions(sqlite3* handle, char**, const sqlite3_api_routines*) {
    return _register_search_function(handle);
}

void ensure_own_functions() {
    static std::once_flag once;
    std::call_once(once, [] { sqlite3_auto_extension(reinterpret_cast<void (*)()>(&add_own_functions)); });
}

} // namespace

namespace detail {

void fail(sqlite3* handle, int code) {
    QString text = handle ? QString::fromUtf8(sqlite3_errmsg(handle)) : QString();
    if (text.isEmpty() || text == QLatin1String("not an error"))
        text = QString::fromUtf8(sqlite3_errstr(code));
    const int primary = code & 0xff;
    if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED)
        throw StoreError(BUSY_MESSAGE + QLatin1Char('\n') + text, true);
    throw StoreError(text);
}

} // namespace detail

using detail::fail;
using detail::put_back;

// ---------------------------------------------------------------------------

Connection::Connection() : m_handle((ensure_own_functions(), detail::acquire_pooled())) {}

Connection::Connection(const QString& path) {
    ensure_own_functions();
    auto* h = new Handle;
    h->path = path;
    h->native_path = QFile::encodeName(path);
    try {
        detail::open_handle(h);
    } catch (...) {
        delete h;
        throw;
    }
    h->users = 1;
    m_handle = h;
}

Connection::Connection(Connection&& other) noexcept : m_handle(other.m_handle) {
    other.m_handle = nullptr;
}

Connection::~Connection() {
    if (m_handle)
        detail::release(m_handle);
}

sqlite3* Connection::handle() const {
    return m_handle ? m_handle->db : nullptr;
}

Query Connection::exec(const QString& sql, const Binds& binds) {
    if (g_forced_failure.load(std::memory_order_relaxed))
        throw_forced_failure();
    Statement* statement = detail::prepare(m_handle, sql);
    sqlite3_stmt* stmt = statement->stmt;
    if (m_handle->stamp_kept && !sqlite3_stmt_readonly(stmt))
        m_handle->stamp_kept = false;
    const int expected = sqlite3_bind_parameter_count(stmt);
    if (expected != binds.size()) {
        put_back(statement);
        throw StoreError(QStringLiteral("Parameter count mismatch: the statement takes %1 values, %2 given.")
                             .arg(expected)
                             .arg(binds.size()));
    }
    for (int i = 0; i < expected; ++i) {
        const int rc = detail::bind_value(stmt, i + 1, binds.at(i));
        if (rc != SQLITE_OK) {
            put_back(statement);
            fail(m_handle->db, rc);
        }
    }
    const int rc = sqlite3_step(stmt);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
        // The message first: resetting the statement may replace it.
        try {
            fail(m_handle->db, rc);
        } catch (...) {
            put_back(statement);
            throw;
        }
    }
    return Query(m_handle, statement, rc == SQLITE_ROW, sqlite3_last_insert_rowid(m_handle->db),
                 sqlite3_changes(m_handle->db));
}

Records Connection::select(const QString& sql, const Binds& binds) {
    return exec(sql, binds).records();
}

Record Connection::select_one(const QString& sql, const Binds& binds) {
    Query query = exec(sql, binds);
    return query.next() ? query.first_record() : Record();
}

QVariant Connection::scalar(const QString& sql, const Binds& binds) {
    Query query = exec(sql, binds);
    return query.next() ? query.value(0) : QVariant();
}

qint64 Connection::insert(const QString& sql, const Binds& binds) {
    return exec(sql, binds).lastInsertId();
}

int Connection::change(const QString& sql, const Binds& binds) {
    return exec(sql, binds).numRowsAffected();
}

namespace {

detail::Stamp read_stamp(Connection& conn, bool with_data) {
    detail::Stamp stamp;
    stamp.schema = conn.scalar(QStringLiteral("PRAGMA schema_version")).toLongLong();
    if (with_data) {
        // data_version moves when another connection commits; our own changes
        // show in the connection's change count.
        stamp.data = conn.scalar(QStringLiteral("PRAGMA data_version")).toLongLong();
        stamp.changes = qint64(sqlite3_total_changes64(conn.handle()));
    }
    return stamp;
}

// Keys of the handle's step stamps that no step of ours uses: a line break
// never appears in a step's name.
const QString COUNTS_KEPT_KEY = QStringLiteral("\nchange counts in place");
const QString COUNTED_SUFFIX = QStringLiteral("\ncounted");

} // namespace

StoreVersion Connection::version() {
    const detail::Stamp stamp = read_stamp(*this, true);
    return {m_handle->opening, stamp.schema, stamp.data, stamp.changes};
}

detail::Stamp Connection::current_stamp(bool with_data) {
    detail::Handle* h = m_handle;
    if (h->stamp_scopes == 0)
        return read_stamp(*this, with_data);
    if (!h->stamp_kept) {
        h->kept_stamp = read_stamp(*this, true);
        h->stamp_kept = true;
    }
    detail::Stamp stamp = h->kept_stamp;
    // Our own changes are counted without a statement, so always as they are.
    stamp.changes = qint64(sqlite3_total_changes64(h->db));
    if (!with_data)
        stamp.data = stamp.changes = -1;
    return stamp;
}

StoreVersion store_version() {
    Connection conn;
    return conn.version();
}

bool Connection::step_due(const QString& key, bool with_data) {
    const auto found = m_handle->steps.constFind(key);
    if (found == m_handle->steps.cend())
        return true;
    const detail::Stamp now = current_stamp(with_data);
    return found->schema != now.schema || (with_data && (found->data != now.data || found->changes != now.changes));
}

void Connection::step_done(const QString& key, bool with_data) {
    m_handle->steps.insert(key, current_stamp(with_data));
}

// A rows_once step is done while nothing moved since it ran, or while only
// rows of other tables did: then its counted tables' changes sum as they did.
bool Connection::rows_step_due(const QString& key, const QStringList& tables, RowsMark& mark) {
    const detail::Stamp now = current_stamp(true);
    mark = {now.schema, now.data, now.changes, -1};
    auto& steps = m_handle->steps;
    const auto found = steps.constFind(key);
    const bool known = found != steps.cend() && found->schema == now.schema;
    if (known && found->data == now.data && found->changes == now.changes)
        return false;
    if (!change_counts_kept())
        return true;
    mark.counted = change_count(tables);
    if (mark.counted < 0)
        return true;
    const auto counted = steps.constFind(key + COUNTED_SUFFIX);
    if (!known || counted == steps.cend() || counted->schema != mark.counted)
        return true;
    // Written elsewhere only: done as the file stands now.
    steps.insert(key, now);
    return false;
}

void Connection::rows_step_done(const QString& key, const RowsMark& mark) {
    auto& steps = m_handle->steps;
    // A step that wrote is checked again next time, against the rows its own
    // writes left (its mark was taken before them).
    if (qint64(sqlite3_total_changes64(m_handle->db)) != mark.changes) {
        steps.remove(key);
        steps.remove(key + COUNTED_SUFFIX);
        return;
    }
    steps.insert(key, {mark.schema, mark.data, mark.changes});
    if (mark.counted >= 0)
        steps.insert(key + COUNTED_SUFFIX, {mark.counted, -1, -1});
    else
        steps.remove(key + COUNTED_SUFFIX);
}

// Whether the counts can be trusted, asked once per version of the schema (a
// trigger dropped or replaced by another program moves it).
bool Connection::change_counts_kept() {
    const detail::Stamp now = current_stamp(false);
    const auto found = m_handle->steps.constFind(COUNTS_KEPT_KEY);
    if (found != m_handle->steps.cend() && found->schema == now.schema)
        return found->data == 1;
    const bool kept = change_counts_in_place(*this);
    m_handle->steps.insert(COUNTS_KEPT_KEY, {now.schema, kept ? 1 : 0, -1});
    return kept;
}

// The sum of the tables' change counts, or -1 when a table has no row of counts.
// The few rows are read whole: a list of names to match in SQL would cost the
// statement a temporary table of them on every run.
qint64 Connection::change_count(const QStringList& tables) {
    Query rows = exec(QStringLiteral("SELECT table_name, changes FROM change_counts"));
    qint64 sum = 0;
    qsizetype found = 0;
    while (rows.next()) {
        if (tables.contains(rows.value(0).toString())) {
            sum += rows.value(1).toLongLong();
            ++found;
        }
    }
    return found == tables.size() ? sum : -1;
}

void Connection::forget_steps() {
    m_handle->steps.clear();
    m_handle->stamp_kept = false;
}

SharedStamp::SharedStamp(Connection& conn) : m_handle(conn.m_handle) {
    ++m_handle->stamp_scopes;
}

SharedStamp::~SharedStamp() {
    if (--m_handle->stamp_scopes == 0)
        m_handle->stamp_kept = false;
}

// ---------------------------------------------------------------------------

Transaction::Transaction(Connection& conn) : m_conn(conn) {
    m_conn.exec(QStringLiteral("BEGIN IMMEDIATE"));
}

Transaction::~Transaction() {
    if (!m_open)
        return;
    // What the ensure steps did inside the transaction is undone with it.
    m_conn.forget_steps();
    try {
        m_conn.exec(QStringLiteral("ROLLBACK"));
    } catch (...) {
        // SQLite may have rolled back already (after some errors it does so on its own).
    }
}

void Transaction::commit() {
    if (!m_open)
        return;
    m_conn.exec(QStringLiteral("COMMIT"));
    m_open = false;
}

ReadTransaction::ReadTransaction(Connection& conn) : m_conn(conn) {
    if (!sqlite3_get_autocommit(m_conn.handle()))
        return;
    m_conn.exec(QStringLiteral("BEGIN DEFERRED"));
    m_open = true;
}

ReadTransaction::~ReadTransaction() {
    if (!m_open)
        return;
    try {
        m_conn.exec(QStringLiteral("COMMIT"));
    } catch (...) {
        // Nothing was written; ending the read cannot lose anything.
        sqlite3_exec(m_conn.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
    }
}

void set_forced_failure(const QString& message, bool busy) {
    std::lock_guard lock(g_forced_failure_mutex);
    g_forced_failure_message = message;
    g_forced_failure_busy = busy;
    g_forced_failure.store(!message.isEmpty());
}

// The tables whose rows the board's checks read (the titration pass, the
// room-temperature links).
const QStringList COUNTED_TABLES = {QStringLiteral("schedules"), QStringLiteral("titration_steps"),
                                    QStringLiteral("supplies"), QStringLiteral("injectable_medications")};
const QStringList CHANGE_COUNT_EVENTS = {QStringLiteral("INSERT"), QStringLiteral("UPDATE"), QStringLiteral("DELETE")};

QString change_count_trigger_name(const QString& table, const QString& event) {
    return QStringLiteral("change_counts_%1_%2").arg(table, event.toLower());
}

QString change_count_trigger_sql(const QString& table, const QString& event) {
    // Table and event are constants of ours.
    return QStringLiteral("CREATE TRIGGER %1 AFTER %2 ON %3 BEGIN "
                          "UPDATE change_counts SET changes = changes + 1 WHERE table_name = '%3'; END")
        .arg(change_count_trigger_name(table, event), event, table);
}

bool change_counts_in_place(Connection& conn) {
    QHash<QString, QString> expected;
    for (const QString& table : COUNTED_TABLES) {
        for (const QString& event : CHANGE_COUNT_EVENTS)
            expected.insert(change_count_trigger_name(table, event), change_count_trigger_sql(table, event));
    }
    qsizetype found = 0;
    bool table = false;
    Query objects = conn.exec(QStringLiteral("SELECT type, name, sql FROM sqlite_master "
                                             "WHERE type = 'trigger' OR name = 'change_counts'"));
    while (objects.next()) {
        const QString type = objects.value(0).toString();
        const QString name = objects.value(1).toString();
        if (type == QLatin1String("table")) {
            table = true;
        } else if (const auto it = expected.constFind(name); it != expected.cend()) {
            if (objects.value(2).toString() != *it)
                return false;
            ++found;
        }
    }
    if (!table || found != expected.size())
        return false;
    QStringList counted;
    Query rows = conn.exec(QStringLiteral("SELECT table_name FROM change_counts"));
    while (rows.next())
        counted << rows.value(0).toString();
    return std::all_of(COUNTED_TABLES.cbegin(), COUNTED_TABLES.cend(),
                       [&](const QString& name) { return counted.contains(name); });
}

bool table_exists(Connection& conn, const QString& table) {
    return conn.scalar(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?"), {table})
        .isValid();
}

bool column_exists(Connection& conn, const QString& table, const QString& column) {
    return conn.scalar(QStringLiteral("SELECT 1 FROM pragma_table_info(?) WHERE name = ?"), {table, column}).isValid();
}

void add_column_if_missing(Connection& conn, const QString& table, const QString& column, const QString& definition) {
    if (column_exists(conn, table, column))
        return;
    // Table, column and definition are constants of ours, never user input.
    conn.exec(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3").arg(table, column, definition));
}

QVariant id_or_null(const std::optional<qint64>& id) {
    return id ? QVariant(qlonglong(*id)) : QVariant();
}

std::optional<qint64> optional_id(const QVariant& value) {
    if (value.isNull() || !value.isValid())
        return std::nullopt;
    bool ok = false;
    const qint64 id = value.toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return id;
}

QVariant null_value() {
    return QVariant();
}

QString empty_text_if_null(const QString& text) {
    return text.isNull() ? detail::EMPTY_TEXT : text;
}

} // namespace db
