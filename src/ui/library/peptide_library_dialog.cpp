/*
 * Shows the library as a list of check cards and stores the ticked ones as injectables. The
 * constructor reads the inventory once, builds a card per library entry and disables those whose
 * name is already there. A tick travels from the check box through the card's toggled() to
 * update_count(), while the filter sets m_shown and the cards' visibility. m_cards and m_shown run
 * in parallel, index by index, so filter_items() must have run over the full list before set_all()
 * is used. add_selected() stores the entries and closes the dialog.
 */
#include "ui/library/peptide_library_dialog.h"

#include "database/database.h"
#include "styles.h"
#include "ui/common/record_values.h"
#include "ui/common/card_parts.h"
#include "formats/icons.h"
#include "formats/numbers.h"
#include "ui/common/prompts.h"
#include "ui/library/peptide_add_helper.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <exception>

namespace ui {

namespace {

// The selectors match object names set in code, such as LibraryItemCard, so renaming one means
// changing both. The :disabled rules reach the labels too, because disabling a card disables its
// children.
const QString DIALOG_STYLE = library_dialog_style() + themed(R"(
QFrame#LibraryItemCard { background-color: {card}; border: 1px solid {border}; border-radius: 12px; }
QFrame#LibraryItemCard:hover { border: 1px solid {accent}; background-color: {raised}; }
QFrame#LibraryItemCard:disabled { background-color: {sunken}; }
QFrame#LibraryItemCard QLabel, QFrame#LibraryItemCard QCheckBox { background: transparent; }
QLabel#LibraryHeading { color: {success}; font-size: 20px; font-weight: 800; }
QLabel#LibraryName { color: {bright}; font-size: 14px; font-weight: bold; }
QLabel#LibraryName:disabled { color: {muted_dim}; }
QLabel#LibraryCategory { color: {muted_dim}; font-size: 11px; }
QLabel#LibraryBenefit { color: {accent}; font-size: 11px; }
QLabel#LibraryBenefit:disabled { color: {benefit_disabled}; }
QLabel#LibrarySupply { color: {muted_dim}; font-size: 10px; font-style: italic; }
QFrame#LibraryItemCard QCheckBox::indicator:disabled { border: 2px solid {button_border}; background-color: {field}; }
QLabel#AlreadyAdded { color: {success}; font-weight: bold; }
QLabel#SelectedCount { color: {muted_dim}; }
QScrollArea { border: none; background: transparent; }
QWidget#LibraryPickerBody { background: transparent; }
)");

} // namespace

LibraryItemCard::LibraryItemCard(const tvx::LibraryEntry& entry, bool already_added, QWidget* parent)
    : QFrame(parent), m_entry(entry) {
    setObjectName(QStringLiteral("LibraryItemCard"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 8, 12, 8);
    layout->setSpacing(10);
    m_check = new QCheckBox(this);
    m_check->setAccessibleName(entry.name);
    layout->addWidget(m_check, 0, Qt::AlignVCenter);
    QVBoxLayout* column = entry_text_column(entry, formats::get_library_icon(entry.category), this);
    column->addWidget(text_label(supply_text(entry), QStringLiteral("LibrarySupply"), this));
    layout->addLayout(column, 1);
    // Disabling the card also disables its check box, and isEnabled() is the mark by which the
    // other methods leave such an entry out.
    if (already_added) {
        layout->addWidget(text_label(QStringLiteral(" ✓ Already added"), QStringLiteral("AlreadyAdded"), this, false),
                          0, Qt::AlignVCenter);
        setToolTip(QStringLiteral("Already in your injectables list"));
        setEnabled(false);
    }
    // The bool is dropped: listeners learn that something changed and count afresh. Clicks, card
    // presses and set_checked() arrive here alike, but setting the state the box already has emits
    // nothing.
    connect(m_check, &QCheckBox::toggled, this, &LibraryItemCard::toggled);
}

bool LibraryItemCard::is_checked() const {
    return m_check->isChecked();
}

void LibraryItemCard::set_checked(bool checked) {
    // setChecked() works on a disabled box too, so without this test Select All would tick entries
    // that are already added.
    if (isEnabled())
        m_check->setChecked(checked);
}

// Presses on the labels reach the card because a plain QLabel passes them on; the check box
// handles its own, so a click there toggles once.
void LibraryItemCard::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && isEnabled()) {
        m_check->toggle();
        event->accept();
        return;
    }
    QFrame::mousePressEvent(event);
}

PeptideLibraryDialog::PeptideLibraryDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Peptide & Injectable Library"));
    resize(620, 700);
    setStyleSheet(DIALOG_STYLE);
    const QSet<QString> added = folded_names(db::get_injectable_medications(), key("name"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 18, 18, 18);
    layout->setSpacing(10);
    layout->addWidget(
        text_label(QStringLiteral("🧬 Peptide & Injectable Library"), QStringLiteral("LibraryHeading"), this));
    layout->addWidget(text_label(QStringLiteral("Select the injectables you want to add to your list. Details like "
                                                "supplier and lot number can be filled in after."),
                                 QStringLiteral("Subtitle"), this));
    m_filter = library_filter_row(this);
    layout->addLayout(m_filter.row);

    auto* selection = new QHBoxLayout();
    m_select_all = card_button(QStringLiteral("Select All"), QStringLiteral("library_select_all"), this);
    m_deselect_all = card_button(QStringLiteral("Deselect All"), QStringLiteral("library_deselect_all"), this);
    m_count = text_label(QStringLiteral("0 selected"), QStringLiteral("SelectedCount"), this, false);
    selection->addWidget(m_select_all);
    selection->addWidget(m_deselect_all);
    selection->addStretch(1);
    selection->addWidget(m_count);
    layout->addLayout(selection);

    ScrollColumn cards = scroll_column(this, 6);
    cards.host->setObjectName(QStringLiteral("LibraryPickerBody"));
    // The cards go in at once, not staged, so m_cards is complete when the first filtering runs.
    for (const tvx::LibraryEntry& entry : tvx::PEPTIDE_LIBRARY) {
        auto* card = new LibraryItemCard(entry, added.contains(tvx::library_key(entry.name)), cards.host);
        connect(card, &LibraryItemCard::toggled, this, &PeptideLibraryDialog::update_count);
        cards.column->addWidget(card);
        m_cards.append(card);
    }
    cards.finish();
    layout->addWidget(cards.scroll, 1);

    auto* bottom = new QHBoxLayout();
    auto* cancel = card_button(QStringLiteral("Cancel"), QStringLiteral("library_cancel"), this);
    // This text stays until the first toggle, when update_count() puts the number in.
    m_add = card_button(QStringLiteral("➕  Add Selected"), QStringLiteral("AccentBtn"), this);
    m_add->setMinimumHeight(42);
    // Enter in the search box presses this button.
    m_add->setDefault(true);
    bottom->addWidget(cancel);
    bottom->addStretch(1);
    bottom->addWidget(m_add);
    layout->addLayout(bottom);

    connect(m_filter.search, &QLineEdit::textChanged, this, &PeptideLibraryDialog::filter_items);
    connect(m_filter.category, &QComboBox::currentTextChanged, this, &PeptideLibraryDialog::filter_items);
    connect(m_select_all, &QPushButton::clicked, this, [this] { set_all(true); });
    connect(m_deselect_all, &QPushButton::clicked, this, [this] { set_all(false); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_add, &QPushButton::clicked, this, &PeptideLibraryDialog::add_selected);
    // Fills m_shown with a flag per card; without this first run set_all() would index an empty
    // list.
    filter_items();
}

// Filtering leaves the ticks alone: an entry ticked and then filtered out still counts and is
// still added.
void PeptideLibraryDialog::filter_items() {
    apply_filter(m_filter, m_cards, m_shown);
}

// Works on the cards the filter lets through: with 40 cards and 5 shown, Deselect All clears those
// 5 and leaves the ticks on the other 35. The count needs no call here, as each changed card
// reports through toggled().
void PeptideLibraryDialog::set_all(bool checked) {
    for (qsizetype i = 0; i < m_cards.size(); ++i) {
        if (m_shown.at(i))
            m_cards.at(i)->set_checked(checked);
    }
}

void PeptideLibraryDialog::update_count() {
    int selected = 0;
    for (const LibraryItemCard* card : m_cards)
        selected += card->isEnabled() && card->is_checked() ? 1 : 0;
    m_count->setText(QStringLiteral("%1 selected").arg(selected));
    m_add->setText(QStringLiteral("➕  Add ") + formats::counted(selected, QStringLiteral("Injectable")));
}

// Works in two passes: it gathers the ticked cards, then stores them one at a time. A refusal
// undoes nothing, so the entries stored before it stay.
void PeptideLibraryDialog::add_selected() {
    QList<const LibraryItemCard*> chosen;
    for (const LibraryItemCard* card : m_cards) {
        if (card->isEnabled() && card->is_checked())
            chosen.append(card);
    }
    if (chosen.isEmpty()) {
        prompts::information(this, QStringLiteral("Nothing selected"),
                             QStringLiteral("Please select at least one injectable to add."));
        // The dialog stays open, so the user can still choose.
        return;
    }
    int stored = 0;
    QStringList refused;
    for (const LibraryItemCard* card : chosen) {
        // The try block sits inside the loop so that one refusal does not stop the rest: of 5
        // chosen with the second refused, `stored` ends at 4 and `refused` holds one line.
        try {
            db::add_injectable_medication(injectable_fields(card->entry()));
            ++stored;
        } catch (const std::exception& error) {
            refused << QStringLiteral("%1: %2").arg(card->entry().name, QString::fromUtf8(error.what()));
        }
    }
    QString text = QStringLiteral("✅  %1 added to your list.\n\nYou can edit each one to add supplier, "
                                  "concentration, and other details.")
                       .arg(formats::counted(stored, QStringLiteral("injectable")));
    // Left out of the count, and said: a refused entry must not look added.
    if (!refused.isEmpty())
        text += QStringLiteral("\n\nNot added:\n") + refused.join(QLatin1Char('\n'));
    prompts::information(this, QStringLiteral("Added!"), text);
    // Accepted means the run is over, not that each entry was stored.
    accept();
}

} // namespace ui
