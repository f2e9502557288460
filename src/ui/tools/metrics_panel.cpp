/*
 * Works out one person's weight figures and shows them as tiles, a chart and a table of the latest
 * entries. The calculations are free functions over a list that must be newest first, since they
 * take its first entry as the current state and its last as the start. The panel's frame is built
 * once, and each new set of entries goes to the tiles, the chart and the table in one call. In the
 * figures, 0 stands for a value that is not known.
 */
#include "ui/tools/metrics_panel.h"

#include "ui/common/card_parts.h"
#include "formats/dates.h"
#include "formats/numbers.h"
#include "ui/common/layout_helpers.h"
#include "ui/tools/metrics_chart.h"

#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QScrollBar>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace ui {

namespace {

const QString DASH = QStringLiteral("—");

double weight_of(const db::Record& entry) {
    return formats::safe_float(entry.value(QStringLiteral("weight")));
}

QString pounds(double value) {
    return formats::fmt_num(value) + QStringLiteral(" lbs");
}

} // namespace

// With weights 190, 195, 200 from newest to oldest and a goal of 180, the current weight is 190,
// 10 is lost and 10 remains.
MetricFigures metric_figures(const db::Records& newest_first, double goal) {
    MetricFigures f;
    f.goal = goal;
    if (!newest_first.isEmpty()) {
        f.current = weight_of(newest_first.first());
        f.body_fat = formats::safe_float(newest_first.first().value(QStringLiteral("body_fat")));
    }
    // The start is the oldest entry in the list passed in, so the loss shown depends on how far
    // back that list reaches.
    const double start = newest_first.isEmpty() ? f.current : weight_of(newest_first.last());
    // Needs both weights. A gain, say from 200 to 205, is held at 0 and so shows as a dash.
    if (start != 0.0 && f.current != 0.0)
        f.lost = std::max(start - f.current, 0.0);
    const bool both = f.current != 0.0 && f.goal != 0.0;
    if (both)
        f.remaining = std::max(f.current - f.goal, 0.0);

    f.titles = {QStringLiteral("Current"), QStringLiteral("Goal"), QStringLiteral("Lost in App"),
                QStringLiteral("Remaining")};
    // A remaining 0 is printed as a number when both weights are known, because it means the goal
    // is reached. The other three figures show 0 as a dash.
    f.values = {f.current != 0.0 ? pounds(f.current) : DASH, f.goal != 0.0 ? pounds(f.goal) : DASH,
                f.lost != 0.0 ? pounds(f.lost) : DASH, both ? pounds(f.remaining) : DASH};
    if (f.body_fat != 0.0) {
        f.titles << QStringLiteral("Body Fat");
        f.values << formats::fmt_num(f.body_fat) + QLatin1Char('%');
    }
    return f;
}

// Gives one text per entry, so the table can index it by row. With 190 on top and 195 below, the
// second row reads as plus 5.
QStringList change_texts(const db::Records& newest_first) {
    QStringList texts;
    for (qsizetype i = 0; i < newest_first.size(); ++i) {
        if (i == 0) {
            texts << DASH;
            continue;
        }
        const QString change = formats::fmt_num(weight_of(newest_first.at(i)) - weight_of(newest_first.at(i - 1)));
        // A difference that rounds away reads as no change, never as "-0".
        const bool none = change == QStringLiteral("0") || change == QStringLiteral("-0");
        texts << (none                                  ? QStringLiteral("0")
                  : change.startsWith(QLatin1Char('-')) ? change
                                                        : QLatin1Char('+') + change);
    }
    return texts;
}

// The object names here and in the panel are what the page's style sheet selects by; a renamed one
// loses its look without an error.
MetricSummaryCard::MetricSummaryCard(const QString& title, const QString& value, QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("MetricCard"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(4);
    auto* shown = text_label(value, QStringLiteral("SectionTitle"), this);
    shown->setAlignment(Qt::AlignCenter);
    auto* caption = text_label(title, QStringLiteral("MutedText"), this);
    caption->setAlignment(Qt::AlignCenter);
    layout->addWidget(shown);
    layout->addWidget(caption);
}

// The name is read here and not again, so a renamed person needs a new panel.
PersonMetricsPanel::PersonMetricsPanel(const db::Record& person, QWidget* parent) : QFrame(parent), m_person(person) {
    setObjectName(QStringLiteral("PersonMetricPanel"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 14, 14, 14);
    layout->setSpacing(12);
    layout->addWidget(text_label(QStringLiteral("👤 ") + person.value(QStringLiteral("name")).toString(),
                                 QStringLiteral("SectionTitle"), this));
    m_tiles = new QGridLayout();
    m_tiles->setSpacing(8);
    m_tiles->setColumnStretch(0, 1);
    m_tiles->setColumnStretch(1, 1);
    layout->addLayout(m_tiles);

    auto* chart_card = card(QStringLiteral("ChartCard"), this);
    auto* chart_layout = new QVBoxLayout(chart_card);
    chart_layout->setContentsMargins(10, 10, 10, 10);
    m_chart = new WeightChart(chart_card);
    chart_layout->addWidget(m_chart);
    layout->addWidget(chart_card);

    layout->addWidget(text_label(QStringLiteral("📋 Recent Entries"), QStringLiteral("CardTitle"), this));
    m_table = new QTableWidget(0, 5, this);
    m_table->setObjectName(QStringLiteral("MetricsTable"));
    m_table->setAccessibleName(QStringLiteral("Recent entries of ") + person.value(QStringLiteral("name")).toString());
    m_table->setHorizontalHeaderLabels({QStringLiteral("Date"), QStringLiteral("Weight"), QStringLiteral("Body Fat %"),
                                        QStringLiteral("Change"), QStringLiteral("Notes")});
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->verticalHeader()->setVisible(false);
    // The first four columns fit their contents and the notes take the width that is left.
    for (int column = 0; column < 4; ++column)
        m_table->horizontalHeader()->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    m_table->horizontalHeader()->setSectionResizeMode(4, QHeaderView::Stretch);
    m_table->setMinimumHeight(190);
    layout->addWidget(m_table);
}

qint64 PersonMetricsPanel::person_id() const {
    return m_person.value(QStringLiteral("id")).toLongLong();
}

// Reads the tiles from the layout instead of keeping a second list, which would have to follow
// every rebuild.
QList<MetricSummaryCard*> PersonMetricsPanel::tiles() const {
    QList<MetricSummaryCard*> found;
    for (int i = 0; i < m_tiles->count(); ++i) {
        if (auto* tile = qobject_cast<MetricSummaryCard*>(m_tiles->itemAt(i)->widget()))
            found.append(tile);
    }
    return found;
}

void PersonMetricsPanel::show_entries(const db::Records& newest_first, double goal) {
    const MetricFigures f = metric_figures(newest_first, goal);
    // The number of tiles varies between four and five, so the old ones are removed and new ones
    // made. They fill two columns row by row: the fifth, at index 4, lands in row 2, column 0.
    clear_layout(m_tiles);
    for (int i = 0; i < f.titles.size(); ++i)
        m_tiles->addWidget(new MetricSummaryCard(f.titles.at(i), f.values.at(i), this), i / 2, i % 2);
    m_chart->set_entries(newest_first);
    populate_table(newest_first);
}

void PersonMetricsPanel::populate_table(const db::Records& newest_first) {
    // Gives the whole list when it is shorter than the limit. The change texts can work from the
    // cut list because each row needs just the one above it.
    const db::Records shown = newest_first.mid(0, TABLE_ROWS);
    const QStringList changes = change_texts(shown);
    // Drops surplus rows from a longer list shown before. Setting an item below replaces and
    // deletes the old one in that cell.
    m_table->setRowCount(int(shown.size()));
    for (int row = 0; row < shown.size(); ++row) {
        const db::Record& entry = shown.at(row);
        // Null and blank text both show as a dash. A stored 0 is neither, so it appears here as a
        // percentage although it gets no tile.
        const QVariant body_fat = entry.value(QStringLiteral("body_fat"));
        const QString cells[] = {
            formats::pretty_date(entry.value(QStringLiteral("entry_date"))),
            pounds(weight_of(entry)),
            body_fat.isNull() || body_fat.toString().trimmed().isEmpty()
                ? DASH
                : formats::fmt_num(body_fat) + QLatin1Char('%'),
            changes.at(row),
            entry.value(QStringLiteral("notes")).toString(),
        };
        for (int column = 0; column < 5; ++column)
            m_table->setItem(row, column, new QTableWidgetItem(cells[column]));
    }
    // Tall enough for every row shown, so the page scrolls, not a box inside it.
    const int frame = 2 * m_table->frameWidth();
    // Counted whether or not the bar is showing, so that it has room when long contents bring it
    // up.
    const int bar = m_table->horizontalScrollBar()->sizeHint().height();
    // The hidden vertical header still knows the summed row heights, so this has to follow the
    // filling of the rows. Few rows leave the height at 190.
    m_table->setMinimumHeight(std::max(190, m_table->horizontalHeader()->sizeHint().height() +
                                                m_table->verticalHeader()->length() + frame + bar));
}

} // namespace ui
