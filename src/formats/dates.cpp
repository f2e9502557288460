#include "formats/dates.h"

#include "clock.h"
#include "formats/numbers.h"

#include <QRegularExpression>

namespace formats {

namespace {

DateStatus date_status(const QVariant& iso_date, int window_days, const QString& past_text,
                       const QString& days_suffix) {
    if (formats::is_blank(iso_date))
        return {QString(), QStringLiteral("Not set")};
    const QString text = iso_date.toString().trimmed();
    const QDate date = QDate::fromString(text, Qt::ISODate);
    static const QRegularExpression iso(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
    if (!date.isValid() || !iso.match(text).hasMatch())
        return {QString(), iso_date.toString()};
    const qint64 days = tvx::today().daysTo(date);
    const QString shown = pretty_date(text);
    if (days < 0)
        return {QStringLiteral("expired"), shown + QStringLiteral("  ") + past_text};
    if (days <= window_days)
        return {QStringLiteral("soon"), shown + QStringLiteral("  ⚠️ ") + QString::number(days) + days_suffix};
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
    return date.toString(QStringLiteral("MM/dd/yy"));
}

QString date_time_text(const QDateTime& local_time) {
    return pretty_date(local_time.date().toString(Qt::ISODate)) + QStringLiteral(", ") +
           local_time.time().toString(QStringLiteral("h:mm AP"));
}

DateStatus expiration_status(const QVariant& iso_date) {
    return date_status(iso_date, 30, QStringLiteral("⚠️ Expired"), QStringLiteral(" days"));
}

DateStatus discard_status(const QVariant& iso_date) {
    return date_status(iso_date, 7, QStringLiteral("⚠️ Past discard"), QStringLiteral(" day(s)"));
}

} // namespace formats
