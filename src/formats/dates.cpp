/*
 * Turns stored dates and moments into the text people read, and grades an expiry or discard date
 * by its distance from today. Both judgements share one helper and differ only in their window and
 * their wording for a past date; it checks the text, counts the days and adds the note to the
 * short form. A stored UTC moment takes its own path: it is parsed strictly, then moved to local
 * time.
 */
#include "formats/dates.h"

#include "clock.h"
#include "formats/numbers.h"
#include "formats/times.h"

#include <QRegularExpression>
#include <QTimeZone>

namespace formats {

namespace {

DateStatus date_status(const QVariant& iso_date, int window_days, const QString& past_text) {
    if (formats::is_blank(iso_date))
        return {QString(), QStringLiteral("Not set")};
    const QString text = iso_date.toString().trimmed();
    const QDate date = QDate::fromString(text, Qt::ISODate);
    static const QRegularExpression iso(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
    // Both tests are needed: the pattern alone would pass 2027-02-30, and the parse alone would
    // take text that goes on after the date.
    if (!date.isValid() || !iso.match(text).hasMatch())
        return {QString(), iso_date.toString()};
    // Negative once the date has passed. Today counts as 0 and is still "soon" ("0 days"), as is a
    // date exactly window_days ahead; with a window of 30, day 31 is "ok".
    const qint64 days = tvx::today().daysTo(date);
    const QString shown = pretty_date(text);
    if (days < 0)
        return {QStringLiteral("expired"), shown + QStringLiteral("  ") + past_text};
    if (days <= window_days)
        return {QStringLiteral("soon"),
                shown + QStringLiteral("  ⚠️ ") + counted(double(days), QStringLiteral("day"))};
    return {QStringLiteral("ok"), shown};
}

} // namespace

QString pretty_date(const QVariant& iso_date) {
    if (formats::is_blank(iso_date))
        return QStringLiteral("Not set");
    const QString text = iso_date.toString();
    static const QRegularExpression iso(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
    const QDate date = QDate::fromString(text.trimmed(), Qt::ISODate);
    if (!iso.match(text.trimmed()).hasMatch() || !date.isValid())
        return text;
    return pretty_date(date);
}

QString pretty_date(const QDate& date) {
    return date.isValid() ? date.toString(QStringLiteral("MM/dd/yy")) : QString();
}

QString date_field_format() {
    return QStringLiteral("MM/dd/yyyy");
}

QString date_time_text(const QDateTime& local_time) {
    return pretty_date(local_time.date()) + QStringLiteral(", ") + time_of_day_text(local_time.time());
}

QDateTime local_time_of_stored_utc(const QString& stored) {
    // Date and time read apart: read together they would be taken as local
    // time, and a stored UTC time that falls in the local spring-forward gap
    // would not exist.
    const QString head = stored.trimmed().left(19);
    const QDate date = QDate::fromString(head.left(10), QStringLiteral("yyyy-MM-dd"));
    // The blank is part of the form, so a moment with a "T" between date and time comes back
    // invalid.
    const QTime time = QTime::fromString(head.mid(10), QStringLiteral(" HH:mm:ss"));
    if (!date.isValid() || !time.isValid())
        return {};
    return QDateTime(date, time, QTimeZone::utc()).toLocalTime();
}

DateStatus expiration_status(const QVariant& iso_date) {
    return date_status(iso_date, 30, QStringLiteral("⚠️ Expired"));
}

DateStatus discard_status(const QVariant& iso_date) {
    return date_status(iso_date, 7, QStringLiteral("⚠️ Past discard"));
}

} // namespace formats
