/*
 * Shows the freezer stock as a grid of cards, one per lot, under three summary figures, and runs
 * the dialogs that add, mix, edit and delete lots. A FreezerCard draws one database record and
 * hands it out again through its signals, which FreezerWidget connects to its own handlers. Once a
 * dialog is accepted or a deletion confirmed, the handler calls refresh, which reads the store and
 * rebuilds the grid only when the records differ from those shown. Adding and mixing also emit a
 * signal of the screen itself.
 */
#include "ui/inventory/freezer_widget.h"

#include "database/database.h"
#include "styles.h"
#include "formats/dates.h"
#include "formats/icons.h"
#include "formats/numbers.h"
#include "ui/common/summary_card.h"
#include "ui/inventory/freezer_dialogs.h"
#include "ui/common/record_values.h"
#include "ui/common/screen_styles.h"
#include "ui/common/page_parts.h"
#include "ui/common/card_grid.h"
#include "ui/common/card_parts.h"
#include "ui/common/user_actions.h"
#include "ui/common/prompts.h"
#include "ui/common/read_failure.h"
#include "ui/common/refresh_hold.h"
#include "ui/common/scroll_keeper.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSet>
#include <QVBoxLayout>

#include <exception>

namespace ui {

namespace {

using ui::key;
using ui::text_label;
using ui::text_or;

// The local rules follow the shared card rules because Qt lets the later of two equally specific
// rules win.
const QString SCREEN_STYLE = ui::card_screen_style(QStringLiteral("FreezerCard")) + themed(R"(
QPushButton:disabled { color: {disabled_freezer_button}; border: 1px solid {border}; }
QScrollArea { border: none; }
)");

const QString DANGER_STYLE = themed("color: {danger};");
const QString WARNING_STYLE = themed("color: {warning};");

bool requires_reconstitution(const db::Record& vial) {
    const QVariant flag = vial.value(key("requires_reconstitution"));
    // A missing or null flag counts as "needs mixing", so only a stored 0 marks a vial as ready to
    // use and takes the mix button away.
    return !flag.isValid() || flag.isNull() || flag.toLongLong() != 0;
}

double quantity_of(const db::Record& vial) {
    return formats::safe_float(vial.value(key("quantity")), 0.0);
}

} // namespace

// The card keeps its own copy of the record and fills its labels once. Nothing here updates them
// later, so a changed lot needs a new card.
FreezerCard::FreezerCard(const db::Record& vial, QWidget* parent) : QFrame(parent), m_vial(vial) {
    auto* layout = ui::card_layout(this, QStringLiteral("FreezerCard"), 245, 9);

    const QString category = vial.value(key("category")).toString();
    const double quantity = quantity_of(vial);
    layout->addWidget(
        text_label(formats::get_icon(category) + QLatin1Char(' ') + vial.value(key("peptide_name")).toString(),
                   QStringLiteral("SectionTitle"), this));
    layout->addWidget(
        text_label(text_or(category, QStringLiteral("Freezer inventory")), QStringLiteral("MutedText"), this));
    m_strength = text_label(QStringLiteral("💉 %1   •   📦 Qty: %2")
                                .arg(formats::amount_text(vial.value(key("strength_mg")), QStringLiteral("mg")),
                                     formats::counted(quantity, QStringLiteral("vial"))),
                            QStringLiteral("CardTitle"), this);
    layout->addWidget(m_strength);
    const bool recon = requires_reconstitution(vial);
    m_storage = text_label(
        QStringLiteral("❄️ %1   •   %2")
            .arg(text_or(vial.value(key("storage_location")), QStringLiteral("Freezer")),
                 recon ? QStringLiteral("Waiting for reconstitution") : QStringLiteral("Ready-to-use / no recon")),
        QStringLiteral("MutedText"), this);
    layout->addWidget(m_storage);

    const formats::DateStatus expiry = formats::expiration_status(vial.value(key("expiration_date")));
    // One arg call takes the three texts together, so a supplier or lot typed with "%2" in it is
    // printed as it stands and not filled in as a placeholder.
    m_details = text_label(QStringLiteral("🏭 %1\n🔖 Lot: %2\n📅 Expires: %3")
                               .arg(text_or(vial.value(key("supplier")), QStringLiteral("Supplier not set")),
                                    text_or(vial.value(key("lot_number")), QStringLiteral("Not set")), expiry.text),
                           QStringLiteral("MutedText"), this);
    layout->addWidget(m_details);

    QString stock = QStringLiteral("✅ In stock");
    if (quantity <= 0)
        stock = QStringLiteral("⚠️ Out of stock");
    else if (quantity <= 1)
        stock = QStringLiteral("⚠️ Low stock: 1 vial left");
    else if (quantity <= 2)
        stock = QStringLiteral("⚠️ Low stock: 2 vials left");
    m_status = text_label(stock, QStringLiteral("CardTitle"), this);
    // The text above depends on quantity alone, while the colour also follows the expiry date:
    // five vials past their date read "In stock" in the danger colour. Danger is tested first, so
    // two expired vials do not fall back to the warning colour.
    if (quantity <= 0 || expiry.state == QStringLiteral("expired"))
        m_status->setStyleSheet(DANGER_STYLE);
    else if (quantity <= 2 || expiry.state == QStringLiteral("soon"))
        m_status->setStyleSheet(WARNING_STYLE);
    layout->addWidget(m_status);
    layout->addStretch(1);

    m_mix = ui::card_button(QStringLiteral("🧊 Mix Vial"), QStringLiteral("freezer_mix"), this);
    // Mixing needs stock and a vial that is still dry; a ready-to-use lot keeps the button
    // disabled at any quantity.
    m_mix->setEnabled(quantity > 0 && recon);
    auto* edit = ui::card_button(QStringLiteral("✏️ Edit"), QStringLiteral("freezer_edit"), this);
    auto* remove = ui::card_button(QStringLiteral("🗑️ Delete"), QStringLiteral("freezer_delete"), this);
    layout->addLayout(ui::card_button_row({m_mix, edit, remove}));

    // The receivers go on using the record while a modal dialog runs, and refresh may replace this
    // card, so what they receive must not depend on the card staying alive.
    ui::emit_copy_on_click(m_mix, this, m_vial, &FreezerCard::mix_requested);
    ui::emit_copy_on_click(edit, this, m_vial, &FreezerCard::edit_requested);
    ui::emit_copy_on_click(remove, this, m_vial, &FreezerCard::delete_requested);
}

qint64 FreezerCard::vial_id() const {
    return m_vial.value(key("id")).toLongLong();
}

FreezerWidget::FreezerWidget(QWidget* parent) : QWidget(parent) {
    setStyleSheet(SCREEN_STYLE);
    auto* layout = ui::page_layout(this);

    const ui::PageHeader header =
        ui::page_header(this, QStringLiteral("❄️ Freezer"),
                        QStringLiteral("Unmixed vials live here. Add inventory, then click 🧊 Mix Vial to move one "
                                       "vial into the refrigerator."),
                        QStringLiteral("➕ Add Freezer Vial"), QStringLiteral("add_freezer_vial"));
    header.title->setWordWrap(true);
    m_add_button = header.button;
    layout->addLayout(header.row);

    m_types_card = new ui::SummaryCard(QStringLiteral("Injectable Types"), 0, this);
    m_total_card = new ui::SummaryCard(QStringLiteral("Total Vials"), 0, this);
    m_low_card = new ui::SummaryCard(QStringLiteral("Low Stock"), 0, this);
    layout->addLayout(ui::summary_row({m_types_card, m_total_card, m_low_card}));

    const ui::CardGrid grid = ui::card_grid(this, 2);
    m_grid = grid.grid;
    layout->addWidget(grid.scroll, 1);

    connect(m_add_button, &QPushButton::clicked, this, &FreezerWidget::add_vial);
    // Comes last because refresh writes to the summary cards and the grid created above.
    refresh();
}

// The grid itself is the list of cards, so there is no second list to keep in step when it is
// rebuilt.
QList<FreezerCard*> FreezerWidget::cards() const {
    return ui::grid_cards<FreezerCard>(m_grid);
}

void FreezerWidget::refresh() {
    // A true result ends this call. The lambda enters refresh from the top, so a later run goes
    // through the same check again.
    if (ui::postpone_refresh(this, [this] { refresh(); }))
        return;
    ui::read_or_keep(this, m_memo, [this] { read_and_show(); });
}

void FreezerWidget::read_and_show() {
    // Nothing moved in the store since the cards were read: nothing to do.
    if (m_memo.unmoved())
        return;
    // The read comes before any widget is touched, so an exception here leaves the old cards and
    // totals standing.
    const db::Records vials = db::get_freezer_vials();
    if (ui::same_as_shown(m_shown, QList<db::Records>{vials}))
        return;
    // Must be a named local: it lives until the function returns, also on the empty-list path, and
    // so spans both clearing and refilling the grid.
    const ui::ScrollKeeper keep(m_grid->parentWidget());
    ui::reset_grid(m_grid);

    QSet<qint64> compounds;
    double total = 0;
    int low = 0;
    for (const db::Record& vial : vials) {
        // The set counts distinct compounds, so two lots of the same one add one type.
        compounds.insert(vial.value(key("peptide_id")).toLongLong());
        const double quantity = quantity_of(vial);
        total += quantity;
        // Counts lots, not vials, and leaves out empty ones: lots of 0, 1, 2 and 5 give a total of
        // 8 and a low-stock count of 2.
        if (quantity >= 1 && quantity <= 2)
            ++low;
    }
    m_types_card->set_value(compounds.size());
    m_total_card->set_value(formats::fmt_num(total));
    m_low_card->set_value(low);

    if (vials.isEmpty()) {
        ui::show_grid_message(m_grid, QStringLiteral("No freezer inventory yet. Click ➕ Add Freezer Vial to enter "
                                                     "your first unopened vial."));
        return;
    }

    ui::fill_card_grid(m_grid, vials, [this](const db::Record& vial, QWidget* host) {
        auto* card = new FreezerCard(vial, host);
        // These connections belong to the new card and end with it, so rebuilding the grid does
        // not pile up handlers.
        connect(card, &FreezerCard::mix_requested, this, &FreezerWidget::mix_vial);
        connect(card, &FreezerCard::edit_requested, this, &FreezerWidget::edit_vial);
        connect(card, &FreezerCard::delete_requested, this, &FreezerWidget::delete_vial);
        return card;
    });
}

void FreezerWidget::add_vial() {
    if (!ui::has_inventory_to_offer(
            this, QStringLiteral("Add an injectable on the Inventory tab before placing a vial in the Freezer.")))
        return;
    FreezerVialDialog dialog(this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    refresh();
    Q_EMIT freezer_vial_added();
}

void FreezerWidget::mix_vial(const db::Record& vial) {
    // Same limit as on the card's button, so a mix request that arrives by another route also
    // stops here.
    if (quantity_of(vial) <= 0) {
        prompts::warning(this, QStringLiteral("No vials left"),
                         QStringLiteral("This freezer item has a quantity of zero."));
        return;
    }
    MixVialDialog dialog(vial, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    prompts::information(
        this, QStringLiteral("Vial mixed"),
        QStringLiteral("The vial was moved to the refrigerator and freezer quantity was reduced by 1."));
    refresh();
    Q_EMIT vial_mixed();
}

void FreezerWidget::edit_vial(const db::Record& vial) {
    FreezerVialDialog dialog(this, vial);
    if (dialog.exec() == QDialog::Accepted)
        refresh();
}

void FreezerWidget::delete_vial(const db::Record& vial) {
    if (!prompts::question(
            this, QStringLiteral("Delete freezer item?"),
            QStringLiteral("Delete %1 from freezer inventory?").arg(vial.value(key("peptide_name")).toString())))
        return;
    // The result is not checked: refresh runs after a failed deletion too, and the lot stays on
    // screen if the store still has it.
    ui::run_or_warn(this, QStringLiteral("Could not delete freezer item"),
                    [&vial] { db::delete_freezer_vial(vial.value(key("id")).toLongLong()); });
    refresh();
}

} // namespace ui
