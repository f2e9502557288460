#pragma once

#include "database/connection.h"
#include "database/doses.h"
#include "ui/common/read_memo.h"

#include <QList>
#include <QPushButton>
#include <QString>
#include <QWidget>

class QComboBox;
class QHBoxLayout;
class QLabel;
class QScrollArea;

namespace ui {

class PersonHistoryColumn;

// The dose history: every person's logged doses side by side in a date window,
// by peptide, sorted as chosen, with counters; logs are added, edited and deleted here.
class HistoryWidget : public QWidget {
    Q_OBJECT
public:
    // Logs read at most per refresh before "Show more" asks for the next batch.
    // (Building a card costs milliseconds, most of it laying out its emoji, so
    // a page is what the screen can build at once without a noticeable wait.)
    static constexpr int PAGE_SIZE = 100;

    explicit HistoryWidget(QWidget* parent = nullptr);

    QString filter_mode() const { return m_mode; }
    QList<PersonHistoryColumn*> columns() const { return m_columns; }
    // The filtered, sorted logs on show.
    const db::Records& shown_logs() const { return m_shown; }

public Q_SLOTS:
    void refresh();
    void set_filter(const QString& mode);
    void add_log();
    void show_more();
    // Asks where, then writes every log of the current window and compound to a CSV file.
    void export_csv();

private:
    void edit_log(const db::Record& log);
    void delete_log(const db::Record& log);
    // The dose form, empty or on a log; the screen refreshes once it saved.
    void open_dose_form(const db::Record& log);
    void rebuild_peptide_list(const db::Records& peptides);
    void restart_paging();
    // The date window and compound chosen (the store's filter without a limit).
    db::DoseLogFilter current_filter() const;
    // The refresh itself; throws what a read threw.
    void read_and_show();

    struct Snapshot {
        db::Records people;
        db::DoseLogPage page;
        QString mode;
        QString sort;
        bool operator==(const Snapshot& other) const;
    };

    QString m_mode;
    int m_pages = 1;
    ReadMemo m_memo;
    bool m_has_snapshot = false;
    Snapshot m_last;
    db::Records m_peptides;
    db::Records m_shown;

    QList<QPushButton*> m_filter_buttons;
    QComboBox* m_peptide = nullptr;
    QComboBox* m_sort = nullptr;
    QHBoxLayout* m_counters = nullptr;
    QLabel* m_more_note = nullptr;
    QPushButton* m_more_button = nullptr;
    QScrollArea* m_scroll = nullptr;
    QHBoxLayout* m_columns_row = nullptr;
    QList<PersonHistoryColumn*> m_columns;
    db::Records m_column_people; // the profiles the columns were built for
};

} // namespace ui
