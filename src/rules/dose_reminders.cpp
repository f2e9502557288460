#include "rules/dose_reminders.h"

#include "database/database.h"
#include "formats/numbers.h"
#include "formats/times.h"
#include "rules/board_times.h"

#include <algorithm>

namespace rules {

const QString DOSE_REMINDERS_SETTING = QStringLiteral("dose_reminders");
const QString DOSE_REMINDER_LEAD_SETTING = QStringLiteral("dose_reminder_lead_minutes");
const QList<int> DOSE_REMINDER_LEAD_CHOICES = {0, 5, 10, 15, 30};

namespace {

QString text(const db::Record& record, const char* key) {
    return record.value(QString::fromLatin1(key)).toString();
}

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
        if (!active.isNull() && !active.toString().isEmpty() && formats::safe_float(active) == 0.0)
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
                                timed ? formats::time_24h_text(time) : written.toLower());
        if (reminded.contains(reminder.key))
            continue;
        reminder.due = QDateTime(day, time);
        if (reminder.due < watch_from)
            continue;
        reminder.at = std::max(reminder.due.addSecs(-60LL * std::max(0, lead_minutes)), watch_from);

        reminder.text =
            QStringLiteral("💉 %1: %2 %3 — due %4")
                .arg(text(item, "person_name"), text(item, "peptide_name"),
                     formats::amount_text(item.value(QStringLiteral("dose_amount")), text(item, "dose_unit")),
                     written.isEmpty() ? QStringLiteral("today") : formats::written_time_text(written));
        plan.append(reminder);
    }
    std::stable_sort(plan.begin(), plan.end(),
                     [](const DoseReminder& a, const DoseReminder& b) { return a.at < b.at; });
    return plan;
}

} // namespace rules
