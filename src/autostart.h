#pragma once

#include <QString>
#include <QStringList>

// Starting Tressvane with the user's session, minimised, so that reminders
// arrive without anyone remembering to start it: an XDG autostart entry on
// Linux, the per-user Run entry on Windows.
namespace tvx::autostart {

// The command-line option the entry starts the program with.
inline const QString MINIMIZED_OPTION = QStringLiteral("minimized");

// Whether this system has a way to start programs with the session.
bool supported();
// Whether the entry is there now.
bool is_enabled();
// Writes or removes the entry; false with `error` set when that failed.
bool set_enabled(bool on, QString* error = nullptr);

// The program the entry starts: the running executable (an AppImage's own
// file rather than its temporary mount).
QString executable_path();

// Linux: $XDG_CONFIG_HOME/autostart/<app id>.desktop ($HOME/.config when unset).
QString entry_path();
// The desktop entry written there, starting `executable` minimised.
QString desktop_entry_text(const QString& executable);
// One argument of an Exec line, quoted and escaped as desktop entries require
// (including the string escaping of the file itself).
QString quote_exec_argument(const QString& argument);

} // namespace tvx::autostart
