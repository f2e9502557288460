#pragma once

#include <QMargins>
#include <QString>

class QFrame;
class QVBoxLayout;

namespace ui {

// Names the frame and gives it a vertical layout with those margins and spacing.
QVBoxLayout* framed_layout(QFrame* frame, const QString& object_name, const QMargins& margins, int spacing);

// The same, headed by a "SectionTitle" over a wrapped "MutedText" subtitle, as
// the workspace pages and the set-up pages show them; the rest goes below.
QVBoxLayout* titled_frame(QFrame* frame, const QString& object_name, const QString& title, const QString& subtitle,
                          const QMargins& margins, int spacing);

} // namespace ui
