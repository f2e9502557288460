/*
 * Adds or edits one injectable through a form of numbered sections in two columns. The constructor
 * builds the widgets, then loads the given record or applies the defaults for a new one. The
 * supply and ingredient-count choices drive the labels, hints and display category through
 * update_supply_fields(). Ingredients are edited as text, one "name | amount | unit | basis" line
 * each: load() writes those lines and save() turns them back into records with parse_components().
 * The dialog is accepted after the database call succeeds, with the row's id left in m_saved_id.
 */
#include "ui/library/injectables_dialog.h"

#include "clock.h"
#include "database/database.h"
#include "styles.h"
#include "formats/numbers.h"
#include "ui/common/layout_helpers.h"
#include "ui/common/no_wheel_inputs.h"
#include "ui/common/record_values.h"
#include "ui/common/screen_styles.h"
#include "ui/common/card_parts.h"
#include "ui/common/user_actions.h"
#include "ui/common/form_parts.h"
#include "ui/common/prompts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

#include <exception>

namespace ui {

namespace {

// The selectors go by object name: build() sets DialogScrollBody on the scrolled widget, and
// add_section() passes ShelfCard to its card. Renaming one side alone drops the styling without an
// error.
const QString DIALOG_STYLE = ui::inventory_dialog_style() + themed(R"(
QDialog QCheckBox { font-weight: bold; spacing: 8px; }
QFrame#ShelfCard { background-color: {card}; border: 1px solid {border}; border-radius: 18px; }
QScrollArea { background: transparent; border: none; }
QScrollArea > QWidget > QWidget#DialogScrollBody { background: transparent; }
)");

// These codes are stored in supply_type as well as held as item data of the supply list. If the
// dry_powder text changed, rows saved with the old one would load as ready liquid.
const QString READY_LIQUID = QStringLiteral("ready_liquid");
const QString DRY_POWDER = QStringLiteral("dry_powder");

// Categories are stored by their display text, so rewording an entry turns the rows saved under
// the old wording into custom categories.
const QString CATEGORY_SINGLE = QStringLiteral("Single Ingredient");
const QString CATEGORY_MULTI = QStringLiteral("Multi-Ingredient");
const QString CATEGORY_PREMIXED = QStringLiteral("Pre-Mixed / No Reconstitution");

// One numbered section of the form: a card with a heading and a form layout.
QFormLayout* add_section(QVBoxLayout* into, const QString& heading) {
    // The card is created without a parent. `into` already sits inside the scroll body's layout,
    // so addWidget() below gives the card its parent and with it its owner.
    auto* frame = ui::card(QStringLiteral("ShelfCard"));
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(14, 14, 14, 14);
    layout->setSpacing(10);
    layout->addWidget(ui::text_label(heading, QStringLiteral("CardTitle"), frame, false));
    auto* form = new QFormLayout();
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    form->setLabelAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    layout->addLayout(form);
    into->addWidget(frame);
    return form;
}

QLabel* help_label(QWidget* parent) {
    return ui::text_label(QString(), QStringLiteral("MutedText"), parent);
}

} // namespace

// build() must run first, since both branches write to its widgets. A new item needs the explicit
// update because the lists were filled before their signals were connected: without it the two
// preparation labels and the help texts would stay blank. It starts as a ready liquid with one
// ingredient, hence as "Pre-Mixed / No Reconstitution".
InjectableDialog::InjectableDialog(QWidget* parent, const db::Record& injectable)
    : QDialog(parent), m_original(injectable) {
    setWindowTitle(is_edit() ? QStringLiteral("Edit Injectable") : QStringLiteral("Add Injectable"));
    resize(980, 640);
    setStyleSheet(DIALOG_STYLE);
    build();
    if (is_edit())
        load(injectable);
    else
        update_supply_fields(true);
}

void InjectableDialog::build() {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(18, 18, 18, 18);
    outer->setSpacing(10);

    outer->addWidget(
        ui::text_label(is_edit() ? QStringLiteral("💉 Edit Injectable") : QStringLiteral("💉 Add Injectable"),
                       QStringLiteral("SectionTitle"), this, false));
    auto* intro = help_label(this);
    intro->setText(QStringLiteral("Answer the simple setup questions first. The form will adjust for dry-powder items "
                                  "like Wolverine/GLOW or ready-to-inject liquids like Lipo-C."));
    outer->addWidget(intro);

    auto* scroll = new FormScroll(this);
    auto* body = new QWidget(scroll);
    body->setObjectName(QStringLiteral("DialogScrollBody"));
    // Two columns of sections, so that the whole form shows over a 1180 × 760 window.
    auto* columns = new QHBoxLayout(body);
    columns->setContentsMargins(0, 0, 6, 0);
    columns->setSpacing(12);
    auto* sections = new QVBoxLayout();
    sections->setSpacing(12);
    auto* more_sections = new QVBoxLayout();
    more_sections->setSpacing(12);
    columns->addLayout(sections, 1);
    columns->addLayout(more_sections, 1);
    scroll->setWidget(body);
    outer->addWidget(scroll, 1);
    open_showing_form(this);

    // 1. What the item is.
    QFormLayout* setup = add_section(sections, QStringLiteral("1. Setup Questions"));
    m_name =
        line_field(QStringLiteral("injectable_name"), QStringLiteral("Example: Lipo C, Wolverine, GLOW, B12"), body);
    setup->addRow(QStringLiteral("Name"), m_name);
    m_supply = new ui::NoWheelComboBox(body);
    m_supply->setObjectName(QStringLiteral("injectable_supply"));
    // The order matters: load() selects index 0 for liquid and index 1 for dry powder.
    m_supply->addItem(QStringLiteral("Ready-to-inject liquid"), READY_LIQUID);
    m_supply->addItem(QStringLiteral("Dry powder / needs reconstitution"), DRY_POWDER);
    setup->addRow(QStringLiteral("How is it supplied?"), m_supply);
    m_count = new ui::NoWheelComboBox(body);
    m_count->setObjectName(QStringLiteral("injectable_ingredient_count"));
    // multiple() and load() go by position here, with index 1 meaning several ingredients, so an
    // entry inserted before the second would change what they report.
    m_count->addItem(QStringLiteral("One active ingredient"));
    m_count->addItem(QStringLiteral("Multiple active ingredients"));
    setup->addRow(QStringLiteral("How many active ingredients?"), m_count);
    m_category = new ui::NoWheelComboBox(body);
    m_category->setObjectName(QStringLiteral("injectable_category"));
    // Typed categories are allowed. NoInsert keeps such a text in the edit field without adding it
    // to the list, which is why save() reads the current text and not the index.
    m_category->setEditable(true);
    m_category->setInsertPolicy(QComboBox::NoInsert);
    m_category->addItems({CATEGORY_SINGLE, CATEGORY_MULTI, CATEGORY_PREMIXED});
    setup->addRow(QStringLiteral("Display category"), m_category);

    // 2. How it is prepared; labels follow the supply choice.
    QFormLayout* prep = add_section(sections, QStringLiteral("2. Preparation"));
    m_prep_help = help_label(body);
    prep->addRow(m_prep_help);
    m_vial_size_label = new QLabel(body);
    // The label and placeholder are left empty here and for the concentration below;
    // update_supply_fields() words them to suit the supply choice.
    m_vial_size = line_field(QStringLiteral("injectable_vial_size"), QString(), body);
    prep->addRow(m_vial_size_label, m_vial_size);
    m_concentration_label = new QLabel(body);
    m_concentration = line_field(QStringLiteral("injectable_concentration"), QString(), body);
    prep->addRow(m_concentration_label, m_concentration);

    sections->addStretch(1);
    // The numbering skips 3: users know the sections by these numbers.
    QFormLayout* comps = add_section(more_sections, QStringLiteral("4. Components"));
    m_components_help = help_label(body);
    comps->addRow(m_components_help);
    m_ingredients = ui::notes_field(body, QStringLiteral("injectable_ingredients"), 80, QString());
    comps->addRow(QStringLiteral("Ingredients"), m_ingredients);

    QFormLayout* inventory = add_section(more_sections, QStringLiteral("5. Inventory"));
    m_supplier = line_field(QStringLiteral("injectable_supplier"), QString(), body);
    inventory->addRow(QStringLiteral("Supplier"), m_supplier);
    m_lot = line_field(QStringLiteral("injectable_lot"), QString(), body);
    inventory->addRow(QStringLiteral("Lot #"), m_lot);
    m_no_expiry = new QCheckBox(QStringLiteral("No expiration date"), body);
    m_no_expiry->setObjectName(QStringLiteral("injectable_no_expiry"));
    inventory->addRow(m_no_expiry);
    m_expiration = ui::date_field(body, QStringLiteral("injectable_expiration"), tvx::today().addYears(1));
    inventory->addRow(QStringLiteral("Expiration"), m_expiration);
    m_benefit = line_field(QStringLiteral("injectable_benefit"),
                           QStringLiteral("Example: Supports Skin Health, Supports Metabolism"), body);
    inventory->addRow(QStringLiteral("Benefit / Focus"), m_benefit);
    m_notes = ui::notes_field(body, QStringLiteral("injectable_notes"), 60);
    inventory->addRow(QStringLiteral("Notes"), m_notes);
    more_sections->addStretch(1);
    for (QFormLayout* form : {setup, prep, comps, inventory})
        align_form_labels(form);

    QPushButton* save_button = ui::add_dialog_buttons(
        this, outer, QStringLiteral("💾 Save"), QStringLiteral("injectable_save"), QStringLiteral("injectable_cancel"));
    connect(save_button, &QPushButton::clicked, this, &InjectableDialog::save);
    // Connected after the lists are filled and all fields exist. Adding the first entry to an
    // empty list moves its index from -1 to 0 and emits currentIndexChanged, which would otherwise
    // run update_supply_fields() on labels not yet created.
    connect(m_supply, &QComboBox::currentIndexChanged, this, [this] { update_supply_fields(true); });
    connect(m_count, &QComboBox::currentIndexChanged, this, [this] { update_supply_fields(true); });
    // The ticked state goes straight into setDisabled(), so ticking "No expiration date" greys out
    // the date and unticking it brings the date back with its value kept.
    connect(m_no_expiry, &QCheckBox::toggled, m_expiration, &QWidget::setDisabled);
}

bool InjectableDialog::dry_powder() const {
    return m_supply->currentData().toString() == DRY_POWDER;
}

bool InjectableDialog::multiple() const {
    return m_count->currentIndex() == 1;
}

// A text that is not in the list goes into the edit field, and the list's index stays on whatever
// entry it had. After that the index says nothing about the category; the current text does.
void InjectableDialog::choose_category(const QString& category) {
    const int index = m_category->findText(category);
    if (index >= 0)
        m_category->setCurrentIndex(index);
    else
        m_category->setEditText(category);
}

// With `choose` true the display category is replaced as well, including one the user typed; false
// leaves it alone. Ingredient lines already entered are not converted: a line that says per_ml
// keeps it after a switch to dry powder.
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
    // The same text serves as the placeholder, which Qt shows while the field is empty, so the
    // examples disappear there once typing starts but remain in the help label above.
    m_ingredients->setPlaceholderText(text);
    if (choose) {
        // The ingredient count matters for powders alone: dry with several ingredients gives
        // "Multi-Ingredient", dry with one gives "Single Ingredient", and a liquid gives the
        // pre-mixed category with either count.
        if (!dry_powder())
            choose_category(CATEGORY_PREMIXED);
        else
            choose_category(multiple() ? CATEGORY_MULTI : CATEGORY_SINGLE);
    }
}

void InjectableDialog::set_name(const QString& name) {
    m_name->setText(name);
}

void InjectableDialog::load(const db::Record& injectable) {
    m_name->setText(injectable.value(key("name")).toString());
    const db::Records components = records_of(injectable.value(key("components")));
    // Anything other than dry_powder, a missing value included, loads as ready liquid. The count
    // is set to multiple when there are two or more components, or when the stored count says so
    // even with fewer.
    const bool dry = injectable.value(key("supply_type")).toString() == DRY_POWDER;
    const bool many = components.size() > 1 ||
                      injectable.value(key("active_ingredient_count")).toString() == QStringLiteral("multiple");
    // The setup choices are loaded quietly: the stored display category must stay.
    {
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
    for (const db::Record& component : components) {
        QString unit = component.value(key("unit")).toString().trimmed();
        QString basis = component.value(key("basis")).toString().trimmed();
        // The four values go into one arg() call, which fills the places in a single pass. With
        // chained calls, a component name containing "%2" would be taken for a place to fill.
        // Blank units and bases are written out as mg and per_ml, so they become explicit values
        // at the next save.
        lines << QStringLiteral("%1 | %2 | %3 | %4")
                     .arg(component.value(key("component_name")).toString(),
                          formats::fmt_num(component.value(key("amount"))),
                          unit.isEmpty() ? QStringLiteral("mg") : unit,
                          basis.isEmpty() ? QStringLiteral("per_ml") : basis);
    }
    m_ingredients->setPlainText(lines.join(QLatin1Char('\n')));
    m_notes->setPlainText(injectable.value(key("notes")).toString());
    m_benefit->setText(injectable.value(key("benefit_tag")).toString());

    const QDate expiry = QDate::fromString(injectable.value(key("expiration_date")).toString().trimmed(), Qt::ISODate);
    if (expiry.isValid()) {
        m_expiration->setDate(expiry);
        m_no_expiry->setChecked(false);
    } else if (injectable.value(key("expiration_date")).toString().trimmed().isEmpty()) {
        // Ticking the box emits toggled, and the connection made in build() disables the date
        // field; no separate call is needed here.
        m_no_expiry->setChecked(true);
    }
    // Needed because the blocked signals above did not run it, so labels and hints would lack
    // their wording. It passes false to keep the category just loaded.
    update_supply_fields(false);
}

// Reads one component per line. For a dry powder, "BPC-157 | 5" gives the name BPC-157, amount 5,
// unit mg and basis per_vial; for a liquid the basis would be per_ml. Blank lines and lines
// without a "|" yield no component, and parts after the fourth are ignored.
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
        if (parts.size() < 2)
            continue;
        db::Record component;
        component.insert(key("component_name"), parts.at(0));
        component.insert(key("amount"), formats::safe_float(parts.at(1), 0.0));
        // The size is tested before at(), which must not be called past the end of the list. An
        // empty part counts as missing: "B12 | 1000 | | per_ml" gets the unit mg and keeps its
        // basis.
        component.insert(key("unit"), parts.size() > 2 && !parts.at(2).isEmpty() ? parts.at(2) : QStringLiteral("mg"));
        const QString default_basis = dry_powder ? QStringLiteral("per_vial") : QStringLiteral("per_ml");
        component.insert(key("basis"), parts.size() > 3 && !parts.at(3).isEmpty() ? parts.at(3) : default_basis);
        components.append(component);
    }
    return components;
}

void InjectableDialog::save() {
    const QString name = m_name->text().trimmed();
    if (name.isEmpty()) {
        prompts::warning(this, QStringLiteral("Missing name"), QStringLiteral("Please enter the injectable name."));
        return;
    }
    // No expiration is stored as an empty text, the same value load() takes as the sign to tick
    // the box. Otherwise the date is written as ISO yyyy-MM-dd, the format load() parses.
    const QString expiration = m_no_expiry->isChecked() ? QString() : m_expiration->date().toString(Qt::ISODate);

    db::Record data;
    // The dialog does not show the dose, route, schedule hints or stock counts;
    // an edit carries the stored values through so the save does not erase them.
    if (is_edit()) {
        for (const char* field :
             {"dose", "dose_units", "route", "frequency", "injection_site", "quantity", "reorder_at"}) {
            // A field the loaded record lacks stays out of the data altogether, so it is not
            // passed on as an empty value.
            if (m_original.contains(key(field)))
                data.insert(key(field), m_original.value(key(field)));
        }
    }
    data.insert(key("name"), name);
    data.insert(key("category"), m_category->currentText().trimmed());
    data.insert(key("supply_type"), m_supply->currentData().toString());
    QVariantList components;
    // The supply choice at the moment of saving decides the default basis, so a line without one
    // follows the last selection, not the one in force when it was typed.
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

    // On failure the function returns before accept(), so the dialog stays open with everything
    // the user entered. In both branches m_saved_id is assigned after the database call has
    // returned, so a call that throws leaves it unchanged.
    if (!ui::run_or_warn(this, QStringLiteral("Could not save injectable"), [&] {
            if (is_edit()) {
                const qint64 id = m_original.value(key("id")).toLongLong();
                db::update_injectable_medication(id, data);
                m_saved_id = id;
            } else {
                m_saved_id = db::add_injectable_medication(data);
            }
        }))
        return;
    accept();
}

} // namespace ui
