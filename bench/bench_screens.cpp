// Screen benchmarks on the household file of household.h: the Home board and
// the schedule board from refresh() to the next painted frame (nothing
// changed, one dose action, a full rebuild), the same at 600 schedules, the
// main window from construction to its first frame, and the memory it takes.
// Offscreen; with the colour emoji font installed, as on every desktop.

#include "household.h"
#include "screen_steps.h"

#include "main_window.h"
#include "startup.h"
#include "ui/home/home_widget.h"
#include "ui/tools/cycles_widget.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

struct Figures {
    double min = 0;
    double median = 0;
};

Figures figures(std::vector<double> samples) {
    std::sort(samples.begin(), samples.end());
    return {samples.front(), samples[samples.size() / 2]};
}

// From the call to the settled frame (see run_to_settled_frame).
double to_frame(const std::function<void()>& refresh) {
    QElapsedTimer timer;
    timer.start();
    bench::run_to_settled_frame(refresh);
    return double(timer.nsecsElapsed()) / 1e6;
}

void report(const char* what, const std::vector<double>& samples, const char* goal) {
    const Figures f = figures(samples);
    std::printf("  %-44s min %8.1f ms   median %8.1f ms   goal %s\n", what, f.min, f.median, goal);
}

// `dose_goal`: the household's own goal, or the goal at 600 schedules.
void board_suite(const char* title, qint64 mark_schedule, int runs, const char* dose_goal) {
    std::printf("\n%s (%d runs each)\n", title, runs);
    {
        QWidget window;
        window.resize(1180, 760);
        auto* board = new ui::HomeWidget({}, &window);
        board->resize(window.size());
        window.show();
        QCoreApplication::processEvents();
        std::vector<double> same, dose, full;
        for (int i = 0; i < runs; ++i) {
            same.push_back(to_frame([&] { board->refresh(); }));
            bench::take_or_undo(mark_schedule, i % 2 == 0);
            dose.push_back(to_frame([&] { board->refresh(); }));
            full.push_back(
                to_frame([&] { board->set_mode(i % 2 == 0 ? QStringLiteral("tomorrow") : QStringLiteral("today")); }));
        }
        if (runs % 2 == 1)
            bench::take_or_undo(mark_schedule, false);
        board->set_mode(QStringLiteral("today"));
        report("Home board, nothing changed", same, "<= 16 ms");
        report("Home board, after one dose action", dose, dose_goal);
        report("Home board, another day (every column)", full, "<= 100 ms");
    }
    {
        QWidget window;
        window.resize(1180, 760);
        auto* board = new ui::CyclesWidget(&window);
        board->resize(window.size());
        window.show();
        QCoreApplication::processEvents();
        std::vector<double> same, changed;
        for (int i = 0; i < runs; ++i) {
            same.push_back(to_frame([&] { board->refresh(); }));
            db::Connection conn;
            conn.exec(QStringLiteral("UPDATE schedules SET notes = ? WHERE id = ?"),
                      {QStringLiteral("bench %1").arg(i), mark_schedule});
            changed.push_back(to_frame([&] { board->refresh(); }));
        }
        report("Schedule board, nothing changed", same, "<= 16 ms");
        report("Schedule board, one schedule changed", changed, "<= 100 ms");
    }
}

// Copies of the active schedules for other people until there are `target`.
void grow_schedules(int target) {
    db::Connection conn;
    QStringList columns;
    for (const db::Record& column : conn.select(QStringLiteral("PRAGMA table_info(schedules)"))) {
        const QString name = column.value(QStringLiteral("name")).toString();
        if (name != QStringLiteral("id"))
            columns.append(name);
    }
    const QString list = columns.join(QLatin1Char(','));
    db::Transaction tx(conn);
    while (conn.scalar(QStringLiteral("SELECT COUNT(*) FROM schedules WHERE is_active = 1")).toInt() < target) {
        const int missing =
            target - conn.scalar(QStringLiteral("SELECT COUNT(*) FROM schedules WHERE is_active = 1")).toInt();
        conn.exec(
            QStringLiteral("INSERT INTO schedules (%1) SELECT %1 FROM schedules WHERE is_active = 1 LIMIT ?").arg(list),
            {missing});
    }
    tx.commit();
}

// Calls `painted` each time the window has handled an update request (painted a frame).
class FirstFrame : public QObject {
public:
    FirstFrame(QWidget* window, std::function<void()> painted) : m_window(window), m_painted(std::move(painted)) {
        window->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != m_window || event->type() != QEvent::UpdateRequest || m_inside)
            return false;
        m_inside = true;
        static_cast<QObject*>(m_window)->event(event);
        m_inside = false;
        m_painted();
        return true;
    }

private:
    QWidget* m_window;
    std::function<void()> m_painted;
    bool m_inside = false;
};

long peak_resident_kb() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QRegularExpression hwm(QStringLiteral("VmHWM:\\s+(\\d+)"));
    const QRegularExpressionMatch m = hwm.match(QString::fromLatin1(status.readAll()));
    return m.hasMatch() ? m.captured(1).toLong() : -1;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc > 2 && QByteArray(argv[1]) == "--start") {
        // One start: the time to the main window's first frame and the peak memory, for the parent run.
        qputenv("TVX_TEST_DB", argv[2]);
        tvx::configure_application(app);
        QElapsedTimer timer;
        timer.start();
        MainWindow window;
        // The first frame is painted when the window's first update request
        // has been handled (what follows it, the rest of the Home cards, is not).
        double ms = -1;
        FirstFrame first_frame(&window, [&] {
            if (ms < 0)
                ms = double(timer.nsecsElapsed()) / 1e6;
        });
        window.show();
        while (ms < 0 && timer.elapsed() < 60000)
            QCoreApplication::processEvents();
        // Home builds the cards below the first screen in the next pass.
        auto* home = qobject_cast<ui::HomeWidget*>(window.screen_if_built(Screen::Home));
        while (home && home->cards_still_to_build() > 0)
            QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
        const double complete = double(timer.nsecsElapsed()) / 1e6;
        std::printf("%.3f %ld %.3f", ms, peak_resident_kb(), complete);
        return 0;
    }
    const int runs = argc > 1 ? std::max(3, QString::fromLocal8Bit(argv[1]).toInt()) : 7;
    QTemporaryDir dir;
    if (!dir.isValid()) {
        std::fprintf(stderr, "no temporary folder\n");
        return 1;
    }
    qputenv("TVX_TEST_DB", QDir(dir.path()).filePath(QStringLiteral("household.db")).toUtf8());
    tvx::configure_application(app);

    try {
        const bench::Household house = bench::build_household();
        std::printf("Household: 6 profiles, %d active schedules, %d fridge vials, %d dose logs\n", house.schedules,
                    house.vials, house.logs);

        // Start: a fresh process opens the file and shows the main window.
        std::vector<double> start;
        std::vector<double> memory;
        std::vector<double> complete;
        for (int i = 0; i < runs; ++i) {
            QProcess child;
            child.start(QCoreApplication::applicationFilePath(),
                        {QStringLiteral("--start"), qEnvironmentVariable("TVX_TEST_DB")});
            if (!child.waitForFinished(60000) || child.exitCode() != 0)
                throw db::StoreError(QStringLiteral("the start-up run failed"));
            const QStringList parts = QString::fromLatin1(child.readAllStandardOutput()).split(QLatin1Char(' '));
            start.push_back(parts.value(0).toDouble());
            memory.push_back(parts.value(1).toDouble() / 1024.0);
            complete.push_back(parts.value(2).toDouble());
        }
        std::printf("\nStart, in a fresh process (%d runs)\n", runs);
        report("Main window to its first frame", start, "<= 200 ms");
        report("... and every Home card built", complete, "(next pass)");
        const Figures mb = figures(memory);
        std::printf("  %-44s min %8.1f MB   median %8.1f MB   goal <= 80 MB\n", "Peak resident memory (VmHWM)", mb.min,
                    mb.median);

        board_suite("Household file", house.mark_schedule, runs, "<= 50 ms");
        grow_schedules(600);
        board_suite("At 600 schedules", house.mark_schedule, std::max(3, runs / 2), "<= 100 ms");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "benchmark failed: %s\n", e.what());
        return 1;
    }
    return 0;
}
