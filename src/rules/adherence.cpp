#include "rules/adherence.h"

#include "database/schedule_rules.h"
#include "formats/dates.h"
#include "formats/numbers.h"
#include "formats/times.h"
#include "rules/schedule_texts.h"

#include <QHash>
#include <QMap>
#include <QSet>
#include <QTimeZone>
#include <QVarLengthArray>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace rules {

const QString NO_SCHEDULED_DOSES = QStringLiteral("No scheduled doses in this window");

AdherenceCounts& AdherenceCounts::operator+=(const AdherenceCounts& other) {
    scheduled += other.scheduled;
    taken += other.taken;
    skipped += other.skipped;
    missed += other.missed;
    timed_taken += other.timed_taken;
    on_time += other.on_time;
    return *this;
}

namespace {

QString text_of(const db::Record& row, const char* key) {
    return db::_text_of(row.value(QString::fromLatin1(key)));
}

QDate date_of(const db::Record& row, const char* key) {
    return db::_parse_iso_date(row.value(QString::fromLatin1(key)));
}

struct LogEvent {
    QString slot;               // normalised; empty: a log by hand, which takes every slot of its day
    std::optional<int> minutes; // when it was taken, when that is known for its own day
};

struct SkipEvent {
    QString slot; // normalised; empty: the whole day
};

struct DayEvents {
    QList<LogEvent> logs;
    QList<SkipEvent> skips;
};

// Moments the database wrote (UTC text) on the wall clock. Years of logs are
// read at once: the zone's offset is looked up once per day (per hour on a day
// the clocks change), not through the C library, which looks at the zone file
// again on every call.
class WallClock {
public:
    // The local day and minute after midnight, or false for text of no known form.
    bool local(const QString& stored, QDate* day, int* minutes) {
        const QString text = stored.trimmed();
        if (text.size() < 19 || text.at(10) != QLatin1Char(' '))
            return false;
        const QDate date = db::_parse_iso_date(text.left(10));
        int parts[3] = {0, 0, 0};
        for (int p = 0; p < 3; ++p) {
            for (int i = 11 + 3 * p; i < 13 + 3 * p; ++i) {
                const QChar c = text.at(i);
                if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                    return false;
                parts[p] = parts[p] * 10 + (c.unicode() - '0');
            }
        }
        if (!date.isValid() || parts[0] > 23 || parts[1] > 59 || parts[2] > 61)
            return false;
        const qint64 utc = date.toJulianDay() * 86400 + parts[0] * 3600 + parts[1] * 60 + parts[2];
        const qint64 wall = utc + offset(date, parts[0]);
        *day = QDate::fromJulianDay(wall / 86400);
        *minutes = int(wall % 86400) / 60;
        return true;
    }

private:
    int offset_at(const QDate& date, int hour) const {
        return m_zone.offsetFromUtc(QDateTime(date, QTime(hour, 0), QTimeZone::utc()));
    }
    int offset(const QDate& date, int hour) {
        constexpr int CHANGING = std::numeric_limits<int>::min();
        auto found = m_day_offsets.constFind(date.toJulianDay());
        if (found == m_day_offsets.constEnd()) {
            const int first = offset_at(date, 0);
            found = m_day_offsets.insert(date.toJulianDay(), first == offset_at(date, 23) ? first : CHANGING);
        }
        return *found == CHANGING ? offset_at(date, hour) : *found;
    }

    QTimeZone m_zone = QTimeZone::systemTimeZone();
    QHash<qint64, int> m_day_offsets;
};

// When a dose was taken: the time typed with a log written by hand, else the
// moment the log was written, as long as that was on the dose's own day (a tick
// written the next morning says nothing about when it was taken).
std::optional<int> taken_minutes(const db::AdherenceLog& log, const QDate& dose_date, WallClock& clock) {
    if (!log.dose_time.trimmed().isEmpty()) {
        if (const std::optional<int> typed = formats::minutes_after_midnight(log.dose_time))
            return typed;
    }
    QDate day;
    int minutes = 0;
    if (!clock.local(log.created_at, &day, &minutes) || day != dose_date)
        return std::nullopt;
    return minutes;
}

// A schedule's on/washout cycle, read once rather than for every day walked.
struct Cycle {
    QDate start;
    qint64 on_days = 0;
    qint64 length = 0;

    explicit Cycle(const db::Record& schedule) {
        bool on_ok = true;
        bool off_ok = true;
        const qint64 on = db::_stored_whole_number(schedule.value(QStringLiteral("cycle_on_weeks")), 0, &on_ok);
        const qint64 off = db::_stored_whole_number(schedule.value(QStringLiteral("washout_weeks")), 0, &off_ok);
        start = db::_parse_iso_date(schedule.value(QStringLiteral("cycle_start_date")));
        if (!on_ok || !off_ok || on <= 0 || off <= 0 || !start.isValid())
            return;
        on_days = 7 * on;
        length = 7 * (on + off);
    }
    // The same test as db::_is_in_washout.
    bool in_washout(const QDate& day) const {
        return length > 0 && day >= start && start.daysTo(day) % length >= on_days;
    }
};

// Paused from `from` up to, not including, `until` (invalid: still paused).
struct Pause {
    QDate from;
    QDate until;
};

enum class SlotState { Open, Taken, Skipped };

struct Slot {
    QString key;                // normalised time, or empty for a schedule without times
    std::optional<int> minutes; // the slot's time of day, when it has one
};

struct SlotResult {
    SlotState state = SlotState::Open;
    bool on_time = false;
};
using Results = QVarLengthArray<SlotResult, 4>;

// What the days of a person look like, for the streak: slots due and slots taken.
struct DayTally {
    int due = 0;
    int taken = 0;
};

class ScheduleWalk {
public:
    ScheduleWalk(const db::Record& schedule, const QHash<QDate, DayEvents>& events, const QList<Pause>& pauses,
                 const QDate& first, const QDate& last, const QDateTime& now, QHash<QDate, DayTally>& days)
        : m_schedule(schedule), m_cycle(schedule), m_events(events), m_pauses(pauses), m_first(first), m_last(last),
          m_now(now), m_today(now.date()), m_days(days) {
        const QStringList times = db::parse_schedule_dose_times(text_of(schedule, "dose_time"));
        for (const QString& time : times)
            m_slots.append({formats::normalized_time(time), formats::minutes_after_midnight(time)});
    }

    AdherenceCounts run() {
        const QDate start = start_date();
        if (!start.isValid() || start > m_today)
            return m_counts;
        const QList<int> weekdays = selected_weekdays();
        if (!weekdays.isEmpty())
            walk_weekdays(start, weekdays);
        else
            walk_interval(start);
        return m_counts;
    }

private:
    // The schedule counts from its cycle start, else from the day it was made.
    // Before anything was logged or skipped, a first dose date set later than
    // that is where it begins (its first dose is not due before it).
    QDate start_date() const {
        QDate start = date_of(m_schedule, "cycle_start_date");
        if (!start.isValid())
            start = formats::local_time_of_stored_utc(text_of(m_schedule, "created_at")).date();
        const QDate next = date_of(m_schedule, "next_dose_date");
        if (m_events.isEmpty() && next.isValid() && (!start.isValid() || next > start))
            start = next;
        if (!start.isValid() && !m_events.isEmpty()) {
            start = m_events.constBegin().key();
            for (auto it = m_events.constBegin(); it != m_events.constEnd(); ++it)
                start = std::min(start, it.key());
        }
        return start;
    }

    // The weekdays (1 = Monday) of a weekday schedule; none for an interval one
    // (a list of unknown codes only falls back to the interval, as the next dose date does).
    QList<int> selected_weekdays() const {
        QList<int> days;
        for (const QString& code : text_of(m_schedule, "schedule_days").split(QLatin1Char(','))) {
            const qsizetype index = db::WEEKDAY_CODES.indexOf(code.trimmed().toUpper());
            if (index >= 0 && !days.contains(int(index) + 1))
                days.append(int(index) + 1);
        }
        return days;
    }

    qint64 interval_days() const {
        bool ok = true;
        qint64 days = db::_stored_whole_number(m_schedule.value(QStringLiteral("frequency_days")), 1, &ok);
        if (!ok || days <= 0)
            days = 1;
        return std::min(days, db::_MAX_INTERVAL_DAYS);
    }

    // No dose is due on a washout day, nor while the schedule was paused.
    bool is_off(const QDate& day) const {
        if (m_cycle.in_washout(day))
            return true;
        return std::any_of(m_pauses.cbegin(), m_pauses.cend(), [&day](const Pause& pause) {
            return day >= pause.from && (!pause.until.isValid() || day < pause.until);
        });
    }

    // The day itself, or the first day after the washout or pause it falls
    // in: the next dose date does not move meanwhile, so the dose is due again
    // on the first day after.
    QDate out_of_washout(QDate day) const {
        while (day <= m_today && is_off(day))
            day = day.addDays(1);
        return day;
    }

    void walk_weekdays(const QDate& start, const QList<int>& weekdays) {
        for (QDate day = start; day <= m_today; day = day.addDays(1)) {
            if (!weekdays.contains(day.dayOfWeek()) || is_off(day))
                continue;
            Results results(m_slots.size());
            const auto found = m_events.constFind(day);
            if (found != m_events.constEnd())
                apply(*found, day, day, results);
            settle(day, results);
        }
    }

    // Interval schedules move on from the day a dose was actually taken or
    // skipped, so the due days are anchored on those days rather than counted
    // from the start: due day D is settled by the first day with a log or skip
    // after the last one used (taken late when that is after D, early when
    // before). Every whole interval that passes before that day is a dose
    // missed; the next due day is the settling day plus the interval. A
    // multi-time day left partly open may be finished on the following days,
    // until the next interval would begin.
    void walk_interval(const QDate& start) {
        const qint64 every = interval_days();
        QList<QDate> event_days;
        for (auto it = m_events.constBegin(); it != m_events.constEnd(); ++it) {
            if (it.key() >= start && it.key() <= m_today)
                event_days.append(it.key());
        }
        std::sort(event_days.begin(), event_days.end());
        qsizetype next_event = 0;
        QDate due = out_of_washout(start);
        while (due <= m_today) {
            if (next_event >= event_days.size()) {
                for (; due <= m_today; due = out_of_washout(due.addDays(every)))
                    settle(due, Results(m_slots.size()));
                return;
            }
            const QDate settling = event_days.at(next_event);
            for (QDate after = out_of_washout(due.addDays(every)); after <= settling;
                 after = out_of_washout(due.addDays(every))) {
                settle(due, Results(m_slots.size()));
                due = after;
            }
            Results results(m_slots.size());
            QDate anchor = settling;
            apply(m_events.value(settling), due, settling, results);
            ++next_event;
            while (next_event < event_days.size() && has_open(results)) {
                const QDate later = event_days.at(next_event);
                if (later >= settling.addDays(every) || !settles_open(m_events.value(later), results))
                    break;
                apply(m_events.value(later), due, later, results);
                anchor = later;
                ++next_event;
            }
            settle(due, results);
            due = out_of_washout(anchor.addDays(every));
        }
    }

    static bool has_open(const Results& results) {
        return std::any_of(results.cbegin(), results.cend(),
                           [](const SlotResult& r) { return r.state == SlotState::Open; });
    }

    // Which slots a log or skip of this slot text settles: a single-slot
    // schedule takes any (as the Home board does), an empty text takes every slot.
    bool covers(const QString& slot_text, qsizetype index) const {
        return m_slots.size() <= 1 || slot_text.isEmpty() || slot_text == m_slots.at(index).key;
    }

    bool settles_open(const DayEvents& events, const Results& results) const {
        for (qsizetype i = 0; i < m_slots.size(); ++i) {
            if (results.at(i).state != SlotState::Open)
                continue;
            for (const LogEvent& log : events.logs)
                if (covers(log.slot, i))
                    return true;
        }
        return false;
    }

    // A log takes a slot even after it was skipped (the dose was taken after
    // all); a skip settles only what is still open.
    void apply(const DayEvents& events, const QDate& due, const QDate& day, Results& results) const {
        for (qsizetype i = 0; i < m_slots.size(); ++i) {
            SlotResult& result = results[i];
            if (result.state == SlotState::Taken)
                continue;
            for (const LogEvent& log : events.logs) {
                if (!covers(log.slot, i))
                    continue;
                result.state = SlotState::Taken;
                const std::optional<int>& slot_minutes = m_slots.at(i).minutes;
                result.on_time = day == due && slot_minutes && log.minutes &&
                                 std::abs(*log.minutes - *slot_minutes) <= ON_TIME_MINUTES;
                break;
            }
            if (result.state != SlotState::Open)
                continue;
            for (const SkipEvent& skip : events.skips) {
                if (covers(skip.slot, i)) {
                    result.state = SlotState::Skipped;
                    break;
                }
            }
        }
    }

    // Counts a due day's slots. A slot of today still open counts once its
    // on-time window has closed (a slot without a time: once the day is over,
    // so not yet); until then it is neither due nor missed.
    void settle(const QDate& due, const Results& results) {
        const bool in_window = (!m_first.isValid() || due >= m_first) && (!m_last.isValid() || due <= m_last);
        DayTally& tally = m_days[due];
        const int now_minutes = m_now.time().hour() * 60 + m_now.time().minute();
        for (qsizetype i = 0; i < m_slots.size(); ++i) {
            const SlotResult& result = results.at(i);
            const Slot& slot = m_slots.at(i);
            ++tally.due;
            if (result.state == SlotState::Taken)
                ++tally.taken;
            if (result.state == SlotState::Open && due == m_today &&
                (!slot.minutes || *slot.minutes + ON_TIME_MINUTES >= now_minutes))
                continue;
            if (!in_window)
                continue;
            ++m_counts.scheduled;
            switch (result.state) {
            case SlotState::Taken:
                ++m_counts.taken;
                if (slot.minutes) {
                    ++m_counts.timed_taken;
                    m_counts.on_time += result.on_time ? 1 : 0;
                }
                break;
            case SlotState::Skipped:
                ++m_counts.skipped;
                break;
            case SlotState::Open:
                ++m_counts.missed;
                break;
            }
        }
    }

    const db::Record& m_schedule;
    Cycle m_cycle;
    const QHash<QDate, DayEvents>& m_events;
    QList<Pause> m_pauses;
    QDate m_first;
    QDate m_last;
    QDateTime m_now;
    QDate m_today;
    QHash<QDate, DayTally>& m_days;
    QList<Slot> m_slots;
    AdherenceCounts m_counts;
};

QString schedule_label(const db::Record& schedule) {
    QStringList parts{text_of(schedule, "peptide_name")};
    parts.append(format_schedule_days(schedule.value(QStringLiteral("schedule_days")),
                                      schedule.value(QStringLiteral("frequency_days"))));
    const QString times = formats::written_time_text(text_of(schedule, "dose_time"));
    if (!times.isEmpty())
        parts.append(times);
    parts.removeAll(QString());
    return parts.join(QStringLiteral(" · "));
}

// Days in a row ending at `end` with every due dose taken; days with nothing
// due count when a fully taken day came before them, but never start a run.
int streak_ending(const QHash<QDate, DayTally>& days, const QDate& end) {
    if (days.isEmpty())
        return 0;
    QDate earliest = end;
    for (auto it = days.constBegin(); it != days.constEnd(); ++it)
        earliest = std::min(earliest, it.key());
    int streak = 0;
    int quiet = 0;
    for (QDate day = end; day >= earliest; day = day.addDays(-1)) {
        const DayTally tally = days.value(day);
        if (tally.due == 0) {
            ++quiet;
        } else if (tally.taken >= tally.due) {
            streak += quiet + 1;
            quiet = 0;
        } else {
            break;
        }
    }
    return streak;
}

} // namespace

Adherence compute_adherence(const db::AdherenceRows& rows, const QDate& first, const QDate& last,
                            const QDateTime& now) {
    const QDate today = now.date();
    const QDate end = last.isValid() && last < today ? last : today;

    // A history has a handful of distinct slot texts, each met on many rows.
    QHash<QString, QString> normal_forms;
    auto normal = [&](const QString& time) -> const QString& {
        auto found = normal_forms.constFind(time);
        if (found == normal_forms.constEnd())
            found = normal_forms.insert(time, formats::normalized_time(time));
        return *found;
    };
    WallClock clock;
    QHash<qint64, QHash<QDate, DayEvents>> events;
    for (const db::AdherenceLog& log : rows.logs) {
        const QDate day = db::_parse_iso_date(log.dose_date);
        if (!day.isValid() || day > today)
            continue;
        events[log.schedule_id][day].logs.append({normal(log.slot), taken_minutes(log, day, clock)});
    }
    for (const db::AdherenceSkip& skip : rows.skips) {
        const QDate day = db::_parse_iso_date(skip.skip_date);
        if (!day.isValid() || day > today)
            continue;
        events[skip.schedule_id][day].skips.append({normal(skip.slot)});
    }

    QHash<qint64, QList<Pause>> pauses;
    for (const db::AdherencePause& pause : rows.pauses) {
        const QDate from = db::_parse_iso_date(pause.paused_on);
        if (from.isValid())
            pauses[pause.schedule_id].append({from, db::_parse_iso_date(pause.resumed_on)});
    }

    Adherence out;
    QHash<QDate, DayTally> days;
    const QHash<QDate, DayEvents> none;
    for (const db::Record& schedule : rows.schedules) {
        const qint64 id = schedule.value(QStringLiteral("id")).toLongLong();
        const auto found = events.constFind(id);
        ScheduleWalk walk(schedule, found != events.constEnd() ? *found : none, pauses.value(id), first, end, now,
                          days);
        ScheduleAdherence row{id, schedule_label(schedule), walk.run()};
        out.total += row.counts;
        out.schedules.append(std::move(row));
    }

    // Today counts once all of it is taken; until then the run ends yesterday.
    const DayTally today_tally = days.value(today);
    const bool today_open = end == today && today_tally.due > 0 && today_tally.taken < today_tally.due;
    out.streak_days = streak_ending(days, today_open ? today.addDays(-1) : end);
    return out;
}

double share_percent(int part, int whole) {
    if (whole <= 0 || part <= 0)
        return 0.0;
    if (part >= whole)
        return 100.0;
    return std::clamp(100.0 * part / whole, 1.0, 99.0);
}

QString on_time_text(const AdherenceCounts& counts) {
    return counts.timed_taken > 0 ? formats::percent_text(share_percent(counts.on_time, counts.timed_taken))
                                  : QStringLiteral("—");
}

QString adherence_summary_text(const Adherence& adherence, bool with_icons) {
    const AdherenceCounts& total = adherence.total;
    if (total.scheduled == 0)
        return NO_SCHEDULED_DOSES;
    const QString taken = formats::percent_text(share_percent(total.taken, total.scheduled));
    QStringList parts{with_icons ? QStringLiteral("💯 %1 taken").arg(taken) : QStringLiteral("%1 taken").arg(taken)};
    if (total.timed_taken > 0)
        parts.append(QStringLiteral("%1 on time").arg(on_time_text(total)));
    parts.append(with_icons ? QStringLiteral("🔥 %1-day streak").arg(adherence.streak_days)
                            : QStringLiteral("%1-day streak").arg(adherence.streak_days));
    return parts.join(QStringLiteral(" · "));
}

} // namespace rules
