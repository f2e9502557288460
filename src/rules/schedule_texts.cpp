/*
 * Turns stored schedule values into the short texts shown for days, weeks and titration steps, and
 * reads a typed week range back into numbers. Stored values go through whole_number and
 * week_bounds, which repair what is missing or out of range, so the formatting functions can count
 * on 1 <= first <= last. Typed text goes through parse_week_range_text instead, which refuses a
 * bad range rather than repairing it. Only the titration line reads the database.
 */
#include "rules/schedule_texts.h"

#include "database/database.h"
#include "formats/dates.h"
#include "formats/numbers.h"
#include "formats/words.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <limits>

namespace rules {

// The order here is the order in which format_schedule_days lists the labels. The codes must stay
// in upper case, because stored codes are raised to upper case before they are compared.
const QList<WeekdayOption> WEEKDAY_OPTIONS = {
    // Two letters each: one letter leaves Tuesday and Thursday, Saturday and Sunday alike.
    {QStringLiteral("MON"), QStringLiteral("Mo")}, {QStringLiteral("TUE"), QStringLiteral("Tu")},
    {QStringLiteral("WED"), QStringLiteral("We")}, {QStringLiteral("THU"), QStringLiteral("Th")},
    {QStringLiteral("FRI"), QStringLiteral("Fr")}, {QStringLiteral("SAT"), QStringLiteral("Sa")},
    {QStringLiteral("SUN"), QStringLiteral("Su")},
};

const QStringList DOSE_UNITS = {QStringLiteral("mcg"), QStringLiteral("mg"), QStringLiteral("units")};

const QStringList INJECTION_SITES = {
    QStringLiteral("Left Abdomen"),   QStringLiteral("Right Abdomen"), QStringLiteral("Left Thigh"),
    QStringLiteral("Right Thigh"),    QStringLiteral("Left Arm"),      QStringLiteral("Right Arm"),
    QStringLiteral("Left Glute"),     QStringLiteral("Right Glute"),   QStringLiteral("Left Shoulder"),
    QStringLiteral("Right Shoulder"),
};

namespace {

QString text_of(const db::Record& row, const char* key) {
    return row.value(QLatin1String(key)).toString();
}

// Text made only of blanks counts as blank too.
bool is_blank(const QVariant& value) {
    return !value.isValid() || value.isNull() || value.toString().trimmed().isEmpty();
}

} // namespace

// A whole number from a stored or typed value; nothing when it is empty or no integer.
std::optional<qint64> whole_number(const QVariant& value) {
    if (is_blank(value))
        return std::nullopt;
    bool ok = false;
    const QString text = value.toString().trimmed();
    // Tried as an integer first, since going through a double would lose digits in numbers above
    // 2^53.
    const qint64 number = text.toLongLong(&ok);
    if (ok)
        return number;
    // Takes whole numbers written as reals: "3.0" gives 3 and "2e1" gives 20, while "3.5" gives
    // nothing. Below the limit of 1e15 a double still holds each whole number exactly, and the
    // cast stays in range.
    const double real = text.toDouble(&ok);
    if (ok && std::isfinite(real) && real == std::trunc(real) && std::fabs(real) < 1e15)
        return static_cast<qint64>(real);
    return std::nullopt;
}

// Repairs rather than refuses: (0, empty) becomes 1 to 1, (4, 2) becomes 4 to 4, and (3, 6) stays
// as it is.
WeekRange week_bounds(const QVariant& first_week, const QVariant& last_week) {
    // Held within int: a wild stored week must not wrap round to a negative one.
    constexpr qint64 most = std::numeric_limits<int>::max();
    const qint64 first = std::clamp<qint64>(whole_number(first_week).value_or(1), 1, most);
    const std::optional<qint64> last_value = whole_number(last_week);
    // A last week of 0 means the same as an empty one. A negative one gets past the min and is
    // raised to the first week just below.
    qint64 last = (!last_value || *last_value == 0) ? first : std::min(*last_value, most);
    if (last < first)
        last = first;
    return {static_cast<int>(first), static_cast<int>(last)};
}

// --- Text functions ---------------------------------------------------------

QString format_schedule_days(const QVariant& codes, const QVariant& interval_days) {
    // Any non-blank code selects weekday mode, as in dosing_days_per_day; the interval is used
    // only when there is none.
    QStringList present;
    for (const QString& part : codes.toString().split(QLatin1Char(','))) {
        const QString code = part.trimmed().toUpper();
        if (!code.isEmpty())
            present.append(code);
    }
    if (present.isEmpty()) {
        // An unreadable interval counts as 1. Raising the first letter needs a non-empty text from
        // every_days_text.
        QString text = formats::every_days_text(whole_number(interval_days).value_or(1));
        text[0] = text.at(0).toUpper();
        return text;
    }
    QStringList labels;
    // Walking the options rather than the stored codes gives week order and shows each day once:
    // "FRI,MON,MON" becomes "Mo Fr". Unknown codes add no label.
    for (const WeekdayOption& day : WEEKDAY_OPTIONS) {
        if (present.contains(day.code))
            labels.append(day.label);
    }
    return labels.join(QLatin1Char(' '));
}

QString format_week_range(const QVariant& first_week, const QVariant& last_week) {
    const WeekRange range = week_bounds(first_week, last_week);
    if (range.last <= range.first)
        return QStringLiteral("Week %1").arg(range.first);
    // The sum cannot overflow: a first week at int's maximum forces the last week to be equal, and
    // that case has already returned.
    if (range.last == range.first + 1)
        return QStringLiteral("Weeks %1 and %2").arg(range.first).arg(range.last);
    return QStringLiteral("Weeks %1 through %2").arg(range.first).arg(range.last);
}

QString format_week_input(const QVariant& first_week, const QVariant& last_week) {
    const WeekRange range = week_bounds(first_week, last_week);
    if (range.last <= range.first)
        return QString::number(range.first);
    // Written with a plain hyphen, so that parse_week_range_text reads "3-6" back as the same
    // range.
    return QStringLiteral("%1-%2").arg(range.first).arg(range.last);
}

std::optional<WeekRange> parse_week_range_text(const QString& text) {
    QString cleaned = text.trimmed().toLower();
    if (cleaned.isEmpty())
        return std::nullopt;
    // The plural must go first; removing "week" from "weeks 3" would leave an "s" that fails the
    // digit test. The words and long dashes that follow all become one separator, so "weeks 3
    // through 6" ends as "3-6".
    cleaned.replace(QStringLiteral("weeks"), QString());
    cleaned.replace(QStringLiteral("week"), QString());
    cleaned.replace(QStringLiteral("through"), QStringLiteral("-"));
    cleaned.replace(QStringLiteral("thru"), QStringLiteral("-"));
    cleaned.replace(QStringLiteral("to"), QStringLiteral("-"));
    cleaned.replace(QStringLiteral("–"), QStringLiteral("-"));
    cleaned.replace(QStringLiteral("—"), QStringLiteral("-"));
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    cleaned.remove(blanks);
    // Empty parts are skipped, so a stray hyphen at either end does no harm: "3-" reads as week 3
    // alone. More than two numbers are refused.
    const QStringList pieces = cleaned.split(QLatin1Char('-'), Qt::SkipEmptyParts);
    if (pieces.isEmpty() || pieces.size() > 2)
        return std::nullopt;
    static const QRegularExpression integer(QStringLiteral("^\\d+$"));
    int numbers[2] = {0, 0};
    for (int i = 0; i < pieces.size(); ++i) {
        bool ok = false;
        numbers[i] = pieces[i].toInt(&ok);
        // Both tests are needed: toInt rejects numbers too large for int, and the pattern rejects
        // a sign such as "+3", which toInt would accept.
        if (!ok || !integer.match(pieces[i]).hasMatch())
            return std::nullopt;
    }
    const int first = numbers[0];
    const int last = pieces.size() == 2 ? numbers[1] : first;
    // Unlike week_bounds, a reversed range such as "6-3" or a week 0 is refused, not corrected.
    if (first < 1 || last < 1 || last < first)
        return std::nullopt;
    return WeekRange{first, last};
}

QString format_next_titration_text(std::optional<qint64> schedule_id) {
    if (!schedule_id)
        return QStringLiteral("No titration schedule yet");
    const db::Record step = db::get_next_titration_step(*schedule_id);
    // No next step has two meanings: with steps on record the titration is over and the
    // maintenance dose applies, without any there is no titration.
    if (step.isEmpty()) {
        if (!db::get_titration_steps(*schedule_id).isEmpty())
            return QStringLiteral("Maintenance Dose ✓");
        return QStringLiteral("No titration schedule yet");
    }
    // A missing count of days reads as 0 and so as "today"; a negative one means the step has
    // already begun.
    const qint64 days = whole_number(step.value(QStringLiteral("days_until"))).value_or(0);
    QString timing;
    if (days > 1)
        timing = QStringLiteral("in %1 days").arg(days);
    else if (days == 1)
        timing = QStringLiteral("in 1 day");
    else if (days == 0)
        timing = QStringLiteral("today");
    else
        timing = QStringLiteral("active now");
    const QString dose = formats::amount_text(step.value(QStringLiteral("dose_amount")), text_of(step, "dose_unit"));
    // The result reads as date, timing, weeks and dose, for example "(in 3 days) • Weeks 3 and 4
    // →" between the date and the dose.
    return QStringLiteral("%1 (%2) • %3 → %4")
        .arg(formats::pretty_date(step.value(QStringLiteral("step_date"))), timing,
             format_week_range(step.value(QStringLiteral("weeks_from_start")), step.value(QStringLiteral("week_end"))),
             dose);
}

} // namespace rules
