#pragma once

#include "database/connection.h"
#include "database/dose_history.h"
#include "ui/common/read_memo.h"

#include <QDate>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QPushButton>
#include <QString>
#include <QWidget>

#include <optional>

class QComboBox;
class QDateEdit;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QScrollArea;

namespace ui {

class PersonHistoryColumn;
class SummaryCard;

// The dose history: every person's logged doses side by side, each column a
// list that reaches every log by scrolling, filtered by a date window or
// range, person, compound and words, sorted as chosen, with counters; logs
// are added, edited and deleted here, exported and reported.
class HistoryWidget : public QWidget {
    Q_OBJECT
public:
    explicit HistoryWidget(QWidget* parent = nullptr);

    QString filter_mode() const;
    QList<PersonHistoryColumn*> columns() const { return m_columns; }
    // The store's filter for what the lists show (every person; the person
    // choice picks the columns).
    db::HistoryFilter current_filter() const;
    // The chosen profile, or none for everyone.
    std::optional<qint64> chosen_person() const;

    // The choices live as long as the program, not in the file: a new screen
    // (and the next test) starts from them. Tests start afresh with this.
    static void forget_session_choices();

    // Whether adherence panels are still to be read (they follow the lists a
    // panel a turn of the event loop).
    bool adherence_pending() const { return m_panels_due || !m_panel_queue.isEmpty(); }

public Q_SLOTS:
    void refresh();
    void set_filter(const QString& mode);
    // A window of its own, first to last day (inclusive).
    void set_date_range(const QDate& first, const QDate& last);
    void set_search(const QString& words);
    void add_log();
    // Asks where, then writes every log the filters show to a CSV file.
    void export_csv();
    // Asks for the profile when everyone is shown, then writes the report.
    void save_report();

private:
    void edit_log(const db::Record& log);
    void delete_log(const db::Record& log);
    void open_dose_form(const db::Record& log);
    void rebuild_peptide_list(const db::Records& peptides);
    void rebuild_person_list(const db::Records& people);
    void rebuild_columns(const db::Records& people);
    void show_choices();
    QString window_label() const;
    // The window's first day (invalid: from the start) and last, held to today.
    std::pair<QDate, QDate> window_days() const;
    void update_counters(const db::HistoryCounts& counts, const db::Records& people, qint64 showing);
    // The refresh itself; throws what a read threw.
    void read_and_show();
    // The adherence panels of the columns on show, for the window.
    void show_adherence();
    void show_next_panel(int generation);

    ReadMemo m_memo;
    ReadMemo m_panel_memo;
    bool m_panels_due = false;
    // The panels still to read, one a turn; a later refresh starts a new round.
    QList<QPointer<PersonHistoryColumn>> m_panel_queue;
    QPair<QDate, QDate> m_panel_window;
    int m_panel_generation = 0;
    db::Records m_peptides;
    db::Records m_people;
    std::optional<db::HistoryCounts> m_counts;

    QList<QPushButton*> m_filter_buttons;
    QPushButton* m_range_button = nullptr;
    QDateEdit* m_from = nullptr;
    QDateEdit* m_to = nullptr;
    QLabel* m_dash = nullptr;
    QComboBox* m_person = nullptr;
    QLineEdit* m_search = nullptr;
    QComboBox* m_peptide = nullptr;
    QComboBox* m_sort = nullptr;
    SummaryCard* m_today = nullptr;
    SummaryCard* m_showing = nullptr;
    SummaryCard* m_total = nullptr;
    bool m_total_pending = false; // the whole history being counted after the frame
    SummaryCard* m_per_person = nullptr;
    QString m_per_person_title;
    QHBoxLayout* m_counters = nullptr;
    QScrollArea* m_scroll = nullptr;
    QHBoxLayout* m_columns_row = nullptr;
    QList<PersonHistoryColumn*> m_columns;
};

} // namespace ui
