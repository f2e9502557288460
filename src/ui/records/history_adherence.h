#pragma once

#include "rules/adherence.h"

#include <QDate>
#include <QFrame>

#include <optional>

class QLabel;
class QPushButton;
class QTableWidget;

namespace ui {

// One person's adherence over a window in one line ("💯 92% taken · 85% on
// time · 🔥 12-day streak"), with the per-schedule table under it on demand.
class AdherencePanel : public QFrame {
    Q_OBJECT
public:
    explicit AdherencePanel(QWidget* parent = nullptr);

    // Reads the store and shows the person's adherence from `first` (invalid:
    // from the start) to `last` (invalid or later than today: today). A read
    // that fails keeps what is shown and says so in a calm line; numbers that
    // did not change leave every widget as it is.
    void show_for(qint64 person_id, const QDate& first, const QDate& last);

    QString summary_text() const;
    const std::optional<rules::Adherence>& shown() const { return m_shown; }

private:
    void show_adherence(const rules::Adherence& adherence);
    void set_table_open(bool open);
    QTableWidget* table();
    void update_accessible_name();

    QLabel* m_summary = nullptr;
    QLabel* m_note = nullptr;
    QPushButton* m_toggle = nullptr;
    QTableWidget* m_table = nullptr;
    std::optional<rules::Adherence> m_shown;
};

// The per-schedule table's header: schedule, scheduled, taken, skipped, missed, on time.
extern const QStringList ADHERENCE_COLUMNS;
// One schedule's (or the total's) cells in that order.
QStringList adherence_row_cells(const QString& label, const rules::AdherenceCounts& counts);

} // namespace ui
