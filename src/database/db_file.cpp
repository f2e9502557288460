#include "database/connection.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

// Where the database file lives: the location rules behind db_file().
namespace db {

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

} // namespace db
