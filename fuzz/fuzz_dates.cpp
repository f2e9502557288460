// ISO dates and the date arithmetic of the schedule engine. Input lines:
// date, frequency_days, schedule_days, cycle_on_weeks, washout_weeks,
// cycle_start_date, a titration step's first week, its last week.
#include "fuzz_support.h"

#include "database/schedules.h"

#include <QSet>

namespace {

QString iso(const QDate& date) {
    return date.toString(Qt::ISODate);
}

void check_iso_date(const QString& text) {
    const QDate date = db::_parse_iso_date(text);
    if (date.isValid()) {
        // Strict: only the text that prints back the same is a date.
        TVX_FUZZ_CHECK(iso(date) == text, text);
        TVX_FUZZ_CHECK(db::_weekday_code(text) == db::WEEKDAY_CODES.at(date.dayOfWeek() - 1), text);
    } else {
        TVX_FUZZ_CHECK(db::_weekday_code(text).isEmpty(), text);
    }
}

QSet<int> chosen_weekdays(const QString& codes) {
    QSet<int> days;
    for (const QString& code : codes.split(QLatin1Char(','))) {
        const qsizetype index = db::WEEKDAY_CODES.indexOf(code.trimmed().toUpper());
        if (index >= 0)
            days.insert(int(index) + 1);
    }
    return days;
}

void check_next_date(const db::Record& schedule, const QDate& given, const QString& detail) {
    const QDate base = given.isValid() ? given : tvx::today();
    const QDate next = db::_next_dose_date_after(schedule, given);
    const QString shown = detail + QStringLiteral(" -> ") + iso(next);
    // Valid, later, and at most the interval ceiling away.
    TVX_FUZZ_CHECK(next.isValid(), shown);
    TVX_FUZZ_CHECK(next > base, shown);
    TVX_FUZZ_CHECK(base.daysTo(next) <= db::_MAX_INTERVAL_DAYS, shown);
    const QSet<int> weekdays = chosen_weekdays(schedule.value(QStringLiteral("schedule_days")).toString());
    if (!weekdays.isEmpty()) {
        // The first chosen weekday after the base.
        TVX_FUZZ_CHECK(base.daysTo(next) <= 7, shown);
        TVX_FUZZ_CHECK(weekdays.contains(next.dayOfWeek()), shown);
        for (QDate day = base.addDays(1); day < next; day = day.addDays(1))
            TVX_FUZZ_CHECK(!weekdays.contains(day.dayOfWeek()), shown);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    tvx_fuzz::pin_today();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QStringList f = tvx_fuzz::fields(data, size, 8);
    const QString detail = f.mid(0, 8).join(QStringLiteral(" | "));
    for (int i : {0, 5})
        check_iso_date(f.at(i));

    const QDate given = db::_parse_iso_date(f.at(0));
    const db::Record schedule{{QStringLiteral("frequency_days"), f.at(1)}, {QStringLiteral("schedule_days"), f.at(2)}};
    check_next_date(schedule, given, detail);
    bool is_number = false;
    const double frequency = f.at(1).toDouble(&is_number);
    if (is_number) {
        db::Record stored = schedule;
        stored.insert(QStringLiteral("frequency_days"), frequency); // as a stored real
        check_next_date(stored, given, detail);
    }

    const QDate day = given.isValid() ? given : tvx::today();
    const db::Record cycle{{QStringLiteral("cycle_on_weeks"), f.at(3)},
                           {QStringLiteral("washout_weeks"), f.at(4)},
                           {QStringLiteral("cycle_start_date"), f.at(5)},
                           {QStringLiteral("next_dose_date"), f.at(0)}};
    if (db::_is_in_washout(cycle, day))
        TVX_FUZZ_CHECK(day >= db::_parse_iso_date(f.at(5)), detail);

    // The titration step in force starts on or before the day and ends on or
    // after its start; both print as ISO text (only a step starting within
    // the interval ceiling of year 9999 may end past what ISO text holds).
    const QDate start = db::_titration_start_date(cycle);
    const db::Records steps{{{QStringLiteral("weeks_from_start"), f.at(6)}, {QStringLiteral("week_end"), f.at(7)}}};
    const db::Record step = db::_titration_step_for_date(steps, start, day);
    if (!step.isEmpty()) {
        const QDate from = db::_parse_iso_date(step.value(QStringLiteral("step_date")));
        const QDate until = db::_parse_iso_date(step.value(QStringLiteral("step_end_date")));
        TVX_FUZZ_CHECK(from.isValid(), detail);
        TVX_FUZZ_CHECK(until.isValid() || from.daysTo(QDate(9999, 12, 31)) < db::_MAX_INTERVAL_DAYS, detail);
        TVX_FUZZ_CHECK(from >= start && from <= day && (!until.isValid() || until >= from), detail);
        TVX_FUZZ_CHECK(step.value(QStringLiteral("days_until")).toLongLong() == day.daysTo(from), detail);
    }
    return 0;
}
