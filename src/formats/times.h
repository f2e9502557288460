#pragma once

#include <QString>
#include <QTime>

#include <optional>

// Times of day as people write them. One reader serves the store's slot
// guard, the Home board's order and the schedule editor, so all three agree
// on what a written time is.
namespace formats {

// Whether a bare 24-hour hour ("8", "23") counts as a time: the Home board
// sorts by it, while the store and the editor keep such text as written.
enum class BareHour { Refused, Accepted };

// The text as written times are compared: lower case, no full stops, single
// inner blanks and none at the ends. Cleaning again changes nothing.
QString cleaned_time_text(const QString& text);

// A time of day in one of the forms "H:MM AM", "H AM", "H:MMAM", "HAM" (hours
// 1 to 12, AM/PM in any case), "HH:MM", "HH:MM:SS" (hours 0 to 23, seconds up
// to 61 and dropped), with one or two digits each, minutes up to 59; full stops
// count for nothing and blanks around it or before AM/PM do not matter.
std::optional<QTime> parse_time_of_day(const QString& text, BareHour bare_hour = BareHour::Refused);

// Minutes after midnight of parse_time_of_day, or nothing.
std::optional<int> minutes_after_midnight(const QString& text, BareHour bare_hour = BareHour::Refused);

// A time of day the way the schedule writes it, on every screen: "8:00 AM",
// "12:00 PM" for noon, "12:00 AM" for midnight, no leading zero; "" when invalid.
QString time_of_day_text(const QTime& time);
// A stored time, or a comma-separated list of them, as time_of_day_text
// writes it ("20:00, 08:30 am" gives "8:00 PM, 8:30 AM"); a piece of no known
// form ("Bedtime") stays as written, trimmed.
QString written_time_text(const QString& stored);
// The form a time field shows and takes ("h:mm AP"), the same as above.
QString time_field_format();

// The 24-hour "08:00" of files and keys written for machines (the CSV, the
// reminder keys); "" when invalid. No screen shows it.
QString time_24h_text(const QTime& time);

// 24-hour HH:MM for comparing times; text of no known form comes back cleaned
// (cleaned_time_text). Normalising the result again changes nothing.
QString normalized_time(const QString& value);

} // namespace formats
