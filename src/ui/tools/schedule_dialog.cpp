/*
 * Builds the modal form for adding, editing or duplicating one schedule and keeps its dependent
 * fields in step. The constructor settles the mode, reads the people, peptide and inventory lists,
 * lays out the window and lets build_form create the fields from those lists; load_schedule then
 * fills them unless the mode is Add. After that the form runs on signals: the inventory source
 * enables one link combo and clears the other, a linked item picks the peptide, and the repeat
 * choice swaps the weekday row for the interval row. Titration steps live both in m_titration_rows
 * and in m_titration_layout, so adding or removing a step has to touch both.
 */
#include "ui/tools/schedule_dialog.h"

#include "clock.h"
#include "database/database.h"
#include "styles.h"
#include "formats/numbers.h"
#include "rules/schedule_texts.h"
#include "ui/common/layout_helpers.h"
#include "ui/common/no_wheel_inputs.h"
#include "ui/common/screen_styles.h"
#include "ui/common/card_parts.h"
#include "ui/common/user_actions.h"
#include "ui/common/form_parts.h"
#include "ui/common/prompts.h"
#include "ui/tools/schedule_dialog_parts.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTextEdit>
#include <QTimeEdit>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace ui {

using namespace schedule_dialog_parts;

namespace {

// Put together once, while the program's static objects are constructed, and then reused by each
// dialog. Where two rules are equally specific the later one wins, so the pieces added after
// form_field_style and dialog_button_style can adjust what those set. The selectors with # match
// the object names given in the constructor, build_form and add_titration_row; renaming a widget
// there drops its style here.
const QString SCHEDULE_DIALOG_STYLE = themed(R"(
QDialog, QWidget#ScheduleFormBody { background-color: {dialog}; color: {text_soft}; }
QLabel, QCheckBox, QWidget#DaysBox, QWidget#TimeRow, QWidget#DoseTimes { background: transparent; }
)") +
                                      form_field_style({QStringLiteral("QLineEdit"), QStringLiteral("QTextEdit"),
                                                        QStringLiteral("QComboBox"), QStringLiteral("QSpinBox"),
                                                        QStringLiteral("QDateEdit"), QStringLiteral("QTimeEdit")}) +
                                      themed(R"(
QComboBox:disabled, QLineEdit:disabled { color: {disabled_schedule_field}; }
)") + dialog_button_style() + themed(R"(
QPushButton:disabled { color: {disabled_schedule_button}; border: 1px solid {border}; }
QPushButton#DayButton { padding: 8px 6px; }
QPushButton#ClearTimeButton, QPushButton#RemoveTimeButton, QPushButton#StepRemoveButton { padding: 7px 8px; }
QPushButton#DayButton:checked {
    background-color: {day_checked};
    border: 1px solid {taken};
    color: {bright};
    font-weight: bold;
}
)") + card_frame_style(QStringLiteral("CycleCard")) +
                                      QStringLiteral(R"(
QFrame#CycleCard QLabel, QFrame#CycleCard QCheckBox { background: transparent; }
QCheckBox { font-weight: bold; spacing: 8px; }
)");

// These three texts are added to the source combo in this order, and on_source_changed compares
// the position with the SOURCE_INDEX constants rather than the text. The wording can change
// freely, but the order must keep matching those constants.
const QString SOURCE_NONE = QStringLiteral("No linked inventory");
const QString SOURCE_FRIDGE = QStringLiteral("Refrigerator vial");
const QString SOURCE_ROOM_TEMP = QStringLiteral("Room Temp Item (peptide / med / vitamin / supplement)");

// The order matters here too: interval_mode takes index 1, the second entry, to mean an interval.
const QString REPEAT_WEEKDAYS = QStringLiteral("Specific days of the week");
const QString REPEAT_INTERVAL = QStringLiteral("Every X days");

// The starting, current and step doses share one unit list. That lets a unit text read from one
// combo be found in another: setCurrentText on a combo that is not editable changes nothing when
// the text is not in its list.
NoWheelComboBox* unit_combo(QWidget* parent) {
    auto* combo = new NoWheelComboBox(parent);
    combo->addItems(rules::DOSE_UNITS);
    return combo;
}

// A display name made only of spaces counts as missing and falls back to the plain name. The
// result may still be empty, which callers have to handle.
QString room_temp_name(const db::Record& item) {
    QString name = text_of(item, "display_name").trimmed();
    if (name.isEmpty())
        name = text_of(item, "name").trimmed();
    return name;
}

QString room_temp_text(const db::Record& item) {
    QString name = room_temp_name(item);
    if (name.isEmpty())
        name = QStringLiteral("Room-temp item");
    // An original strength above zero means the item is shown by milligrams left out of the
    // original: with 7.5 remaining of 10, the text gives the name, then 7.5 and 10, both in mg.
    // Otherwise it shows the quantity in the item's own unit.
    const double original = formats::safe_float(item.value(QStringLiteral("original_strength_mg")));
    const QString mg = QStringLiteral("mg");
    if (original > 0)
        return name + QStringLiteral(" — ") + formats::amount_text(item.value(QStringLiteral("remaining_mg")), mg) +
               QStringLiteral(" / ") + formats::amount_text(original, mg);
    return name + QStringLiteral(" — Qty ") +
           formats::amount_text(item.value(QStringLiteral("quantity")), text_of(item, "unit"));
}

QLabel* muted(const QString& text, QWidget* parent) {
    return text_label(text, QStringLiteral("MutedText"), parent);
}

// Lowers everything after the first character, so a code "MON" would read "Mon". The first
// character is kept as it is.
QString day_tooltip(const QString& code) {
    return code.left(1) + code.mid(1).toLower();
}

} // namespace

// --- ScheduleDialog ---------------------------------------------------------

ScheduleDialog::ScheduleDialog(QWidget* parent, const db::Record& schedule, bool duplicate)
    : QDialog(parent), m_schedule(schedule) {
    // An empty record means Add whatever the duplicate flag says; the flag only separates
    // Duplicate from Edit when there is a record to start from.
    if (schedule.isEmpty())
        m_mode = Mode::Add;
    else
        m_mode = duplicate ? Mode::Duplicate : Mode::Edit;

    // Read before build_form, which fills the combos from these lists. They are not read again by
    // the handlers, so the choices stay as they were when the dialog was constructed.
    m_people = db::get_people();
    m_peptides = db::get_peptides();
    m_fridge_vials = db::get_fridge_vials();
    m_room_temp_items = db::get_room_temp_dose_items();

    setObjectName(QStringLiteral("ScheduleDialog"));
    setModal(true);
    setStyleSheet(SCHEDULE_DIALOG_STYLE);
    resize(900, 700);
    setMinimumSize(850, 650);
    QString heading;
    switch (m_mode) {
    case Mode::Add:
        setWindowTitle(QStringLiteral("Add Schedule"));
        heading = QStringLiteral("📅 Add Schedule");
        break;
    case Mode::Edit:
        setWindowTitle(QStringLiteral("Edit Schedule"));
        heading = QStringLiteral("📅 Edit Schedule");
        break;
    case Mode::Duplicate:
        setWindowTitle(QStringLiteral("Duplicate Schedule"));
        heading = QStringLiteral("📋 Duplicate Schedule");
        break;
    }

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(14, 14, 14, 14);
    outer->setSpacing(10);
    outer->addWidget(text_label(heading, QStringLiteral("SectionTitle"), this, false));

    auto* scroll = new FormScroll(this);
    scroll->setObjectName(QStringLiteral("ScheduleFormScroll"));
    auto* body = new QWidget(scroll);
    body->setObjectName(QStringLiteral("ScheduleFormBody"));
    auto* body_layout = new QVBoxLayout(body);
    body_layout->setContentsMargins(4, 4, 10, 4);
    body_layout->setSpacing(12);
    // Two columns, so the whole form fits a window: the schedule's fields at
    // the left, its titration plan, sites and notes at the right.
    auto* columns = new QHBoxLayout;
    columns->setSpacing(18);
    // The form layout has no parent widget of its own yet; it gets one through columns, once that
    // is added to body_layout.
    m_form = new QFormLayout;
    m_form->setSpacing(10);
    m_form->setLabelAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    columns->addLayout(m_form, 1);
    m_side = new QVBoxLayout;
    m_side->setSpacing(10);
    columns->addLayout(m_side, 1);
    body_layout->addLayout(columns);
    // Has to come after columns joined body_layout. build_form asks m_form for its parent widget,
    // and that is null until the chain of layouts reaches body. It also appends the plan, sites
    // and notes to m_side, so the tip added next ends up below them.
    build_form();
    m_side->addWidget(muted(
        QStringLiteral("Tip: Under Repeat, choose specific weekdays for schedules like Mon/Wed/Fri, or switch to Every "
                       "X days for a rotating pattern like every 5 days that doesn't land on the same weekday each "
                       "time. For multiple daily doses, enter times separated by commas. Example: 8:00 AM, 8:00 PM. "
                       "The Schedule tab keeps them on one card, and Home shows separate checkboxes for each time."),
        body));
    m_side->addStretch(1);
    body_layout->addStretch(1);
    scroll->setWidget(body);
    outer->addWidget(scroll, 1);
    open_showing_form(this);

    QPushButton* save_button = add_dialog_buttons(this, outer, QStringLiteral("Save"), QStringLiteral("SaveButton"),
                                                  QStringLiteral("CancelButton"));
    connect(save_button, &QPushButton::clicked, this, &ScheduleDialog::save);

    // Comes last because the fields must exist, and their signals be connected, before a stored
    // schedule is put into them. In Add mode the defaults from build_form stay.
    if (m_mode != Mode::Add)
        load_schedule(schedule);
}

// Creates the fields from top to bottom and connects the handlers that tie them together only at
// the end, so filling a combo here does not set off a handler that reaches for a field not yet
// created.
void ScheduleDialog::build_form() {
    QWidget* parent = m_form->parentWidget();

    m_person = new NoWheelComboBox(parent);
    m_person->setObjectName(QStringLiteral("PersonCombo"));
    // The id travels as item data beside the name, so two people with the same name remain
    // separate choices. The vial, room-temp and peptide combos carry their ids the same way.
    for (const db::Record& person : std::as_const(m_people))
        m_person->addItem(text_of(person, "name"), person.value(QStringLiteral("id")));
    m_form->addRow(QStringLiteral("Person"), m_person);

    m_source = new NoWheelComboBox(parent);
    m_source->setObjectName(QStringLiteral("SourceCombo"));
    m_source->addItems({SOURCE_NONE, SOURCE_FRIDGE, SOURCE_ROOM_TEMP});
    m_form->addRow(QStringLiteral("Inventory source"), m_source);

    m_fridge_vial = new NoWheelComboBox(parent);
    m_fridge_vial->setObjectName(QStringLiteral("FridgeVialCombo"));
    // The unlinked choice must stay at index 0 and carry an empty QVariant: on_source_changed
    // selects index 0 to clear a link, and on_fridge_vial_chosen looks for an id to tell a real
    // vial from this entry.
    m_fridge_vial->addItem(QStringLiteral("No active vial linked"), QVariant());
    for (const db::Record& vial : std::as_const(m_fridge_vials)) {
        m_fridge_vial->addItem(
            fridge_vial_text(vial.value(QStringLiteral("label")), vial.value(QStringLiteral("peptide_name")),
                             vial.value(QStringLiteral("original_strength_mg")),
                             vial.value(QStringLiteral("remaining_mg")),
                             db::vial_stock_unit(vial.value(QStringLiteral("requires_reconstitution")))),
            vial.value(QStringLiteral("id")));
        // A second value on the same entry: the default role holds the vial's id, PEPTIDE_ROLE the
        // id of its peptide. on_fridge_vial_chosen reads it from there without searching
        // m_fridge_vials. The entry just added is the last one, hence count() - 1.
        m_fridge_vial->setItemData(m_fridge_vial->count() - 1, vial.value(QStringLiteral("peptide_id")), PEPTIDE_ROLE);
    }
    m_form->addRow(QStringLiteral("Linked fridge vial"), m_fridge_vial);

    m_room_temp = new NoWheelComboBox(parent);
    m_room_temp->setObjectName(QStringLiteral("RoomTempCombo"));
    m_room_temp->addItem(QStringLiteral("No room-temp item linked"), QVariant());
    for (const db::Record& item : std::as_const(m_room_temp_items))
        m_room_temp->addItem(room_temp_text(item), item.value(QStringLiteral("id")));
    m_form->addRow(QStringLiteral("Linked room-temp item"), m_room_temp);

    m_peptide = new NoWheelComboBox(parent);
    m_peptide->setObjectName(QStringLiteral("PeptideCombo"));
    for (const db::Record& peptide : std::as_const(m_peptides))
        m_peptide->addItem(text_of(peptide, "name"), peptide.value(QStringLiteral("id")));
    m_form->addRow(QStringLiteral("Peptide"), m_peptide);

    // A dose and its unit on one line; the unit box says which dose it is for.
    auto dose_row = [this](QLineEdit* amount, QComboBox* unit, const QString& label, const QString& unit_label) {
        auto* row = new QHBoxLayout;
        row->setSpacing(8);
        row->addWidget(amount, 1);
        row->addWidget(unit);
        unit->setAccessibleName(unit_label);
        m_form->addRow(label, row);
    };
    m_starting_dose = new QLineEdit(parent);
    m_starting_dose->setObjectName(QStringLiteral("StartingDoseEdit"));
    m_starting_dose->setPlaceholderText(QStringLiteral("Original starting dose"));
    m_starting_unit = unit_combo(parent);
    m_starting_unit->setObjectName(QStringLiteral("StartingUnitCombo"));
    dose_row(m_starting_dose, m_starting_unit, QStringLiteral("Starting dose"), QStringLiteral("Starting dose unit"));

    m_dose = new QLineEdit(parent);
    m_dose->setObjectName(QStringLiteral("DoseEdit"));
    m_dose->setPlaceholderText(QStringLiteral("Live dose; titration updates this automatically"));
    m_dose_unit = unit_combo(parent);
    m_dose_unit->setObjectName(QStringLiteral("DoseUnitCombo"));
    dose_row(m_dose, m_dose_unit, QStringLiteral("Current dose"), QStringLiteral("Current dose unit"));

    m_next_titration = muted(QStringLiteral("No titration schedule yet"), parent);
    m_next_titration->setProperty("role", QStringLiteral("NextTitration"));
    m_form->addRow(QStringLiteral("Next titration date"), m_next_titration);

    m_repeat = new NoWheelComboBox(parent);
    m_repeat->setObjectName(QStringLiteral("RepeatCombo"));
    m_repeat->addItems({REPEAT_WEEKDAYS, REPEAT_INTERVAL});
    m_form->addRow(QStringLiteral("Repeat"), m_repeat);

    // The day buttons sit in one container widget, so on_repeat_changed can hide or show the whole
    // row through a single field.
    m_days_box = new QWidget(parent);
    m_days_box->setObjectName(QStringLiteral("DaysBox"));
    auto* days_layout = new QHBoxLayout(m_days_box);
    days_layout->setContentsMargins(0, 0, 0, 0);
    days_layout->setSpacing(6);
    for (const rules::WeekdayOption& day : rules::WEEKDAY_OPTIONS) {
        auto* button = new QPushButton(day.label, m_days_box);
        button->setObjectName(QStringLiteral("DayButton"));
        // The button shows the label, while the code is kept as a property, so the day can be
        // identified without reading the visible text.
        button->setProperty("code", day.code);
        button->setCheckable(true);
        button->setMinimumWidth(44);
        button->setToolTip(day_tooltip(day.code));
        days_layout->addWidget(button);
        m_day_buttons.append(button);
    }
    days_layout->addStretch(1);
    m_form->addRow(QStringLiteral("Days"), m_days_box);

    m_interval = new NoWheelSpinBox(parent);
    m_interval->setObjectName(QStringLiteral("IntervalSpin"));
    m_interval->setRange(1, 90);
    // "1 day", "5 days": the suffix follows the number.
    connect(m_interval, &QSpinBox::valueChanged, m_interval, [spin = m_interval](int days) {
        spin->setSuffix(QLatin1Char(' ') + formats::plural_noun(days, QStringLiteral("day")));
    });
    // Must follow the connect above, since the suffix is set only when valueChanged fires. The
    // range has already moved the box from 0 to 1, so going to 5 is a real change and produces the
    // first "5 days"; setting 1 here would emit nothing and leave the number bare.
    m_interval->setValue(5);
    m_form->addRow(QStringLiteral("Every"), m_interval);

    m_times = new MultiTimeEdit(parent);
    m_times->setObjectName(QStringLiteral("DoseTimes"));
    m_form->addRow(QStringLiteral("Dose time(s)"), m_times);

    // Two fields to a line where they belong together: the second one's label
    // stands between them.
    auto pair_row = [this, parent](const QString& label, QWidget* first, const QString& second_label, QWidget* second) {
        auto* row = new QHBoxLayout;
        row->setSpacing(8);
        row->addWidget(first, 1);
        auto* between = new QLabel(second_label, parent);
        between->setBuddy(second);
        second->setAccessibleName(second_label);
        row->addSpacing(8);
        row->addWidget(between);
        row->addWidget(second, 1);
        m_form->addRow(label, row);
    };
    m_next_dose_date = date_field(parent, QStringLiteral("NextDoseDate"), tvx::today());
    m_cycle_start = date_field(parent, QStringLiteral("CycleStartDate"), tvx::today());
    pair_row(QStringLiteral("Next dose date"), m_next_dose_date, QStringLiteral("Cycle start"), m_cycle_start);

    auto week_spin = [parent](const QString& name) {
        auto* spin = new NoWheelSpinBox(parent);
        spin->setObjectName(name);
        spin->setRange(0, 104);
        spin->setValue(0);
        return spin;
    };
    m_weeks_on = week_spin(QStringLiteral("WeeksOnSpin"));
    m_washout = week_spin(QStringLiteral("WashoutSpin"));
    pair_row(QStringLiteral("Weeks on"), m_weeks_on, QStringLiteral("Washout weeks"), m_washout);

    m_active = new QCheckBox(QStringLiteral("Active"), parent);
    m_active->setObjectName(QStringLiteral("ActiveCheck"));
    // A new schedule starts out active; the fasting box beside it starts unchecked.
    m_active->setChecked(true);
    m_fasting = new QCheckBox(QStringLiteral("Take while fasting"), parent);
    m_fasting->setObjectName(QStringLiteral("FastingCheck"));
    auto* status_row = new QHBoxLayout;
    status_row->setSpacing(18);
    status_row->addWidget(m_active);
    status_row->addWidget(m_fasting);
    status_row->addStretch(1);
    m_form->addRow(QStringLiteral("Status"), status_row);

    // Titration plan.
    auto* plan = card(QStringLiteral("CycleCard"), parent);
    auto* plan_layout = new QVBoxLayout(plan);
    plan_layout->setContentsMargins(12, 12, 12, 12);
    plan_layout->setSpacing(8);
    plan_layout->addWidget(text_label(QStringLiteral("📈 Titration Plan"), QStringLiteral("CardTitle"), plan, false));
    plan_layout->addWidget(muted(QStringLiteral("Examples: 1 = week 1 only, 2 = week 2 only, 3-6 = weeks 3 through 6. "
                                                "Leave blank if this peptide does not titrate."),
                                 plan));
    plan_layout->addWidget(muted(QStringLiteral("✅ Auto-week titration version loaded"), plan));
    // Steps get a layout of their own inside the card, so rows appended later stay above the Add
    // Step button.
    m_titration_layout = new QVBoxLayout;
    m_titration_layout->setSpacing(8);
    plan_layout->addLayout(m_titration_layout);
    auto* add_step = new QPushButton(QStringLiteral("➕ Add Step (Auto)"), plan);
    add_step->setObjectName(QStringLiteral("AddStepButton"));
    // The week is worked out at each click from what the rows say at that moment, including edits
    // typed since the last step was added.
    connect(add_step, &QPushButton::clicked, this,
            [this] { add_titration_row(QString::number(suggested_next_week())); });
    auto* add_step_row = new QHBoxLayout;
    add_step_row->addWidget(add_step);
    add_step_row->addStretch(1);
    plan_layout->addLayout(add_step_row);
    m_side->addWidget(plan);

    // Injection sites.
    auto* sites = card(QStringLiteral("CycleCard"), parent);
    auto* sites_layout = new QVBoxLayout(sites);
    sites_layout->setContentsMargins(12, 12, 12, 12);
    sites_layout->setSpacing(6);
    sites_layout->addWidget(text_label(QStringLiteral("💉 Injection Sites"), QStringLiteral("CardTitle"), sites, false));
    sites_layout->addWidget(muted(
        QStringLiteral("Select one or more sites. If multiple selected, they will rotate automatically."), sites));
    auto* grid = new QGridLayout;
    grid->setSpacing(4);
    for (int i = 0; i < rules::INJECTION_SITES.size(); ++i) {
        auto* box = new QCheckBox(rules::INJECTION_SITES[i], sites);
        box->setObjectName(QStringLiteral("SiteCheck"));
        // Fills two columns row by row: index 4 goes to row 2, column 0, and index 5 to row 2,
        // column 1.
        grid->addWidget(box, i / 2, i % 2);
        // Appended in the order of INJECTION_SITES, so a box and its site share the same index.
        m_site_boxes.append(box);
    }
    sites_layout->addLayout(grid);
    auto* other_row = new QHBoxLayout;
    m_other_site = new QCheckBox(QStringLiteral("Other:"), sites);
    m_other_site->setObjectName(QStringLiteral("OtherSiteCheck"));
    m_other_site_text = new QLineEdit(sites);
    m_other_site_text->setObjectName(QStringLiteral("OtherSiteEdit"));
    m_other_site_text->setPlaceholderText(QStringLiteral("Custom site"));
    other_row->addWidget(m_other_site);
    other_row->addWidget(m_other_site_text, 1);
    sites_layout->addLayout(other_row);
    m_side->addWidget(sites);

    m_notes = notes_field(parent, QStringLiteral("NotesEdit"), 70);
    auto* notes_title = text_label(QStringLiteral("Notes"), QStringLiteral("CardTitle"), parent, false);
    notes_title->setBuddy(m_notes);
    m_notes->setAccessibleName(QStringLiteral("Notes"));
    m_side->addWidget(notes_title);
    m_side->addWidget(m_notes);

    // The current unit follows the starting one until it is chosen by hand.
    connect(m_starting_unit, &QComboBox::currentTextChanged, this, [this](const QString& unit) {
        // An empty result means the current unit is to be left alone; otherwise it is the unit to
        // copy over.
        if (const std::optional<QString> follow = m_unit_link.starting_changed(unit, m_dose_unit->currentText())) {
            // Without the blocker, setCurrentText would fire currentTextChanged and the handler
            // below would report the copied unit to m_unit_link as one chosen by hand. It lasts
            // only to the end of this block.
            const QSignalBlocker quiet(m_dose_unit);
            m_dose_unit->setCurrentText(*follow);
        }
    });
    connect(m_dose_unit, &QComboBox::currentTextChanged, this,
            [this](const QString& unit) { m_unit_link.current_chosen(unit, m_starting_unit->currentText()); });
    connect(m_source, &QComboBox::currentIndexChanged, this, &ScheduleDialog::on_source_changed);
    connect(m_fridge_vial, &QComboBox::currentIndexChanged, this, &ScheduleDialog::on_fridge_vial_chosen);
    connect(m_room_temp, &QComboBox::currentIndexChanged, this, &ScheduleDialog::on_room_temp_chosen);
    connect(m_repeat, &QComboBox::currentIndexChanged, this, &ScheduleDialog::on_repeat_changed);
    // Nothing has changed an index since the handlers were connected, so both are called once by
    // hand. This disables the two link combos for the "no inventory" default and hides the
    // interval row.
    on_source_changed();
    on_repeat_changed();
}

// At most one link combo is enabled, and one that does not fit the source goes back to index 0, so
// a vial picked earlier cannot stay linked after switching to a room-temp item. That reset can run
// the combo's own handler, whose id check is there to leave the peptide alone for the unlinked
// entry.
void ScheduleDialog::on_source_changed() {
    const int source = m_source->currentIndex();
    m_fridge_vial->setEnabled(source == SOURCE_INDEX_FRIDGE);
    m_room_temp->setEnabled(source == SOURCE_INDEX_ROOM_TEMP);
    if (source != SOURCE_INDEX_FRIDGE)
        m_fridge_vial->setCurrentIndex(0);
    if (source != SOURCE_INDEX_ROOM_TEMP)
        m_room_temp->setCurrentIndex(0);
}

// Linking a vial moves the peptide combo to that vial's peptide. Going back to the unlinked entry
// does not undo this; the peptide last selected stays.
void ScheduleDialog::on_fridge_vial_chosen() {
    if (!db::optional_id(m_fridge_vial->currentData()))
        return;
    select_by_id(m_peptide, m_fridge_vial->currentData(PEPTIDE_ROLE));
}

// Matches by name, because no peptide id is read from a room-temp item. The item is found by id
// first, then its name is compared with the peptide texts. The first match is selected; with no
// match the peptide stays as it was.
void ScheduleDialog::on_room_temp_chosen() {
    const std::optional<qint64> id = db::optional_id(m_room_temp->currentData());
    if (!id)
        return;
    for (const db::Record& item : std::as_const(m_room_temp_items)) {
        if (db::optional_id(item.value(QStringLiteral("id"))) != id)
            continue;
        const QString name = room_temp_name(item);
        for (int i = 0; i < m_peptide->count(); ++i) {
            // Case and outer spaces are ignored, so an item named "vitamin c" selects a peptide
            // listed as "Vitamin C ". The rest must be equal; part of a name is not enough.
            if (m_peptide->itemText(i).trimmed().compare(name, Qt::CaseInsensitive) == 0) {
                m_peptide->setCurrentIndex(i);
                return;
            }
        }
        return;
    }
}

bool ScheduleDialog::interval_mode() const {
    return m_repeat->currentIndex() == 1;
}

void ScheduleDialog::on_repeat_changed() {
    const bool interval = interval_mode();
    // Hides the label together with the field. The hidden control keeps its value, so switching
    // the repeat kind back and forth loses neither the checked days nor the interval.
    m_form->setRowVisible(m_days_box, !interval);
    m_form->setRowVisible(m_interval, interval);
}

// Serves the Add Step button, which passes only a week, and callers that already have a whole
// step. The returned row is a copy of the pointers, not of the widgets: it refers to the same
// fields as the entry in m_titration_rows, and the frame owns them.
TitrationRow ScheduleDialog::add_titration_row(const QString& weeks, const QString& dose, const QString& unit,
                                               const QString& note) {
    QWidget* parent = m_form->parentWidget();
    TitrationRow row;
    row.frame = card(QStringLiteral("CycleCard"), parent);
    row.frame->setProperty("role", QStringLiteral("TitrationRow"));
    auto* layout = new QHBoxLayout(row.frame);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(8);
    layout->addWidget(new QLabel(QStringLiteral("Weeks"), row.frame));
    row.weeks = new QLineEdit(weeks, row.frame);
    row.weeks->setObjectName(QStringLiteral("StepWeeksEdit"));
    row.weeks->setPlaceholderText(QStringLiteral("Weeks: 1 or 3-6"));
    row.weeks->setMinimumWidth(110);
    row.weeks->setMaximumWidth(140);
    layout->addWidget(row.weeks);
    layout->addWidget(new QLabel(QStringLiteral("Dose"), row.frame));
    row.dose = new QLineEdit(dose, row.frame);
    row.dose->setObjectName(QStringLiteral("StepDoseEdit"));
    row.dose->setPlaceholderText(QStringLiteral("Dose"));
    row.dose->setMaximumWidth(100);
    layout->addWidget(row.dose);
    row.unit = unit_combo(row.frame);
    row.unit->setObjectName(QStringLiteral("StepUnitCombo"));
    select_unit(row.unit, unit);
    layout->addWidget(row.unit);
    row.note = new QLineEdit(note, row.frame);
    row.note->setObjectName(QStringLiteral("StepNoteEdit"));
    row.note->setPlaceholderText(QStringLiteral("Optional note"));
    layout->addWidget(row.note, 1);
    row.remove = new QPushButton(QStringLiteral("🗑️"), row.frame);
    row.remove->setObjectName(QStringLiteral("StepRemoveButton"));
    row.remove->setToolTip(QStringLiteral("Remove titration step"));
    row.remove->setAccessibleName(QStringLiteral("Remove titration step"));
    // The remove button remembers its frame and not its position, because removing an earlier step
    // shifts the positions of those after it.
    QFrame* frame = row.frame;
    connect(row.remove, &QPushButton::clicked, this, [this, frame] { remove_titration_row(frame); });
    layout->addWidget(row.remove);
    m_titration_layout->addWidget(row.frame);
    // The list and the layout are both appended to, so their order stays the same as the order on
    // screen.
    m_titration_rows.append(row);
    return row;
}

// Finds the step by its frame; a frame that is not in the list is ignored, so a second call for
// the same frame does nothing.
void ScheduleDialog::remove_titration_row(QFrame* frame) {
    for (int i = 0; i < m_titration_rows.size(); ++i) {
        if (m_titration_rows[i].frame != frame)
            continue;
        // Leaves the list first, so suggested_next_week no longer counts this step even though its
        // widgets still exist for a moment.
        m_titration_rows.removeAt(i);
        m_titration_layout->removeWidget(frame);
        frame->hide();
        // The call comes from a click on a button inside this very frame, so deleting it at once
        // would destroy the sender while its signal is still being handled. It is hidden now and
        // destroyed when control is back in the event loop; pointers kept from its TitrationRow
        // are not valid after that.
        frame->deleteLater();
        return;
    }
}

// Gives the week after the highest one any step reaches. Steps "1" and "3-6" give 7: the gap at
// week 2 is not offered, and the order of the rows does not matter. Rows whose weeks text does not
// parse, such as a blank one, are skipped, and with no usable row the answer is 1.
int ScheduleDialog::suggested_next_week() const {
    int largest = 0;
    for (const TitrationRow& row : m_titration_rows) {
        if (const std::optional<rules::WeekRange> range = rules::parse_week_range_text(row.weeks->text()))
            largest = std::max(largest, range->last);
    }
    return largest + 1;
}

} // namespace ui
