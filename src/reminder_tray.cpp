#include "reminder_tray.h"

#include "app_info.h"
#include "clock.h"
#include "database/database.h"
#include "main_window.h"
#include "ui/common/prompts.h"
#include "ui/home/dose_reminders.h"
#include "ui/home/home_board.h"
#include "ui/home/home_take_dose.h"
#include "ui/home/home_widget.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QSystemTrayIcon>

#include <exception>

namespace tvx {

const QString ReminderTray::CLOSE_NOTICE_SETTING = QStringLiteral("tray_close_notice_shown");
const QString ReminderTray::BACKGROUND_NOTICE_SETTING = QStringLiteral("background_close_notice_shown");
const QString ReminderTray::CLOSE_NOTICE_TAG = QStringLiteral("close-notice");
const QString ReminderTray::TAKEN_ACTION = QStringLiteral("taken");
const QString ReminderTray::SNOOZE_ACTION = QStringLiteral("snooze");

namespace {

const QString CLOSE_NOTICE =
    QStringLiteral("Tressvane keeps running in the tray so that dose reminders can reach you. Choose Quit in the "
                   "tray icon’s menu to close it completely.");
// Without a tray nothing on screen shows that the program still runs, so the
// notice says how to get the window back.
const QString BACKGROUND_NOTICE =
    QStringLiteral("Tressvane keeps running in the background so that dose reminders can reach you. Start Tressvane "
                   "again to bring its window back, or choose File ▸ Quit Tressvane (Ctrl+Q) to close it completely.");

QString error_text(const std::exception& error) {
    return QString::fromUtf8(error.what());
}

} // namespace

ReminderTray::ReminderTray(MainWindow* window, bool tray_available, DesktopNotifier* notifier)
    : QObject(window), m_window(window), m_notifier(notifier) {
    if (m_notifier)
        m_notifier->setParent(this);
    add_file_menu();

    if (tray_available) {
        m_menu = new QMenu(window);
        m_open = m_menu->addAction(QStringLiteral("Open Tressvane"));
        m_quit = m_menu->addAction(QStringLiteral("Quit"));
        connect(m_open, &QAction::triggered, this, &ReminderTray::show_window);
        connect(m_quit, &QAction::triggered, this, &ReminderTray::quit);

        m_icon = new QSystemTrayIcon(window->windowIcon().isNull() ? QApplication::windowIcon() : window->windowIcon(),
                                     this);
        m_icon->setToolTip(APP_NAME);
        m_icon->setContextMenu(m_menu);
        connect(m_icon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
            if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
                show_window();
        });
        m_icon->show();
        // The balloon only where the desktop has no notification service of its own.
        if (!m_notifier)
            m_notifier = new TrayNotifier(m_icon, this);
    }
    if (!m_notifier)
        return;
    connect(m_notifier, &DesktopNotifier::action_invoked, this, &ReminderTray::act_on);
    connect(m_notifier, &DesktopNotifier::closed, this, [this](const QString& tag) { m_shown.remove(tag); });

    m_scheduler = new ui::DoseReminderScheduler(this);
    connect(m_scheduler, &ui::DoseReminderScheduler::reminder_due, this, &ReminderTray::show_reminder);
    // Queued, so the plan is read after the dose action and the board's own refresh.
    if (auto* board = qobject_cast<ui::HomeBoard*>(window->screen(Screen::Home))) {
        connect(board, &ui::HomeBoard::refreshed, m_scheduler, &ui::DoseReminderScheduler::replan,
                Qt::QueuedConnection);
        connect(board, &ui::HomeBoard::refreshed, this, &ReminderTray::withdraw_answered, Qt::QueuedConnection);
    }
    // Through the window, so the Settings screen is built only when its tab is opened.
    connect(window, &MainWindow::reminder_settings_changed, m_scheduler, &ui::DoseReminderScheduler::settings_changed,
            Qt::QueuedConnection);
    connect(window, &MainWindow::database_replaced, m_scheduler, &ui::DoseReminderScheduler::settings_changed,
            Qt::QueuedConnection);
    window->installEventFilter(this);
    m_scheduler->start();
}

ReminderTray::~ReminderTray() {
    // The tray goes with its window, from inside the window's own destructor:
    // by then the window is only a QObject, so it is not reached as a MainWindow.
    if (QObject* window = parent())
        window->setProperty("hidden_to_tray", false);
    // A later tray on the same window (tests) brings its own.
    delete m_file_quit.data();
}

NotificationChannel ReminderTray::channel() const {
    return m_notifier ? m_notifier->channel() : NotificationChannel::None;
}

void ReminderTray::add_file_menu() {
    // Closing the window may only hide it, so there has to be a plain way out.
    QMenuBar* bar = m_window->menuBar();
    QMenu* file = bar->findChild<QMenu*>(QStringLiteral("FileMenu"));
    if (!file) {
        file = new QMenu(QStringLiteral("&File"), bar);
        file->setObjectName(QStringLiteral("FileMenu"));
        bar->insertMenu(bar->actions().value(0), file);
    }
    m_file_quit = new QAction(QStringLiteral("Quit Tressvane"), file);
    m_file_quit->setObjectName(QStringLiteral("QuitAction"));
    m_file_quit->setShortcut(QKeySequence::Quit);
    m_file_quit->setShortcutContext(Qt::ApplicationShortcut);
    file->addAction(m_file_quit);
    connect(m_file_quit, &QAction::triggered, this, &ReminderTray::quit);
}

bool ReminderTray::keeps_running_on_close() const {
    return m_notifier && !m_quitting && rules::dose_reminders_enabled();
}

bool ReminderTray::eventFilter(QObject* watched, QEvent* event) {
    // Compared as a QObject: a window being destroyed still sends events.
    if (watched != parent() || event->type() != QEvent::Close)
        return QObject::eventFilter(watched, event);
    if (!keeps_running_on_close()) {
        // A closed window ends the program, also after a stay in the background.
        QApplication::setQuitOnLastWindowClosed(true);
        return QObject::eventFilter(watched, event);
    }
    event->ignore();
    send_to_background();
    const QString& setting = m_icon ? CLOSE_NOTICE_SETTING : BACKGROUND_NOTICE_SETTING;
    bool shown = true;
    try {
        shown = db::get_app_setting(setting) == QStringLiteral("1");
        if (!shown)
            db::set_app_setting(setting, QStringLiteral("1"));
    } catch (const std::exception&) {
        // Unreadable or unwritable: say it this time, the next close may say it again.
        shown = false;
    }
    if (!shown)
        notify({CLOSE_NOTICE_TAG,
                APP_NAME,
                m_icon ? CLOSE_NOTICE : BACKGROUND_NOTICE,
                {{QStringLiteral("default"), QStringLiteral("Open Tressvane")}},
                false});
    return true;
}

void ReminderTray::send_to_background() {
    if (!m_window)
        return;
    // Hidden, no other window closing (a message, the tray menu) may end the program.
    QApplication::setQuitOnLastWindowClosed(false);
    m_window->hide();
    m_window->setProperty("hidden_to_tray", true);
}

void ReminderTray::notify(const DesktopNotification& notification) {
    m_last_title = notification.title;
    m_last_message = notification.body;
    if (m_notifier)
        m_notifier->show(notification);
}

void ReminderTray::show_reminder(const rules::DoseReminder& reminder) {
    m_shown.insert(reminder.key, reminder);
    notify({reminder.key,
            QStringLiteral("Dose reminder"),
            reminder.text,
            {{QStringLiteral("default"), QStringLiteral("Show on Home")},
             {TAKEN_ACTION, QStringLiteral("✅ Taken")},
             {SNOOZE_ACTION, QStringLiteral("⏰ Snooze 10 min")}},
            true});
}

void ReminderTray::act_on(const QString& tag, const QString& action) {
    if (tag == CLOSE_NOTICE_TAG) {
        show_window();
        return;
    }
    const auto found = m_shown.constFind(tag);
    if (found == m_shown.constEnd())
        return; // from an earlier day, or answered already
    const rules::DoseReminder reminder = *found;
    // Each step catches what it expects; this is the last guard of a bus signal.
    try {
        if (action == TAKEN_ACTION) {
            m_shown.remove(tag);
            m_notifier->withdraw(tag);
            take_dose(reminder);
        } else if (action == SNOOZE_ACTION) {
            m_shown.remove(tag);
            m_notifier->withdraw(tag);
            m_scheduler->snooze(reminder);
        } else if (action == QStringLiteral("default")) {
            show_home_on(reminder.day);
        }
    } catch (const std::exception& error) {
        ui::prompts::warning(m_window, QStringLiteral("Could not act on the reminder"), error_text(error));
    }
}

void ReminderTray::withdraw_answered() {
    for (auto it = m_shown.begin(); it != m_shown.end();) {
        // Only today's look is known; an older reminder stays until dismissed.
        if (it.value().day == tvx::today() && !m_scheduler->slot_open(it.key())) {
            m_notifier->withdraw(it.key());
            it = m_shown.erase(it);
        } else {
            ++it;
        }
    }
}

void ReminderTray::take_dose(const rules::DoseReminder& reminder) {
    if (!m_window)
        return;
    const QString day = reminder.day.toString(Qt::ISODate);
    // The slot as the board shows it now: the Home box may have taken it
    // meanwhile, and the vial check needs today's amounts.
    db::Record item;
    try {
        for (const db::Record& candidate : db::get_home_board_items_for_date(day)) {
            if (candidate.value(QStringLiteral("home_status")).toString() == QStringLiteral("due") &&
                rules::dose_reminder_key(candidate, reminder.day) == reminder.key) {
                item = candidate;
                break;
            }
        }
    } catch (const std::exception& error) {
        ui::prompts::warning(m_window, QStringLiteral("Could not mark taken"), error_text(error));
        return;
    }
    if (item.isEmpty()) {
        ui::prompts::warning(m_window, QStringLiteral("Could not mark taken"),
                             QStringLiteral("This dose is no longer due: it was taken, skipped or changed after the "
                                            "reminder. Open Home to see where it stands."));
        return;
    }
    if (!ui::take_board_item(m_window, item, day))
        return;
    // The board shows it taken; its refresh re-plans the reminders.
    try {
        if (auto* board = qobject_cast<ui::HomeBoard*>(m_window->screen(Screen::Home)))
            board->refresh();
    } catch (const std::exception&) {
        // The board says so itself at its next refresh; the dose is logged.
    }
}

void ReminderTray::show_home_on(const QDate& day) {
    show_home();
    if (!m_window)
        return;
    // The board can show yesterday, today and tomorrow; a reminder from
    // further back opens today.
    const qint64 offset = tvx::today().daysTo(day);
    const QString mode = offset == -1  ? QStringLiteral("yesterday")
                         : offset == 1 ? QStringLiteral("tomorrow")
                                       : QStringLiteral("today");
    try {
        if (auto* home = qobject_cast<ui::HomeWidget*>(m_window->screen(Screen::Home)))
            home->set_mode(mode);
    } catch (const std::exception& error) {
        ui::prompts::warning(m_window, QStringLiteral("Could not open Home"), error_text(error));
    }
}

void ReminderTray::show_window() {
    if (!m_window)
        return;
    m_window->setProperty("hidden_to_tray", false);
    // A plain show() would leave a minimized window minimized.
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
    // Set before quitting, since Qt can send open windows a close event on quit, and eventFilter
    // would otherwise refuse it and hide the window.
    m_quitting = true;
    if (m_icon)
        m_icon->hide();
    QCoreApplication::quit();
}

ReminderTray* install_reminder_tray(MainWindow* window) {
    if (!window)
        return nullptr;
    const bool tray = QSystemTrayIcon::isSystemTrayAvailable();
    const NotificationChannel channel = detect_notification_channel();
    DesktopNotifier* notifier =
        channel == NotificationChannel::DesktopService ? make_desktop_notifier(channel, nullptr, nullptr) : nullptr;
    return new ReminderTray(window, tray, notifier);
}

} // namespace tvx
