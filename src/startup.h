#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class MainWindow;
class QApplication;
namespace tvx {
class ReminderTray;
}
class QTextStream;
class SplashScreen;

namespace tvx {

// --help and --version: prints and returns the exit code when the program
// should stop here, nothing otherwise. Options Qt itself understands
// (-platform, -style, ...) are left to the application object.
std::optional<int> handle_command_line(const QStringList& arguments, QTextStream& out);
// --minimized: the start with the session, without showing the window.
bool starts_minimized(const QStringList& arguments);

// On Windows, groups the windows under the program's own taskbar icon; a
// missing or failing platform call is ignored. Nothing elsewhere.
void set_app_user_model_id();

// Application name, organisation, theme and icon.
void configure_application(QApplication& app);

// Whether a message box can be seen and answered: not on the offscreen or
// minimal platforms, nor without any screen attached.
bool screen_available();

// How a failure at start-up is told: always as text on an error stream
// (standard error unless one is given), and as a critical message only where
// a screen can show it. Without a screen nobody could answer the box, so the
// program ends at once instead of waiting on it.
struct FailureReport {
    bool show_message = true;
    QTextStream* errors = nullptr; // nullptr: standard error
};
FailureReport default_failure_report();

// Opens the database and brings it up to date. On failure reports the file and
// the error and returns no value; the file is left as it was. Otherwise
// returns whether this is a first run.
std::optional<bool> open_database(const FailureReport& report = default_failure_report());

// The start-up sequence from the splash to the main window; lives until the program ends.
class StartupSequence : public QObject {
    Q_OBJECT
public:
    struct Timings {
        int build_window_ms = 100;  // splash shown → main window built (later runs only)
        int fade_splash_ms = 3000;  // splash shown → fade begins
        int update_check_ms = 4000; // main window shown → silent update check
        int guide_ms = 250;         // main window shown → getting-started guide
        int daily_backup_ms = 2000; // main window shown → the daily backup, when due
    };
    using WindowFactory = std::function<MainWindow*()>;

    explicit StartupSequence(bool first_run, QObject* parent = nullptr);
    ~StartupSequence() override;

    void set_timings(const Timings& timings) { m_timings = timings; }
    // Tests build their own main window; the default is a plain MainWindow.
    void set_window_factory(WindowFactory factory) { m_window_factory = std::move(factory); }
    // Splash picture override (an empty path is the program's own).
    void set_splash_picture(const QString& path) { m_splash_picture = path; }
    // How a store failure during the sequence is told (default_failure_report() unless set).
    void set_failure_report(const FailureReport& report) { m_failure_report = report; }
    // Started with the session (--minimized): when nothing has to be asked
    // first, no splash, and the window stays in the tray or the background
    // where reminders can reach the user (else it only starts minimised).
    void set_start_minimized(bool minimized) { m_minimized = minimized; }

    bool first_run() const { return m_first_run; }
    MainWindow* main_window() const { return m_window.get(); }
    SplashScreen* splash() const;
    // The reminders beside the dashboard, once it is open.
    ReminderTray* reminders() const;

    // Shows the splash and starts both of its delays at once.
    void start();
    // Builds the main window (hidden) behind the splash, unless this is a first run.
    void build_window_early();
    // Fades the splash out; the dialogs and the main window follow.
    void fade_splash();
    // Closes the splash, asks what has to be asked and opens the dashboard.
    void after_splash();

Q_SIGNALS:
    // The main window is shown; closing it may now end the program.
    void dashboard_opened();
    // The program should end with this exit code (a dialog was declined, or the store failed).
    void quit_requested(int exit_code);

private:
    // Nothing to ask before the dashboard (no first run, the disclaimer accepted).
    bool opens_directly() const;
    void after_first_frame(QWidget* window, const std::function<void()>& then);
    bool ask_disclaimer();
    bool run_first_run_dialogs();
    void open_dashboard(bool minimized = false);
    void ensure_window();
    void fail(const std::exception& error);

    bool m_first_run = false;
    Timings m_timings;
    WindowFactory m_window_factory;
    QString m_splash_picture;
    FailureReport m_failure_report;
    QPointer<SplashScreen> m_splash;
    std::unique_ptr<MainWindow> m_window;
    bool m_after_splash_done = false;
    bool m_minimized = false;
    QPointer<ReminderTray> m_reminders;
};

// The whole program: command line, database, splash, dialogs, main window,
// event loop. Returns the process exit code.
int run_application(int argc, char* argv[]);

} // namespace tvx
