#pragma once

#include <QString>

class QFrame;
class QLayout;
class QWidget;

// Two small layout chores every screen shares.
namespace ui {

// Empties a layout; widgets are scheduled for deletion, nested layouts cleared too.
void clear_layout(QLayout* layout);

// An empty frame with the given object name.
QFrame* card(const QString& object_name, QWidget* parent = nullptr);

} // namespace ui
