/*
 * Builds the fridge page from two store reads, the vials and the active schedules.
 * fridge_figures() turns one row into the numbers and texts shown for it, and both the summary
 * totals and the cards go through it. A card changes nothing in the store: its buttons emit
 * signals carrying the row, and the page answers by opening a dialog or calling the database, then
 * refreshing. refresh() may be put off; otherwise it runs read_and_show() under a guard for failed
 * reads, which leaves the screen alone when nothing has changed. Reads must stay ahead of the
 * first change to the grid, so that a failure leaves the old cards standing.
 */
#include "ui/inventory/fridge_widget.h"

#include "ui/common/clear_text_progress_bar.h"
#include "database/database.h"
#include "styles.h"
#include "formats/dates.h"
#include "formats/icons.h"
#include "formats/numbers.h"
#include "rules/run_out_forecast.h"
#include "rules/stock_state.h"
#include "ui/common/summary_card.h"
#include "ui/inventory/fridge_dialogs.h"
#include "ui/common/record_values.h"
#include "ui/common/screen_styles.h"
#include "ui/common/page_parts.h"
#include "ui/common/card_grid.h"
#include "ui/common/card_parts.h"
#include "ui/common/user_actions.h"
#include "ui/common/prompts.h"
#include "ui/common/run_out_forecast.h"
#include "clock.h"
#include "ui/common/read_failure.h"
#include "ui/common/refresh_hold.h"
#include "ui/common/scroll_keeper.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace ui {

namespace {

// The chunk's 7px radius is the bar's 8px less its 1px border, so the fill follows the inner edge
// of the frame. Change the three together.
const QString FRIDGE_STYLE = ui::card_screen_style(QStringLiteral("FridgeCard")) + themed(R"(
QPushButton:disabled {
    color: {disabled_fridge};
}
QProgressBar {
    border: 1px solid {border_raised};
    border-radius: 8px;
    text-align: center;
    height: 15px;
    background-color: {fridge_bar};
}
QProgressBar::chunk {
    background-color: {accent};
    border-radius: 7px;
}
)");

const QString BULLET = QStringLiteral("   •   ");

using ui::text_label;
using ui::text_or;

QString compound_name(const db::Record& vial) {
    return vial.value(QStringLiteral("peptide_name")).toString();
}

// Bottles on hand; an empty or zero count is one bottle.
int bottle_count(const db::Record& vial) {
    // The cast drops the fraction before the test below: 2.9 counts as 2, while 0.5 becomes 0 and
    // so one bottle. A negative count also reads as one.
    const int n = static_cast<int>(formats::safe_float(vial.value(QStringLiteral("quantity"))));
    return n <= 0 ? 1 : n;
}

// Both kinds of item share the same two date columns under different captions: mixed_date is
// "Mixed" or "Added/opened", and discard_date is "Discard" or "Review by". The figures must come
// from the same row as the vial, because the choice of layout and the discard text are taken from
// them.
QString details_text(const db::Record& vial, const FridgeFigures& f) {
    const QString supplier_line = QStringLiteral("🏭 ") +
                                  text_or(vial.value(QStringLiteral("supplier")), QStringLiteral("Supplier not set")) +
                                  BULLET + QStringLiteral("🔖 Lot: ") +
                                  text_or(vial.value(QStringLiteral("lot_number")), QStringLiteral("Not set"));
    const QString mixed = formats::pretty_date(vial.value(QStringLiteral("mixed_date")));
    if (f.reconstituted) {
        // Read as numbers because the liquid total is their sum: 1.5 ml BAC and 0.5 ml AA give 2
        // ml.
        const double bac = formats::safe_float(vial.value(QStringLiteral("bac_ml")));
        const double acetic = formats::safe_float(vial.value(QStringLiteral("acetic_ml")));
        const QString ml = QStringLiteral("ml");
        return QStringLiteral("💧 Liquid: %1%2BAC: %3%2AA: %4")
                   .arg(formats::amount_text(bac + acetic, ml), BULLET, formats::amount_text(bac, ml),
                        formats::amount_text(acetic, ml)) +
               QLatin1Char('\n') + QStringLiteral("📅 Mixed: ") + mixed + BULLET + QStringLiteral("Discard: ") +
               f.discard_text + QLatin1Char('\n') + supplier_line;
    }
    // The bottle count appears in this branch alone; a reconstituted vial shows its liquids
    // instead.
    const int bottles = bottle_count(vial);
    return QStringLiteral("🏷️ Type: ") +
           text_or(vial.value(QStringLiteral("inventory_type")), QStringLiteral("Inventory item")) + BULLET +
           QStringLiteral("📦 Qty: ") + formats::counted(bottles, QStringLiteral("bottle")) + QLatin1Char('\n') +
           QStringLiteral("📅 Added/opened: ") + mixed + BULLET + QStringLiteral("Review by: ") + f.discard_text +
           QLatin1Char('\n') + supplier_line;
}

} // namespace

QString FridgeFigures::unit() const {
    return reconstituted ? QStringLiteral("mg") : QStringLiteral("ml");
}

// The order of the tests decides which message wins, since one line is shown. Empty comes first
// because nothing remaining also gives a fill of 0, which would otherwise read as low. A discard
// warning then hides a low amount: at 10 percent with a warning set, the warning is what appears.
QString FridgeFigures::status_text() const {
    if (is_empty())
        return QStringLiteral("⚠️ Empty vial");
    if (!discard_warning.isEmpty())
        return discard_warning;
    // An item with no original amount has a fill of 0, so with something remaining and no discard
    // warning it lands here.
    if (fill_percent <= 20.0)
        return QStringLiteral("⚠️ Low remaining");
    if (!reconstituted)
        return QStringLiteral("✅ In fridge inventory");
    return QStringLiteral("✅ Active vial");
}

// Danger is tested before warning, so an expired vial at 10 percent gets the danger colour. An
// empty result tells the card to set no style at all.
QString FridgeFigures::status_colour() const {
    if (is_empty() || discard_state == QStringLiteral("expired"))
        return palette::DANGER.css();
    if (shown_percent <= 20 || discard_state == QStringLiteral("soon"))
        return palette::WARNING.css();
    return QString();
}

// Works from the row and today's date alone, so the page and a card can each call it for the same
// vial and get matching numbers on the same day.
FridgeFigures fridge_figures(const db::Record& vial) {
    FridgeFigures f;
    f.reconstituted = !db::is_ready_to_use(vial.value(QStringLiteral("requires_reconstitution")));
    // Despite the column names, these two amounts are ml when the item is not reconstituted;
    // unit() supplies the right one for display.
    f.original = formats::safe_float(vial.value(QStringLiteral("original_strength_mg")));
    f.remaining = formats::safe_float(vial.value(QStringLiteral("remaining_mg")));
    // 3 of 10 gives 30. The test on the original avoids a division by zero, and a missing or
    // negative original gives 0, which is_low() counts as low. The result is not capped here: 12
    // of 10 stays at 120.
    f.fill_percent = f.original > 0.0 ? f.remaining / f.original * 100.0 : 0.0;
    // Must run before the conversion to int below: std::clamp passes a NaN through, and casting
    // that to int is undefined. An overflowing division is also turned into 0 here.
    if (!std::isfinite(f.fill_percent))
        f.fill_percent = 0.0;
    // The bar's value is the number percent_text prints, so the two always agree.
    f.shown_percent = static_cast<int>(std::clamp(formats::round_half_even(f.fill_percent), 0.0, 100.0));
    const formats::DateStatus discard = formats::discard_status(vial.value(QStringLiteral("discard_date")));
    f.discard_state = discard.state;
    // The details give the date; the status line says once what it means.
    f.discard_text = formats::pretty_date(vial.value(QStringLiteral("discard_date")));
    f.discard_warning = rules::discard_warning(vial.value(QStringLiteral("discard_date")), tvx::today()).text;
    return f;
}

// Lays the card out once from the row; there is no update method, so changed data is shown by
// building a new card in FridgeWidget::read_and_show().
FridgeCard::FridgeCard(const db::Record& vial, const db::Records& schedules, QWidget* parent)
    : QFrame(parent), m_vial(vial) {
    const FridgeFigures f = fridge_figures(vial);
    auto* layout = ui::card_layout(this, QStringLiteral("FridgeCard"), 265, 9);

    const QString category = vial.value(QStringLiteral("category")).toString();
    layout->addWidget(text_label(formats::get_icon(category) + QLatin1Char(' ') + compound_name(vial),
                                 QStringLiteral("SectionTitle"), this));
    // The line under the title falls back from the label to the category and then to a fixed text.
    // Both are trimmed first, so a label of blanks counts as missing.
    QString label = vial.value(QStringLiteral("label")).toString().trimmed();
    if (label.isEmpty())
        label = category.trimmed().isEmpty() ? QStringLiteral("Mixed vial") : category.trimmed();
    layout->addWidget(text_label(label, QStringLiteral("MutedText"), this));

    m_amount = text_label(QStringLiteral("%1 Remaining: %2 / %3")
                              .arg(f.reconstituted ? QStringLiteral("💉") : QStringLiteral("💧"),
                                   formats::amount_text(vial.value(QStringLiteral("remaining_mg")), f.unit()),
                                   formats::amount_text(vial.value(QStringLiteral("original_strength_mg")), f.unit())),
                          QStringLiteral("CardTitle"), this);
    layout->addWidget(m_amount);

    // Dark text over the cyan fill, light over the rest.
    m_bar = new ui::ClearTextProgressBar(this);
    m_bar->setRange(0, 100);
    // QProgressBar ignores a value outside its range, so the limit already applied to
    // shown_percent matters: a vial holding 12 of 10 mg shows a full bar instead of an unset one.
    m_bar->setValue(f.shown_percent);
    m_bar->setFormat(formats::percent_text(f.fill_percent));
    m_bar->setTextVisible(true);
    m_bar->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_bar);
    m_forecast = ui::forecast_label(rules::fridge_vial_forecast(vial, schedules, tvx::today()), this);
    // With no forecast the pointer stays null and the card has no such line, so users of
    // forecast_label() must check it.
    if (m_forecast)
        layout->addWidget(m_forecast);

    m_details = text_label(details_text(vial, f), QStringLiteral("MutedText"), this);
    layout->addWidget(m_details);

    m_status = text_label(f.status_text(), QStringLiteral("CardTitle"), this);
    const QString colour = f.status_colour();
    if (!colour.isEmpty())
        m_status->setStyleSheet(QStringLiteral("color: %1;").arg(colour));
    layout->addWidget(m_status);
    layout->addStretch(1);

    // An inventory item keeps this button as a disabled caption, so the button row has the same
    // four places on each card. Logging needs a vial measured in mg with something left in it.
    auto* dose = ui::card_button(f.reconstituted ? QStringLiteral("💉 Log Dose") : QStringLiteral("Inventory Item"),
                                 QStringLiteral("LogDoseButton"), this);
    dose->setEnabled(f.reconstituted && !f.is_empty());
    auto* edit = ui::card_button(QStringLiteral("✏️ Edit"), QStringLiteral("EditButton"), this);
    auto* archive = ui::card_button(QStringLiteral("📁 Archive"), QStringLiteral("ArchiveButton"), this);
    auto* remove = ui::card_button(QStringLiteral("🗑️ Delete"), QStringLiteral("DeleteButton"), this);
    layout->addLayout(ui::card_button_row({dose, edit, archive, remove}, false));

    // The page's handlers finish with refresh(), which can clear the grid this card sits in while
    // its signal is still being delivered. They use the record before that call; keep to this
    // order in a new handler.
    ui::emit_copy_on_click(dose, this, m_vial, &FridgeCard::log_dose_requested);
    ui::emit_copy_on_click(edit, this, m_vial, &FridgeCard::edit_requested);
    ui::emit_copy_on_click(archive, this, m_vial, &FridgeCard::archive_requested);
    ui::emit_copy_on_click(remove, this, m_vial, &FridgeCard::delete_requested);
}

FridgeWidget::FridgeWidget(QWidget* parent) : QWidget(parent) {
    setStyleSheet(FRIDGE_STYLE);
    auto* root = ui::page_layout(this);

    // The title block and the summary row keep the page's own spacing here.
    const ui::PageHeader header = ui::page_header(
        this, QStringLiteral("🧊 Refrigerator"),
        QStringLiteral("Mixed and active vials live here. Track peptide doses plus fridge inventory like Bac Water and "
                       "Acetic Acid."),
        QStringLiteral("➕ Add Fridge Item"), QStringLiteral("AddFridgeItemButton"), -1);
    root->addLayout(header.row);
    connect(header.button, &QPushButton::clicked, this, &FridgeWidget::add_item);

    m_count_card = new ui::SummaryCard(QStringLiteral("Fridge Items"), 0, this);
    m_injectable_card = new ui::SummaryCard(QStringLiteral("Injectable mg"), 0, this);
    m_supply_card = new ui::SummaryCard(QStringLiteral("Supply ml"), 0, this);
    m_low_card = new ui::SummaryCard(QStringLiteral("Low/Empty"), 0, this);
    root->addLayout(ui::summary_row({m_count_card, m_injectable_card, m_supply_card, m_low_card}, -1));

    const ui::CardGrid grid = ui::card_grid(this, 2, QStringLiteral("FridgeScroll"), QStringLiteral("FridgeGrid"));
    m_grid = grid.grid;
    root->addWidget(grid.scroll, 1);

    // Comes last because it fills the summary cards and the grid made above, and would meet null
    // pointers any earlier.
    refresh();
}

// The 2 repeats the column count the constructor gives to card_grid, so the two belong together
// when the layout changes.
void FridgeWidget::show_grid_message(const QString& text) {
    ui::show_grid_message(m_grid, text, 2, Qt::AlignTop);
}

// When postpone_refresh() returns true it has taken the callback to run later, so nothing may be
// read now. read_or_keep() wraps the real work because a store read can throw.
void FridgeWidget::refresh() {
    if (ui::postpone_refresh(this, [this] { refresh(); }))
        return;
    ui::read_or_keep(this, m_memo, [this] { read_and_show(); });
}

void FridgeWidget::read_and_show() {
    // Nothing moved in the store since the cards were read: nothing to do.
    if (m_memo.unmoved())
        return;
    // Both reads finish before the grid is reset, so one that throws leaves the old cards and
    // totals on screen. Without vials there are no run-out lines, and the schedules are not read.
    const db::Records vials = db::get_fridge_vials();
    // The run-out lines of every card come from one read, part of what is shown.
    const db::Records schedules = vials.isEmpty() ? db::Records() : db::get_schedules();
    // Schedules take part in the comparison because a changed schedule can alter a run-out line
    // while the vials stay the same.
    if (ui::same_as_shown(m_shown, QList<db::Records>{vials, schedules}))
        return;
    // Has to be a named local made before the reset: it lives until the function returns by either
    // path, and so spans both the emptying and the refilling of the grid.
    const ui::ScrollKeeper keep(m_grid->parentWidget());
    ui::reset_grid(m_grid);

    // mg and ml cannot be added, so each item goes into one of two totals: a vial with 4 mg and a
    // bottle with 30 ml give 4 and 30.
    double injectable_mg = 0.0;
    double supply_ml = 0.0;
    int low = 0;
    for (const db::Record& vial : vials) {
        const FridgeFigures f = fridge_figures(vial);
        (f.reconstituted ? injectable_mg : supply_ml) += f.remaining;
        if (f.is_low())
            ++low;
    }
    // The totals are set ahead of the return for an empty list, so removing the last item brings
    // them down to zero.
    m_count_card->set_value(vials.size());
    m_injectable_card->set_value(formats::fmt_num(injectable_mg));
    m_supply_card->set_value(formats::fmt_num(supply_ml));
    m_low_card->set_value(low);

    if (vials.isEmpty()) {
        show_grid_message(QStringLiteral("No fridge items yet. Mix from the Freezer or click ➕ Add Fridge Item."));
        return;
    }

    // Each new card is wired to the page here. Qt drops these connections when a card is
    // destroyed, so a rebuild needs no disconnecting.
    ui::fill_card_grid(m_grid, vials, [this, schedules](const db::Record& vial, QWidget* host) {
        auto* card = new FridgeCard(vial, schedules, host);
        connect(card, &FridgeCard::log_dose_requested, this, &FridgeWidget::log_dose);
        connect(card, &FridgeCard::edit_requested, this, &FridgeWidget::edit_item);
        connect(card, &FridgeCard::archive_requested, this, &FridgeWidget::archive_item);
        connect(card, &FridgeCard::delete_requested, this, &FridgeWidget::delete_item);
        return card;
    });
}

// Stops before the dialog when there is no inventory to choose from. As with logging and editing,
// a cancelled dialog leaves the page without a refresh.
void FridgeWidget::add_item() {
    if (!ui::has_inventory_to_offer(
            this, QStringLiteral("Add an injectable on the Inventory tab before adding it to the Fridge.")))
        return;
    FridgeVialDialog dialog({}, this);
    if (dialog.exec() == QDialog::Accepted)
        refresh();
}

void FridgeWidget::log_dose(const db::Record& vial) {
    LogDoseDialog dialog(vial, this);
    if (dialog.exec() == QDialog::Accepted)
        refresh();
}

void FridgeWidget::edit_item(const db::Record& vial) {
    FridgeVialDialog dialog(vial, this);
    if (dialog.exec() == QDialog::Accepted)
        refresh();
}

void FridgeWidget::archive_item(const db::Record& vial) {
    if (!prompts::question(this, QStringLiteral("Archive vial?"),
                           QStringLiteral("Archive this %1? It will be moved to Records → Archived Vials and all "
                                          "history will be kept.")
                               .arg(compound_name(vial))))
        return;
    // The refresh after this runs whether or not the call worked, so the page is checked against
    // the store even after a warning. A row without an id would pass 0.
    ui::run_or_warn(this, QStringLiteral("Could not archive vial"),
                    [&vial] { db::archive_fridge_vial(vial.value(QStringLiteral("id")).toLongLong()); });
    refresh();
}

// Follows the same steps as archive_item(), but its question makes no promise that history is
// kept. Each prompt must stay matched to the store call behind it.
void FridgeWidget::delete_item(const db::Record& vial) {
    if (!prompts::question(this, QStringLiteral("Delete vial?"),
                           QStringLiteral("Delete this %1 from the refrigerator?").arg(compound_name(vial))))
        return;
    ui::run_or_warn(this, QStringLiteral("Could not delete vial"),
                    [&vial] { db::delete_fridge_vial(vial.value(QStringLiteral("id")).toLongLong()); });
    refresh();
}

} // namespace ui
