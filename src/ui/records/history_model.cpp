/*
 * Serves one person's dose logs to a view as a flat list that counts every row but holds just a
 * window of them. m_count is the length of the whole list, m_rows the held logs and m_first the
 * list row of the first one, and the three must agree. A refresh goes through read(), which
 * changes no member, and then apply(), which turns the result into row signals or a reset.
 * Scrolling goes through ensure_rows(), which widens or moves the window. Both get their logs from
 * read_rows(), which maps list rows onto segments.
 */
#include "ui/records/history_model.h"

#include "formats/dates.h"
#include "formats/numbers.h"

#include <QSet>

#include <algorithm>

namespace ui {

namespace {

qint64 id_of(const db::Record& log) {
    return log.value(QStringLiteral("id")).toLongLong();
}

} // namespace

qint64 HistoryListQuery::count() const {
    qint64 n = 0;
    for (const db::HistorySegment& segment : segments)
        n += segment.count;
    return n;
}

HistoryListModel::HistoryListModel(QObject* parent) : QAbstractListModel(parent) {}

// A valid parent is a row, and rows of a flat list have no children.
int HistoryListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_count;
}

// With m_first 60 and 120 rows held, row 60 is the first held log, row 179 the last, and row 180
// gives null. The pointer leads into m_rows, so use it before the window changes.
const db::Record* HistoryListModel::log_at(int row) const {
    const int at = row - m_first;
    return at >= 0 && at < m_rows.size() ? &m_rows.at(at) : nullptr;
}

QString HistoryListModel::accessible_text(const db::Record& log) {
    // One arg() call with all four texts fills the places in a single pass, so a "%1" inside a
    // name stays as written.
    return QStringLiteral("%1, %2, %3, %4")
        .arg(formats::pretty_date(log.value(QStringLiteral("dose_date"))),
             log.value(QStringLiteral("peptide_name")).toString(),
             formats::amount_text(log.value(QStringLiteral("dose_amount")),
                                  log.value(QStringLiteral("dose_unit")).toString()),
             log.value(QStringLiteral("person_name")).toString());
}

QVariant HistoryListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= m_count)
        return {};
    // A row that counts but is not held answers with an empty value. ensure_rows() signals
    // dataChanged once its log is there.
    const db::Record* log = log_at(index.row());
    if (!log)
        return {};
    switch (role) {
    case LogRole:
        return QVariant(*log);
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return accessible_text(*log);
    default:
        return {};
    }
}

// The direction each segment is read in: Z to A goes with newest first, and the orders not named
// here read oldest first. read_rows() flips it to come from a segment's far end.
bool HistoryListModel::newest_first(const HistoryListQuery& query) const {
    return query.order == db::HistoryOrder::newest_first || query.order == db::HistoryOrder::compound_z_a;
}

qint64 HistoryListModel::segment_start(const HistoryListQuery& query, int segment) const {
    qint64 start = 0;
    for (int i = 0; i < segment; ++i)
        start += query.segments.at(i).count;
    return start;
}

// With segments of 100, 50 and 30 logs, rows 90 to 160 become 90-100 of the first, 0-50 of the
// second and 0-10 of the third. Ends are exclusive, and an empty segment yields no piece.
QList<HistoryListModel::Piece> HistoryListModel::pieces(const HistoryListQuery& query, qint64 first, qint64 end) const {
    QList<Piece> out;
    qint64 start = 0;
    for (int i = 0; i < query.segments.size() && start < end; ++i) {
        const qint64 stop = start + query.segments.at(i).count;
        const qint64 a = std::max(first, start);
        const qint64 b = std::min(end, stop);
        if (a < b)
            out.append({i, a - start, b - start});
        start = stop;
    }
    return out;
}

// Picks for each piece the read that skips the fewest rows and joins the results in list order.
// `before` can serve the first piece and `after` the last, as they are the rows next to the whole
// range.
db::Records HistoryListModel::read_rows(const HistoryListQuery& query, qint64 first, qint64 end,
                                        const db::Record* before, const db::Record* after) const {
    db::Records rows;
    const bool newest = newest_first(query);
    const QList<Piece> runs = pieces(query, first, end);
    for (int k = 0; k < runs.size(); ++k) {
        const Piece& piece = runs.at(k);
        const db::HistorySegment& segment = query.segments.at(piece.segment);
        const int limit = int(piece.end - piece.start);
        db::Records got;
        if (piece.start == 0) {
            got = db::get_history_rows(query.filter, segment, newest, std::nullopt, 0, limit);
        } else if (k == 0 && before) {
            // Straight on from the row above: a keyset read, however deep.
            got = db::get_history_rows(query.filter, segment, newest, db::history_key(*before), 0, limit);
        } else if (k == runs.size() - 1 && after && piece.end < segment.count) {
            // Reads backwards from the row below, then turns the result round. The piece must end
            // before its segment does, or `after` would belong to the next segment and its key
            // would not fit this one.
            got = db::get_history_rows(query.filter, segment, !newest, db::history_key(*after), 0, limit);
            std::reverse(got.begin(), got.end());
        } else if (piece.start <= segment.count - piece.end) {
            got = db::get_history_rows(query.filter, segment, newest, std::nullopt, piece.start, limit);
        } else {
            // Nearer the end: counted from there, in the other direction.
            got = db::get_history_rows(query.filter, segment, !newest, std::nullopt, segment.count - piece.end, limit);
            // For rows 900 to 960 of a segment of 1000, this skips 40 rows instead of 900; they
            // arrive back to front.
            std::reverse(got.begin(), got.end());
        }
        rows.append(got);
    }
    return rows;
}

HistoryListModel::Read HistoryListModel::read(const HistoryListQuery& query, int first, int last) const {
    Read out;
    out.query = query;
    const qint64 count = query.count();
    // The segments are left out of the comparison: new counts for the same list are what a refresh
    // brings.
    const bool same_list = query.filter == m_query.filter && query.order == m_query.order;
    qint64 a = 0;
    qint64 b = 0;
    if (same_list && !m_rows.isEmpty()) {
        // The window held, and as far again as logs came.
        a = m_first;
        // With 120 rows held from row 0 and a count grown from 500 to 503, this reads rows 0 to
        // 123. A smaller count does not shrink the range.
        b = qint64(m_first) + m_rows.size() + std::max<qint64>(0, count - m_count);
    } else if (same_list) {
        a = std::max(0, first - PAGE_SIZE);
        b = qint64(std::max(first, last)) + PAGE_SIZE + 1;
    } else {
        b = 2 * PAGE_SIZE;
    }
    // The end is cut to the count first and the start to that end, so a list that became empty
    // reads 0 to 0.
    b = std::min(b, count);
    a = std::min(a, b);
    out.first = int(a);
    // No neighbours are passed, as the held rows may be out of date by now.
    out.rows = read_rows(query, a, b, nullptr, nullptr);
    return out;
}

void HistoryListModel::apply(const Read& read) {
    if (read.query.filter != m_query.filter || read.query.order != m_query.order) {
        beginResetModel();
        m_query = read.query;
        m_count = int(read.query.count());
        m_first = read.first;
        m_rows = read.rows;
        endResetModel();
        return;
    }
    apply_same_query(read);
}

void HistoryListModel::apply_same_query(const Read& read) {
    const int count = int(read.query.count());
    // A window starting at row 0 can be compared row by row even when the count changed. One
    // further down can be only if both count and start stayed the same.
    if (m_first != 0 && (count != m_count || read.first != m_first)) {
        // Logs came or went somewhere above the window: where, only a full read would say.
        beginResetModel();
        m_query = read.query;
        m_count = count;
        m_first = read.first;
        m_rows = read.rows;
        endResetModel();
        return;
    }
    m_query = read.query;
    const db::Records& wanted = read.rows;
    // Tells a held log that is gone from one that merely stands further down.
    QSet<qint64> wanted_ids;
    for (const db::Record& log : wanted)
        wanted_ids.insert(id_of(log));

    // The window, row by row, becomes the new one; the rows after it are not
    // held and only their number follows.
    for (int p = 0; p < wanted.size(); ++p) {
        // Held A B C and wanted N A C: N is inserted before A, A matches, B is removed as
        // unwanted, and C then matches. After each pass, rows 0 to p equal the wanted ones.
        const db::Record& target = wanted.at(p);
        const qint64 id = id_of(target);
        while (p < m_rows.size() && id_of(m_rows.at(p)) != id && !wanted_ids.contains(id_of(m_rows.at(p)))) {
            beginRemoveRows({}, m_first + p, m_first + p);
            m_rows.removeAt(p);
            --m_count;
            endRemoveRows();
        }
        if (p < m_rows.size() && id_of(m_rows.at(p)) == id) {
            if (m_rows.at(p) != target) {
                m_rows[p] = target;
                const QModelIndex at = index(m_first + p);
                Q_EMIT dataChanged(at, at);
            }
            continue;
        }
        // Moved here from further down: out there first, then in here.
        for (int q = p + 1; q < m_rows.size(); ++q) {
            if (id_of(m_rows.at(q)) == id) {
                beginRemoveRows({}, m_first + q, m_first + q);
                m_rows.removeAt(q);
                --m_count;
                endRemoveRows();
                break;
            }
        }
        beginInsertRows({}, m_first + p, m_first + p);
        m_rows.insert(p, target);
        ++m_count;
        endInsertRows();
    }
    if (m_rows.size() > wanted.size()) {
        // Held rows past the new window no longer belong there; they stand as rows not held.
        m_rows.resize(wanted.size());
    }
    if (m_count < count) {
        beginInsertRows({}, m_count, count - 1);
        m_count = count;
        endInsertRows();
    } else if (m_count > count) {
        // Settles the difference at the list's end. Deleting one of 120 held logs out of 500
        // removes its row, the log moving up into the window is inserted as a row, and the surplus
        // last row goes here, leaving 499.
        beginRemoveRows({}, count, m_count - 1);
        m_count = count;
        endRemoveRows();
    }
}

bool HistoryListModel::ensure_rows(int first, int last) {
    if (m_count == 0)
        return false;
    // An empty list has returned already, because clamping needs an upper bound that is not below
    // the lower one.
    first = std::clamp(first, 0, m_count - 1);
    last = std::clamp(last, first, m_count - 1);
    const int want_first = std::max(0, first - PAGE_SIZE);
    const int want_end = std::min(m_count, last + 1 + PAGE_SIZE);
    const int have_end = m_first + int(m_rows.size());
    // Rows on show must be held; the page either side is read ahead once the
    // view comes within half a page of the window's edge.
    const bool covered = !m_rows.isEmpty() && first >= m_first && last < have_end;
    // Half a page is 30 rows: with a window from row 60, showing row 85 is 25 rows from the edge
    // and reads ahead, unless the window already starts at row 0.
    const bool near_top = m_first > 0 && first - m_first < PAGE_SIZE / 2;
    const bool near_bottom = have_end < m_count && have_end - 1 - last < PAGE_SIZE / 2;
    if (covered && !near_top && !near_bottom)
        return false;

    // Reads go into a copy and the members change at the end, so a read that throws leaves the
    // window whole.
    db::Records rows = m_rows;
    int start = m_first;
    // A range that just touches the window can still be joined to it; a gap cannot, since held
    // rows must be consecutive.
    if (rows.isEmpty() || want_end < m_first || want_first > have_end) {
        // Far away: a window of its own.
        rows = read_rows(m_query, want_first, want_end, nullptr, nullptr);
        start = want_first;
    } else {
        if (want_first < m_first) {
            db::Records above = read_rows(m_query, want_first, m_first, nullptr, &m_rows.first());
            above.append(rows);
            rows = above;
            start = want_first;
        }
        if (want_end > have_end)
            rows.append(read_rows(m_query, have_end, want_end, &m_rows.last(), nullptr));
        // Bounded: what lies furthest from the view goes.
        const int over = int(rows.size()) - MAX_ROWS;
        if (over > 0) {
            // Rows above the wanted range go first. Held 0 to 360 and wanted up to 411 makes 51
            // too many, so the window becomes 51 to 411. When scrolling up there is nothing to
            // drop in front, and the end is cut instead.
            const int drop_front = std::clamp(want_first - start, 0, over);
            rows.remove(0, drop_front);
            start += drop_front;
            const int rest = int(rows.size()) - MAX_ROWS;
            if (rest > 0)
                rows.resize(MAX_ROWS);
        }
    }
    const int old_first = m_first;
    const int old_end = m_first + int(m_rows.size());
    m_rows = rows;
    m_first = start;
    const int new_end = m_first + int(m_rows.size());
    // Rows that came into the window now show their logs.
    const int changed_first = std::min(old_first, m_first);
    // Spans the old and the new window, because rows that left it have lost their log just as
    // others gained one. The row count is unchanged, so no rows are inserted or removed.
    const int changed_last = std::max(old_end, new_end) - 1;
    if (changed_last >= changed_first)
        Q_EMIT dataChanged(index(std::clamp(changed_first, 0, m_count - 1)),
                           index(std::clamp(changed_last, 0, m_count - 1)));
    return true;
}

} // namespace ui
