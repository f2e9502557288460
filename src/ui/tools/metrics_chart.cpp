/*
 * Turns weight entries into a line chart and a sentence for screen readers. Entries arrive newest
 * first, are held oldest first, and both outputs pass them through the same filter, so they agree
 * on which entries count. The positions come from a free function that needs no painter. Painting
 * works them out afresh for the current size and draws what it is given, so layout changes belong
 * in the geometry and not in the paint code.
 */
#include "ui/tools/metrics_chart.h"

#include "styles.h"
#include "formats/dates.h"
#include "formats/numbers.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>

namespace ui {

namespace {

constexpr QColor BACKGROUND = palette::CARD.color();
constexpr QColor TITLE = palette::TEXT_SOFT.color();
constexpr QColor MUTED = palette::MUTED_BLUE.color();
constexpr QColor GRID = palette::BORDER.color();
constexpr QColor LINE = palette::TAKEN.color();
constexpr QColor DOT = palette::ACCENT.color();
constexpr QColor DOT_RIM = palette::DIALOG.color();

double weight_of(const db::Record& entry) {
    return formats::safe_float(entry.value(QStringLiteral("weight")));
}

// Keeps the order, so the first and last kept entries are still the ends of the chart. A NaN
// weight fails the comparison and is dropped too.
db::Records usable(const db::Records& entries) {
    db::Records kept;
    for (const db::Record& entry : entries) {
        if (weight_of(entry) > 0.0)
            kept.append(entry);
    }
    return kept;
}

// Changes a copy, so the widget's own font stays as it was.
QFont sized_font(const QFont& base, int points, bool bold) {
    QFont font = base;
    font.setPointSize(points);
    font.setBold(bold);
    return font;
}

} // namespace

const QString WeightChart::HINT = QStringLiteral("Add at least two weight entries to see the chart.");

WeightChartGeometry weight_chart_geometry(const QSizeF& size, const db::Records& oldest_first,
                                          const std::function<double(const QString&)>& text_width) {
    WeightChartGeometry g;
    g.frame = QRectF(QPointF(0, 0), size).adjusted(18, 18, -18, -18);
    g.title_box = QRectF(g.frame.left(), g.frame.top(), g.frame.width(), 24);
    g.plot = g.frame.adjusted(35, 45, -10, -28);
    const db::Records points = usable(oldest_first);
    // The frame, title box and plot are already filled in, because the title and the hint are
    // drawn without a chart too. Two points are also what the division by n - 1 below needs.
    if (points.size() < 2)
        return g;
    g.drawable = true;

    double low = weight_of(points.first());
    double high = low;
    for (const db::Record& entry : points) {
        low = std::min(low, weight_of(entry));
        high = std::max(high, weight_of(entry));
    }
    // Equal weights get a spread of their own: all at 200 gives 199 to 201, and with the padding
    // an axis from 198 to 202 with the line in the middle.
    if (low == high) {
        low -= 1.0;
        high += 1.0;
    }
    // Weights from 180 to 200 get 2.4 on each side, so the axis runs from 177.6 to 202.4. The
    // minimum of 1 keeps the range above zero for the division below.
    const double padding = std::max((high - low) * 0.12, 1.0);
    g.axis_bottom = low - padding;
    g.axis_top = high + padding;
    const double range = g.axis_top - g.axis_bottom;

    // Top to bottom, for that axis: 202.4, 196.2, 190.0, 183.8, 177.6. The labels come before the
    // lines and points because their width may still move the plot's left edge.
    for (int i = 0; i <= 4; ++i)
        g.grid_labels.append(QString::number(g.axis_top - range * i / 4.0, 'f', 1));
    // A 35-pixel margin holds no "213.6" in a 12-point bold font: the labels
    // would be cut at the widget's edge, so the plot makes room when it must.
    if (text_width) {
        double widest = 0.0;
        for (const QString& label : std::as_const(g.grid_labels))
            widest = std::max(widest, text_width(label));
        // Moves the left edge alone, so the plot gets narrower. A label 50 wide puts it at 60
        // instead of 53; its box ends 8 before the plot, which leaves 52 for the text.
        g.plot.setLeft(std::max(g.plot.left(), widest + 8 + 2));
    }
    for (int i = 0; i <= 4; ++i) {
        const double y = g.plot.top() + g.plot.height() * i / 4.0;
        g.grid_y.append(y);
        g.label_boxes.append(QRectF(0, y - 8, std::max(0.0, g.plot.left() - 8), 18));
    }

    const qsizetype n = points.size();
    for (qsizetype k = 0; k < n; ++k) {
        // Spaced by position in the list, not by date: three entries sit at the left edge, the
        // middle and the right edge whatever days lie between them.
        const double x = g.plot.left() + g.plot.width() * double(k) / double(n - 1);
        // Screen y grows downwards, so the height is taken off the bottom edge. On the axis above,
        // 190 lies 12.4 of 24.8 up, halfway.
        const double y = g.plot.bottom() - (weight_of(points.at(k)) - g.axis_bottom) / range * g.plot.height();
        g.points.append(QPointF(x, y));
    }

    g.first_date = formats::pretty_date(points.first().value(QStringLiteral("entry_date")));
    g.last_date = formats::pretty_date(points.last().value(QStringLiteral("entry_date")));
    g.first_date_box = QRectF(g.plot.left(), g.plot.bottom() + 8, 120, 18);
    g.last_date_box = QRectF(g.plot.right() - 120, g.plot.bottom() + 8, 120, 18);
    return g;
}

QString weight_chart_description(const db::Records& oldest_first) {
    const db::Records points = usable(oldest_first);
    if (points.isEmpty())
        return QStringLiteral("No weight entries yet. ") + WeightChart::HINT;
    auto weight = [](const db::Record& entry) { return formats::fmt_num(weight_of(entry)) + QStringLiteral(" lbs"); };
    auto date = [](const db::Record& entry) { return formats::pretty_date(entry.value(QStringLiteral("entry_date"))); };
    if (points.size() == 1)
        return QStringLiteral("1 weight entry: %1 on %2. ").arg(weight(points.first()), date(points.first())) +
               WeightChart::HINT;
    // These are iterators into the local list, which is not empty here, so both can be
    // dereferenced.
    const auto [lowest, highest] =
        std::minmax_element(points.cbegin(), points.cend(),
                            [](const db::Record& a, const db::Record& b) { return weight_of(a) < weight_of(b); });
    return QStringLiteral("%1 weight entries, from %2 on %3 to %4 on %5; lowest %6, highest %7.")
        .arg(points.size())
        .arg(weight(points.first()), date(points.first()), weight(points.last()), date(points.last()), weight(*lowest),
             weight(*highest));
}

WeightChart::WeightChart(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("WeightChart"));
    setMinimumHeight(230);
    setAccessibleName(QStringLiteral("Weight trend"));
    setAccessibleDescription(weight_chart_description({}));
}

void WeightChart::set_entries(const db::Records& newest_first) {
    // Reversed once here, so the geometry and the description can take the stored list as it is.
    // Equal entries cause no repaint.
    db::Records ordered(newest_first.crbegin(), newest_first.crend());
    if (ordered == m_entries)
        return;
    m_entries = std::move(ordered);
    setAccessibleDescription(weight_chart_description(m_entries));
    update();
}

WeightChartGeometry WeightChart::geometry_for_size() const {
    // Must be the font the grid labels are painted in, or the room made for them no longer fits.
    const QFontMetricsF metrics(sized_font(font(), 12, true));
    return weight_chart_geometry(size(), m_entries,
                                 [&metrics](const QString& text) { return metrics.horizontalAdvance(text); });
}

void WeightChart::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), BACKGROUND);
    const WeightChartGeometry g = geometry_for_size();

    const QFont title_font = sized_font(font(), 12, true);
    painter.setFont(title_font);
    painter.setPen(TITLE);
    // The title is the accessible name, so changing that name changes the painted text too.
    painter.drawText(g.title_box, Qt::AlignLeft | Qt::AlignVCenter, accessibleName());

    if (!g.drawable) {
        painter.setPen(MUTED);
        painter.drawText(g.plot, Qt::AlignCenter | Qt::TextWordWrap, HINT);
        return;
    }

    // The labels rely on the title font still being set; the smaller date font comes after this
    // loop.
    for (int i = 0; i < g.grid_y.size(); ++i) {
        painter.setPen(QPen(GRID, 1));
        painter.drawLine(QPointF(g.plot.left(), g.grid_y.at(i)), QPointF(g.plot.right(), g.grid_y.at(i)));
        painter.setPen(MUTED);
        painter.drawText(g.label_boxes.at(i), Qt::AlignRight | Qt::AlignVCenter, g.grid_labels.at(i));
    }

    painter.setPen(QPen(LINE, 3));
    auto whole = [](const QPointF& p) { return QPoint(int(p.x()), int(p.y())); };
    for (int i = 1; i < g.points.size(); ++i)
        painter.drawLine(whole(g.points.at(i - 1)), whole(g.points.at(i)));

    painter.setPen(QPen(DOT_RIM, 2));
    painter.setBrush(DOT);
    // Drawn after the line so that the dots cover its joints.
    for (const QPointF& point : g.points)
        painter.drawEllipse(point, 4.0, 4.0);

    painter.setFont(sized_font(font(), 9, false));
    painter.setPen(MUTED);
    painter.drawText(g.first_date_box, Qt::AlignLeft | Qt::AlignVCenter, g.first_date);
    painter.drawText(g.last_date_box, Qt::AlignRight | Qt::AlignVCenter, g.last_date);
}

} // namespace ui
