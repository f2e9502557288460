#include "ui/common/kept_text_style.h"

#include "ui/common/kept_line.h"

#include <QPainter>

namespace ui {

KeptTextStyle::KeptTextStyle(QStyle* base) : QProxyStyle(base) {}

void KeptTextStyle::drawItemText(QPainter* painter, const QRect& rect, int flags, const QPalette& palette, bool enabled,
                                 const QString& text, QPalette::ColorRole role) const {
    // Disabled text is the base style's own (some etch or dither it).
    if (enabled && painter) {
        const QBrush brush = role == QPalette::NoRole ? painter->pen().brush() : palette.brush(role);
        if (draw_item_text_kept(*painter, rect, flags, text, brush))
            return;
    }
    QProxyStyle::drawItemText(painter, rect, flags, palette, enabled, text, role);
}

} // namespace ui
