#pragma once

#include "database/connection.h"
#include "ui/common/read_memo.h"
#include "rules/calculator_formulas.h"

#include <QWidget>

class QComboBox;
class QFormLayout;
class QLabel;
class QLayout;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QVBoxLayout;

namespace ui {

// One calculator: a card with its form, recomputed on every change, its
// result box (with the prompt while an input is missing) and Clear / Save.
class CalcTab : public QWidget {
    Q_OBJECT
public:
    // The last successful calculation; invalid while the prompt shows.
    const rules::CalcOutcome& last_result() const { return m_last; }

    QLabel* big_label() const { return m_big; }
    QLabel* detail_label() const { return m_detail; }
    QLabel* warning_label() const { return m_warning; }
    QPushButton* save_button() const { return m_save; }
    QPushButton* clear_button() const { return m_clear; }

public Q_SLOTS:
    virtual void calculate() = 0;
    void clear_fields();
    void save_calc();

protected:
    CalcTab(const QString& calc_type, QWidget* parent);

    // The page column and, in it, the calculator's card with its form.
    QFormLayout* add_calc_card(const QString& title, const QString& subtitle);
    // The result box and the button row, under the form.
    void finish_card();
    QLineEdit* add_field(const QString& label, const QString& object_name, const QString& placeholder);
    // A field with a combo of units after it on the same row.
    QLineEdit* add_field_with_units(const QString& label, const QString& object_name, const QString& placeholder,
                                    QComboBox* units);
    // The fields several calculators share.
    QLineEdit* add_strength_field();
    QLineEdit* add_volume_field();
    QLineEdit* add_syringe_field();
    void add_row(const QString& label, QLayout* row);
    QComboBox* unit_combo(const QString& object_name, const QStringList& items);
    // Shows the outcome (or the prompt) and keeps it as the last result.
    void show_outcome(const rules::CalcOutcome& outcome);
    // Clear's part beyond emptying the line edits.
    virtual void reset_extra() {}

    QVBoxLayout* m_column = nullptr;

private:
    QString m_calc_type;
    QFormLayout* m_form = nullptr;
    QVBoxLayout* m_card_layout = nullptr;
    QList<QLineEdit*> m_fields;
    QList<QComboBox*> m_combos;
    QLineEdit* m_syringe_field = nullptr;
    QLabel* m_big = nullptr;
    QLabel* m_detail = nullptr;
    QLabel* m_warning = nullptr;
    QPushButton* m_clear = nullptr;
    QPushButton* m_save = nullptr;
    rules::CalcOutcome m_last;
};

class DoseToUnitsTab : public CalcTab {
    Q_OBJECT
public:
    explicit DoseToUnitsTab(QWidget* parent = nullptr);

    QComboBox* vial_combo() const { return m_vial_combo; }
    QLabel* vial_hint() const { return m_vial_hint; }

public Q_SLOTS:
    void calculate() override;
    void load_vials();
    void use_selected_vial();

private Q_SLOTS:
    void _update_vial_hint();

private:
    // The refresh itself; throws what a read threw, before anything shown changed.
    void read_vials();
    // The vial behind the combo's current entry, or an empty record.
    db::Record selected_vial() const;

    QLineEdit* m_strength = nullptr;
    QLineEdit* m_volume = nullptr;
    QLineEdit* m_dose = nullptr;
    QComboBox* m_unit = nullptr;
    QLineEdit* m_syringe = nullptr;
    QComboBox* m_vial_combo = nullptr;
    QLabel* m_vial_hint = nullptr;
    ReadMemo m_memo;
    db::Records m_vials;
    bool m_vials_read = false;
};

class UnitsToDosetab : public CalcTab {
    Q_OBJECT
public:
    explicit UnitsToDosetab(QWidget* parent = nullptr);

public Q_SLOTS:
    void calculate() override;

private:
    QLineEdit* m_strength = nullptr;
    QLineEdit* m_volume = nullptr;
    QLineEdit* m_units = nullptr;
    QLineEdit* m_syringe = nullptr;
};

class DaysSupplyTab : public CalcTab {
    Q_OBJECT
public:
    explicit DaysSupplyTab(QWidget* parent = nullptr);

public Q_SLOTS:
    void calculate() override;

protected:
    void reset_extra() override;

private:
    QLineEdit* m_strength = nullptr;
    QLineEdit* m_remaining = nullptr;
    QLineEdit* m_dose = nullptr;
    QComboBox* m_unit = nullptr;
    QSpinBox* m_count = nullptr;
    QComboBox* m_frequency = nullptr;
};

class ReconVolumeTab : public CalcTab {
    Q_OBJECT
public:
    explicit ReconVolumeTab(QWidget* parent = nullptr);

public Q_SLOTS:
    void calculate() override;

private:
    QLineEdit* m_strength = nullptr;
    QLineEdit* m_target = nullptr;
    QComboBox* m_unit = nullptr;
    QLineEdit* m_syringe = nullptr;
};

} // namespace ui
