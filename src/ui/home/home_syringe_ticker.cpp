/*
 * Draws a fixed-height gauge of a syringe filled to a dose. The constructor settles the units and
 * picks the barrel size from them, and painting reads only those two values and the current width,
 * so a resize needs no extra state. Fill, ticks and marker all scale by the same barrel width,
 * which keeps them lined up.
 */
#include "ui/home/home_syringe_ticker.h"

#include "styles.h"
#include "formats/numbers.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPen>

#include <algorithm>

namespace ui {

// Must stay ascending and not empty: capacity_for takes the first size that fits and falls back to
// the last.
const QList<int> SYRINGE_SIZES = {30, 50, 100, 300};

namespace {
constexpr int MARGIN = 18;
constexpr int BARREL_TOP = 14;
constexpr int BARREL_HEIGHT = 18;
constexpr int BARREL_BOTTOM = BARREL_TOP + BARREL_HEIGHT;
constexpr qreal CORNER = 4.0;
} // namespace

// Negative or NaN units become 0. m_units is declared before m_capacity, so it is already set when
// capacity_for reads it.
SyringeTicker::SyringeTicker(double units, QWidget* parent)
    : QWidget(parent), m_units(units > 0.0 ? units : 0.0), m_capacity(capacity_for(m_units)) {
    setObjectName(QStringLiteral("SyringeTicker"));
    setFixedHeight(64);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(QStringLiteral("Syringe gauge"));
    setAccessibleDescription(
        QStringLiteral("%1 units to draw on a %2-unit syringe").arg(formats::fmt_num(m_units)).arg(m_capacity));
}

// An exact fit keeps the smaller size: 30 gives 30, 30.5 gives 50, and 450 gives 300.
int SyringeTicker::capacity_for(double units) {
    for (int size : SYRINGE_SIZES) {
        if (size >= units)
            return size;
    }
    return SYRINGE_SIZES.last();
}

QString SyringeTicker::label_text() const {
    return formats::fmt_num(m_units) + QStringLiteral("u");
}

QSize SyringeTicker::sizeHint() const {
    return {320, 64};
}

QSize SyringeTicker::minimumSizeHint() const {
    return {120, 64};
}

void SyringeTicker::paintEvent(QPaintEvent* /*event*/) {
    // The margin also holds the end tick labels, which reach 10 px past the barrel.
    const int barrel_width = width() - 2 * MARGIN;
    if (barrel_width <= 0)
        return;

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);

    // Barrel.
    painter.setPen(QPen(palette::BORDER_RAISED.color(), 2));
    painter.setBrush(palette::INPUT.color());
    painter.drawRoundedRect(QRectF(MARGIN, BARREL_TOP, barrel_width, BARREL_HEIGHT), CORNER, CORNER);

    // Liquid drawn so far.
    const double fraction = std::min(m_units / m_capacity, 1.0);
    // Capped at full, so 450 units on a 300 barrel fill it while the label still reads 450. Whole
    // pixels only: 0.1 of 30 units on 284 px is 0.9 px, so nothing is filled.
    const int fill_width = static_cast<int>(barrel_width * fraction);
    if (fill_width > 0) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(palette::SELECTION.color());
        painter.drawRoundedRect(QRectF(MARGIN, BARREL_TOP, fill_width, BARREL_HEIGHT), CORNER, CORNER);
    }

    // Scale: labelled major ticks, unlabelled minor ticks in between.
    const int major = m_capacity <= 100 ? 10 : 50;
    // Steps of 5 up to a 100 barrel and 25 on the 300 one; each size is a multiple of its major
    // step, so the scale ends on a labelled tick.
    const int minor = major / 2;
    QFont tick_font(QStringLiteral("Arial"));
    tick_font.setPointSize(7);
    painter.setFont(tick_font);
    painter.setBrush(Qt::NoBrush);
    constexpr QColor tick_colour = palette::SYRINGE_TICK.color();
    constexpr QColor tick_text = palette::SYRINGE_TICK_TEXT.color();
    for (int value = 0; value <= m_capacity; value += minor) {
        const int x = MARGIN + static_cast<int>(static_cast<double>(value) / m_capacity * barrel_width);
        if (value % major == 0) {
            painter.setPen(QPen(tick_colour, 1.5));
            painter.drawLine(QPointF(x, BARREL_BOTTOM), QPointF(x, BARREL_BOTTOM + 10));
            painter.setPen(tick_text);
            painter.drawText(QRectF(x - 10, 54, 20, 12), Qt::AlignCenter, QString::number(value));
        } else {
            painter.setPen(QPen(tick_colour, 1));
            painter.drawLine(QPointF(x, BARREL_BOTTOM), QPointF(x, BARREL_BOTTOM + 6));
        }
    }

    // Marker at the units to draw, standing out 6 px above and below the barrel.
    const int marker_x = MARGIN + static_cast<int>(fraction * barrel_width);
    constexpr QColor cyan = palette::ACCENT.color();
    painter.setPen(QPen(cyan, 3));
    painter.drawLine(QPointF(marker_x, BARREL_TOP - 6), QPointF(marker_x, BARREL_BOTTOM + 6));

    QFont label_font(QStringLiteral("Arial"));
    label_font.setPointSize(9);
    label_font.setBold(true);
    painter.setFont(label_font);
    painter.setPen(cyan);
    // Beside the marker, never across it: to its right, or to its left near the full end.
    const int label_width = QFontMetrics(label_font).horizontalAdvance(label_text()) + 2;
    int label_x = marker_x + 5;
    // At 320 px wide a full barrel puts the marker at 302 and the label at 307, so text wider than
    // 13 px flips left. The floor of 0 keeps its start inside a narrow widget.
    if (label_x + label_width > width())
        label_x = std::max(0, marker_x - 5 - label_width);
    painter.drawText(QRectF(label_x, 0, label_width, 13), Qt::AlignLeft | Qt::AlignVCenter, label_text());
}

} // namespace ui
