#include "ui/home/dose_reminders.h"

#include "clock.h"
#include "database/database.h"
#include "rules/dose_reminders.h"

#include <QTimer>

#include <algorithm>

namespace ui {

namespace {

// Watching that begins this soon after midnight counts from midnight: the
// timer that noticed the new day may have run a little late.
constexpr qint64 MIDNIGHT_SLACK_MS = 2LL * DoseReminderScheduler::MAX_WAIT_MS;

} // namespace

DoseReminderScheduler::DoseReminderScheduler(QObject* parent) : QObject(parent), m_timer(new QTimer(this)) {
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &DoseReminderScheduler::replan);
}

void DoseReminderScheduler::start() {
    m_started = true;
    m_watch_from = tvx::now();
    m_day = m_watch_from.date();
    m_reminded = rules::sent_dose_reminders(m_day);
    m_snoozed.clear();
    m_was_enabled = rules::dose_reminders_enabled();
    replan();
}

void DoseReminderScheduler::snooze(const rules::DoseReminder& reminder) {
    if (!m_started)
        return;
    rules::DoseReminder again = reminder;
    again.at = tvx::now().addSecs(60LL * SNOOZE_MINUTES);
    // One snooze per slot: snoozing again moves it.
    m_snoozed.removeIf([&](const rules::DoseReminder& r) { return r.key == again.key; });
    m_snoozed.append(again);
    replan();
}

void DoseReminderScheduler::remember_reminded() {
    try {
        rules::remember_sent_dose_reminders(m_day, m_reminded);
    } catch (const std::exception&) {
        // Not stored: a restart today might remind these slots once more.
    }
}

void DoseReminderScheduler::settings_changed() {
    if (!m_started)
        return;
    const bool enabled = rules::dose_reminders_enabled();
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
        m_snoozed.clear();
        m_watch_from = midnight.msecsTo(now) <= MIDNIGHT_SLACK_MS ? midnight : now;
    }

    m_plan.clear();
    const bool enabled = rules::dose_reminders_enabled();
    bool read = false;
    QSet<QString> open_slots;
    if (enabled) {
        try {
            const db::Records items = db::get_home_board_items_for_date(today.toString(Qt::ISODate));
            m_plan =
                rules::plan_dose_reminders(items, today, rules::dose_reminder_lead_minutes(), m_watch_from, m_reminded);
            for (const rules::DoseReminder& slot :
                 rules::plan_dose_reminders(items, today, 0, QDateTime(today, QTime(0, 0))))
                open_slots.insert(slot.key);
            read = true;
            m_open_slots = open_slots;
            m_open_known = true;
        } catch (const std::exception&) {
            // The store is busy or gone: no reminder now, another look at the next wait.
        }
    }
    // Reminders turned off drop the snoozed ones too; an unread board keeps them for the next look.
    if (!enabled)
        m_snoozed.clear();
    else if (read)
        m_snoozed.removeIf([&](const rules::DoseReminder& r) { return !open_slots.contains(r.key); });

    QList<rules::DoseReminder> due_now;
    QList<rules::DoseReminder> upcoming;
    for (const rules::DoseReminder& reminder : std::as_const(m_plan))
        (reminder.at <= now ? due_now : upcoming).append(reminder);
    m_plan = upcoming;
    QList<rules::DoseReminder> still_snoozed;
    if (read) {
        for (const rules::DoseReminder& reminder : std::as_const(m_snoozed))
            (reminder.at <= now ? due_now : still_snoozed).append(reminder);
        m_snoozed = still_snoozed;
    }
    if (!due_now.isEmpty()) {
        for (const rules::DoseReminder& reminder : std::as_const(due_now))
            m_reminded.insert(reminder.key);
        remember_reminded();
        for (const rules::DoseReminder& reminder : std::as_const(due_now))
            Q_EMIT reminder_due(reminder);
    }

    qint64 wait = now.msecsTo(QDateTime(today.addDays(1), QTime(0, 0)));
    if (!m_plan.isEmpty())
        wait = std::min(wait, now.msecsTo(m_plan.first().at));
    for (const rules::DoseReminder& reminder : std::as_const(m_snoozed))
        wait = std::min(wait, now.msecsTo(reminder.at));
    m_timer->start(static_cast<int>(std::clamp<qint64>(wait, 1000, MAX_WAIT_MS)));
}

} // namespace ui
