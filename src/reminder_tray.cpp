#include "reminder_tray.h"

#include "app_info.h"
#include "database/database.h"
#include "main_window.h"
#include "ui/home/dose_reminders.h"
#include "ui/home/home_board.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QMenu>
#include <QSystemTrayIcon>

namespace tvx {

const QString ReminderTray::CLOSE_NOTICE_SETTING = QStringLiteral("tray_close_notice_shown");

namespace {

const QString CLOSE_NOTICE =
    QStringLiteral("Tressvane keeps running in the tray so that dose reminders can reach you. Choose Quit in the "
                   "tray icon’s menu to close it completely.");

// A reminder stays on screen until the desktop takes it away (ms).
constexpr int REMINDER_SHOWN_MS = 30000;

} // namespace

ReminderTray::ReminderTray(MainWindow* window, bool tray_available) : QObject(window), m_window(window) {
    if (!tray_available)
        return;

    m_menu = new QMenu(window);
    m_open = m_menu->addAction(QStringLiteral("Open Tressvane"));
    m_quit = m_menu->addAction(QStringLiteral("Quit"));
    connect(m_open, &QAction::triggered, this, &ReminderTray::show_window);
    connect(m_quit, &QAction::triggered, this, &ReminderTray::quit);

    m_icon =
        new QSystemTrayIcon(window->windowIcon().isNull() ? QApplication::windowIcon() : window->windowIcon(), this);
    m_icon->setToolTip(APP_NAME);
    m_icon->setContextMenu(m_menu);
    connect(m_icon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
            show_window();
    });
    connect(m_icon, &QSystemTrayIcon::messageClicked, this, &ReminderTray::message_clicked);
    m_icon->show();

    m_scheduler = new ui::DoseReminderScheduler(this);
    connect(m_scheduler, &ui::DoseReminderScheduler::reminder_due, this, &ReminderTray::show_reminder);
    // Queued, so the plan is read after the dose action and the board's own refresh.
    if (auto* board = qobject_cast<ui::HomeBoard*>(window->screen(Screen::Home)))
        connect(board, &ui::HomeBoard::refreshed, m_scheduler, &ui::DoseReminderScheduler::replan,
                Qt::QueuedConnection);
    // Through the window, so the Settings screen is built only when its tab is opened.
    connect(window, &MainWindow::reminder_settings_changed, m_scheduler, &ui::DoseReminderScheduler::settings_changed,
            Qt::QueuedConnection);
    connect(window, &MainWindow::database_replaced, m_scheduler, &ui::DoseReminderScheduler::settings_changed,
            Qt::QueuedConnection);
    window->installEventFilter(this);
    m_scheduler->start();
}

ReminderTray::~ReminderTray() {
    if (m_window)
        m_window->setProperty("hidden_to_tray", false);
}

bool ReminderTray::keeps_running_on_close() const {
    return m_icon && !m_quitting && rules::dose_reminders_enabled();
}

bool ReminderTray::eventFilter(QObject* watched, QEvent* event) {
    if (watched != m_window || event->type() != QEvent::Close)
        return QObject::eventFilter(watched, event);
    if (!keeps_running_on_close()) {
        // A closed window ends the program, also after a stay in the tray.
        QApplication::setQuitOnLastWindowClosed(true);
        return QObject::eventFilter(watched, event);
    }
    // Hidden in the tray, no other window closing (a notification, the
    // tray menu) may end the program.
    QApplication::setQuitOnLastWindowClosed(false);
    event->ignore();
    m_window->hide();
    m_window->setProperty("hidden_to_tray", true);
    bool shown = true;
    try {
        shown = db::get_app_setting(CLOSE_NOTICE_SETTING) == QStringLiteral("1");
        if (!shown)
            db::set_app_setting(CLOSE_NOTICE_SETTING, QStringLiteral("1"));
    } catch (const std::exception&) {
        // Unreadable or unwritable: say it this time, the next close may say it again.
        shown = false;
    }
    if (!shown)
        notify(APP_NAME, CLOSE_NOTICE, false);
    return true;
}

void ReminderTray::notify(const QString& title, const QString& text, bool reminder) {
    m_last_title = title;
    m_last_message = text;
    m_last_was_reminder = reminder;
    if (m_icon)
        m_icon->showMessage(title, text, QSystemTrayIcon::Information, reminder ? REMINDER_SHOWN_MS : 10000);
}

void ReminderTray::show_reminder(const rules::DoseReminder& reminder) {
    notify(QStringLiteral("Dose reminder"), reminder.text, true);
}

void ReminderTray::message_clicked() {
    if (m_last_was_reminder)
        show_home();
    else
        show_window();
}

void ReminderTray::show_window() {
    if (!m_window)
        return;
    m_window->setProperty("hidden_to_tray", false);
    if (m_window->isMinimized())
        m_window->showNormal();
    else
        m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

void ReminderTray::show_home() {
    show_window();
    if (m_window)
        m_window->navigate_to(0);
}

void ReminderTray::quit() {
    m_quitting = true;
    if (m_icon)
        m_icon->hide();
    QCoreApplication::quit();
}

ReminderTray* install_reminder_tray(MainWindow* window) {
    if (!window || !QSystemTrayIcon::isSystemTrayAvailable())
        return nullptr;
    return new ReminderTray(window, true);
}

} // namespace tvx
