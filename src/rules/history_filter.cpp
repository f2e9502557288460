/*
 * Narrows and orders the dose history by the user's choices. filter_logs turns the mode into a
 * date window, drops logs outside it or of another peptide, and leaves the order to sort_logs.
 * history_order maps the same sort labels to the store's own orders, so one text selects the order
 * for a store read and for a sort in memory.
 */
#include "rules/history_filter.h"

#include <algorithm>
#include <tuple>

namespace rules {

const QList<FilterOption> FILTER_OPTIONS = {
    {QStringLiteral("today"), QStringLiteral("Today")},
    {QStringLiteral("7"), QStringLiteral("7 Days")},
    {QStringLiteral("30"), QStringLiteral("30 Days")},
    {QStringLiteral("all"), QStringLiteral("All")},
};
const QString DEFAULT_FILTER_MODE = QStringLiteral("30");
// history_order and sort_logs pick entries by position, so the order of this list is part of their
// logic.
const QStringList SORT_OPTIONS = {QStringLiteral("Newest First"), QStringLiteral("Oldest First"),
                                  QStringLiteral("Peptide A-Z"), QStringLiteral("Peptide Z-A")};
const QString ALL_PEPTIDES = QStringLiteral("All Peptides");
const QString EVERYONE = QStringLiteral("Everyone");
const QString CUSTOM_FILTER_MODE = QStringLiteral("custom");

db::HistoryOrder history_order(const QString& sort) {
    if (sort == SORT_OPTIONS.at(1))
        return db::HistoryOrder::oldest_first;
    if (sort == SORT_OPTIONS.at(2))
        return db::HistoryOrder::compound_a_z;
    if (sort == SORT_OPTIONS.at(3))
        return db::HistoryOrder::compound_z_a;
    return db::HistoryOrder::newest_first;
}

namespace {

QString text(const db::Record& log, const char* key) {
    return log.value(QLatin1String(key)).toString();
}

} // namespace

DateWindow date_window(const QString& mode, const QDate& today) {
    if (mode == QStringLiteral("all"))
        return {};
    if (mode == QStringLiteral("today"))
        return {today, today};
    const int days = mode.toInt();
    // Today counts as one of the days: "7" on the 10th gives the 4th to the 10th. Text that is no
    // number reads as 0 and gives today alone.
    return {today.addDays(-(std::max(days, 1) - 1)), today};
}

void sort_logs(db::Records& logs, const QString& sort) {
    const bool by_peptide = sort == SORT_OPTIONS.at(2) || sort == SORT_OPTIONS.at(3);
    const bool ascending = sort == SORT_OPTIONS.at(1) || sort == SORT_OPTIONS.at(2);
    // Dates compare as text, which follows the calendar for YYYY-MM-DD. The peptide order ignores
    // case and falls back to the date, then the creation time.
    auto key = [by_peptide](const db::Record& log) {
        if (by_peptide)
            return std::make_tuple(text(log, "peptide_name").toLower(), text(log, "dose_date"),
                                   text(log, "created_at"));
        return std::make_tuple(text(log, "dose_date"), text(log, "created_at"), text(log, "peptide_name"));
    };
    std::stable_sort(logs.begin(), logs.end(), [&](const db::Record& a, const db::Record& b) {
        // Swapping the sides reverses the whole key, so Z-A also puts the newest log first within
        // a peptide. Logs with equal keys keep their order either way.
        return ascending ? key(a) < key(b) : key(b) < key(a);
    });
}

db::Records filter_logs(const db::Records& logs, const QString& mode, const QString& peptide, const QString& sort,
                        const QDate& today) {
    const DateWindow window = date_window(mode, today);
    const bool every_peptide = peptide.isEmpty() || peptide == ALL_PEPTIDES;
    db::Records kept;
    for (const db::Record& log : logs) {
        // Without a window the date is not looked at, so logs with an unreadable date are kept
        // only then.
        if (window.limited()) {
            const QString stored = text(log, "dose_date");
            const QDate date = QDate::fromString(stored, Qt::ISODate);
            // Only a plain YYYY-MM-DD date lies in a window.
            if (!date.isValid() || stored.size() != 10 || date < window.first || date > window.last)
                continue;
        }
        if (!every_peptide && text(log, "peptide_name") != peptide)
            continue;
        kept.append(log);
    }
    sort_logs(kept, sort);
    return kept;
}

} // namespace rules
