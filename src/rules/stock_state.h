#pragma once

#include "database/record.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>

// How much of something is left and whether its dates still hold, as the
// inventory cards and the Home alerts say it: one warning per cause.
namespace rules {

enum class StockLevel { InStock, Low, Out };
// Out at 0 or below whatever the reorder level; low at or below a positive level.
StockLevel stock_level(double quantity, double reorder_at);
// For stock that is counted only by choice (an injectable's own quantity
// defaults to 0 and most people keep theirs in the freezer and fridge): in
// stock unless a reorder level says the count is kept.
StockLevel counted_stock_level(double quantity, double reorder_at);

enum class Severity { None, Warning, Danger };

// What a date means today, for the one warning a card gives about it. The
// windows are the expiry's 30 days and the discard's 7 (formats::*_status).
struct DateWarning {
    QString text; // "" when the date is fine, unset or unreadable
    Severity severity = Severity::None;
};
// "⚠️ Expired", "⚠️ Expires today", "⚠️ Expires in 3 days".
DateWarning expiry_warning(const QVariant& iso_date, const QDate& today);
// "⚠️ Past discard date", "⚠️ Discard today", "⚠️ Discard in 3 days".
DateWarning discard_warning(const QVariant& iso_date, const QDate& today);

// A card's status line: each cause once, the worst first ("⚠️ Expired",
// "⚠️ Out of stock · Expires in 3 days"), or `fine` when nothing is wrong.
struct StockStatusLine {
    QString text;
    Severity severity = Severity::None;
};
StockStatusLine stock_status_line(StockLevel level, const DateWarning& date, const QString& fine);

// Home alert lines for the fridge vials kept past their discard date:
// "🧊 Fridge — {name}: past its discard date ({date})".
QStringList discard_alert_lines(const db::Records& fridge_vials, const QDate& today);

} // namespace rules
