/*
 * Lays buttons out side by side or stacked, deciding again from the width at each setGeometry().
 * The parent layout learns the height beforehand from heightForWidth(), and both ask fits(), so
 * the height reported matches the direction chosen. Empty items, such as hidden buttons, count in
 * none of the sizes.
 */
#include "ui/common/button_row.h"

#include <algorithm>

namespace ui {

namespace {

template <class Each> void each_shown(const QLayout* layout, Each&& each) {
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (!item->isEmpty())
            each(item);
    }
}

} // namespace

bool ButtonRow::fits(int width) const {
    const QMargins m = contentsMargins();
    int needed = m.left() + m.right();
    int shown = 0;
    each_shown(this, [&](QLayoutItem* item) {
        needed += item->minimumSize().width();
        ++shown;
    });
    // Gaps lie only between shown items, so zero or one item adds none, and a negative spacing
    // counts as 0. Minimum widths 80 and 100 with spacing 6 and no margins need 186.
    return width >= needed + std::max(shown - 1, 0) * std::max(spacing(), 0);
}

QSize ButtonRow::sizeHint() const {
    const QMargins m = contentsMargins();
    int width = 0;
    int height = 0;
    int shown = 0;
    each_shown(this, [&](QLayoutItem* item) {
        width += item->sizeHint().width();
        height = std::max(height, item->sizeHint().height());
        ++shown;
    });
    return {width + std::max(shown - 1, 0) * std::max(spacing(), 0) + m.left() + m.right(),
            height + m.top() + m.bottom()};
}

QSize ButtonRow::minimumSize() const {
    // Stacked, the widest button is all the width it needs.
    const QMargins m = contentsMargins();
    int width = 0;
    int height = 0;
    each_shown(this, [&](QLayoutItem* item) {
        width = std::max(width, item->minimumSize().width());
        height = std::max(height, item->minimumSize().height());
    });
    // The height is that of a single row; the extra height of a stack is reported by
    // heightForWidth().
    return {width + m.left() + m.right(), height + m.top() + m.bottom()};
}

int ButtonRow::heightForWidth(int width) const {
    const QMargins m = contentsMargins();
    int row = 0;
    int stacked = 0;
    int shown = 0;
    each_shown(this, [&](QLayoutItem* item) {
        const int height = item->sizeHint().height();
        row = std::max(row, height);
        stacked += height;
        ++shown;
    });
    if (!fits(width))
        row = stacked + std::max(shown - 1, 0) * std::max(spacing(), 0);
    return row + m.top() + m.bottom();
}

void ButtonRow::setGeometry(const QRect& rect) {
    // The direction must be settled before the base class places the items, since it lays them out
    // along the current one.
    const Direction wanted = fits(rect.width()) ? LeftToRight : TopToBottom;
    if (direction() != wanted)
        setDirection(wanted);
    QHBoxLayout::setGeometry(rect);
}

} // namespace ui
