/*
 * Shows the room-temperature items as a grid of cards under three summary counts, and opens the
 * dialogs that change them. Data takes one path: refresh may be postponed, then read_and_show
 * reads items, schedules and completion logs, and rebuild replaces the cards only if that data or
 * the day differs from what is shown. Cards do not touch the store; they send their record by
 * signal to the widget, which runs the dialog or deletion and refreshes after a change. The reads
 * come before any change to the screen, so a failed one leaves the old cards standing.
 */
#include "ui/inventory/room_temp_widget.h"

#include "clock.h"
#include "database/database.h"
#include "styles.h"
#include "ui/common/record_values.h"
#include "ui/common/screen_styles.h"
#include "ui/common/page_parts.h"
#include "ui/common/card_grid.h"
#include "ui/common/card_parts.h"
#include "ui/common/user_actions.h"
#include "formats/numbers.h"
#include "rules/run_out_forecast.h"
#include "ui/common/summary_card.h"
#include "ui/common/prompts.h"
#include "ui/inventory/room_temp_dialog.h"
#include "ui/inventory/supplies_stock.h"
#include "ui/common/read_failure.h"
#include "ui/common/refresh_hold.h"
#include "ui/common/scroll_keeper.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <exception>

namespace ui {

namespace {

// The name in this style is the same one RoomTempCard passes to card_layout; the two must stay
// equal for the card rules to apply.
const QString SCREEN_STYLE = card_screen_style(QStringLiteral("RoomTempCard"));

// How many of the newest completion records count towards the cards.
constexpr int COMPLETION_WINDOW = 500;

QLabel* muted(const QString& text, QWidget* parent) {
    return text_label(text, QStringLiteral("MutedText"), parent);
}

QString item_name(const db::Record& item) {
    return item.value(key("name")).toString();
}

} // namespace

// Matches parts of words without regard to case, and the first hit wins. "Injectable medication"
// therefore gets the syringe and not the pill, and a category that fits no test, an empty one
// included, gets the sparkle.
QString room_temp_icon(const QString& category) {
    const QString c = category.toLower();
    if (c.contains(QStringLiteral("injectable")) || c.contains(QStringLiteral("peptide")))
        return QStringLiteral("💉");
    if (c.contains(QStringLiteral("med")))
        return QStringLiteral("💊");
    if (c.contains(QStringLiteral("vitamin")) || c.contains(QStringLiteral("supplement")))
        return QStringLiteral("🌿");
    return QStringLiteral("✨");
}

// Builds the card from top to bottom, adding the optional lines only when there is something to
// show. The pointers of lines left out stay null, so users of history_label must check for that.
RoomTempCard::RoomTempCard(const db::Record& item, int completed, const std::optional<rules::RunOutForecast>& forecast,
                           QWidget* parent)
    : QFrame(parent), m_item(item) {
    auto* layout = card_layout(this, QStringLiteral("RoomTempCard"), 220, 8);
    // The display_ values win over the item's own columns, which serve as the fallback when those
    // are empty. A category missing from both reads "Injectable".
    const QString name = text_or(item.value(key("display_name")), item_name(item));
    const QString category = text_or(item.value(key("display_category")),
                                     text_or(item.value(key("category")), QStringLiteral("Injectable")));
    const QString supplier = text_or(item.value(key("display_supplier")), item.value(key("supplier")).toString());

    layout->addWidget(
        text_label(room_temp_icon(category) + QLatin1Char(' ') + name, QStringLiteral("SectionTitle"), this));
    layout->addWidget(muted(category_line(category, item), this));

    QString stock = stock_line(item);
    // Without a strength above 0 there is no full amount to compare with, so the open bottle's
    // line is left out.
    if (formats::safe_float(item.value(key("original_strength_mg"))) > 0)
        stock += QStringLiteral("\nActive: %1 / %2")
                     .arg(formats::amount_text(item.value(key("remaining_mg")), QStringLiteral("mg")),
                          formats::amount_text(item.value(key("original_strength_mg")), QStringLiteral("mg")));
    m_stock = text_label(stock, QStringLiteral("CardTitle"), this);
    layout->addWidget(m_stock);
    layout->addWidget(muted(supplier_lines(supplier, item), this));

    if (completed > 0) {
        m_history = new QLabel(
            QStringLiteral("✅ %1 completed").arg(formats::counted(completed, QStringLiteral("bottle"))), this);
        // Static, so the themed text is worked out once, by the first card that has a history, and
        // shared by later ones.
        static const QString history_style = themed("color: {taken}; font-size: 11px;");
        m_history->setStyleSheet(history_style);
        layout->addWidget(m_history);
    }

    // No label comes back when there is nothing to forecast, and the card then has no such line.
    if (QLabel* lasts = forecast_label(forecast, this))
        layout->addWidget(lasts);

    const StockCardTail tail = add_stock_card_tail(layout, this, item);
    m_status = tail.status;
    // The slots behind these two signals can refresh the screen, which rebuilds the grid this card
    // sits in. A receiver should not count on the card outliving its own click.
    emit_copy_on_click(tail.edit, this, m_item, &RoomTempCard::edit_requested);
    emit_copy_on_click(tail.remove, this, m_item, &RoomTempCard::delete_requested);
}

RoomTempWidget::RoomTempWidget(QWidget* parent) : QWidget(parent) {
    setStyleSheet(SCREEN_STYLE);
    auto* layout = page_layout(this);
    const PageHeader header = page_header(
        this, QStringLiteral("🌡️ Room Temp Items"),
        QStringLiteral("Track room-temperature injectables, medications, vitamins, and supplements like Lipo-C. Each "
                       "item links to an injectable record."),
        QStringLiteral("➕ Add Item"), QStringLiteral("AddRoomTempButton"));
    layout->addLayout(header.row);
    connect(header.button, &QPushButton::clicked, this, &RoomTempWidget::add_item);

    m_items_card = new SummaryCard(QStringLiteral("Items"), 0, this);
    m_low_card = new SummaryCard(QStringLiteral("Low Stock"), 0, this);
    m_expiring_card = new SummaryCard(QStringLiteral("Expiring/Expired"), 0, this);
    layout->addLayout(summary_row({m_items_card, m_low_card, m_expiring_card}));

    const CardGrid grid = card_grid(this, 2, QStringLiteral("RoomTempScroll"), QStringLiteral("RoomTempGrid"));
    m_scroll = grid.scroll;
    m_grid = grid.grid;
    layout->addWidget(m_scroll, 1);
    // Must come last: it fills the summary cards and the grid created above.
    refresh();
}

QList<RoomTempCard*> RoomTempWidget::cards() const {
    return grid_cards<RoomTempCard>(m_grid);
}

// A postponed refresh hands over a call to itself, so it goes through the same check again when it
// is run later. Otherwise read_or_keep runs the read and deals with what it throws.
void RoomTempWidget::refresh() {
    if (postpone_refresh(this, [this] { refresh(); }))
        return;
    read_or_keep(this, m_memo, [this] { read_and_show(); });
}

void RoomTempWidget::read_and_show() {
    // The cheap way out: with nothing moved since the last read, the queries below are skipped.
    if (m_memo.unmoved())
        return;
    const db::Records items = db::get_room_temp_items();
    const db::Records schedules = db::get_schedules();
    // Counts log rows per supply_id: three rows for item 7 give completed[7] = 3. Items without a
    // row in the window have no entry at all, and bottles finished before it are not counted.
    QHash<qint64, int> completed;
    for (const db::Record& log : db::get_supply_completion_logs(COMPLETION_WINDOW))
        ++completed[log.value(key("supply_id")).toLongLong()];
    // Today's date is part of the comparison because expiry and run-out texts depend on it. The
    // cards are thus rebuilt on a new day even if no row changed.
    if (same_as_shown(m_shown, std::tuple(items, completed, schedules, tvx::today())))
        return;
    // A named local, so that it lives until rebuild has finished and the scroll position is kept
    // across the change of cards.
    const ScrollKeeper keep(m_scroll);
    rebuild(items, completed, schedules);
}

// Empties the grid first, then sets the counts, then adds cards. The counts are set before the
// early return for an empty list, so deleting the last item brings them back to 0.
void RoomTempWidget::rebuild(const db::Records& items, const QHash<qint64, int>& completed,
                             const db::Records& schedules) {
    reset_grid(m_grid);
    int low = 0;
    int expiring = 0;
    // The two counts are independent: an item that is both low and expired adds one to each.
    for (const db::Record& item : items) {
        low += is_low_stock(item) ? 1 : 0;
        expiring += is_expiring_or_expired(item) ? 1 : 0;
    }
    m_items_card->set_value(items.size());
    m_low_card->set_value(low);
    m_expiring_card->set_value(expiring);

    if (items.isEmpty()) {
        show_grid_message(m_grid, QStringLiteral("No room temp items yet. Click ➕ Add Item to get started."));
        return;
    }
    const QDate today = tvx::today();
    fill_card_grid(m_grid, items, [this, completed, schedules, today](const db::Record& item, QWidget* host) {
        // value() gives 0 for an item without completions and adds no entry to the hash; the card
        // then shows no history line.
        auto* card = new RoomTempCard(item, completed.value(item.value(key("id")).toLongLong()),
                                      rules::room_temp_forecast(item, schedules, today), host);
        connect(card, &RoomTempCard::edit_requested, this, &RoomTempWidget::edit_item);
        connect(card, &RoomTempCard::delete_requested, this, &RoomTempWidget::delete_item);
        return card;
    });
}

// The empty record is what puts the dialog into its adding mode. A cancelled dialog changes
// nothing, so no refresh follows.
void RoomTempWidget::add_item() {
    if (run_dialog<RoomTempDialog>({}, this))
        refresh();
}

void RoomTempWidget::edit_item(const db::Record& item) {
    if (run_dialog<RoomTempDialog>(item, this))
        refresh();
}

// The id is taken out first, so the deletion works from a plain number and not from the record
// passed in. The refresh is skipped if the user declines or the deletion fails.
void RoomTempWidget::delete_item(const db::Record& item) {
    const qint64 id = item.value(key("id")).toLongLong();
    if (ask_and_run(this, QStringLiteral("Delete item?"),
                    QStringLiteral("Delete %1 from Room Temp Items?").arg(item_name(item)),
                    QStringLiteral("Could not delete item"), [id] { db::delete_supply_item(id); }))
        refresh();
}

} // namespace ui
