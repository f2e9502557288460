#pragma once

// What the screen benchmarks do between and around their measured steps.

#include "clock.h"
#include "database/database.h"

#include <QCoreApplication>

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
