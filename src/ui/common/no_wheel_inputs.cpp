/*
 * Each handler marks the wheel event ignored and skips the base class, whose own handler would
 * step the value; Qt then offers the event to the parent widget.
 */
#include "ui/common/no_wheel_inputs.h"

#include <QWheelEvent>

namespace ui {

void NoWheelComboBox::wheelEvent(QWheelEvent* event) {
    event->ignore();
}
void NoWheelDateEdit::wheelEvent(QWheelEvent* event) {
    event->ignore();
}
void NoWheelSpinBox::wheelEvent(QWheelEvent* event) {
    event->ignore();
}
void NoWheelDoubleSpinBox::wheelEvent(QWheelEvent* event) {
    event->ignore();
}
void NoWheelTimeEdit::wheelEvent(QWheelEvent* event) {
    event->ignore();
}

} // namespace ui
