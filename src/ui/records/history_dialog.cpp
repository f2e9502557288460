#include "ui/records/history_dialog.h"

#include "clock.h"
#include "database/database.h"
#include "ui/common/card_screen.h"
#include "ui/common/display.h"
#include "ui/common/dose_input.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

namespace ui {

namespace {

// Item role holding the peptide id of a vial entry.
constexpr int PEPTIDE_ROLE = Qt::UserRole + 1;

// In the vial's own stock unit (a bottle's in ml).
QString vial_text(const QVariant& label, const QVariant& peptide_name, const QVariant& original,
                  const QVariant& remaining, const QString& unit) {
    const QString name = text_or(label, peptide_name.toString() + QLatin1Char(' ') + fmt_num(original) + unit);
    return QStringLiteral("%1  —  remaining %2%3").arg(name, fmt_num(remaining), unit);
}

bool select_id(QComboBox* combo, const QVariant& id) {
    const std::optional<qint64> wanted = db::optional_id(id);
    if (!wanted)
        return false;
    const int index = combo->findData(qlonglong(*wanted));
    if (index >= 0)
        combo->setCurrentIndex(index);
    return index >= 0;
}

} // namespace

DoseLogDialog::DoseLogDialog(QWidget* parent, const db::Record& log) : QDialog(parent), m_log(log) {
    const bool edit = is_edit();
    setWindowTitle(edit ? QStringLiteral("Edit Dose") : QStringLiteral("Log Dose"));
    resize(500, 540);
    setStyleSheet(inventory_dialog_style());
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text_label(edit ? QStringLiteral("✏️ Edit Dose") : QStringLiteral("💉 Log Dose"),
                                 QStringLiteral("SectionTitle"), this));

    auto* form = new QFormLayout();
    m_person = new NoWheelComboBox(this);
    m_person->setObjectName(QStringLiteral("PersonCombo"));
    fill_person_choices(m_person);

    m_vial = new NoWheelComboBox(this);
    m_vial->setObjectName(QStringLiteral("VialCombo"));
    const db::Records vials = fill_fridge_vial_choices(m_vial);
    for (int i = 0; i < vials.size(); ++i)
        m_vial->setItemData(i + 1, vials.at(i).value(QStringLiteral("peptide_id")), PEPTIDE_ROLE);

    m_peptide = new NoWheelComboBox(this);
    m_peptide->setObjectName(QStringLiteral("PeptideCombo"));
    for (const db::Record& peptide : db::get_peptides())
        m_peptide->addItem(peptide.value(QStringLiteral("name")).toString(), peptide.value(QStringLiteral("id")));

    m_dose = line_field(QStringLiteral("DoseAmountEdit"), QStringLiteral("Example: 200 or 2.5"), this);
    m_unit = new NoWheelComboBox(this);
    m_unit->setObjectName(QStringLiteral("DoseUnitCombo"));
    m_unit->addItems({QStringLiteral("mcg"), QStringLiteral("mg"), QStringLiteral("units")});
    m_units = line_field(QStringLiteral("SyringeUnitsEdit"), QStringLiteral("Optional syringe units"), this);
    m_date = date_field(this, QStringLiteral("DoseDateEdit"), tvx::today());
    m_notes = notes_field(this, QStringLiteral("NotesEdit"), 90);

    form->addRow(QStringLiteral("Person"), m_person);
    form->addRow(QStringLiteral("Fridge vial"), m_vial);
    form->addRow(QStringLiteral("Peptide"), m_peptide);
    form->addRow(QStringLiteral("Dose amount"), m_dose);
    form->addRow(QStringLiteral("Dose unit"), m_unit);
    form->addRow(QStringLiteral("Syringe units"), m_units);
    form->addRow(QStringLiteral("Date"), m_date);
    form->addRow(QStringLiteral("Notes"), m_notes);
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
    connect(m_vial, &QComboBox::currentIndexChanged, this, &DoseLogDialog::follow_vial_peptide);
    if (edit)
        load_log();
}

void DoseLogDialog::load_log() {
    select_id(m_person, m_log.value(QStringLiteral("person_id")));
    select_id(m_peptide, m_log.value(QStringLiteral("peptide_id")));
    const QVariant vial_id = m_log.value(QStringLiteral("fridge_vial_id"));
    if (db::optional_id(vial_id) && !select_id(m_vial, vial_id)) {
        // The vial was archived since: offer it as its own entry, so saving keeps
        // the stored link unless the user picks another vial.
        m_vial->addItem(
            vial_text(m_log.value(QStringLiteral("vial_label")), m_log.value(QStringLiteral("peptide_name")),
                      m_log.value(QStringLiteral("original_strength_mg")), m_log.value(QStringLiteral("remaining_mg")),
                      db::vial_stock_unit(m_log.value(QStringLiteral("requires_reconstitution")))) +
                QStringLiteral(" (archived)"),
            qlonglong(*db::optional_id(vial_id)));
        m_vial->setItemData(m_vial->count() - 1, m_log.value(QStringLiteral("peptide_id")), PEPTIDE_ROLE);
        m_vial->setItemData(m_vial->count() - 1,
                            QStringLiteral("This dose was drawn from a vial that is no longer active in the fridge."),
                            Qt::ToolTipRole);
        m_vial->setCurrentIndex(m_vial->count() - 1);
    }
    m_dose->setText(fmt_num(m_log.value(QStringLiteral("dose_amount"))));
    // A unit outside the list (ml from a room-temperature bottle) is offered as
    // it is, so saving an edit never rewrites it to mcg.
    const QString unit = m_log.value(QStringLiteral("dose_unit")).toString().trimmed();
    if (!unit.isEmpty() && m_unit->findText(unit) < 0)
        m_unit->addItem(unit);
    m_unit->setCurrentIndex(unit.isEmpty() ? 0 : m_unit->findText(unit));
    const double units = safe_float(m_log.value(QStringLiteral("units_drawn")));
    if (units > 0.0)
        m_units->setText(fmt_num(units));
    const QDate date = QDate::fromString(m_log.value(QStringLiteral("dose_date")).toString(), Qt::ISODate);
    m_date->setDate(date.isValid() ? date : tvx::today());
    m_notes->setPlainText(m_log.value(QStringLiteral("notes")).toString());
}

void DoseLogDialog::follow_vial_peptide() {
    const QVariant peptide = m_vial->currentData(PEPTIDE_ROLE);
    if (peptide.isValid() && !peptide.isNull())
        select_id(m_peptide, peptide);
}

void DoseLogDialog::save() {
    const std::optional<DoseInput> input = read_dose_input(this, m_person, m_peptide, m_dose->text(), m_units->text());
    if (!input)
        return;
    const QVariant vial = m_vial->currentData();
    const db::Record data{
        {QStringLiteral("person_id"), input->person_id},
        {QStringLiteral("fridge_vial_id"), vial.isNull() ? db::null_value() : QVariant(vial.toLongLong())},
        {QStringLiteral("peptide_id"), input->peptide_id},
        {QStringLiteral("dose_amount"), input->dose},
        {QStringLiteral("dose_unit"), m_unit->currentText()},
        {QStringLiteral("units_drawn"), input->units_drawn},
        {QStringLiteral("dose_date"), m_date->date().toString(Qt::ISODate)},
        {QStringLiteral("notes"), m_notes->toPlainText().trimmed()},
    };
    const qint64 log_id = m_log.value(QStringLiteral("id")).toLongLong();
    const bool saved = run_or_warn(this, QStringLiteral("Could not save dose"), [&] {
        if (is_edit())
            db::update_dose_log(log_id, data);
        else
            db::add_dose_log(data);
    });
    if (saved)
        accept();
}

} // namespace ui
