/*
 * Builds a page that lists peptides under the goals in tvx::GOAL_CATEGORIES, one card per goal and
 * one chip per peptide. The page creates a single add handler and hands it down through the cards
 * to the chips, so a click on a chip ends in handle_add with that chip's name. Cards are made in
 * stages by the builder given to finish_staged, and goal_cards completes the build before it
 * returns the list. The content is fixed, so apart from the add prompt the page has nothing to
 * reload.
 */
#include "ui/library/peptides_by_goals_widget.h"

#include "styles.h"
#include "ui/common/page_parts.h"
#include "ui/common/card_parts.h"
#include "ui/library/library_common.h"
#include "ui/library/peptide_add_helper.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace ui {

namespace {

const QString SCREEN_STYLE = themed(R"(
QFrame#GoalCard { background-color: {card}; border: 1px solid {border}; border-radius: 18px; }
QFrame#GoalCard QLabel { background: transparent; }
QLabel#GoalTitle { color: {bright}; font-size: 17px; font-weight: 800; }
QLabel#GoalDesc { color: {goal_text}; font-size: 13px; }
QFrame#PeptideChip { background-color: {raised}; border: 1px solid {button_border}; border-radius: 12px; }
QFrame#PeptideChip:hover { border: 1px solid {accent}; }
QLabel#ChipName { color: {bright}; font-size: 14px; font-weight: bold; }
QLabel#ChipNote { color: {muted}; font-size: 12px; }
QScrollArea { border: none; }
)") + add_entry_button_style(QStringLiteral("AddChipBtn"));

} // namespace

PeptideGoalChip::PeptideGoalChip(const QString& name, const QString& note, AddHandler on_add, QWidget* parent)
    : QFrame(parent), m_name(name) {
    setObjectName(QStringLiteral("PeptideChip"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 10, 10, 10);
    layout->setSpacing(8);
    auto* column = new QVBoxLayout();
    column->setSpacing(4);
    column->addWidget(text_label(name, QStringLiteral("ChipName"), this));
    if (!note.isEmpty())
        column->addWidget(text_label(note, QStringLiteral("ChipNote"), this));
    // Takes up spare height below the text, so name and note stay at the top when a longer
    // neighbour makes the row taller.
    column->addStretch(1);
    layout->addLayout(column, 1);

    m_add = add_entry_button(name, QStringLiteral("AddChipBtn"), 32, this);
    layout->addWidget(m_add, 0, Qt::AlignTop);
    // The handler gets a temporary copy of the name, which lives until the call returns even if
    // the chip does not. With the chip as context object, the connection ends when the chip is
    // destroyed.
    connect(m_add, &QPushButton::clicked, this, [this, on_add] { on_add(QString(m_name)); });
}

GoalCategoryCard::GoalCategoryCard(const tvx::GoalCategory& goal, const PeptideGoalChip::AddHandler& on_add,
                                   QWidget* parent)
    : QFrame(parent) {
    setObjectName(QStringLiteral("GoalCard"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 16, 18, 18);
    layout->setSpacing(8);
    layout->addWidget(text_label(goal.icon + QStringLiteral("  ") + goal.name, QStringLiteral("GoalTitle"), this));
    layout->addWidget(text_label(goal.description, QStringLiteral("GoalDesc"), this));
    auto* grid = new QGridLayout();
    grid->setSpacing(10);
    // Equal stretch shares the width evenly among the columns, whatever the length of the names in
    // them.
    for (int column = 0; column < CHIP_COLUMNS; ++column)
        grid->setColumnStretch(column, 1);
    int index = 0;
    for (const tvx::GoalPeptide& peptide : goal.peptides) {
        auto* chip = new PeptideGoalChip(peptide.name, peptide.note, on_add, this);
        // Fills row by row: with three columns, index 4 gives row 4 / 3 = 1 and column 4 % 3 = 1,
        // the middle of the second row.
        grid->addWidget(chip, index / CHIP_COLUMNS, index % CHIP_COLUMNS);
        m_chips.append(chip);
        ++index;
    }
    layout->addLayout(grid);
}

PeptidesByGoalsWidget::PeptidesByGoalsWidget(QWidget* parent) : QWidget(parent) {
    setStyleSheet(SCREEN_STYLE);
    QVBoxLayout* layout = page_layout(this);
    layout->setSpacing(12);
    layout->addWidget(text_label(QStringLiteral("🎯 Peptides by Goal"), QStringLiteral("AppTitle"), this, false));
    layout->addWidget(text_label(
        QStringLiteral("Commonly-discussed peptides grouped by what people generally use them for. This is a general "
                       "reference for browsing, not medical advice — always independently verify anything before "
                       "acting on it. Use + on any peptide to add it to Inventory or your Watchlist."),
        QStringLiteral("Subtitle"), this));

    ScrollColumn goals = scroll_column(this, 14, QStringLiteral("goals_scroll"));
    layout->addWidget(goals.scroll, 1);
    const PeptideGoalChip::AddHandler add = [this](const QString& name) { handle_add(name); };
    QWidget* host = goals.host;
    // The builder can run after this constructor has returned, so it holds the handler and host by
    // value; references to these locals would dangle.
    m_staged = goals.finish_staged(static_cast<int>(tvx::GOAL_CATEGORIES.size()), [this, add, host](int index) {
        auto* card = new GoalCategoryCard(tvx::GOAL_CATEGORIES.at(index), add, host);
        m_cards.append(card);
        return card;
    });
}

const QList<GoalCategoryCard*>& PeptidesByGoalsWidget::goal_cards() const {
    // Runs the remaining builder calls, which append to m_cards, so even this const getter can
    // create widgets.
    m_staged->finish();
    return m_cards;
}

void PeptidesByGoalsWidget::handle_add(const QString& name) {
    // Any other outcome, including no result at all, emits nothing.
    if (prompt_add_peptide(name, this) == INVENTORY)
        Q_EMIT added_to_inventory();
}

} // namespace ui
