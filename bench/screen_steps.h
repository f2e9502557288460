#pragma once

// What the screen benchmarks do between and around their measured steps.

#include "clock.h"
#include "database/database.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <chrono>
#include <functional>

namespace bench {

// Runs a step and lets the window settle as the window system would have it:
// the widgets it threw away are deleted (which lays the board out again) and
// a big board's layout, which settles over a few passes (a scroll area's
// content resized asks for another), is laid out and painted. All of that is
// part of the step's frame, not of the next one.
inline void run_to_settled_frame(const std::function<void()>& step) {
    step();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (int pass = 0; pass < 3; ++pass) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
        QCoreApplication::processEvents();
    }
}

// From the call to the settled frame (see run_to_settled_frame), in milliseconds.
inline double to_frame(const std::function<void()>& step) {
    QElapsedTimer timer;
    timer.start();
    run_to_settled_frame(step);
    return double(timer.nsecsElapsed()) / 1e6;
}

// The steady clock every process of the machine shares, in nanoseconds: a
// parent and the child it launched can subtract each other's readings.
inline qint64 steady_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Tells when a top-level window has painted a frame: an expose or update
// request that painted the window, stamped once it was handled (painted and
// flushed), not when it arrived. A request that finds the window not yet
// mapped paints nothing and does not count.
class FramePainted : public QObject {
public:
    explicit FramePainted(QWidget* window) : m_window(window) { qApp->installEventFilter(this); }
    ~FramePainted() override { qApp->removeEventFilter(this); }
    FramePainted(const FramePainted&) = delete;
    FramePainted& operator=(const FramePainted&) = delete;

    // steady_ns() when the first frame was painted, 0 before.
    qint64 first_frame_ns() const { return m_first_ns; }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!m_window)
            return false;
        if (event->type() == QEvent::Paint && watched == m_window) {
            m_painted = true;
            return false;
        }
        const bool frame_request = event->type() == QEvent::UpdateRequest || event->type() == QEvent::Expose;
        if (!frame_request || m_inside || (watched != m_window && watched != m_window->windowHandle()))
            return false;
        m_inside = true;
        m_painted = false;
        watched->event(event);
        m_inside = false;
        if (m_painted && m_first_ns == 0)
            m_first_ns = steady_ns();
        return true;
    }

private:
    QWidget* m_window;
    bool m_inside = false;
    bool m_painted = false;
    qint64 m_first_ns = 0;
};

// An event-loop probe: a zero-delay timer that notes the longest stretch
// between its runs, which is the longest time input would have waited.
class LoopProbe {
public:
    LoopProbe() {
        m_timer.setInterval(0);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { lap(); });
    }
    void start() {
        m_longest_ms = 0;
        m_since.start();
        m_timer.start();
    }
    // The longest stretch since start(), the one still running included.
    double stop() {
        m_timer.stop();
        lap();
        return m_longest_ms;
    }

private:
    void lap() {
        m_longest_ms = std::max(m_longest_ms, double(m_since.nsecsElapsed()) / 1e6);
        m_since.restart();
    }
    QTimer m_timer;
    QElapsedTimer m_since;
    double m_longest_ms = 0;
};

// Runs the event loop until `done` or the timeout; false on the timeout.
inline bool wait_until(const std::function<bool()>& done, int timeout_ms) {
    QElapsedTimer timer;
    timer.start();
    QTimer wake; // waiting for more events ends on it at the latest
    wake.start(5);
    while (!done()) {
        if (timer.elapsed() > timeout_ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// Lets the event loop run for a while, as a user would before the next click.
inline void idle_for(int ms) {
    QElapsedTimer timer;
    timer.start();
    wait_until([&] { return timer.elapsed() >= ms; }, ms + 1000);
}

// Copies of the active schedules (for the same people) until there are `target`.
inline void grow_schedules(db::Connection& conn, int target) {
    QStringList columns;
    for (const db::Record& column : conn.select(QStringLiteral("PRAGMA table_info(schedules)"))) {
        const QString name = column.value(QStringLiteral("name")).toString();
        if (name != QStringLiteral("id"))
            columns.append(name);
    }
    const QString list = columns.join(QLatin1Char(','));
    db::Transaction tx(conn);
    for (;;) {
        const int missing =
            target - conn.scalar(QStringLiteral("SELECT COUNT(*) FROM schedules WHERE is_active = 1")).toInt();
        if (missing <= 0)
            break;
        conn.exec(
            QStringLiteral("INSERT INTO schedules (%1) SELECT %1 FROM schedules WHERE is_active = 1 LIMIT ?").arg(list),
            {missing});
    }
    tx.commit();
}

// The dose action: takes the schedule's dose today, or undoes the last one
// taken here as the card's Undo does (the schedule goes back to due).
inline void take_or_undo(qint64 schedule_id, bool take) {
    if (take) {
        db::mark_schedule_taken(schedule_id, tvx::today_iso(), QStringLiteral("bench"), QString());
        return;
    }
    db::Connection conn;
    const QVariant log = conn.scalar(
        QStringLiteral(
            "SELECT id FROM dose_logs WHERE schedule_id = ? AND notes LIKE 'bench%' ORDER BY id DESC LIMIT 1"),
        {schedule_id});
    if (!log.isNull())
        db::delete_dose_log(log.toLongLong(), schedule_id, tvx::today_iso());
}

} // namespace bench
