/*
 * Prepares a bare dialog and installs a column layout in it; the dialog owns that layout, so
 * callers only add to the returned pointer, and the dialog passed in must not have a layout
 * already.
 */
#include "ui/first_run/first_run_dialog.h"

#include <QDialog>
#include <QVBoxLayout>

namespace ui {

QVBoxLayout* start_first_run_dialog(QDialog* dialog, const QString& object_name, const QString& title,
                                    const QSize& minimum, const QSize& size, const QString& style, int spacing) {
    dialog->setObjectName(object_name);
    dialog->setWindowTitle(title);
    dialog->setModal(true);
    dialog->setMinimumSize(minimum);
    dialog->resize(size);
    dialog->setStyleSheet(style);
    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(24, 22, 24, 20);
    layout->setSpacing(spacing);
    return layout;
}

} // namespace ui
