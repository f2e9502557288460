/*
 * Shows one person's adherence as a summary line with a table that a toggle opens beneath it.
 * show_for reads the rows, computes the numbers and passes them to show_adherence only when they
 * differ from the last ones shown, kept in m_shown. The table is made on first need by table(),
 * which show_adherence and the toggle's handler both go through. A failed read leaves the numbers
 * alone and shows a note beside the summary.
 */
#include "ui/records/history_adherence.h"

#include "clock.h"
#include "database/adherence.h"
#include "styles.h"
#include "ui/common/card_parts.h"
#include "ui/common/read_failure.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <exception>

namespace ui {

// Positions matter here: adherence_row_cells must return its cells in this order, and the table
// takes its column count from this list.
const QStringList ADHERENCE_COLUMNS = {QStringLiteral("Schedule"), QStringLiteral("Scheduled"),
                                       QStringLiteral("Taken"),    QStringLiteral("Skipped"),
                                       QStringLiteral("Missed"),   QStringLiteral("On time")};

namespace {

const QString OPEN_TEXT = QStringLiteral("Per schedule ▴");
const QString CLOSED_TEXT = QStringLiteral("Per schedule ▾");

// A slim panel in the look of the summary cards; the table as the metrics table.
const QString PANEL_STYLE = themed(R"(
QFrame#AdherencePanel { background-color: {panel}; border: 1px solid {border}; border-radius: 12px; }
QFrame#AdherencePanel QLabel { background: transparent; }
QLabel#AdherenceSummary { color: {text}; font-weight: bold; }
QLabel#AdherenceNote { color: {warning}; }
QPushButton#AdherenceToggle {
    background-color: {control}; color: {text_soft}; border: 1px solid {border_raised}; border-radius: 10px;
    padding: 3px 10px;
}
QPushButton#AdherenceToggle:hover { border: 1px solid {accent}; background-color: {selection}; }
QPushButton#AdherenceToggle:disabled { color: {disabled}; }
QTableWidget#AdherenceTable {
    background-color: {dialog}; color: {text_soft}; border: 1px solid {border}; border-radius: 8px;
    gridline-color: {border};
}
QTableWidget#AdherenceTable QHeaderView::section {
    background-color: {control}; color: {text_soft}; border: 1px solid {border_raised}; padding: 4px;
}
)");

} // namespace

QStringList adherence_row_cells(const QString& label, const rules::AdherenceCounts& counts) {
    return {label,
            QString::number(counts.scheduled),
            QString::number(counts.taken),
            QString::number(counts.skipped),
            QString::number(counts.missed),
            rules::on_time_text(counts)};
}

AdherencePanel::AdherencePanel(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("AdherencePanel"));
    setStyleSheet(PANEL_STYLE);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(12, 6, 8, 6);
    root->setSpacing(6);

    auto* line = new QHBoxLayout();
    line->setSpacing(8);
    // A narrow column wraps the line rather than squeeze the toggle.
    m_summary = text_label(QString(), QStringLiteral("AdherenceSummary"), this, true);
    m_summary->setTextFormat(Qt::PlainText);
    m_note = text_label(READ_FAILURE_TEXT, QStringLiteral("AdherenceNote"), this, false);
    m_note->setTextFormat(Qt::PlainText);
    // Hidden explicitly, because isHidden() on the note later tells whether the last read failed,
    // even while the panel itself is not on screen.
    m_note->hide();
    m_toggle = new QPushButton(CLOSED_TEXT, this);
    m_toggle->setObjectName(QStringLiteral("AdherenceToggle"));
    m_toggle->setCheckable(true);
    // Stays disabled until show_adherence has at least one schedule to list.
    m_toggle->setEnabled(false);
    m_toggle->setAccessibleName(QStringLiteral("Per schedule"));
    m_toggle->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    line->addWidget(m_summary, 1);
    line->addWidget(m_note);
    line->addWidget(m_toggle, 0, Qt::AlignVCenter);
    root->addLayout(line);

    connect(m_toggle, &QPushButton::toggled, this, &AdherencePanel::set_table_open);

    m_summary->setText(rules::NO_SCHEDULED_DOSES);
    update_accessible_name();
}

QString AdherencePanel::summary_text() const {
    return m_summary->text();
}

void AdherencePanel::show_for(qint64 person_id, const QDate& first, const QDate& last) {
    const QDateTime now = tvx::now();
    // The window ends at the earlier of last and today: if today is 10 March, a last of 31 March
    // gives 10 March, 5 March stays as it is, and an invalid date gives 10 March. The clock is
    // read once, so this date and the calculation agree even around midnight.
    const QDate end = last.isValid() && last < now.date() ? last : now.date();
    rules::Adherence adherence;
    try {
        const db::AdherenceRows rows = db::get_adherence_rows(person_id, end);
        adherence = rules::compute_adherence(rows, first, end, now);
    } catch (const std::exception& error) {
        // What was shown stays; the line says the numbers may be behind.
        m_note->setToolTip(QString::fromUtf8(error.what()));
        // Repeated failures renew the tooltip but leave the note and the accessible name alone.
        // m_shown is kept as well, so a later good read with the same numbers only hides the note.
        if (m_note->isHidden()) {
            m_note->show();
            update_accessible_name();
        }
        return;
    }
    if (!m_note->isHidden()) {
        m_note->hide();
        update_accessible_name();
    }
    // m_shown is empty before the first result, so that one is drawn even if it holds no
    // schedules.
    if (m_shown && *m_shown == adherence)
        return;
    m_shown = adherence;
    show_adherence(adherence);
}

// The per-schedule table, made when the first numbers come: a History of
// several people opens with a panel per column, and a table is costly to make.
QTableWidget* AdherencePanel::table() {
    if (m_table)
        return m_table;
    m_table = new QTableWidget(0, int(ADHERENCE_COLUMNS.size()), this);
    m_table->setObjectName(QStringLiteral("AdherenceTable"));
    m_table->setAccessibleName(QStringLiteral("Adherence per schedule"));
    m_table->setHorizontalHeaderLabels(ADHERENCE_COLUMNS);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionMode(QAbstractItemView::NoSelection);
    m_table->setFocusPolicy(Qt::NoFocus);
    m_table->verticalHeader()->setVisible(false);
    // One line per schedule; a long name is cut with "…" and told whole in its tooltip.
    m_table->setWordWrap(false);
    m_table->setTextElideMode(Qt::ElideRight);
    m_table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    for (int column = 1; column < ADHERENCE_COLUMNS.size(); ++column)
        m_table->horizontalHeader()->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    m_table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The toggle alone holds the open or closed state, so a newly made table takes its visibility
    // from there.
    m_table->setVisible(m_toggle->isChecked());
    layout()->addWidget(m_table);
    return m_table;
}

void AdherencePanel::show_adherence(const rules::Adherence& adherence) {
    m_summary->setText(rules::adherence_summary_text(adherence));
    QTableWidget* grid = table();
    // The total gets a row only from two schedules on: three schedules give 4 rows, a single one
    // gives 1 because its total would repeat it, and none gives 0.
    grid->setRowCount(int(adherence.schedules.size()) + (adherence.schedules.size() > 1 ? 1 : 0));
    auto fill = [grid](int row, const QStringList& cells, bool bold) {
        for (int column = 0; column < cells.size(); ++column) {
            auto* item = new QTableWidgetItem(cells.at(column));
            if (column > 0)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            else
                item->setToolTip(cells.at(column));
            if (bold) {
                QFont font = item->font();
                font.setBold(true);
                item->setFont(font);
            }
            // The table owns the item and deletes the one it replaces, so old cells need no
            // clearing before a refill.
            grid->setItem(row, column, item);
        }
    };
    int row = 0;
    for (const rules::ScheduleAdherence& schedule : adherence.schedules)
        fill(row++, adherence_row_cells(schedule.label, schedule.counts), false);
    if (adherence.schedules.size() > 1)
        fill(row, adherence_row_cells(QStringLiteral("All schedules"), adherence.total), true);
    // Has to run before the height is fixed, because verticalHeader()->length() adds up the row
    // heights set here.
    grid->resizeRowsToContents();
    // The table shows every row; the History list scrolls, not this panel.
    grid->setFixedHeight(grid->horizontalHeader()->sizeHint().height() + grid->verticalHeader()->length() +
                         2 * grid->frameWidth());
    m_toggle->setEnabled(!adherence.schedules.isEmpty());
    // Unchecking an open toggle emits toggled, which runs set_table_open(false) and hides the
    // empty table; one that is already closed emits nothing.
    if (adherence.schedules.isEmpty())
        m_toggle->setChecked(false);
    update_accessible_name();
}

void AdherencePanel::set_table_open(bool open) {
    m_toggle->setText(open ? OPEN_TEXT : CLOSED_TEXT);
    table()->setVisible(open);
}

// Gives screen readers the whole line as one text, with the note added while it is shown. The name
// is a copy, so this must be called after each change to the summary text or to the note's
// visibility.
void AdherencePanel::update_accessible_name() {
    const QString text = m_note->isHidden() ? m_summary->text() : m_summary->text() + QLatin1Char(' ') + m_note->text();
    setAccessibleName(text);
    m_summary->setAccessibleName(m_summary->text());
}

} // namespace ui
