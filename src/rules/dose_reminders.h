#pragma once

#include "database/connection.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>

// Desktop reminders for today's due slots: the settings and the planning (a
// pure function of the board items and the clock). The timer that follows the
// plan is the screens' (ui/home/dose_reminders.h).
namespace rules {

// App settings of the Reminders card, and the lead times it offers.
extern const QString DOSE_REMINDERS_SETTING;     // "dose_reminders", "1" or "0", default on
extern const QString DOSE_REMINDER_LEAD_SETTING; // "dose_reminder_lead_minutes", default 0
extern const QList<int> DOSE_REMINDER_LEAD_CHOICES;
// The slots of one day already reminded, so that a restart on the same day
// does not remind them again: {"day": ISO date, "keys": [...]}.
extern const QString DOSE_REMINDERS_SENT_SETTING; // "dose_reminders_sent"

// The stored settings; an unreadable store, or a lead that is not offered, gives the default.
bool dose_reminders_enabled();
int dose_reminder_lead_minutes();

// A slot without a readable time is reminded once, at this hour.
constexpr int UNTIMED_REMINDER_HOUR = 9;

struct DoseReminder {
    QString key; // the slot: date, schedule id, slot time
    QDate day;
    qint64 schedule_id = 0;
    QDateTime due; // the slot's own time
    QDateTime at;  // when to show the reminder
    QString text;  // "💉 {person}: {compound} {dose} {unit} — due {time}"
    bool operator==(const DoseReminder&) const = default;
};

// The name of a board item's slot on `day` (DoseReminder::key).
QString dose_reminder_key(const db::Record& item, const QDate& day);

// The slots of `day` stored as reminded; none for another day or an unreadable store.
QSet<QString> sent_dose_reminders(const QDate& day);
// Stores them (only `day`'s); throws db::StoreError when the store fails.
void remember_sent_dose_reminders(const QDate& day, const QSet<QString>& keys);

// The reminders still to show for `day`'s board items (get_home_board_items_for_date),
// ordered by time: one per due slot of an active schedule (taken and washout
// items never), `lead_minutes` before its time; none for a slot already in
// `reminded`, nor for one whose time had passed when watching began
// (`watch_from`). A slot that comes due less than the lead after `watch_from`
// is shown at `watch_from`.
QList<DoseReminder> plan_dose_reminders(const db::Records& items, const QDate& day, int lead_minutes,
                                        const QDateTime& watch_from, const QSet<QString>& reminded = {});

} // namespace rules
