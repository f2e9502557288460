/*
 * Turns a board item's stored time texts into a sort value and a day section, each function
 * building on the one before, so that sorting and grouping rest on the same first time of a
 * comma-separated list.
 */
#include "rules/board_times.h"

#include "formats/times.h"

namespace rules {

QString board_item_time_text(const db::Record& item) {
    const QString times = item.value(QStringLiteral("dose_times")).toString().trimmed();
    return times.isEmpty() ? item.value(QStringLiteral("dose_time")).toString().trimmed() : times;
}

int dose_time_sort_value(const db::Record& item) {
    const QString first = board_item_time_text(item).section(QLatin1Char(','), 0, 0);
    return formats::minutes_after_midnight(first, formats::BareHour::Accepted).value_or(NO_TIME);
}

QString dose_time_section(const db::Record& item) {
    const int value = dose_time_sort_value(item);
    if (value == NO_TIME)
        return QStringLiteral("no_schedule");
    if (value >= 300 && value < 720)
        return QStringLiteral("morning");
    if (value >= 720 && value < 1020)
        return QStringLiteral("midday");
    // Both ends of the day land here, such as 1020 (17:00) and 299 (4:59).
    return QStringLiteral("night");
}

} // namespace rules
