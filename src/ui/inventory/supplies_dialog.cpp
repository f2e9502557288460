/*
 * Builds the form for one gear row and writes it to the store. The constructor creates the fields
 * and, when given a row, load_supply fills them; save checks the name and amounts, gathers a
 * record and closes the dialog once it is stored. Unlike the room-temperature dialog it links to
 * no injectable, so name, category and supplier are entered here. Storage, quantity, unit, reorder
 * and expiry inputs are the shared ones.
 */
#include "ui/inventory/supplies_dialog.h"

#include "database/database.h"
#include "ui/common/record_values.h"
#include "ui/common/screen_styles.h"
#include "ui/common/card_parts.h"
#include "ui/common/form_parts.h"
#include "ui/common/no_wheel_inputs.h"
#include "ui/common/prompts.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

namespace ui {

namespace {

const QStringList CATEGORY_CHOICES = {QStringLiteral("Supply"), QStringLiteral("Other")};
const QStringList STORAGE_CHOICES = {QStringLiteral("Room Temperature"), QStringLiteral("Cool Dark Place"),
                                     QStringLiteral("Refrigerated"), QStringLiteral("Frozen"), QStringLiteral("Other")};
const QStringList UNIT_CHOICES = {QStringLiteral("box"),  QStringLiteral("each"), QStringLiteral("bottle"),
                                  QStringLiteral("pack"), QStringLiteral("ml"),   QStringLiteral("other")};

// The first entry is selected as soon as entries are added, so there is no blank state to check in
// save, and the order of the choices decides what a new item starts with. The parent owns the
// returned list.
QComboBox* choice_list(const QString& object_name, const QStringList& entries, QWidget* parent) {
    auto* combo = new NoWheelComboBox(parent);
    combo->setObjectName(object_name);
    combo->addItems(entries);
    return combo;
}

} // namespace

// Creates the fields in the order they appear in the form. Their parent is the scrolling host and
// not the dialog itself, so that they scroll together.
SupplyDialog::SupplyDialog(const db::Record& supply, QWidget* parent) : QDialog(parent), m_supply(supply) {
    setWindowTitle(is_editing() ? QStringLiteral("Edit Supply Item") : QStringLiteral("Add Supply Item"));
    resize(500, 460);
    setMinimumSize(480, 440);
    setStyleSheet(inventory_dialog_style());

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text_label(is_editing() ? QStringLiteral("📦 Edit Item") : QStringLiteral("📦 Add Item"),
                                 QStringLiteral("SectionTitle"), this));
    const ScrollingForm parts = add_scrolling_form(this, layout);
    QWidget* host = parts.host;
    QFormLayout* form = parts.form;
    m_name =
        line_field(QStringLiteral("NameEdit"), QStringLiteral("Example: BAC Water, 31g Syringes, Alcohol Wipes"), host);
    form->addRow(QStringLiteral("Name"), m_name);
    m_category = choice_list(QStringLiteral("CategoryCombo"), CATEGORY_CHOICES, host);
    form->addRow(QStringLiteral("Category"), m_category);
    m_stock.add(form, host, STORAGE_CHOICES, UNIT_CHOICES);
    m_supplier = line_field(QStringLiteral("SupplierEdit"), QStringLiteral("Optional supplier"), host);
    form->addRow(QStringLiteral("Supplier"), m_supplier);
    m_expiry = add_expiry_rows(form, host);
    m_notes =
        notes_field(host, QStringLiteral("NotesEdit"), 85, QStringLiteral("Optional notes or storage instructions"));
    form->addRow(QStringLiteral("Notes"), m_notes);
    align_form_labels(form);

    QPushButton* save_button = add_dialog_buttons(this, layout, QStringLiteral("💾 Save"), QStringLiteral("SaveButton"),
                                                  QStringLiteral("CancelButton"));
    connect(save_button, &QPushButton::clicked, this, &SupplyDialog::save);
    // Has to follow the creation of the fields it writes to. A new item skips it and keeps the
    // defaults: category "Supply", storage "Room Temperature", unit "box" and no expiry date.
    if (is_editing())
        load_supply();
}

void SupplyDialog::load_supply() {
    m_name->setText(m_supply.value(key("name")).toString());
    // A row without a category is shown as "Supply", and is stored that way on the next save.
    select_entry(m_category, text_or(m_supply.value(key("category")), QStringLiteral("Supply")));
    m_stock.load(m_supply);
    m_supplier->setText(m_supply.value(key("supplier")).toString());
    m_notes->setPlainText(m_supply.value(key("notes")).toString());
    // With no valid date stored, the expiry box stays unticked and saving writes an empty date
    // again.
    m_expiry.load(m_supply.value(key("expiration_date")));
}

// Stops at the first problem and leaves the dialog open, so nothing typed is lost. The name is
// trimmed before the check, so one made of spaces counts as missing.
void SupplyDialog::save() {
    const QString name = m_name->text().trimmed();
    if (name.isEmpty()) {
        prompts::warning(this, QStringLiteral("Missing name"), QStringLiteral("Please enter the item name."));
        return;
    }
    double quantity = 0;
    double reorder = 0;
    // Both numbers must be read before the record is built; read_amounts has already told the user
    // which one was wrong.
    if (!read_amounts(this, {{&m_stock.quantity, &quantity}, {&m_stock.reorder, &reorder}}))
        return;

    // Both bottle amounts are written as 0 on every save, edits included, because gear has no
    // strength or open bottle to track. No injectable_id is put in, so the row carries no link
    // from here.
    const db::Record data{
        {key("name"), name},
        {key("category"), m_category->currentText()},
        {key("storage"), m_stock.storage->currentText()},
        {key("quantity"), quantity},
        {key("unit"), m_stock.unit->currentText().trimmed()},
        {key("reorder_at"), reorder},
        {key("original_strength_mg"), 0.0},
        {key("remaining_mg"), 0.0},
        {key("supplier"), m_supplier->text().trimmed()},
        {key("expiration_date"), m_expiry.iso()},
        {key("notes"), m_notes->toPlainText().trimmed()},
    };
    // The original row decides between adding and updating: an empty m_supply adds, a filled one
    // updates the row with its id.
    if (!save_supply_row(this, m_supply, data))
        return;
    accept();
}

} // namespace ui
