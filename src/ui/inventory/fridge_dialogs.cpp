/*
 * Provides the two modal forms of the fridge: one adds or edits an item, the other logs a dose
 * taken from it. The item form works in two modes, chosen by the selected compound: reconstituted
 * vials are tracked in mg with their mixing liquids, ready-to-use bottles by volume in ml with a
 * bottle count. Its constructor builds the fields, fills the compound list and then sets the mode,
 * and for an existing item load_item copies the record in. In both forms save checks the input
 * step by step, writes to the database only when every check has passed, and accepts the dialog
 * only after the write succeeded.
 */
#include "ui/inventory/fridge_dialogs.h"

#include "clock.h"
#include "database/database.h"
#include "styles.h"
#include "formats/numbers.h"
#include "ui/common/no_wheel_inputs.h"
#include "ui/common/screen_styles.h"
#include "ui/common/card_parts.h"
#include "ui/common/user_actions.h"
#include "ui/common/form_parts.h"
#include "ui/common/prompts.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTextEdit>
#include <QVBoxLayout>

#include <cmath>

namespace ui {

namespace {

// Qt type selectors also match subclasses, so the QComboBox rules reach the NoWheelComboBox fields
// as well. A new kind of input field has to be added to this list to get the shared look.
const QString DIALOG_STYLE = themed(R"(
QDialog {
    background-color: {dialog};
    color: {text_soft};
}
QDialog QLabel {
    background: transparent;
}
)") +
                             ui::form_field_style({QStringLiteral("QLineEdit"), QStringLiteral("QComboBox"),
                                                   QStringLiteral("QTextEdit"), QStringLiteral("QDateEdit"),
                                                   QStringLiteral("QSpinBox")}) +
                             themed(R"(
QLineEdit:disabled {
    color: {disabled_fridge};
}
QComboBox QAbstractItemView {
    background-color: {input};
    color: {text_soft};
    selection-background-color: {selection};
}
)") + ui::dialog_button_style();

using ui::date_field;
using ui::line_field;
using ui::notes_field;

QLabel* heading_label(const QString& text, QWidget* parent) {
    return ui::text_label(text, QStringLiteral("SectionTitle"), parent);
}

// Cancel and a default action button, right-aligned.
QPushButton* add_buttons(QDialog* dialog, QVBoxLayout* layout, const QString& save_text) {
    return ui::add_dialog_buttons(dialog, layout, save_text, QStringLiteral("SaveButton"),
                                  QStringLiteral("CancelButton"));
}

// A blank or unreadable date leaves the field as it was, which for the item form means the default
// set in the constructor: today for the mixed date, 28 days later for the discard date.
void set_iso_date(QDateEdit* edit, const QVariant& value) {
    const QDate date = QDate::fromString(value.toString().trimmed(), Qt::ISODate);
    if (date.isValid())
        edit->setDate(date);
}

} // namespace

// --- FridgeVialDialog --------------------------------------------------------

FridgeVialDialog::FridgeVialDialog(const db::Record& vial, QWidget* parent) : QDialog(parent), m_vial(vial) {
    setWindowTitle(is_editing() ? QStringLiteral("Edit Fridge Item") : QStringLiteral("Add Fridge Item"));
    resize(470, 590);
    setStyleSheet(DIALOG_STYLE);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 18, 20, 18);
    layout->setSpacing(10);
    layout->addWidget(heading_label(
        is_editing() ? QStringLiteral("🧊 Edit Fridge Item") : QStringLiteral("🧊 Add Fridge Item"), this));
    // The hint and the strength, remaining and date labels start empty because their wording
    // depends on the mode; update_item_mode fills them in.
    m_hint = ui::text_label(QString(), QStringLiteral("MutedText"), this);
    layout->addWidget(m_hint);

    m_form = ui::scrolling_form(this, layout);
    m_compound = new ui::NoWheelComboBox(this);
    m_compound->setObjectName(QStringLiteral("CompoundCombo"));
    // Long names and types must not widen the form past the dialog.
    m_compound->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_compound->setMinimumContentsLength(16);
    m_form->addRow(QStringLiteral("Injectable / item"), m_compound);

    m_label = line_field(QStringLiteral("LabelEdit"),
                         QStringLiteral("Optional, example: Tirz 30mg / 3ml or Bac Water bottle"), this);
    m_form->addRow(QStringLiteral("Label"), m_label);

    m_strength_label = new QLabel(this);
    m_strength = line_field(QStringLiteral("StrengthEdit"), QString(), this);
    m_form->addRow(m_strength_label, m_strength);

    m_remaining_label = new QLabel(this);
    m_remaining = line_field(QStringLiteral("RemainingEdit"), QString(), this);
    m_form->addRow(m_remaining_label, m_remaining);

    m_quantity = new ui::NoWheelSpinBox(this);
    m_quantity->setObjectName(QStringLiteral("QuantitySpin"));
    m_quantity->setRange(0, 999);
    // One bottle is the starting value, so a new ready-to-use item can be saved without touching
    // this field.
    m_quantity->setValue(1);
    m_form->addRow(QStringLiteral("Quantity (bottles)"), m_quantity);

    m_bac = line_field(QStringLiteral("BacEdit"), QString(), this);
    m_form->addRow(QStringLiteral("BAC water ml"), m_bac);
    m_acetic = line_field(QStringLiteral("AceticEdit"), QString(), this);
    m_form->addRow(QStringLiteral("Acetic acid ml"), m_acetic);

    const QDate today = tvx::today();
    m_date_label = new QLabel(this);
    m_mixed = date_field(this, QStringLiteral("MixedDateEdit"), today);
    m_form->addRow(m_date_label, m_mixed);
    // Counted from today and not tied to the mixed date: with today at 1 March it proposes 29
    // March, and changing the mixed date later does not move it.
    m_discard = date_field(this, QStringLiteral("DiscardDateEdit"), today.addDays(28));
    m_form->addRow(QStringLiteral("Discard date"), m_discard);

    m_supplier = line_field(QStringLiteral("SupplierEdit"), QString(), this);
    m_form->addRow(QStringLiteral("Supplier"), m_supplier);
    m_lot = line_field(QStringLiteral("LotEdit"), QString(), this);
    m_form->addRow(QStringLiteral("Lot #"), m_lot);
    m_notes = notes_field(this, QStringLiteral("NotesEdit"), 85, QString());
    m_form->addRow(QStringLiteral("Notes"), m_notes);
    ui::align_form_labels(m_form);

    QPushButton* save_button = add_buttons(this, layout, QStringLiteral("Save"));
    connect(save_button, &QPushButton::clicked, this, &FridgeVialDialog::save);

    fill_compounds();
    // Connected after the list is filled, so the mode is not worked out from a half-built list.
    // Both branches below therefore set the mode once themselves.
    connect(m_compound, &QComboBox::currentIndexChanged, this, &FridgeVialDialog::update_item_mode);
    if (is_editing()) {
        load_item();
    } else {
        update_item_mode();
        // A new item starts full: the remaining amount copies the strength as it is
        // typed, until the user puts a value of their own into the remaining field.
        connect(m_strength, &QLineEdit::textChanged, this, [this](const QString& text) {
            if (!m_remaining_edited)
                m_remaining->setText(text);
        });
        // textEdited fires for typing but not for setText, so the copy made above does not count
        // as an edit. With "30" typed as strength the remaining field follows to "30"; typing "12"
        // there stops the copying, and emptying the field lets it resume at the next strength
        // change.
        connect(m_remaining, &QLineEdit::textEdited, this,
                [this](const QString& text) { m_remaining_edited = !text.trimmed().isEmpty(); });
    }
}

// Keeps m_choices parallel to the combo box: entry i of one describes entry i of the other. Each
// addItem therefore needs its append in the same order, or selected_compound would return a
// different compound from the one on screen.
void FridgeVialDialog::fill_compounds() {
    // Holds until the end of the method, so neither the clearing nor the final setCurrentIndex
    // reaches update_item_mode.
    const QSignalBlocker blocker(m_compound);
    m_compound->clear();
    m_choices.clear();

    db::Records offered;
    // If the read fails, offered stays empty. An existing item with a compound id still gets its
    // own entry below, and otherwise the disabled placeholder is shown.
    ui::run_or_warn(this, QStringLiteral("Could not load injectables"),
                    [&] { offered = db::get_inventory_peptides(); });

    const QVariant own_id = m_vial.value(QStringLiteral("peptide_id"));
    bool own_offered = false;
    for (const db::Record& compound : offered) {
        if (is_editing() && compound.value(QStringLiteral("id")).toLongLong() == own_id.toLongLong())
            own_offered = true;
    }
    // An item whose compound is no longer offered keeps it: the entry stays first and
    // selected, so saving never moves the item to some other compound.
    if (is_editing() && !own_id.isNull() && !own_offered) {
        // Built from the item's own record, with the same keys as an offered compound, so the
        // mode, the hint and save can read it without a special case.
        db::Record own;
        own.insert(QStringLiteral("id"), own_id);
        own.insert(QStringLiteral("name"), m_vial.value(QStringLiteral("peptide_name")));
        own.insert(QStringLiteral("requires_reconstitution"), m_vial.value(QStringLiteral("requires_reconstitution")));
        own.insert(QStringLiteral("inventory_type"), m_vial.value(QStringLiteral("inventory_type")));
        m_compound->addItem(own.value(QStringLiteral("name")).toString() + QStringLiteral(" (no longer in inventory)"),
                            own_id);
        m_choices.append(own);
    }
    for (const db::Record& compound : offered) {
        QString text = compound.value(QStringLiteral("name")).toString();
        const QString type = compound.value(QStringLiteral("inventory_type")).toString().trimmed();
        // Only an unusual type is spelled out after the name; an empty type is treated as
        // "Peptide", as it is in update_item_mode.
        if (!type.isEmpty() && type != QStringLiteral("Peptide"))
            text += QStringLiteral("  •  ") + type;
        m_compound->addItem(text, compound.value(QStringLiteral("id")));
        m_choices.append(compound);
    }
    if (m_choices.isEmpty()) {
        m_compound->addItem(QStringLiteral("No Inventory items available"));
        // The empty record keeps the two lists the same length and marks the placeholder as no
        // choice: selected_compound returns null for it, and save stops with a warning.
        m_choices.append(db::Record());
        if (auto* model = qobject_cast<QStandardItemModel*>(m_compound->model()))
            model->item(0)->setEnabled(false);
    }

    // Index 0 serves a new item and is also where a compound that is no longer offered was placed.
    int selected = 0;
    if (is_editing()) {
        for (int i = 0; i < m_choices.size(); ++i) {
            if (!m_choices[i].isEmpty() && m_choices[i].value(QStringLiteral("id")).toLongLong() == own_id.toLongLong())
                selected = i;
        }
    }
    m_compound->setCurrentIndex(selected);
}

// The pointer leads into m_choices and is valid only until that list is refilled, so use it at
// once and do not store it. Null means that nothing usable is selected.
const db::Record* FridgeVialDialog::selected_compound() const {
    const int index = m_compound->currentIndex();
    if (index < 0 || index >= m_choices.size() || m_choices[index].isEmpty())
        return nullptr;
    return &m_choices[index];
}

// Without a selection the form falls back to the reconstituted layout. Code that gets false may
// therefore rely on selected_compound being non-null.
bool FridgeVialDialog::reconstituted_mode() const {
    const db::Record* compound = selected_compound();
    if (!compound)
        return true;
    return !db::is_ready_to_use(compound->value(QStringLiteral("requires_reconstitution")));
}

// Rewords the form for the selected compound and switches the fields that apply to one mode only.
// Strength and remaining keep their text on a switch, so a typed 30 changes its meaning from mg to
// ml without being converted.
void FridgeVialDialog::update_item_mode() {
    const bool recon = reconstituted_mode();
    if (recon) {
        m_hint->setText(
            QStringLiteral("This is a reconstituted injectable. Track strength and remaining amount in mg."));
        m_strength_label->setText(QStringLiteral("Original strength mg"));
        m_strength->setPlaceholderText(QStringLiteral("Original vial strength in mg"));
        m_remaining_label->setText(QStringLiteral("Remaining mg"));
        m_remaining->setPlaceholderText(QStringLiteral("Current remaining mg"));
        m_bac->setPlaceholderText(QStringLiteral("BAC water used in ml"));
        m_acetic->setPlaceholderText(QStringLiteral("Acetic acid used in ml"));
        m_date_label->setText(QStringLiteral("Mixed date"));
    } else {
        // No null check is needed: this branch is reached only when reconstituted_mode found a
        // compound.
        QString type = selected_compound()->value(QStringLiteral("inventory_type")).toString().trimmed();
        if (type.isEmpty())
            type = QStringLiteral("Peptide");
        m_hint->setText(QStringLiteral("This item is marked as %1 and does not require reconstitution. Track it by "
                                       "bottle volume in mL.")
                            .arg(type));
        m_strength_label->setText(QStringLiteral("Original volume ml"));
        m_strength->setPlaceholderText(QStringLiteral("Example: 30 for a 30 ml bottle"));
        m_remaining_label->setText(QStringLiteral("Remaining ml"));
        m_remaining->setPlaceholderText(QStringLiteral("Current remaining ml"));
        // Cleared as well as disabled, so no liquid amounts stay visible on a bottle that is not
        // mixed. Switching back to a reconstituted compound enables the fields but does not bring
        // the old values back.
        m_bac->clear();
        m_acetic->clear();
        m_bac->setPlaceholderText(QStringLiteral("Not needed"));
        m_acetic->setPlaceholderText(QStringLiteral("Not needed"));
        m_date_label->setText(QStringLiteral("Added/opened date"));
    }
    // Hides the label along with the field. The spin box keeps its value while hidden, which is
    // why save checks the mode before using it.
    m_form->setRowVisible(m_quantity, !recon);
    m_bac->setEnabled(recon);
    m_acetic->setEnabled(recon);
}

void FridgeVialDialog::load_item() {
    // Has to run before the fields are filled: it clears the liquid fields in ready-to-use mode
    // and decides which of them apply to this item.
    update_item_mode();
    m_label->setText(m_vial.value(QStringLiteral("label")).toString());
    // The exact text put into each number field is remembered, so read_amount can later tell an
    // untouched field from an edited one.
    m_loaded_strength = formats::fmt_num(m_vial.value(QStringLiteral("original_strength_mg")));
    m_loaded_remaining = formats::fmt_num(m_vial.value(QStringLiteral("remaining_mg")));
    m_strength->setText(m_loaded_strength);
    m_remaining->setText(m_loaded_remaining);
    // The cast drops any fraction, so 2.9 becomes 2. A quantity of zero or less is shown as 1, and
    // the spin box caps larger values at 999.
    const int quantity = static_cast<int>(formats::safe_float(m_vial.value(QStringLiteral("quantity"))));
    m_quantity->setValue(quantity <= 0 ? 1 : quantity);
    // For a ready-to-use item the loaded liquid texts stay empty, and read_amount then parses
    // whatever is typed if the user moves to a reconstituted compound.
    if (reconstituted_mode()) {
        m_loaded_bac = formats::fmt_num(m_vial.value(QStringLiteral("bac_ml")));
        m_loaded_acetic = formats::fmt_num(m_vial.value(QStringLiteral("acetic_ml")));
        m_bac->setText(m_loaded_bac);
        m_acetic->setText(m_loaded_acetic);
    }
    m_supplier->setText(m_vial.value(QStringLiteral("supplier")).toString());
    m_lot->setText(m_vial.value(QStringLiteral("lot_number")).toString());
    m_notes->setPlainText(m_vial.value(QStringLiteral("notes")).toString());
    set_iso_date(m_mixed, m_vial.value(QStringLiteral("mixed_date")));
    set_iso_date(m_discard, m_vial.value(QStringLiteral("discard_date")));
}

// Returns the stored number itself while the field still shows the text that load_item wrote, so
// saving an unrelated change cannot round the amount to its displayed form. If 3.3333 were shown
// as "3.33", an untouched field would still give 3.3333. Edited text is parsed, and an empty
// result means it could not be read as a number.
std::optional<double> FridgeVialDialog::read_amount(const QLineEdit* edit, const QString& loaded_text,
                                                    double loaded_value) const {
    if (is_editing() && !loaded_text.isEmpty() && edit->text() == loaded_text)
        return loaded_value;
    return typed_number(edit->text());
}

// Each failed check shows one warning and returns with the dialog open and the input intact.
// Nothing is written before the last check has passed.
void FridgeVialDialog::save() {
    const db::Record* compound = selected_compound();
    const bool recon = reconstituted_mode();
    const QString unit = recon ? QStringLiteral("mg") : QStringLiteral("ml");

    if (!compound) {
        prompts::warning(this, QStringLiteral("Missing item"),
                         QStringLiteral("Please choose an injectable or inventory item."));
        return;
    }
    // Unreadable text becomes 0 here and gets the same warning as a missing value, since a
    // strength has to be above zero anyway.
    const double strength = read_amount(m_strength, m_loaded_strength,
                                        formats::safe_float(m_vial.value(QStringLiteral("original_strength_mg"))))
                                .value_or(0.0);
    if (strength <= 0.0) {
        if (recon)
            prompts::warning(this, QStringLiteral("Missing strength"),
                             QStringLiteral("Please enter the original vial strength in mg."));
        else
            prompts::warning(this, QStringLiteral("Missing volume"),
                             QStringLiteral("Please enter the original bottle volume in ml."));
        return;
    }
    const std::optional<double> remaining =
        read_amount(m_remaining, m_loaded_remaining, formats::safe_float(m_vial.value(QStringLiteral("remaining_mg"))));
    if (!remaining) {
        // Reading such text as 0 would store an empty vial without a word.
        prompts::warning(this, QStringLiteral("Invalid remaining amount"),
                         QStringLiteral("Please enter the remaining %1 as a number.").arg(unit));
        return;
    }
    // Zero is accepted, so a used-up vial can still be saved. The amount is not compared with the
    // original strength.
    if (*remaining < 0.0) {
        prompts::warning(this, QStringLiteral("Invalid remaining amount"),
                         QStringLiteral("Remaining %1 cannot be negative.").arg(unit));
        return;
    }
    double bac = 0.0;
    double acetic = 0.0;
    // Both liquids stay 0.0 for a ready-to-use item, and its disabled fields are neither read nor
    // checked.
    if (recon) {
        const std::optional<double> typed_bac =
            read_amount(m_bac, m_loaded_bac, formats::safe_float(m_vial.value(QStringLiteral("bac_ml"))));
        const std::optional<double> typed_acetic =
            read_amount(m_acetic, m_loaded_acetic, formats::safe_float(m_vial.value(QStringLiteral("acetic_ml"))));
        if (!typed_bac || !typed_acetic) {
            prompts::warning(this, QStringLiteral("Invalid liquid amount"),
                             QStringLiteral("Please enter BAC water ml and acetic acid ml as numbers."));
            return;
        }
        if (*typed_bac < 0.0 || *typed_acetic < 0.0) {
            prompts::warning(this, QStringLiteral("Invalid liquid amount"),
                             QStringLiteral("BAC water ml and acetic acid ml cannot be negative."));
            return;
        }
        bac = *typed_bac;
        acetic = *typed_acetic;
    }

    // Adding and updating share this record. The item's own id is not part of it and is passed
    // separately when updating.
    db::Record item;
    item.insert(QStringLiteral("peptide_id"), compound->value(QStringLiteral("id")).toLongLong());
    item.insert(QStringLiteral("label"), m_label->text().trimmed());
    // Despite the key names, these two amounts are in ml for a ready-to-use item: a 30 ml bottle
    // is stored as 30. Readers need the compound's requires_reconstitution flag to know the unit.
    item.insert(QStringLiteral("original_strength_mg"), strength);
    item.insert(QStringLiteral("remaining_mg"), *remaining);
    // A reconstituted item is always stored as one vial, whatever value the hidden spin box holds.
    item.insert(QStringLiteral("quantity"), recon ? 1 : m_quantity->value());
    item.insert(QStringLiteral("bac_ml"), bac);
    item.insert(QStringLiteral("acetic_ml"), acetic);
    item.insert(QStringLiteral("mixed_date"), m_mixed->date().toString(Qt::ISODate));
    item.insert(QStringLiteral("discard_date"), m_discard->date().toString(Qt::ISODate));
    item.insert(QStringLiteral("supplier"), m_supplier->text().trimmed());
    item.insert(QStringLiteral("lot_number"), m_lot->text().trimmed());
    item.insert(QStringLiteral("notes"), m_notes->toPlainText().trimmed());

    // A failed write returns before accept, so the dialog stays open with everything typed and the
    // user can try again.
    if (!ui::run_or_warn(this, QStringLiteral("Could not save fridge item"), [&] {
            if (is_editing())
                db::update_fridge_vial(m_vial.value(QStringLiteral("id")).toLongLong(), item);
            else
                db::add_fridge_vial(item);
        }))
        return;
    accept();
}

// --- LogDoseDialog -----------------------------------------------------------

LogDoseDialog::LogDoseDialog(const db::Record& vial, QWidget* parent) : QDialog(parent), m_vial(vial) {
    setWindowTitle(QStringLiteral("Log Dose"));
    resize(420, 390);
    setStyleSheet(DIALOG_STYLE);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(
        heading_label(QStringLiteral("💉 Log Dose: ") + vial.value(QStringLiteral("peptide_name")).toString(), this));
    layout->addWidget(ui::text_label(
        QStringLiteral("Remaining before dose: ") +
            formats::amount_text(vial.value(QStringLiteral("remaining_mg")),
                                 db::vial_stock_unit(vial.value(QStringLiteral("requires_reconstitution")))),
        QStringLiteral("MutedText"), this, false));

    auto* form = new QFormLayout();
    m_person = new ui::NoWheelComboBox(this);
    m_person->setObjectName(QStringLiteral("PersonCombo"));
    // A failed read leaves the list empty, which then looks and behaves like having no profiles:
    // the placeholder appears and save refuses.
    ui::run_or_warn(this, QStringLiteral("Could not load profiles"), [&] {
        for (const db::Record& person : db::get_people())
            m_person->addItem(person.value(QStringLiteral("name")).toString(), person.value(QStringLiteral("id")));
    });
    if (m_person->count() == 0)
        m_person->setPlaceholderText(QStringLiteral("No profiles yet"));
    form->addRow(QStringLiteral("Person"), m_person);

    m_amount = line_field(QStringLiteral("DoseAmountEdit"), QStringLiteral("Example: 200 or 2.5"), this);
    form->addRow(QStringLiteral("Dose amount"), m_amount);
    m_unit = new ui::NoWheelComboBox(this);
    m_unit->setObjectName(QStringLiteral("DoseUnitCombo"));
    m_unit->addItems({QStringLiteral("mcg"), QStringLiteral("mg")});
    form->addRow(QStringLiteral("Dose unit"), m_unit);
    m_units_drawn = line_field(QStringLiteral("UnitsDrawnEdit"), QStringLiteral("Optional syringe units"), this);
    form->addRow(QStringLiteral("Units drawn"), m_units_drawn);
    m_date = date_field(this, QStringLiteral("DoseDateEdit"), tvx::today());
    form->addRow(QStringLiteral("Date"), m_date);
    m_notes = notes_field(this, QStringLiteral("NotesEdit"), 75);
    form->addRow(QStringLiteral("Notes"), m_notes);
    layout->addLayout(form);

    QPushButton* save_button = add_buttons(this, layout, QStringLiteral("Save Dose"));
    connect(save_button, &QPushButton::clicked, this, &LogDoseDialog::save);
    m_amount->setFocus();
}

void LogDoseDialog::save() {
    const QVariant person = m_person->currentData();
    // With no entry selected the combo box returns an invalid QVariant, which is how an empty
    // profile list shows up here.
    if (!person.isValid()) {
        prompts::warning(this, QStringLiteral("No profile"), QStringLiteral("Add a profile in Settings first."));
        return;
    }
    // Text that is not a number becomes 0 and is caught by the check for a missing dose below.
    const double amount = typed_number(m_amount->text()).value_or(0.0);
    const QString unit = m_unit->currentText();
    // Converted only to compare it with the remaining amount. It is in the vial's own stock unit,
    // which for a ready-to-use item is not mg, whatever the variable is called.
    const double dose_mg = db::to_vial_amount(amount, unit, m_vial.value(QStringLiteral("requires_reconstitution")));
    const double remaining = formats::safe_float(m_vial.value(QStringLiteral("remaining_mg")));

    if (amount <= 0.0) {
        prompts::warning(this, QStringLiteral("Missing dose"), QStringLiteral("Please enter a dose amount."));
        return;
    }
    // The remaining amount is the sum of earlier subtractions, so allow for the last
    // binary digit: a dose equal to what the card shows must pass.
    if (dose_mg > remaining + 1e-9) {
        prompts::warning(this, QStringLiteral("Dose is higher than remaining vial"),
                         QStringLiteral("This dose would make the vial go below zero. Please check the dose or edit "
                                        "the vial first."));
        return;
    }
    const std::optional<double> units_drawn = typed_number(m_units_drawn->text());
    if (!units_drawn || *units_drawn < 0.0) {
        prompts::warning(this, QStringLiteral("Invalid units drawn"),
                         QStringLiteral("Please enter the syringe units as a number, or leave the field empty."));
        return;
    }

    if (!ui::run_or_warn(this, QStringLiteral("Could not log dose"), [&] {
            // The amount goes in as typed, together with its unit, and not as the converted
            // dose_mg, so the log keeps to what the user entered.
            db::log_dose_from_fridge(person.toLongLong(), m_vial.value(QStringLiteral("id")).toLongLong(),
                                     m_vial.value(QStringLiteral("peptide_id")).toLongLong(), amount, unit,
                                     *units_drawn, m_date->date().toString(Qt::ISODate),
                                     m_notes->toPlainText().trimmed());
        }))
        return;
    accept();
}

} // namespace ui
