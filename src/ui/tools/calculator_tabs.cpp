/*
 * Implements four calculators on one base class that owns the form, result box, Clear and Save. A
 * subclass constructor opens its card with add_calc_card, adds fields and combos, calls
 * finish_card to build the result box and connect the inputs, and then calculates once. From then
 * on an input change runs the subclass's calculate, which passes the inputs to a rules function
 * and gives the outcome to show_outcome. That keeps it in m_last, which save_calc writes to the
 * database. The dose calculator also offers a picker of fridge vials that fills in strength and
 * volume.
 */
#include "ui/tools/calculator_tabs.h"

#include "database/database.h"
#include "ui/common/card_parts.h"
#include "ui/common/user_actions.h"
#include "ui/common/form_parts.h"
#include "formats/numbers.h"
#include "rules/calculator_formulas.h"
#include "ui/common/layout_helpers.h"
#include "ui/common/no_wheel_inputs.h"
#include "ui/common/prompts.h"
#include "ui/tools/calculator_common.h"
#include "ui/common/read_failure.h"

#include <QComboBox>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <exception>

namespace ui {

namespace {

const QString PROMPT = QStringLiteral("Enter values above");
const QString SYRINGE_WARNING = QStringLiteral("⚠ More than one full syringe (1 ml) — check the numbers.");
const QString NO_VIALS = QStringLiteral("No active reconstituted vials");
const QString DEFAULT_SYRINGE_TEXT = QStringLiteral("100");
// The chosen text itself goes to the rules functions, so these words must match what they expect.
// The first entry, mcg, is the starting choice.
const QStringList DOSE_UNITS = {QStringLiteral("mcg"), QStringLiteral("mg")};

double number_of(const db::Record& row, const char* key) {
    return formats::safe_float(row.value(QLatin1String(key)));
}

} // namespace

// --- CalcTab ----------------------------------------------------------------

CalcTab::CalcTab(const QString& calc_type, QWidget* parent) : QWidget(parent), m_calc_type(calc_type) {
    m_column = scroll_column(this);
}

// Has to come before the add_ methods and finish_card, which work on the m_form and m_card_layout
// set here. A second call would point both at a new card.
QFormLayout* CalcTab::add_calc_card(const QString& title, const QString& subtitle) {
    QFrame* frame = calc_card(title, subtitle, this);
    m_card_layout = card_layout_of(frame);
    m_form = new QFormLayout;
    m_form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    m_form->setHorizontalSpacing(16);
    m_form->setVerticalSpacing(10);
    m_card_layout->addSpacing(6);
    m_card_layout->addLayout(m_form);
    m_column->addWidget(frame);
    return m_form;
}

// Call it after the last add_field or unit_combo: an input registered later would not be connected
// to calculate. It does not calculate itself, so the subclass does that next, once its own field
// pointers are set.
void CalcTab::finish_card() {
    align_form_labels(m_form);
    QFrame* box = card(QStringLiteral("ResultCard"), this);
    auto* box_layout = new QVBoxLayout(box);
    box_layout->setContentsMargins(18, 16, 18, 16);
    box_layout->setSpacing(6);
    m_big = text_label(PROMPT, QStringLiteral("BigResult"), box);
    m_big->setAlignment(Qt::AlignCenter);
    m_detail = text_label(QString(), QStringLiteral("ResultDetail"), box);
    m_detail->setAlignment(Qt::AlignCenter);
    m_warning = text_label(SYRINGE_WARNING, QStringLiteral("SyringeWarning"), box);
    m_warning->setAlignment(Qt::AlignCenter);
    m_warning->hide();
    for (QLabel* label : {m_big, m_detail, m_warning})
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    box_layout->addWidget(m_big);
    box_layout->addWidget(m_detail);
    box_layout->addWidget(m_warning);
    m_card_layout->addSpacing(6);
    m_card_layout->addWidget(box);

    m_clear = new QPushButton(QStringLiteral("Clear"), this);
    m_clear->setObjectName(QStringLiteral("ClearBtn"));
    m_save = new QPushButton(QStringLiteral("💾 Save Calc"), this);
    m_save->setObjectName(QStringLiteral("AccentBtn"));
    m_save->setEnabled(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_clear);
    buttons->addWidget(m_save);
    m_card_layout->addLayout(buttons);
    m_column->addStretch(1);

    // Connected once every field exists: the first change calculates from all of them.
    for (QLineEdit* edit : m_fields)
        connect(edit, &QLineEdit::textChanged, this, &CalcTab::calculate);
    // Covers the combos made by unit_combo. The vial picker and the frequency spin box are not in
    // m_combos, and their tabs connect them separately.
    for (QComboBox* combo : m_combos)
        connect(combo, &QComboBox::currentIndexChanged, this, &CalcTab::calculate);
    connect(m_clear, &QPushButton::clicked, this, &CalcTab::clear_fields);
    connect(m_save, &QPushButton::clicked, this, &CalcTab::save_calc);
}

// Listing the edit in m_fields gets it both the connection to calculate and the emptying by Clear.
// Adding it to the form as a widget makes the row label its buddy, which gives it a name for
// screen readers.
QLineEdit* CalcTab::add_field(const QString& label, const QString& object_name, const QString& placeholder) {
    auto* edit = line_field(object_name, placeholder, this);
    m_fields.append(edit);
    m_form->addRow(label, edit);
    return edit;
}

QLineEdit* CalcTab::add_field_with_units(const QString& label, const QString& object_name, const QString& placeholder,
                                         QComboBox* units) {
    auto* edit = line_field(object_name, placeholder, this);
    m_fields.append(edit);
    // A row of two widgets has no label buddy to name them.
    edit->setAccessibleName(label);
    units->setAccessibleName(label + QStringLiteral(" unit"));
    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    row->addWidget(edit, 1);
    row->addWidget(units);
    add_row(label, row);
    // The combo was made first; Tab still goes from the amount to its unit.
    setTabOrder(edit, units);
    return edit;
}

void CalcTab::add_row(const QString& label, QLayout* row) {
    m_form->addRow(label, row);
}

// All four calculators call this, so VialStrength names one field in each tab and a lookup by
// object name has to start from the tab.
QLineEdit* CalcTab::add_strength_field() {
    return add_field(QStringLiteral("Vial strength (mg)"), QStringLiteral("VialStrength"),
                     QStringLiteral("Example: 10"));
}

QLineEdit* CalcTab::add_volume_field() {
    return add_field(QStringLiteral("Reconstitution volume (ml)"), QStringLiteral("ReconVolume"),
                     QStringLiteral("Example: 2"));
}

QLineEdit* CalcTab::add_syringe_field() {
    m_syringe_field = add_field(QStringLiteral("Syringe units per ml"), QStringLiteral("SyringeUnits"),
                                QStringLiteral("Usually 100"));
    // Set before finish_card connects the fields, so it starts no calculation. The kept pointer
    // lets Clear put the default back; it stays null in DaysSupplyTab, which has no syringe field.
    m_syringe_field->setText(DEFAULT_SYRINGE_TEXT);
    return m_syringe_field;
}

QComboBox* CalcTab::unit_combo(const QString& object_name, const QStringList& items) {
    auto* combo = new NoWheelComboBox(this);
    combo->setObjectName(object_name);
    combo->addItems(items);
    combo->setMinimumWidth(110);
    m_combos.append(combo);
    return combo;
}

void CalcTab::show_outcome(const rules::CalcOutcome& outcome) {
    m_last = outcome;
    if (!m_big)
        return; // still being built
    m_big->setText(outcome.valid ? outcome.big : PROMPT);
    m_detail->setText(outcome.valid ? outcome.detail : QString());
    m_detail->setVisible(outcome.valid);
    m_warning->setVisible(outcome.valid && outcome.over_syringe);
    m_save->setEnabled(outcome.valid);
}

// An edit whose text changes here emits textChanged and so runs calculate. In the dose calculator
// with 10, 2, 250 and 100 filled in, that is four runs for the clearing and a fifth when the
// syringe default returns. The closing show_outcome makes the prompt the final state whatever
// those runs produced. The unit combos keep their choice.
void CalcTab::clear_fields() {
    for (QLineEdit* edit : m_fields)
        edit->clear();
    if (m_syringe_field)
        m_syringe_field->setText(DEFAULT_SYRINGE_TEXT);
    reset_extra();
    show_outcome({});
}

void CalcTab::save_calc() {
    if (!m_last.valid)
        return;
    // The write works on a copy, so a recalculation in the meantime cannot change what is saved or
    // mix two results.
    const rules::CalcOutcome saved = m_last;
    const bool ok = run_or_warn(this, QStringLiteral("Could not save calculation"), [&] {
        db::save_calc_log(m_calc_type, QStringLiteral(""), saved.inputs, saved.result);
    });
    if (ok)
        prompts::information(this, QStringLiteral("Saved"), QStringLiteral("Calculation saved to Saved Calcs tab."));
}

// --- DoseToUnitsTab ---------------------------------------------------------

DoseToUnitsTab::DoseToUnitsTab(QWidget* parent) : CalcTab(rules::DOSE_TO_UNITS_TYPE, parent) {
    QFrame* picker = calc_card(QStringLiteral("Pull from Active Fridge Vial"),
                               QStringLiteral("Select a mixed vial to auto-fill strength and volume."), this);
    QVBoxLayout* picker_layout = card_layout_of(picker);
    m_vial_combo = new NoWheelComboBox(picker);
    m_vial_combo->setObjectName(QStringLiteral("VialCombo"));
    m_vial_combo->setAccessibleName(QStringLiteral("Active fridge vial"));
    // Sizes the combo for 12 characters instead of its longest entry, so a long vial name does not
    // widen the page.
    m_vial_combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_vial_combo->setMinimumContentsLength(12);
    auto* refresh = new QPushButton(QStringLiteral("🔄 Refresh"), picker);
    refresh->setObjectName(QStringLiteral("RefreshVials"));
    auto* use = new QPushButton(QStringLiteral("↩ Use This Vial"), picker);
    use->setObjectName(QStringLiteral("AccentBtn"));
    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    row->addWidget(m_vial_combo, 1);
    row->addWidget(refresh);
    row->addWidget(use);
    picker_layout->addLayout(row);
    m_vial_hint = text_label(QString(), QStringLiteral("MutedText"), picker);
    m_vial_hint->setObjectName(QStringLiteral("VialHint"));
    picker_layout->addWidget(m_vial_hint);
    m_column->addWidget(picker);

    add_calc_card(QStringLiteral("Dose → Units Calculator"),
                  QStringLiteral("Enter vial strength, reconstitution volume, and desired dose. Result updates "
                                 "automatically."));
    m_strength = add_strength_field();
    m_volume = add_volume_field();
    m_unit = unit_combo(QStringLiteral("DoseUnit"), DOSE_UNITS);
    m_dose = add_field_with_units(QStringLiteral("Desired dose"), QStringLiteral("DesiredDose"),
                                  QStringLiteral("Example: 250"), m_unit);
    m_syringe = add_syringe_field();
    finish_card();

    connect(refresh, &QPushButton::clicked, this, &DoseToUnitsTab::load_vials);
    connect(use, &QPushButton::clicked, this, &DoseToUnitsTab::use_selected_vial);
    connect(m_vial_combo, &QComboBox::currentIndexChanged, this, &DoseToUnitsTab::_update_vial_hint);
    // Needs the combo and hint label built above. It fills just the picker; strength and volume
    // wait for Use This Vial.
    load_vials();
    calculate();
}

// With the placeholder figures, 10 mg in 2 ml is 5 mg/ml; a dose of 250 mcg is then 0.05 ml, or 5
// units on a syringe of 100 units per ml.
void DoseToUnitsTab::calculate() {
    show_outcome(rules::dose_to_units(m_strength->text(), m_volume->text(), m_dose->text(), m_unit->currentText(),
                                      m_syringe->text()));
}

void DoseToUnitsTab::load_vials() {
    // The picker is a shortcut: after a failed read it keeps the vials it
    // offered, and the calculator works without it.
    read_or_keep(this, m_memo, [this] { read_vials(); });
}

void DoseToUnitsTab::read_vials() {
    if (m_memo.unmoved())
        return;
    db::Records vials;
    for (const db::Record& vial : db::get_fridge_vials()) {
        if (!db::is_ready_to_use(vial.value(QStringLiteral("requires_reconstitution"))))
            vials.append(vial);
    }
    // m_vials starts empty, so without the flag a first read that finds no vials would look
    // unchanged and the combo would not get its NO_VIALS entry.
    if (m_vials_read && vials == m_vials)
        return;
    // Taken while m_vials still matches the combo; selected_vial looks up the combo's index in
    // m_vials, so after the assignment it could return another vial.
    const QVariant selected_id = selected_vial().value(QStringLiteral("id"));
    m_vials = vials;
    m_vials_read = true;
    {
        // Clearing and filling the combo change its current index. Blocking the signal keeps the
        // hint from being rebuilt against a half-filled list, so it is updated once by hand
        // afterwards.
        const QSignalBlocker quiet(m_vial_combo);
        m_vial_combo->clear();
        if (m_vials.isEmpty())
            m_vial_combo->addItem(NO_VIALS);
        for (const db::Record& vial : m_vials) {
            const QString name = vial.value(QStringLiteral("peptide_name")).toString();
            const QString label = vial.value(QStringLiteral("label")).toString().trimmed();
            QString entry = name + QStringLiteral("  —  ") + formats::calc_num(number_of(vial, "remaining_mg")) +
                            QStringLiteral(" mg remaining");
            if (!label.isEmpty() && label != name)
                entry += QStringLiteral("  (") + label + QLatin1Char(')');
            m_vial_combo->addItem(entry);
        }
        // The vial in use stays chosen when the list around it changed.
        for (qsizetype i = 0; selected_id.isValid() && i < m_vials.size(); ++i) {
            // Matched by id because positions shift: with ids 4 and 7 listed and 7 chosen, a new
            // vial 3 at the front moves the choice from index 1 to 2. If the id is gone, the first
            // entry stays current.
            if (m_vials.at(i).value(QStringLiteral("id")) == selected_id)
                m_vial_combo->setCurrentIndex(static_cast<int>(i));
        }
    }
    _update_vial_hint();
}

// Relies on combo entry i standing for m_vials[i]. The range check covers an empty combo, whose
// index is -1, and the NO_VIALS entry, which sits at index 0 while m_vials has size 0. The result
// is a copy.
db::Record DoseToUnitsTab::selected_vial() const {
    const int index = m_vial_combo->currentIndex();
    return index >= 0 && index < m_vials.size() ? m_vials.at(index) : db::Record();
}

void DoseToUnitsTab::_update_vial_hint() {
    const db::Record vial = selected_vial();
    QStringList parts;
    if (!vial.isEmpty()) {
        const double strength = number_of(vial, "original_strength_mg");
        const double water = number_of(vial, "bac_ml");
        const double acid = number_of(vial, "acetic_ml");
        const double total = water + acid;
        if (strength > 0)
            parts << QStringLiteral("Strength: %1 mg").arg(formats::calc_num(strength));
        if (total > 0)
            parts << QStringLiteral("Recon volume: %1 ml (BAC %2 + AA %3)")
                         .arg(formats::calc_num(total), formats::calc_num(water), formats::calc_num(acid));
    }
    m_vial_hint->setText(parts.join(QStringLiteral("  •  ")));
}

// Setting the fields emits textChanged, so the result updates without a direct call to calculate.
// A figure that is zero or negative leaves its field as typed.
void DoseToUnitsTab::use_selected_vial() {
    const db::Record vial = selected_vial();
    if (vial.isEmpty())
        return;
    // The original strength goes with the full volume, since drawing doses does not change the
    // concentration: 10 mg in 2 ml is still 5 mg/ml when 6 mg remain.
    const double strength = number_of(vial, "original_strength_mg");
    const double total = number_of(vial, "bac_ml") + number_of(vial, "acetic_ml");
    if (strength > 0)
        m_strength->setText(formats::calc_num(strength));
    if (total > 0)
        m_volume->setText(formats::calc_num(total));
}

// --- UnitsToDosetab ---------------------------------------------------------

UnitsToDosetab::UnitsToDosetab(QWidget* parent) : CalcTab(rules::UNITS_TO_DOSE_TYPE, parent) {
    add_calc_card(QStringLiteral("Units → Dose (Reverse Calculator)"),
                  QStringLiteral("Know how many units you drew? Find out exactly what dose that equals."));
    m_strength = add_strength_field();
    m_volume = add_volume_field();
    m_units = add_field(QStringLiteral("Units drawn"), QStringLiteral("UnitsDrawn"), QStringLiteral("Example: 25"));
    m_syringe = add_syringe_field();
    finish_card();
    calculate();
}

// With the placeholder strength and volume, 25 units at 100 per ml are 0.25 ml, and at 5 mg/ml
// that holds 1.25 mg.
void UnitsToDosetab::calculate() {
    show_outcome(rules::units_to_dose(m_strength->text(), m_volume->text(), m_units->text(), m_syringe->text()));
}

// --- DaysSupplyTab ----------------------------------------------------------

DaysSupplyTab::DaysSupplyTab(QWidget* parent) : CalcTab(rules::DAYS_SUPPLY_TYPE, parent) {
    add_calc_card(QStringLiteral("Days Supply Estimator"),
                  QStringLiteral("How long will a vial last at your dosing schedule?"));
    m_strength = add_strength_field();
    m_remaining = add_field(QStringLiteral("Remaining mg (optional)"), QStringLiteral("RemainingMg"),
                            QStringLiteral("Leave blank to use full vial strength"));
    m_unit = unit_combo(QStringLiteral("DoseUnit"), DOSE_UNITS);
    m_dose = add_field_with_units(QStringLiteral("Dose per injection"), QStringLiteral("DosePerInjection"),
                                  QStringLiteral("Example: 250"), m_unit);
    m_count = new NoWheelSpinBox(this);
    m_count->setObjectName(QStringLiteral("FrequencyCount"));
    m_count->setAccessibleName(QStringLiteral("Doses per period"));
    // QSpinBox clamps to this range, so calculate never sees a count below 1 or above 14.
    m_count->setRange(1, 14);
    m_count->setValue(3);
    m_count->setMinimumWidth(70);
    // A style-sheeted spin box draws its arrows in the frame's colour, unseen
    // on this theme; the count is typed or stepped with the arrow keys.
    m_count->setButtonSymbols(QAbstractSpinBox::NoButtons);
    m_frequency = unit_combo(QStringLiteral("FrequencyUnit"),
                             {QStringLiteral("times per week"), QStringLiteral("times per day")});
    m_frequency->setAccessibleName(QStringLiteral("Frequency unit"));
    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    row->addWidget(m_count);
    row->addWidget(m_frequency, 1);
    add_row(QStringLiteral("Frequency"), row);
    finish_card();
    connect(m_count, &QSpinBox::valueChanged, this, &DaysSupplyTab::calculate);
    calculate();
}

// For 10 mg and 250 mcg a dose there are 40 doses, a little over 13 weeks at 3 per week. The
// frequency text goes to days_supply as shown in the combo, so renaming an entry affects the rule
// as well.
void DaysSupplyTab::calculate() {
    show_outcome(rules::days_supply(m_strength->text(), m_remaining->text(), m_dose->text(), m_unit->currentText(),
                                    m_count->value(), m_frequency->currentText()));
}

// Clear calls this before its final show_outcome, so the recalculation that a changed count starts
// does not outlast the prompt. The 3 repeats the constructor's starting value.
void DaysSupplyTab::reset_extra() {
    m_count->setValue(3);
    m_count->setMinimumWidth(70);
    // A style-sheeted spin box draws its arrows in the frame's colour, unseen
    // on this theme; the count is typed or stepped with the arrow keys.
    m_count->setButtonSymbols(QAbstractSpinBox::NoButtons);
}

// --- ReconVolumeTab ---------------------------------------------------------

ReconVolumeTab::ReconVolumeTab(QWidget* parent) : CalcTab(rules::RECON_VOLUME_TYPE, parent) {
    add_calc_card(QStringLiteral("Recon Volume Helper"),
                  QStringLiteral("Find how much BAC water or acetic acid to add to hit a target concentration. "
                                 "Answers: 'I have X mg — how much BAC water so each unit = Y mcg?'"));
    m_strength = add_strength_field();
    m_unit = unit_combo(QStringLiteral("TargetUnit"), {QStringLiteral("mcg per unit"), QStringLiteral("mg per unit")});
    m_target = add_field_with_units(QStringLiteral("Target dose per unit"), QStringLiteral("TargetDose"),
                                    QStringLiteral("Example: 250"), m_unit);
    m_syringe = add_syringe_field();
    finish_card();
    calculate();
}

// Works back to the volume: 10 mg at 50 mcg per unit is 200 units, which at 100 units per ml takes
// 2 ml of liquid.
void ReconVolumeTab::calculate() {
    show_outcome(rules::recon_volume(m_strength->text(), m_target->text(), m_unit->currentText(), m_syringe->text()));
}

} // namespace ui
