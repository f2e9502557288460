/*
 * Shows refrigerated vials and supplies in a two-column grid of cards with four totals above, and
 * handles adding, editing, dose logging, archiving and deleting. fridge_figures() turns a database
 * record into unit, percentage and discard state; the cards and the totals in
 * FridgeWidget::refresh() both use it, so they read a record the same way. A card's buttons emit
 * signals that carry its record, and FridgeWidget opens the dialog or calls the database in
 * response. It then calls refresh(), which replaces the cards with new ones from a fresh read, so
 * a card is not updated once built.
 */
#include "ui/fridge_widget.h"

#include "database/database.h"
#include "ui/display.h"
#include "ui/fridge_dialogs.h"
#include "ui/prompts.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// The FridgeCard selectors depend on the object name set in the card's constructor. The labels are
// transparent so that the card's own background, including its hover colour, shows behind the
// text.
const QString FRIDGE_STYLE = QStringLiteral(R"(
QFrame#FridgeCard {
    background-color: #0e1020;
    border: 1px solid #23284a;
    border-radius: 18px;
}
QFrame#FridgeCard:hover {
    border: 1px solid #00eaff;
    background-color: #12162b;
}
QFrame#FridgeCard QLabel {
    background: transparent;
}
QFrame#SummaryCard {
    background-color: #101326;
    border: 1px solid #23284a;
    border-radius: 16px;
}
QFrame#SummaryCard QLabel {
    background: transparent;
}
QPushButton {
    background-color: #171b33;
    color: #f2f2f2;
    border: 1px solid #30385f;
    border-radius: 10px;
    padding: 7px 10px;
}
QPushButton:hover {
    border: 1px solid #00eaff;
    background-color: #1d2444;
}
QPushButton:disabled {
    color: #6b7299;
}
QProgressBar {
    border: 1px solid #30385f;
    border-radius: 8px;
    text-align: center;
    height: 15px;
    background-color: #080a16;
}
QProgressBar::chunk {
    background-color: #00eaff;
    border-radius: 7px;
}
)");

// Bare colour values, because status_colour() returns just the colour and the card wraps it in a
// style rule.
const QString RED = QStringLiteral("#ff6b6b");
const QString AMBER = QStringLiteral("#ffd166");
const QString BULLET = QStringLiteral("   •   ");

// A missing key yields an invalid QVariant, for which isNull() is true, so missing, null and
// whitespace-only values are all blank.
bool is_blank(const QVariant& value) {
    return value.isNull() || value.toString().trimmed().isEmpty();
}

QString text_or(const QVariant& value, const QString& fallback) {
    return is_blank(value) ? fallback : value.toString().trimmed();
}

QString compound_name(const db::Record& vial) {
    return vial.value(QStringLiteral("peptide_name")).toString();
}

// Bottles on hand; an empty or zero count is one bottle.
int bottle_count(const db::Record& vial) {
    // The cast drops the fraction before the test: 2.7 becomes 2, while 0.5 becomes 0 and then
    // counts as one bottle. Negative counts also become one.
    const int n = static_cast<int>(ui::safe_float(vial.value(QStringLiteral("quantity"))));
    return n <= 0 ? 1 : n;
}

// Builds the three detail lines in one of two forms. A reconstituted vial shows its liquid
// volumes, mixing date and discard date; other items show type, bottle count, added date and
// review date. Both forms read the same date columns and differ in the wording, and both end with
// the supplier line.
QString details_text(const db::Record& vial, const FridgeFigures& f) {
    const QString supplier_line = QStringLiteral("🏭 ") +
                                  text_or(vial.value(QStringLiteral("supplier")), QStringLiteral("Supplier not set")) +
                                  BULLET + QStringLiteral("🔖 Lot: ") +
                                  text_or(vial.value(QStringLiteral("lot_number")), QStringLiteral("Not set"));
    const QString mixed = ui::pretty_date(vial.value(QStringLiteral("mixed_date")));
    if (f.reconstituted) {
        const double bac = ui::safe_float(vial.value(QStringLiteral("bac_ml")));
        const double acetic = ui::safe_float(vial.value(QStringLiteral("acetic_ml")));
        // The place markers end at the first character that is not a digit, so "%2BAC" is the
        // bullet followed by "BAC" and "%2AA" is the bullet followed by "AA". Volumes of 1.5 and
        // 0.5 give a liquid total of 2.
        return QStringLiteral("💧 Liquid: %1 ml%2BAC: %3 ml%2AA: %4 ml")
                   .arg(ui::fmt_num(bac + acetic), BULLET, ui::fmt_num(bac), ui::fmt_num(acetic)) +
               QLatin1Char('\n') + QStringLiteral("📅 Mixed: ") + mixed + BULLET + QStringLiteral("Discard: ") +
               f.discard_text + QLatin1Char('\n') + supplier_line;
    }
    const int bottles = bottle_count(vial);
    // The second arg() supplies the plural ending: nothing for one bottle, "s" for the rest.
    return QStringLiteral("🏷️ Type: ") +
           text_or(vial.value(QStringLiteral("inventory_type")), QStringLiteral("Inventory item")) + BULLET +
           QStringLiteral("📦 Qty: %1 bottle%2").arg(bottles).arg(bottles == 1 ? QString() : QStringLiteral("s")) +
           QLatin1Char('\n') + QStringLiteral("📅 Added/opened: ") + mixed + BULLET + QStringLiteral("Review by: ") +
           f.discard_text + QLatin1Char('\n') + supplier_line;
}

QLabel* make_label(const QString& text, const QString& object_name, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(object_name);
    label->setWordWrap(true);
    return label;
}

} // namespace

// The columns named remaining_mg and original_strength_mg hold millilitres for items that are not
// reconstituted, so their numbers mean nothing without this unit.
QString FridgeFigures::unit() const {
    return reconstituted ? QStringLiteral("mg") : QStringLiteral("ml");
}

// Returns the first warning that applies, so the order is the priority: empty, past discard,
// discard soon, low. A vial at 10 percent whose discard date is near reports the date and not the
// low level. The two normal texts come last.
QString FridgeFigures::status_text() const {
    if (is_empty())
        return QStringLiteral("⚠️ Empty vial");
    if (discard_state == QStringLiteral("expired"))
        return QStringLiteral("⚠️ Past discard date");
    if (discard_state == QStringLiteral("soon"))
        return QStringLiteral("⚠️ Discard date soon");
    // Compares the unrounded share, and the limit itself counts as low: 20.0 is low, 20.4 is not.
    if (fill_percent <= 20.0)
        return QStringLiteral("⚠️ Low remaining");
    if (!reconstituted)
        return QStringLiteral("✅ In fridge inventory");
    return QStringLiteral("✅ Active vial");
}

// An empty string means no special colour. Red is tested before amber, so an expired vial that is
// also low stays red.
QString FridgeFigures::status_colour() const {
    if (is_empty() || discard_state == QStringLiteral("expired"))
        return RED;
    // Uses the whole percent printed on the bar, so a share of 20.4, shown as 20, is amber.
    if (shown_percent <= 20 || discard_state == QStringLiteral("soon"))
        return AMBER;
    return QString();
}

// Derives the figures that the card and the totals share. A change to a rule here therefore
// changes the texts, the bar and the summary together.
FridgeFigures fridge_figures(const db::Record& vial) {
    FridgeFigures f;
    // An empty flag counts as ready to use here: only an explicit 1 is measured in mg.
    f.reconstituted = ui::safe_float(vial.value(QStringLiteral("requires_reconstitution"))) == 1.0;
    f.original = ui::safe_float(vial.value(QStringLiteral("original_strength_mg")));
    f.remaining = ui::safe_float(vial.value(QStringLiteral("remaining_mg")));
    // A zero or negative original amount gives 0 percent instead of a division by zero.
    f.fill_percent = f.original > 0.0 ? f.remaining / f.original * 100.0 : 0.0;
    // This has to come before the rounding below: std::clamp passes NaN through, and converting
    // NaN to int is undefined. An infinite share becomes 0, not 100. A finite one above the limit,
    // such as 12 of 10, stays 120 in fill_percent and is shown as 100; 12.5 is shown as 12 and
    // 13.5 as 14.
    if (!std::isfinite(f.fill_percent))
        f.fill_percent = 0.0;
    // nearbyint rounds a tie to the even whole number in the default rounding mode.
    f.shown_percent = static_cast<int>(std::clamp(std::nearbyint(f.fill_percent), 0.0, 100.0));
    const ui::DateStatus discard = ui::discard_status(vial.value(QStringLiteral("discard_date")));
    f.discard_state = discard.state;
    f.discard_text = discard.text;
    return f;
}

// Works out the figures once and lays out the card from them. Nothing here is recomputed later; a
// changed record needs a new card.
FridgeCard::FridgeCard(const db::Record& vial, QWidget* parent) : QFrame(parent), m_vial(vial) {
    setObjectName(QStringLiteral("FridgeCard"));
    setMinimumHeight(265);
    const FridgeFigures f = fridge_figures(vial);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(9);

    const QString category = vial.value(QStringLiteral("category")).toString();
    layout->addWidget(make_label(ui::get_icon(category) + QLatin1Char(' ') + compound_name(vial),
                                 QStringLiteral("SectionTitle"), this));
    // The user's own label comes first, then the category, then "Mixed vial". Trimming first means
    // that a label of spaces does not leave an empty line.
    QString label = vial.value(QStringLiteral("label")).toString().trimmed();
    if (label.isEmpty())
        label = category.trimmed().isEmpty() ? QStringLiteral("Mixed vial") : category.trimmed();
    layout->addWidget(make_label(label, QStringLiteral("MutedText"), this));

    // Marker %3 appears twice so that one unit argument follows both amounts, as in 7.5 mg / 10
    // mg. The argument order is icon, remaining, unit, original.
    m_amount = make_label(QStringLiteral("%1 Remaining: %2 %3 / %4 %3")
                              .arg(f.reconstituted ? QStringLiteral("💉") : QStringLiteral("💧"),
                                   ui::fmt_num(vial.value(QStringLiteral("remaining_mg"))), f.unit(),
                                   ui::fmt_num(vial.value(QStringLiteral("original_strength_mg")))),
                          QStringLiteral("CardTitle"), this);
    layout->addWidget(m_amount);

    m_bar = new QProgressBar(this);
    m_bar->setRange(0, 100);
    m_bar->setValue(f.shown_percent);
    // The finished number is written into the format instead of the bar's own %p, so the text and
    // the bar come from the same shown_percent.
    m_bar->setFormat(QStringLiteral("%1%").arg(f.shown_percent));
    m_bar->setTextVisible(true);
    m_bar->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_bar);

    m_details = make_label(details_text(vial, f), QStringLiteral("MutedText"), this);
    layout->addWidget(m_details);

    m_status = make_label(f.status_text(), QStringLiteral("CardTitle"), this);
    // Without a warning colour no style sheet is set, and the label keeps the colour it inherits.
    const QString colour = f.status_colour();
    if (!colour.isEmpty())
        m_status->setStyleSheet(QStringLiteral("color: %1;").arg(colour));
    layout->addWidget(m_status);
    layout->addStretch(1);

    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(8);
    auto* dose =
        new QPushButton(f.reconstituted ? QStringLiteral("💉 Log Dose") : QStringLiteral("Inventory Item"), this);
    dose->setObjectName(QStringLiteral("LogDoseButton"));
    // Doses are counted in mg, so the button works for a reconstituted vial with something left.
    // log_dose() makes no check of its own before it opens the dialog.
    dose->setEnabled(f.reconstituted && !f.is_empty());
    auto* edit = new QPushButton(QStringLiteral("✏️ Edit"), this);
    edit->setObjectName(QStringLiteral("EditButton"));
    auto* archive = new QPushButton(QStringLiteral("📁 Archive"), this);
    archive->setObjectName(QStringLiteral("ArchiveButton"));
    auto* remove = new QPushButton(QStringLiteral("🗑️ Delete"), this);
    remove->setObjectName(QStringLiteral("DeleteButton"));
    for (QPushButton* button : {dose, edit, archive, remove})
        buttons->addWidget(button);
    layout->addLayout(buttons);

    connect(dose, &QPushButton::clicked, this, [this] { Q_EMIT log_dose_requested(m_vial); });
    connect(edit, &QPushButton::clicked, this, [this] { Q_EMIT edit_requested(m_vial); });
    connect(archive, &QPushButton::clicked, this, [this] { Q_EMIT archive_requested(m_vial); });
    connect(remove, &QPushButton::clicked, this, [this] { Q_EMIT delete_requested(m_vial); });
}

// Builds the header, totals and scrolling grid once. refresh() comes last because it writes to the
// four summary cards and the grid.
FridgeWidget::FridgeWidget(QWidget* parent) : QWidget(parent) {
    setStyleSheet(FRIDGE_STYLE);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(20, 20, 20, 20);
    root->setSpacing(16);

    auto* header = new QHBoxLayout();
    auto* titles = new QVBoxLayout();
    auto* title = new QLabel(QStringLiteral("🧊 Refrigerator"), this);
    title->setObjectName(QStringLiteral("AppTitle"));
    auto* subtitle = new QLabel(QStringLiteral("Mixed and active vials live here. Track peptide doses plus fridge "
                                               "inventory like Bac Water and Acetic Acid."),
                                this);
    subtitle->setObjectName(QStringLiteral("Subtitle"));
    subtitle->setWordWrap(true);
    titles->addWidget(title);
    titles->addWidget(subtitle);
    header->addLayout(titles, 1);
    auto* add = new QPushButton(QStringLiteral("➕ Add Fridge Item"), this);
    add->setObjectName(QStringLiteral("AddFridgeItemButton"));
    add->setMinimumHeight(42);
    header->addWidget(add, 0, Qt::AlignTop);
    root->addLayout(header);
    connect(add, &QPushButton::clicked, this, &FridgeWidget::add_item);

    auto* summary = new QHBoxLayout();
    m_count_card = new ui::SummaryCard(QStringLiteral("Fridge Items"), 0, this);
    m_injectable_card = new ui::SummaryCard(QStringLiteral("Injectable mg"), 0, this);
    m_supply_card = new ui::SummaryCard(QStringLiteral("Supply ml"), 0, this);
    m_low_card = new ui::SummaryCard(QStringLiteral("Low/Empty"), 0, this);
    for (ui::SummaryCard* card : {m_count_card, m_injectable_card, m_supply_card, m_low_card})
        summary->addWidget(card);
    summary->addStretch(1);
    root->addLayout(summary);

    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("FridgeScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto* content = new QWidget(scroll);
    content->setObjectName(QStringLiteral("FridgeGrid"));
    // Giving the layout its widget here is what lets refresh() and show_grid_message() find the
    // content again through m_grid->parentWidget(); no separate pointer is used.
    m_grid = new QGridLayout(content);
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setSpacing(14);
    m_grid->setColumnStretch(0, 1);
    m_grid->setColumnStretch(1, 1);
    scroll->setWidget(content);
    root->addWidget(scroll, 1);

    refresh();
}

// Expects an empty grid, which refresh() ensures by clearing it first. The text spans both
// columns, and the stretch on row 1 takes the spare height so that it stays at the top.
void FridgeWidget::show_grid_message(const QString& text) {
    auto* label = make_label(text, QStringLiteral("MutedText"), m_grid->parentWidget());
    m_grid->addWidget(label, 0, 0, 1, 2, Qt::AlignTop);
    m_grid->setRowStretch(1, 1);
}

// Clearing comes before the read, so the old cards are gone even if the read fails. Row stretches
// are reset by hand because the grid keeps them after its items are removed; a leftover filler row
// would otherwise stretch a row of cards once the list grows.
void FridgeWidget::refresh() {
    ui::clear_layout(m_grid);
    for (int row = 0; row < m_grid->rowCount(); ++row)
        m_grid->setRowStretch(row, 0);

    db::Records vials;
    try {
        vials = db::get_fridge_vials();
    } catch (const std::exception& error) {
        // A refresh runs on every window activation, so a failing read is shown in
        // place rather than in a message box that would reappear each time.
        for (ui::SummaryCard* card : {m_count_card, m_injectable_card, m_supply_card, m_low_card})
            card->set_value(QStringLiteral("—"));
        // The dashes set above keep the totals of an earlier read from passing as current.
        show_grid_message(QStringLiteral("Could not load the fridge: ") + QString::fromUtf8(error.what()));
        return;
    }

    double injectable_mg = 0.0;
    double supply_ml = 0.0;
    int low = 0;
    for (const db::Record& vial : vials) {
        // The conditional below selects which total receives the amount, because mg and ml must
        // not be added together. A vial with 5 mg and a bottle with 30 ml give 5 and 30, not 35.
        const FridgeFigures f = fridge_figures(vial);
        (f.reconstituted ? injectable_mg : supply_ml) += f.remaining;
        if (f.is_low())
            ++low;
    }
    m_count_card->set_value(vials.size());
    m_injectable_card->set_value(ui::fmt_num(injectable_mg));
    m_supply_card->set_value(ui::fmt_num(supply_ml));
    m_low_card->set_value(low);

    if (vials.isEmpty()) {
        show_grid_message(QStringLiteral("No fridge items yet. Mix from the Freezer or click ➕ Add Fridge Item."));
        return;
    }

    QWidget* content = m_grid->parentWidget();
    for (qsizetype i = 0; i < vials.size(); ++i) {
        auto* card = new FridgeCard(vials[i], content);
        // Item 4 goes to row 2, column 0. The casts are there because the list index is a
        // qsizetype and the grid takes int.
        m_grid->addWidget(card, static_cast<int>(i / 2), static_cast<int>(i % 2));
        connect(card, &FridgeCard::log_dose_requested, this, &FridgeWidget::log_dose);
        connect(card, &FridgeCard::edit_requested, this, &FridgeWidget::edit_item);
        connect(card, &FridgeCard::archive_requested, this, &FridgeWidget::archive_item);
        connect(card, &FridgeCard::delete_requested, this, &FridgeWidget::delete_item);
    }
    // Rounds up to the first row without cards: 3 or 4 items fill rows 0 and 1, so row 2 takes the
    // spare height.
    m_grid->setRowStretch(static_cast<int>((vials.size() + 1) / 2), 1);
}

// Stops early if the inventory has nothing to choose from. The list serves that test alone and is
// not passed to the dialog.
void FridgeWidget::add_item() {
    db::Records offered;
    try {
        offered = db::get_inventory_peptides();
    } catch (const std::exception& error) {
        prompts::warning(this, QStringLiteral("Could not load injectables"), QString::fromUtf8(error.what()));
        return;
    }
    if (offered.isEmpty()) {
        prompts::information(this, QStringLiteral("Add Inventory First"),
                             QStringLiteral("Add an injectable on the Inventory tab before adding it to the Fridge."));
        return;
    }
    // The empty record stands for a new item; edit_item() opens the same dialog with an existing
    // one.
    FridgeVialDialog dialog({}, this);
    if (dialog.exec() == QDialog::Accepted)
        refresh();
}

// The record comes from a card that refresh() takes off the grid, so refresh() is the last step
// and the record is not read after it. The other record handlers here keep the same order.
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

// Nothing happens unless the user confirms. A database error is shown, and the grid is then read
// again in either case, so a vial that could not be archived is still there.
void FridgeWidget::archive_item(const db::Record& vial) {
    if (!prompts::question(this, QStringLiteral("Archive vial?"),
                           QStringLiteral("Archive this %1? It will be moved to Records → Archived Vials and all "
                                          "history will be kept.")
                               .arg(compound_name(vial))))
        return;
    try {
        db::archive_fridge_vial(vial.value(QStringLiteral("id")).toLongLong());
    } catch (const std::exception& error) {
        prompts::warning(this, QStringLiteral("Could not archive vial"), QString::fromUtf8(error.what()));
    }
    refresh();
}

// Follows the same steps as archive_item(), but calls the delete function of the database instead.
void FridgeWidget::delete_item(const db::Record& vial) {
    if (!prompts::question(this, QStringLiteral("Delete vial?"),
                           QStringLiteral("Delete this %1 from the refrigerator?").arg(compound_name(vial))))
        return;
    try {
        db::delete_fridge_vial(vial.value(QStringLiteral("id")).toLongLong());
    } catch (const std::exception& error) {
        prompts::warning(this, QStringLiteral("Could not delete vial"), QString::fromUtf8(error.what()));
    }
    refresh();
}
