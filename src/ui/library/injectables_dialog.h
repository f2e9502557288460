#pragma once

#include "database/connection.h"
#include "ui/common/no_wheel_inputs.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QTextEdit;

namespace ui {

class NoWheelDateEdit;

// Adds or edits one injectable product. The form adapts to the two setup
// choices (how it is supplied, how many active ingredients).
class InjectableDialog : public QDialog {
    Q_OBJECT
public:
    // An empty record adds a new injectable; otherwise the record is edited.
    explicit InjectableDialog(QWidget* parent = nullptr, const db::Record& injectable = {});

    // Fills the name field (the watchlist opens the dialog for a name it already knows).
    void set_name(const QString& name);
    // The id written by the last successful save.
    qint64 saved_id() const { return m_saved_id; }
    bool is_edit() const { return !m_original.isEmpty(); }

    // One component per line, fields separated by "|": name | amount | unit | basis.
    // Lines with fewer than two fields are skipped; the basis defaults by supply.
    static db::Records parse_components(const QString& text, bool dry_powder);

public Q_SLOTS:
    void save();

private:
    void build();
    void load(const db::Record& injectable);
    void update_supply_fields(bool choose_category);
    void choose_category(const QString& category);
    bool dry_powder() const;
    bool multiple() const;

    db::Record m_original;
    qint64 m_saved_id = 0;

    QLineEdit* m_name = nullptr;
    QComboBox* m_supply = nullptr;
    QComboBox* m_count = nullptr;
    QComboBox* m_category = nullptr;
    QLabel* m_prep_help = nullptr;
    QLabel* m_vial_size_label = nullptr;
    QLineEdit* m_vial_size = nullptr;
    QLabel* m_concentration_label = nullptr;
    QLineEdit* m_concentration = nullptr;
    QLabel* m_components_help = nullptr;
    QTextEdit* m_ingredients = nullptr;
    QLineEdit* m_supplier = nullptr;
    QLineEdit* m_lot = nullptr;
    QCheckBox* m_no_expiry = nullptr;
    ui::NoWheelDateEdit* m_expiration = nullptr;
    QLineEdit* m_benefit = nullptr;
    QTextEdit* m_notes = nullptr;
};

} // namespace ui
