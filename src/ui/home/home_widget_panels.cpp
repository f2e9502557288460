/*
 * Turns a day's dose records into the progress texts and bar, and gathers stock warnings into the
 * list of alert lines. Reading and showing are split: the read methods only build a list, and
 * show_alert_lines() alone replaces the stored list and the panel's rows. That stored list is what
 * a later call is compared with, so an unchanged list leaves the panel untouched. The notice line
 * is kept apart from it and is put first again at each read. The getters mostly answer from the
 * widgets themselves, so they give what is shown, not what the database holds now.
 */
#include "ui/home/home_widget.h"

#include "clock.h"
#include "database/database.h"
#include "formats/numbers.h"
#include "rules/run_out_forecast.h"
#include "rules/stock_state.h"
#include "ui/common/layout_helpers.h"
#include "ui/common/run_out_forecast.h"
#include "ui/home/home_parts.h"

#include <QFrame>
#include <QHash>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

// The Home board's panels above the columns: the day's progress and the alerts.
namespace ui {

using namespace home_parts;

void HomeWidget::update_progress_panel(const db::Records& items, const QString& label) {
    show_progress(items, label, greeting_text());
}

// Washout items count neither as due nor as done. With five items, one washout and two taken,
// total is 4, due is 2 and the bar stands at 50.
void HomeWidget::show_progress(const db::Records& items, const QString& label, const QString& greeting) {
    int total = 0;
    int taken = 0;
    for (const db::Record& item : items) {
        const QString status = text_of(item, "home_status");
        if (status == QStringLiteral("washout"))
            continue;
        ++total;
        if (status == QStringLiteral("taken"))
            ++taken;
    }
    const int due = std::max(0, total - taken);
    // Without the check for zero, an empty day would divide 0 by 0 and cast the NaN to int, which
    // is undefined.
    const int percent =
        total > 0 ? static_cast<int>(formats::round_half_even(static_cast<double>(taken) / total * 100.0)) : 0;

    m_greeting->setText(greeting);
    m_progress_line->setText(QStringLiteral("%1's Progress: %2 / %3 completed").arg(label).arg(taken).arg(total));
    m_progress_bar->setValue(percent);
    // The format holds the number itself, so it has to be set again whenever the value changes.
    m_progress_bar->setFormat(formats::percent_text(percent) + QStringLiteral(" complete"));
    // An empty day also has due == 0, so this test must come first or it would be congratulated.
    if (total == 0)
        m_completion->setText(QStringLiteral("No scheduled doses for this day. 💜"));
    else if (due == 0)
        m_completion->setText(QStringLiteral("🎉 Congratulations — all scheduled doses are completed for the day!"));
    else
        m_completion->setText(
            QStringLiteral("%1 still due. You’ve got this. 💜").arg(formats::counted(due, QStringLiteral("dose"))));
}

void HomeWidget::update_alert_panel() {
    show_alert_lines(read_alert_lines());
}

QStringList HomeWidget::read_alert_lines() const {
    return read_alert_lines(db::get_fridge_vials(), db::get_schedules(false));
}

// The caller hands over the fridge vials and schedules, but freezer and room temperature stock are
// still read from the database here.
QStringList HomeWidget::read_alert_lines(const db::Records& fridge_vials, const db::Records& schedules) const {
    QStringList alerts;
    if (!m_notice_line.isEmpty())
        alerts.append(m_notice_line);

    // Freezer: whole vials left per peptide, over all of its lots.
    QStringList order;
    // QHash has no dependable order, so the names are listed apart as first met. The order
    // matters, since show_alert_lines() compares lists line by line.
    QHash<QString, double> totals;
    for (const db::Record& lot : db::get_freezer_vials()) {
        const QString name = text_of(lot, "peptide_name");
        if (!totals.contains(name))
            order.append(name);
        totals[name] += formats::safe_float(lot.value(QStringLiteral("quantity")), 0.0, formats::Blank::Zero);
    }
    for (const QString& name : order) {
        const double total = totals.value(name);
        // The limit applies to the sum: two lots of 1 make 2 and give no line, while a single lot
        // of 1 does.
        if (total > 1.0)
            continue;
        alerts.append(QStringLiteral("🧊 Freezer — %1: %2 remaining")
                          .arg(name, formats::counted(total, QStringLiteral("vial"))));
    }

    // Room temperature: at or below the reorder level, or out of stock.
    const db::Records room_items = db::get_room_temp_items();
    for (const db::Record& row : room_items) {
        const double quantity = formats::safe_float(row.value(QStringLiteral("quantity")), 0.0, formats::Blank::Zero);
        const double reorder = formats::safe_float(row.value(QStringLiteral("reorder_at")), 0.0, formats::Blank::Zero);
        QString name = text_of(row, "display_name").trimmed();
        if (name.isEmpty())
            name = text_of(row, "name");
        // A reorder level of 0 turns this test off, leaving only the out of stock line. With a
        // level of 5, a quantity of 5 already alerts, and a quantity of 0 reads as remaining, not
        // as out of stock.
        if (reorder > 0.0 && quantity <= reorder)
            alerts.append(QStringLiteral("🌡️ Room Temp — %1: %2 remaining")
                              .arg(name, formats::counted(quantity, text_of(row, "unit"))));
        else if (quantity == 0.0)
            alerts.append(QStringLiteral("🌡️ Room Temp — %1: out of stock").arg(name));
    }
    // Fridge vials kept past their discard date.
    alerts.append(rules::discard_alert_lines(fridge_vials, tvx::today()));
    // Vials and items in use that run out within three days.
    alerts.append(rules::run_out_alert_lines(fridge_vials, room_items, schedules, tvx::today()));

    return alerts;
}

void HomeWidget::set_notice_line(const QString& line) {
    if (line == m_notice_line)
        return;
    // The stock lines stay as the last refresh read them; only the notice changes.
    QStringList alerts = alert_lines();
    // The old notice is removed only if it really heads the list, so a stock line is not dropped
    // in its place.
    if (!m_notice_line.isEmpty() && !alerts.isEmpty() && alerts.first() == m_notice_line)
        alerts.removeFirst();
    m_notice_line = line;
    if (!line.isEmpty())
        alerts.prepend(line);
    show_alert_lines(alerts);
}

bool HomeWidget::show_alert_lines(const QStringList& alerts) {
    // The hidden state is compared too, so a first empty list still hides a panel that was not
    // hidden yet. isHidden() ignores whether the parents are shown, which isVisible() would not.
    if (alerts == m_alerts && m_alert_panel->isHidden() == alerts.isEmpty())
        return false;
    m_alerts = alerts;
    ui::clear_layout(m_alert_rows);
    for (const QString& alert : alerts.first(std::min<qsizetype>(alerts.size(), ALERT_LINES_SHOWN))) {
        QLabel* line = make_label(alert, QStringLiteral("MutedText"), true, m_alert_panel);
        line->setProperty("look", QStringLiteral("alert"));
        m_alert_rows->addWidget(line);
    }
    // Zero or negative when everything fits; six alerts give four rows and "and 2 more…".
    const qsizetype more = alerts.size() - ALERT_LINES_SHOWN;
    m_more_alerts->setVisible(more > 0);
    if (more > 0)
        m_more_alerts->setText(QStringLiteral("and %1 more…").arg(more));
    m_alert_panel->setVisible(!alerts.isEmpty());
    return true;
}

QString HomeWidget::title_text() const {
    return m_title->text();
}
QString HomeWidget::subtitle_text() const {
    return m_subtitle->text();
}
QString HomeWidget::greeting_line() const {
    return m_greeting->text();
}
QString HomeWidget::progress_line() const {
    return m_progress_line->text();
}
int HomeWidget::progress_percent() const {
    return m_progress_bar->value();
}
QString HomeWidget::progress_bar_text() const {
    return m_progress_bar->text();
}
QString HomeWidget::completion_message() const {
    return m_completion->text();
}
bool HomeWidget::alerts_shown() const {
    return !m_alert_panel->isHidden();
}

QStringList HomeWidget::alert_lines() const {
    return m_alerts;
}

QStringList HomeWidget::shown_alert_lines() const {
    QStringList lines;
    for (int i = 0; i < m_alert_rows->count(); ++i) {
        // The cast gives null for layout items without a widget or with another kind, and these
        // are skipped.
        if (auto* label = qobject_cast<QLabel*>(m_alert_rows->itemAt(i)->widget()))
            lines.append(label->text());
    }
    return lines;
}

QPushButton* HomeWidget::more_alerts_button() const {
    return m_more_alerts;
}

} // namespace ui
