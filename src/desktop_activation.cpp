/*
 * Carries the launch tokens a desktop gives a starting program to the moment a window is raised.
 * keep_launch_tokens() stores the environment's pair for the whole process and launch_tokens()
 * reads it back. A raise goes between begin_activation() and finish_activation(), called with the
 * same tokens and platform name. On Wayland these set and then clear an environment variable; on
 * X11, in builds with xcb, only the finishing call acts, sending a message in pieces to each root
 * window.
 */
#include "desktop_activation.h"

#include <optional>

#ifdef TVX_HAVE_XCB
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#endif

namespace tvx {

namespace {

const char* const STARTUP_ID_VARIABLE = "DESKTOP_STARTUP_ID";
const char* const ACTIVATION_TOKEN_VARIABLE = "XDG_ACTIVATION_TOKEN";
constexpr int STARTUP_INFO_PIECE = 20; // the data bytes of one client message

// An optional, so that a start with two empty tokens still counts as kept: launch_tokens() then
// returns that empty pair rather than the environment's.
std::optional<LaunchTokens>& kept_tokens() {
    static std::optional<LaunchTokens> kept;
    return kept;
}

QString sane_or_empty(const QString& token) {
    return is_sane_launch_token(token) ? token : QString();
}

bool is_wayland(const QString& platform) {
    return platform.startsWith(QLatin1String("wayland"));
}

#ifdef TVX_HAVE_XCB
xcb_atom_t intern_atom(xcb_connection_t* connection, const char* name) {
    const xcb_intern_atom_cookie_t cookie =
        xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name);
    // xcb allocates the reply and leaves freeing it to the caller, so the atom is copied out
    // before free().
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    if (!reply)
        return XCB_ATOM_NONE;
    const xcb_atom_t atom = reply->atom;
    std::free(reply);
    return atom;
}

// Sent to every root window as the startup-notification protocol has it,
// the way Qt sends it itself when the first window of a start is shown.
void send_startup_info(const QByteArray& message) {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return;
    const xcb_atom_t begin = intern_atom(connection, "_NET_STARTUP_INFO_BEGIN");
    const xcb_atom_t more = intern_atom(connection, "_NET_STARTUP_INFO");
    if (begin == XCB_ATOM_NONE || more == XCB_ATOM_NONE)
        return;
    const QList<QByteArray> pieces = startup_info_pieces(message);
    for (xcb_screen_iterator_t screen = xcb_setup_roots_iterator(xcb_get_setup(connection)); screen.rem;
         xcb_screen_next(&screen)) {
        const xcb_window_t root = screen.data->root;
        for (qsizetype i = 0; i < pieces.size(); ++i) {
            xcb_client_message_event_t event;
            std::memset(&event, 0, sizeof event);
            event.response_type = XCB_CLIENT_MESSAGE;
            event.format = 8;
            event.window = root;
            // The type marks where a message starts: the first piece is sent as BEGIN, later ones
            // as its continuation.
            event.type = i == 0 ? begin : more;
            // Copies a full 20 bytes whatever the message length, which relies on
            // startup_info_pieces() having padded the last piece.
            std::memcpy(event.data.data8, pieces.at(i).constData(), STARTUP_INFO_PIECE);
            xcb_send_event(connection, 0, root, XCB_EVENT_MASK_PROPERTY_CHANGE, reinterpret_cast<const char*>(&event));
        }
    }
    // xcb_send_event only queues the events; the flush pushes them out to the X server.
    xcb_flush(connection);
}
#endif

} // namespace

LaunchTokens LaunchTokens::from_environment() {
    return {sane_or_empty(qEnvironmentVariable(STARTUP_ID_VARIABLE)),
            sane_or_empty(qEnvironmentVariable(ACTIVATION_TOKEN_VARIABLE))};
}

void keep_launch_tokens() {
    kept_tokens() = LaunchTokens::from_environment();
}

LaunchTokens launch_tokens() {
    return kept_tokens().value_or(LaunchTokens::from_environment());
}

bool is_sane_launch_token(const QString& token) {
    if (token.isEmpty() || token.size() > MAX_LAUNCH_TOKEN_LENGTH)
        return false;
    for (const QChar c : token) {
        // Lets 0x21 to 0x7e through, less the quote and the backslash, so the toLatin1() calls on
        // a checked token lose nothing.
        if (c.unicode() <= 0x20 || c.unicode() >= 0x7f || c == QLatin1Char('"') || c == QLatin1Char('\\'))
            return false;
    }
    return true;
}

void begin_activation(const LaunchTokens& launch, const QString& platform) {
    if (is_wayland(platform) && is_sane_launch_token(launch.activation_token))
        qputenv(ACTIVATION_TOKEN_VARIABLE, launch.activation_token.toLatin1());
}

void finish_activation(const LaunchTokens& launch, const QString& platform) {
    if (is_wayland(platform) && is_sane_launch_token(launch.activation_token))
        qunsetenv(ACTIVATION_TOKEN_VARIABLE);
#ifdef TVX_HAVE_XCB
    if (platform == QLatin1String("xcb") && is_sane_launch_token(launch.startup_id))
        send_startup_info(QByteArrayLiteral("remove: ID=") + launch.startup_id.toLatin1());
#endif
}

QList<QByteArray> startup_info_pieces(const QByteArray& message) {
    QByteArray data = message;
    data.append('\0');
    // Rounds up to a multiple of 20 with the NUL counted: 19 bytes of text become 20 and give one
    // piece, while 20 bytes become 21, are padded to 40 and give two.
    const qsizetype padded = (data.size() + STARTUP_INFO_PIECE - 1) / STARTUP_INFO_PIECE * STARTUP_INFO_PIECE;
    data.append(QByteArray(padded - data.size(), '\0'));
    QList<QByteArray> pieces;
    for (qsizetype at = 0; at < data.size(); at += STARTUP_INFO_PIECE)
        pieces.append(data.mid(at, STARTUP_INFO_PIECE));
    return pieces;
}

} // namespace tvx
