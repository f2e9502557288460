/*
 * Shows notifications through the freedesktop service on D-Bus or through a tray balloon, and
 * reports clicks back under the caller's tag. detect_notification_channel() picks the way and
 * make_desktop_notifier() builds the matching object. The D-Bus notifier first asks the server for
 * its capabilities and queues notifications until the answer comes, since the form of each message
 * depends on it. Each successful Notify reply then ties the server's id to a tag, and the
 * service's signals are looked up in that table.
 */
#include "desktop_notifications.h"

#include "app_info.h"

#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QSystemTrayIcon>

#if defined(TVX_HAS_DBUS)
#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>
#endif

namespace tvx {

namespace {

// How long a balloon stays when the desktop lets us choose (ms).
constexpr int BALLOON_MS = 10000;
constexpr int PERSISTENT_BALLOON_MS = 30000;

} // namespace

// ---- Tray balloon -------------------------------------------------------------

TrayNotifier::TrayNotifier(QSystemTrayIcon* icon, QObject* parent) : DesktopNotifier(parent), m_icon(icon) {
    // The click signal carries no hint of which balloon was clicked, so it is reported under the
    // tag of the latest show(). Before the first show() that tag is empty and a click emits
    // nothing.
    if (m_icon)
        connect(m_icon, &QSystemTrayIcon::messageClicked, this, [this] {
            if (!m_last_tag.isEmpty())
                Q_EMIT action_invoked(m_last_tag, QStringLiteral("default"));
        });
}

void TrayNotifier::show(const DesktopNotification& notification) {
    m_last_tag = notification.tag;
    if (m_icon)
        m_icon->showMessage(notification.title, notification.body, QSystemTrayIcon::Information,
                            notification.persistent ? PERSISTENT_BALLOON_MS : BALLOON_MS);
}

// ---- The notification service -------------------------------------------------

#if defined(TVX_HAS_DBUS)

const QString DBusNotifier::SERVICE = QStringLiteral("org.freedesktop.Notifications");
const QString DBusNotifier::PATH = QStringLiteral("/org/freedesktop/Notifications");
const QString DBusNotifier::INTERFACE = QStringLiteral("org.freedesktop.Notifications");

namespace {

// The icon as pixels (the "image-data" hint, iiibiiay), for a run whose icon
// is not installed in the icon theme (a development build).
QVariant image_data_hint() {
    const QIcon icon = QGuiApplication::windowIcon();
    if (icon.isNull())
        return {};
    // Fixes the layout to four bytes per pixel in R, G, B, A order, matching the 8 bits and 4
    // channels declared in the structure below.
    const QImage image = icon.pixmap(64, 64).toImage().convertToFormat(QImage::Format_RGBA8888);
    if (image.isNull())
        return {};
    QDBusArgument argument;
    argument.beginStructure();
    // Order and types make up the signature: width, height, row stride, has alpha, bits per
    // sample, channels, bytes. The stride is cast to int because bytesPerLine() returns a
    // qsizetype, which would go out as a wider type on 64-bit systems. For a 64 by 64 image the
    // stride is 256 and the data 16384 bytes. QByteArray copies the pixels, so they outlive the
    // local image.
    argument << image.width() << image.height() << int(image.bytesPerLine()) << true << 8 << 4
             << QByteArray(reinterpret_cast<const char*>(image.constBits()), image.sizeInBytes());
    argument.endStructure();
    return QVariant::fromValue(argument);
}

} // namespace

QDBusConnection notification_bus() {
    return QDBusConnection::sessionBus();
}

DBusNotifier::DBusNotifier(const QDBusConnection& bus, QObject* parent) : DesktopNotifier(parent), m_bus(bus) {
    // String-based connections: the argument lists in SLOT() must match the slot declarations and
    // the signals' D-Bus types, and a mismatch shows up only at run time.
    m_bus.connect(SERVICE, PATH, INTERFACE, QStringLiteral("ActionInvoked"), this,
                  SLOT(on_action_invoked(uint, QString)));
    m_bus.connect(SERVICE, PATH, INTERFACE, QStringLiteral("NotificationClosed"), this,
                  SLOT(on_notification_closed(uint, uint)));

    const QDBusMessage ask =
        QDBusMessage::createMethodCall(SERVICE, PATH, INTERFACE, QStringLiteral("GetCapabilities"));
    // The watcher is a child of this notifier, so destroying the notifier while the call is
    // pending also drops the callback.
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(ask), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* call) {
        const QDBusPendingReply<QStringList> reply = *call;
        // A server that cannot say gets plain notifications.
        m_capabilities = reply.isValid() ? reply.value() : QStringList();
        // Set on failure as well, so that a server without a usable answer does not hold the queue
        // back for good. It and the capabilities are in place before the loop, because send()
        // reads the capabilities.
        m_capabilities_known = true;
        call->deleteLater();
        // Empties the member before sending, so the loop walks a list of its own and each queued
        // notification goes out once, in the order it was shown.
        const QList<DesktopNotification> waiting = std::exchange(m_waiting, {});
        for (const DesktopNotification& notification : waiting)
            send(notification);
    });
}

bool DBusNotifier::service_available(const QDBusConnection& bus) {
    // interface() can be null on a bus that is not connected, so both are checked before it is
    // used.
    if (!bus.isConnected() || !bus.interface())
        return false;
    const QDBusReply<bool> running = bus.interface()->isServiceRegistered(SERVICE);
    if (running.isValid() && running.value())
        return true;
    // A service that is not running still counts if the bus can start it on the first call.
    const QDBusReply<QStringList> startable = bus.interface()->activatableServiceNames();
    return startable.isValid() && startable.value().contains(SERVICE);
}

bool DBusNotifier::supports_actions() const {
    return m_capabilities.contains(QStringLiteral("actions"));
}

void DBusNotifier::show(const DesktopNotification& notification) {
    if (!m_capabilities_known) {
        m_waiting.append(notification);
        return;
    }
    send(notification);
}

void DBusNotifier::send(const DesktopNotification& notification) {
    QStringList actions;
    if (supports_actions()) {
        // The protocol takes one flat list in which keys and labels alternate, so two pairs become
        // four strings: key, label, key, label.
        for (const auto& [key, label] : notification.actions)
            actions << key << label;
    }
    QString body = notification.body;
    // A server that reads markup would take a "<" in a compound's name for a tag.
    if (m_capabilities.contains(QStringLiteral("body-markup")))
        body = body.toHtmlEscaped();

    QVariantMap hints;
    // The protocol types urgency as a byte, hence uchar rather than a plain int; 1 is normal
    // urgency.
    hints.insert(QStringLiteral("urgency"), QVariant::fromValue(uchar(1)));
    // Lets the desktop tie the notification to our menu entry and its icon.
    hints.insert(QStringLiteral("desktop-entry"), APP_ID);
    // Pixels are sent only when the icon theme cannot supply the icon by name, which keeps the
    // usual message small.
    if (!QIcon::hasThemeIcon(APP_ID)) {
        const QVariant image = image_data_hint();
        if (image.isValid())
            hints.insert(QStringLiteral("image-data"), image);
    }

    QDBusMessage call = QDBusMessage::createMethodCall(SERVICE, PATH, INTERFACE, QStringLiteral("Notify"));
    // The uint(0) replaces no earlier notification, so each call makes a new one. In the last
    // argument 0 means it does not expire and -1 leaves the time to the server.
    call << APP_NAME << uint(0) << APP_ID << notification.title << body << actions << hints
         << int(notification.persistent ? 0 : -1);
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    // Copied for the callback, which runs after this function has returned, when the referenced
    // notification may be gone.
    const QString tag = notification.tag;
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, tag](QDBusPendingCallWatcher* reply_call) {
        const QDBusPendingReply<uint> reply = *reply_call;
        // Only a successful call yields an id. After a failed one nothing is stored, so no action
        // or closing is reported for that tag.
        if (reply.isValid())
            m_tags.insert(reply.value(), tag);
        reply_call->deleteLater();
    });
}

void DBusNotifier::withdraw(const QString& tag) {
    // A notification still waiting for the capabilities has no id yet, so taking it out of the
    // queue is enough to keep it from appearing.
    m_waiting.removeIf([&](const DesktopNotification& waiting) { return waiting.tag == tag; });
    // Walks the whole table rather than stopping at the first match, since a tag shown twice has
    // two ids. Entries are not erased here, which also keeps the iterator valid.
    for (auto it = m_tags.cbegin(); it != m_tags.cend(); ++it) {
        if (it.value() != tag)
            continue;
        QDBusMessage call =
            QDBusMessage::createMethodCall(SERVICE, PATH, INTERFACE, QStringLiteral("CloseNotification"));
        call << it.key();
        // The server answers with NotificationClosed, which forgets the id.
        m_bus.asyncCall(call);
    }
}

void DBusNotifier::on_action_invoked(uint id, const QString& action) {
    // Every program's notifications are announced on the bus; only ours count.
    const auto found = m_tags.constFind(id);
    if (found != m_tags.constEnd())
        Q_EMIT action_invoked(*found, action);
}

void DBusNotifier::on_notification_closed(uint id, uint reason) {
    Q_UNUSED(reason);
    // take() removes the entry and gives an empty string for an unknown id, so closings of other
    // programs' notifications end here without a signal.
    const QString tag = m_tags.take(id);
    if (!tag.isEmpty())
        Q_EMIT closed(tag);
}

#endif

// ---- Choosing the way ---------------------------------------------------------

NotificationChannel detect_notification_channel() {
#if defined(TVX_HAS_DBUS)
    // The service is tried before the tray, so a desktop that has both uses the service.
    if (DBusNotifier::service_available(notification_bus()))
        return NotificationChannel::DesktopService;
#endif
    return QSystemTrayIcon::isSystemTrayAvailable() ? NotificationChannel::Tray : NotificationChannel::None;
}

// The object is created with the given parent, which deletes it in the usual Qt way. The result is
// null for None, for Tray without an icon, and for DesktopService in a build without D-Bus, so
// callers must check it.
DesktopNotifier* make_desktop_notifier(NotificationChannel channel, QSystemTrayIcon* tray, QObject* parent) {
    switch (channel) {
    case NotificationChannel::DesktopService:
#if defined(TVX_HAS_DBUS)
        return new DBusNotifier(notification_bus(), parent);
#else
        break;
#endif
    case NotificationChannel::Tray:
        if (tray)
            return new TrayNotifier(tray, parent);
        break;
    case NotificationChannel::None:
        break;
    }
    return nullptr;
}

QString notification_channel_text(NotificationChannel channel) {
    switch (channel) {
    case NotificationChannel::DesktopService:
        return QStringLiteral("Reminders arrive as desktop notifications, with buttons to mark the dose taken or "
                              "snooze it where the desktop shows them.");
    case NotificationChannel::Tray:
        return QStringLiteral("Reminders arrive through the tray icon.");
    case NotificationChannel::None:
        break;
    }
    // Reached for None, and placed after the switch so that a value outside the enum also gets a
    // text.
    return QStringLiteral("No notification service or system tray was found on this desktop, so Tressvane cannot "
                          "show dose reminders here.");
}

} // namespace tvx
