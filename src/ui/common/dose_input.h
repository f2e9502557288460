#pragma once

#include "database/connection.h"

#include <QString>

#include <optional>

class QComboBox;
class QWidget;

namespace ui {

// What a hand-logged dose needs before it may be saved.
struct DoseInput {
    qint64 person_id = 0;
    qint64 peptide_id = 0;
    double dose = 0.0;
    double units_drawn = 0.0; // 0 when the field was blank
};

// Reads the person and peptide lists (item data: id) and the typed dose and
// syringe units; on the first problem warns ("Missing person", "Missing
// peptide", "Missing dose", "Invalid syringe units") and gives nothing, so the
// dialog stays open. A dose must be a finite number above 0; syringe units are
// blank or a finite number of at least 0, never silently 0 for text.
std::optional<DoseInput> read_dose_input(QWidget* parent, const QComboBox* person, const QComboBox* peptide,
                                         const QString& dose_text, const QString& units_text);

// The lists every hand-logged dose dialog starts from: the profiles (item
// data: id), and "No refrigerator vial / manual log" then each fridge vial as
// "{label}  —  remaining {n} {unit}" in the vial's own stock unit (item data:
// id). Returns the vials read, so a dialog can keep what else it needs of them.
void fill_person_choices(QComboBox* combo);
db::Records fill_fridge_vial_choices(QComboBox* combo);
// One vial's entry in that list; without a label, "{peptide} {strength} {unit}".
QString fridge_vial_choice_text(const QVariant& label, const QVariant& peptide_name, const QVariant& original,
                                const QVariant& remaining, const QString& unit);

} // namespace ui
