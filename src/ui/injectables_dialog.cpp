/*
 * Lets the user add or edit an injectable in a dialog that converts between a stored record and
 * plain form widgets. The constructor builds the widgets, then either loads the given record or
 * fills in the starting labels and category. The supply and ingredient-count choices steer the
 * rest: changing either one rewrites the labels, hints and display category through one shared
 * method. Components travel as text, one per line with parts split by bars, which load writes and
 * parse_components reads back, so the two must agree on the format. Saving checks the name,
 * gathers the fields into a record, and closes the dialog only once the store call has returned
 * without throwing.
 */
#include "ui/injectables_dialog.h"

#include "clock.h"
#include "database/database.h"
#include "ui/display.h"
#include "ui/prompts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTextEdit>
#include <QVBoxLayout>

#include <exception>

namespace {

// The #DialogScrollBody selector matches the object name set in build(), and ShelfCard is the name
// add_section passes to ui::card, so renaming one side alone drops the styling. The :disabled
// colour is what greys the expiration field while "No expiration date" is ticked.
const QString DIALOG_STYLE = QStringLiteral(R"(
QDialog { background-color: #0b0d1a; color: #f2f2f2; }
QDialog QLabel, QDialog QCheckBox { background: transparent; }
QDialog QCheckBox { font-weight: bold; spacing: 8px; }
QDialog QLineEdit, QDialog QComboBox, QDialog QTextEdit, QDialog QDateEdit, QDialog QSpinBox {
    background-color: #111426; color: #f2f2f2; border: 1px solid #30385f; border-radius: 8px; padding: 7px;
}
QDialog QLineEdit:focus, QDialog QComboBox:focus, QDialog QTextEdit:focus, QDialog QDateEdit:focus,
QDialog QSpinBox:focus { border: 1px solid #00eaff; }
QDialog QDateEdit:disabled, QDialog QComboBox:disabled { color: #6b7399; }
QDialog QPushButton {
    background-color: #171b33; color: #f2f2f2; border: 1px solid #30385f; border-radius: 10px; padding: 8px 12px;
}
QDialog QPushButton:hover { border: 1px solid #00eaff; background-color: #1d2444; }
QFrame#ShelfCard { background-color: #0e1020; border: 1px solid #23284a; border-radius: 18px; }
QScrollArea { background: transparent; border: none; }
QScrollArea > QWidget > QWidget#DialogScrollBody { background: transparent; }
)");

// These two strings are both the item data of the supply box and the supply_type value written to
// the record. Changing one would stop stored records from matching: load treats whatever is not
// DRY_POWDER, a missing value included, as a ready liquid.
const QString READY_LIQUID = QStringLiteral("ready_liquid");
const QString DRY_POWDER = QStringLiteral("dry_powder");

// Category text is shown and stored as the same string, and choose_category finds it by exact
// text. Rewording one makes records saved under the old wording appear as custom categories.
const QString CATEGORY_SINGLE = QStringLiteral("Single Ingredient");
const QString CATEGORY_MULTI = QStringLiteral("Multi-Ingredient");
const QString CATEGORY_PREMIXED = QStringLiteral("Pre-Mixed / No Reconstitution");

// The names are read as Latin-1, which suits the plain ASCII field names used here; other
// characters would not survive from a UTF-8 source.
QString key(const char* name) {
    return QString::fromLatin1(name);
}

// Component lists may come as a list of records or as a variant list.
db::Records records_of(const QVariant& value) {
    // An exact type match is taken out directly. Other values go through toList(), which gives an
    // empty list for a null or unconvertible value, so a record without components yields no rows.
    if (value.metaType() == QMetaType::fromType<db::Records>())
        return value.value<db::Records>();
    db::Records rows;
    for (const QVariant& item : value.toList())
        rows.append(item.toMap());
    return rows;
}

// One numbered section of the form: a card with a heading and a form layout.
QFormLayout* add_section(QVBoxLayout* into, const QString& heading) {
    // The card gets its final parent when it is added to the layout below, and the form layout is
    // owned by the card's layout. The returned form pointer is therefore only for adding rows and
    // must not be deleted by the caller.
    auto* frame = ui::card(QStringLiteral("ShelfCard"));
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(14, 14, 14, 14);
    layout->setSpacing(10);
    auto* title = new QLabel(heading, frame);
    title->setObjectName(QStringLiteral("CardTitle"));
    layout->addWidget(title);
    auto* form = new QFormLayout();
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    form->setLabelAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    layout->addLayout(form);
    into->addWidget(frame);
    return form;
}

QLabel* help_label(QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(QStringLiteral("MutedText"));
    label->setWordWrap(true);
    return label;
}

// Form labels sit level with their single-line fields instead of at the row's top.
void align_form_labels(QFormLayout* form) {
    // Run this after the rows have been added, since it walks the rows present at that moment.
    // Rows added as one spanning widget, such as the help texts and the expiry check box, have no
    // label item and are skipped.
    for (int row = 0; row < form->rowCount(); ++row) {
        QLayoutItem* label_item = form->itemAt(row, QFormLayout::LabelRole);
        QLayoutItem* field_item = form->itemAt(row, QFormLayout::FieldRole);
        auto* label = label_item ? qobject_cast<QLabel*>(label_item->widget()) : nullptr;
        if (!label || !field_item)
            continue;
        int height = 0;
        if (QWidget* field = field_item->widget()) {
            // A multi-line editor is much taller than its label, so centring would push the label
            // far from the first line of text. These rows keep the label at the top.
            if (qobject_cast<QTextEdit*>(field))
                continue;
            // The size hint depends on the style sheet's padding and border, which count only
            // after the widget is polished. Without this call the height could be measured before
            // the style applies and the label would sit too high.
            field->ensurePolished();
            height = field->sizeHint().height();
        } else if (field_item->layout()) {
            height = field_item->layout()->sizeHint().height();
        }
        // Giving the label the field's height and centring its text puts both on one line: with a
        // field hint of 36 pixels, the label becomes at least 36 high and its text sits at the
        // middle, as the field's does.
        label->setMinimumHeight(height);
        label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    }
}

} // namespace

InjectableDialog::InjectableDialog(QWidget* parent, const db::Record& injectable)
    : QDialog(parent), m_original(injectable) {
    setWindowTitle(is_edit() ? QStringLiteral("Edit Injectable") : QStringLiteral("Add Injectable"));
    resize(650, 620);
    // The sheet has to be set before build(), because build() measures styled fields when it
    // aligns the form labels.
    setStyleSheet(DIALOG_STYLE);
    build();
    // Both branches end in update_supply_fields, which gives the preparation labels their first
    // text; build() creates them empty. Only a new item lets that call pick the category.
    if (is_edit())
        load(injectable);
    else
        update_supply_fields(true);
}

// Creates the widgets and wires them up last. Filling a combo box already changes its current
// index, so connecting earlier would run update_supply_fields while widgets it writes to do not
// exist yet.
void InjectableDialog::build() {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(18, 18, 18, 18);
    outer->setSpacing(10);

    auto* heading =
        new QLabel(is_edit() ? QStringLiteral("💉 Edit Injectable") : QStringLiteral("💉 Add Injectable"), this);
    heading->setObjectName(QStringLiteral("SectionTitle"));
    outer->addWidget(heading);
    auto* intro = help_label(this);
    intro->setText(QStringLiteral("Answer the simple setup questions first. The form will adjust for dry-powder items "
                                  "like Wolverine/GLOW or ready-to-inject liquids like Lipo-C."));
    outer->addWidget(intro);

    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    // Lets the body follow the viewport's width, so the fields stretch with the dialog. Heading,
    // intro and buttons are outside the scroll area and stay visible while the sections scroll.
    scroll->setWidgetResizable(true);
    auto* body = new QWidget(scroll);
    body->setObjectName(QStringLiteral("DialogScrollBody"));
    auto* sections = new QVBoxLayout(body);
    sections->setContentsMargins(0, 0, 6, 0);
    sections->setSpacing(12);
    scroll->setWidget(body);
    outer->addWidget(scroll, 1);

    // 1. What the item is.
    QFormLayout* setup = add_section(sections, QStringLiteral("1. Setup Questions"));
    m_name = new QLineEdit(body);
    m_name->setObjectName(QStringLiteral("injectable_name"));
    m_name->setPlaceholderText(QStringLiteral("Example: Lipo C, Wolverine, GLOW, B12"));
    setup->addRow(QStringLiteral("Name"), m_name);
    m_supply = new ui::NoWheelComboBox(body);
    m_supply->setObjectName(QStringLiteral("injectable_supply"));
    // The order of entries matters here and in the count box below: load selects them by index,
    // with 0 for liquid or one ingredient and 1 for powder or several.
    m_supply->addItem(QStringLiteral("Ready-to-inject liquid"), READY_LIQUID);
    m_supply->addItem(QStringLiteral("Dry powder / needs reconstitution"), DRY_POWDER);
    setup->addRow(QStringLiteral("How is it supplied?"), m_supply);
    m_count = new ui::NoWheelComboBox(body);
    m_count->setObjectName(QStringLiteral("injectable_ingredient_count"));
    m_count->addItem(QStringLiteral("One active ingredient"));
    m_count->addItem(QStringLiteral("Multiple active ingredients"));
    setup->addRow(QStringLiteral("How many active ingredients?"), m_count);
    m_category = new ui::NoWheelComboBox(body);
    m_category->setObjectName(QStringLiteral("injectable_category"));
    m_category->setEditable(true);
    // A typed category stays in the edit field without joining the list. save reads currentText(),
    // so it is stored all the same.
    m_category->setInsertPolicy(QComboBox::NoInsert);
    m_category->addItems({CATEGORY_SINGLE, CATEGORY_MULTI, CATEGORY_PREMIXED});
    setup->addRow(QStringLiteral("Display category"), m_category);

    // 2. How it is prepared; labels follow the supply choice.
    QFormLayout* prep = add_section(sections, QStringLiteral("2. Preparation"));
    m_prep_help = help_label(body);
    prep->addRow(m_prep_help);
    m_vial_size_label = new QLabel(body);
    m_vial_size = new QLineEdit(body);
    m_vial_size->setObjectName(QStringLiteral("injectable_vial_size"));
    prep->addRow(m_vial_size_label, m_vial_size);
    m_concentration_label = new QLabel(body);
    m_concentration = new QLineEdit(body);
    m_concentration->setObjectName(QStringLiteral("injectable_concentration"));
    prep->addRow(m_concentration_label, m_concentration);

    // The numbering skips 3: users know the sections by these numbers.
    QFormLayout* comps = add_section(sections, QStringLiteral("4. Components"));
    m_components_help = help_label(body);
    comps->addRow(m_components_help);
    m_ingredients = new QTextEdit(body);
    m_ingredients->setObjectName(QStringLiteral("injectable_ingredients"));
    // Pasted formatting is dropped, which keeps what the user sees equal to the plain text that
    // parse_components receives.
    m_ingredients->setAcceptRichText(false);
    m_ingredients->setMinimumHeight(80);
    comps->addRow(QStringLiteral("Ingredients"), m_ingredients);

    QFormLayout* inventory = add_section(sections, QStringLiteral("5. Inventory"));
    m_supplier = new QLineEdit(body);
    m_supplier->setObjectName(QStringLiteral("injectable_supplier"));
    inventory->addRow(QStringLiteral("Supplier"), m_supplier);
    m_lot = new QLineEdit(body);
    m_lot->setObjectName(QStringLiteral("injectable_lot"));
    inventory->addRow(QStringLiteral("Lot #"), m_lot);
    m_no_expiry = new QCheckBox(QStringLiteral("No expiration date"), body);
    m_no_expiry->setObjectName(QStringLiteral("injectable_no_expiry"));
    inventory->addRow(m_no_expiry);
    m_expiration = new ui::NoWheelDateEdit(body);
    m_expiration->setObjectName(QStringLiteral("injectable_expiration"));
    m_expiration->setCalendarPopup(true);
    m_expiration->setDisplayFormat(QStringLiteral("MM/dd/yyyy"));
    // A new item starts one year ahead with the check box unticked, so save writes this date
    // unless the user changes the date or ticks the box.
    m_expiration->setDate(tvx::today().addYears(1));
    inventory->addRow(QStringLiteral("Expiration"), m_expiration);
    m_benefit = new QLineEdit(body);
    m_benefit->setObjectName(QStringLiteral("injectable_benefit"));
    m_benefit->setPlaceholderText(QStringLiteral("Example: Supports Skin Health, Supports Metabolism"));
    inventory->addRow(QStringLiteral("Benefit / Focus"), m_benefit);
    m_notes = new QTextEdit(body);
    m_notes->setObjectName(QStringLiteral("injectable_notes"));
    m_notes->setAcceptRichText(false);
    m_notes->setMinimumHeight(60);
    m_notes->setPlaceholderText(QStringLiteral("Optional notes"));
    inventory->addRow(QStringLiteral("Notes"), m_notes);
    // Takes up spare height below the last card, so the cards keep their natural size in a tall
    // dialog.
    sections->addStretch(1);
    for (QFormLayout* form : {setup, prep, comps, inventory})
        align_form_labels(form);

    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("injectable_cancel"));
    auto* save_button = new QPushButton(QStringLiteral("💾 Save"), this);
    save_button->setObjectName(QStringLiteral("injectable_save"));
    save_button->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addWidget(save_button);
    outer->addLayout(buttons);

    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(save_button, &QPushButton::clicked, this, &InjectableDialog::save);
    // Each user change passes true, so it also replaces the display category, even one typed by
    // hand. load avoids this by blocking the signals.
    connect(m_supply, &QComboBox::currentIndexChanged, this, [this] { update_supply_fields(true); });
    connect(m_count, &QComboBox::currentIndexChanged, this, [this] { update_supply_fields(true); });
    // Ticking the box only disables the date field and keeps its date, so unticking brings the
    // same date back.
    connect(m_no_expiry, &QCheckBox::toggled, m_expiration, &QWidget::setDisabled);
}

bool InjectableDialog::dry_powder() const {
    // Compares the item data, not the visible text, so the wording of the entry can change freely.
    return m_supply->currentData().toString() == DRY_POWDER;
}

bool InjectableDialog::multiple() const {
    // The count entries carry no data, so this relies on "Multiple active ingredients" being the
    // second entry added in build().
    return m_count->currentIndex() == 1;
}

// Selects a listed category, or puts an unlisted one into the edit field so that a custom stored
// value survives an edit. The lookup is case-sensitive.
void InjectableDialog::choose_category(const QString& category) {
    const int index = m_category->findText(category);
    if (index >= 0)
        m_category->setCurrentIndex(index);
    else
        m_category->setEditText(category);
}

// Rewrites labels, placeholders and help from the current supply and count choices; values already
// entered in the fields are left as they are. Pass true to derive the category as well, and false
// to keep the one that is set.
void InjectableDialog::update_supply_fields(bool choose) {
    QStringList help;
    if (dry_powder()) {
        m_prep_help->setText(QStringLiteral("Use this for dry powder vials that need mixing/reconstitution, such as a "
                                            "single peptide, Wolverine, GLOW/KLOW, or other peptide blends."));
        m_vial_size_label->setText(QStringLiteral("Vial strength / total amount"));
        m_vial_size->setPlaceholderText(QStringLiteral("Example: 10 mg total, or 5 mg BPC + 5 mg TB500"));
        m_concentration_label->setText(QStringLiteral("Reconstitution / mixed concentration"));
        m_concentration->setPlaceholderText(QStringLiteral("Example: 2 ml bac water, 5 mg/ml, or notes from label"));
        help << QStringLiteral("For dry powder, enter each ingredient as the TOTAL amount in the vial.")
             << QStringLiteral("Example: BPC-157 | 5 | mg | per_vial")
             << QStringLiteral("Example: TB-500 | 5 | mg | per_vial");
    } else {
        m_prep_help->setText(QStringLiteral("Use this for products already in liquid form and dosed by units or mL, "
                                            "such as Lipo-C, MIC, B12, or ready-to-inject vitamin/compound products. "
                                            "Reconstitution fields are skipped."));
        m_vial_size_label->setText(QStringLiteral("Total volume"));
        m_vial_size->setPlaceholderText(QStringLiteral("Example: 10 ml"));
        m_concentration_label->setText(QStringLiteral("Label concentration"));
        m_concentration->setPlaceholderText(QStringLiteral("Example: 246 mg/ml"));
        help << QStringLiteral("For ready-to-inject liquids, enter each ingredient amount PER mL.")
             << QStringLiteral("Example: B12 | 1000 | mcg | per_ml")
             << QStringLiteral("Example: Carnitine | 50 | mg | per_ml");
    }
    QString text = help.join(QLatin1Char('\n'));
    if (!multiple())
        text += QStringLiteral("\n\nFor a single-ingredient item, you can enter one line or leave this blank for now.");
    m_components_help->setText(text);
    // The same help doubles as the placeholder, which is visible only while the ingredients box is
    // empty.
    m_ingredients->setPlaceholderText(text);
    if (choose) {
        // The ingredient count matters only for powders: a powder with several ingredients gets
        // "Multi-Ingredient", while a liquid gets the pre-mixed category whether it has one or
        // several.
        if (!dry_powder())
            choose_category(CATEGORY_PREMIXED);
        else
            choose_category(multiple() ? CATEGORY_MULTI : CATEGORY_SINGLE);
    }
}

void InjectableDialog::set_name(const QString& name) {
    m_name->setText(name);
}

// Fills the form from a stored record. Values missing from the record come back as null variants
// and show as empty text.
void InjectableDialog::load(const db::Record& injectable) {
    m_name->setText(injectable.value(key("name")).toString());
    const db::Records components = records_of(injectable.value(key("components")));
    const bool dry = injectable.value(key("supply_type")).toString() == DRY_POWDER;
    // Two or more stored components are enough to select "multiple". The count field covers
    // records with fewer component rows.
    const bool many = components.size() > 1 ||
                      injectable.value(key("active_ingredient_count")).toString() == QStringLiteral("multiple");
    // The setup choices are loaded quietly: the stored display category must stay.
    {
        // The blockers release at the closing brace, so later changes by the user reach the
        // handlers again. While they hold, labels and help are not refreshed either, which the
        // last call of this method makes up for.
        const QSignalBlocker block_supply(m_supply);
        const QSignalBlocker block_count(m_count);
        m_supply->setCurrentIndex(dry ? 1 : 0);
        m_count->setCurrentIndex(many ? 1 : 0);
    }
    QString category = injectable.value(key("category")).toString().trimmed();
    if (category.isEmpty())
        category = CATEGORY_PREMIXED;
    choose_category(category);
    m_vial_size->setText(injectable.value(key("vial_size")).toString());
    m_concentration->setText(injectable.value(key("concentration")).toString());
    m_supplier->setText(injectable.value(key("supplier")).toString());
    m_lot->setText(injectable.value(key("lot_number")).toString());

    QStringList lines;
    // Writes each component in the four-part form that parse_components splits again, so an
    // untouched list goes back through the same parser on save. Blank units and bases are written
    // out with a default, which makes them visible and editable.
    for (const db::Record& component : components) {
        QString unit = component.value(key("unit")).toString().trimmed();
        QString basis = component.value(key("basis")).toString().trimmed();
        lines << QStringLiteral("%1 | %2 | %3 | %4")
                     .arg(component.value(key("component_name")).toString(),
                          ui::fmt_num(component.value(key("amount"))), unit.isEmpty() ? QStringLiteral("mg") : unit,
                          basis.isEmpty() ? QStringLiteral("per_ml") : basis);
    }
    m_ingredients->setPlainText(lines.join(QLatin1Char('\n')));
    m_notes->setPlainText(injectable.value(key("notes")).toString());
    m_benefit->setText(injectable.value(key("benefit_tag")).toString());

    const QDate expiry = QDate::fromString(injectable.value(key("expiration_date")).toString().trimmed(), Qt::ISODate);
    // An ISO date such as 2027-03-01 goes into the field, displayed as 03/01/2027. Empty text
    // ticks the box instead, and its toggled signal disables the date field. This mirrors save,
    // which writes empty text for a ticked box.
    if (expiry.isValid()) {
        m_expiration->setDate(expiry);
        m_no_expiry->setChecked(false);
    } else if (injectable.value(key("expiration_date")).toString().trimmed().isEmpty()) {
        m_no_expiry->setChecked(true);
    }
    // Catches up on the labels and help that the blocked signals skipped. Passing false keeps the
    // category loaded above.
    update_supply_fields(false);
}

// Turns the ingredients text into component records, one per usable line and in the same order.
// The parameter hides the method of the same name, so the result depends only on the arguments and
// not on the supply box.
db::Records InjectableDialog::parse_components(const QString& text, bool dry_powder) {
    db::Records components;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (const QString& raw : lines) {
        const QString line = raw.trimmed();
        if (line.isEmpty())
            continue;
        QStringList parts = line.split(QLatin1Char('|'));
        for (QString& part : parts)
            part = part.trimmed();
        // A name and an amount are the minimum. "B12" alone gives one part and is skipped, while
        // "B12 | 1000" gives two and is kept.
        if (parts.size() < 2)
            continue;
        db::Record component;
        component.insert(key("component_name"), parts.at(0));
        component.insert(key("amount"), ui::safe_float(parts.at(1), 0.0));
        // A part may be absent or left blank between bars, and both get the default: "TB-500 | 5"
        // and "TB-500 | 5 | |" each become mg, with per_vial for a powder and per_ml for a liquid.
        // Parts after the fourth are ignored.
        component.insert(key("unit"), parts.size() > 2 && !parts.at(2).isEmpty() ? parts.at(2) : QStringLiteral("mg"));
        const QString default_basis = dry_powder ? QStringLiteral("per_vial") : QStringLiteral("per_ml");
        component.insert(key("basis"), parts.size() > 3 && !parts.at(3).isEmpty() ? parts.at(3) : default_basis);
        components.append(component);
    }
    return components;
}

// Runs on the Save button. The name is the one field it insists on; a name of only spaces counts
// as empty after trimming, and the early return leaves the dialog open with its input intact.
void InjectableDialog::save() {
    const QString name = m_name->text().trimmed();
    if (name.isEmpty()) {
        prompts::warning(this, QStringLiteral("Missing name"), QStringLiteral("Please enter the injectable name."));
        return;
    }
    const QString expiration = m_no_expiry->isChecked() ? QString() : m_expiration->date().toString(Qt::ISODate);

    db::Record data;
    // The dialog does not show the dose, route, schedule hints or stock counts;
    // an edit carries the stored values through so the save does not erase them.
    if (is_edit()) {
        for (const char* field :
             {"dose", "dose_units", "route", "frequency", "injection_site", "quantity", "reorder_at"}) {
            // Only keys present in the loaded record are copied, so a field it lacked stays absent
            // from the data and is not passed as a null value. None of these keys is set again
            // below.
            if (m_original.contains(key(field)))
                data.insert(key(field), m_original.value(key(field)));
        }
    }
    data.insert(key("name"), name);
    data.insert(key("category"), m_category->currentText().trimmed());
    data.insert(key("supply_type"), m_supply->currentData().toString());
    // Each component is wrapped in its own variant, a list form that records_of can unpack again.
    QVariantList components;
    // The supply choice is read at this moment, so lines without a basis take the default for the
    // supply type being saved with them.
    for (const db::Record& component : parse_components(m_ingredients->toPlainText(), dry_powder()))
        components.append(component);
    data.insert(key("components"), components);
    data.insert(key("vial_size"), m_vial_size->text().trimmed());
    data.insert(key("concentration"), m_concentration->text().trimmed());
    data.insert(key("supplier"), m_supplier->text().trimmed());
    data.insert(key("lot_number"), m_lot->text().trimmed());
    data.insert(key("expiration_date"), expiration);
    data.insert(key("notes"), m_notes->toPlainText().trimmed());
    data.insert(key("benefit_tag"), m_benefit->text().trimmed());

    try {
        if (is_edit()) {
            const qint64 id = m_original.value(key("id")).toLongLong();
            db::update_injectable_medication(id, data);
            // Set only after the update has returned, so a failed save leaves the saved id
            // unchanged. The same holds for the add below, where the store call supplies the id.
            m_saved_id = id;
        } else {
            m_saved_id = db::add_injectable_medication(data);
        }
    } catch (const std::exception& error) {
        // A standard exception from the store ends here as a message. Returning before accept()
        // keeps the dialog open with the entered values, so the user can correct them and try
        // again.
        prompts::warning(this, QStringLiteral("Could not save injectable"), QString::fromUtf8(error.what()));
        return;
    }
    accept();
}
