#pragma once

#include "rules/dose_reminders.h"

#include <QDateTime>
#include <QObject>

class QTimer;

// The timer that follows the plan of desktop reminders for today's due slots
// (the plan itself is rules::plan_dose_reminders).
namespace ui {

// Follows the plan: re-plans on request (after a dose action, a settings
// change) and at midnight, and emits each reminder when its time comes.
class DoseReminderScheduler : public QObject {
    Q_OBJECT
public:
    // Longest wait between two looks at the clock, so a changed clock or a
    // machine waking from sleep is noticed soon.
    static constexpr int MAX_WAIT_MS = 5 * 60 * 1000;
    // "⏰ Snooze 10 min" on a reminder.
    static constexpr int SNOOZE_MINUTES = 10;

    explicit DoseReminderScheduler(QObject* parent = nullptr);

    // Watching begins now: slots whose time has passed already are not
    // reminded, nor those an earlier run reminded today.
    void start();
    // Shows the reminder again SNOOZE_MINUTES from now, unless its slot is
    // taken, skipped or gone by then.
    void snooze(const rules::DoseReminder& reminder);
    const QList<rules::DoseReminder>& snoozed() const { return m_snoozed; }
    // Whether the last look at the board found the slot still due (true
    // when the board could not be read: nothing is known to have changed).
    bool slot_open(const QString& key) const { return !m_open_known || m_open_slots.contains(key); }
    bool started() const { return m_started; }
    const QList<rules::DoseReminder>& plan() const { return m_plan; }
    const QSet<QString>& reminded() const { return m_reminded; }
    QDateTime watch_from() const { return m_watch_from; }
    QTimer* timer() const { return m_timer; }

Q_SIGNALS:
    void reminder_due(const rules::DoseReminder& reminder);

public Q_SLOTS:
    // Reads today's board and the settings again, shows what has come due and
    // waits for the next one.
    void replan();
    // The Reminders card changed: turning reminders on starts watching afresh.
    void settings_changed();

private:
    void remember_reminded();

    QTimer* m_timer = nullptr;
    QList<rules::DoseReminder> m_snoozed;
    QSet<QString> m_open_slots;
    bool m_open_known = false;
    QList<rules::DoseReminder> m_plan;
    QSet<QString> m_reminded;
    QDate m_day;
    QDateTime m_watch_from;
    bool m_started = false;
    bool m_was_enabled = false;
};

} // namespace ui
