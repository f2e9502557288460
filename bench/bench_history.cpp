// The History screen over the busy household's five years of logs (~100,000):
// opening it, changing a filter and reaching the last log, each to a painted
// frame; every frame of a scroll from the top of a column to its bottom; and
// the process's memory before and after that scroll (the lists hold a bounded
// window of rows, so it must not grow with the rows scrolled past).
//
//   bench_history [runs]     (QT_QPA_PLATFORM=offscreen unless a display is set)

#include "household.h"
#include "report.h"
#include "ui/records/history_adherence.h"
#include "ui/records/history_column.h"
#include "ui/records/history_widget.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

// Measures the store's reads on their own first, then drives a real History widget through
// opening, filtering, searching and jumping to the end, once per run with a new widget. Each step
// follows one pattern: start the timer, act, paint at once, note the time, then let the adherence
// panels finish under a separate timing. That settling has to come before the next step, or the
// panels' leftover reads would be charged to it. The frame-by-frame scroll and its memory figures
// come from the first run alone.
qint64 c_first_person() {
    return db::get_people().first().value(QStringLiteral("id")).toLongLong();
}

double ms_since(const QElapsedTimer& timer) {
    return double(timer.nsecsElapsed()) / 1e6;
}

// Paints the window at once: the frame the user sees. What was queued behind
// it (the adherence panels' reads) runs after, timed on its own.
void paint_frame(QWidget& window) {
    // repaint() draws before it returns, whereas update() would only queue the drawing, so a timer
    // read right after this call includes the paint.
    window.repaint();
}

// Until the adherence panels that follow the lists are all read.
double settle_ms(const ui::HistoryWidget& w) {
    QElapsedTimer timer;
    timer.start();
    // One pass comes first, so that work already queued gets to run before the pending state is
    // asked for.
    QCoreApplication::processEvents();
    // Waiting for more events lets the loop sleep between them instead of spinning while the
    // panels are still pending.
    while (w.adherence_pending())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return ms_since(timer);
}

QPushButton* button(QWidget& w, const QString& text) {
    // The text must match exactly, and the first match wins; the result is null when no button
    // carries it.
    for (QPushButton* b : w.findChildren<QPushButton*>()) {
        if (b->text() == text)
            return b;
    }
    return nullptr;
}

} // namespace

int main(int argc, char** argv) {
    // This has to happen before the QApplication is constructed, because Qt picks its platform
    // plugin there. A platform or display already set in the environment is left as it is.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 5;
    QTemporaryDir dir;
    if (!bench::use_household_file(dir))
        return 1;
    try {
        const bench::Household house = bench::build_household();
        std::printf("Household: %d dose logs, History at 1180 x 760\n", house.logs);
        {
            // The store's part alone, for reading the figures below.
            std::vector<double> counts_all, counts_30, counts_search, rows;
            const QString today = tvx::today_iso();
            // Both end dates count, so going back 29 days from today gives a window of 30 days.
            const db::HistoryFilter month{tvx::today().addDays(-29).toString(Qt::ISODate), today, {}, {}, {}};
            for (int i = 0; i < runs; ++i) {
                QElapsedTimer t;
                t.start();
                // The result is kept because the row read further down takes its person and that
                // person's matching count from it.
                const db::HistoryCounts c = db::get_history_counts({}, db::HistoryOrder::newest_first, today);
                counts_all.push_back(ms_since(t));
                t.restart();
                db::get_history_counts(month, db::HistoryOrder::newest_first, today);
                counts_30.push_back(ms_since(t));
                t.restart();
                db::get_history_counts({{}, {}, {}, {}, QStringLiteral("blend")}, db::HistoryOrder::newest_first,
                                       today);
                counts_search.push_back(ms_since(t));
                t.restart();
                db::HistoryFilter one;
                one.person_id = c.matching.keys().first();
                db::get_history_rows(one, {std::nullopt, c.matching.value(*one.person_id)}, true, std::nullopt, 0, 120);
                rows.push_back(ms_since(t));
            }
            std::vector<double> panel;
            for (int i = 0; i < runs; ++i) {
                ui::AdherencePanel one;
                QElapsedTimer t;
                // The timer starts after the panel is constructed, so the figure covers show_for()
                // and not the building of the widget.
                t.start();
                one.show_for(c_first_person(), tvx::today().addDays(-29), tvx::today());
                panel.push_back(ms_since(t));
            }
            std::printf("Store reads:\n");
            bench::report("one adherence panel, 30 days (its own read)", panel, 0);
            bench::report("counts, All", counts_all, 0);
            bench::report("counts, 30 days", counts_30, 0);
            bench::report("counts, All, searching \"blend\"", counts_search, 0);
            bench::report("first 120 rows of a column, All", rows, 0);
        }
        std::vector<double> open, filter, last, search, frames, panels_open, panels_filter;
        long rss_before = 0;
        long rss_after = 0;
        int most_rows_held = 0;
        int rows_scrolled = 0;
        for (int run = 0; run < runs; ++run) {
            // The previous run ended with "All" selected. Dropping the session's choices lets
            // every run open from the same starting state, so the opening times can be compared.
            ui::HistoryWidget::forget_session_choices();
            QElapsedTimer timer;
            timer.start();
            // The widget is constructed with the timer already running, so the opening time covers
            // construction, the reads made there, showing and the first paint.
            auto w = std::make_unique<ui::HistoryWidget>();
            if (run == 0)
                std::printf("  (built and read in %.1f ms)\n", ms_since(timer));
            w->resize(1180, 760);
            w->show();
            paint_frame(*w);
            open.push_back(ms_since(timer));
            panels_open.push_back(settle_ms(*w));

            timer.restart();
            button(*w, QStringLiteral("All"))->click();
            paint_frame(*w);
            filter.push_back(ms_since(timer));
            panels_filter.push_back(settle_ms(*w));

            timer.restart();
            // The whole word is set in one go, so this times a single change of the text rather
            // than five keystrokes.
            w->findChild<QLineEdit*>(QStringLiteral("HistorySearch"))->setText(QStringLiteral("blend"));
            paint_frame(*w);
            search.push_back(ms_since(timer));
            settle_ms(*w);
            // Emptying the search brings back the full lists, so that the jump to the last log
            // below runs over all rows and not just the matches.
            w->findChild<QLineEdit*>(QStringLiteral("HistorySearch"))->clear();
            paint_frame(*w);
            settle_ms(*w);

            ui::HistoryListView* view = w->columns().first()->list();
            timer.restart();
            view->scrollToBottom();
            paint_frame(*w);
            last.push_back(ms_since(timer));
            const auto [first_row, last_row] = view->rows_on_show();
            // A fast time means nothing if the end was not reached, so the last visible row must
            // be the model's final one (19,999 of 20,000 rows) and its log must be loaded.
            // Otherwise the benchmark stops with exit code 1.
            if (last_row != view->model()->rowCount() - 1 || !view->history_model()->log_at(last_row)) {
                std::fprintf(stderr, "the last log was not reached (row %d of %d)\n", last_row,
                             view->model()->rowCount());
                return 1;
            }
            (void)first_row;

            if (run == 0) {
                // Top to bottom, a fast flick's distance per frame.
                view->scrollToTop();
                paint_frame(*w);
                // A peak never falls, so it is read only after opening, filtering, searching and
                // the jump to the end have raised it. What is added from here on belongs to the
                // scroll.
                rss_before = bench::peak_resident_kb();
                QScrollBar* bar = view->verticalScrollBar();
                // One viewport height per frame, and at least 1 so that the loop always advances.
                // With a height of 300 and a maximum of 1000 the bar visits 0, 300, 600 and 900.
                const int step = std::max(1, view->viewport()->height());
                for (int value = 0; value <= bar->maximum(); value += step) {
                    timer.restart();
                    bar->setValue(value);
                    // Setting the bar only queues the repaint; processing events here brings that
                    // work into this frame's time.
                    QCoreApplication::processEvents();
                    frames.push_back(ms_since(timer));
                    most_rows_held = std::max(most_rows_held, view->history_model()->window_size());
                }
                rows_scrolled = view->model()->rowCount();
                rss_after = bench::peak_resident_kb();
            }
        }
        std::printf("Goals (to a painted frame):\n");
        bench::report("open History (30 days)", open, 50);
        bench::report("change a filter (30 days → All)", filter, 50);
        bench::report("search as the user types (\"blend\", All)", search, 50);
        bench::report("reach the last log of a column (All)", last, 50);
        bench::report("then: six adherence panels, 30 days (their reads)", panels_open, 0);
        bench::report("then: six adherence panels, All (their reads)", panels_filter, 0);
        // The worst frame is passed as the only sample, so the goal of 16 ms is held against the
        // slowest frame and not a typical one.
        bench::report("scroll top to bottom, every frame (max)", {*std::max_element(frames.begin(), frames.end())}, 16);
        std::vector<double> sorted = frames;
        std::sort(sorted.begin(), sorted.end());
        // The index comes from whole-number division and stays below the size: 250 frames give
        // index 247, and a single frame gives 0. The list is not empty, since the first run
        // records at least the frame at position 0.
        bench::report("scroll frames, 99th percentile", {sorted.at(sorted.size() * 99 / 100)}, 0);
        bench::report("scroll frames, median", {sorted.at(sorted.size() / 2)}, 0);
        std::printf("  scrolled %d rows in %zu frames; at most %d rows held (bound %d)\n", rows_scrolled, frames.size(),
                    most_rows_held, ui::HistoryListModel::MAX_ROWS);
        const long growth = rss_after - rss_before;
        // Both conditions must hold for MET: the sampled window never exceeded the model's bound,
        // and the peak grew by less than 20 MiB (20,480 KiB).
        std::printf("  peak memory before the scroll %ld KiB, after %ld KiB (grew %ld KiB): %s\n", rss_before,
                    rss_after, growth,
                    most_rows_held <= ui::HistoryListModel::MAX_ROWS && growth < 20 * 1024 ? "MET" : "NOT MET");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "benchmark failed: %s\n", e.what());
        return 1;
    }
    return 0;
}
