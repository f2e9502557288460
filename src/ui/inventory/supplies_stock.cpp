/*
 * Holds what the supply and room-temperature screens share: the stock and expiry tests and texts
 * of a card, and the form fields of their dialogs. The card half turns a stored row into lines, a
 * coloured status and the Edit and Delete buttons, which the caller connects. The dialog half
 * works in a fixed order: add creates the inputs, load fills them from a row, and read or iso
 * gives back what to store. Numbers pass through AmountField, which warns about bad input, and
 * save_supply_row does the final write.
 */
#include "ui/inventory/supplies_stock.h"

#include "clock.h"
#include "database/database.h"
#include "styles.h"
#include "ui/common/record_values.h"
#include "ui/common/card_parts.h"
#include "ui/common/user_actions.h"
#include "ui/common/form_parts.h"
#include "ui/common/no_wheel_inputs.h"
#include "formats/dates.h"
#include "formats/numbers.h"
#include "rules/stock_state.h"
#include "ui/common/prompts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace ui {

namespace {

const QString BULLET = QStringLiteral("   •   ");

} // namespace

// A reorder level of 0 or less turns the check off, so an item with quantity 0 and no level is not
// counted as low. The level itself counts: quantity 2 with reorder at 2 is low, 3 is not.
bool is_low_stock(const db::Record& row) {
    const double reorder = formats::safe_float(row.value(key("reorder_at")));
    return reorder > 0 && formats::safe_float(row.value(key("quantity"))) <= reorder;
}

bool is_expiring_or_expired(const db::Record& row) {
    const QString state = formats::expiration_status(row.value(key("expiration_date"))).state;
    return state == QStringLiteral("soon") || state == QStringLiteral("expired");
}

// An empty string means no colour of its own; status_label then leaves the label's normal style
// alone. The switch has no default, so compilers can warn when a new severity is not handled.
QString severity_colour(rules::Severity severity) {
    switch (severity) {
    case rules::Severity::Danger:
        return palette::DANGER.css();
    case rules::Severity::Warning:
        return palette::WARNING.css();
    case rules::Severity::None:
        break;
    }
    return QString();
}

// Stock level and expiry are judged apart and then merged into one line with a single severity,
// which decides the colour.
StockStatus stock_status(const db::Record& row) {
    const rules::StockStatusLine line = rules::stock_status_line(
        rules::stock_level(formats::safe_float(row.value(key("quantity"))),
                           formats::safe_float(row.value(key("reorder_at")))),
        rules::expiry_warning(row.value(key("expiration_date")), tvx::today()), QStringLiteral("✅ In stock"));
    return {line.text, severity_colour(line.severity)};
}

QString category_line(const QString& category, const db::Record& row) {
    // A row without a storage place reads as "Room Temperature", the same fallback StockRows::load
    // uses, so card and dialog agree.
    return category + BULLET + text_or(row.value(key("storage")), QStringLiteral("Room Temperature"));
}

// The three values go in with one arg() call, so a sequence like %3 typed into the free-text unit
// is not taken for a placeholder.
QString stock_line(const db::Record& row) {
    return QStringLiteral("Qty: %1%2Reorder at: %3")
        .arg(formats::counted(formats::safe_float(row.value(key("quantity"))), row.value(key("unit")).toString()),
             BULLET, formats::fmt_num(row.value(key("reorder_at"))));
}

// A supplier of spaces alone counts as not set. The name is a parameter because the
// room-temperature card may show one other than the row's own.
QString supplier_lines(const QString& supplier, const db::Record& row) {
    const QString shown = supplier.trimmed().isEmpty() ? QStringLiteral("Not set") : supplier.trimmed();
    // The date only: the status line says once what it means.
    return QStringLiteral("Supplier: ") + shown + QStringLiteral("\nExpires: ") +
           formats::pretty_date(row.value(key("expiration_date")));
}

QLabel* status_label(const db::Record& row, QWidget* parent) {
    const StockStatus status = stock_status(row);
    QLabel* label = text_label(status.text, QStringLiteral("CardTitle"), parent, false);
    if (!status.colour.isEmpty())
        label->setStyleSheet(QStringLiteral("color: %1;").arg(status.colour));
    return label;
}

// Adds the bottom part of a card; call it after the card's other lines. The buttons are returned
// unconnected, since each kind of card sends its own signals.
StockCardTail add_stock_card_tail(QVBoxLayout* layout, QWidget* card, const db::Record& row) {
    StockCardTail tail;
    tail.status = status_label(row, card);
    layout->addWidget(tail.status);
    const QString notes = row.value(key("notes")).toString().trimmed();
    if (!notes.isEmpty())
        layout->addWidget(text_label(notes, QStringLiteral("MutedText"), card));
    // Takes up the spare height, which keeps the buttons at the bottom edge when a card is
    // stretched to match a taller neighbour.
    layout->addStretch(1);
    tail.edit = card_button(QStringLiteral("✏️ Edit"), QStringLiteral("EditButton"), card);
    tail.remove = card_button(QStringLiteral("🗑️ Delete"), QStringLiteral("DeleteButton"), card);
    layout->addLayout(card_button_row({tail.edit, tail.remove}));
    return tail;
}

// --- Dialogs ---------------------------------------------------------------------

void ExpiryFields::load(const QVariant& iso_date) const {
    // Null, empty or unreadable text gives an invalid date, and the fields then keep their
    // unticked state and default day.
    const QDate date = QDate::fromString(iso_date.toString().trimmed(), Qt::ISODate);
    if (!date.isValid())
        return;
    // Ticking the box also enables the date field through the connection made in add_expiry_rows.
    box->setChecked(true);
    // The local date hides the member of the same name, hence this->.
    this->date->setDate(date);
}

// The date field holds a day even while disabled, so the box alone decides whether one is stored.
// Unticked gives an empty string.
QString ExpiryFields::iso() const {
    return box->isChecked() ? date->date().toString(Qt::ISODate) : QString();
}

ExpiryFields add_expiry_rows(QFormLayout* form, QWidget* parent) {
    ExpiryFields fields;
    fields.box = new QCheckBox(QStringLiteral("This item has an expiration date"), parent);
    fields.box->setObjectName(QStringLiteral("ExpiryCheck"));
    fields.date = date_field(parent, QStringLiteral("ExpiryDateEdit"), tvx::today().addYears(1));
    // A new check box is unticked and toggled is sent only on a change, so the matching disabled
    // state has to be set by hand.
    fields.date->setEnabled(false);
    // Connects the two widgets and not the struct, so ExpiryFields can be returned and copied
    // freely; each copy points to the same inputs.
    QObject::connect(fields.box, &QCheckBox::toggled, fields.date, &QWidget::setEnabled);
    form->addRow(QString(), fields.box);
    form->addRow(QStringLiteral("Expiration"), fields.date);
    return fields;
}

// Leaves the current selection alone when the text is not in the list. The match is exact,
// capitals included.
void select_entry(QComboBox* combo, const QString& text) {
    const int index = combo->findText(text);
    if (index >= 0)
        combo->setCurrentIndex(index);
}

// For lists that accept typed text: an entry not in the list is put into the edit line, so a unit
// the user made up survives an edit.
void set_editable_entry(QComboBox* combo, const QString& text) {
    const int index = combo->findText(text);
    if (index >= 0)
        combo->setCurrentIndex(index);
    else
        combo->setEditText(text);
}

// Remembers the stored number together with the text shown for it, so that read can tell whether
// the user changed the field.
void AmountField::load(const QVariant& stored) {
    m_loaded_value = formats::safe_float(stored);
    m_loaded_text = formats::fmt_num(stored);
    m_edit->setText(m_loaded_text);
}

bool AmountField::is_empty() const {
    return m_edit->text().trimmed().isEmpty();
}

// Gives the number to store, or warns, moves the focus to the field and returns nothing. Zero is
// accepted; -1 is refused.
std::optional<double> AmountField::read(QWidget* dialog) const {
    // Untouched text returns the stored number itself, not one parsed from its display form, so
    // saving an edit cannot lose digits the formatting left out. A field never loaded has no
    // remembered text and is always parsed.
    if (!m_loaded_text.isEmpty() && m_edit->text() == m_loaded_text)
        return m_loaded_value;
    const std::optional<double> value = typed_number(m_edit->text());
    if (!value) {
        // Read as 0 it would be stored without a word (and an empty bottle is finished).
        prompts::warning(dialog, QStringLiteral("Invalid number"),
                         QStringLiteral("%1 must be a number, for example 2 or 2.5.").arg(m_name));
        m_edit->setFocus();
        return std::nullopt;
    }
    if (*value < 0) {
        prompts::warning(dialog, QStringLiteral("Invalid number"),
                         QStringLiteral("%1 cannot be negative.").arg(m_name));
        m_edit->setFocus();
        return std::nullopt;
    }
    return value;
}

// Reads in list order and stops at the first bad field, so the user gets one warning at a time.
// Targets before it are already overwritten by then, so callers must not use them after false.
bool read_amounts(QWidget* dialog, const QList<QPair<const AmountField*, double*>>& fields) {
    for (const auto& [field, target] : fields) {
        const std::optional<double> value = field->read(dialog);
        if (!value)
            return false;
        *target = *value;
    }
    return true;
}

// Returns false after a failed write, which the dialogs take as the sign to stay open. The same
// data record serves both cases; only an update needs the id, which comes from the existing row.
bool save_supply_row(QWidget* dialog, const db::Record& existing, const db::Record& data) {
    return run_or_warn(dialog, QStringLiteral("Could not save item"), [&] {
        if (existing.isEmpty())
            db::add_supply_item(data);
        else
            db::update_supply_item(existing.value(key("id")).toLongLong(), data);
    });
}

// Must run before load or any read, because the inputs do not exist until then. The dialogs pass
// their own choices, while labels and object names are the same in both.
void StockRows::add(QFormLayout* form, QWidget* host, const QStringList& storage_choices,
                    const QStringList& unit_choices) {
    storage = new NoWheelComboBox(host);
    storage->setObjectName(QStringLiteral("StorageCombo"));
    storage->addItems(storage_choices);
    form->addRow(QStringLiteral("Storage"), storage);
    quantity = AmountField(line_field(QStringLiteral("QuantityEdit"), QStringLiteral("Example: 2"), host),
                           QStringLiteral("Quantity"));
    form->addRow(QStringLiteral("Quantity"), quantity.edit());
    unit = new NoWheelComboBox(host);
    unit->setObjectName(QStringLiteral("UnitCombo"));
    unit->setEditable(true);
    unit->addItems(unit_choices);
    form->addRow(QStringLiteral("Unit"), unit);
    reorder = AmountField(line_field(QStringLiteral("ReorderEdit"), QStringLiteral("Example: 1"), host),
                          QStringLiteral("Reorder at"));
    form->addRow(QStringLiteral("Reorder at"), reorder.edit());
}

// Storage is a fixed list and unit an editable one, which is why they are loaded by different
// helpers.
void StockRows::load(const db::Record& row) {
    select_entry(storage, text_or(row.value(key("storage")), QStringLiteral("Room Temperature")));
    quantity.load(row.value(key("quantity")));
    set_editable_entry(unit, row.value(key("unit")).toString());
    reorder.load(row.value(key("reorder_at")));
}

} // namespace ui
