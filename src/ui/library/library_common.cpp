/*
 * Builds the widgets, style sheets and text rules that the library screens are put together from.
 * A screen takes a filter row and a scroll column, fills the column with cards, closes it with
 * finish() or finish_staged(), and asks LibraryFilter::matches() about an entry. The structs hold
 * plain pointers: widgets belong to the parent passed in, while a returned layout belongs to
 * nobody until the caller adds it to its own.
 */
#include "ui/library/library_common.h"

#include "styles.h"
#include "ui/common/screen_styles.h"
#include "ui/common/card_grid.h"
#include "ui/common/card_parts.h"
#include "ui/common/form_parts.h"
#include "ui/common/no_wheel_inputs.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace ui {

QString library_dialog_style() {
    static const QString sheet = themed(R"(
QDialog QPlainTextEdit {
    background-color: {input}; color: {text_soft}; border: 1px solid {border_raised}; border-radius: 8px; padding: 7px;
}
QDialog QPlainTextEdit:focus { border: 1px solid {accent}; }
QPushButton#InventoryBtn {
    background-color: {success_tint}; color: {success}; border: 1px solid {success}; font-weight: bold;
}
QPushButton#InventoryBtn:hover { background-color: {success_tint_hover}; }
QPushButton#WatchlistBtn {
    background-color: {accent_tint}; color: {accent}; border: 1px solid {accent}; font-weight: bold;
}
QPushButton#WatchlistBtn:hover { background-color: {accent_tint_hover}; }
QPushButton#AccentBtn {
    background-color: {primary}; color: {background}; border: none; font-weight: bold;
}
QPushButton#AccentBtn:hover { background-color: {primary_hover}; }
)");
    // The sheet goes last because, between rules of equal weight, Qt lets the later one win over
    // the inventory look.
    return inventory_dialog_style() + sheet;
}

QPushButton* add_entry_button(const QString& name, const QString& object_name, int size, QWidget* parent) {
    auto* button = card_button(QStringLiteral("➕"), object_name, parent);
    button->setFixedSize(size, size);
    const QString tip = QStringLiteral("Add %1 to Inventory or Watchlist").arg(name);
    button->setToolTip(tip);
    button->setAccessibleName(tip);
    return button;
}

QString add_entry_button_style(const QString& object_name) {
    static const QString sheet = themed(R"(
QPushButton#%1 {
    background-color: {control}; color: {success}; border: 1px solid {border_raised}; border-radius: 9px; padding: 0px;
    font-size: 14px;
}
QPushButton#%1:hover { border: 1px solid {accent}; background-color: {selection}; }
)");
    // The static sheet keeps its %1 marks; arg() fills both in a copy, so one template serves
    // several object names.
    return sheet.arg(object_name);
}

QString supply_text(const tvx::LibraryEntry& entry) {
    // Water for mixing is liquid too, but nobody injects it on its own.
    if (tvx::is_mixing_supply(entry))
        return QStringLiteral("Mixing water");
    return entry.supply_type == tvx::DRY_POWDER ? QStringLiteral("Dry powder / needs recon")
                                                : QStringLiteral("Ready to inject");
}

QSet<QString> folded_names(const db::Records& rows, const QString& field) {
    QSet<QString> names;
    // Rows that fold to the same key collapse into one. A name looked up in the set has to go
    // through tvx::library_key() first.
    for (const db::Record& row : rows)
        names.insert(tvx::library_key(row.value(field).toString()));
    return names;
}

bool LibraryFilter::matches(const tvx::LibraryEntry& entry) const {
    // Blanks around the search text do not count: "  Heal " looks for "heal", and a box of blanks
    // lets each entry through on text.
    const QString wanted = search->text().trimmed().toLower();
    const QString category_wanted = category->currentText();
    const bool text_ok =
        wanted.isEmpty() || entry.name.toLower().contains(wanted) || entry.benefit_tag.toLower().contains(wanted);
    // The prefix test is case-sensitive, unlike the text search above.
    return text_ok && (category_wanted == ALL_CATEGORIES || entry.category.startsWith(category_wanted));
}

LibraryFilter library_filter_row(QWidget* parent) {
    LibraryFilter filter;
    filter.row = new QHBoxLayout();
    filter.search =
        line_field(QStringLiteral("library_search"), QStringLiteral("🔍  Search by name or benefit..."), parent);
    filter.search->setAccessibleName(QStringLiteral("Search by name or benefit"));
    filter.search->setClearButtonEnabled(true);
    filter.category = new NoWheelComboBox(parent);
    filter.category->setObjectName(QStringLiteral("library_category"));
    filter.category->setAccessibleName(QStringLiteral("Category"));
    filter.category->addItem(ALL_CATEGORIES);
    filter.category->addItems(tvx::LIBRARY_CATEGORIES);
    filter.row->addWidget(filter.search, 2);
    filter.row->addWidget(filter.category, 1);
    return filter;
}

// Call it once, after the cards: a widget added later with addWidget() would land below the
// stretch. The stretch takes the spare height, so a few cards stay at the top.
void ScrollColumn::finish() {
    column->addStretch(1);
    scroll->setWidget(host);
}

StagedBuild* ScrollColumn::finish_staged(int count, std::function<QWidget*(int)> make) {
    // The stretch has to be in place before the first step runs, because the steps count back from
    // it.
    finish();
    auto* staged = new StagedBuild(scroll);
    QList<StagedBuild::Step> steps;
    steps.reserve(count);
    // The steps may run after this ScrollColumn is gone, so they capture the layout pointer and a
    // copy of `make`, not `this`. Whatever `make` refers to must live as long as the steps.
    QVBoxLayout* cards = column;
    for (int index = 0; index < count; ++index) {
        steps.append([cards, make, index] {
            QWidget* card = make(index);
            // The stretch is the last item, so the card goes just before it: with 3 cards in,
            // count() is 4 and the new card gets position 3.
            cards->insertWidget(cards->count() - 1, card);
            // A hidden card takes no room and reports 0; a shown one reports its height plus the
            // gap.
            return card->isHidden() ? 0 : built_height(card) + cards->spacing();
        });
    }
    staged->start(std::move(steps));
    return staged;
}

ScrollColumn scroll_column(QWidget* parent, int spacing, const QString& scroll_name) {
    ScrollColumn parts;
    parts.scroll = new QScrollArea(parent);
    if (!scroll_name.isEmpty())
        parts.scroll->setObjectName(scroll_name);
    parts.scroll->setFrameShape(QFrame::NoFrame);
    parts.scroll->setWidgetResizable(true);
    parts.host = new QWidget(parts.scroll);
    parts.column = new QVBoxLayout(parts.host);
    // Room between the cards and the scroll bar.
    parts.column->setContentsMargins(0, 0, 6, 0);
    parts.column->setSpacing(spacing);
    return parts;
}

// The caller may append further lines to the column, as LibraryItemCard does with the supply text.
QVBoxLayout* entry_text_column(const tvx::LibraryEntry& entry, const QString& icon, QWidget* parent) {
    auto* column = new QVBoxLayout();
    column->setSpacing(2);
    column->addWidget(text_label(icon + QStringLiteral("  ") + entry.name, QStringLiteral("LibraryName"), parent));
    column->addWidget(text_label(entry.category, QStringLiteral("LibraryCategory"), parent));
    column->addWidget(text_label(entry.benefit_tag, QStringLiteral("LibraryBenefit"), parent));
    return column;
}

} // namespace ui
