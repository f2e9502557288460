#pragma once

#include "database/connection.h"

#include <QGridLayout>
#include <QList>
#include <QString>
#include <QWidget>

class QScrollArea;

// The scrolling grid of cards a card screen shows, and how a refresh refills it.
namespace ui {

// A frameless scroll area holding a grid of cards; the first `columns` columns
// share the width. Object names are set when given.
struct CardGrid {
    QScrollArea* scroll = nullptr;
    QWidget* host = nullptr;
    QGridLayout* grid = nullptr;
};
CardGrid card_grid(QWidget* page, int columns, const QString& scroll_name = QString(),
                   const QString& host_name = QString());

// Empties the grid for a refresh and forgets its row stretches (and, when asked, its column stretches).
void reset_grid(QGridLayout* grid, bool column_stretches = false);

// One muted line in place of the cards (nothing stored yet, or a read that
// failed: a message box would come back on every activation).
void show_grid_message(QGridLayout* grid, const QString& text, int column_span = 2, Qt::Alignment alignment = {});

// One card per record, two to a row in record order; the row below the last
// takes the spare height. `make_card(record, host)` builds and connects a card.
template <typename MakeCard> void fill_card_grid(QGridLayout* grid, const db::Records& records, MakeCard make_card) {
    int index = 0;
    for (const db::Record& record : records) {
        grid->addWidget(make_card(record, grid->parentWidget()), index / 2, index % 2);
        ++index;
    }
    grid->setRowStretch((index + 1) / 2, 1);
}

// The cards of one type in the grid, in grid order (cards a refresh took out are not counted).
template <typename Card> QList<Card*> grid_cards(const QGridLayout* grid) {
    QList<Card*> found;
    for (int i = 0; i < grid->count(); ++i) {
        if (auto* card = qobject_cast<Card*>(grid->itemAt(i)->widget()))
            found.append(card);
    }
    return found;
}

} // namespace ui
