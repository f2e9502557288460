#include "connection.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStandardPaths>
#include <QElapsedTimer>

#include <sqlite3.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <shared_mutex>
#include <thread>
#include <string>
#include <vector>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace db {

StoreError::StoreError(const QString& message, bool busy) : std::runtime_error(message.toStdString()), m_busy(busy) {}

CopyCancelled::CopyCancelled() : StoreError(QStringLiteral("The copy was cancelled.")) {}

const QString BUSY_MESSAGE = QStringLiteral(
    "The database is busy — another program or another copy of Tressvane is using it. Please try again.");

namespace {

const QString DB_NAME = QStringLiteral("peptide_tressvane.db");
// A text value of length zero: a QString that is empty but not null, so that
// it goes back into the file as empty text, not NULL.
const QString EMPTY_TEXT = QStringLiteral("");
// Statements kept per connection; texts built at run time (IN lists of any
// length) could otherwise grow the cache without end.
constexpr int STATEMENT_CACHE_LIMIT = 256;

std::atomic<int> g_busy_timeout_ms{10000};

// The tests' forced failure: checked on every statement, so a flag first.
std::atomic<bool> g_forced_failure{false};
std::mutex g_forced_failure_mutex;
QString g_forced_failure_message;
bool g_forced_failure_busy = false;

void throw_forced_failure() {
    std::lock_guard lock(g_forced_failure_mutex);
    throw StoreError(g_forced_failure_message, g_forced_failure_busy);
}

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

// The driver's text for a failed call; a lock held past the busy timeout gets
// the message a person can act on, the driver's text on its second line.
[[noreturn]] void fail(sqlite3* handle, int code) {
    QString text = handle ? QString::fromUtf8(sqlite3_errmsg(handle)) : QString();
    if (text.isEmpty() || text == QLatin1String("not an error"))
        text = QString::fromUtf8(sqlite3_errstr(code));
    const int primary = code & 0xff;
    if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED)
        throw StoreError(BUSY_MESSAGE + QLatin1Char('\n') + text, true);
    throw StoreError(text);
}

// Device and inode of the file a connection opened, to notice when the file
// was removed or replaced under it.
struct FileIdentity {
    quint64 device = 0;
    quint64 inode = 0;
    bool known = false;
    bool operator==(const FileIdentity&) const = default;
};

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

} // namespace

// ---------------------------------------------------------------------------

namespace detail {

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
};

} // namespace detail

namespace {

using detail::Handle;
using detail::Statement;

struct Registry {
    std::mutex mutex;
    std::vector<Handle*> handles;
    std::atomic<quint64> generation{0};
};

Registry& registry() {
    static Registry instance;
    return instance;
}

// Held exclusively while the file is being replaced, so that no thread opens
// it half-way; taken shared by every thread that acquires its connection.
std::shared_mutex& file_swap() {
    static std::shared_mutex instance;
    return instance;
}

void finalize(Statement* statement) {
    sqlite3_finalize(statement->stmt);
    delete statement;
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

} // namespace

// ---------------------------------------------------------------------------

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

void close_all_connections() {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    r.generation.fetch_add(1);
    for (Handle* h : r.handles) {
        std::lock_guard handle_lock(h->mutex);
        if (h->users == 0)
            close_handle(h);
    }
}

namespace {

// Waits until no kept connection is in use (an operation on another thread
// ends); false when one still is after the busy timeout.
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
        sqlite3_busy_timeout(raw, g_busy_timeout_ms.load());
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
    std::unique_lock swap(file_swap());
    registry().generation.fetch_add(1);
    if (!wait_until_idle())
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
    registry().generation.fetch_add(1);
}

int busy_timeout_ms() {
    return g_busy_timeout_ms.load();
}

void set_busy_timeout_ms(int milliseconds) {
    g_busy_timeout_ms.store(std::max(0, milliseconds));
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

// ---------------------------------------------------------------------------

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
        row.m_values.reserve(order.size());
        for (qsizetype k = 0; k < order.size(); ++k) {
            const int column = order.at(k);
            const int type = sqlite3_column_type(stmt, column);
            if (type == SQLITE_TEXT)
                row.m_values.emplace_back(recent[size_t(k)].take(stmt, column));
            else
                row.m_values.emplace_back(column_value(stmt, column, type));
        }
        rows.append(std::move(row));
    } while (next());
    return rows;
}

// ---------------------------------------------------------------------------

Connection::Connection() : m_handle(acquire_pooled()) {}

Connection::Connection(const QString& path) {
    auto* h = new Handle;
    h->path = path;
    h->native_path = QFile::encodeName(path);
    try {
        open_handle(h);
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
        release(m_handle);
}

sqlite3* Connection::handle() const {
    return m_handle ? m_handle->db : nullptr;
}

Query Connection::exec(const QString& sql, const Binds& binds) {
    if (g_forced_failure.load(std::memory_order_relaxed))
        throw_forced_failure();
    Statement* statement = prepare(m_handle, sql);
    sqlite3_stmt* stmt = statement->stmt;
    const int expected = sqlite3_bind_parameter_count(stmt);
    if (expected != binds.size()) {
        put_back(statement);
        throw StoreError(QStringLiteral("Parameter count mismatch: the statement takes %1 values, %2 given.")
                             .arg(expected)
                             .arg(binds.size()));
    }
    for (int i = 0; i < expected; ++i) {
        const int rc = bind_value(stmt, i + 1, binds.at(i));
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

detail::Stamp current_stamp(Connection& conn, bool with_data) {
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

} // namespace

StoreVersion Connection::version() {
    const detail::Stamp stamp = current_stamp(*this, true);
    return {m_handle->opening, stamp.schema, stamp.data, stamp.changes};
}

StoreVersion store_version() {
    Connection conn;
    return conn.version();
}

bool Connection::step_due(const QString& key, bool with_data) {
    const auto found = m_handle->steps.constFind(key);
    if (found == m_handle->steps.cend())
        return true;
    const detail::Stamp now = current_stamp(*this, with_data);
    return found->schema != now.schema || (with_data && (found->data != now.data || found->changes != now.changes));
}

void Connection::step_done(const QString& key, bool with_data) {
    m_handle->steps.insert(key, current_stamp(*this, with_data));
}

void Connection::forget_steps() {
    m_handle->steps.clear();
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

Connection get_connection() {
    return Connection();
}

void set_forced_failure(const QString& message, bool busy) {
    std::lock_guard lock(g_forced_failure_mutex);
    g_forced_failure_message = message;
    g_forced_failure_busy = busy;
    g_forced_failure.store(!message.isEmpty());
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
    return text.isNull() ? EMPTY_TEXT : text;
}

} // namespace db
