/*
 * Registers the program to start with the user's session and takes that registration away again.
 * One of three platform branches is compiled: a value under the registry Run key on Windows, a
 * desktop entry file on other Unix systems except macOS, and a refusal elsewhere. Nothing is
 * cached: is_enabled looks at the registry or file system on each call, so it also sees changes
 * made outside the program. On Unix, set_enabled passes executable_path through
 * desktop_entry_text, which quotes it for the Exec line, and writes the result to entry_path.
 */
#include "autostart.h"

#include "app_info.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#ifdef Q_OS_WIN
#include <QSettings>
#endif

namespace tvx::autostart {

namespace {

#ifdef Q_OS_WIN
const QString RUN_KEY = QStringLiteral("HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run");
#endif

// Callers may pass a null `error`, the default of set_enabled, and then learn of a failure from
// the return value alone.
void set_error(QString* error, const QString& text) {
    if (error)
        *error = text;
}

} // namespace

QString executable_path() {
    // An AppImage runs from a mount that is gone after the session; the file
    // the user keeps is named in APPIMAGE.
    const QString appimage = qEnvironmentVariable("APPIMAGE");
    // A variable that is set but names no existing file is ignored, so the entry does not point at
    // a missing AppImage.
    if (!appimage.isEmpty() && QFileInfo(appimage).isFile())
        return QFileInfo(appimage).absoluteFilePath();
    return QCoreApplication::applicationFilePath();
}

QString quote_exec_argument(const QString& argument) {
    QString quoted;
    quoted.reserve(argument.size() + 2);
    quoted += QLatin1Char('"');
    for (const QChar c : argument) {
        // This layer must come before the string escaping below: a `$` becomes `\$` here and `\\$`
        // in the file, and one backslash ends up as four.
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        if (c == QLatin1Char('%'))
            quoted += QLatin1Char('%'); // a literal percent, not a field code
        quoted += c;
    }
    quoted += QLatin1Char('"');
    // The file's own string escaping comes on top of the quoting.
    QString escaped;
    escaped.reserve(quoted.size());
    for (const QChar c : std::as_const(quoted)) {
        if (c == QLatin1Char('\\'))
            escaped += QStringLiteral("\\\\");
        else if (c == QLatin1Char('\n'))
            escaped += QStringLiteral("\\n");
        else if (c == QLatin1Char('\t'))
            escaped += QStringLiteral("\\t");
        else if (c == QLatin1Char('\r'))
            escaped += QStringLiteral("\\r");
        else
            escaped += c;
    }
    return escaped;
}

QString desktop_entry_text(const QString& executable) {
    // All four values go into one arg() call, which replaces the markers in a single pass; with
    // chained calls, a path holding text like `%3` would be filled in as a marker.
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=%1\n"
                          "Comment=Starts %1 minimised so that dose reminders arrive\n"
                          "Exec=%2 --%3\n"
                          "Icon=%4\n"
                          "Terminal=false\n"
                          "X-GNOME-Autostart-enabled=true\n")
        .arg(APP_NAME, quote_exec_argument(executable), MINIMIZED_OPTION, APP_ID);
}

#ifdef Q_OS_WIN

bool supported() {
    return true;
}

QString entry_path() {
    return RUN_KEY + QLatin1Char('\\') + APP_NAME;
}

// Tells only that a value of this name exists, not that it starts the present executable.
bool is_enabled() {
    const QSettings run(RUN_KEY, QSettings::NativeFormat);
    return run.contains(APP_NAME);
}

bool set_enabled(bool on, QString* error) {
    QSettings run(RUN_KEY, QSettings::NativeFormat);
    if (on)
        run.setValue(APP_NAME,
                     QStringLiteral("\"%1\" --%2").arg(QDir::toNativeSeparators(executable_path()), MINIMIZED_OPTION));
    else
        run.remove(APP_NAME);
    // Pending changes are written out here, so the status read next covers this write or removal.
    run.sync();
    if (run.status() != QSettings::NoError) {
        set_error(error, QStringLiteral("The Windows registry entry %1 could not be changed.").arg(entry_path()));
        return false;
    }
    return true;
}

#elif defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)

bool supported() {
    return true;
}

QString entry_path() {
    // The XDG base directory rule: a relative XDG_CONFIG_HOME is ignored.
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (config.isEmpty() || QDir::isRelativePath(config))
        config = QDir::homePath() + QStringLiteral("/.config");
    return config + QStringLiteral("/autostart/") + APP_ID + QStringLiteral(".desktop");
}

bool is_enabled() {
    return QFileInfo(entry_path()).isFile();
}

bool set_enabled(bool on, QString* error) {
    const QString path = entry_path();
    if (!on) {
        // An entry that is already absent counts as switched off, so repeating the call succeeds.
        if (!QFileInfo::exists(path) || QFile::remove(path))
            return true;
        set_error(error, QStringLiteral("%1 could not be removed.").arg(QDir::toNativeSeparators(path)));
        return false;
    }
    const QString folder = QFileInfo(path).absolutePath();
    // QSaveFile does not create folders, and a new account may have no autostart folder yet;
    // mkpath also succeeds when it exists.
    if (!QDir().mkpath(folder)) {
        set_error(error, QStringLiteral("The folder %1 could not be created.").arg(QDir::toNativeSeparators(folder)));
        return false;
    }
    // The text goes to a temporary file that replaces the entry only at commit(), so a failed
    // write leaves an earlier entry as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(desktop_entry_text(executable_path()).toUtf8()) < 0 ||
        !file.commit()) {
        set_error(
            error,
            QStringLiteral("%1 could not be written: %2").arg(QDir::toNativeSeparators(path), file.errorString()));
        return false;
    }
    return true;
}

#else

bool supported() {
    return false;
}

QString entry_path() {
    return {};
}

bool is_enabled() {
    return false;
}

bool set_enabled(bool, QString* error) {
    set_error(error, QStringLiteral("Starting with the session is not available on this system."));
    return false;
}

#endif

} // namespace tvx::autostart
