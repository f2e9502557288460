/*
 * Works out the card's wording from a record and the viewed day, without touching a widget. The
 * washout texts share one calculation that places the day in a repeating cycle of on weeks and
 * washout weeks. The titration text turns each step into a window of dates and picks the current
 * and the next one. Unreadable values lead to an empty result or a plain default rather than an
 * error.
 */
#include "ui/home/home_dose_card.h"

#include "clock.h"
#include "formats/numbers.h"
#include "formats/dates.h"
#include "formats/words.h"
#include "ui/home/home_parts.h"

#include <QDate>

#include <algorithm>
#include <cmath>

namespace ui {

using namespace home_parts;

namespace {

// An ISO date, or an invalid date for anything else.
QDate iso_date(const QVariant& value) {
    const QString text = value.toString().trimmed();
    // The length test rejects a date with a time attached, which would otherwise have to be cut
    // first.
    if (text.size() != 10)
        return {};
    return QDate::fromString(text, Qt::ISODate);
}

// Whole weeks as stored: empty counts as 0, text that is no whole number as unreadable.
std::optional<int> whole_number(const QVariant& value) {
    if (is_empty_value(value))
        return 0;
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return static_cast<int>(value.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        // Checked first, because converting NaN or infinity to int is undefined in C++.
        if (!std::isfinite(value.toDouble()))
            return std::nullopt;
        // Drops the fraction, so 2.9 gives 2. Text is stricter: " 4 " reads as 4, but "4.5" is
        // unreadable.
        return static_cast<int>(std::trunc(value.toDouble()));
    default:
        break;
    }
    bool ok = false;
    const int number = value.toString().trimmed().toInt(&ok);
    if (!ok)
        return std::nullopt;
    return number;
}

// Day of the schedule's on/washout cycle on the viewed day with the cycle's
// on-days and length, or nothing when the schedule does not cycle or the day
// lies before its start.
struct CyclePosition {
    // Counted from 0, so the start date is day 0 and the value stays below length.
    int day;
    int on_days;
    int length;
};

std::optional<CyclePosition> cycle_position(const db::Record& item, const QString& viewed_day) {
    const std::optional<int> on = whole_number(item.value(QStringLiteral("cycle_on_weeks")));
    const std::optional<int> off = whole_number(item.value(QStringLiteral("washout_weeks")));
    // Both parts must be at least one week, which also keeps length above 0 for the remainder
    // below.
    if (!on || !off || *on <= 0 || *off <= 0)
        return std::nullopt;
    const QDate start = iso_date(item.value(QStringLiteral("cycle_start_date")));
    const QDate viewed = iso_date(viewed_day);
    if (!start.isValid() || !viewed.isValid() || viewed < start)
        return std::nullopt;
    // With 8 weeks on and 4 off, on_days is 56 and length 84. A day 100 days after the start is
    // day 16 of the second round, so in its on period.
    const int on_days = 7 * *on;
    const int length = on_days + 7 * *off;
    return CyclePosition{static_cast<int>(start.daysTo(viewed) % length), on_days, length};
}

} // namespace

// --- Text functions --------------------------------------------------------------

std::optional<int> washout_ends_in_days(const db::Record& item, const QString& viewed_day) {
    const std::optional<CyclePosition> at = cycle_position(item, viewed_day);
    // Days 0 to on_days - 1 are dosing days; the washout starts at on_days itself.
    if (!at || at->day < at->on_days)
        return std::nullopt;
    // In the 56 of 84 example, day 56 gives 28 and the last day, 83, gives 1, meaning dosing
    // resumes tomorrow.
    return std::max(1, at->length - at->day);
}

QString washout_status_text(const db::Record& item, const QString& viewed_day) {
    const std::optional<CyclePosition> at = cycle_position(item, viewed_day);
    if (!at || at->day >= at->on_days)
        return {};
    // On day 55 of the same cycle this is 1, the last dosing day.
    const int days = at->on_days - at->day;
    if (days == 1)
        return QStringLiteral("⏳ Washout begins tomorrow");
    return QStringLiteral("⏳ Washout begins in %1 days").arg(days);
}

QString frequency_text(const db::Record& item) {
    // Named weekdays take precedence over an interval in days.
    const QString codes = text_of(item, "schedule_days").trimmed();
    if (!codes.isEmpty())
        return QStringLiteral("Scheduled: ") + codes;
    const std::optional<int> every = whole_number(item.value(QStringLiteral("frequency_days")));
    // A blank, zero or unreadable interval counts as every day.
    const int days = every && *every != 0 ? *every : 1;
    return QStringLiteral("Repeats ") + formats::every_days_text(days);
}

QString titration_text(const db::Record& item, const db::Records& steps, const QString& viewed_day) {
    const QString none = QStringLiteral("📈 No upcoming titration step.");
    QDate viewed = iso_date(viewed_day);
    if (!viewed.isValid())
        viewed = tvx::today();
    QDate start = iso_date(item.value(QStringLiteral("cycle_start_date")));
    // Without a cycle start, the weeks are counted from the next dose date.
    if (!start.isValid())
        start = iso_date(item.value(QStringLiteral("next_dose_date")));
    if (!start.isValid() || steps.isEmpty())
        return none;

    struct Window {
        QDate first_day;
        QDate last_day;
        int first_week;
        const db::Record* step;
    };
    QList<Window> windows;
    for (const db::Record& step : steps) {
        int first = whole_number(step.value(QStringLiteral("weeks_from_start"))).value_or(0);
        // Weeks count from 1, so a missing or unreadable start week means the first week.
        if (first <= 0)
            first = 1;
        int last = whole_number(step.value(QStringLiteral("week_end"))).value_or(0);
        // A missing end, or one before the start, makes the step last a single week.
        if (last < first)
            last = first;
        // Both ends are inclusive. For weeks 5 to 8 from 1 March, the window runs from day 28, 29
        // March, to day 55, 25 April. The step is kept as a pointer into the caller's list, which
        // outlives the windows.
        windows.append({start.addDays(7LL * (first - 1)), start.addDays(7LL * last - 1), first, &step});
    }
    std::stable_sort(windows.begin(), windows.end(), [](const Window& a, const Window& b) {
        if (a.first_day != b.first_day)
            return a.first_day < b.first_day;
        return a.first_week < b.first_week;
    });

    const Window* current = nullptr;
    const Window* next = nullptr;
    for (const Window& w : windows) {
        // When windows overlap, the later one in the sorted order replaces the earlier, so the
        // newest step counts as current.
        if (w.first_day <= viewed && viewed <= w.last_day)
            current = &w;
        // The windows are sorted, so the first one that starts after the viewed day is the nearest
        // and the search can stop.
        if (w.first_day > viewed) {
            next = &w;
            break;
        }
    }
    auto step_dose = [](const Window* w) {
        return dose_text(w->step->value(QStringLiteral("dose_amount")), w->step->value(QStringLiteral("dose_unit")));
    };
    // An upcoming step is reported ahead of the current one, whose end date appears only when no
    // later step exists. With no current step the wording says that titration starts.
    if (next) {
        const qint64 days = viewed.daysTo(next->first_day);
        const QString next_date = formats::pretty_date(next->first_day);
        if (current) {
            if (days == 1)
                return QStringLiteral("📈 Next titration to %1 tomorrow").arg(step_dose(next));
            return QStringLiteral("📈 Next titration to %1 in %2 days (%3)")
                .arg(step_dose(next))
                .arg(days)
                .arg(next_date);
        }
        if (days == 1)
            return QStringLiteral("📈 Titration starts tomorrow: %1").arg(step_dose(next));
        return QStringLiteral("📈 Titration starts at %1 in %2 days (%3)").arg(step_dose(next)).arg(days).arg(next_date);
    }
    if (current)
        return QStringLiteral("📈 Current titration: %1 through %2")
            .arg(step_dose(current), formats::pretty_date(current->last_day));
    // Reached when every window has already ended.
    return none;
}

double vial_percent_remaining(double remaining, double strength) {
    if (!(strength > 0.0))
        return 0.0;
    // Rounded to a tenth: 1 of 3 gives 33.3. A result that is not finite becomes 0 before the
    // clamp, so infinity does not show as a full vial, while 12 of 10 is held at 100.
    const double percent = formats::round_half_even(remaining / strength * 100.0, 1);
    if (!std::isfinite(percent))
        return 0.0;
    return std::clamp(percent, 0.0, 100.0);
}

QString vial_percent_text(double percent) {
    return formats::percent_text(percent) + QStringLiteral(" remaining");
}

} // namespace ui
