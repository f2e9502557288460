// Screen benchmarks on the household file of household.h: the Home board and
// the schedule board from refresh() to the next painted frame (nothing
// changed, one dose action, a full rebuild, the clock past midnight), the same
// at 600 schedules, the main window from construction to its first frame, and
// the memory it takes, on the household and at 600 schedules.
// Offscreen; with the colour emoji font installed, as on every desktop.

#include "household.h"
#include "report.h"
#include "screen_steps.h"

#include "main_window.h"
#include "startup.h"
#include "ui/home/home_widget.h"
#include "ui/tools/cycles_widget.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

using bench::report;
using bench::to_frame;

// Midnight as the program meets it: the board shows `day` late in the
// evening, the clock moves past midnight and the board's own refresh timer
// comes due. `ms` runs from the clock moving to the settled frame; the probe
// watches the event loop from then until the board has been idle a while.
struct Rollover {
    double ms = 0;
    double longest_block_ms = 0;
};

QTimer* own_refresh_timer(QWidget* board) {
    QTimer* found = nullptr;
    for (QTimer* timer : board->findChildren<QTimer*>(Qt::FindDirectChildrenOnly))
        if (timer->isActive() && timer->interval() >= 60000 && (!found || timer->interval() > found->interval()))
            found = timer;
    if (!found)
        throw db::StoreError(QStringLiteral("the Home board has no refresh timer"));
    return found;
}

Rollover roll_over_midnight(ui::HomeWidget* board, const QDate& day) {
    tvx::pin_clock(QDateTime(day, QTime(23, 59, 50)));
    bench::run_to_settled_frame([&] { board->refresh(); });
    bench::idle_for(300);

    QTimer* own = own_refresh_timer(board);
    const int interval = own->interval();
    bench::LoopProbe probe;
    QEventLoop loop;
    const QMetaObject::Connection back = QObject::connect(board, &ui::HomeWidget::refreshed, &loop, [&] {
        own->setInterval(interval);
        loop.quit();
    });
    Rollover out;
    QElapsedTimer timer;
    timer.start();
    probe.start();
    tvx::pin_clock(QDateTime(day.addDays(1), QTime(0, 0, 10)));
    own->start(0);
    loop.exec();
    QObject::disconnect(back);
    bench::run_to_settled_frame([] {});
    out.ms = double(timer.nsecsElapsed()) / 1e6;
    // What the board builds in later passes blocks input just the same.
    bench::idle_for(700);
    out.longest_block_ms = probe.stop();
    return out;
}

// `dose_goal`: the household's own goal, or the goal at 600 schedules.
void board_suite(const char* title, qint64 mark_schedule, int runs, double dose_goal) {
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
        std::vector<double> midnight, blocked;
        const QDate day = tvx::today();
        for (int i = 0; i < runs; ++i) {
            const Rollover r = roll_over_midnight(board, day);
            midnight.push_back(r.ms);
            blocked.push_back(r.longest_block_ms);
        }
        tvx::pin_clock(QDateTime());
        bench::run_to_settled_frame([&] { board->refresh(); });
        report("Home board, nothing changed", same, 16);
        report("Home board, after one dose action", dose, dose_goal);
        report("Home board, another day (every column)", full, 100);
        report("Home board, the clock past midnight (own refresh)", midnight, 100);
        report("... longest the event loop was blocked", blocked, 50);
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
        report("Schedule board, nothing changed", same, 16);
        report("Schedule board, one schedule changed", changed, 100);
    }
}

// Fresh processes that build and show the main window: the time to its first
// painted frame, to every Home card built, and the peak memory.
void start_suite(const char* title, int runs) {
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
    std::printf("\n%s, in a fresh process (%d runs)\n", title, runs);
    report("Main window to its first frame", start, 200);
    report("... and every Home card built (next pass)", complete, 0);
    report("Peak resident memory (VmHWM)", memory, 80, "MiB");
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
        const qint64 began = bench::steady_ns();
        MainWindow window;
        // The first frame: the first expose or update request that painted the
        // window (what follows it, the rest of the Home cards, is not).
        const bench::FramePainted first_frame(&window);
        window.show();
        while (first_frame.first_frame_ns() == 0 && timer.elapsed() < 60000)
            QCoreApplication::processEvents();
        const double ms = double(first_frame.first_frame_ns() - began) / 1e6;
        // Home builds the cards below the first screen in the next pass.
        auto* home = qobject_cast<ui::HomeWidget*>(window.screen_if_built(Screen::Home));
        while (home && home->cards_still_to_build() > 0)
            QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
        const double complete = double(timer.nsecsElapsed()) / 1e6;
        std::printf("%.3f %ld %.3f", ms, bench::peak_resident_kb(), complete);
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

        start_suite("Start", runs);
        board_suite("Household file", house.mark_schedule, runs, 50);
        {
            db::Connection conn;
            bench::grow_schedules(conn, 600);
        }
        start_suite("Start at 600 schedules", runs);
        board_suite("At 600 schedules", house.mark_schedule, std::max(3, runs / 2), 100);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "benchmark failed: %s\n", e.what());
        return 1;
    }
    return 0;
}
