#pragma once

#include "database/connection.h"
#include "ui/common/staged_build.h"

#include <QGridLayout>
#include <QList>
#include <QString>
#include <QWidget>

#include <memory>

class QScrollArea;

// The scrolling grid of cards a card screen shows, and how a refresh refills it.
namespace ui {

// A frameless scroll area holding a grid of cards; the first `columns` columns
// share the width. Object names are set when given. Its rows are built a
// screenful at a time (a StagedBuild belongs to the host).
struct CardGrid {
    QScrollArea* scroll = nullptr;
    QWidget* host = nullptr;
    QGridLayout* grid = nullptr;
};
CardGrid card_grid(QWidget* page, int columns, const QString& scroll_name = QString(),
                   const QString& host_name = QString());

// Empties the grid for a refresh and forgets its row stretches (and, when
// asked, its column stretches); rows still to be built are dropped.
void reset_grid(QGridLayout* grid, bool column_stretches = false);

// One muted line in place of the cards (nothing stored yet, or a read that
// failed: a message box would come back on every activation).
void show_grid_message(QGridLayout* grid, const QString& text, int column_span = 2, Qt::Alignment alignment = {});

// How tall a freshly built widget will stand: polished, at the height it asks for.
int built_height(QWidget* widget);

// How much taller the content stands as a grid's cells are built one at a
// time: a row's first cell adds its height and the spacing below it, each
// later one what it stands taller than the cells before it.
class RowGrowth {
public:
    explicit RowGrowth(int spacing) : m_spacing(spacing) {}
    int add(bool starts_row, int height) {
        if (starts_row)
            m_tallest = 0;
        const int added = qMax(0, height - m_tallest);
        m_tallest = qMax(m_tallest, height);
        return added + (starts_row ? m_spacing : 0);
    }

private:
    int m_spacing = 0;
    int m_tallest = 0;
};

// Runs a grid's rows through the StagedBuild of its host (all at once when it has none).
void run_staged(QGridLayout* grid, QList<StagedBuild::Step> steps);

// One card per record, two to a row in record order; the row below the last
// takes the spare height. `make_card(record, host)` builds and connects a card;
// it is kept for rows built later (see StagedBuild), so it holds copies of
// what it needs, not references to the refresh's locals.
template <typename MakeCard> void fill_card_grid(QGridLayout* grid, const db::Records& records, MakeCard make_card) {
    grid->setRowStretch(static_cast<int>((records.size() + 1) / 2), 1);
    QList<StagedBuild::Step> steps;
    steps.reserve(records.size());
    // A card a step.
    auto growth = std::make_shared<RowGrowth>(grid->verticalSpacing());
    for (qsizetype index = 0; index < records.size(); ++index) {
        steps.append([grid, records, make_card, index, growth] {
            QWidget* card = make_card(records.at(index), grid->parentWidget());
            grid->addWidget(card, static_cast<int>(index / 2), static_cast<int>(index % 2));
            return growth->add(index % 2 == 0, built_height(card));
        });
    }
    run_staged(grid, std::move(steps));
}

// The cards of one type in the grid, in grid order (cards a refresh took out
// are not counted); rows still to be built are built first.
template <typename Card> QList<Card*> grid_cards(const QGridLayout* grid) {
    if (StagedBuild* staged = StagedBuild::of(grid->parentWidget()))
        staged->finish();
    QList<Card*> found;
    for (int i = 0; i < grid->count(); ++i) {
        if (auto* card = qobject_cast<Card*>(grid->itemAt(i)->widget()))
            found.append(card);
    }
    return found;
}

} // namespace ui
