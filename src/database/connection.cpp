#include "connection.h"

#include <QAtomicInteger>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QCoreApplication>
#include <QSqlError>
#include <QSqlRecord>
#include <QStandardPaths>

namespace db {

StoreError::StoreError(const QString& message) : std::runtime_error(message.toStdString()) {}

namespace {

const QString DB_NAME = QStringLiteral("peptide_tressvane.db");

// Creates the folder, writes and deletes a probe file; true when all of it worked.
bool folder_is_writable(const QString& folder) {
    if (folder.isEmpty() || !QDir().mkpath(folder))
        return false;
    const QString probe = QDir(folder).filePath(QStringLiteral(".write_test"));
    QFile file(probe);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // flush, so that a full disk shows here and not only once the database grows.
    const bool written = file.write("test") == 4 && file.flush();
    file.close();
    const bool removed = QFile::remove(probe);
    return written && removed;
}

QString expand_home(const QString& path, const QString& home) {
    if (path == QStringLiteral("~"))
        return home;
    if (path.startsWith(QStringLiteral("~/")) || path.startsWith(QStringLiteral("~\\")))
        return home + path.mid(1);
    return path;
}

QString driver_error(const QSqlError& error) {
    QString text = error.driverText();
    const QString db_text = error.databaseText();
    if (!db_text.isEmpty() && db_text != text)
        text = text.isEmpty() ? db_text : text + QStringLiteral(": ") + db_text;
    return text.isEmpty() ? QStringLiteral("Unknown database error.") : text;
}

// Counts the schema changes made through any of our connections, so that a
// connection knows when its cached schema may be stale.
QAtomicInteger<quint64>& schema_generation() {
    static QAtomicInteger<quint64> generation;
    return generation;
}

bool changes_schema(const QString& sql) {
    const QStringView head = QStringView(sql).trimmed().left(6);
    return head.compare(QLatin1String("ALTER "), Qt::CaseInsensitive) == 0 ||
           head.compare(QLatin1String("CREATE"), Qt::CaseInsensitive) == 0 ||
           head.left(5).compare(QLatin1String("DROP "), Qt::CaseInsensitive) == 0;
}

} // namespace

DbFileInputs current_db_file_inputs() {
    DbFileInputs in;
    in.test_db = qEnvironmentVariable("TVX_TEST_DB");
    in.local_app_data = qEnvironmentVariable("LOCALAPPDATA");
    in.home = QDir::homePath();
    in.per_user_data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    in.executable_dir = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QDir::currentPath();
    in.development_dir = QStringLiteral(TVX_SOURCE_DIR);
#ifdef TVX_PACKAGED
    in.packaged = true;
#endif
    return in;
}

QString resolve_db_file(const DbFileInputs& in) {
    const QString test_db = in.test_db.trimmed();
    if (!test_db.isEmpty())
        return QFileInfo(expand_home(test_db, in.home)).absoluteFilePath();

    if (in.packaged) {
        // Without LOCALAPPDATA (every system but Windows) the platform's per-user
        // data folder stands first; a folder relative to the working directory
        // would make the database seem lost whenever the program starts elsewhere.
        const QString first = !in.local_app_data.isEmpty() ? in.local_app_data : in.per_user_data;
        const QStringList candidates = {
            first.isEmpty() ? QString() : QDir(first).filePath(QStringLiteral("Tressvane")),
            QDir(in.home).filePath(QStringLiteral("Tressvane")),
            QDir(QDir(in.home).filePath(QStringLiteral("Documents"))).filePath(QStringLiteral("Tressvane")),
        };
        for (const QString& folder : candidates) {
            if (folder_is_writable(folder))
                return QDir(folder).filePath(DB_NAME);
        }
        return QDir(in.executable_dir).filePath(DB_NAME);
    }

    const QString data_dir = QDir(in.development_dir).filePath(QStringLiteral("data"));
    QDir().mkpath(data_dir);
    return QDir(data_dir).filePath(DB_NAME);
}

const QString& db_file() {
    static const QString path = resolve_db_file(current_db_file_inputs());
    return path;
}

// ---------------------------------------------------------------------------

Connection::Connection() {
    open(db_file());
}

Connection::Connection(const QString& path) {
    open(path);
}

Connection::Connection(Connection&& other) noexcept
    : m_name(std::move(other.m_name)), m_schema_generation(other.m_schema_generation) {
    other.m_name.clear();
}

void Connection::open(const QString& path) {
    static QAtomicInteger<quint64> counter;
    m_name = QStringLiteral("tvx_connection_%1").arg(counter.fetchAndAddRelaxed(1));
    // A new connection reads the schema afresh.
    m_schema_generation = schema_generation().loadAcquire();

    QDir().mkpath(QFileInfo(path).absolutePath());
    QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
    database.setDatabaseName(path);
    database.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
    if (!database.open()) {
        const QString message = driver_error(database.lastError());
        database = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name);
        m_name.clear();
        throw StoreError(message);
    }
    try {
        exec(QStringLiteral("PRAGMA journal_mode=WAL"));
        exec(QStringLiteral("PRAGMA foreign_keys=ON"));
    } catch (...) {
        database.close();
        database = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name);
        m_name.clear();
        throw;
    }
}

Connection::~Connection() {
    if (m_name.isEmpty())
        return;
    {
        QSqlDatabase database = QSqlDatabase::database(m_name, false);
        database.close();
    }
    QSqlDatabase::removeDatabase(m_name);
}

QSqlDatabase Connection::handle() const {
    return QSqlDatabase::database(m_name, false);
}

QSqlQuery Connection::exec(const QString& sql, const Binds& binds) {
    if (m_schema_generation != schema_generation().loadAcquire()) {
        // Another connection of ours changed the schema since this one last
        // looked. Qt's SQLite driver sizes a row by the column count seen at
        // prepare time, so a statement prepared against the stale schema (a
        // SELECT * over a table that has since gained columns) overruns it once
        // SQLite re-prepares. A read of the schema table first makes SQLite
        // check its schema cookie and reload.
        m_schema_generation = schema_generation().loadAcquire();
        QSqlQuery cookie(handle());
        cookie.exec(QStringLiteral("SELECT 1 FROM sqlite_master LIMIT 1"));
    }
    QSqlQuery query(handle());
    query.setForwardOnly(true);
    if (!query.prepare(sql))
        throw StoreError(driver_error(query.lastError()));
    for (const QVariant& value : binds)
        query.addBindValue(value);
    if (!query.exec())
        throw StoreError(driver_error(query.lastError()));
    if (changes_schema(sql))
        m_schema_generation = schema_generation().fetchAndAddOrdered(1) + 1;
    return query;
}

Records Connection::select(const QString& sql, const Binds& binds) {
    QSqlQuery query = exec(sql, binds);
    return rows_to_dicts(query);
}

Record Connection::select_one(const QString& sql, const Binds& binds) {
    QSqlQuery query = exec(sql, binds);
    return query.next() ? row_to_dict(query) : Record();
}

QVariant Connection::scalar(const QString& sql, const Binds& binds) {
    QSqlQuery query = exec(sql, binds);
    if (!query.next())
        return QVariant();
    const QVariant value = query.value(0);
    return value.isNull() ? QVariant() : value;
}

qint64 Connection::insert(const QString& sql, const Binds& binds) {
    QSqlQuery query = exec(sql, binds);
    return query.lastInsertId().toLongLong();
}

int Connection::change(const QString& sql, const Binds& binds) {
    QSqlQuery query = exec(sql, binds);
    return query.numRowsAffected();
}

// ---------------------------------------------------------------------------

Transaction::Transaction(Connection& conn) : m_conn(conn) {
    m_conn.exec(QStringLiteral("BEGIN IMMEDIATE"));
}

Transaction::~Transaction() {
    if (!m_open)
        return;
    try {
        m_conn.exec(QStringLiteral("ROLLBACK"));
    } catch (...) {
        // The connection closes right after; SQLite rolls back what is left.
    }
}

void Transaction::commit() {
    if (!m_open)
        return;
    m_conn.exec(QStringLiteral("COMMIT"));
    m_open = false;
}

Connection get_connection() {
    return Connection();
}

Record row_to_dict(const QSqlQuery& query) {
    Record row;
    const QSqlRecord fields = query.record();
    for (int i = 0; i < fields.count(); ++i) {
        const QVariant value = query.value(i);
        row.insert(fields.fieldName(i), value.isNull() ? QVariant() : value);
    }
    return row;
}

Records rows_to_dicts(QSqlQuery& query) {
    Records rows;
    if (!query.next())
        return rows;
    // Column names are read once per statement: every row starts as a copy of a
    // template holding all names (copying a map is much cheaper than inserting
    // into one) and its values are filled in key order. A later column of the
    // same name wins, as in row_to_dict.
    const QSqlRecord fields = query.record();
    QHash<QString, int> last_index;
    for (int i = 0; i < fields.count(); ++i)
        last_index.insert(fields.fieldName(i), i);
    Record blank;
    for (auto it = last_index.cbegin(); it != last_index.cend(); ++it)
        blank.insert(it.key(), QVariant());
    QList<int> order;
    order.reserve(blank.size());
    for (auto it = blank.cbegin(); it != blank.cend(); ++it)
        order.append(last_index.value(it.key()));
    do {
        Record row = blank;
        qsizetype k = 0;
        for (auto it = row.begin(); it != row.end(); ++it, ++k) {
            QVariant value = query.value(order.at(k));
            if (!value.isNull())
                it.value() = std::move(value);
        }
        rows.append(std::move(row));
    } while (query.next());
    return rows;
}

bool table_exists(Connection& conn, const QString& table) {
    return conn.scalar(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?"), {table})
        .isValid();
}

bool column_exists(Connection& conn, const QString& table, const QString& column) {
    const Records columns = conn.select(QStringLiteral("SELECT name FROM pragma_table_info(?)"), {table});
    for (const Record& c : columns) {
        if (c.value(QStringLiteral("name")).toString() == column)
            return true;
    }
    return false;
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

} // namespace db
