#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

namespace rules {

// Weekday code as stored in schedule_days, and the label the day buttons and the board show.
struct WeekdayOption {
    QString code;
    QString label;
};
extern const QList<WeekdayOption> WEEKDAY_OPTIONS;
extern const QStringList DOSE_UNITS;
extern const QStringList INJECTION_SITES;

struct WeekRange {
    int first = 1;
    int last = 1;
    bool operator==(const WeekRange&) const = default;
};

// A whole number from a stored or typed value; nothing when it is empty or no integer.
std::optional<qint64> whole_number(const QVariant& value);
// The weeks a titration step covers: a first week below 1 counts as 1, an empty
// or smaller last week as the first.
WeekRange week_bounds(const QVariant& first_week, const QVariant& last_week);

// "Every day", "Every {n} days" or the labels of the stored weekday codes ("M W F").
QString format_schedule_days(const QVariant& codes, const QVariant& interval_days = 1);
// "Week 3", "Weeks 3 and 4", "Weeks 3 through 6".
QString format_week_range(const QVariant& first_week, const QVariant& last_week);
// The editable form of a week range: "3" or "3-6".
QString format_week_input(const QVariant& first_week, const QVariant& last_week);
// Reads "3", "3-6", "3 to 6", "weeks 3 through 6" ...; nothing for text that is no valid range.
std::optional<WeekRange> parse_week_range_text(const QString& text);
// One line on the titration step in force today or the next one.
QString format_next_titration_text(std::optional<qint64> schedule_id);

} // namespace rules
