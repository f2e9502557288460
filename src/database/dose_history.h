#pragma once

#include "database/connection.h"

#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

struct sqlite3;

// The dose history as the History screen reads it: counts for every column in
// one statement, and each column's logs a page at a time in the order chosen,
// continued from a neighbouring row (keyset) or reached by offset from the
// nearer end, so that any row of a long history is a short indexed read away.
namespace db {

// Which logs: an inclusive ISO date window (empty for open ends; within a
// window only valid calendar dates count), one compound, one person, and
// words that must each appear (case and accents aside) in the compound's
// name, the notes, the injection site or the vial's or item's name.
struct HistoryFilter {
    QString first_date;
    QString last_date;
    std::optional<qint64> peptide_id;
    std::optional<qint64> person_id;
    QString search;
    bool operator==(const HistoryFilter&) const = default;
};

// The filter as one SQL condition on the log `l` ("1" for none), its values
// appended to `binds`: a window of valid calendar dates, a compound, a person
// and each word of the search somewhere in the log's names, notes or site.
// The names holding a word are read through `conn` and bound as ids, so the
// condition holds for the view of the file that read them.
QString history_filter_condition(Connection& conn, const HistoryFilter& filter, Binds& binds);

// The orders of the sort list; by compound, each compound's logs stay together
// (A-Z oldest first within one, Z-A newest first).
enum class HistoryOrder { newest_first, oldest_first, compound_a_z, compound_z_a };

// A run of one person's logs in the list: all of them (no compound) or one
// compound's, with how many it holds.
struct HistorySegment {
    std::optional<qint64> peptide_id;
    qint64 count = 0;
    bool operator==(const HistorySegment&) const = default;
};

struct HistoryCounts {
    qint64 total = 0; // every log of the history (-1: not counted, see below)
    qint64 today = 0; // logs dated today
    // Per person: the matching logs, and the runs they form in the order asked
    // (one run by date; one per compound, by name, when sorted by compound).
    QHash<qint64, qint64> matching;
    QHash<qint64, QList<HistorySegment>> segments;
    bool operator==(const HistoryCounts&) const = default;
};
// Without `with_total`, the whole history's count comes only when it is kept
// from an earlier count of the same state of the file (-1 otherwise): it
// reads every log, which a screen's first frame can do without.
HistoryCounts get_history_counts(const HistoryFilter& filter, HistoryOrder order, const QString& today,
                                 bool with_total = true);
// Every log of the history, as get_history_counts counts it.
qint64 get_history_total();

// Where a row stands in date order (the key of keyset paging).
struct HistoryKey {
    QString dose_date;
    QString created_at;
    qint64 id = 0;
};
HistoryKey history_key(const Record& log);

// Up to `limit` logs of one segment of the filter's person, in date order
// (newest first when `newest_first`), following `after` when given, else
// skipping `offset` rows from the start. Columns as get_dose_log_page.
Records get_history_rows(const HistoryFilter& filter, const HistorySegment& segment, bool newest_first,
                         const std::optional<HistoryKey>& after, qint64 offset, int limit);

// Every log the filter matches, of every person when it names none, in the
// order given, handed to `row` one at a time from one forward-only read.
void for_each_history_log(const HistoryFilter& filter, HistoryOrder order,
                          const std::function<void(const Record&)>& row);

// Text as the search compares it: case folded, accents and other marks
// dropped (é → e, Å → a, ß → ss), compatibility forms unified.
QString fold_search_text(const QString& text);

// Registers the search's SQL function, tvx_search(words, text...), on a
// connection: 1 when every word of the folded words is in one of the texts.
// Deterministic, so SQLite may use it freely.
int _register_search_function(sqlite3* handle);

} // namespace db
