#pragma once

#include "database/connection.h"
#include "database/dose_history.h"

#include <QAbstractListModel>
#include <QList>

namespace ui {

// What one person's list shows: the filter (naming the person), the order,
// and the runs of logs the counts found for that person in that order.
struct HistoryListQuery {
    db::HistoryFilter filter;
    db::HistoryOrder order = db::HistoryOrder::newest_first;
    QList<db::HistorySegment> segments;
    qint64 count() const;
    bool operator==(const HistoryListQuery&) const = default;
};

// One person's logs as a list: every row of the query counts, but only a
// window of rows around what the view shows is held (at most MAX_ROWS), read
// from the store a page at a time as the view moves. A row outside the window
// has no log yet; the view asks for its rows with ensure_rows before painting.
class HistoryListModel : public QAbstractListModel {
    Q_OBJECT
public:
    static constexpr int PAGE_SIZE = 60;
    static constexpr int MAX_ROWS = 6 * PAGE_SIZE;
    enum Role { LogRole = Qt::UserRole + 1 };

    explicit HistoryListModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    const HistoryListQuery& query() const { return m_query; }
    // The log of a row in the window, or null.
    const db::Record* log_at(int row) const;
    int window_first() const { return m_first; }
    int window_size() const { return int(m_rows.size()); }

    // What a refresh read: the query and the rows of the window it covers.
    struct Read {
        HistoryListQuery query;
        int first = 0;
        db::Records rows;
    };
    // Reads the window for `query` around the rows first..last the view shows
    // (the current window when the query is the same); changes nothing. Throws
    // what the store threw.
    Read read(const HistoryListQuery& query, int first, int last) const;
    // Shows what read() gave with as few changes as it takes: nothing when
    // nothing moved, changed rows where only rows changed, inserted and removed
    // rows where logs came and went at the top, a reset for another query.
    void apply(const Read& read);

    // Makes rows first..last (and a page on either side) part of the window,
    // reading what is missing; false when they already were. Throws what the
    // store threw, and then the window is as it was.
    bool ensure_rows(int first, int last);

    // The accessible text of a log: date, compound, dose and person.
    static QString accessible_text(const db::Record& log);

private:
    struct Piece {
        int segment = 0;
        qint64 start = 0; // within the segment
        qint64 end = 0;
    };
    // The rows [first, end) as runs within the segments.
    QList<Piece> pieces(const HistoryListQuery& query, qint64 first, qint64 end) const;
    qint64 segment_start(const HistoryListQuery& query, int segment) const;
    bool newest_first(const HistoryListQuery& query) const;
    // Reads rows [first, end) of `query`; `before` is the row first - 1 and
    // `after` the row `end`, when known, to continue from instead of counting.
    db::Records read_rows(const HistoryListQuery& query, qint64 first, qint64 end, const db::Record* before,
                          const db::Record* after) const;
    void apply_same_query(const Read& read);

    HistoryListQuery m_query;
    int m_count = 0;
    int m_first = 0;
    db::Records m_rows;
};

} // namespace ui
