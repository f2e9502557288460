#pragma once

#include <QSize>
#include <QString>

class QDialog;
class QVBoxLayout;

namespace ui {

// What the disclaimer and the welcome screen set up alike: name, title,
// modality, sizes and style, and one column at the margins both use.
QVBoxLayout* start_first_run_dialog(QDialog* dialog, const QString& object_name, const QString& title,
                                    const QSize& minimum, const QSize& size, const QString& style, int spacing);

} // namespace ui
