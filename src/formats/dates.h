#pragma once

#include <QDateTime>
#include <QString>
#include <QVariant>

// Dates as the program prints them, and the expiry and discard judgements
// the cards show beside them.
namespace formats {

// MM/DD/YY for an ISO date, "Not set" for nothing, other text unchanged.
QString pretty_date(const QVariant& iso_date);
// A moment as the program writes it: the cards' date and the schedules' time
// of day, "01/02/27, 6:09 PM".
QString date_time_text(const QDateTime& local_time);

struct DateStatus {
    QString state; // "", "ok", "soon" or "expired"
    QString text;
};
// Against today (tvx::today): expired, within 30 days, or fine.
DateStatus expiration_status(const QVariant& iso_date);
// Against today: past discard, within 7 days, or fine.
DateStatus discard_status(const QVariant& iso_date);

} // namespace formats
