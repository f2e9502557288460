#pragma once

#include "database/record.h"
#include "formats/times.h"

#include <QDate>
#include <QStringList>
#include <QVariant>

// The date arithmetic of schedules (pure; shared with dose recording): when a
// schedule is due, which titration step is in force, whether a day falls in
// washout, where the next dose date moves, and the lists a schedule stores.
namespace db {

// Monday first, as Qt numbers the days of the week.
extern const QStringList WEEKDAY_CODES;

// The longest step date arithmetic takes (ten years): the editor offers 1 to
// 90 days, and a wild stored interval must not carry a date out of range.
inline constexpr qint64 _MAX_INTERVAL_DAYS = 3650;

// A strict YYYY-MM-DD date; anything else gives an invalid QDate.
QDate _parse_iso_date(const QVariant& value);
// WEEKDAY_CODES entry of the date, or "" when it is no valid date.
QString _weekday_code(const QString& iso_date);
// The dose times of a schedule as written, blanks trimmed, empties dropped;
// one empty time when there is none.
QStringList parse_schedule_dose_times(const QString& dose_time);
// 24-hour HH:MM for comparing times; text of no known form comes back cleaned
// (lower case, no full stops, single blanks). Normalising the result again
// changes nothing.
using formats::normalized_time;
// The injection-site list, blanks trimmed, empty names dropped.
QStringList _parse_injection_sites(const QString& sites);

bool _is_in_washout(const Record& schedule, const QDate& date);
// cycle_start_date when valid, else next_dose_date when valid, else invalid.
// With `strict`, a cycle start that is given but invalid means no start at all.
QDate _titration_start_date(const Record& schedule, bool strict = false);
QDate _titration_start_date(const QVariant& cycle_start, const QVariant& next_dose, bool strict = false);
// The step (a titration_steps row) in force on the date, with step_date,
// step_end_date and days_until; empty before the first step starts.
Record _titration_step_for_date(const Records& steps, const QDate& start, const QDate& date);
// The next dose date after a dose (or skip) on `base` (invalid = today): the
// next chosen weekday, else `base` plus the interval (at most _MAX_INTERVAL_DAYS).
QDate _next_dose_date_after(const Record& schedule, const QDate& base);

// A value as text; null gives an empty text.
QString _text_of(const QVariant& value);
// formats::is_blank, answered without printing the value when SQLite handed
// back a number (a number never prints as blank).
bool _is_blank_value(const QVariant& value);

// A stored or passed whole number; empty gives the fallback. `ok` is false only
// for text that is no number at all; a real is cut within the exact range.
qint64 _stored_whole_number(const QVariant& value, qint64 fallback, bool* ok = nullptr);

// The days a titration step covers from the schedule's start: its first and
// last weeks, each held to the interval ceiling.
struct _StepWindow {
    QDate start;
    QDate end;
};
_StepWindow _step_window(const QVariant& first_week, const QVariant& last_week, const QDate& start);
_StepWindow _step_window(const Record& step, const QDate& start);
// The step with step_date, step_end_date (ISO) and days_until (from `date`).
Record _with_step_window(Record step, const _StepWindow& window, const QDate& date);

} // namespace db
