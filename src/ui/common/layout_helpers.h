#pragma once

#include <QString>

class QFrame;
class QLayout;
class QWidget;

// Small layout chores every screen shares.
namespace ui {

// Empties a layout; widgets are scheduled for deletion, nested layouts cleared too.
void clear_layout(QLayout* layout);

// An empty frame with the given object name.
QFrame* card(const QString& object_name, QWidget* parent = nullptr);

// A widget that is shown asks to be painted by a posted event of its own,
// which comes after the window's paint request of the same frame: widgets
// just built or shown would be painted twice, every emoji text shaped twice.
// Called once they are in, it gathers their requests into that one paint.
// (Their layout is left to its own posted request: laying out at once, before
// a staged build has put in the rest, would pull a scrolled view back.)
void gather_paint_requests();

} // namespace ui
