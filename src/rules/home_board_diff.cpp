#include "rules/home_board_diff.h"

#include <QHash>

#include <algorithm>
#include <vector>

namespace rules {

BoardRowChanges diff_board_rows(const QStringList& old_keys, const QStringList& new_keys,
                                const std::function<bool(int, int)>& same) {
    BoardRowChanges changes;
    // Old positions by key, earliest first, so equal keys pair up in order.
    QHash<QString, QList<int>> waiting;
    for (int i = 0; i < old_keys.size(); ++i)
        waiting[old_keys.at(i)].append(i);
    std::vector<bool> kept(std::size_t(old_keys.size()), false);
    changes.from_old.reserve(new_keys.size());
    for (int now = 0; now < new_keys.size(); ++now) {
        const auto found = waiting.find(new_keys.at(now));
        if (found == waiting.end() || found->isEmpty()) {
            changes.added.append(now);
            changes.from_old.append(-1);
            continue;
        }
        const int was = found->takeFirst();
        kept[std::size_t(was)] = true;
        changes.from_old.append(was);
        if (!same(was, now))
            changes.changed.append({was, now});
    }
    for (int i = 0; i < old_keys.size(); ++i) {
        if (!kept[std::size_t(i)])
            changes.removed.append(i);
    }

    // The kept rows in new order stay put along the longest run of rising old
    // positions; every other kept row moved.
    QList<int> order; // new positions of the kept rows
    for (int now = 0; now < changes.from_old.size(); ++now) {
        if (changes.from_old.at(now) >= 0)
            order.append(now);
    }
    QList<int> tails; // indices into `order`: the smallest tail of each run length
    std::vector<int> previous(std::size_t(order.size()), -1);
    for (int i = 0; i < order.size(); ++i) {
        const int value = changes.from_old.at(order.at(i));
        const auto at = std::lower_bound(tails.begin(), tails.end(), value, [&](int index, int wanted) {
            return changes.from_old.at(order.at(index)) < wanted;
        });
        const auto length = at - tails.begin();
        previous[std::size_t(i)] = length > 0 ? tails.at(length - 1) : -1;
        if (at == tails.end())
            tails.append(i);
        else
            *at = i;
    }
    std::vector<bool> stays(std::size_t(order.size()), false);
    for (int i = tails.isEmpty() ? -1 : tails.last(); i >= 0; i = previous[std::size_t(i)])
        stays[std::size_t(i)] = true;
    for (int i = 0; i < order.size(); ++i) {
        if (!stays[std::size_t(i)])
            changes.moved.append({changes.from_old.at(order.at(i)), order.at(i)});
    }
    return changes;
}

} // namespace rules
