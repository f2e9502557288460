#pragma once

#include "desktop_notifications.h"
#include "rules/dose_reminders.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

class MainWindow;
class QAction;
class QMenu;
class QSystemTrayIcon;

namespace ui {
class DoseReminderScheduler;
} // namespace ui

namespace tvx {

// Dose reminders beside the main window: each goes out once through the
// desktop's way of notifying (the notification service with "✅ Taken" and
// "⏰ Snooze 10 min", else the tray balloon); the tray icon, where there is
// one, with "Open Tressvane" and "Quit"; File ▸ Quit Tressvane; and, with
// reminders on, a closed window that keeps the program running (said once).
class ReminderTray : public QObject {
    Q_OBJECT
public:
    static const QString CLOSE_NOTICE_SETTING;      // "tray_close_notice_shown"
    static const QString BACKGROUND_NOTICE_SETTING; // "background_close_notice_shown"
    // The tags of the notifications that are no reminder.
    static const QString CLOSE_NOTICE_TAG;
    // Reminder actions, as sent to the notification service.
    static const QString TAKEN_ACTION;  // "taken"
    static const QString SNOOZE_ACTION; // "snooze"

    // `notifier` (taken over) is how reminders are shown; without one the
    // tray's balloon is, where `tray_available`. With neither nothing can be
    // shown: no reminders are planned and closing the window ends the program.
    ReminderTray(MainWindow* window, bool tray_available, DesktopNotifier* notifier = nullptr);
    ~ReminderTray() override;

    QSystemTrayIcon* icon() const { return m_icon; }
    DesktopNotifier* notifier() const { return m_notifier; }
    NotificationChannel channel() const;
    ui::DoseReminderScheduler* scheduler() const { return m_scheduler; }
    QMenu* menu() const { return m_menu; }
    QAction* open_action() const { return m_open; }
    QAction* quit_action() const { return m_quit; }
    QAction* file_quit_action() const { return m_file_quit.data(); }
    // The last notification shown: title and text (tests read them).
    QString last_title() const { return m_last_title; }
    QString last_message() const { return m_last_message; }
    // Whether closing the window now keeps the program running.
    bool keeps_running_on_close() const;

public Q_SLOTS:
    void show_window();
    void show_home();
    // Hides the window with the program running on (also a start minimised).
    void send_to_background();
    void quit();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void notify(const DesktopNotification& notification);
    void show_reminder(const rules::DoseReminder& reminder);
    void act_on(const QString& tag, const QString& action);
    void take_dose(const rules::DoseReminder& reminder);
    void show_home_on(const QDate& day);
    // Takes reminders of slots no longer due (taken on Home) off the desktop.
    void withdraw_answered();
    void add_file_menu();

    QPointer<MainWindow> m_window;
    QSystemTrayIcon* m_icon = nullptr;
    DesktopNotifier* m_notifier = nullptr;
    QMenu* m_menu = nullptr;
    QAction* m_open = nullptr;
    QAction* m_quit = nullptr;
    QPointer<QAction> m_file_quit;
    ui::DoseReminderScheduler* m_scheduler = nullptr;
    // The reminders out on the desktop, by slot.
    QHash<QString, rules::DoseReminder> m_shown;
    QString m_last_title;
    QString m_last_message;
    bool m_quitting = false;
};

// Puts the reminders beside the shown main window, through the way this
// desktop notifies; they live as long as the window.
ReminderTray* install_reminder_tray(MainWindow* window);

} // namespace tvx
