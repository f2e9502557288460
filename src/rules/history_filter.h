#pragma once

#include "database/connection.h"
#include "database/dose_history.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

// The dose history's choices and what they keep: date windows, the peptide
// choice and the sort orders, as pure functions the screen and the store read share.
namespace rules {

struct FilterOption {
    QString mode; // "today", "7", "30" or "all"
    QString label;
};
// In button order.
extern const QList<FilterOption> FILTER_OPTIONS;
extern const QString DEFAULT_FILTER_MODE; // "30"
extern const QStringList SORT_OPTIONS;    // "Newest First" first
extern const QString ALL_PEPTIDES;        // "All Peptides"
extern const QString EVERYONE;            // "Everyone", the person choice of every profile
// The mode of a window the user set with its own first and last day.
extern const QString CUSTOM_FILTER_MODE; // "custom"

// The store's order for one of SORT_OPTIONS (anything else: newest first).
db::HistoryOrder history_order(const QString& sort);

// The window of a date mode, ending with `today`; both invalid for "all".
struct DateWindow {
    QDate first;
    QDate last;
    bool limited() const { return first.isValid(); }
};
DateWindow date_window(const QString& mode, const QDate& today);

// Keeps the logs inside the window whose peptide_name is `peptide` (every
// peptide for ALL_PEPTIDES or an empty text), sorted by `sort`.
db::Records filter_logs(const db::Records& logs, const QString& mode, const QString& peptide, const QString& sort,
                        const QDate& today);
// Sorts in place by one of SORT_OPTIONS (anything else: newest first).
void sort_logs(db::Records& logs, const QString& sort);

} // namespace rules
