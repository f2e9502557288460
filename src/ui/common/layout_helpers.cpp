/*
 * Empties layouts recursively, makes named frames and delivers posted update requests early.
 */
#include "ui/common/layout_helpers.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFrame>
#include <QLayout>

namespace ui {

void clear_layout(QLayout* layout) {
    if (!layout)
        return;
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            // Deletion waits for the event loop, so without hiding the widget would linger on
            // screen until then.
            widget->hide();
            widget->deleteLater();
        } else if (QLayout* nested = item->layout()) {
            clear_layout(nested);
        }
        // For a nested layout the item is the layout itself, emptied just above.
        delete item;
    }
}

QFrame* card(const QString& object_name, QWidget* parent) {
    auto* frame = new QFrame(parent);
    frame->setObjectName(object_name);
    return frame;
}

void gather_paint_requests() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateLater);
}

} // namespace ui
