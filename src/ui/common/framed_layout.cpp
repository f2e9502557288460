/*
 * Gives a frame its object name and a vertical layout, optionally headed by two labels, and
 * returns the layout so the caller can add rows beneath.
 */
#include "ui/common/framed_layout.h"

#include <QFrame>
#include <QLabel>
#include <QVBoxLayout>

namespace ui {

QVBoxLayout* framed_layout(QFrame* frame, const QString& object_name, const QMargins& margins, int spacing) {
    frame->setObjectName(object_name);
    // Built with the frame as parent, the layout is installed on it and owned by it; the frame
    // must not have a layout yet, as Qt refuses a second.
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(margins);
    layout->setSpacing(spacing);
    return layout;
}

QVBoxLayout* titled_frame(QFrame* frame, const QString& object_name, const QString& title, const QString& subtitle,
                          const QMargins& margins, int spacing) {
    QVBoxLayout* layout = framed_layout(frame, object_name, margins, spacing);
    auto* title_label = new QLabel(title, frame);
    title_label->setObjectName(QStringLiteral("SectionTitle"));
    auto* subtitle_label = new QLabel(subtitle, frame);
    subtitle_label->setObjectName(QStringLiteral("MutedText"));
    subtitle_label->setWordWrap(true);
    layout->addWidget(title_label);
    layout->addWidget(subtitle_label);
    return layout;
}

} // namespace ui
