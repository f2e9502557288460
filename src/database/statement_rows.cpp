#include "database/connection.h"
#include "database/connection_internal.h"

#include <QDate>
#include <QDateTime>
#include <QMap>
#include <QTime>

#include <sqlite3.h>

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

// Statements and rows: the statement cache, values bound into statements,
// values read out of them and the records built from their rows.
namespace db {

namespace detail {

namespace {

// Statements kept per connection; texts built at run time (IN lists of any
// length) could otherwise grow the cache without end.
constexpr int STATEMENT_CACHE_LIMIT = 256;

bool is_variant_null(const QVariant& value) {
    if (!value.isValid() || value.isNull())
        return true;
    switch (value.typeId()) {
    case QMetaType::QString:
        return static_cast<const QString*>(value.constData())->isNull();
    case QMetaType::QByteArray:
        return static_cast<const QByteArray*>(value.constData())->isNull();
    case QMetaType::QDate:
        return static_cast<const QDate*>(value.constData())->isNull();
    case QMetaType::QTime:
        return static_cast<const QTime*>(value.constData())->isNull();
    case QMetaType::QDateTime:
        return !static_cast<const QDateTime*>(value.constData())->isValid();
    default:
        return false;
    }
}

int bind_text(sqlite3_stmt* stmt, int index, const QString& text) {
    return sqlite3_bind_text16(stmt, index, text.utf16(), int(text.size() * sizeof(QChar)), SQLITE_TRANSIENT);
}

QString text_of_column(sqlite3_stmt* stmt, int column) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
    const int bytes = sqlite3_column_bytes(stmt, column);
    return bytes > 0 ? QString::fromUtf8(text, bytes) : EMPTY_TEXT;
}

QVariant column_value(sqlite3_stmt* stmt, int column, int type) {
    switch (type) {
    case SQLITE_INTEGER:
        return QVariant(qlonglong(sqlite3_column_int64(stmt, column)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(stmt, column));
    case SQLITE_NULL:
        return QVariant();
    case SQLITE_BLOB: {
        const auto* data = static_cast<const char*>(sqlite3_column_blob(stmt, column));
        return QVariant(QByteArray(data, sqlite3_column_bytes(stmt, column)));
    }
    default:
        return QVariant(text_of_column(stmt, column));
    }
}

QVariant column_value(sqlite3_stmt* stmt, int column) {
    return column_value(stmt, column, sqlite3_column_type(stmt, column));
}

// The last few short texts of one column, so that rows repeating a name, a
// unit or a note share one string instead of each converting and allocating it.
class RecentTexts {
public:
    QString take(sqlite3_stmt* stmt, int column) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
        const int bytes = sqlite3_column_bytes(stmt, column);
        if (bytes == 0)
            return EMPTY_TEXT;
        // Long texts, and columns that have not repeated a value in their
        // first rows (times of day, timestamps), are converted as they come.
        if (bytes > 96 || (m_misses >= GIVE_UP && m_hits == 0))
            return QString::fromUtf8(text, bytes);
        for (int i = 0; i < m_used; ++i) {
            if (m_bytes[i].size() == size_t(bytes) && std::memcmp(m_bytes[i].data(), text, size_t(bytes)) == 0) {
                ++m_hits;
                return m_text[i];
            }
        }
        ++m_misses;
        const int slot = m_used < SLOTS ? m_used++ : (m_next++ % SLOTS);
        m_bytes[slot].assign(text, size_t(bytes));
        m_text[slot] = QString::fromUtf8(text, bytes);
        return m_text[slot];
    }

private:
    static constexpr int SLOTS = 6;
    static constexpr int GIVE_UP = 16;
    std::string m_bytes[SLOTS];
    QString m_text[SLOTS];
    int m_used = 0;
    int m_next = 0;
    int m_hits = 0;
    int m_misses = 0;
};

// Column names as keys that cost nothing to copy: each distinct name is kept
// once for the life of the process (names come from our own statements, so
// there are a few hundred at most) and records refer to it without a count.
QString lasting_name(const QByteArray& utf8) {
    struct Name {
        QString owner; // holds the characters
        QString key;   // refers to them without a count
    };
    static std::mutex mutex;
    // Never destroyed, on purpose: records may outlive every other static.
    static auto* names = new QHash<QByteArray, Name>;
    std::lock_guard lock(mutex);
    auto found = names->find(utf8);
    if (found == names->end()) {
        Name name{QString::fromUtf8(utf8), QString()};
        name.key = QString::fromRawData(name.owner.constData(), name.owner.size());
        found = names->insert(utf8, name);
    }
    return found->key;
}

// Makes the statement's key list match its present columns.
void refresh_keys(Statement* s) {
    const int count = sqlite3_column_count(s->stmt);
    bool same = s->raw_names.size() == count;
    for (int i = 0; same && i < count; ++i)
        same = std::strcmp(sqlite3_column_name(s->stmt, i), s->raw_names.at(i).constData()) == 0;
    if (same && (count == 0 || !s->order.isEmpty()))
        return;
    s->raw_names.clear();
    QMap<QString, int> last_index; // sorted as a record's keys are
    for (int i = 0; i < count; ++i) {
        s->raw_names.append(QByteArray(sqlite3_column_name(s->stmt, i)));
        // A later column of the same name wins, as a map built column by column would have it.
        last_index.insert(lasting_name(s->raw_names.last()), i);
    }
    s->keys = last_index.keys();
    s->order = last_index.values();
}

} // namespace

// Values go in as the Qt SQLite driver put them: a null value of any type
// (also a null QString) as NULL, numbers as numbers, dates as ISO text.
int bind_value(sqlite3_stmt* stmt, int index, const QVariant& value) {
    if (is_variant_null(value))
        return sqlite3_bind_null(stmt, index);
    switch (value.typeId()) {
    case QMetaType::Bool:
        return sqlite3_bind_int(stmt, index, value.toBool() ? 1 : 0);
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return sqlite3_bind_int64(stmt, index, value.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return sqlite3_bind_double(stmt, index, value.toDouble());
    case QMetaType::QString:
        return bind_text(stmt, index, *static_cast<const QString*>(value.constData()));
    case QMetaType::QByteArray: {
        const auto* bytes = static_cast<const QByteArray*>(value.constData());
        return sqlite3_bind_blob(stmt, index, bytes->constData(), int(bytes->size()), SQLITE_TRANSIENT);
    }
    case QMetaType::QDateTime:
        return bind_text(stmt, index, value.toDateTime().toString(Qt::ISODateWithMs));
    case QMetaType::QTime:
        return bind_text(stmt, index, value.toTime().toString(QStringLiteral("hh:mm:ss.zzz")));
    default:
        return bind_text(stmt, index, value.toString());
    }
}

Statement* prepare(Handle* h, const QString& sql) {
    const auto found = h->statements.constFind(sql);
    if (found != h->statements.cend() && !(*found)->in_use) {
        (*found)->in_use = true;
        return *found;
    }
    const QByteArray text = sql.toUtf8();
    sqlite3_stmt* stmt = nullptr;
    const char* tail = nullptr;
    const int rc =
        sqlite3_prepare_v3(h->db, text.constData(), int(text.size()), SQLITE_PREPARE_PERSISTENT, &stmt, &tail);
    if (rc != SQLITE_OK)
        fail(h->db, rc);
    if (!stmt)
        throw StoreError(QStringLiteral("No statement to run."));
    if (tail && !QByteArray(tail).trimmed().isEmpty()) {
        sqlite3_finalize(stmt);
        throw StoreError(QStringLiteral("Unable to execute multiple statements at a time."));
    }
    auto* statement = new Statement;
    statement->stmt = stmt;
    statement->in_use = true;
    if (found == h->statements.cend()) {
        if (h->statements.size() >= STATEMENT_CACHE_LIMIT) {
            for (auto it = h->statements.begin(); it != h->statements.end();) {
                if ((*it)->in_use) {
                    ++it;
                } else {
                    finalize(*it);
                    it = h->statements.erase(it);
                }
            }
        }
        statement->cached = true;
        h->statements.insert(sql, statement);
    }
    return statement;
}

void put_back(Statement* statement) {
    sqlite3_reset(statement->stmt);
    sqlite3_clear_bindings(statement->stmt);
    if (statement->cached)
        statement->in_use = false;
    else
        finalize(statement);
}

void finalize(Statement* statement) {
    sqlite3_finalize(statement->stmt);
    delete statement;
}

} // namespace detail

using detail::column_value;
using detail::fail;
using detail::put_back;
using detail::RecentTexts;
using detail::refresh_keys;
using detail::release;
using detail::retain;

Query::Query(detail::Handle* handle, detail::Statement* statement, bool has_row, qint64 last_id, int changes)
    : m_handle(handle), m_statement(statement), m_pending_row(has_row), m_last_insert_id(last_id), m_changes(changes) {
    retain(m_handle);
}

Query::Query(Query&& other) noexcept
    : m_handle(other.m_handle), m_statement(other.m_statement), m_pending_row(other.m_pending_row),
      m_on_row(other.m_on_row), m_last_insert_id(other.m_last_insert_id), m_changes(other.m_changes) {
    other.m_handle = nullptr;
    other.m_statement = nullptr;
}

Query::~Query() {
    if (m_statement)
        put_back(m_statement);
    if (m_handle)
        release(m_handle);
}

bool Query::next() {
    if (!m_statement)
        return false;
    if (m_pending_row) {
        m_pending_row = false;
        m_on_row = true;
        return true;
    }
    if (!m_on_row)
        return false;
    const int rc = sqlite3_step(m_statement->stmt);
    if (rc == SQLITE_ROW)
        return true;
    m_on_row = false;
    if (rc != SQLITE_DONE)
        fail(m_handle->db, rc);
    return false;
}

QVariant Query::value(int column) const {
    if (!m_on_row || column < 0 || column >= sqlite3_column_count(m_statement->stmt))
        return QVariant();
    return column_value(m_statement->stmt, column);
}

int Query::column_count() const {
    return m_statement ? sqlite3_column_count(m_statement->stmt) : 0;
}

QString Query::column_name(int column) const {
    return m_statement ? QString::fromUtf8(sqlite3_column_name(m_statement->stmt, column)) : QString();
}

Record Query::first_record() {
    if (!m_on_row)
        return Record();
    refresh_keys(m_statement);
    Record row;
    row.m_keys = m_statement->keys;
    row.m_values.reserve(m_statement->order.size());
    for (const int column : std::as_const(m_statement->order))
        row.m_values.append(column_value(m_statement->stmt, column));
    return row;
}

QByteArray Query::digest() {
    if (!next())
        return {};
    sqlite3_stmt* stmt = m_statement->stmt;
    const int count = sqlite3_column_count(stmt);
    // Built in a std::string: its appends are inline, QByteArray's are not.
    std::string out;
    out.reserve(4096);
    auto append_raw = [&out](const auto& value) { out.append(reinterpret_cast<const char*>(&value), sizeof(value)); };
    do {
        for (int column = 0; column < count; ++column) {
            const int type = sqlite3_column_type(stmt, column);
            out.push_back(char(type));
            switch (type) {
            case SQLITE_INTEGER:
                append_raw(sqlite3_column_int64(stmt, column));
                break;
            case SQLITE_FLOAT:
                append_raw(sqlite3_column_double(stmt, column));
                break;
            case SQLITE_NULL:
                break;
            default: {
                const void* bytes =
                    type == SQLITE_BLOB ? sqlite3_column_blob(stmt, column) : sqlite3_column_text(stmt, column);
                const int size = sqlite3_column_bytes(stmt, column);
                append_raw(size);
                out.append(static_cast<const char*>(bytes), size_t(size));
            }
            }
        }
    } while (next());
    return QByteArray(out.data(), qsizetype(out.size()));
}

Records Query::records() {
    Records rows;
    if (!next())
        return rows;
    // Every row shares the statement's key list; only its values are its own.
    refresh_keys(m_statement);
    sqlite3_stmt* stmt = m_statement->stmt;
    const QList<int>& order = m_statement->order;
    std::vector<RecentTexts> recent(size_t(order.size()));
    do {
        Record row;
        row.m_keys = m_statement->keys;
        // Each value is built in its place: a list sized first would build
        // every value twice (a null one, then the real one moved over it and
        // the null destroyed), a good part of a row's cost.
        row.m_values.reserve(order.size());
        // Numbers and nulls are built straight from the column, not through
        // a value that is then moved over and destroyed.
        for (qsizetype k = 0; k < order.size(); ++k) {
            const int column = order.at(k);
            switch (sqlite3_column_type(stmt, column)) {
            case SQLITE_INTEGER:
                row.m_values.emplaceBack(qlonglong(sqlite3_column_int64(stmt, column)));
                break;
            case SQLITE_FLOAT:
                row.m_values.emplaceBack(sqlite3_column_double(stmt, column));
                break;
            case SQLITE_NULL:
                row.m_values.emplaceBack();
                break;
            case SQLITE_TEXT:
                row.m_values.emplaceBack(recent[size_t(k)].take(stmt, column));
                break;
            default:
                row.m_values.emplaceBack(column_value(stmt, column, SQLITE_BLOB));
            }
        }
        rows.append(std::move(row));
    } while (next());
    return rows;
}

} // namespace db
