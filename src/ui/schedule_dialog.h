#pragma once

#include "database/connection.h"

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

// Weekday code as stored in schedule_days, and the label the day buttons and the board show.
struct WeekdayOption {
    QString code;
    QString label;
};
extern const QList<WeekdayOption> WEEKDAY_OPTIONS;
extern const QStringList DOSE_UNITS;
extern const QStringList INJECTION_SITES;

struct WeekRange {
    int first = 1;
    int last = 1;
    bool operator==(const WeekRange&) const = default;
};

// "Every day", "Every {n} days" or the labels of the stored weekday codes ("M W F").
QString format_schedule_days(const QVariant& codes, const QVariant& interval_days = 1);
// "Week 3", "Weeks 3 and 4", "Weeks 3 through 6".
QString format_week_range(const QVariant& first_week, const QVariant& last_week);
// The editable form of a week range: "3" or "3-6".
QString format_week_input(const QVariant& first_week, const QVariant& last_week);
// Reads "3", "3-6", "3 to 6", "weeks 3 through 6" ...; nothing for text that is no valid range.
std::optional<WeekRange> parse_week_range_text(const QString& text);
// One line on the titration step in force today or the next one.
QString format_next_titration_text(std::optional<qint64> schedule_id);

// The "Dose time(s)" editor: a column of time rows, each with an explicitly-set
// flag so that a row nobody touched (still at midnight) saves no time at all.
class MultiTimeEdit : public QWidget {
    Q_OBJECT
public:
    explicit MultiTimeEdit(QWidget* parent = nullptr);

    void set_times(const QString& stored);
    QStringList times() const;
    QString text() const;
    static std::optional<QTime> parse_time(const QString& text);

    // Adds a row; without a time the row is empty and not explicitly set.
    QTimeEdit* add_time_row(std::optional<QTime> time = std::nullopt);
    QList<QTimeEdit*> time_edits() const;
    static bool is_explicitly_set(const QTimeEdit* edit);

private:
    void remove_row(QWidget* row);
    void update_remove_buttons();

    QVBoxLayout* m_rows = nullptr;
    QList<QWidget*> m_row_widgets;
};

// One row of the titration plan.
struct TitrationRow {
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
    std::optional<db::Records> collect_titration_steps();

    TitrationRow add_titration_row(const QString& weeks = QString(), const QString& dose = QString(),
                                   const QString& unit = QStringLiteral("mcg"), const QString& note = QString());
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

    Mode m_mode = Mode::Add;
    db::Record m_schedule;
    std::optional<qint64> m_saved_id;

    db::Records m_people;
    db::Records m_peptides;
    db::Records m_fridge_vials;
    db::Records m_room_temp_items;

    QFormLayout* m_form = nullptr;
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
    QList<TitrationRow> m_titration_rows;
    QList<QCheckBox*> m_site_boxes;
    QCheckBox* m_other_site = nullptr;
    QLineEdit* m_other_site_text = nullptr;
    QTextEdit* m_notes = nullptr;
};

} // namespace ui
