/*
 * Carries a hand-logged dose from its widgets to a record ready to store. set_up comes first and
 * expects an empty vial list, since it fills the lists from the store and ties the vial list to
 * the peptide list. Then read checks the person, peptide, dose and syringe units, and record joins
 * that checked input with the vial, unit, date and notes, which it takes straight from the
 * widgets.
 */
#include "ui/common/dose_form.h"

#include "database/database.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QLineEdit>
#include <QTextEdit>

namespace ui {

void DoseForm::set_up(const QStringList& unit_choices) const {
    person->setObjectName(QStringLiteral("PersonCombo"));
    fill_person_choices(person);

    vial->setObjectName(QStringLiteral("VialCombo"));
    const db::Records vials = fill_fridge_vial_choices(vial);
    // Entry 0 is the manual log, so vial i sits at entry i + 1: two vials land on entries 1 and 2.
    // Entry 0 gets no compound under this role.
    for (int i = 0; i < vials.size(); ++i)
        vial->setItemData(i + 1, vials.at(i).value(QStringLiteral("peptide_id")), PEPTIDE_ROLE);

    peptide->setObjectName(QStringLiteral("PeptideCombo"));
    for (const db::Record& row : db::get_peptides())
        peptide->addItem(row.value(QStringLiteral("name")).toString(), row.value(QStringLiteral("id")));

    dose->setObjectName(QStringLiteral("DoseAmountEdit"));
    dose->setPlaceholderText(QStringLiteral("Example: 200 or 2.5"));
    unit->setObjectName(QStringLiteral("DoseUnitCombo"));
    unit->addItems(unit_choices);
    units->setObjectName(QStringLiteral("SyringeUnitsEdit"));
    units->setPlaceholderText(QStringLiteral("Optional syringe units"));
    date->setObjectName(QStringLiteral("DoseDateEdit"));
    notes->setObjectName(QStringLiteral("NotesEdit"));

    QComboBox* vials_box = vial;
    QComboBox* peptides_box = peptide;
    // Connected after the lists are filled, so filling them does not trigger it. The manual entry
    // has no compound, and picking it leaves the chosen peptide alone. The lambda copies the
    // widget pointers, so the DoseForm itself need not outlive this call.
    QObject::connect(vial, &QComboBox::currentIndexChanged, vial, [vials_box, peptides_box] {
        const QVariant compound = vials_box->currentData(PEPTIDE_ROLE);
        if (compound.isValid() && !compound.isNull())
            select_by_id(peptides_box, compound);
    });
}

void DoseForm::add_rows(QFormLayout* form, const QString& extra_label, QWidget* extra) const {
    form->addRow(QStringLiteral("Person"), person);
    form->addRow(QStringLiteral("Fridge vial"), vial);
    form->addRow(QStringLiteral("Peptide"), peptide);
    form->addRow(QStringLiteral("Dose amount"), dose);
    form->addRow(QStringLiteral("Dose unit"), unit);
    form->addRow(QStringLiteral("Syringe units"), units);
    form->addRow(QStringLiteral("Date"), date);
    if (extra)
        form->addRow(extra_label, extra);
    form->addRow(QStringLiteral("Notes"), notes);
}

std::optional<DoseInput> DoseForm::read(QWidget* parent) const {
    return read_dose_input(parent, person, peptide, dose->text(), units->text());
}

db::Record DoseForm::record(const DoseInput& input) const {
    // The manual entry's data is null; without the test below, toLongLong would turn it into vial
    // id 0.
    const QVariant chosen_vial = vial->currentData();
    return db::Record{
        {QStringLiteral("person_id"), input.person_id},
        {QStringLiteral("fridge_vial_id"),
         chosen_vial.isNull() ? db::null_value() : QVariant(chosen_vial.toLongLong())},
        {QStringLiteral("peptide_id"), input.peptide_id},
        {QStringLiteral("dose_amount"), input.dose},
        {QStringLiteral("dose_unit"), unit->currentText()},
        {QStringLiteral("units_drawn"), input.units_drawn},
        {QStringLiteral("dose_date"), date->date().toString(Qt::ISODate)},
        {QStringLiteral("notes"), notes->toPlainText().trimmed()},
    };
}

bool select_by_id(QComboBox* combo, const QVariant& id) {
    const std::optional<qint64> wanted = db::optional_id(id);
    if (!wanted)
        return false;
    // An id that is not in the list leaves the current entry as it was.
    const int index = combo->findData(qlonglong(*wanted));
    if (index >= 0)
        combo->setCurrentIndex(index);
    return index >= 0;
}

} // namespace ui
