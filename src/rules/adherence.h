#pragma once

#include "database/adherence.h"
#include "database/record.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

// How well a person keeps their schedules: which dose slots were due, and
// whether each was taken (on time or not), skipped or missed. Pure: the store
// read (database/adherence.h) hands the rows in.
//
// Which slots were due follows the rules the Home board uses: weekday
// schedules on their chosen weekdays, interval schedules every N days, each due
// day with one slot per dose time, no slot on a washout day, nothing before the
// schedule's start or after now, none while it was paused. A schedule paused
// now counts nothing.
namespace rules {

// A slot taken within this many minutes of its time, either side, is on time.
inline constexpr int ON_TIME_MINUTES = 60;

struct AdherenceCounts {
    int scheduled = 0; // slots that were due: taken + skipped + missed
    int taken = 0;
    int skipped = 0;
    int missed = 0;
    int timed_taken = 0; // taken slots that have a time of day: the on-time share's base
    int on_time = 0;     // of those, taken on their day within ON_TIME_MINUTES
    bool operator==(const AdherenceCounts&) const = default;
    AdherenceCounts& operator+=(const AdherenceCounts& other);
};

struct ScheduleAdherence {
    qint64 schedule_id = 0;
    QString label; // "BPC-157 · Mo We Fr · 8:00 AM, 8:00 PM"
    AdherenceCounts counts;
    bool operator==(const ScheduleAdherence&) const = default;
};

struct Adherence {
    QList<ScheduleAdherence> schedules; // in the order of the schedule rows given
    AdherenceCounts total;
    // Days in a row, up to the window's end, on which every due dose was taken
    // (days with nothing due between them do not break it).
    int streak_days = 0;
    bool operator==(const Adherence&) const = default;
};

// The rows as db::get_adherence_rows reads them: active schedules (id,
// peptide_name, dose_time, schedule_days, frequency_days, cycle_on_weeks,
// washout_weeks, cycle_start_date, next_dose_date, created_at), their dose
// logs, skip records and pauses. Counts cover the slots due from `first`
// (invalid: from the start) to `last` (invalid or later: up to now); the streak
// ends at the window's end and may reach back before `first`.
Adherence compute_adherence(const db::AdherenceRows& rows, const QDate& first, const QDate& last, const QDateTime& now);

// A share in whole percent for display: 100 only when nothing is left out and
// 0 only when nothing counted, so "100%" never hides a missed dose.
double share_percent(int part, int whole);

// "💯 92% taken · 85% on time · 🔥 12-day streak"; the on-time part is left out
// when no taken slot had a time. Nothing due: "No scheduled doses in this window".
// Paper has no colour emoji: `with_icons` false leaves them out.
QString adherence_summary_text(const Adherence& adherence, bool with_icons = true);
// "85%" for a schedule's row, "—" when no taken slot had a time.
QString on_time_text(const AdherenceCounts& counts);

extern const QString NO_SCHEDULED_DOSES;

} // namespace rules
