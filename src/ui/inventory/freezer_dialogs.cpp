/*
 * Builds the form that adds or edits a freezer lot, and the smaller form it opens to create a
 * compound. The compound list, the mixing tick and the storage box affect one another through Qt
 * signals, so the order in which fields are set decides what the user sees. m_peptides holds the
 * rows behind the list, and m_last_index the choice to return to. Saving checks the fields, packs
 * them into one record, then updates the lot or files new stock in the freezer, the fridge or the
 * room temperature supplies. A dialog is accepted only after its store call succeeds.
 */
#include "ui/inventory/freezer_dialogs.h"

#include "clock.h"
#include "database/database.h"
#include "styles.h"
#include "formats/numbers.h"
#include "ui/common/record_values.h"
#include "ui/common/screen_styles.h"
#include "ui/common/card_parts.h"
#include "ui/common/user_actions.h"
#include "ui/common/form_parts.h"
#include "ui/common/prompts.h"
#include "ui/inventory/freezer_dialog_parts.h"

#include <QCheckBox>
#include <QAbstractItemView>
#include <QComboBox>
#include <QPalette>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QSpinBox>
#include <QTextEdit>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <exception>

namespace ui {

using namespace freezer_dialog_parts;

namespace {

const QString DIALOG_STYLE = ui::inventory_dialog_style();

// Marks the "➕ Add New Injectable..." entry of the compound list.
const QString ADD_NEW_MARKER = QStringLiteral("__add_new_injectable__");
// These texts are both what the storage box shows and what save() writes to storage_location.
// select_storage() and add_new_vial() compare against them exactly, so rewording one also changes
// which stored values are recognised.
const QString FREEZER = QStringLiteral("Freezer");
const QString FRIDGE = QStringLiteral("Fridge");
const QString ROOM_TEMP = QStringLiteral("Room Temp");

// Ignores case and outer spaces, so "epitalon " typed in the quick add finds a compound stored as
// "Epitalon".
bool same_name(const QString& a, const QString& b) {
    return a.trimmed().compare(b.trimmed(), Qt::CaseInsensitive) == 0;
}

} // namespace

// --- FreezerVialDialog -------------------------------------------------------

FreezerVialDialog::FreezerVialDialog(QWidget* parent, const db::Record& vial) : QDialog(parent), m_vial(vial) {
    // is_edit() only asks whether m_vial has fields, so m_vial has to be set in the initialiser
    // list before this first use.
    setWindowTitle(is_edit() ? QStringLiteral("Edit Freezer Vial") : QStringLiteral("Add Freezer Vial"));
    resize(460, 540);
    setStyleSheet(DIALOG_STYLE);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 18, 18, 18);
    layout->setSpacing(12);
    layout->addWidget(heading(is_edit() ? QStringLiteral("❄️ Edit Freezer Inventory")
                                        : QStringLiteral("❄️ Add Freezer Inventory"),
                              this));

    QFormLayout* form = ui::scrolling_form(this, layout);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    form->setSpacing(10);

    m_peptide = new QComboBox(this);
    {
        // The pop-up draws its separator from the palette: a line the theme's border colour.
        QPalette palette = m_peptide->view()->palette();
        for (QPalette::ColorRole role : {QPalette::Window, QPalette::Base})
            palette.setColor(role, palette::CARD.color());
        // The local variable does not get in the way of palette::DIVIDER: in front of :: C++ looks
        // only for namespaces and types, so the name still reaches the colour constants.
        for (QPalette::ColorRole role :
             {QPalette::Mid, QPalette::Dark, QPalette::Shadow, QPalette::Light, QPalette::Midlight})
            palette.setColor(role, palette::DIVIDER.color());
        m_peptide->view()->setPalette(palette);
    }
    m_peptide->setObjectName(QStringLiteral("freezer_peptide"));
    form->addRow(QStringLiteral("Injectable"), m_peptide);
    m_strength = line_field(QStringLiteral("freezer_strength"), QStringLiteral("Example: 30"), this);
    form->addRow(QStringLiteral("Strength mg"), m_strength);
    m_supplier = line_field(QStringLiteral("freezer_supplier"), QStringLiteral("Example: Northbridge Peptides"), this);
    form->addRow(QStringLiteral("Supplier"), m_supplier);
    m_lot = line_field(QStringLiteral("freezer_lot"), QStringLiteral("Optional"), this);
    form->addRow(QStringLiteral("Lot #"), m_lot);
    m_recon = new QCheckBox(QStringLiteral("Requires reconstitution / mixing"), this);
    m_recon->setObjectName(QStringLiteral("freezer_recon"));
    // Ticked before its signal is connected, so requires_recon_changed() does not run for it. The
    // storage box is therefore put on Freezer and disabled by hand below, to match the ticked
    // state.
    m_recon->setChecked(true);
    form->addRow(m_recon);
    m_storage = new QComboBox(this);
    m_storage->setObjectName(QStringLiteral("freezer_storage"));
    m_storage->addItems({FREEZER, FRIDGE, ROOM_TEMP});
    m_storage->setCurrentIndex(0);
    m_storage->setEnabled(false);
    form->addRow(QStringLiteral("Storage"), m_storage);
    m_has_expiry = new QCheckBox(QStringLiteral("This vial has an expiration date"), this);
    m_has_expiry->setObjectName(QStringLiteral("freezer_has_expiry"));
    form->addRow(m_has_expiry);
    m_expiration = wheel_date_field(this, QStringLiteral("freezer_expiration"));
    m_expiration->setMinimumDate(QDate(2000, 1, 1));
    // Only a starting point for the user: save() reads this date when the expiry box is ticked and
    // stores an empty text otherwise.
    m_expiration->setDate(tvx::today().addYears(1));
    // Matches the unticked expiry box. From then on the toggled connection below keeps the two in
    // step.
    m_expiration->setEnabled(false);
    form->addRow(QStringLiteral("Expiration"), m_expiration);

    auto* stepper = new QHBoxLayout();
    stepper->setSpacing(6);
    auto* minus = new QPushButton(QStringLiteral("−"), this);
    minus->setObjectName(QStringLiteral("freezer_quantity_minus"));
    minus->setToolTip(QStringLiteral("Decrease quantity"));
    minus->setAccessibleName(QStringLiteral("Decrease quantity"));
    minus->setFixedWidth(42);
    m_quantity = new QSpinBox(this);
    m_quantity->setObjectName(QStringLiteral("freezer_quantity"));
    // The range also limits the two buttons and load(): stepping stops at 0 and 999, and a value
    // set from outside is brought within them.
    m_quantity->setRange(0, 999);
    m_quantity->setValue(1);
    // The built-in arrows are hidden because the separate minus and plus buttons do the stepping;
    // typing a number still works.
    m_quantity->setButtonSymbols(QAbstractSpinBox::NoButtons);
    m_quantity->setAlignment(Qt::AlignCenter);
    m_quantity->setMinimumWidth(90);
    auto* plus = new QPushButton(QStringLiteral("+"), this);
    plus->setObjectName(QStringLiteral("freezer_quantity_plus"));
    plus->setToolTip(QStringLiteral("Increase quantity"));
    plus->setAccessibleName(QStringLiteral("Increase quantity"));
    plus->setFixedWidth(42);
    stepper->addWidget(minus);
    stepper->addWidget(m_quantity);
    stepper->addWidget(plus);
    stepper->addStretch(1);
    form->addRow(QStringLiteral("Quantity"), stepper);

    m_notes = notes_field(this, QStringLiteral("freezer_notes"), 90);
    form->addRow(QStringLiteral("Notes"), m_notes);
    align_form_labels(form);
    QPushButton* save_button = add_buttons(this, layout, QStringLiteral("Save"), QStringLiteral("freezer_save"));

    connect(minus, &QPushButton::clicked, m_quantity, &QSpinBox::stepDown);
    connect(plus, &QPushButton::clicked, m_quantity, &QSpinBox::stepUp);
    connect(m_has_expiry, &QCheckBox::toggled, m_expiration, &QWidget::setEnabled);
    connect(m_recon, &QCheckBox::toggled, this, &FreezerVialDialog::requires_recon_changed);
    connect(m_peptide, &QComboBox::currentIndexChanged, this, &FreezerVialDialog::peptide_selection_changed);
    connect(save_button, &QPushButton::clicked, this, &FreezerVialDialog::save);

    // Filling comes after the connections because load() relies on them: ticking the expiry box
    // there is what enables the date field, and a cleared mixing tick is what unlocks the storage
    // box.
    if (is_edit()) {
        load(vial);
    } else {
        populate_peptide_combo();
    }
}

// Searches the rows last loaded by populate_peptide_combo(), without asking the store again. An
// unknown id gives an empty record, whose values then read as invalid or as empty text, and the
// callers turn those into their defaults.
db::Record FreezerVialDialog::peptide_row(qint64 peptide_id) const {
    for (const db::Record& row : m_peptides) {
        if (row.value(key("id")).toLongLong() == peptide_id)
            return row;
    }
    return {};
}

// Entries carry their compound id as item data. The separator has none and the add entry carries
// the marker text, so both come out as no value, as does an empty selection.
std::optional<qint64> FreezerVialDialog::selected_peptide_id() const {
    const QVariant data = m_peptide->currentData();
    if (!data.isValid() || data.isNull() || data.toString() == ADD_NEW_MARKER)
        return std::nullopt;
    bool ok = false;
    const qint64 id = data.toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return id;
}

// Rebuilds the list as add entry, separator, then compounds, and selects select_id when it is
// found. Signals are blocked throughout: otherwise clearing and refilling would run
// peptide_selection_changed() and could open the quick add. For the same reason a caller that
// wants the compound's defaults has to apply them itself afterwards.
void FreezerVialDialog::populate_peptide_combo(std::optional<qint64> select_id) {
    const QSignalBlocker block(m_peptide);
    m_peptide->clear();
    m_peptide->addItem(QStringLiteral("➕ Add New Injectable..."), ADD_NEW_MARKER);
    m_peptide->insertSeparator(1);
    if (!ui::run_or_warn(this, QStringLiteral("Could not load injectables"),
                         [&] { m_peptides = db::get_inventory_peptides(); })) {
        // After a failed load the rows of an earlier one could still be here. Emptying them keeps
        // m_peptides in line with the list, which was just cleared.
        m_peptides.clear();
    }

    // A lot keeps its compound even when that compound is no longer offered:
    // the list shows it, marked, so that saving never moves the lot elsewhere.
    if (is_edit()) {
        // Compared by id, not by name, so a renamed compound still counts as present.
        const qint64 own_id = m_vial.value(key("peptide_id")).toLongLong();
        if (peptide_row(own_id).isEmpty()) {
            QString name = m_vial.value(key("peptide_name")).toString().trimmed();
            // A lot of compound 7 without a stored name is listed as "Compound #7 (no longer in
            // inventory)".
            if (name.isEmpty())
                name = QStringLiteral("Compound #%1").arg(own_id);
            m_peptide->addItem(name + QStringLiteral(" (no longer in inventory)"), QVariant::fromValue(own_id));
            db::Record kept;
            kept.insert(key("id"), own_id);
            kept.insert(key("name"), name);
            kept.insert(key("requires_reconstitution"), m_vial.value(key("requires_reconstitution")));
            kept.insert(key("default_storage_location"), m_vial.value(key("storage_location")));
            m_peptides.prepend(kept);
        }
    }
    for (const db::Record& row : m_peptides) {
        // Skips ids already listed. The row prepended above is one: without this check it would
        // appear a second time, without its mark.
        if (m_peptide->findData(row.value(key("id")).toLongLong()) >= 0)
            continue;
        m_peptide->addItem(row.value(key("name")).toString(), row.value(key("id")).toLongLong());
    }

    int index = -1;
    if (select_id)
        index = m_peptide->findData(QVariant::fromValue(*select_id));
    // With no id given, or one that is not listed, the first compound is taken. Index 0 is the add
    // entry and 1 the separator, so compounds begin at 2; a count of 2 means there are none and
    // the add entry stays selected.
    if (index < 0)
        index = m_peptide->count() > 2 ? 2 : 0;
    m_peptide->setCurrentIndex(index);
    // Has to be stored here because the blocked signal does not reach peptide_selection_changed(),
    // which otherwise keeps it up to date.
    m_last_index = index;
}

// The match is exact and case-sensitive. A text that is not one of the three entries leaves the
// current choice as it is.
void FreezerVialDialog::select_storage(const QString& storage) {
    const int index = m_storage->findText(storage);
    if (index >= 0)
        m_storage->setCurrentIndex(index);
}

// Copies the chosen compound's mixing flag and default storage into the form, for new stock only.
// An edited lot keeps its own values even when another compound is picked.
void FreezerVialDialog::apply_compound_defaults() {
    const std::optional<qint64> id = selected_peptide_id();
    if (!id || is_edit())
        return;
    const db::Record row = peptide_row(*id);
    const QVariant flag = row.value(key("requires_reconstitution"));
    // A missing or null flag counts as needing mixing; only a stored 0 clears the tick.
    const bool needs_mixing = !flag.isValid() || flag.isNull() || flag.toLongLong() != 0;
    m_recon->setChecked(needs_mixing);
    QString storage = row.value(key("default_storage_location")).toString().trimmed();
    if (storage.isEmpty())
        storage = FREEZER;
    // Comes after the tick on purpose: setChecked() may run requires_recon_changed(), which picks
    // a storage of its own. Set last, the compound's default wins.
    select_storage(storage);
}

// Handles both kinds of entry: a compound brings its defaults and is remembered, while the add
// entry opens the quick add and is never remembered as the last choice here.
void FreezerVialDialog::peptide_selection_changed(int index) {
    if (m_peptide->itemData(index).toString() != ADD_NEW_MARKER) {
        apply_compound_defaults();
        m_last_index = index;
        return;
    }
    AddInjectableDialog quick_add(this);
    // exec() blocks until the quick add closes. Acceptance alone is not enough, since the new id
    // stays empty when no listed compound matched the saved name; the old selection is then
    // restored like after Cancel.
    if (quick_add.exec() == QDialog::Accepted && quick_add.new_peptide_id()) {
        populate_peptide_combo(quick_add.new_peptide_id());
        // Needed because populate_peptide_combo() selects the new compound with signals blocked,
        // so this slot is not called again for it.
        apply_compound_defaults();
        return;
    }
    // Back to what was chosen before, quietly.
    const QSignalBlocker block(m_peptide);
    // The remembered index can itself be the add entry, if the list had no compounds when it was
    // filled. The same rule as in populate_peptide_combo() then picks index 2 or 0.
    int back = m_last_index;
    if (back < 0 || back >= m_peptide->count() || m_peptide->itemData(back).toString() == ADD_NEW_MARKER)
        back = m_peptide->count() > 2 ? 2 : 0;
    m_peptide->setCurrentIndex(back);
}

// Stock that still needs mixing is held on Freezer with the box locked. Clearing the tick unlocks
// the box and moves the choice off Freezer, but leaves any other choice alone.
void FreezerVialDialog::requires_recon_changed(bool ticked) {
    m_storage->setEnabled(!ticked);
    if (ticked) {
        select_storage(FREEZER);
        return;
    }
    if (m_storage->currentText() != FREEZER)
        return;
    QString fallback;
    if (const std::optional<qint64> id = selected_peptide_id())
        fallback = peptide_row(*id).value(key("default_storage_location")).toString().trimmed();
    // A default of Freezer would leave the choice where it was, so it is replaced by Fridge, as is
    // a missing one. A default of Room Temp is used as it stands.
    if (fallback.isEmpty() || fallback == FREEZER)
        fallback = FRIDGE;
    select_storage(fallback);
}

// Fills the form from the stored lot. The compound list goes first, because the mixing tick may
// look up the selected compound.
void FreezerVialDialog::load(const db::Record& vial) {
    populate_peptide_combo(vial.value(key("peptide_id")).toLongLong());
    m_strength->setText(formats::fmt_num(vial.value(key("strength_mg"))));
    m_supplier->setText(vial.value(key("supplier")).toString());
    m_lot->setText(vial.value(key("lot_number")).toString());
    m_quantity->setValue(static_cast<int>(formats::safe_float(vial.value(key("quantity")), 0.0)));
    const QVariant flag = vial.value(key("requires_reconstitution"));
    m_recon->setChecked(!flag.isValid() || flag.isNull() || flag.toLongLong() != 0);
    QString storage = vial.value(key("storage_location")).toString().trimmed();
    // Must follow the tick. For a ready-to-use lot kept in the freezer, clearing the tick first
    // moves the box to Fridge, and this line puts it back on Freezer.
    select_storage(storage.isEmpty() ? FREEZER : storage);
    m_notes->setPlainText(vial.value(key("notes")).toString());
    const QDate expiry = QDate::fromString(vial.value(key("expiration_date")).toString().trimmed(), Qt::ISODate);
    // An empty or unreadable date leaves the box unticked and the field at its default of one year
    // ahead, so saving again stores no expiry.
    if (expiry.isValid()) {
        m_has_expiry->setChecked(true);
        m_expiration->setDate(expiry);
    }
}

void FreezerVialDialog::save() {
    const double strength = formats::safe_float(m_strength->text(), 0.0);
    const std::optional<qint64> peptide_id = selected_peptide_id();
    if (!peptide_id) {
        prompts::warning(this, QStringLiteral("Missing injectable"), QStringLiteral("Please choose an injectable."));
        return;
    }
    // Written as a negation so that NaN, which fails every comparison, is refused together with 0
    // and negative numbers. Infinity passes the first test and is caught by the second.
    if (!(strength > 0) || !std::isfinite(strength)) {
        prompts::warning(this, QStringLiteral("Missing strength"),
                         QStringLiteral("Please enter the vial strength in mg."));
        return;
    }

    db::Record lot;
    lot.insert(key("peptide_id"), *peptide_id);
    lot.insert(key("strength_mg"), strength);
    lot.insert(key("supplier"), m_supplier->text().trimmed());
    lot.insert(key("lot_number"), m_lot->text().trimmed());
    lot.insert(key("expiration_date"),
               m_has_expiry->isChecked() ? m_expiration->date().toString(Qt::ISODate) : QString());
    lot.insert(key("quantity"), static_cast<qlonglong>(m_quantity->value()));
    lot.insert(key("requires_reconstitution"), m_recon->isChecked() ? 1 : 0);
    lot.insert(key("storage_location"), m_storage->currentText());
    lot.insert(key("notes"), m_notes->toPlainText().trimmed());

    // Both branches take the same record. If the store call fails, the dialog stays open with the
    // entries intact, and accept() is not reached.
    if (!ui::run_or_warn(this, QStringLiteral("Could not save freezer vial"), [&] {
            if (is_edit())
                db::update_freezer_vial(m_vial.value(key("id")).toLongLong(), lot);
            else
                add_new_vial(lot);
        }))
        return;
    accept();
}

// Picks the store for new stock. Anything that needs mixing goes to the freezer list whatever the
// storage text says; ready-to-use stock follows the storage chosen.
void FreezerVialDialog::add_new_vial(const db::Record& lot) {
    const QString storage = lot.value(key("storage_location")).toString();
    if (m_recon->isChecked() || storage == FREEZER) {
        db::add_freezer_vial(lot);
        return;
    }
    const qint64 peptide_id = lot.value(key("peptide_id")).toLongLong();
    const db::Record compound = db::get_peptide_by_id(peptide_id);
    QString name = compound.value(key("name")).toString().trimmed();
    if (name.isEmpty())
        name = QStringLiteral("Item");
    QString type = compound.value(key("inventory_type")).toString().trimmed().toLower();
    if (type.isEmpty())
        type = QStringLiteral("peptide");
    const double strength = lot.value(key("strength_mg")).toDouble();

    if (storage == FRIDGE) {
        // One fridge item per vial. Each is its own store call, so a failure part
        // way takes back the ones already made: the save is all or nothing.
        const qlonglong count = std::max<qlonglong>(1, lot.value(key("quantity")).toLongLong());
        // Ids are collected as the calls succeed. If the third of five fails, the list holds two,
        // and exactly those are removed below.
        QList<qint64> created;
        try {
            for (qlonglong i = 0; i < count; ++i) {
                db::Record item;
                item.insert(key("peptide_id"), peptide_id);
                item.insert(key("label"), name);
                item.insert(key("original_strength_mg"), strength);
                item.insert(key("remaining_mg"), strength);
                item.insert(key("bac_ml"), 0.0);
                item.insert(key("acetic_ml"), 0.0);
                item.insert(key("quantity"), 1);
                item.insert(key("mixed_date"), QString());
                item.insert(key("discard_date"), QString());
                item.insert(key("supplier"), lot.value(key("supplier")));
                item.insert(key("lot_number"), lot.value(key("lot_number")));
                item.insert(key("notes"), lot.value(key("notes")));
                created.append(db::add_fridge_vial(item));
            }
        } catch (...) {
            for (const qint64 id : created) {
                // Each removal has its own try, so one that fails does not keep the remaining ids
                // from being removed.
                try {
                    db::delete_fridge_vial(id);
                } catch (const std::exception&) {
                    // The original error is the one worth showing.
                }
            }
            // Passes on the exception from the failed add, not one from a removal, since those
            // handlers have ended by now. run_or_warn in save() then sees the failure.
            throw;
        }
        return;
    }

    // What is left is Room Temp. Unlike the fridge branch this makes a single supply item that
    // carries the whole count: 5 vials of 30 mg become quantity 5 with 30 mg as the strength of
    // one vial.
    db::Record item;
    item.insert(key("name"), name);
    item.insert(key("category"),
                type.contains(QStringLiteral("vitamin")) ? QStringLiteral("vitamin") : QStringLiteral("peptide"));
    item.insert(key("storage"), QStringLiteral("Room Temperature"));
    item.insert(key("unit"), QStringLiteral("vial"));
    item.insert(key("quantity"), lot.value(key("quantity")).toDouble());
    item.insert(key("reorder_at"), 1.0);
    item.insert(key("supplier"), lot.value(key("supplier")));
    item.insert(key("expiration_date"), lot.value(key("expiration_date")));
    item.insert(key("original_strength_mg"), strength);
    item.insert(key("remaining_mg"), strength);
    item.insert(key("notes"), lot.value(key("notes")));
    db::add_supply_item(item);
}

// --- AddInjectableDialog -----------------------------------------------------

AddInjectableDialog::AddInjectableDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Add New Injectable"));
    resize(430, 360);
    setStyleSheet(DIALOG_STYLE);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 18, 18, 18);
    layout->setSpacing(12);
    layout->addWidget(heading(QStringLiteral("➕ Add New Injectable"), this));

    m_form = new QFormLayout();
    m_form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    m_form->setSpacing(10);
    layout->addLayout(m_form);
    m_name = line_field(QStringLiteral("quick_name"), QStringLiteral("Example: Epitalon"), this);
    m_form->addRow(QStringLiteral("Name"), m_name);
    m_category = new QComboBox(this);
    m_category->setObjectName(QStringLiteral("quick_category"));
    m_category->addItems(
        {QStringLiteral("Fat Loss / GLP"), QStringLiteral("Fat Loss / Appetite"), QStringLiteral("Energy / Wellness"),
         QStringLiteral("Energy / Mitochondria"), QStringLiteral("Skin / Hair / Repair"), QStringLiteral("Sleep"),
         QStringLiteral("Mood / Sleep"), QStringLiteral("Calm / Cognitive"), QStringLiteral("Inflammation"),
         QStringLiteral("Repair"), QStringLiteral("Libido"), QStringLiteral("Other")});
    m_form->addRow(QStringLiteral("Category"), m_category);
    m_other = line_field(QStringLiteral("quick_other"),
                         QStringLiteral("Example: Immune Support, Hormone Support, Longevity"), this);
    m_form->addRow(QStringLiteral("Benefit / Category"), m_other);
    m_notes = notes_field(this, QStringLiteral("quick_notes"), 80);
    m_form->addRow(QStringLiteral("Notes"), m_notes);
    align_form_labels(m_form);
    layout->addStretch(1);
    QPushButton* save_button =
        add_buttons(this, layout, QStringLiteral("Save Injectable"), QStringLiteral("quick_save"));

    connect(m_category, &QComboBox::currentIndexChanged, this, &AddInjectableDialog::category_changed);
    connect(save_button, &QPushButton::clicked, this, &AddInjectableDialog::save);
    // The first category is already selected and no change signal has come, so the row for a free
    // category is hidden by this direct call.
    category_changed();
}

// Shows the free category row only for "Other". The text is compared here and again in save(), so
// the list entry and both tests have to stay the same.
void AddInjectableDialog::category_changed() {
    const bool other = m_category->currentText() == QStringLiteral("Other");
    m_form->setRowVisible(m_other, other);
    if (other)
        m_other->setFocus();
}

void AddInjectableDialog::save() {
    const QString name = m_name->text().trimmed();
    if (name.isEmpty()) {
        prompts::warning(this, QStringLiteral("Missing name"), QStringLiteral("Please enter the injectable name."));
        return;
    }
    const QString category =
        m_category->currentText() == QStringLiteral("Other") ? m_other->text().trimmed() : m_category->currentText();
    // Can only be empty when "Other" is chosen and its field left blank, as the fixed entries all
    // have text.
    if (category.isEmpty()) {
        prompts::warning(this, QStringLiteral("Missing benefit"),
                         QStringLiteral("Please enter the benefit/category for this injectable."));
        return;
    }
    // The freezer list offers only compounds that have an active injectable, so
    // the quick add records one (as dry powder, like every freezer item). The
    // store creates the compound with it in the same transaction, or keeps an
    // existing compound of that name.
    db::Record data;
    data.insert(key("name"), name);
    data.insert(key("category"), category);
    data.insert(key("supply_type"), QStringLiteral("dry_powder"));
    data.insert(key("notes"), m_notes->toPlainText().trimmed());
    if (!ui::run_or_warn(this, QStringLiteral("Could not add injectable"), [&] {
            db::add_injectable_medication(data);
            // The id is found by looking the name up in the same list the freezer dialog loads, so
            // an id found here is one that dialog can select. The first match wins; without one
            // m_new_id stays empty and the dialog still closes as accepted.
            for (const db::Record& row : db::get_inventory_peptides()) {
                if (same_name(row.value(key("name")).toString(), name)) {
                    m_new_id = row.value(key("id")).toLongLong();
                    break;
                }
            }
        }))
        return;
    accept();
}

} // namespace ui
