#pragma once

#include <QList>
#include <QPair>
#include <QStringList>

#include <functional>

namespace rules {

// What changed between two lists of a board's rows, each row known by a key
// (a dose slot: its schedule, time and status) and compared by its content.
// Rows with the same key pair up in order; the rest came or went.
struct BoardRowChanges {
    // Positions in the new list of rows the old list did not have.
    QList<int> added;
    // Positions in the old list of rows the new list does not have.
    QList<int> removed;
    // (old position, new position) of rows kept with other content.
    QList<QPair<int, int>> changed;
    // (old position, new position) of kept rows that now stand elsewhere among
    // the kept ones: the fewest such rows that explain the new order.
    QList<QPair<int, int>> moved;
    // For each new position, the old position it continues, or -1 (added).
    QList<int> from_old;

    bool unchanged() const { return added.isEmpty() && removed.isEmpty() && changed.isEmpty() && moved.isEmpty(); }
    bool operator==(const BoardRowChanges&) const = default;
};

// `same(old position, new position)` tells whether two rows of one key show
// the same content.
BoardRowChanges diff_board_rows(const QStringList& old_keys, const QStringList& new_keys,
                                const std::function<bool(int, int)>& same);

} // namespace rules
