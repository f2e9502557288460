/*
 * Shows the gear rows as a two-column grid of cards under a header with an add button and two
 * counts, Items and Low Stock. Adding, editing and deleting run a dialog or a prompt first and
 * call refresh() when it reports success. refresh() may be postponed; otherwise it leads to
 * read_and_show(), which reads the rows and calls rebuild() when the rows or the day differ from
 * what is on screen. Cards change nothing themselves: they emit their record, and the widget does
 * the work.
 */
#include "ui/inventory/supplies_widget.h"

#include "clock.h"
#include "database/database.h"
#include "ui/common/record_values.h"
#include "ui/common/screen_styles.h"
#include "ui/common/page_parts.h"
#include "ui/common/card_grid.h"
#include "ui/common/card_parts.h"
#include "ui/common/user_actions.h"
#include "ui/common/summary_card.h"
#include "ui/common/prompts.h"
#include "ui/inventory/supplies_dialog.h"
#include "ui/inventory/supplies_stock.h"
#include "ui/common/read_failure.h"
#include "ui/common/refresh_hold.h"
#include "ui/common/scroll_keeper.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <exception>

namespace ui {

namespace {

const QString SCREEN_STYLE = card_screen_style(QStringLiteral("SupplyCard"));

QLabel* muted(const QString& text, QWidget* parent) {
    return text_label(text, QStringLiteral("MutedText"), parent);
}

} // namespace

SupplyCard::SupplyCard(const db::Record& supply, QWidget* parent) : QFrame(parent), m_supply(supply) {
    auto* layout = card_layout(this, QStringLiteral("SupplyCard"), 190, 8);
    // The category decides the icon by a case-insensitive search for "supply". A row without a
    // category falls back to "Supply" and so gets 📦, while "Syringes" does not contain the word
    // and gets ✨.
    const QString category = text_or(supply.value(key("category")), QStringLiteral("Supply"));
    const QString icon =
        category.toLower().contains(QStringLiteral("supply")) ? QStringLiteral("📦") : QStringLiteral("✨");
    layout->addWidget(text_label(icon + QLatin1Char(' ') + supply.value(key("name")).toString(),
                                 QStringLiteral("SectionTitle"), this));
    layout->addWidget(muted(category_line(category, supply), this));
    layout->addWidget(text_label(stock_line(supply), QStringLiteral("CardTitle"), this));
    layout->addWidget(muted(supplier_lines(supply.value(key("supplier")).toString(), supply), this));
    const StockCardTail tail = add_stock_card_tail(layout, this, supply);
    m_status = tail.status;
    // Both buttons work from m_supply, the card's own member, because the constructor argument
    // belongs to the caller and may be gone by the time of a click.
    emit_copy_on_click(tail.edit, this, m_supply, &SupplyCard::edit_requested);
    emit_copy_on_click(tail.remove, this, m_supply, &SupplyCard::delete_requested);
}

SuppliesWidget::SuppliesWidget(QWidget* parent) : QWidget(parent) {
    setStyleSheet(SCREEN_STYLE);
    auto* layout = page_layout(this);
    const PageHeader header = page_header(this, QStringLiteral("📦 Supplies"),
                                          QStringLiteral("Track gear and disposables: syringes, BAC water, alcohol "
                                                         "wipes, and other non-consumable supplies."),
                                          QStringLiteral("➕ Add Item"), QStringLiteral("AddSupplyButton"));
    layout->addLayout(header.row);
    connect(header.button, &QPushButton::clicked, this, &SuppliesWidget::add_item);

    m_items_card = new SummaryCard(QStringLiteral("Items"), 0, this);
    m_low_card = new SummaryCard(QStringLiteral("Low Stock"), 0, this);
    layout->addLayout(summary_row({m_items_card, m_low_card}));

    const CardGrid grid = card_grid(this, 2, QStringLiteral("SuppliesScroll"), QStringLiteral("SuppliesGrid"));
    m_scroll = grid.scroll;
    m_grid = grid.grid;
    layout->addWidget(m_scroll, 1);
    // Has to come last: the refresh fills m_grid and both summary cards and needs m_scroll to keep
    // the position.
    refresh();
}

QList<SupplyCard*> SuppliesWidget::cards() const {
    return grid_cards<SupplyCard>(m_grid);
}

void SuppliesWidget::refresh() {
    // The lambda enters refresh() again from the top, so a postponed pass reads the rows as they
    // are by then, not as they were when it was put off.
    if (postpone_refresh(this, [this] { refresh(); }))
        return;
    read_or_keep(this, m_memo, [this] { read_and_show(); });
}

void SuppliesWidget::read_and_show() {
    // Tested ahead of the query, so that an unmoved memo costs no database read.
    if (m_memo.unmoved())
        return;
    const db::Records supplies = db::get_gear_supplies();
    // The day is compared along with the rows because the status texts count from it: "Expires in
    // 3 days" is out of date the next day although no row has changed.
    if (same_as_shown(m_shown, std::pair(supplies, tvx::today())))
        return;
    // Lives until the end of the function, so it spans both the emptying and the refilling of the
    // grid in rebuild().
    const ScrollKeeper keep(m_scroll);
    rebuild(supplies);
}

void SuppliesWidget::rebuild(const db::Records& supplies) {
    reset_grid(m_grid);
    // Counts rows at or below their reorder level: quantity 2 with a level of 5 counts, but
    // quantity 0 without a level does not, even though that card reads as out of stock.
    int low = 0;
    for (const db::Record& supply : supplies)
        low += is_low_stock(supply) ? 1 : 0;
    // Both counts are set before the return for an empty list, so deleting the last row brings
    // them down to 0.
    m_items_card->set_value(supplies.size());
    m_low_card->set_value(low);
    if (supplies.isEmpty()) {
        show_grid_message(m_grid, QStringLiteral("No supplies yet. Click ➕ Add Item to enter syringes, BAC water, "
                                                 "alcohol wipes, or other gear."));
        return;
    }
    fill_card_grid(m_grid, supplies, [this](const db::Record& supply, QWidget* host) {
        auto* card = new SupplyCard(supply, host);
        connect(card, &SupplyCard::edit_requested, this, &SuppliesWidget::edit_item);
        connect(card, &SupplyCard::delete_requested, this, &SuppliesWidget::delete_item);
        return card;
    });
}

void SuppliesWidget::add_item() {
    if (run_dialog<SupplyDialog>({}, this))
        refresh();
}

void SuppliesWidget::edit_item(const db::Record& supply) {
    if (run_dialog<SupplyDialog>(supply, this))
        refresh();
}

void SuppliesWidget::delete_item(const db::Record& supply) {
    // The id is taken out up front so that the delete lambda captures a plain number and does not
    // depend on the card's record.
    const qint64 id = supply.value(key("id")).toLongLong();
    if (ask_and_run(this, QStringLiteral("Delete item?"),
                    QStringLiteral("Delete %1 from Supplies?").arg(supply.value(key("name")).toString()),
                    QStringLiteral("Could not delete item"), [id] { db::delete_supply_item(id); }))
        refresh();
}

} // namespace ui
