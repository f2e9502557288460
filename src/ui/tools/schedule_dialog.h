#pragma once

#include "database/connection.h"
#include "rules/dose_unit_link.h"
#include "rules/schedule_texts.h"
#include "ui/tools/schedule_time_edit.h"

#include <QDialog>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QTime>
#include <QVariant>
#include <QWidget>

#include <optional>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QFormLayout;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTextEdit;
class QTimeEdit;
class QVBoxLayout;

namespace ui {

// One row of the titration plan.
struct TitrationRow {
    // Identifies the row: remove_titration_row takes this pointer, which stays the same when other
    // rows go, while a list index would shift.
    QFrame* frame = nullptr;
    QLineEdit* weeks = nullptr;
    QLineEdit* dose = nullptr;
    QComboBox* unit = nullptr;
    QLineEdit* note = nullptr;
    QPushButton* remove = nullptr;
};

// Add, Edit and Duplicate of one schedule.
class ScheduleDialog : public QDialog {
    Q_OBJECT
public:
    enum class Mode { Add, Edit, Duplicate };

    ScheduleDialog(QWidget* parent = nullptr, const db::Record& schedule = {}, bool duplicate = false);

    Mode mode() const { return m_mode; }
    // The id written by the last successful save (the new id in Add and Duplicate).
    std::optional<qint64> saved_id() const { return m_saved_id; }

    // The schedule record and titration steps the form describes; a warning has
    // been shown and nothing is returned when the form cannot be saved.
    std::optional<db::Record> collect_record();
    // A list without steps is still a value; only the empty optional means that saving must stop.
    std::optional<db::Records> collect_titration_steps();

    TitrationRow add_titration_row(const QString& weeks = QString(), const QString& dose = QString(),
                                   const QString& unit = QStringLiteral("mcg"), const QString& note = QString());
    // The list is a copy, but its pointers lead to the live widgets, so a change made through them
    // shows in the form.
    QList<TitrationRow> titration_rows() const { return m_titration_rows; }
    int suggested_next_week() const;

public Q_SLOTS:
    void save();

private:
    void build_form();
    void load_schedule(const db::Record& schedule);
    void on_source_changed();
    void on_fridge_vial_chosen();
    void on_room_temp_chosen();
    void on_repeat_changed();
    void remove_titration_row(QFrame* frame);
    bool interval_mode() const;
    // Save asks once when the starting and current units differ; false: the user said No.
    bool units_accepted();

    Mode m_mode = Mode::Add;
    db::Record m_schedule;
    std::optional<qint64> m_saved_id;
    rules::DoseUnitLink m_unit_link;

    db::Records m_people;
    db::Records m_peptides;
    db::Records m_fridge_vials;
    db::Records m_room_temp_items;

    QFormLayout* m_form = nullptr;
    QVBoxLayout* m_side = nullptr; // the titration plan, the sites and the notes
    QComboBox* m_person = nullptr;
    QComboBox* m_source = nullptr;
    QComboBox* m_fridge_vial = nullptr;
    QComboBox* m_room_temp = nullptr;
    QComboBox* m_peptide = nullptr;
    QLineEdit* m_starting_dose = nullptr;
    QComboBox* m_starting_unit = nullptr;
    QLineEdit* m_dose = nullptr;
    QComboBox* m_dose_unit = nullptr;
    QLabel* m_next_titration = nullptr;
    QComboBox* m_repeat = nullptr;
    QWidget* m_days_box = nullptr;
    QList<QPushButton*> m_day_buttons;
    QSpinBox* m_interval = nullptr;
    MultiTimeEdit* m_times = nullptr;
    QDateEdit* m_next_dose_date = nullptr;
    QDateEdit* m_cycle_start = nullptr;
    QSpinBox* m_weeks_on = nullptr;
    QSpinBox* m_washout = nullptr;
    QCheckBox* m_active = nullptr;
    QCheckBox* m_fasting = nullptr;
    QVBoxLayout* m_titration_layout = nullptr;
    // Goes with m_titration_layout: a row that is removed must leave both, or this list keeps
    // pointers to a deleted frame.
    QList<TitrationRow> m_titration_rows;
    QList<QCheckBox*> m_site_boxes;
    QCheckBox* m_other_site = nullptr;
    QLineEdit* m_other_site_text = nullptr;
    QTextEdit* m_notes = nullptr;
};

} // namespace ui
