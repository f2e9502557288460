// One screen scenario at a time, for a profiler: `bench_profile <scenario> <file> [runs]`
// builds the household file when it is missing, then repeats the scenario.
// Each measured step runs inside profiled_step(), so
//   valgrind --tool=callgrind --toggle-collect='*profiled_step*' bench_profile ...
// collects only those. Scenarios: home-same, home-dose, home-day, cycles-same,
// cycles-changed, home-midnight (the clock past midnight, the board's own
// refresh), start, store-board (the Home board's read), store-board-evening
// (the same once most of the day is ticked), store-board-evening-written (and
// just after another connection's write), store-logs
// (the 1000 newest dose logs), store-search (History's counts while
// searching), history-search (History searched over every log, to the
// painted frame; TVX_PROFILE_SEARCH names other words).

#include "household.h"
#include "screen_steps.h"

#include "main_window.h"
#include "startup.h"
#include "ui/home/home_widget.h"
#include "ui/records/history_widget.h"
#include "ui/tools/cycles_widget.h"

#include "clock.h"
#include "database/dose_history.h"
#include "database/doses.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>

#include <sqlite3.h>

#include <cstdio>
#include <functional>
#include <optional>

namespace {

// Kept out of line so that the function exists under its own name, which the profiler's toggle
// pattern has to match.
__attribute__((noinline)) void profiled_step(const std::function<void()>& step) {
    bench::run_to_settled_frame(step);
}

// A store read on its own, without a frame to settle.
__attribute__((noinline)) void profiled_read(const std::function<void()>& read) {
    // The store scenarios pass through here and never through profiled_step, so collecting them
    // takes a toggle pattern that matches profiled_read.
    read();
}

// The first TVX_PROFILE_WARM runs fill the caches outside the profile.
int warm_runs = 0;
// Counts steps across the whole process. Warm runs are part of the requested runs, not extra: with
// 5 runs and TVX_PROFILE_WARM=2, numbers 0 and 1 go unprofiled and three are collected.
int run_number = 0;

void step(const std::function<void()>& what) {
    if (run_number++ < warm_runs)
        bench::run_to_settled_frame(what);
    else
        profiled_step(what);
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc < 3) {
        std::fprintf(stderr, "usage: bench_profile <scenario> <file> [runs]\n");
        return 2;
    }
    const QByteArray scenario = argv[1];
    const QString file = QString::fromLocal8Bit(argv[2]);
    const int runs = argc > 3 ? std::max(1, atoi(argv[3])) : 5;
    qputenv("TVX_TEST_DB", file.toUtf8());
    QApplication app(argc, argv);
    tvx::configure_application(app);
    qint64 mark = 0;
    try {
        if (!QFileInfo::exists(file))
            mark = bench::build_household().mark_schedule;
        else
            db::initialize_database();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "household failed: %s\n", e.what());
        return 1;
    }
    if (mark == 0)
        mark = qEnvironmentVariableIntValue("TVX_MARK_SCHEDULE");

    warm_runs = qEnvironmentVariableIntValue("TVX_PROFILE_WARM");
    QElapsedTimer timer;
    timer.start();
    if (scenario.startsWith("store")) {
        const QString today = tvx::today_iso();
        qint64 rows = 0;
        // "store-board-evening": the board once most of the day is ticked;
        // "store-board-evening-written": the same, each read just after
        // another connection's write.
        std::optional<bench::TakenDay> evening;
        if (scenario.startsWith("store-board-evening"))
            evening = bench::take_most_of_the_day(today, mark);
        sqlite3* other = nullptr;
        if (scenario == "store-board-evening-written")
            sqlite3_open(QFile::encodeName(file).constData(), &other);
        for (int i = 0; i < runs; ++i) {
            if (other)
                sqlite3_exec(other,
                             "INSERT INTO app_settings (key, value) VALUES ('bench_other_write', random()) "
                             "ON CONFLICT(key) DO UPDATE SET value = excluded.value",
                             nullptr, nullptr, nullptr);
            const auto read = [&] {
                if (scenario == "store-search")
                    rows += db::get_history_counts({{}, {}, {}, {}, QStringLiteral("blend")},
                                                   db::HistoryOrder::newest_first, today)
                                .total;
                else if (scenario.startsWith("store-board"))
                    rows += db::get_home_board_items_for_date(today).size();
                else
                    rows += db::get_dose_logs(1000).size();
            };
            if (run_number++ < warm_runs)
                read();
            else
                profiled_read(read);
        }
        std::printf("%lld rows read\n", static_cast<long long>(rows));
        if (other) {
            sqlite3_exec(other, "DELETE FROM app_settings WHERE key = 'bench_other_write'", nullptr, nullptr, nullptr);
            sqlite3_close(other);
        }
        if (evening)
            evening->undo();
    } else if (scenario == "start") {
        for (int i = 0; i < runs; ++i) {
            step([] {
                MainWindow window;
                window.show();
                QCoreApplication::processEvents();
                window.repaint();
            });
        }
    } else if (scenario == "history-search") {
        // The search typed into History over every log, then cleared (the
        // clearing runs outside the profile).
        ui::HistoryWidget board;
        board.resize(1180, 760);
        board.show();
        QCoreApplication::processEvents();
        for (QPushButton* b : board.findChildren<QPushButton*>()) {
            if (b->text() == QStringLiteral("All"))
                b->click();
        }
        auto* search = board.findChild<QLineEdit*>(QStringLiteral("HistorySearch"));
        const auto settle = [&board] {
            QCoreApplication::processEvents();
            while (board.adherence_pending())
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        };
        settle();
        timer.restart();
        // TVX_PROFILE_SEARCH names other words ("blend" by default).
        const QString words = qEnvironmentVariableIsSet("TVX_PROFILE_SEARCH")
                                  ? qEnvironmentVariable("TVX_PROFILE_SEARCH")
                                  : QStringLiteral("blend");
        double typed_ms = 0;
        for (int i = 0; i < runs; ++i) {
            QElapsedTimer typed;
            typed.start();
            step([&] {
                search->setText(words);
                board.repaint();
            });
            typed_ms += double(typed.nsecsElapsed()) / 1e6;
            settle();
            search->clear();
            board.repaint();
            settle();
        }
        std::printf("typed \"%s\" to a painted frame: %.1f ms per run\n", qPrintable(words), typed_ms / runs);
    } else if (scenario.startsWith("home")) {
        QWidget window;
        window.resize(1180, 760);
        auto* board = new ui::HomeWidget({}, &window);
        board->resize(window.size());
        window.show();
        QCoreApplication::processEvents();
        timer.restart();
        for (int i = 0; i < runs; ++i) {
            if (scenario == "home-same") {
                step([&] { board->refresh(); });
            } else if (scenario == "home-dose") {
                bench::take_or_undo(mark, i % 2 == 0);
                step([&] { board->refresh(); });
            } else if (scenario == "home-midnight") {
                // Late in the evening (outside the profile), then just past midnight.
                const QDate day = tvx::today();
                tvx::pin_clock(QDateTime(day, QTime(23, 59, 50)));
                bench::run_to_settled_frame([&] { board->refresh(); });
                tvx::pin_clock(QDateTime(day.addDays(1), QTime(0, 0, 10)));
                step([&] { board->refresh(); });
                tvx::pin_clock(QDateTime());
            } else {
                step([&] { board->set_mode(i % 2 == 0 ? QStringLiteral("tomorrow") : QStringLiteral("today")); });
            }
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    } else {
        QWidget window;
        window.resize(1180, 760);
        auto* board = new ui::CyclesWidget(&window);
        board->resize(window.size());
        window.show();
        QCoreApplication::processEvents();
        timer.restart();
        for (int i = 0; i < runs; ++i) {
            if (scenario == "cycles-changed")
                db::Connection().exec(QStringLiteral("UPDATE schedules SET notes = ? WHERE id = ?"),
                                      {QStringLiteral("bench %1").arg(i), mark});
            step([&] { board->refresh(); });
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    std::printf("%s: %.1f ms per run (mark schedule %lld)\n", scenario.constData(),
                double(timer.nsecsElapsed()) / 1e6 / runs, static_cast<long long>(mark));
    return 0;
}
