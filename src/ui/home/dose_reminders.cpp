#include "ui/home/dose_reminders.h"

#include "clock.h"
#include "database/database.h"
#include "ui/common/display.h"
#include "ui/home/home_widget.h"

#include <QTimer>

#include <algorithm>

namespace ui {

const QString DOSE_REMINDERS_SETTING = QStringLiteral("dose_reminders");
const QString DOSE_REMINDER_LEAD_SETTING = QStringLiteral("dose_reminder_lead_minutes");
const QList<int> DOSE_REMINDER_LEAD_CHOICES = {0, 5, 10, 15, 30};

namespace {

QString text(const db::Record& record, const char* key) {
    return record.value(QString::fromLatin1(key)).toString();
}

// Watching that begins this soon after midnight counts from midnight: the
// timer that noticed the new day may have run a little late.
constexpr qint64 MIDNIGHT_SLACK_MS = 2LL * DoseReminderScheduler::MAX_WAIT_MS;

} // namespace

bool dose_reminders_enabled() {
    try {
        return db::get_app_setting(DOSE_REMINDERS_SETTING, QStringLiteral("1")).trimmed() != QStringLiteral("0");
    } catch (const std::exception&) {
        return true;
    }
}

int dose_reminder_lead_minutes() {
    try {
        bool ok = false;
        const int lead = db::get_app_setting(DOSE_REMINDER_LEAD_SETTING, QStringLiteral("0")).trimmed().toInt(&ok);
        return ok && DOSE_REMINDER_LEAD_CHOICES.contains(lead) ? lead : 0;
    } catch (const std::exception&) {
        return 0;
    }
}

QList<DoseReminder> plan_dose_reminders(const db::Records& items, const QDate& day, int lead_minutes,
                                        const QDateTime& watch_from, const QSet<QString>& reminded) {
    QList<DoseReminder> plan;
    if (!day.isValid())
        return plan;
    for (const db::Record& item : items) {
        if (text(item, "home_status") != QStringLiteral("due"))
            continue;
        // The store lists only active schedules as due; a paused one never reminds.
        const QVariant active = item.value(QStringLiteral("is_active"));
        if (!active.isNull() && !active.toString().isEmpty() && safe_float(active) == 0.0)
            continue;

        // The board's own reading of the slot's time (minutes after midnight).
        const int minutes = dose_time_sort_value(item);
        const bool timed = minutes >= 0 && minutes < 24 * 60;
        const QTime time = timed ? QTime(minutes / 60, minutes % 60) : QTime(UNTIMED_REMINDER_HOUR, 0);

        // A slot is known by its time, or by its text when that is no time.
        const QString written = text(item, "dose_time").trimmed();
        DoseReminder reminder;
        reminder.key = QStringLiteral("%1|%2|%3")
                           .arg(day.toString(Qt::ISODate), text(item, "id"),
                                timed ? time.toString(QStringLiteral("HH:mm")) : written.toLower());
        if (reminded.contains(reminder.key))
            continue;
        reminder.due = QDateTime(day, time);
        if (reminder.due < watch_from)
            continue;
        reminder.at = std::max(reminder.due.addSecs(-60LL * std::max(0, lead_minutes)), watch_from);

        reminder.text = QStringLiteral("💉 %1: %2 %3 %4 — due %5")
                            .arg(text(item, "person_name"), text(item, "peptide_name"),
                                 fmt_num(item.value(QStringLiteral("dose_amount"))), text(item, "dose_unit"),
                                 written.isEmpty() ? QStringLiteral("today") : written);
        plan.append(reminder);
    }
    std::stable_sort(plan.begin(), plan.end(),
                     [](const DoseReminder& a, const DoseReminder& b) { return a.at < b.at; });
    return plan;
}

DoseReminderScheduler::DoseReminderScheduler(QObject* parent) : QObject(parent), m_timer(new QTimer(this)) {
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &DoseReminderScheduler::replan);
}

void DoseReminderScheduler::start() {
    m_started = true;
    m_watch_from = tvx::now();
    m_day = m_watch_from.date();
    m_reminded.clear();
    m_was_enabled = dose_reminders_enabled();
    replan();
}

void DoseReminderScheduler::settings_changed() {
    if (!m_started)
        return;
    const bool enabled = dose_reminders_enabled();
    // Reminders turned on: what came due while they were off stays quiet.
    if (enabled && !m_was_enabled)
        m_watch_from = tvx::now();
    m_was_enabled = enabled;
    replan();
}

void DoseReminderScheduler::replan() {
    if (!m_started)
        return;
    m_timer->stop();
    const QDateTime now = tvx::now();
    const QDate today = now.date();
    if (today != m_day) {
        // A new day: its slots start afresh, from midnight when this is the
        // midnight look, else from now (the machine slept through the night).
        const QDateTime midnight(today, QTime(0, 0));
        m_day = today;
        m_reminded.clear();
        m_watch_from = midnight.msecsTo(now) <= MIDNIGHT_SLACK_MS ? midnight : now;
    }

    m_plan.clear();
    if (dose_reminders_enabled()) {
        try {
            m_plan = plan_dose_reminders(db::get_home_board_items_for_date(today.toString(Qt::ISODate)), today,
                                         dose_reminder_lead_minutes(), m_watch_from, m_reminded);
        } catch (const std::exception&) {
            // The store is busy or gone: no reminder now, another look at the next wait.
        }
    }

    QList<DoseReminder> upcoming;
    for (const DoseReminder& reminder : std::as_const(m_plan)) {
        if (reminder.at <= now) {
            m_reminded.insert(reminder.key);
            Q_EMIT reminder_due(reminder);
        } else {
            upcoming.append(reminder);
        }
    }
    m_plan = upcoming;

    qint64 wait = now.msecsTo(QDateTime(today.addDays(1), QTime(0, 0)));
    if (!m_plan.isEmpty())
        wait = std::min(wait, now.msecsTo(m_plan.first().at));
    m_timer->start(static_cast<int>(std::clamp<qint64>(wait, 1000, MAX_WAIT_MS)));
}

} // namespace ui
