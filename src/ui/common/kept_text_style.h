#pragma once

#include <QProxyStyle>

namespace ui {

// The application's style with one change: item text (button, tab, check box
// and combo box labels, group box titles) of one line that fits is drawn from
// the line shaped once and kept, pixel for pixel as the style draws it.
// Qt 6.4 shapes text again on every QPainter::drawText(), and shaping colour
// emoji decodes their bitmaps each time, so a screen of emoji buttons cost
// milliseconds per repaint.
class KeptTextStyle : public QProxyStyle {
    Q_OBJECT
public:
    // Over `base` (taken over), or the platform's default style.
    explicit KeptTextStyle(QStyle* base = nullptr);

    void drawItemText(QPainter* painter, const QRect& rect, int flags, const QPalette& palette, bool enabled,
                      const QString& text, QPalette::ColorRole role = QPalette::NoRole) const override;
};

} // namespace ui
