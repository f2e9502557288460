// What the user waits for when a screen is met for the first time, each in a
// fresh process so styles, fonts and glyph caches are cold:
// - start: from the process launch to the main window's first painted frame,
//   and the gap between the splash closing and that frame (none when the
//   window was painted before the splash closed), through the
//   program's own start-up sequence (splash, its delays, the window built
//   behind it); on the X server of DISPLAY when it can be reached, offscreen
//   otherwise;
// - the first opening of every workspace and sub-tab, from the tab click to
//   the settled painted frame, on the household file, and the schedule board's
//   also at 600 schedules (offscreen).
//
//   ./build/bench/bench_first_frames [runs]

#include "household.h"
#include "report.h"
#include "screen_steps.h"

#include "main_window.h"
#include "ui/common/staged_build.h"
#include "splash_screen.h"
#include "startup.h"
#include "ui/first_run/disclaimer_dialog.h"

#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QTabWidget>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

namespace {

using bench::report;

constexpr int SCREEN_COUNT = static_cast<int>(Screen::SettingsAbout) + 1;
constexpr int A_DAY_MS = 24 * 60 * 60 * 1000;

// Stamps the first time a widget receives an event of a type (the splash
// hidden, the window shown).
class EventStamp : public QObject {
public:
    EventStamp(QWidget* widget, QEvent::Type type) : m_type(type) { widget->installEventFilter(this); }
    qint64 ns() const { return m_ns; }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == m_type && m_ns == 0)
            m_ns = bench::steady_ns();
        return false;
    }

private:
    QEvent::Type m_type;
    qint64 m_ns = 0;
};

// The program as run_application starts it, up to the main window's first
// painted frame. `quick` skips the splash's delays (for the screen openings,
// which start afterwards). The update check, the daily backup and the guide
// never come due: this is a measurement, not a session.
struct Program {
    tvx::StartupSequence sequence{false};
    std::unique_ptr<EventStamp> splash_hidden;
    std::unique_ptr<EventStamp> window_shown;
    std::unique_ptr<bench::FramePainted> frame;
    bool quit = false;
    bool opened = false;

    explicit Program(bool quick) {
        tvx::StartupSequence::Timings timings;
        if (quick) {
            timings.build_window_ms = 0;
            timings.fade_splash_ms = 0;
        }
        timings.update_check_ms = A_DAY_MS;
        timings.daily_backup_ms = A_DAY_MS;
        timings.guide_ms = A_DAY_MS;
        sequence.set_timings(timings);
        // The program's own window, watched from birth: its first frame may
        // come within show().
        sequence.set_window_factory([this] {
            auto* window = new MainWindow();
            frame = std::make_unique<bench::FramePainted>(window);
            window_shown = std::make_unique<EventStamp>(window, QEvent::Show);
            return window;
        });
        QApplication::setQuitOnLastWindowClosed(false);
        QObject::connect(&sequence, &tvx::StartupSequence::quit_requested, [this](int) { quit = true; });
        QObject::connect(&sequence, &tvx::StartupSequence::dashboard_opened, [this] { opened = true; });
        sequence.start();
        splash_hidden = std::make_unique<EventStamp>(sequence.splash(), QEvent::Hide);
        // The window may be painted under the splash, before it closes: both count.
        const auto up = [this] {
            return quit || (opened && splash_hidden->ns() != 0 && frame && frame->first_frame_ns() != 0);
        };
        if (!bench::wait_until(up, 60000) || quit)
            throw db::StoreError(QStringLiteral("the main window never opened and painted"));
    }
    MainWindow* window() const { return sequence.main_window(); }
    qint64 shown_ns() const { return window_shown->ns(); }
};

int list_tabs() {
    MainWindow window;
    std::printf("0\t-1\t%s\n", qPrintable(window.main_tabs()->tabText(0)));
    for (int top = 1; top < window.main_tabs()->count(); ++top) {
        QTabWidget* subs = window.workspace(top)->tabs();
        for (int sub = 0; sub < subs->count(); ++sub)
            std::printf("%d\t%d\t%s → %s\n", top, sub, qPrintable(window.main_tabs()->tabText(top)),
                        qPrintable(subs->tabText(sub)));
    }
    return 0;
}

// Prints the opening's milliseconds and the screen it built (-1: none).
int open_tab(int top, int sub) {
    Program program(true);
    MainWindow* window = program.window();
    if (top == 0) {
        // Home is built behind the splash; the user meets it when the window shows.
        std::printf("%.3f %d\n", double(program.frame->first_frame_ns() - program.shown_ns()) / 1e6,
                    static_cast<int>(Screen::Home));
        return 0;
    }
    bench::idle_for(500);
    QTabWidget* tabs = window->main_tabs();
    if (sub > 0) {
        bench::run_to_settled_frame([&] { tabs->setCurrentIndex(top); });
        bench::idle_for(300);
    }
    QList<bool> built;
    for (int s = 0; s < SCREEN_COUNT; ++s)
        built.append(window->screen_if_built(static_cast<Screen>(s)) != nullptr);
    // The click to the first frame painted with the new screen (what was
    // queued behind that frame, such as History's total count, not yet run),
    // then on to the settled frame.
    QElapsedTimer clicked;
    clicked.start();
    if (sub > 0)
        window->workspace(top)->tabs()->setCurrentIndex(sub);
    else
        tabs->setCurrentIndex(top);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (int pass = 0; pass < 3; ++pass)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    window->repaint();
    const double first_ms = double(clicked.nsecsElapsed()) / 1e6;
    bench::run_to_settled_frame([] {});
    const double ms = double(clicked.nsecsElapsed()) / 1e6;
    int made = -1;
    for (int s = 0; s < SCREEN_COUNT; ++s)
        if (!built.at(s) && window->screen_if_built(static_cast<Screen>(s)))
            made = s;
    // The cards below the first screenful are built while the program is
    // idle: how long until all are in, and the longest the program did not
    // answer input meanwhile (a slice and the layout and paint after it).
    const QList<ui::StagedBuild*> staged = window->findChildren<ui::StagedBuild*>();
    const auto building = [&staged] {
        return std::any_of(staged.begin(), staged.end(), [](const ui::StagedBuild* s) { return s->pending(); });
    };
    double rest_ms = 0;
    double longest_ms = 0;
    if (building()) {
        QElapsedTimer all;
        all.start();
        while (building() && all.elapsed() < 60000) {
            QElapsedTimer one;
            one.start();
            QCoreApplication::processEvents();
            longest_ms = std::max(longest_ms, double(one.nsecsElapsed()) / 1e6);
        }
        bench::run_to_settled_frame([] {});
        rest_ms = ms + double(all.nsecsElapsed()) / 1e6;
    }
    std::printf("%.3f %d %.3f %.3f %.3f\n", ms, made, rest_ms, longest_ms, first_ms);
    return 0;
}

// Prints the platform and the steady-clock stamps of the window shown, the
// splash hidden and the window's first painted frame.
int start() {
    Program program(false);
    std::printf("%s %lld %lld %lld\n", qPrintable(QGuiApplication::platformName()), qlonglong(program.shown_ns()),
                qlonglong(program.splash_hidden->ns()), qlonglong(program.frame->first_frame_ns()));
    return 0;
}

int child(int argc, char** argv) {
    QApplication app(argc, argv);
    qputenv("TVX_TEST_DB", argv[argc - 1]);
    try {
        tvx::configure_application(app);
        if (QByteArray(argv[1]) == "--list")
            return list_tabs();
        const std::optional<bool> first_run = tvx::open_database();
        if (!first_run || *first_run)
            throw db::StoreError(QStringLiteral("the household file did not open as a later run"));
        if (QByteArray(argv[1]) == "--start")
            return start();
        return open_tab(QByteArray(argv[2]).toInt(), QByteArray(argv[3]).toInt());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}

// Runs this program as a child and returns what it printed.
QString run_child(const QStringList& arguments, const QString& platform) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
    process.setProcessEnvironment(environment);
    process.start(QCoreApplication::applicationFilePath(), arguments);
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        throw db::StoreError(QStringLiteral("the child run %1 failed: %2")
                                 .arg(arguments.join(QLatin1Char(' ')),
                                      QString::fromLocal8Bit(process.readAllStandardError()).trimmed()));
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

void start_suite(const QString& file, int runs, const char* title) {
    // The real window system when there is one; the child says which it got.
    QString platform = QStringLiteral("offscreen");
    QString why = QStringLiteral("no DISPLAY");
    if (!qEnvironmentVariableIsEmpty("DISPLAY")) {
        platform = QStringLiteral("xcb");
        why.clear();
    }
    std::vector<double> launch, gap, shown;
    QString seen;
    for (int i = 0; i < runs; ++i) {
        const qint64 launched = bench::steady_ns();
        QStringList parts;
        try {
            parts = run_child({QStringLiteral("--start"), file}, platform).split(QLatin1Char(' '));
        } catch (const db::StoreError&) {
            if (platform == QStringLiteral("offscreen") || i > 0)
                throw;
            // DISPLAY is set but the server cannot be reached.
            platform = QStringLiteral("offscreen");
            why = QStringLiteral("DISPLAY %1 unreachable").arg(qEnvironmentVariable("DISPLAY"));
            --i;
            continue;
        }
        seen = parts.value(0);
        const qint64 shown_ns = parts.value(1).toLongLong();
        const qint64 hidden_ns = parts.value(2).toLongLong();
        const qint64 frame_ns = parts.value(3).toLongLong();
        launch.push_back(double(frame_ns - launched) / 1e6);
        // A window painted before the splash closed leaves no gap at all.
        gap.push_back(std::max(0.0, double(frame_ns - hidden_ns) / 1e6));
        shown.push_back(double(frame_ns - shown_ns) / 1e6);
    }
    const QString where = seen == QStringLiteral("xcb")
                              ? QStringLiteral("real X server, DISPLAY %1").arg(qEnvironmentVariable("DISPLAY"))
                              : QStringLiteral("offscreen (%1)").arg(why.isEmpty() ? seen : why);
    // The launch row holds the splash's own delay by design, so it has no goal.
    std::printf("\n%s, fresh process each (%d runs; %s; the splash shows for %d ms)\n", title, runs, qPrintable(where),
                tvx::StartupSequence::Timings{}.fade_splash_ms);
    report("launch → main window's first painted frame", launch, 0);
    report("splash closed → main window's first painted frame", gap, 16);
    report("main window shown → its first painted frame", shown, 0);
}

struct Tab {
    int top = 0;
    int sub = -1;
    QString label;
};

// A tab's first openings: to the settled frame, and for a screen that builds
// its cards a screenful at a time, until every card is in and the longest
// the program was busy meanwhile.
struct Opening {
    std::vector<double> first_ms;
    std::vector<double> ms;
    std::vector<double> rest_ms;
    std::vector<double> longest_ms;
    int made = -1;
};

Opening open_runs(const Tab& tab, const QString& file, int runs) {
    Opening opening;
    for (int i = 0; i < runs; ++i) {
        const QStringList parts =
            run_child({QStringLiteral("--open"), QString::number(tab.top), QString::number(tab.sub), file},
                      QStringLiteral("offscreen"))
                .split(QLatin1Char(' '));
        opening.ms.push_back(parts.value(0).toDouble());
        opening.made = parts.value(1).toInt();
        if (parts.size() > 4)
            opening.first_ms.push_back(parts.value(4).toDouble());
        if (parts.value(2).toDouble() > 0) {
            opening.rest_ms.push_back(parts.value(2).toDouble());
            opening.longest_ms.push_back(parts.value(3).toDouble());
        }
    }
    return opening;
}

void report_opening(const QString& what, const Opening& opening, double goal_ms) {
    if (opening.first_ms.empty()) {
        report(what.toUtf8().constData(), opening.ms, goal_ms);
    } else {
        report(what.toUtf8().constData(), opening.first_ms, goal_ms);
        report("    to the settled frame", opening.ms, 0);
    }
    if (opening.rest_ms.empty())
        return;
    report("    every card built (while idle)", opening.rest_ms, 0);
    report("    longest busy stretch meanwhile", opening.longest_ms, 16);
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 2 && QByteArray(argv[1]).startsWith("--"))
        return child(argc, argv);

    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(3, QString::fromLocal8Bit(argv[1]).toInt()) : 5;
    QTemporaryDir dir;
    const QString folder = bench::household_folder(dir);
    if (folder.isEmpty())
        return 1;
    const QString household = QDir(folder).filePath(QStringLiteral("household.db"));
    const QString at_600 = QDir(folder).filePath(QStringLiteral("household-600.db"));
    qputenv("TVX_TEST_DB", household.toUtf8());
    try {
        const bench::Household house = bench::build_household();
        // A later run: the disclaimer was accepted long ago.
        db::set_app_setting(QStringLiteral("disclaimer_accepted_revision"), ui::DISCLAIMER_REVISION);
        {
            db::Connection conn;
            conn.exec(QStringLiteral("VACUUM INTO ?"), {at_600});
        }
        {
            db::Connection conn(at_600);
            bench::grow_schedules(conn, 600);
        }
        db::close_all_connections();
        std::printf("Household: 6 profiles, %d active schedules, %d fridge vials, %d dose logs\n", house.schedules,
                    house.vials, house.logs);
        std::fflush(stdout);

        start_suite(household, runs, "Start, household file");
        start_suite(at_600, runs, "Start at 600 schedules");

        QList<Tab> tabs;
        for (const QString& line :
             run_child({QStringLiteral("--list"), household}, QStringLiteral("offscreen")).split(QLatin1Char('\n'))) {
            const QStringList parts = line.split(QLatin1Char('\t'));
            if (parts.size() == 3)
                tabs.append({parts.at(0).toInt(), parts.at(1).toInt(), parts.at(2)});
        }
        std::printf("\nFirst opening, from the tab click to its first painted frame (then to the settled "
                    "frame), fresh process each (%d runs; "
                    "offscreen)\n",
                    runs);
        std::optional<Tab> schedule;
        for (const Tab& tab : tabs) {
            const Opening opening = open_runs(tab, household, runs);
            if (opening.made == static_cast<int>(Screen::Cycles))
                schedule = tab;
            const QString what = tab.top == 0   ? tab.label + QStringLiteral(" (window shown → first frame)")
                                 : tab.sub == 0 ? tab.label + QStringLiteral(" (opening the workspace)")
                                                : tab.label;
            report_opening(what, opening, 50);
        }
        if (!schedule)
            throw db::StoreError(QStringLiteral("no tab opened the schedule board"));
        report_opening(schedule->label + QStringLiteral(" at 600 schedules"), open_runs(*schedule, at_600, runs), 150);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "benchmark failed: %s\n", e.what());
        return 1;
    }
    return 0;
}
