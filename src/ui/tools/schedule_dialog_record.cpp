/*
 * Moves a schedule between its stored record and the dialog's widgets, in both directions.
 * load_schedule fills the widgets, and the collect methods read them back under the same keys and
 * in forms that loading can split again. Saving runs as a chain: the record, the titration steps,
 * the question about units, then the database writes. Each link that fails shows its own message
 * and ends the chain, so nothing is written until the whole form has passed. The id of a written
 * schedule is kept in m_saved_id, which ties repeated save attempts to one row.
 */
#include "ui/tools/schedule_dialog.h"

#include "clock.h"
#include "database/database.h"
#include "formats/numbers.h"
#include "rules/schedule_texts.h"
#include "ui/common/prompts.h"
#include "ui/common/user_actions.h"
#include "ui/tools/schedule_dialog_parts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTextEdit>

#include <cmath>
#include <exception>

// The dialog's record half: a stored schedule into the form, the form into a record and its steps, the save.
namespace ui {

using namespace schedule_dialog_parts;

namespace {

// Typed amounts: "nan" and "inf" parse as numbers but are no dose anyone meant.
double typed_amount(const QString& text) {
    // 0.0 stands for "no usable amount": the dose checks in collect_record and
    // collect_titration_steps accept only values above zero, so such text is turned down there.
    const double value = formats::safe_float(text);
    return std::isfinite(value) ? value : 0.0;
}

// Amounts put back into editable fields: fmt_num's two decimals would turn a
// stored 0.125 mg into 0.13 and an unchanged save would then change the dose.
QString editable_amount(const QVariant& value) {
    return formats::fmt_num(value, 10);
}

} // namespace

// Fills the form from one stored row. The order counts: linked rows come before the source, and
// both units before m_unit_link. Titration rows are only added here, not cleared first, so a
// second call on the same dialog would add the steps again.
void ScheduleDialog::load_schedule(const db::Record& schedule) {
    // 1. Linked rows by id; choosing the vial or item lets the peptide follow it.
    select_by_id(m_person, schedule.value(QStringLiteral("person_id")));
    select_by_id(m_peptide, schedule.value(QStringLiteral("peptide_id")));
    const QVariant vial_id = schedule.value(QStringLiteral("fridge_vial_id"));
    // select_by_id does the choosing as well as the test: the block is entered only when there is
    // an id, the list has no such vial and the dialog is editing.
    if (db::optional_id(vial_id) && !select_by_id(m_fridge_vial, vial_id) && m_mode == Mode::Edit) {
        // Linked to a vial that is no longer in the active list (archived): offer it
        // as its own entry, so the dialog says which vial it is and saving keeps
        // the link unless the user picks another source or vial. A copy starts
        // without it, as a new schedule should not draw from an archived vial.
        const QString text =
            fridge_vial_text(schedule.value(QStringLiteral("vial_label")),
                             schedule.value(QStringLiteral("peptide_name")),
                             schedule.value(QStringLiteral("vial_original_strength_mg")),
                             schedule.value(QStringLiteral("vial_remaining_mg")),
                             db::vial_stock_unit(schedule.value(QStringLiteral("requires_reconstitution")))) +
            QStringLiteral(" (archived)");
        // The vial id is the item's data, as collect_record reads currentData() and so writes this
        // link back like that of a listed vial.
        m_fridge_vial->addItem(text, vial_id);
        const int index = m_fridge_vial->count() - 1;
        m_fridge_vial->setItemData(index, schedule.value(QStringLiteral("peptide_id")), PEPTIDE_ROLE);
        m_fridge_vial->setItemData(
            index, QStringLiteral("This schedule is linked to a vial that is no longer active in the fridge."),
            Qt::ToolTipRole);
        m_fridge_vial->setCurrentIndex(index);
    }
    select_by_id(m_room_temp, schedule.value(QStringLiteral("room_temp_item_id")));

    // 2. Source, with its enabling and resetting rules.
    int source = SOURCE_INDEX_NONE;
    // A room-temperature item wins when a row holds both ids. collect_record writes only the link
    // of the chosen source, so saving then sets the vial link to null.
    if (db::optional_id(schedule.value(QStringLiteral("room_temp_item_id"))))
        source = SOURCE_INDEX_ROOM_TEMP;
    else if (db::optional_id(vial_id))
        source = SOURCE_INDEX_FRIDGE;
    m_source->setCurrentIndex(source);
    // Called directly because setCurrentIndex signals nothing when the index stays the same, for
    // example when the source is already "none".
    on_source_changed();

    // 3. Doses.
    const QVariant dose = schedule.value(QStringLiteral("dose_amount"));
    const QVariant starting = schedule.value(QStringLiteral("starting_dose_amount"));
    // Without a starting dose the current one is shown in both fields: a dose of 0.25 with a blank
    // start gives 0.25 twice. The unit below falls back in the same way, but on its own.
    m_starting_dose->setText(editable_amount(formats::is_blank(starting) ? dose : starting));
    QString starting_unit = text_of(schedule, "starting_dose_unit").trimmed();
    if (starting_unit.isEmpty())
        starting_unit = text_of(schedule, "dose_unit").trimmed();
    select_unit(m_starting_unit, starting_unit);
    m_dose->setText(editable_amount(dose));
    select_unit(m_dose_unit, text_of(schedule, "dose_unit"));
    // Must follow both select_unit calls. It takes the units shown, not the stored text, since an
    // unknown unit has fallen back to the first entry.
    m_unit_link.reset(m_starting_unit->currentText(), m_dose_unit->currentText());

    // 4. Repeat.
    QStringList codes;
    // Blank parts are dropped and the rest put in upper case, so "mon, ,Tue" gives MON and TUE;
    // the buttons' "code" values are compared with these exactly.
    for (const QString& part : text_of(schedule, "schedule_days").split(QLatin1Char(','))) {
        if (!part.trimmed().isEmpty())
            codes.append(part.trimmed().toUpper());
    }
    const qint64 interval = rules::whole_number(schedule.value(QStringLiteral("frequency_days"))).value_or(1);
    // Named days win over the interval. No days and a frequency of 3 means every 3 days; no days
    // and a frequency of 1, or none stored, means daily, shown below as all day buttons checked.
    if (codes.isEmpty() && interval > 1) {
        m_repeat->setCurrentIndex(1);
        // Clamped while still 64 bits wide, so a huge stored number cannot wrap in the cast to
        // int; 120 becomes 90.
        m_interval->setValue(static_cast<int>(std::clamp<qint64>(interval, 1, 90)));
    } else {
        m_repeat->setCurrentIndex(0);
        for (QPushButton* button : std::as_const(m_day_buttons))
            button->setChecked(codes.isEmpty() || codes.contains(button->property("code").toString()));
    }
    on_repeat_changed();

    // 5. and 6.
    m_times->set_times(text_of(schedule, "dose_time"));
    m_weeks_on->setValue(
        static_cast<int>(rules::whole_number(schedule.value(QStringLiteral("cycle_on_weeks"))).value_or(0)));
    m_washout->setValue(
        static_cast<int>(rules::whole_number(schedule.value(QStringLiteral("washout_weeks"))).value_or(0)));
    // A missing or unreadable flag counts as active, while fasting below defaults to off; any
    // other number than 0 means on.
    m_active->setChecked(rules::whole_number(schedule.value(QStringLiteral("is_active"))).value_or(1) != 0);
    m_fasting->setChecked(rules::whole_number(schedule.value(QStringLiteral("fasting_required"))).value_or(0) != 0);
    m_notes->setPlainText(text_of(schedule, "notes"));

    // 7. Sites: the known ones tick their boxes, the rest goes to "Other:".
    QStringList stored_sites;
    // A site typed with a comma is split too: "Left arm, upper" becomes two entries, which the
    // join for the "Other" field puts back as the same text.
    for (const QString& part : text_of(schedule, "injection_sites").split(QLatin1Char(','))) {
        if (!part.trimmed().isEmpty())
            stored_sites.append(part.trimmed());
    }
    QStringList others;
    for (const QString& site : std::as_const(stored_sites)) {
        // Known sites are judged by this list but ticked by the box's label, so the two must use
        // the same words. A listed site without a matching box would appear nowhere in the form
        // and be lost on saving.
        if (!rules::INJECTION_SITES.contains(site))
            others.append(site);
    }
    for (QCheckBox* box : std::as_const(m_site_boxes))
        box->setChecked(stored_sites.contains(box->text()));
    m_other_site->setChecked(!others.isEmpty());
    m_other_site_text->setText(others.join(QStringLiteral(", ")));

    // 8. Dates.
    const QDate next = QDate::fromString(text_of(schedule, "next_dose_date").trimmed(), Qt::ISODate);
    // A blank or unreadable date leaves the field at the date it already held; the cycle start
    // below does the same.
    if (next.isValid())
        m_next_dose_date->setDate(next);
    const QDate start = QDate::fromString(text_of(schedule, "cycle_start_date").trimmed(), Qt::ISODate);
    if (start.isValid())
        m_cycle_start->setDate(start);

    // 9. and 10. Titration.
    const std::optional<qint64> id = db::optional_id(schedule.value(QStringLiteral("id")));
    if (id) {
        // Steps come from their own table by schedule id, so a row without an id gets none. A step
        // with no unit is shown in mcg.
        for (const db::Record& step : db::get_titration_steps(*id)) {
            QString unit = text_of(step, "dose_unit").trimmed();
            add_titration_row(rules::format_week_input(step.value(QStringLiteral("weeks_from_start")),
                                                       step.value(QStringLiteral("week_end"))),
                              editable_amount(step.value(QStringLiteral("dose_amount"))),
                              unit.isEmpty() ? QStringLiteral("mcg") : unit, text_of(step, "notes"));
        }
    }
    m_next_titration->setText(rules::format_next_titration_text(id));
}

// Builds the row to store, or warns and returns nothing at the first missing part: person and
// peptide, then a dose above zero, then a day. It writes nothing itself.
std::optional<db::Record> ScheduleDialog::collect_record() {
    const double dose = typed_amount(m_dose->text());
    const std::optional<qint64> person = db::optional_id(m_person->currentData());
    const std::optional<qint64> peptide = db::optional_id(m_peptide->currentData());
    if (!person || !peptide) {
        prompts::warning(this, QStringLiteral("Missing info"), QStringLiteral("Please choose a person and peptide."));
        return std::nullopt;
    }
    if (!(dose > 0)) {
        prompts::warning(this, QStringLiteral("Missing dose"), QStringLiteral("Please enter a dose amount."));
        return std::nullopt;
    }
    QStringList codes;
    for (QPushButton* button : std::as_const(m_day_buttons)) {
        if (button->isChecked())
            codes.append(button->property("code").toString());
    }
    const bool interval = interval_mode();
    // Days are required only in weekly mode; in interval mode any buttons still checked are
    // ignored and schedule_days is stored empty.
    if (!interval && codes.isEmpty()) {
        prompts::warning(this, QStringLiteral("Missing days"),
                         QStringLiteral("Please select at least one day of the week."));
        return std::nullopt;
    }

    QStringList sites;
    for (QCheckBox* box : std::as_const(m_site_boxes)) {
        if (box->isChecked())
            sites.append(box->text());
    }
    const QString other = m_other_site_text->text().trimmed();
    // Text left in the field counts only while its box is ticked.
    if (m_other_site->isChecked() && !other.isEmpty())
        sites.append(other);

    const QString starting_text = m_starting_dose->text().trimmed();
    db::Record record;
    record.insert(QStringLiteral("person_id"), *person);
    record.insert(QStringLiteral("peptide_id"), *peptide);
    const std::optional<qint64> vial = db::optional_id(m_fridge_vial->currentData());
    // At most one link is stored. Both lists may still have a chosen item, so the source index
    // decides and the other id becomes null.
    record.insert(QStringLiteral("fridge_vial_id"),
                  m_source->currentIndex() == SOURCE_INDEX_FRIDGE && vial ? QVariant(*vial) : db::null_value());
    const std::optional<qint64> item = db::optional_id(m_room_temp->currentData());
    record.insert(QStringLiteral("room_temp_item_id"),
                  m_source->currentIndex() == SOURCE_INDEX_ROOM_TEMP && item ? QVariant(*item) : db::null_value());
    record.insert(QStringLiteral("starting_dose_amount"), starting_text.isEmpty() ? dose : typed_amount(starting_text));
    record.insert(QStringLiteral("starting_dose_unit"), m_starting_unit->currentText());
    record.insert(QStringLiteral("dose_amount"), dose);
    record.insert(QStringLiteral("dose_unit"), m_dose_unit->currentText());
    // Together with schedule_days this tells load_schedule the mode: every 3 days is stored as 3
    // with no days, a weekly plan as 1 with its codes.
    record.insert(QStringLiteral("frequency_days"), interval ? m_interval->value() : 1);
    record.insert(QStringLiteral("dose_time"), m_times->text().trimmed());
    record.insert(QStringLiteral("schedule_days"), interval ? QString() : codes.join(QLatin1Char(',')));
    record.insert(QStringLiteral("fasting_required"), m_fasting->isChecked() ? 1 : 0);
    record.insert(QStringLiteral("next_dose_date"), m_next_dose_date->date().toString(Qt::ISODate));
    record.insert(QStringLiteral("cycle_on_weeks"), m_weeks_on->value());
    record.insert(QStringLiteral("washout_weeks"), m_washout->value());
    record.insert(QStringLiteral("cycle_start_date"), m_cycle_start->date().toString(Qt::ISODate));
    record.insert(QStringLiteral("is_active"), m_active->isChecked() ? 1 : 0);
    record.insert(QStringLiteral("notes"), m_notes->toPlainText().trimmed());
    record.insert(QStringLiteral("injection_sites"), sites.join(QStringLiteral(", ")));
    return record;
}

// An empty list is a valid result, meaning the schedule has no steps, and save then replaces the
// stored ones with none. Nothing returned means a row was refused and the save must stop.
std::optional<db::Records> ScheduleDialog::collect_titration_steps() {
    db::Records steps;
    for (const TitrationRow& row : std::as_const(m_titration_rows)) {
        const double dose = typed_amount(row.dose->text());
        const QString weeks = row.weeks->text().trimmed();
        // A row with neither weeks nor a positive dose counts as unused and is skipped; a note
        // alone does not make it a step.
        if (weeks.isEmpty() && !(dose > 0))
            continue;
        const std::optional<rules::WeekRange> range = rules::parse_week_range_text(weeks);
        if (!range) {
            prompts::warning(this, QStringLiteral("Invalid weeks"),
                             QStringLiteral("Please enter titration weeks like 1, 2, 3-6, 1 to 4, or 1 through 4."));
            return std::nullopt;
        }
        // Weeks without a dose stop the save instead of being skipped, so a half-filled row is not
        // dropped unnoticed.
        if (!(dose > 0)) {
            prompts::warning(this, QStringLiteral("Missing dose"),
                             QStringLiteral("Please enter a dose for each titration step."));
            return std::nullopt;
        }
        db::Record step;
        step.insert(QStringLiteral("weeks_from_start"), range->first);
        step.insert(QStringLiteral("week_end"), range->last);
        step.insert(QStringLiteral("dose_amount"), dose);
        step.insert(QStringLiteral("dose_unit"), row.unit->currentText());
        step.insert(QStringLiteral("notes"), row.note->text().trimmed());
        steps.append(step);
    }
    return steps;
}

// True when the two units need no question or the user agrees to them. A "no" returns false, which
// leaves the dialog open with its entries; only a "yes" is passed on to m_unit_link.
bool ScheduleDialog::units_accepted() {
    const QString starting = m_starting_unit->currentText();
    const QString current = m_dose_unit->currentText();
    if (!m_unit_link.needs_question(starting, current))
        return true;
    if (!prompts::question(this, QStringLiteral("Different dose units"),
                           QStringLiteral("The starting dose is in %1 but the current dose is in %2. Save the schedule "
                                          "with these two different units?")
                               .arg(starting, current)))
        return false;
    m_unit_link.accept_pair(starting, current);
    return true;
}

void ScheduleDialog::save() {
    const std::optional<db::Record> record = collect_record();
    if (!record)
        return;
    const std::optional<db::Records> steps = collect_titration_steps();
    // The units are asked about last, so the user is not questioned over a form that would be
    // refused anyway.
    if (!steps || !units_accepted())
        return;
    if (!run_or_warn(this, QStringLiteral("Could not save schedule"), [&] {
            // After a first save whose step write failed, a retry updates the schedule
            // it already created instead of adding a second copy.
            std::optional<qint64> id = m_saved_id;
            // Only editing takes the id from the loaded row. In any other mode the first save adds
            // a new schedule, even if m_schedule holds the id of the one it was copied from.
            if (!id && m_mode == Mode::Edit)
                id = db::optional_id(m_schedule.value(QStringLiteral("id")));
            if (id) {
                db::update_schedule(*id, *record);
            } else {
                id = db::add_schedule(*record);
            }
            // Set before the steps are written: if that write throws, the id is already kept for
            // the next attempt.
            m_saved_id = id;
            db::replace_titration_steps(*id, *steps);
        }))
        return;
    // Reached only when schedule and steps are both written; after a failure the dialog stays open
    // for another try.
    accept();
}

} // namespace ui
