/*
 * Builds the form for one room-temperature stock row and writes it to the store. The constructor
 * lays out the fields, fills the injectable list and, when given a row, loads its values into
 * them. The chosen injectable drives the rest: update_summary shows its details, and save copies
 * its name, category, supplier and id into the row, so those are not typed here. Stock, amount and
 * expiry inputs come from the helpers shared with the supply dialog, which also check the numbers
 * and do the write.
 */
#include "ui/inventory/room_temp_dialog.h"

#include "database/database.h"
#include "ui/common/record_values.h"
#include "ui/common/screen_styles.h"
#include "ui/common/card_parts.h"
#include "ui/common/user_actions.h"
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

const QStringList STORAGE_CHOICES = {QStringLiteral("Room Temperature"), QStringLiteral("Cool Dark Place"),
                                     QStringLiteral("Other")};
// Suggestions only: StockRows makes the unit list editable, so a unit missing here can be typed,
// and one already stored is still shown.
const QStringList UNIT_CHOICES = {QStringLiteral("vial"),    QStringLiteral("bottle"), QStringLiteral("each"),
                                  QStringLiteral("box"),     QStringLiteral("ml"),     QStringLiteral("mg"),
                                  QStringLiteral("capsule"), QStringLiteral("tablet"), QStringLiteral("pack"),
                                  QStringLiteral("other")};

} // namespace

// The steps after the layout depend on their order: the list must be filled before load_item can
// pick an entry in it, and the summary can only be worked out once an entry is chosen.
RoomTempDialog::RoomTempDialog(const db::Record& item, QWidget* parent) : QDialog(parent), m_item(item) {
    setWindowTitle(is_editing() ? QStringLiteral("Edit Room Temp Item") : QStringLiteral("Add Room Temp Item"));
    resize(520, 580);
    setMinimumSize(500, 400);
    setMaximumHeight(680);
    setStyleSheet(inventory_dialog_style());

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(
        text_label(is_editing() ? QStringLiteral("🌡️ Edit Item") : QStringLiteral("🌡️ Add Item"),
                   QStringLiteral("SectionTitle"), this));
    layout->addWidget(text_label(QStringLiteral("Select which injectable this room temp item belongs to. Details like "
                                                "supplier and category will be pulled from the injectable record "
                                                "automatically."),
                                 QStringLiteral("MutedText"), this));

    const ScrollingForm parts = add_scrolling_form(this, layout);
    QWidget* host = parts.host;
    QFormLayout* form = parts.form;

    m_injectable = new NoWheelComboBox(host);
    m_injectable->setObjectName(QStringLiteral("InjectableCombo"));
    form->addRow(QStringLiteral("Injectable"), m_injectable);
    m_summary = text_label(QString(), QStringLiteral("MutedText"), host);
    form->addRow(QString(), m_summary);

    m_stock.add(form, host, STORAGE_CHOICES, UNIT_CHOICES);
    // The second argument is the name AmountField puts in its warnings, as in "Vial/bottle
    // strength mg must be a number", so it should match the row label the user sees.
    m_strength = AmountField(line_field(QStringLiteral("StrengthEdit"),
                                        QStringLiteral("Optional: vial/bottle strength in mg, example: 30"), host),
                             QStringLiteral("Vial/bottle strength mg"));
    form->addRow(QStringLiteral("Vial/bottle strength mg"), m_strength.edit());
    m_remaining =
        AmountField(line_field(QStringLiteral("RemainingEdit"),
                               QStringLiteral("Optional: amount left in active vial/bottle, example: 30"), host),
                    QStringLiteral("Remaining mg"));
    form->addRow(QStringLiteral("Remaining mg"), m_remaining.edit());
    m_expiry = add_expiry_rows(form, host);
    m_notes = notes_field(host, QStringLiteral("NotesEdit"), 50,
                          QStringLiteral("Optional notes, dosing info, or usage details"));
    m_notes->setMaximumHeight(100);
    form->addRow(QStringLiteral("Notes"), m_notes);
    align_form_labels(form);

    QPushButton* save_button = add_dialog_buttons(this, layout, QStringLiteral("💾 Save"), QStringLiteral("SaveButton"),
                                                  QStringLiteral("CancelButton"));
    connect(save_button, &QPushButton::clicked, this, &RoomTempDialog::save);

    fill_injectables();
    // Connected only after the list is filled, because adding the first entry to an empty combo
    // box changes its index and would run update_summary too early.
    connect(m_injectable, &QComboBox::currentIndexChanged, this, &RoomTempDialog::update_summary);
    if (is_editing())
        load_item();
    // A new item, or one that matches no injectable, stays on the first entry and sends no index
    // change. This call brings the summary row into step in those cases too, hiding it while it is
    // empty.
    update_summary();
}

// Entry 0 is a prompt without an id, so each injectable sits one place further down the list than
// in m_injectables. load_item and selected_injectable both rely on that shift, and on both lists
// keeping the same order.
void RoomTempDialog::fill_injectables() {
    m_injectable->addItem(QStringLiteral("— Select an injectable —"));
    // If the read throws, the assignment does not happen and m_injectables stays empty. The list
    // then holds the prompt alone, and save stops at its selection check.
    run_or_warn(this, QStringLiteral("Could not load injectables"),
                [this] { m_injectables = db::get_injectable_medications(); });
    for (const db::Record& injectable : m_injectables) {
        QString text = injectable.value(key("name")).toString();
        const QString category = injectable.value(key("category")).toString().trimmed();
        if (!category.isEmpty())
            text += QStringLiteral("  (%1)").arg(category);
        m_injectable->addItem(text, injectable.value(key("id")));
    }
}

// Returns null for the prompt and for no selection. The pointer refers to an element of
// m_injectables, so it must not be kept across a change to that list.
const db::Record* RoomTempDialog::selected_injectable() const {
    // Undoes the shift made by the prompt: entry 3 gives index 2, the prompt gives -1, and an
    // empty selection (-1) gives -2.
    const int index = m_injectable->currentIndex() - 1;
    if (index < 0 || index >= m_injectables.size())
        return nullptr;
    return &m_injectables[index];
}

// Joins only the values that are filled in, so no stray bullets appear. With category "Peptide",
// no supplier and concentration "10 mg/ml" the text is "Peptide  •  Concentration: 10 mg/ml".
void RoomTempDialog::update_summary() {
    const db::Record* injectable = selected_injectable();
    QStringList parts;
    if (injectable) {
        const QString category = injectable->value(key("category")).toString().trimmed();
        const QString supplier = injectable->value(key("supplier")).toString().trimmed();
        const QString concentration = injectable->value(key("concentration")).toString().trimmed();
        if (!category.isEmpty())
            parts << category;
        if (!supplier.isEmpty())
            parts << QStringLiteral("Supplier: ") + supplier;
        if (!concentration.isEmpty())
            parts << QStringLiteral("Concentration: ") + concentration;
    }
    m_summary->setText(parts.join(QStringLiteral("  •  ")));
    // An empty summary takes no room in the form.
    if (auto* form = qobject_cast<QFormLayout*>(m_summary->parentWidget()->layout()))
        form->setRowVisible(m_summary, !m_summary->text().isEmpty());
}

// Finds the injectable in three tries: linked_injectable_id, then injectable_id if the first is
// null or absent, then the name. The remaining fields are loaded whether or not one was found.
void RoomTempDialog::load_item() {
    QVariant link = m_item.value(key("linked_injectable_id"));
    if (link.isNull() || !link.isValid())
        link = m_item.value(key("injectable_id"));
    int chosen = -1;
    // The id is looked up in the data stored with each entry, so the result is already a list
    // position and needs no shift, unlike the name match below.
    if (!link.isNull() && link.isValid())
        chosen = m_injectable->findData(link.toLongLong());
    if (chosen < 0) {
        // No link (or one to an injectable no longer listed): match by name.
        const QString name = m_item.value(key("name")).toString().trimmed().toCaseFolded();
        // The chosen < 0 condition ends the loop at the first match, so of several injectables
        // with the same name the first listed wins. A match at i = 0 selects entry 1, just past
        // the prompt.
        for (int i = 0; i < m_injectables.size() && chosen < 0; ++i) {
            if (m_injectables[i].value(key("name")).toString().trimmed().toCaseFolded() == name)
                chosen = i + 1;
        }
    }
    // With no match the prompt stays selected, and save refuses the item until the user picks an
    // injectable.
    if (chosen >= 0)
        m_injectable->setCurrentIndex(chosen);

    m_stock.load(m_item);
    m_strength.load(m_item.value(key("original_strength_mg")));
    m_remaining.load(m_item.value(key("remaining_mg")));
    m_notes->setPlainText(m_item.value(key("notes")).toString());
    m_expiry.load(m_item.value(key("expiration_date")));
}

// Checks come first, then the record is built, then written. Each early return leaves the dialog
// open with what was typed.
void RoomTempDialog::save() {
    const db::Record* injectable = selected_injectable();
    if (!injectable) {
        prompts::warning(this, QStringLiteral("No injectable selected"),
                         QStringLiteral("Please select which injectable this room temp item belongs to."));
        return;
    }
    double quantity = 0;
    double reorder = 0;
    double strength = 0;
    double remaining = 0;
    // The four numbers are used only after all of them were read; on the first bad one
    // read_amounts has already warned the user.
    if (!read_amounts(this, {{&m_stock.quantity, &quantity},
                             {&m_stock.reorder, &reorder},
                             {&m_strength, &strength},
                             {&m_remaining, &remaining}}))
        return;

    db::Record data;
    // Name, category and supplier are taken from the selected injectable on each save, so editing
    // an old item also replaces its stored copies with the injectable's present values.
    data.insert(key("name"), injectable->value(key("name")).toString());
    data.insert(key("category"), text_or(injectable->value(key("category")), QStringLiteral("Injectable")));
    data.insert(key("storage"), m_stock.storage->currentText());
    data.insert(key("quantity"), quantity);
    data.insert(key("unit"), m_stock.unit->currentText().trimmed());
    data.insert(key("reorder_at"), reorder);
    data.insert(key("original_strength_mg"), strength);
    // A new item with no remaining amount starts with a full bottle (the store uses the strength).
    if (is_editing() || !m_remaining.is_empty())
        data.insert(key("remaining_mg"), remaining);
    data.insert(key("supplier"), injectable->value(key("supplier")).toString().trimmed());
    data.insert(key("expiration_date"), m_expiry.iso());
    data.insert(key("notes"), m_notes->toPlainText().trimmed());
    // Stores the link by id. load_item uses this key when a row has no linked_injectable_id.
    data.insert(key("injectable_id"), injectable->value(key("id")));

    // The dialog is accepted only after the write succeeded, so a failed save can be tried again
    // without typing everything anew.
    if (!save_supply_row(this, m_item, data))
        return;
    accept();
}

} // namespace ui
