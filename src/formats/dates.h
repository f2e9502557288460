#pragma once

#include <QDateTime>
#include <QString>
#include <QVariant>

// Dates as the program prints them, and the expiry and discard judgements
// the cards show beside them.
namespace formats {

// The one short date of cards and lists: MM/DD/YY for an ISO date, "Not set"
// for nothing, other text unchanged. Files for machines keep ISO dates.
QString pretty_date(const QVariant& iso_date);
// The same short form for a date held as a date ("" when it is invalid).
QString pretty_date(const QDate& date);
// The full form a date field shows and takes: "MM/dd/yyyy".
QString date_field_format();
// A moment as the program writes it: the cards' date and the schedules' time
// of day, "01/02/27, 6:09 PM".
QString date_time_text(const QDateTime& local_time);

// A moment the database wrote ("YYYY-MM-DD HH:MM:SS" in UTC, anything after
// the seconds ignored) on the user's wall clock; invalid for other text.
QDateTime local_time_of_stored_utc(const QString& stored);

struct DateStatus {
    QString state; // "", "ok", "soon" or "expired"
    QString text;
};
// Against today (tvx::today): expired, within 30 days, or fine.
DateStatus expiration_status(const QVariant& iso_date);
// Against today: past discard, within 7 days, or fine.
DateStatus discard_status(const QVariant& iso_date);

} // namespace formats
