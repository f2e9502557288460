#pragma once

#include "database/connection.h"

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

namespace ui {

// Where everything of the weight chart goes for a widget of a given size, so
// the painting and the tests read the same numbers.
struct WeightChartGeometry {
    QRectF frame;          // the widget shrunk by 18 on every side
    QRectF title_box;      // "Weight trend", 24 high at the frame's top-left
    QRectF plot;           // the frame less 35 left, 45 top, 10 right, 28 bottom
    bool drawable = false; // at least two entries with a weight above 0
    double axis_bottom = 0.0;
    double axis_top = 0.0;
    QList<double> grid_y;    // five lines, top to bottom
    QStringList grid_labels; // their values with one decimal
    QList<QRectF> label_boxes;
    QList<QPointF> points; // oldest first
    QRectF first_date_box;
    QRectF last_date_box;
    QString first_date; // pretty dates of the first and last usable entry
    QString last_date;
};

// `oldest_first`: entries in chart order; those without a weight above 0 are
// left out. With `text_width` (the label font's width of a text), the plot
// starts far enough right for the widest grid label to show whole.
WeightChartGeometry weight_chart_geometry(const QSizeF& size, const db::Records& oldest_first,
                                          const std::function<double(const QString&)>& text_width = {});

// What a screen reader says about the entries (chart order).
QString weight_chart_description(const db::Records& oldest_first);

// One person's weight over time, oldest entry at the left, evenly spaced by order.
class WeightChart : public QWidget {
    Q_OBJECT
public:
    static const QString HINT; // shown with fewer than two usable entries

    explicit WeightChart(QWidget* parent = nullptr);
    // Newest first, as the store gives them.
    void set_entries(const db::Records& newest_first);
    const db::Records& entries() const { return m_entries; } // oldest first
    WeightChartGeometry geometry_for_size() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    db::Records m_entries;
};

} // namespace ui
