/*
 * Plans one day's dose reminders from the board's items and keeps the settings around them. The
 * slot key ties the parts together: plan_dose_reminders skips the keys it is given as already
 * reminded, and that set is read and stored here as JSON for a single day. The planning itself
 * reads neither store nor clock; the day, the lead and the start of watching come in as arguments.
 * The readers turn store errors into defaults, while storing the set lets them through.
 */
#include "rules/dose_reminders.h"

#include "database/database.h"
#include "formats/numbers.h"
#include "formats/times.h"
#include "rules/board_times.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <optional>

namespace rules {

const QString DOSE_REMINDERS_SETTING = QStringLiteral("dose_reminders");
const QString DOSE_REMINDER_LEAD_SETTING = QStringLiteral("dose_reminder_lead_minutes");
// A stored lead outside this list reads as 0, so taking a value out resets whoever had chosen it.
const QList<int> DOSE_REMINDER_LEAD_CHOICES = {0, 5, 10, 15, 30};
const QString DOSE_REMINDERS_SENT_SETTING = QStringLiteral("dose_reminders_sent");

namespace {

QString text(const db::Record& record, const char* key) {
    return record.value(QString::fromLatin1(key)).toString();
}

// The board's own reading of the slot's time (minutes after midnight), or
// none when it has no time it can read.
std::optional<QTime> slot_time(const db::Record& item) {
    // 510 gives 08:30. A value outside 0 to 1439 is no time of day and gives none.
    const int minutes = dose_time_sort_value(item);
    if (minutes >= 0 && minutes < 24 * 60)
        return QTime(minutes / 60, minutes % 60);
    return std::nullopt;
}

} // namespace

QString dose_reminder_key(const db::Record& item, const QDate& day) {
    // A slot is known by its time, or by its text when that is no time.
    const std::optional<QTime> time = slot_time(item);
    // Schedule 7 at eight in the morning ends in "|7|08:00", one at "Bedtime" in "|7|bedtime". The
    // keys are stored, so a change of this form makes slots already reminded that day look new.
    return QStringLiteral("%1|%2|%3")
        .arg(day.toString(Qt::ISODate), text(item, "id"),
             time ? formats::time_24h_text(*time) : text(item, "dose_time").trimmed().toLower());
}

QSet<QString> sent_dose_reminders(const QDate& day) {
    QSet<QString> keys;
    try {
        const QJsonObject stored =
            QJsonDocument::fromJson(db::get_app_setting(DOSE_REMINDERS_SENT_SETTING).toUtf8()).object();
        if (stored.value(QStringLiteral("day")).toString() != day.toString(Qt::ISODate))
            return keys;
        for (const QJsonValue& key : stored.value(QStringLiteral("keys")).toArray())
            keys.insert(key.toString());
    } catch (const std::exception&) {
        // Unreadable: the day's slots may be reminded again, never lost.
    }
    return keys;
}

void remember_sent_dose_reminders(const QDate& day, const QSet<QString>& keys) {
    QStringList sorted(keys.cbegin(), keys.cend());
    sorted.sort();
    // Replaces the whole stored value, so `keys` must hold the day's full set, not just the new
    // ones.
    const QJsonObject stored{{QStringLiteral("day"), day.toString(Qt::ISODate)},
                             {QStringLiteral("keys"), QJsonArray::fromStringList(sorted)}};
    db::set_app_setting(DOSE_REMINDERS_SENT_SETTING,
                        QString::fromUtf8(QJsonDocument(stored).toJson(QJsonDocument::Compact)));
}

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
        // A missing or empty flag counts as active; only a value that reads as 0 pauses the item.
        if (!active.isNull() && !active.toString().isEmpty() && formats::safe_float(active) == 0.0)
            continue;

        // The fallback hour sets only the due time; the key keeps the slot's own text.
        const QTime time = slot_time(item).value_or(QTime(UNTIMED_REMINDER_HOUR, 0));
        const QString written = text(item, "dose_time").trimmed();
        DoseReminder reminder;
        reminder.key = dose_reminder_key(item, day);
        reminder.day = day;
        reminder.schedule_id = item.value(QStringLiteral("id")).toLongLong();
        if (reminded.contains(reminder.key))
            continue;
        reminder.due = QDateTime(day, time);
        if (reminder.due < watch_from)
            continue;
        // Due at 08:00 with a lead of 15 and watching from 07:50, the reminder would belong at
        // 07:45, so it moves to 07:50. A negative lead counts as 0, which keeps it from being set
        // after the dose.
        reminder.at = std::max(reminder.due.addSecs(-60LL * std::max(0, lead_minutes)), watch_from);

        // The four-value arg fills all places in one pass, so a name that holds "%1" is not filled
        // in again.
        reminder.text =
            QStringLiteral("💉 %1: %2 %3 — due %4")
                .arg(text(item, "person_name"), text(item, "peptide_name"),
                     formats::amount_text(item.value(QStringLiteral("dose_amount")), text(item, "dose_unit")),
                     written.isEmpty() ? QStringLiteral("today") : formats::written_time_text(written));
        plan.append(reminder);
    }
    // Reminders shown at the same moment keep the order of `items`.
    std::stable_sort(plan.begin(), plan.end(),
                     [](const DoseReminder& a, const DoseReminder& b) { return a.at < b.at; });
    return plan;
}

} // namespace rules
