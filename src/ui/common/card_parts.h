#pragma once

#include "database/connection.h"

#include <QList>
#include <QObject>
#include <QPushButton>
#include <QString>

class QFrame;
class QHBoxLayout;
class QLabel;
class QVBoxLayout;
class QWidget;

// The pieces of one card: its layout, its labels and buttons, its buttons' signals.
namespace ui {

// A label with an object name from the theme (SectionTitle, MutedText, ...).
QLabel* text_label(const QString& text, const QString& object_name, QWidget* parent, bool wrap = true);

// Names the card and gives it the card layout (16 px margins).
QVBoxLayout* card_layout(QFrame* card, const QString& object_name, int minimum_height, int spacing);

QPushButton* card_button(const QString& text, const QString& object_name, QWidget* parent);

// The card's buttons side by side, 8 px apart, optionally pushed to the left.
QHBoxLayout* card_button_row(const QList<QPushButton*>& buttons, bool trailing_stretch = true);

// Emits `signal` with a copy of `record` when the button is clicked. The copy
// matters: the handlers refresh the screen, which may delete the card (and the
// record it holds) while they still read it.
template <typename Card>
void emit_copy_on_click(QPushButton* button, Card* card, const db::Record& record,
                        void (Card::*signal)(const db::Record&)) {
    QObject::connect(button, &QPushButton::clicked, card, [card, &record, signal] {
        const db::Record copy = record;
        Q_EMIT(card->*signal)(copy);
    });
}

} // namespace ui
