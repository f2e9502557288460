#include "startup.h"

#include "app_info.h"
#include "autostart.h"
#include "clock.h"
#include "database/database.h"
#include "main_window.h"
#include "reminder_tray.h"
#include "single_instance.h"
#include "splash_screen.h"
#include "styles.h"
#include "ui/first_run/disclaimer_dialog.h"
#include "ui/first_run/recovery_dialog.h"
#include "ui/first_run/initial_setup_wizard.h"
#include "ui/first_run/setup_wizard.h"
#include "ui/common/kept_text_style.h"
#include "ui/common/prompts.h"
#include "ui/first_run/welcome_screen.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDateTime>
#include <QDir>
#include <QGuiApplication>
#include <QIcon>
#include <QTextStream>
#include <QTimer>
#include <QWindow>

#ifdef Q_OS_WIN
#include <QLibrary>
#endif

#include <exception>

namespace tvx {

namespace {

const QString DATABASE_FAILURE_TITLE = QStringLiteral("Could not open the database");

const QString RESTORE_CHOICE = QStringLiteral("Restore from Backup…");

// With `restore_offered` the text says what the message's buttons can do.
QString database_failure_text(const std::exception& error, bool restore_offered = false) {
    const QString text = QStringLiteral("Tressvane could not open or update its database%1.\n\nFile: %2\n\nError: %3")
                             .arg(restore_offered ? QString() : QStringLiteral(" and has to close"),
                                  QDir::toNativeSeparators(db::db_file()), QString::fromUtf8(error.what()));
    return restore_offered ? text + QStringLiteral("\n\nRestore a backup to carry on, or close Tressvane.") : text;
}

// Names the file and the driver's (or our) message, so the user can tell
// which file is damaged, locked or unreadable.
void print_database_failure(const QString& text, const FailureReport& report) {
    QTextStream standard_error(stderr);
    QTextStream& errors = report.errors ? *report.errors : standard_error;
    errors << DATABASE_FAILURE_TITLE << ": " << text << '\n';
    errors.flush();
}

void report_database_failure(QWidget* parent, const std::exception& error, const FailureReport& report) {
    const QString text = database_failure_text(error);
    print_database_failure(text, report);
    if (report.show_message)
        ui::prompts::critical(parent, DATABASE_FAILURE_TITLE, text);
}

// Lets the user pick a backup that can be restored and restores it through
// the same staged path as Settings; true once one was restored.
bool restore_at_start() {
    const QString folder = db::backup_folder();
    QList<db::BackupFile> backups;
    {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        backups = db::restorable_backups(folder);
        QApplication::restoreOverrideCursor();
    }
    if (backups.isEmpty()) {
        ui::prompts::information(nullptr, QStringLiteral("Restore from Backup"),
                                 QStringLiteral("No backup that can be restored was found in:\n\n") +
                                     QDir::toNativeSeparators(folder));
        return false;
    }
    ui::RecoveryDialog dialog(backups);
    if (dialog.exec() != QDialog::Accepted || dialog.chosen_path().isEmpty())
        return false;
    const QString safety = QDir(folder).filePath(
        QStringLiteral("tressvane_backup_%1_before_restore.db").arg(now().toString(QStringLiteral("yyyyMMdd_HHmmss"))));
    QString failure;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        db::restore_backup(dialog.chosen_path(), safety);
    } catch (const std::exception& error) {
        failure = QString::fromUtf8(error.what());
    }
    QApplication::restoreOverrideCursor();
    if (!failure.isEmpty()) {
        ui::prompts::critical(nullptr, QStringLiteral("Restore Failed"),
                              QStringLiteral("Could not restore the backup:\n\n") + failure +
                                  QStringLiteral("\n\nThe database file was not changed."));
        return false;
    }
    return true;
}

// A second start asked for the program: show what the user is at now, the
// main window, or the splash or the dialog before it.
void bring_to_front(const StartupSequence& sequence) {
    QWidget* target = QApplication::activeModalWidget();
    if (!target) {
        MainWindow* window = sequence.main_window();
        if (window && (window->isVisible() || window->property("hidden_to_tray").toBool())) {
            target = window;
            window->setProperty("hidden_to_tray", false);
            window->show();
        } else
            target = sequence.splash();
    }
    if (!target)
        return;
    if (target->isMinimized())
        target->showNormal();
    target->raise();
    target->activateWindow();
}

// Runs `then` once, right after the window's first exposed frame (or when done() is called first).
class FirstFrameWatcher : public QObject {
public:
    FirstFrameWatcher(QWidget* window, std::function<void()> then) : QObject(window), m_then(std::move(then)) {
        window->winId(); // the native window exists, so its QWindow can be watched
        if (QWindow* handle = window->windowHandle())
            handle->installEventFilter(this);
        if (window->windowHandle() && window->windowHandle()->isExposed())
            QTimer::singleShot(0, this, &FirstFrameWatcher::done);
    }
    void done() {
        if (m_fired)
            return;
        m_fired = true;
        if (m_then)
            m_then();
        deleteLater();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Expose && static_cast<QWindow*>(watched)->isExposed())
            QTimer::singleShot(0, this, &FirstFrameWatcher::done);
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_then;
    bool m_fired = false;
};

// How long the splash waits for the window's first frame before it fades anyway.
constexpr int FIRST_FRAME_WAIT_MS = 1000;

} // namespace

namespace {

// The program's own options, beside --help and --version.
QCommandLineOption minimized_option() {
    return QCommandLineOption(autostart::MINIMIZED_OPTION,
                              QStringLiteral("Start without showing the window (in the tray or the background), "
                                             "as when starting with the session; dose reminders still arrive."));
}

void parse_command_line(QCommandLineParser& parser, const QStringList& arguments) {
    parser.setApplicationDescription(full_title() + QStringLiteral(" — ") + APP_TAGLINE +
                                     QStringLiteral(": peptide inventory, dosing schedules and dose records."));
    // "-reverse" or "-style" are Qt's own options; read as one word they can
    // never be mistaken for -v or -h.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.addOption(minimized_option());
    // Unknown options are left alone: the application object takes its own.
    parser.parse(arguments);
}

} // namespace

std::optional<int> handle_command_line(const QStringList& arguments, QTextStream& out) {
    QCommandLineParser parser;
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    parse_command_line(parser, arguments);
    // --help-all (added by Qt beside --help) prints the same: the few options
    // of Qt's own that matter here are the usual -platform and -style.
    if (parser.isSet(help) || parser.isSet(QStringLiteral("help-all"))) {
        out << parser.helpText();
        out.flush();
        return 0;
    }
    if (parser.isSet(version)) {
        out << APP_NAME << ' ' << APP_VERSION << '\n';
        out.flush();
        return 0;
    }
    return std::nullopt;
}

bool starts_minimized(const QStringList& arguments) {
    QCommandLineParser parser;
    parse_command_line(parser, arguments);
    return parser.isSet(autostart::MINIMIZED_OPTION);
}

void set_app_user_model_id() {
#ifdef Q_OS_WIN
    // Looked up at run time: without it (or when it fails) the taskbar only
    // groups the windows under a generic icon, so any failure is ignored.
    using SetAppIdFunction = long(__stdcall*)(const wchar_t*);
    const auto set_id = reinterpret_cast<SetAppIdFunction>(
        QLibrary::resolve(QStringLiteral("shell32"), "SetCurrentProcessExplicitAppUserModelID"));
    if (set_id)
        set_id(reinterpret_cast<const wchar_t*>(APP_USER_MODEL_ID.utf16()));
#endif
}

void configure_application(QApplication& app) {
    QApplication::setApplicationName(APP_NAME);
    QApplication::setApplicationVersion(APP_VERSION);
    QApplication::setOrganizationName(ORGANIZATION_NAME);
    // Lets the desktop match the windows to the installed menu entry and icon.
    QGuiApplication::setDesktopFileName(APP_ID);
    // The platform's style, drawing item text from kept lines; the sheet goes over it.
    QApplication::setStyle(new ui::KeptTextStyle);
    app.setStyleSheet(application_style_sheet());
    const QIcon icon(resource_path(QStringLiteral("assets/tvx_icon.ico")));
    if (!icon.isNull())
        QApplication::setWindowIcon(icon);
}

bool screen_available() {
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal"))
        return false;
    return QGuiApplication::primaryScreen() != nullptr;
}

FailureReport default_failure_report() {
    return {screen_available(), nullptr};
}

std::optional<bool> open_database(const FailureReport& report) {
    for (;;) {
        try {
            db::initialize_database();
            return db::needs_initial_setup();
        } catch (const std::exception& error) {
            const QString text = database_failure_text(error, report.show_message);
            print_database_failure(text, report);
            if (!report.show_message)
                return std::nullopt;
            // With a screen the user may bring a backup back instead of closing.
            bool restored = false;
            while (!restored) {
                const int choice = ui::prompts::choose(nullptr, DATABASE_FAILURE_TITLE, text, QString(),
                                                       {RESTORE_CHOICE, QStringLiteral("Close")});
                if (choice != 0)
                    return std::nullopt;
                restored = restore_at_start();
            }
        }
    }
}

// ---- StartupSequence --------------------------------------------------------

StartupSequence::StartupSequence(bool first_run, QObject* parent)
    : QObject(parent), m_first_run(first_run), m_failure_report(default_failure_report()) {}

StartupSequence::~StartupSequence() {
    if (m_splash)
        delete m_splash.data();
}

ReminderTray* StartupSequence::reminders() const {
    return m_reminders.data();
}

SplashScreen* StartupSequence::splash() const {
    return m_splash.data();
}

void StartupSequence::start() {
    if (m_minimized && opens_directly()) {
        // With the session: nobody is waiting to watch a splash.
        m_after_splash_done = true;
        try {
            open_dashboard(true);
        } catch (const std::exception& error) {
            fail(error);
        }
        return;
    }
    m_splash = new SplashScreen(m_splash_picture);
    m_splash->show();
    // Both delays start together: the window is built while the splash shows.
    QTimer::singleShot(m_timings.build_window_ms, this, &StartupSequence::build_window_early);
    QTimer::singleShot(m_timings.fade_splash_ms, this, &StartupSequence::fade_splash);
}

void StartupSequence::build_window_early() {
    // On a first run the window waits for the setup, so it shows the new profiles.
    if (m_first_run || m_window)
        return;
    try {
        ensure_window();
    } catch (const std::exception& error) {
        fail(error);
    }
}

void StartupSequence::fade_splash() {
    if (!m_splash) {
        after_splash();
        return;
    }
    // Continue outside the animation's own signal: the dialogs run event loops.
    const auto fade = [this] {
        if (m_splash)
            m_splash->fade_out([this] { QTimer::singleShot(0, this, &StartupSequence::after_splash); });
        else
            after_splash();
    };
    if (!opens_directly()) {
        fade();
        return;
    }
    // Nothing to ask first: the window is shown and painted under the splash,
    // which then fades over it, so there is no moment with neither on screen.
    try {
        ensure_window();
    } catch (const std::exception& error) {
        fail(error);
        return;
    }
    m_window->show();
    m_splash->raise();
    after_first_frame(m_window.get(), fade);
}

bool StartupSequence::opens_directly() const {
    if (m_first_run)
        return false;
    try {
        return db::get_app_setting(QStringLiteral("disclaimer_accepted_revision")) == ui::DISCLAIMER_REVISION;
    } catch (const std::exception&) {
        return false; // after_splash asks again and reports what failed
    }
}

void StartupSequence::after_first_frame(QWidget* window, const std::function<void()>& then) {
    // A widget window is painted while its expose event is handled, so the
    // frame is on screen when the event loop next turns. A window that is
    // never exposed (minimised, an odd platform) goes on after a short wait.
    auto* watcher = new FirstFrameWatcher(window, then);
    QTimer::singleShot(FIRST_FRAME_WAIT_MS, watcher, &FirstFrameWatcher::done);
}

void StartupSequence::after_splash() {
    if (m_after_splash_done)
        return;
    m_after_splash_done = true;
    if (m_splash) {
        m_splash->close();
        m_splash->deleteLater();
    }
    try {
        if (!ask_disclaimer() || (m_first_run && !run_first_run_dialogs())) {
            Q_EMIT quit_requested(0);
            return;
        }
        open_dashboard();
    } catch (const std::exception& error) {
        fail(error);
    }
}

bool StartupSequence::ask_disclaimer() {
    if (db::get_app_setting(QStringLiteral("disclaimer_accepted_revision")) == ui::DISCLAIMER_REVISION)
        return true;
    ui::DisclaimerDialog dialog(nullptr, true);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    db::set_app_setting(QStringLiteral("disclaimer_accepted_revision"), ui::DISCLAIMER_REVISION);
    return true;
}

bool StartupSequence::run_first_run_dialogs() {
    {
        ui::WelcomeScreen welcome;
        if (welcome.exec() != QDialog::Accepted)
            return false;
    }
    ui::InitialSetupWizard setup;
    return setup.exec() == QDialog::Accepted;
}

void StartupSequence::ensure_window() {
    if (m_window)
        return;
    m_window.reset(m_window_factory ? m_window_factory() : new MainWindow());
}

void StartupSequence::open_dashboard(bool minimized) {
    ensure_window();
    MainWindow* window = m_window.get();
    if (!minimized)
        window->show();
    m_reminders = install_reminder_tray(window);
    Q_EMIT dashboard_opened();
    if (minimized) {
        // Hidden only where a reminder or a later start can bring it back.
        if (m_reminders && m_reminders->keeps_running_on_close())
            m_reminders->send_to_background();
        else
            window->showMinimized();
    }
    QTimer::singleShot(m_timings.update_check_ms, window, &MainWindow::check_for_updates_on_startup);
    // After the first frames: the backup reads the whole file on its own thread.
    QTimer::singleShot(m_timings.daily_backup_ms, window, &MainWindow::start_daily_backups);
    // The guide waits for a start the user watches.
    if (!minimized && ui::should_auto_show_getting_started())
        QTimer::singleShot(m_timings.guide_ms, window, [window] { window->open_setup_wizard(true, 0); });
}

void StartupSequence::fail(const std::exception& error) {
    report_database_failure(m_window.get(), error, m_failure_report);
    Q_EMIT quit_requested(1);
}

// ---- The program ------------------------------------------------------------

int run_application(int argc, char* argv[]) {
    {
        // A window-less application object, so --help and --version work without a display.
        QCoreApplication probe(argc, argv);
        QTextStream out(stdout);
        if (const std::optional<int> code = handle_command_line(QCoreApplication::arguments(), out))
            return *code;
    }

    set_app_user_model_id();
    QApplication app(argc, argv);
    configure_application(app);

    SingleInstance instance(db::db_file());
    if (!instance.claim()) {
        QTextStream(stderr) << APP_NAME << " is already running; switching to the open window.\n";
        return 0;
    }

    const std::optional<bool> first_run = open_database();
    if (!first_run)
        return 1;

    // Between the splash and the main window only short-lived dialogs are
    // shown; closing one of them must not end the program.
    QApplication::setQuitOnLastWindowClosed(false);
    StartupSequence sequence(*first_run);
    sequence.set_start_minimized(starts_minimized(QCoreApplication::arguments()));
    QObject::connect(&sequence, &StartupSequence::dashboard_opened, &app,
                     [] { QApplication::setQuitOnLastWindowClosed(true); });
    QObject::connect(
        &sequence, &StartupSequence::quit_requested, &app, [](int code) { QCoreApplication::exit(code); },
        Qt::QueuedConnection);
    QObject::connect(&instance, &SingleInstance::raise_requested, &app, [&sequence] { bring_to_front(sequence); });
    sequence.start();
    return QApplication::exec();
}

} // namespace tvx
