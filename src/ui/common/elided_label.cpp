/*
 * Measures its text against the width it was given, and from that decides both what is painted and
 * whether a tooltip is needed.
 */
#include "ui/common/elided_label.h"

#include <QPainter>

namespace ui {

ElidedLabel::ElidedLabel(const QString& text, QWidget* parent) : TextLabel(text, parent) {
    setWordWrap(false);
    // Plain text keeps any markup characters literal, as paintEvent draws them.
    setTextFormat(Qt::PlainText);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

bool ElidedLabel::is_elided() const {
    return cached_text_advance(this, text()) > contentsRect().width();
}

QSize ElidedLabel::minimumSizeHint() const {
    return {cached_text_advance(this, QStringLiteral("W…")), TextLabel::minimumSizeHint().height()};
}

// Does not call the base class, which would draw the full text as well.
void ElidedLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect area = contentsRect();
    painter.setPen(palette().color(foregroundRole()));
    painter.drawText(area, static_cast<int>(alignment()) | Qt::TextSingleLine,
                     fontMetrics().elidedText(text(), Qt::ElideRight, area.width()));
}

void ElidedLabel::resizeEvent(QResizeEvent* event) {
    TextLabel::resizeEvent(event);
    // The empty string clears a tooltip left from a narrower width.
    setToolTip(is_elided() ? text() : QString());
}

} // namespace ui
