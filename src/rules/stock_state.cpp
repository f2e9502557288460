/*
 * Judges a quantity against its reorder level and a date against today, and words the result with
 * a severity. Both kinds of date share date_warning and differ only in window and wording.
 * stock_status_line then merges the stock level and the date warning into one line, relying on
 * each date text starting with the same sign. The discard alerts skip that wording and use the day
 * count directly.
 */
#include "rules/stock_state.h"

#include "formats/dates.h"
#include "formats/numbers.h"

#include <QList>

#include <algorithm>
#include <optional>

namespace rules {

namespace {

// stock_status_line cuts this prefix off by its length, so a date warning's text must begin with
// it.
const QString WARN = QStringLiteral("⚠️ ");

// Days from today to a well-formed ISO date, or no value.
std::optional<qint64> days_until(const QVariant& iso_date, const QDate& today) {
    // Positive for a date ahead, 0 for today and negative for one gone by. A blank or unreadable
    // date gives no value, which callers treat as nothing to warn about.
    if (formats::is_blank(iso_date))
        return std::nullopt;
    const QDate date = QDate::fromString(iso_date.toString().trimmed(), Qt::ISODate);
    if (!date.isValid())
        return std::nullopt;
    return today.daysTo(date);
}

DateWarning date_warning(const QVariant& iso_date, const QDate& today, int window_days, const QString& past,
                         const QString& on_the_day, const QString& ahead) {
    const std::optional<qint64> days = days_until(iso_date, today);
    // The window is inclusive: with 7 days, a date 7 days ahead warns and one 8 days ahead does
    // not. Past dates are negative, so they get through whatever the window.
    if (!days || *days > window_days)
        return {};
    if (*days < 0)
        return {WARN + past, Severity::Danger};
    if (*days == 0)
        return {WARN + on_the_day, Severity::Warning};
    return {WARN + ahead.arg(formats::counted(double(*days), QStringLiteral("day"))), Severity::Warning};
}

} // namespace

// Out is tested first, so an empty stock never shows as merely low. With a reorder level of 5, a
// quantity of 0 is Out, 5 is Low and 6 is InStock.
StockLevel stock_level(double quantity, double reorder_at) {
    if (quantity <= 0.0)
        return StockLevel::Out;
    if (reorder_at > 0.0 && quantity <= reorder_at)
        return StockLevel::Low;
    return StockLevel::InStock;
}

StockLevel counted_stock_level(double quantity, double reorder_at) {
    // A quantity of 0 with no reorder level is InStock here, where stock_level would say Out.
    return reorder_at > 0.0 ? stock_level(quantity, reorder_at) : StockLevel::InStock;
}

DateWarning expiry_warning(const QVariant& iso_date, const QDate& today) {
    return date_warning(iso_date, today, 30, QStringLiteral("Expired"), QStringLiteral("Expires today"),
                        QStringLiteral("Expires in %1"));
}

DateWarning discard_warning(const QVariant& iso_date, const QDate& today) {
    return date_warning(iso_date, today, 7, QStringLiteral("Past discard date"), QStringLiteral("Discard today"),
                        QStringLiteral("Discard in %1"));
}

StockStatusLine stock_status_line(StockLevel level, const DateWarning& date, const QString& fine) {
    struct Cause {
        QString text;
        Severity severity;
    };
    QList<Cause> causes;
    if (level == StockLevel::Out)
        causes.append({QStringLiteral("Out of stock"), Severity::Danger});
    else if (level == StockLevel::Low)
        causes.append({QStringLiteral("Low stock"), Severity::Warning});
    if (!date.text.isEmpty()) {
        // The sign is taken off because the joined line gets it back once, at its front. On equal
        // severity the stock cause stays ahead, so an expired item with none left reads "Out of
        // stock · Expired".
        const Cause cause{date.text.mid(WARN.size()), date.severity};
        // The worse cause leads the line.
        if (date.severity > (causes.isEmpty() ? Severity::None : causes.first().severity))
            causes.prepend(cause);
        else
            causes.append(cause);
    }
    // The caller's text is returned as it came, without the warning sign.
    if (causes.isEmpty())
        return {fine, Severity::None};
    QStringList texts;
    Severity worst = Severity::None;
    for (const Cause& cause : causes) {
        texts << cause.text;
        // Taking the maximum depends on Severity being declared from mildest to worst.
        worst = std::max(worst, cause.severity);
    }
    return {WARN + texts.join(QStringLiteral(" · ")), worst};
}

QStringList discard_alert_lines(const db::Records& fridge_vials, const QDate& today) {
    QStringList lines;
    for (const db::Record& vial : fridge_vials) {
        // A vial without the flag reads as 0 and so counts as not archived.
        if (vial.value(QStringLiteral("is_archived")).toLongLong() == 1)
            continue;
        const QVariant discard = vial.value(QStringLiteral("discard_date"));
        const std::optional<qint64> days = days_until(discard, today);
        // The discard day itself gives no line; the alert starts the day after.
        if (!days || *days >= 0)
            continue;
        lines << QStringLiteral("🧊 Fridge — %1: past its discard date (%2)")
                     .arg(vial.value(QStringLiteral("peptide_name")).toString(), formats::pretty_date(discard));
    }
    return lines;
}

} // namespace rules
