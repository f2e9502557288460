/*
 * Shows one dialog for two jobs, logging a new dose and editing a stored one, with an empty m_log
 * meaning a new dose. The constructor builds the fields into m_form, lets it fill and link them,
 * and in edit mode ends with load_log(), which copies the stored values in. save() goes the other
 * way: the form is read into an input, the input becomes a record, and the record is added or
 * written over the old log. The dialog closes as accepted only once the store call has succeeded.
 */
#include "ui/records/history_dialog.h"

#include "clock.h"
#include "database/database.h"
#include "ui/common/record_values.h"
#include "ui/common/screen_styles.h"
#include "ui/common/card_parts.h"
#include "ui/common/user_actions.h"
#include "ui/common/form_parts.h"
#include "formats/numbers.h"
#include "ui/common/no_wheel_inputs.h"
#include "ui/common/dose_form.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

namespace ui {

// m_log is held by value, so the caller's record need not outlive the dialog.
DoseLogDialog::DoseLogDialog(QWidget* parent, const db::Record& log) : QDialog(parent), m_log(log) {
    const bool edit = is_edit();
    setWindowTitle(edit ? QStringLiteral("Edit Dose") : QStringLiteral("Log Dose"));
    resize(500, 540);
    setStyleSheet(inventory_dialog_style());
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text_label(edit ? QStringLiteral("✏️ Edit Dose") : QStringLiteral("💉 Log Dose"),
                                 QStringLiteral("SectionTitle"), this));

    // Created in tab order; the shared form names, fills and links them.
    auto* form = new QFormLayout();
    m_form.person = new NoWheelComboBox(this);
    m_form.vial = new NoWheelComboBox(this);
    m_form.peptide = new NoWheelComboBox(this);
    m_form.dose = new QLineEdit(this);
    m_form.unit = new NoWheelComboBox(this);
    m_form.units = new QLineEdit(this);
    m_form.date = date_field(this, QString(), tvx::today());
    m_form.notes = notes_field(this, QString(), 90);
    // Needs the fields above to exist already, and must come before load_log(), which looks for
    // entries in the filled boxes.
    m_form.set_up({QStringLiteral("mcg"), QStringLiteral("mg"), QStringLiteral("units")});
    m_form.add_rows(form);
    align_form_labels(form);
    layout->addLayout(form);

    layout->addWidget(text_label(
        edit ? QStringLiteral("Editing history updates the saved log only. It does not recalculate vial remaining mg.")
             : QStringLiteral("Tip: If you choose a refrigerator vial, the dose will subtract from remaining mg "
                              "automatically."),
        QStringLiteral("MutedText"), this));
    layout->addStretch(1);
    QPushButton* save_button =
        add_dialog_buttons(this, layout, edit ? QStringLiteral("Save Changes") : QStringLiteral("Save Dose"),
                           QStringLiteral("SaveDoseButton"), QStringLiteral("CancelButton"));
    connect(save_button, &QPushButton::clicked, this, &DoseLogDialog::save);
    if (edit)
        load_log();
}

// Person, compound and vial are chosen first, then dose, unit and date are written from the log,
// so anything the linked boxes fill in meanwhile gives way to the stored values.
void DoseLogDialog::load_log() {
    select_by_id(m_form.person, m_log.value(QStringLiteral("person_id")));
    select_by_id(m_form.peptide, m_log.value(QStringLiteral("peptide_id")));
    const QVariant vial_id = m_log.value(QStringLiteral("fridge_vial_id"));
    // A log without a vial id skips this block, and a vial still listed is selected by the call
    // itself. What is left is an id with no entry in the box.
    if (db::optional_id(vial_id) && !select_by_id(m_form.vial, vial_id)) {
        // The vial was archived since: offer it as its own entry, so saving keeps
        // the stored link unless the user picks another vial.
        m_form.vial->addItem(fridge_vial_choice_text(
                                 m_log.value(QStringLiteral("vial_label")), m_log.value(QStringLiteral("peptide_name")),
                                 m_log.value(QStringLiteral("original_strength_mg")),
                                 m_log.value(QStringLiteral("remaining_mg")),
                                 db::vial_stock_unit(m_log.value(QStringLiteral("requires_reconstitution")))) +
                                 QStringLiteral(" (archived)"),
                             qlonglong(*db::optional_id(vial_id)));
        // The entry just added is the last one, hence count() - 1. It carries the compound's id
        // under the form's own role.
        m_form.vial->setItemData(m_form.vial->count() - 1, m_log.value(QStringLiteral("peptide_id")),
                                 DoseForm::PEPTIDE_ROLE);
        m_form.vial->setItemData(
            m_form.vial->count() - 1,
            QStringLiteral("This dose was drawn from a vial that is no longer active in the fridge."), Qt::ToolTipRole);
        // Selected after its data is set, so whatever reacts to the change finds the compound id
        // in place.
        m_form.vial->setCurrentIndex(m_form.vial->count() - 1);
    }
    m_form.dose->setText(formats::fmt_num(m_log.value(QStringLiteral("dose_amount"))));
    // A unit outside the list (ml from a room-temperature bottle) is offered as
    // it is, so saving an edit never rewrites it to mcg.
    const QString unit = m_log.value(QStringLiteral("dose_unit")).toString().trimmed();
    if (!unit.isEmpty() && m_form.unit->findText(unit) < 0)
        m_form.unit->addItem(unit);
    // A blank unit falls back to the first entry. Any other is sure to be found, since a missing
    // one was appended just above.
    m_form.unit->setCurrentIndex(unit.isEmpty() ? 0 : m_form.unit->findText(unit));
    // Zero or less counts as not recorded and leaves the field alone instead of writing a 0 into
    // it.
    const double units = formats::safe_float(m_log.value(QStringLiteral("units_drawn")));
    if (units > 0.0)
        m_form.units->setText(formats::fmt_num(units));
    // A date that is missing or impossible, such as 2024-02-30, parses as invalid and shows as
    // today, which is then what saving stores.
    const QDate date = QDate::fromString(m_log.value(QStringLiteral("dose_date")).toString(), Qt::ISODate);
    m_form.date->setDate(date.isValid() ? date : tvx::today());
    m_form.notes->setPlainText(m_log.value(QStringLiteral("notes")).toString());
}

void DoseLogDialog::save() {
    // Without a usable input nothing is written and the dialog stays open.
    const std::optional<DoseInput> input = m_form.read(this);
    if (!input)
        return;
    const db::Record data = m_form.record(*input);
    // A new dose has no id, so this is 0 then; the value is used in the edit branch alone.
    const qint64 log_id = m_log.value(QStringLiteral("id")).toLongLong();
    const bool saved = run_or_warn(this, QStringLiteral("Could not save dose"), [&] {
        if (is_edit())
            db::update_dose_log(log_id, data);
        else
            db::add_dose_log(data);
    });
    // After a failed store call the dialog stays open with the entries as typed, so the user can
    // try again.
    if (saved)
        accept();
}

} // namespace ui
