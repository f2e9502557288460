/*
 * Works out schedule dates from stored values that may be blank, malformed or out of range.
 * Numbers pass through _stored_whole_number and stored dates through _parse_iso_date, so the
 * washout, titration and next-dose rules work on checked values. For titration,
 * _titration_start_date supplies the start from which _step_window turns week numbers into dates,
 * and _titration_step_for_date picks the step. Nothing is kept between calls; the one outside
 * input is today's date, used when _next_dose_date_after gets an invalid base.
 */
#include "database/schedule_rules.h"

#include "clock.h"
#include "formats/numbers.h"

#include <QSet>

#include <algorithm>
#include <cmath>

namespace db {

// An entry's index plus one is Qt's dayOfWeek number; _weekday_code and _next_dose_date_after both
// depend on this order.
const QStringList WEEKDAY_CODES = {
    QStringLiteral("MON"), QStringLiteral("TUE"), QStringLiteral("WED"), QStringLiteral("THU"),
    QStringLiteral("FRI"), QStringLiteral("SAT"), QStringLiteral("SUN"),
};

namespace {

// A real number cut to a whole one, held within the range a double keeps exact
// (so a wild stored value cannot overflow the arithmetic that follows).
qint64 truncated(double real) {
    constexpr double limit = 9007199254740992.0;
    // Clamping does not remove a NaN, and casting one to qint64 is undefined, so callers test
    // isfinite first.
    return qint64(std::clamp(std::trunc(real), -limit, limit));
}

} // namespace

// A stored or passed whole number; empty gives the fallback. `ok` is false only
// for text that is no number at all.
qint64 _stored_whole_number(const QVariant& value, qint64 fallback, bool* ok) {
    if (ok)
        *ok = true;
    if (_is_blank_value(value))
        return fallback;
    bool good = false;
    if (value.typeId() == QMetaType::QString) {
        const QString text = value.toString().trimmed();
        // Whole-number text is read as an integer first, which keeps large values exact; "2.9"
        // fails here, goes through the double below and gives 2.
        const qint64 whole = text.toLongLong(&good);
        if (good)
            return whole;
        const double real = text.toDouble(&good);
        if (good && std::isfinite(real))
            return truncated(real);
        if (ok)
            *ok = false;
        return fallback;
    }
    const double real = value.toDouble(&good);
    if (good && std::isfinite(real))
        return truncated(real);
    if (ok)
        *ok = false;
    return fallback;
}

_StepWindow _step_window(const QVariant& first_week, const QVariant& last_week, const QDate& start) {
    // Weeks held to the same ceiling as intervals: a wild stored week must not
    // give an invalid date, which would count as earlier than every real one
    // and so put the step in force at once.
    constexpr qint64 max_weeks = _MAX_INTERVAL_DAYS / 7;
    // Weeks count from 1 and the last is never before the first. Weeks 3 to 4 cover days 14 to 27
    // after the start; two blank weeks become week 1 alone, days 0 to 6.
    const qint64 first = std::clamp<qint64>(_stored_whole_number(first_week, 0), 1, max_weeks);
    const qint64 last = std::clamp<qint64>(_stored_whole_number(last_week, 0), first, max_weeks);
    return {start.addDays(7 * (first - 1)), start.addDays(7 * last - 1)};
}

_StepWindow _step_window(const Record& step, const QDate& start) {
    return _step_window(step.value(QStringLiteral("weeks_from_start")), step.value(QStringLiteral("week_end")), start);
}

Record _with_step_window(Record step, const _StepWindow& window, const QDate& date) {
    step.insert(QStringLiteral("step_date"), window.start.toString(Qt::ISODate));
    step.insert(QStringLiteral("step_end_date"), window.end.toString(Qt::ISODate));
    // Negative once the step has begun, 0 on its first day.
    step.insert(QStringLiteral("days_until"), qlonglong(date.daysTo(window.start)));
    return step;
}

QString _text_of(const QVariant& value) {
    return value.isNull() ? QString() : value.toString();
}

bool _is_blank_value(const QVariant& value) {
    const int type = value.typeId();
    if (type == QMetaType::LongLong || type == QMetaType::Double)
        return false;
    return formats::is_blank(value);
}

QDate _parse_iso_date(const QVariant& value) {
    if (value.isNull())
        return {};
    const QString text = value.toString();
    if (text.size() != 10 || text.at(4) != QLatin1Char('-') || text.at(7) != QLatin1Char('-'))
        return {};
    int parts[3] = {0, 0, 0};
    const int starts[3] = {0, 5, 8};
    const int lengths[3] = {4, 2, 2};
    // Digits are read one by one because a general number parser would also accept signs or
    // blanks, as in "+1". An impossible day such as 2023-02-30 passes this loop and is turned
    // invalid by QDate.
    for (int p = 0; p < 3; ++p) {
        for (int i = starts[p]; i < starts[p] + lengths[p]; ++i) {
            const QChar c = text.at(i);
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return {};
            parts[p] = parts[p] * 10 + (c.unicode() - '0');
        }
    }
    return QDate(parts[0], parts[1], parts[2]);
}

QString _weekday_code(const QString& iso_date) {
    const QDate date = _parse_iso_date(iso_date);
    return date.isValid() ? WEEKDAY_CODES.at(date.dayOfWeek() - 1) : QString();
}

QStringList parse_schedule_dose_times(const QString& dose_time) {
    QStringList times;
    for (const QString& piece : dose_time.split(QLatin1Char(','))) {
        const QString time = piece.trimmed();
        if (!time.isEmpty())
            times.append(time);
    }
    if (times.isEmpty())
        times.append(QString());
    return times;
}

QStringList _parse_injection_sites(const QString& sites) {
    QStringList names;
    for (const QString& piece : sites.split(QLatin1Char(','))) {
        const QString name = piece.trimmed();
        if (!name.isEmpty())
            names.append(name);
    }
    return names;
}

bool _is_in_washout(const Record& schedule, const QDate& date) {
    bool on_ok = true;
    bool off_ok = true;
    const qint64 on = _stored_whole_number(schedule.value(QStringLiteral("cycle_on_weeks")), 0, &on_ok);
    const qint64 off = _stored_whole_number(schedule.value(QStringLiteral("washout_weeks")), 0, &off_ok);
    if (!on_ok || !off_ok || on <= 0 || off <= 0)
        return false;
    const QDate start = _parse_iso_date(schedule.value(QStringLiteral("cycle_start_date")));
    if (!start.isValid() || !date.isValid() || date < start)
        return false;
    // Days since the start are folded into one cycle. With 8 weeks on and 4 off the cycle is 84
    // days: days 0 to 55 are on, 56 to 83 are washout, and day 84 counts as day 0 again. The check
    // above keeps the remainder from being negative.
    const qint64 day = start.daysTo(date) % (7 * (on + off));
    return day >= 7 * on;
}

QDate _titration_start_date(const Record& schedule, bool strict) {
    return _titration_start_date(schedule.value(QStringLiteral("cycle_start_date")),
                                 schedule.value(QStringLiteral("next_dose_date")), strict);
}

QDate _titration_start_date(const QVariant& cycle_start, const QVariant& next_dose, bool strict) {
    const QDate start = _parse_iso_date(cycle_start);
    if (start.isValid())
        return start;
    // Any non-empty text counts as given, even blanks alone, because it is not trimmed here.
    if (strict && !_text_of(cycle_start).isEmpty())
        return {};
    return _parse_iso_date(next_dose);
}

Record _titration_step_for_date(const Records& steps, const QDate& start, const QDate& date) {
    if (!start.isValid() || !date.isValid())
        return {};
    const Record* current = nullptr;
    _StepWindow current_window;
    for (const Record& step : steps) {
        const _StepWindow window = _step_window(step, start);
        // Stopping here requires steps ordered by starting week. The window's end is not tested,
        // so the last step begun stays in force after its final week; of two steps starting
        // together, the later in the list wins.
        if (window.start > date)
            break;
        current = &step;
        current_window = window;
    }
    return current ? _with_step_window(*current, current_window, date) : Record();
}

QDate _next_dose_date_after(const Record& schedule, const QDate& base_date) {
    const QDate base = base_date.isValid() ? base_date : tvx::today();
    const QString days = _text_of(schedule.value(QStringLiteral("schedule_days")));
    if (!days.trimmed().isEmpty()) {
        QSet<int> selected;
        for (const QString& code : days.split(QLatin1Char(','))) {
            const qsizetype index = WEEKDAY_CODES.indexOf(code.trimmed().toUpper());
            if (index >= 0)
                selected.insert(int(index) + 1);
        }
        // Starts at 1 so that the base day itself is not chosen: from a Wednesday, "MON,WED" gives
        // Monday, 5 days ahead, while "WED" alone gives the Wednesday 7 days ahead. A match here
        // means frequency_days is ignored.
        for (int ahead = 1; ahead <= 7 && !selected.isEmpty(); ++ahead) {
            const QDate candidate = base.addDays(ahead);
            if (selected.contains(candidate.dayOfWeek()))
                return candidate;
        }
        // A list of nothing but unknown codes falls through to the interval.
    }
    bool ok = true;
    qint64 frequency = _stored_whole_number(schedule.value(QStringLiteral("frequency_days")), 1, &ok);
    // An unreadable, zero or negative interval becomes one day, so the date always moves forward;
    // 5000 is cut to 3650.
    if (!ok || frequency <= 0)
        frequency = 1;
    return base.addDays(std::min(frequency, _MAX_INTERVAL_DAYS));
}

} // namespace db
