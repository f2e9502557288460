/*
 * Lets the style paint the bar without its text, then draws the text twice at the same place, each
 * time clipped to one side of the fill's edge.
 */
#include "ui/common/clear_text_progress_bar.h"

#include "styles.h"

#include <QStyleOptionProgressBar>
#include <QStylePainter>

#include <algorithm>

namespace ui {

void ClearTextProgressBar::paintEvent(QPaintEvent*) {
    QStyleOptionProgressBar option;
    initStyleOption(&option);
    option.textVisible = false;
    QStylePainter painter(this);
    painter.drawControl(QStyle::CE_ProgressBar, option);
    if (!isTextVisible())
        return;
    const int span = maximum() - minimum();
    // An empty range counts as unfilled instead of dividing by zero. Value 50 of 0 to 200 gives
    // 0.25, so a 120-pixel bar splits at pixel 30.
    const double fraction = span > 0 ? std::clamp(double(value() - minimum()) / span, 0.0, 1.0) : 0.0;
    const QRect area = rect();
    const int split = area.left() + static_cast<int>(area.width() * fraction);
    const QString shown = text();
    painter.setClipRect(QRect(area.left(), area.top(), split - area.left(), area.height()));
    painter.setPen(palette::BACKGROUND.color());
    painter.drawText(area, Qt::AlignCenter, shown);
    painter.setClipRect(QRect(split, area.top(), area.right() - split + 1, area.height()));
    painter.setPen(palette::TEXT_SOFT.color());
    painter.drawText(area, Qt::AlignCenter, shown);
}

} // namespace ui
