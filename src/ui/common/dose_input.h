#pragma once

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

} // namespace ui
