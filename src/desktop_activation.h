#pragma once

#include <QByteArray>
#include <QGuiApplication>
#include <QList>
#include <QString>

namespace tvx {

// What the desktop gave a start from its menu so that it can show launch
// feedback (the busy cursor) until the program answers. A later start hands
// them to the running copy, which answers in its place.
struct LaunchTokens {
    QString startup_id;       // X11 startup notification: DESKTOP_STARTUP_ID
    QString activation_token; // Wayland xdg-activation: XDG_ACTIVATION_TOKEN

    bool operator==(const LaunchTokens&) const = default;

    // The sane tokens of this process's environment (see is_sane_launch_token).
    static LaunchTokens from_environment();
};

// Read once at the top of main(): Qt's X11 plugin takes DESKTOP_STARTUP_ID
// out of the environment when the application object is created.
void keep_launch_tokens();
// The tokens kept at start, or the environment's when none were kept.
LaunchTokens launch_tokens();

// A token from another process is outside input: only printable ASCII without
// blanks, quotes or backslashes (so it needs no quoting in an X11 message) and
// at most MAX_LAUNCH_TOKEN_LENGTH characters.
constexpr int MAX_LAUNCH_TOKEN_LENGTH = 256;
bool is_sane_launch_token(const QString& token);

// Just before a window is raised on behalf of a later start. On Wayland the
// token goes where Qt's plugin takes it from when the window asks for the focus.
void begin_activation(const LaunchTokens& launch, const QString& platform = QGuiApplication::platformName());
// Just after the raise. On X11 the launcher is told that the start is complete
// ("remove" message); an activation token the raise did not use is dropped,
// since a token is good for one activation only.
void finish_activation(const LaunchTokens& launch, const QString& platform = QGuiApplication::platformName());

// An X11 startup-notification message as the 20-byte pieces of its client
// messages: terminated by a NUL, the last piece padded with NULs.
QList<QByteArray> startup_info_pieces(const QByteArray& message);

} // namespace tvx
