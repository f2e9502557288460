#include "ui/common/card_parts.h"

#include "ui/common/button_row.h"
#include "ui/common/text_measure.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace ui {

QLabel* text_label(const QString& text, const QString& object_name, QWidget* parent, bool wrap) {
    // Cards are rebuilt with the same texts again and again: measure them once.
    auto* label = new TextLabel(text, parent);
    label->setObjectName(object_name);
    label->setWordWrap(wrap);
    return label;
}

QVBoxLayout* card_layout(QFrame* card, const QString& object_name, int minimum_height, int spacing) {
    card->setObjectName(object_name);
    card->setMinimumHeight(minimum_height);
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(spacing);
    return layout;
}

QPushButton* card_button(const QString& text, const QString& object_name, QWidget* parent) {
    auto* button = new TextButton(text, parent);
    button->setObjectName(object_name);
    return button;
}

QHBoxLayout* card_button_row(const QList<QPushButton*>& buttons, bool trailing_stretch) {
    // Stacked when the card is too narrow for the row, so that cards two to a
    // row still fit a small window instead of scrolling it sideways.
    auto* row = new ButtonRow();
    row->setSpacing(8);
    for (QPushButton* button : buttons)
        row->addWidget(button);
    if (trailing_stretch)
        row->addStretch(1);
    return row;
}

} // namespace ui
