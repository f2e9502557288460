/*
 * Raises the given height to what the width requires before the base class places the items.
 */
#include "ui/common/column_layout.h"

namespace ui {

void ColumnLayout::setGeometry(const QRect& rect) {
    QRect laid = rect;
    if (hasHeightForWidth()) {
        const int needed = heightForWidth(rect.width());
        if (needed > laid.height())
            laid.setHeight(needed);
    }
    RememberingVBox::setGeometry(laid);
}

} // namespace ui
