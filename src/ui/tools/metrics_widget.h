#pragma once

#include "database/connection.h"
#include "ui/common/read_memo.h"

#include <QList>
#include <QWidget>

#include <optional>

class QComboBox;
class QDateEdit;
class QHBoxLayout;
class QLineEdit;
class QScrollArea;
class QTextEdit;

namespace ui {

class PersonMetricsPanel;

// Body metrics: an entry form (weight, body fat, notes, goal) and every
// person's tiles, weight chart and latest entries side by side.
class MetricsWidget : public QWidget {
    Q_OBJECT
public:
    explicit MetricsWidget(QWidget* parent = nullptr);

    std::optional<qint64> current_person_id() const;
    QString current_person_name() const;
    QList<PersonMetricsPanel*> panels() const { return m_panels; }

public Q_SLOTS:
    void refresh();
    void person_changed();
    void save_metrics();

private:
    // The refresh itself; throws what a read threw, before anything shown changed.
    void read_and_show();
    void rebuild_people(const db::Records& people);

    ReadMemo m_memo;
    db::Records m_people;
    db::Records m_entries;
    db::Record m_settings;
    bool m_has_data = false;

    QComboBox* m_person = nullptr;
    QDateEdit* m_date = nullptr;
    QLineEdit* m_goal = nullptr;
    QLineEdit* m_weight = nullptr;
    QLineEdit* m_body_fat = nullptr;
    QTextEdit* m_notes = nullptr;
    QScrollArea* m_scroll = nullptr;
    QHBoxLayout* m_panel_row = nullptr;
    QList<PersonMetricsPanel*> m_panels;
};

} // namespace ui
