#pragma once

#include "database/connection.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

class QTimer;

// Desktop reminders for today's due slots: the planning (a pure function of the
// board items and the clock) and the timer that follows the plan.
namespace ui {

// App settings of the Reminders card, and the lead times it offers.
extern const QString DOSE_REMINDERS_SETTING;     // "dose_reminders", "1" or "0", default on
extern const QString DOSE_REMINDER_LEAD_SETTING; // "dose_reminder_lead_minutes", default 0
extern const QList<int> DOSE_REMINDER_LEAD_CHOICES;

// The stored settings; an unreadable store, or a lead that is not offered, gives the default.
bool dose_reminders_enabled();
int dose_reminder_lead_minutes();

// A slot without a readable time is reminded once, at this hour.
constexpr int UNTIMED_REMINDER_HOUR = 9;

struct DoseReminder {
    QString key;   // the slot: date, schedule id, slot time
    QDateTime due; // the slot's own time
    QDateTime at;  // when to show the reminder
    QString text;  // "💉 {person}: {compound} {dose} {unit} — due {time}"
    bool operator==(const DoseReminder&) const = default;
};

// The reminders still to show for `day`'s board items (get_home_board_items_for_date),
// ordered by time: one per due slot of an active schedule (taken and washout
// items never), `lead_minutes` before its time; none for a slot already in
// `reminded`, nor for one whose time had passed when watching began
// (`watch_from`). A slot that comes due less than the lead after `watch_from`
// is shown at `watch_from`.
QList<DoseReminder> plan_dose_reminders(const db::Records& items, const QDate& day, int lead_minutes,
                                        const QDateTime& watch_from, const QSet<QString>& reminded = {});

// Follows the plan: re-plans on request (after a dose action, a settings
// change) and at midnight, and emits each reminder when its time comes.
class DoseReminderScheduler : public QObject {
    Q_OBJECT
public:
    // Longest wait between two looks at the clock, so a changed clock or a
    // machine waking from sleep is noticed soon.
    static constexpr int MAX_WAIT_MS = 5 * 60 * 1000;

    explicit DoseReminderScheduler(QObject* parent = nullptr);

    // Watching begins now: slots whose time has passed already are not reminded.
    void start();
    bool started() const { return m_started; }
    const QList<DoseReminder>& plan() const { return m_plan; }
    const QSet<QString>& reminded() const { return m_reminded; }
    QDateTime watch_from() const { return m_watch_from; }
    QTimer* timer() const { return m_timer; }

Q_SIGNALS:
    void reminder_due(const ui::DoseReminder& reminder);

public Q_SLOTS:
    // Reads today's board and the settings again, shows what has come due and
    // waits for the next one.
    void replan();
    // The Reminders card changed: turning reminders on starts watching afresh.
    void settings_changed();

private:
    QTimer* m_timer = nullptr;
    QList<DoseReminder> m_plan;
    QSet<QString> m_reminded;
    QDate m_day;
    QDateTime m_watch_from;
    bool m_started = false;
    bool m_was_enabled = false;
};

} // namespace ui
