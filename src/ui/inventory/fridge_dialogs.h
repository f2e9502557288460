#pragma once

#include "database/connection.h"

#include <QDialog>

#include <optional>

class QComboBox;
class QDateEdit;
class QFormLayout;
class QLabel;
class QLineEdit;
class QSpinBox;
class QTextEdit;

namespace ui {

// Adds or edits one fridge vial or fridge inventory item.
class FridgeVialDialog : public QDialog {
    Q_OBJECT
public:
    // An empty vial record adds a new item; a row of get_fridge_vials edits it.
    explicit FridgeVialDialog(const db::Record& vial = {}, QWidget* parent = nullptr);

    bool is_editing() const { return !m_vial.isEmpty(); }
    // True while the selected compound is measured in mg (reconstituted).
    bool reconstituted_mode() const;

public Q_SLOTS:
    void update_item_mode();
    void save();

private:
    void fill_compounds();
    void load_item();
    const db::Record* selected_compound() const;
    // A typed number, or the stored value when the field still shows what was loaded,
    // so that an edit never rounds away digits the user did not touch.
    std::optional<double> read_amount(const QLineEdit* edit, const QString& loaded_text, double loaded_value) const;

    db::Record m_vial;
    QList<db::Record> m_choices; // one per entry of m_compound, same order

    QLabel* m_hint = nullptr;
    QComboBox* m_compound = nullptr;
    QLineEdit* m_label = nullptr;
    QLabel* m_strength_label = nullptr;
    QLineEdit* m_strength = nullptr;
    QLabel* m_remaining_label = nullptr;
    QLineEdit* m_remaining = nullptr;
    QSpinBox* m_quantity = nullptr;
    QLineEdit* m_bac = nullptr;
    QLineEdit* m_acetic = nullptr;
    QLabel* m_date_label = nullptr;
    QDateEdit* m_mixed = nullptr;
    QDateEdit* m_discard = nullptr;
    QLineEdit* m_supplier = nullptr;
    QLineEdit* m_lot = nullptr;
    QTextEdit* m_notes = nullptr;
    QFormLayout* m_form = nullptr;

    // The remaining amount of a new item follows the strength until the user types in it.
    bool m_remaining_edited = false;

    QString m_loaded_strength, m_loaded_remaining, m_loaded_bac, m_loaded_acetic;
};

// Logs a dose by hand from a reconstituted vial.
class LogDoseDialog : public QDialog {
    Q_OBJECT
public:
    explicit LogDoseDialog(const db::Record& vial, QWidget* parent = nullptr);

public Q_SLOTS:
    void save();

private:
    db::Record m_vial;
    QComboBox* m_person = nullptr;
    QLineEdit* m_amount = nullptr;
    QComboBox* m_unit = nullptr;
    QLineEdit* m_units_drawn = nullptr;
    QDateEdit* m_date = nullptr;
    QTextEdit* m_notes = nullptr;
};

} // namespace ui
