#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class MainWindow;
class QAction;
class QMenu;
class QSystemTrayIcon;

namespace rules {
struct DoseReminder;
} // namespace rules

namespace ui {
class DoseReminderScheduler;
} // namespace ui

namespace tvx {

// The tray icon beside the main window: dose reminders as desktop
// notifications, "Open Tressvane" and "Quit", and, with reminders on, a closed
// window that stays in the tray (said once).
class ReminderTray : public QObject {
    Q_OBJECT
public:
    static const QString CLOSE_NOTICE_SETTING; // "tray_close_notice_shown"

    // Without a tray (`tray_available` false) there is no icon, so nothing can
    // be shown: no reminders are planned and closing the window ends the program.
    ReminderTray(MainWindow* window, bool tray_available);
    ~ReminderTray() override;

    QSystemTrayIcon* icon() const { return m_icon; }
    ui::DoseReminderScheduler* scheduler() const { return m_scheduler; }
    QMenu* menu() const { return m_menu; }
    QAction* open_action() const { return m_open; }
    QAction* quit_action() const { return m_quit; }
    // The last notification shown: title and text (tests read them).
    QString last_title() const { return m_last_title; }
    QString last_message() const { return m_last_message; }
    // Whether closing the window now hides it into the tray.
    bool keeps_running_on_close() const;

public Q_SLOTS:
    void show_window();
    void show_home();
    void quit();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void notify(const QString& title, const QString& text, bool reminder);
    void show_reminder(const rules::DoseReminder& reminder);
    void message_clicked();

    QPointer<MainWindow> m_window;
    QSystemTrayIcon* m_icon = nullptr;
    QMenu* m_menu = nullptr;
    QAction* m_open = nullptr;
    QAction* m_quit = nullptr;
    ui::DoseReminderScheduler* m_scheduler = nullptr;
    QString m_last_title;
    QString m_last_message;
    bool m_last_was_reminder = false;
    bool m_quitting = false;
};

// Puts the tray beside the shown main window (where the desktop has a tray);
// it lives as long as the window. Returns it, or null without a tray.
ReminderTray* install_reminder_tray(MainWindow* window);

} // namespace tvx
