/*
 * Sizes and paints the shared widgets and layouts. The layouts answer Qt's size questions and then
 * place their items in setGeometry(), and both steps rest on the same test or pass, so the height
 * promised for a width is the height used at that width. Items that report themselves empty, such
 * as hidden widgets, take neither room nor spacing in the button and flow rows.
 */
#include "ui/common/layout_parts.h"

#include <QEvent>
#include <QPainter>
#include <QStyleOptionProgressBar>
#include <QStylePainter>

#include <algorithm>

namespace ui {

// --- ElidedLabel ----------------------------------------------------------------

ElidedLabel::ElidedLabel(const QString& text, QWidget* parent) : TextLabel(text, parent) {
    setWordWrap(false);
    setTextFormat(Qt::PlainText);
    // Ignored makes the parent layout disregard the text's width, so a long text cannot widen its
    // surroundings.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

bool ElidedLabel::is_elided() const {
    return cached_text_advance(this, text()) > contentsRect().width();
}

QSize ElidedLabel::minimumSizeHint() const {
    // Room for one wide letter and the ellipsis is the least the label accepts, whatever its text.
    return {cached_text_advance(this, QStringLiteral("W…")), TextLabel::minimumSizeHint().height()};
}

void ElidedLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect area = contentsRect();
    painter.setPen(palette().color(foregroundRole()));
    painter.drawText(area, static_cast<int>(alignment()) | Qt::TextSingleLine,
                     fontMetrics().elidedText(text(), Qt::ElideRight, area.width()));
}

void ElidedLabel::resizeEvent(QResizeEvent* event) {
    TextLabel::resizeEvent(event);
    setToolTip(is_elided() ? text() : QString());
}

// --- ButtonRow -------------------------------------------------------------------

namespace {

template <class Each> void each_shown(const QLayout* layout, Each&& each) {
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (!item->isEmpty())
            each(item);
    }
}

} // namespace

// Adds up margins, minimum widths and the gaps between shown items: three buttons of 80 with
// spacing 6 and no margins need 252, so 251 stacks them. A negative spacing counts as 0.
bool ButtonRow::fits(int width) const {
    const QMargins m = contentsMargins();
    int needed = m.left() + m.right();
    int shown = 0;
    each_shown(this, [&](QLayoutItem* item) {
        needed += item->minimumSize().width();
        ++shown;
    });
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
    // The height is that of one button only; the taller stacked height is reported through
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
    // Three buttons 30 high with spacing 6 take 30 side by side and 102 stacked, before margins.
    if (!fits(width))
        row = stacked + std::max(shown - 1, 0) * std::max(spacing(), 0);
    return row + m.top() + m.bottom();
}

void ButtonRow::setGeometry(const QRect& rect) {
    const Direction wanted = fits(rect.width()) ? LeftToRight : TopToBottom;
    if (direction() != wanted)
        setDirection(wanted);
    // The base class places items along the current direction, so the direction has to be settled
    // first.
    QHBoxLayout::setGeometry(rect);
}

// --- ColumnLayout --------------------------------------------------------------------

void ColumnLayout::setGeometry(const QRect& rect) {
    QRect laid = rect;
    if (hasHeightForWidth()) {
        const int needed = heightForWidth(rect.width());
        // Given 400 but needing 520, the items are laid over 520 and run past the rectangle's
        // bottom; a rectangle that is tall enough is used as it is.
        if (needed > laid.height())
            laid.setHeight(needed);
    }
    RememberingVBox::setGeometry(laid);
}

// --- FlowRow ----------------------------------------------------------------------

FlowRow::FlowRow(int spacing, QWidget* parent) : QLayout(parent) {
    setContentsMargins(0, 0, 0, 0);
    setSpacing(spacing);
}

FlowRow::~FlowRow() {
    // QLayout leaves its items to the subclass; deleting an item does not delete the widget it
    // holds.
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void FlowRow::addItem(QLayoutItem* item) {
    m_items.append(item);
}

int FlowRow::count() const {
    return static_cast<int>(m_items.size());
}

QLayoutItem* FlowRow::itemAt(int index) const {
    // value() yields null for an index out of range, which is how callers walking a QLayout find
    // its end.
    return m_items.value(index);
}

QLayoutItem* FlowRow::takeAt(int index) {
    return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
}

int FlowRow::heightForWidth(int width) const {
    // A dry run of the placement: nothing is moved, and the zero height is never read.
    return arrange(QRect(0, 0, width, 0), false);
}

void FlowRow::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

QSize FlowRow::sizeHint() const {
    QSize size;
    for (const QLayoutItem* item : m_items) {
        if (item->isEmpty())
            continue;
        const int gap = size.isEmpty() ? 0 : spacing();
        size = QSize(size.width() + gap + item->sizeHint().width(), std::max(size.height(), item->sizeHint().height()));
    }
    return size;
}

QSize FlowRow::minimumSize() const {
    QSize size;
    for (const QLayoutItem* item : m_items) {
        if (!item->isEmpty())
            size = size.expandedTo(item->minimumSize());
    }
    return size;
}

// Places items at their size hints, or only measures when `apply` is false, and returns the height
// used. With width 200, spacing 8 and items 90, 90 and 60 wide, the second ends at 188; the third
// would end at 256, so it starts a new line.
int FlowRow::arrange(const QRect& rect, bool apply) const {
    int x = rect.x();
    int y = rect.y();
    int line_height = 0;
    for (QLayoutItem* item : m_items) {
        if (item->isEmpty())
            continue;
        const QSize hint = item->sizeHint();
        // An item wider than the whole row stays at the line's start and overflows, since wrapping
        // it would only leave a blank line. QRect::right() is one less than the true edge, hence
        // the + 1.
        if (x > rect.x() && x + hint.width() > rect.right() + 1) {
            x = rect.x();
            y += line_height + spacing();
            line_height = 0;
        }
        if (apply)
            item->setGeometry(QRect(QPoint(x, y), hint));
        x += hint.width() + spacing();
        line_height = std::max(line_height, hint.height());
    }
    return y + line_height - rect.y();
}

// --- ClearTextProgressBar ---------------------------------------------------------

void ClearTextProgressBar::paintEvent(QPaintEvent*) {
    QStyleOptionProgressBar option;
    initStyleOption(&option);
    // The style draws the bar alone; the text is painted below in two colours.
    option.textVisible = false;
    QStylePainter painter(this);
    painter.drawControl(QStyle::CE_ProgressBar, option);
    if (!isTextVisible())
        return;
    const int span = maximum() - minimum();
    // An empty range counts as nothing filled, and a value below the minimum, as after reset(), is
    // clamped to 0.
    const double fraction = span > 0 ? std::clamp(double(value() - minimum()) / span, 0.0, 1.0) : 0.0;
    const QRect area = rect();
    const int split = area.left() + static_cast<int>(area.width() * fraction);
    const QString shown = text();
    // The same text is drawn twice at the same place, each time clipped to one side of the split:
    // at a quarter of a bar 200 wide, the first 50 pixels get the dark pen and the other 150 the
    // light one.
    painter.setClipRect(QRect(area.left(), area.top(), split - area.left(), area.height()));
    painter.setPen(QColor(QStringLiteral("#05060a")));
    painter.drawText(area, Qt::AlignCenter, shown);
    painter.setClipRect(QRect(split, area.top(), area.right() - split + 1, area.height()));
    painter.setPen(QColor(QStringLiteral("#f2f2f2")));
    painter.drawText(area, Qt::AlignCenter, shown);
}

} // namespace ui
