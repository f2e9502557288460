#pragma once

#include "database/connection.h"

#include <QDialog>

class QComboBox;
class QDateEdit;
class QLineEdit;
class QTextEdit;

namespace ui {

// Logs a dose by hand (also back-dated), or edits a saved log. Adding draws
// the dose from the chosen fridge vial; editing rewrites the log only.
class DoseLogDialog : public QDialog {
    Q_OBJECT
public:
    explicit DoseLogDialog(QWidget* parent = nullptr, const db::Record& log = {});
    bool is_edit() const { return !m_log.isEmpty(); }

public Q_SLOTS:
    void save();

private:
    void load_log();
    void follow_vial_peptide();

    db::Record m_log;
    QComboBox* m_person = nullptr;
    QComboBox* m_vial = nullptr;
    QComboBox* m_peptide = nullptr;
    QLineEdit* m_dose = nullptr;
    QComboBox* m_unit = nullptr;
    QLineEdit* m_units = nullptr;
    QDateEdit* m_date = nullptr;
    QTextEdit* m_notes = nullptr;
};

} // namespace ui
