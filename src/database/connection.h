#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <optional>
#include <stdexcept>

// The data store's plumbing: where the file lives, one short-lived connection
// per operation, rows handed out as records keyed by column name.
namespace db {

using Record = QVariantMap;
using Records = QList<Record>;
using Binds = QVariantList;

// Every failure of the store: a message of ours ("Schedule was not found.")
// or the database driver's own text.
class StoreError : public std::runtime_error {
public:
    explicit StoreError(const QString& message);
    QString message() const { return QString::fromUtf8(what()); }
};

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

class Connection {
public:
    Connection();                             // opens db_file()
    explicit Connection(const QString& path); // opens another file (backups, benchmarks)
    Connection(Connection&& other) noexcept;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    Connection& operator=(Connection&&) = delete;
    ~Connection();

    QSqlDatabase handle() const;

    // Runs one statement with bound values; throws StoreError on failure.
    QSqlQuery exec(const QString& sql, const Binds& binds = {});
    Records select(const QString& sql, const Binds& binds = {});
    // First row, or an empty record.
    Record select_one(const QString& sql, const Binds& binds = {});
    // First column of the first row, or a null value.
    QVariant scalar(const QString& sql, const Binds& binds = {});
    // Runs an INSERT and returns the new row id.
    qint64 insert(const QString& sql, const Binds& binds = {});
    // Runs a statement and returns the number of rows it changed.
    int change(const QString& sql, const Binds& binds = {});

private:
    void open(const QString& path);
    QString m_name;
    quint64 m_schema_generation = 0;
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

Connection get_connection();

Records rows_to_dicts(QSqlQuery& query);
Record row_to_dict(const QSqlQuery& query);

bool table_exists(Connection& conn, const QString& table);
bool column_exists(Connection& conn, const QString& table, const QString& column);
// Adds the column at the end of the table when it is missing; does not commit.
void add_column_if_missing(Connection& conn, const QString& table, const QString& column, const QString& definition);

// A bound value for an optional id: the id, or SQL NULL.
QVariant id_or_null(const std::optional<qint64>& id);
std::optional<qint64> optional_id(const QVariant& value);
// A null QVariant (SQL NULL) of no particular type.
QVariant null_value();

} // namespace db
