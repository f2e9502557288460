#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QStringList>

class QSystemTrayIcon;

#if defined(TVX_HAS_DBUS)
#include <QDBusConnection>
#endif

// The one place that knows how this desktop shows a notification: the
// freedesktop notification service over D-Bus (Linux desktops, tray or not),
// else the tray icon's balloon (Windows, or a Linux tray without the service).
namespace tvx {

// Which way reminders reach the user on this desktop.
enum class NotificationChannel { DesktopService, Tray, None };

// One notification. `tag` is the caller's own name for it: actions and
// closing are reported by tag, whatever id the desktop gave it.
struct DesktopNotification {
    QString tag;
    QString title;
    QString body;
    // (key, label) pairs; the key "default" is a click on the notification itself.
    QList<QPair<QString, QString>> actions;
    // Stays until the user deals with it (a dose reminder), rather than the desktop's usual while.
    bool persistent = false;
};

class DesktopNotifier : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual NotificationChannel channel() const = 0;
    // Whether buttons on the notification are shown (the "default" click aside).
    virtual bool supports_actions() const = 0;
    virtual void show(const DesktopNotification& notification) = 0;
    // Takes a notification off the desktop, where the desktop allows it.
    virtual void withdraw(const QString& tag) { Q_UNUSED(tag); }

Q_SIGNALS:
    void action_invoked(const QString& tag, const QString& action);
    void closed(const QString& tag);
};

// The tray icon's balloon: no buttons, a click on it is the "default" action.
class TrayNotifier : public DesktopNotifier {
    Q_OBJECT
public:
    TrayNotifier(QSystemTrayIcon* icon, QObject* parent = nullptr);

    NotificationChannel channel() const override { return NotificationChannel::Tray; }
    bool supports_actions() const override { return false; }
    void show(const DesktopNotification& notification) override;

private:
    QPointer<QSystemTrayIcon> m_icon;
    QString m_last_tag;
};

#if defined(TVX_HAS_DBUS)
// org.freedesktop.Notifications on a bus. Every call is asynchronous, so a
// slow or hung notification server never stalls the window.
class DBusNotifier : public DesktopNotifier {
    Q_OBJECT
public:
    static const QString SERVICE;   // "org.freedesktop.Notifications"
    static const QString PATH;      // "/org/freedesktop/Notifications"
    static const QString INTERFACE; // "org.freedesktop.Notifications"

    explicit DBusNotifier(const QDBusConnection& bus, QObject* parent = nullptr);

    // The service runs on the bus, or the bus can start it.
    static bool service_available(const QDBusConnection& bus);

    NotificationChannel channel() const override { return NotificationChannel::DesktopService; }
    bool supports_actions() const override;
    void show(const DesktopNotification& notification) override;
    void withdraw(const QString& tag) override;
    bool capabilities_known() const { return m_capabilities_known; }
    QStringList capabilities() const { return m_capabilities; }

private Q_SLOTS:
    void on_action_invoked(uint id, const QString& action);
    void on_notification_closed(uint id, uint reason);

private:
    void send(const DesktopNotification& notification);

    QDBusConnection m_bus;
    QStringList m_capabilities;
    bool m_capabilities_known = false;
    // Shown before the server said what it can: sent once it has.
    QList<DesktopNotification> m_waiting;
    QHash<uint, QString> m_tags; // the server's id → our tag
};
#endif

// The session bus, where the desktop's notification service lives.
#if defined(TVX_HAS_DBUS)
QDBusConnection notification_bus();
#endif

// The way reminders go here, looked up now: the notification service where
// there is one (Linux), else the tray.
NotificationChannel detect_notification_channel();

// The notifier for that way (null for None); `tray` is the tray icon, when
// there is one.
DesktopNotifier* make_desktop_notifier(NotificationChannel channel, QSystemTrayIcon* tray, QObject* parent);

// The Settings line that says which way reminders go.
QString notification_channel_text(NotificationChannel channel);

} // namespace tvx
