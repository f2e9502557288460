#pragma once

#include "database/connection.h"
#include "ui/common/dose_input.h"

#include <QString>
#include <QStringList>

#include <optional>

class QComboBox;
class QDateEdit;
class QFormLayout;
class QLineEdit;
class QTextEdit;
class QVariant;
class QWidget;

namespace ui {

// The fields of a hand-logged dose, which the Log Dose dialog and the history
// edit dialog share. Each dialog makes the widgets itself, in its tab order and
// of its own kinds; the form names, fills, links, lays out and reads them.
struct DoseForm {
    // Item role of a vial entry holding its compound's id.
    static constexpr int PEPTIDE_ROLE = Qt::UserRole + 1;

    QComboBox* person = nullptr;
    QComboBox* vial = nullptr;
    QComboBox* peptide = nullptr;
    QLineEdit* dose = nullptr;
    QComboBox* unit = nullptr;
    QLineEdit* units = nullptr;
    QDateEdit* date = nullptr;
    QTextEdit* notes = nullptr;

    // Names the fields, fills the profiles, fridge vials, compounds and
    // `unit_choices` from the store, and lets picking a vial pick its compound.
    void set_up(const QStringList& unit_choices) const;
    // Person to Date, then the `extra` row when there is one, then Notes.
    void add_rows(QFormLayout* form, const QString& extra_label = {}, QWidget* extra = nullptr) const;
    // What was typed, checked; nothing (after a warning) while it is not complete.
    std::optional<DoseInput> read(QWidget* parent) const;
    // The log's fields as every dose form stores them.
    db::Record record(const DoseInput& input) const;
};

// Makes the entry whose item data is the id current; false when there is none.
bool select_by_id(QComboBox* combo, const QVariant& id);

} // namespace ui
