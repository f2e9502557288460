/*
 * Builds the scrolling grid for cards, empties it and fills it again. card_grid() creates a
 * StagedBuild without returning it; reset_grid() and run_staged() look it up through the grid's
 * parent widget, so callers pass only the grid. A refill needs reset_grid() first, as the filling
 * functions do not clear old cells.
 */
#include "ui/common/card_grid.h"

#include "ui/common/card_parts.h"
#include "ui/common/layout_helpers.h"

#include <QFrame>
#include <QLabel>
#include <QScrollArea>

namespace ui {

CardGrid card_grid(QWidget* page, int columns, const QString& scroll_name, const QString& host_name) {
    CardGrid parts;
    parts.scroll = new QScrollArea(page);
    if (!scroll_name.isEmpty())
        parts.scroll->setObjectName(scroll_name);
    parts.scroll->setFrameShape(QFrame::NoFrame);
    parts.scroll->setWidgetResizable(true);
    parts.host = new QWidget(parts.scroll);
    if (!host_name.isEmpty())
        parts.host->setObjectName(host_name);
    parts.grid = new QGridLayout(parts.host);
    parts.grid->setContentsMargins(0, 0, 0, 0);
    parts.grid->setSpacing(14);
    for (int column = 0; column < columns; ++column)
        parts.grid->setColumnStretch(column, 1);
    parts.scroll->setWidget(parts.host);
    new StagedBuild(parts.scroll);
    return parts;
}

void reset_grid(QGridLayout* grid, bool column_stretches) {
    // Pending steps go first, or one could still add an old card to the emptied grid.
    if (StagedBuild* staged = StagedBuild::of(grid->parentWidget()))
        staged->start({});
    clear_layout(grid);
    // QGridLayout keeps its stretches when emptied. Five records put the stretch on row 3, nine on
    // row 5; a leftover on row 3 would take a share of the spare height.
    for (int row = 0; row < grid->rowCount(); ++row)
        grid->setRowStretch(row, 0);
    if (!column_stretches)
        return;
    for (int column = 0; column < grid->columnCount(); ++column)
        grid->setColumnStretch(column, 0);
}

int built_height(QWidget* widget) {
    // Polishing applies the style sheet, whose fonts and padding change the size hint.
    widget->ensurePolished();
    return widget->sizeHint().height();
}

void run_staged(QGridLayout* grid, QList<StagedBuild::Step> steps) {
    if (StagedBuild* staged = StagedBuild::of(grid->parentWidget())) {
        staged->start(std::move(steps));
        return;
    }
    for (const StagedBuild::Step& step : std::as_const(steps))
        step();
}

void show_grid_message(QGridLayout* grid, const QString& text, int column_span, Qt::Alignment alignment) {
    grid->addWidget(text_label(text, QStringLiteral("MutedText"), grid->parentWidget()), 0, 0, 1, column_span,
                    alignment);
    // The empty row below takes the spare height and keeps the message at the top.
    grid->setRowStretch(1, 1);
}

} // namespace ui
