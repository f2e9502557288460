/*
 * Gathers the calendar's input from the store and the clock, hands it to build_calendar and puts
 * the result on disk. Two app settings carry state from one export to the next: the identity and a
 * JSON object of revisions by UID. export_calendar works in a fixed order: read, build, compare if
 * asked, replace the file, and last store the revisions when they differ.
 */
#include "rules/calendar_export.h"

#include "clock.h"
#include "database/database.h"
#include "rules/dose_reminders.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QSaveFile>
#include <QUuid>

#include <stdexcept>

// The calendar file and what the store keeps for it: the database's identity
// in UIDs, each event's revision, and the file written only when it changed.
namespace rules {

QString calendar_identity() {
    QString identity = db::get_app_setting(CALENDAR_IDENTITY_SETTING).trimmed();
    // Once made, the value has to stay: it is part of every UID, so a new one would make known
    // events look like new ones.
    if (identity.isEmpty()) {
        identity = QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral(".tressvane");
        db::set_app_setting(CALENDAR_IDENTITY_SETTING, identity);
    }
    return identity;
}

namespace {

EventRevisions read_revisions() {
    EventRevisions revisions;
    // Missing or malformed JSON parses to an empty object, which gives no revisions rather than an
    // error; an entry without a number gets sequence 0.
    const QJsonObject stored =
        QJsonDocument::fromJson(db::get_app_setting(CALENDAR_SEQUENCE_SETTING).toUtf8()).object();
    for (auto it = stored.constBegin(); it != stored.constEnd(); ++it) {
        const QJsonObject entry = it.value().toObject();
        revisions.insert(it.key(), {entry.value(QStringLiteral("hash")).toString().toLatin1(),
                                    entry.value(QStringLiteral("sequence")).toInt()});
    }
    return revisions;
}

void store_revisions(const EventRevisions& revisions) {
    // Sorted by UID, so the stored text does not depend on hash order.
    QMap<QString, EventRevision> sorted;
    for (auto it = revisions.constBegin(); it != revisions.constEnd(); ++it)
        sorted.insert(it.key(), it.value());
    QJsonObject stored;
    for (auto it = sorted.constBegin(); it != sorted.constEnd(); ++it)
        stored.insert(it.key(), QJsonObject{{QStringLiteral("hash"), QString::fromLatin1(it->hash)},
                                            {QStringLiteral("sequence"), it->sequence}});
    db::set_app_setting(CALENDAR_SEQUENCE_SETTING,
                        QString::fromUtf8(QJsonDocument(stored).toJson(QJsonDocument::Compact)));
}

} // namespace

CalendarInput read_calendar_input() {
    CalendarInput input;
    input.schedules = db::get_schedules(false);
    input.steps = db::get_titration_steps_by_schedule();
    input.lead_minutes = dose_reminder_lead_minutes();
    input.identity = calendar_identity();
    input.revisions = read_revisions();
    input.today = tvx::today();
    input.stamp = tvx::now();
    input.zone = QTimeZone::systemTimeZone();
    return input;
}

bool export_calendar(const QString& path, bool only_when_changed) {
    if (path.trimmed().isEmpty())
        throw std::runtime_error("No file was chosen.");
    const CalendarInput input = read_calendar_input();
    const CalendarOutput output = build_calendar(input);
    // The block closes `current` before the rename below. A file that cannot be opened counts as
    // changed and is written.
    if (only_when_changed) {
        QFile current(path);
        if (current.open(QIODevice::ReadOnly) && same_calendar(current.readAll(), output.text))
            return false;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw std::runtime_error(
            QStringLiteral("%1 could not be written: %2").arg(path, file.errorString()).toStdString());
    // A short write counts as a failure. Without a successful commit, QSaveFile drops its
    // temporary file when it goes out of scope.
    if (file.write(output.text) != output.text.size() || !file.commit())
        throw std::runtime_error(
            QStringLiteral("%1 could not be written: %2").arg(path, file.errorString()).toStdString());
    // Stored only after the commit, so a failed write does not move the revisions ahead of what
    // the file holds.
    if (output.revisions != input.revisions)
        store_revisions(output.revisions);
    return true;
}

} // namespace rules
