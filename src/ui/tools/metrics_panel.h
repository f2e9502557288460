#pragma once

#include "database/connection.h"

#include <QFrame>
#include <QString>
#include <QStringList>

class QGridLayout;
class QLabel;
class QTableWidget;

namespace ui {

class WeightChart;

// The numbers of one person's tiles, from their entries (newest first) and goal.
struct MetricFigures {
    double current = 0.0;
    double goal = 0.0;
    double lost = 0.0;
    double remaining = 0.0;
    double body_fat = 0.0;
    // Tile titles and values in grid order; "Body Fat" only when there is one.
    QStringList titles;
    QStringList values;
};
MetricFigures metric_figures(const db::Records& newest_first, double goal);

// The "Change" column: "—" on top, then each weight minus the next newer one.
QStringList change_texts(const db::Records& newest_first);

// A tile: the value over its title.
class MetricSummaryCard : public QFrame {
    Q_OBJECT
public:
    MetricSummaryCard(const QString& title, const QString& value, QWidget* parent = nullptr);
};

// One person's tiles, weight chart and latest entries.
class PersonMetricsPanel : public QFrame {
    Q_OBJECT
public:
    // Rows shown in the table, newest first.
    static constexpr int TABLE_ROWS = 12;

    explicit PersonMetricsPanel(const db::Record& person, QWidget* parent = nullptr);

    qint64 person_id() const;
    const db::Record& person() const { return m_person; }
    // Shows the person's entries (newest first) and goal (0 for none).
    void show_entries(const db::Records& newest_first, double goal);
    void populate_table(const db::Records& newest_first);

    QList<MetricSummaryCard*> tiles() const;
    WeightChart* chart() const { return m_chart; }
    QTableWidget* table() const { return m_table; }

private:
    db::Record m_person;
    QGridLayout* m_tiles = nullptr;
    WeightChart* m_chart = nullptr;
    QTableWidget* m_table = nullptr;
};

} // namespace ui
