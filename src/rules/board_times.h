#pragma once

#include "database/record.h"

#include <QString>

// When a Home board item is due in the day: its written times, the minutes
// after midnight the board sorts by, and the section of the day it falls in.
namespace rules {

// The sort value of an item without a readable time: after every real one.
inline constexpr int NO_TIME = 9999;

// The times a board item is for: its list of times, else its one time.
QString board_item_time_text(const db::Record& item);
// Minutes after midnight of an item's (first) dose time, or NO_TIME when it
// has none or it cannot be read; a bare hour ("8") reads as that hour.
int dose_time_sort_value(const db::Record& item);
// The key of the section an item belongs to: "morning" (5:00 to 11:59),
// "midday" (to 16:59), "night" or "no_schedule".
QString dose_time_section(const db::Record& item);

} // namespace rules
