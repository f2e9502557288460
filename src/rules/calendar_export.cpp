#include "rules/calendar_export.h"

#include "app_info.h"
#include "clock.h"
#include "database/database.h"
#include "formats/numbers.h"
#include "formats/times.h"
#include "rules/dose_reminders.h"
#include "rules/schedule_texts.h"

#include <QCryptographicHash>
#include <QSet>

#include <algorithm>
#include <optional>
#include <stdexcept>

namespace rules {

const QString CALENDAR_SYNC_SETTING = QStringLiteral("calendar_sync");
const QString CALENDAR_SYNC_PATH_SETTING = QStringLiteral("calendar_sync_path");
const QString CALENDAR_IDENTITY_SETTING = QStringLiteral("calendar_identity");
const QString CALENDAR_SEQUENCE_SETTING = QStringLiteral("calendar_sequences");
const QString CALENDAR_FILE_NAME = QStringLiteral("Tressvane schedules.ics");

namespace {

const QStringList ICAL_DAYS = {
    QStringLiteral("MO"), QStringLiteral("TU"), QStringLiteral("WE"), QStringLiteral("TH"),
    QStringLiteral("FR"), QStringLiteral("SA"), QStringLiteral("SU"),
};

QString text(const db::Record& record, const char* key) {
    return db::_text_of(record.value(QLatin1String(key)));
}

// Wall-clock time as the calendar writes it; the value's own zone is ignored.
QString wall_text(const QDateTime& wall) {
    return wall.date().toString(QStringLiteral("yyyyMMdd")) + QLatin1Char('T') +
           wall.time().toString(QStringLiteral("HHmmss"));
}

QString utc_text(const QDateTime& moment) {
    return wall_text(moment.toUTC()) + QLatin1Char('Z');
}

QString offset_text(int seconds) {
    const QChar sign = seconds < 0 ? QLatin1Char('-') : QLatin1Char('+');
    const int size = std::abs(seconds);
    QString out = sign + QStringLiteral("%1%2")
                             .arg(size / 3600, 2, 10, QLatin1Char('0'))
                             .arg((size % 3600) / 60, 2, 10, QLatin1Char('0'));
    if (size % 60 != 0)
        out += QStringLiteral("%1").arg(size % 60, 2, 10, QLatin1Char('0'));
    return out;
}

// A parameter value is quoted when it holds what would end it.
QString param_value(const QString& value) {
    if (value.contains(QLatin1Char(':')) || value.contains(QLatin1Char(';')) || value.contains(QLatin1Char(',')))
        return QLatin1Char('"') + QString(value).remove(QLatin1Char('"')) + QLatin1Char('"');
    return value;
}

// --- Time zone -----------------------------------------------------------------

struct Onset {
    QDateTime utc;
    QDateTime wall; // local time before the change, as DTSTART of an observance wants it
    int from = 0;
    int to = 0;
    bool daylight = false;
    QString name;
};

// The yearly rule the onsets follow (same month, weekday and time, the same
// n-th or last weekday, one a year without gaps), or nothing.
std::optional<QString> yearly_rule(const QList<Onset>& run) {
    if (run.size() < 2)
        return std::nullopt;
    const QDate first = run.first().wall.date();
    const int nth = (first.day() - 1) / 7 + 1;
    bool all_nth = nth <= 4;
    bool all_last = true;
    for (int i = 0; i < run.size(); ++i) {
        const QDate day = run.at(i).wall.date();
        if (day.month() != first.month() || day.dayOfWeek() != first.dayOfWeek() ||
            run.at(i).wall.time() != run.first().wall.time())
            return std::nullopt;
        if (i > 0 && day.year() != run.at(i - 1).wall.date().year() + 1)
            return std::nullopt;
        if ((day.day() - 1) / 7 + 1 != nth)
            all_nth = false;
        if (day.day() + 7 <= day.daysInMonth())
            all_last = false;
    }
    if (!all_nth && !all_last)
        return std::nullopt;
    return QStringLiteral("FREQ=YEARLY;BYMONTH=%1;BYDAY=%2%3")
        .arg(first.month())
        .arg(all_nth ? nth : -1)
        .arg(ICAL_DAYS.at(first.dayOfWeek() - 1));
}

QStringList observance(bool daylight, const QDateTime& wall, int from, int to, const QString& name,
                       const QStringList& extra) {
    const QString kind = daylight ? QStringLiteral("DAYLIGHT") : QStringLiteral("STANDARD");
    QStringList lines{QStringLiteral("BEGIN:") + kind, QStringLiteral("DTSTART:") + wall_text(wall),
                      QStringLiteral("TZOFFSETFROM:") + offset_text(from),
                      QStringLiteral("TZOFFSETTO:") + offset_text(to)};
    lines += extra;
    if (!name.isEmpty())
        lines.append(QStringLiteral("TZNAME:") + ical_text(name));
    lines.append(QStringLiteral("END:") + kind);
    return lines;
}

// --- Schedules -----------------------------------------------------------------

// When a schedule comes due: on chosen weekdays, or every `interval` days counted from `anchor`.
struct Series {
    QSet<int> weekdays; // Qt's day numbers, Monday 1
    qint64 interval = 1;
    QDate anchor;
};

QDate first_on_or_after(const Series& series, const QDate& date) {
    if (!date.isValid())
        return {};
    if (!series.weekdays.isEmpty()) {
        for (int ahead = 0; ahead < 7; ++ahead)
            if (series.weekdays.contains(date.addDays(ahead).dayOfWeek()))
                return date.addDays(ahead);
        return {};
    }
    if (date <= series.anchor)
        return series.anchor;
    const qint64 gap = series.anchor.daysTo(date);
    return series.anchor.addDays((gap + series.interval - 1) / series.interval * series.interval);
}

// The on-phase of a washout cycle that holds `date`, or the next one when the
// date lies in a washout; an open phase from the date when there is no cycle.
struct Phase {
    QDate from;
    QDate until; // invalid: no end
};

Phase on_phase(const db::Record& schedule, const QDate& date) {
    bool on_ok = true;
    bool off_ok = true;
    const qint64 on = db::_stored_whole_number(schedule.value(QStringLiteral("cycle_on_weeks")), 0, &on_ok);
    const qint64 off = db::_stored_whole_number(schedule.value(QStringLiteral("washout_weeks")), 0, &off_ok);
    const QDate start = db::_parse_iso_date(schedule.value(QStringLiteral("cycle_start_date")));
    // The same cases the engine treats as "never in washout".
    if (!on_ok || !off_ok || on <= 0 || off <= 0 || !start.isValid() || on > db::_MAX_INTERVAL_DAYS ||
        off > db::_MAX_INTERVAL_DAYS)
        return {date, {}};
    if (date < start) // nothing is washed out before the cycle begins
        return {date, start.addDays(7 * on - 1)};
    const qint64 period = 7 * (on + off);
    const qint64 days = start.daysTo(date);
    const QDate cycle = start.addDays(days / period * period);
    if (days % period < 7 * on)
        return {date, cycle.addDays(7 * on - 1)};
    const QDate next = cycle.addDays(period);
    return {next, next.addDays(7 * on - 1)};
}

// A stretch of days with one dose: before titration, or one step's reign.
struct Segment {
    QDate from;  // invalid: from the beginning
    QDate until; // invalid: no end
    QVariant dose;
    QString unit;
    QString key; // part of the UID ("" or "-week-3")
    QString note;
};

QList<Segment> dose_segments(const db::Record& schedule, const db::Records& steps) {
    const QVariant stored_dose = schedule.value(QStringLiteral("dose_amount"));
    QString stored_unit = text(schedule, "dose_unit");
    if (stored_unit.trimmed().isEmpty())
        stored_unit = QStringLiteral("mcg");
    const QDate start = db::_titration_start_date(schedule);
    if (steps.isEmpty() || !start.isValid())
        return {{{}, {}, stored_dose, stored_unit, {}, {}}};

    // A step reigns from its start until the next step starts; the last one
    // for good. Of steps starting on one day, the later in order wins.
    QList<QPair<QDate, const db::Record*>> starts;
    for (const db::Record& step : steps) {
        const QDate from = db::_step_window(step, start).start;
        if (!starts.isEmpty() && starts.last().first == from)
            starts.last().second = &step;
        else
            starts.append({from, &step});
    }
    QList<Segment> segments{{{}, starts.first().first.addDays(-1), stored_dose, stored_unit, {}, {}}};
    for (int i = 0; i < starts.size(); ++i) {
        const db::Record& step = *starts.at(i).second;
        QString unit = text(step, "dose_unit");
        if (unit.trimmed().isEmpty())
            unit = stored_unit;
        const WeekRange weeks =
            week_bounds(step.value(QStringLiteral("weeks_from_start")), step.value(QStringLiteral("week_end")));
        const QDate until = i + 1 < starts.size() ? starts.at(i + 1).first.addDays(-1) : QDate();
        const QVariant amount = db::_is_blank_value(step.value(QStringLiteral("dose_amount")))
                                    ? QVariant(0.0)
                                    : step.value(QStringLiteral("dose_amount"));
        segments.append(
            {starts.at(i).first, until, amount, unit, QStringLiteral("-week-%1").arg(weeks.first),
             QStringLiteral("Titration: ") + format_week_range(step.value(QStringLiteral("weeks_from_start")),
                                                               step.value(QStringLiteral("week_end")))});
    }
    return segments;
}

// The slot's part of the UID and the time its event starts at.
struct Slot {
    QString key;
    QTime time;
    QString written;
    bool timed = false;
};

QList<Slot> slots_of(const db::Record& schedule) {
    QList<Slot> found;
    QSet<QString> seen;
    for (const QString& written : db::parse_schedule_dose_times(text(schedule, "dose_time"))) {
        Slot slot;
        slot.written = written;
        // The reader the board and the desktop reminders use, so all three agree.
        if (const auto minutes = formats::minutes_after_midnight(written, formats::BareHour::Accepted)) {
            slot.timed = true;
            slot.time = QTime(*minutes / 60, *minutes % 60);
            slot.key = slot.time.toString(QStringLiteral("HHmm"));
        } else {
            // No time of day (or one no reader knows): the hour the desktop reminder uses.
            slot.time = QTime(UNTIMED_REMINDER_HOUR, 0);
            QString key;
            for (const QChar c : formats::cleaned_time_text(written))
                if ((c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
                    (c >= QLatin1Char('0') && c <= QLatin1Char('9')))
                    key += c;
            slot.key = key.isEmpty() ? QStringLiteral("none") : key;
        }
        if (seen.contains(slot.key))
            continue; // "8:00 AM, 08:00" is one dose, not two events
        seen.insert(slot.key);
        found.append(slot);
    }
    return found;
}

struct Event {
    qint64 schedule_id = 0;
    int slot_index = 0;
    QString uid;
    QDate start;
    QStringList lines; // without DTSTAMP and SEQUENCE
};

QList<Event> events_of(const db::Record& schedule, const db::Records& steps, const CalendarInput& input,
                       const QString& zone_id) {
    QList<Event> events;
    const QVariant active = schedule.value(QStringLiteral("is_active"));
    if (!db::_is_blank_value(active) && formats::safe_float(active) == 0.0)
        return events;
    // Without a next dose date the engine never makes the schedule due.
    const QDate next = db::_parse_iso_date(schedule.value(QStringLiteral("next_dose_date")));
    if (!next.isValid())
        return events;

    Series series;
    const QString days = text(schedule, "schedule_days");
    for (const QString& code : days.split(QLatin1Char(','))) {
        const qsizetype index = db::WEEKDAY_CODES.indexOf(code.trimmed().toUpper());
        if (index >= 0)
            series.weekdays.insert(int(index) + 1);
    }
    if (!days.trimmed().isEmpty() && series.weekdays.isEmpty())
        return events; // codes the due list never matches
    bool ok = true;
    series.interval = db::_stored_whole_number(schedule.value(QStringLiteral("frequency_days")), 1, &ok);
    if (!ok || series.interval <= 0)
        series.interval = 1;
    series.interval = std::min(series.interval, db::_MAX_INTERVAL_DAYS);
    series.anchor = next;

    // The events end with the current on-phase: the next one is a later
    // export's, since a phone keeps an imported event as it was and a series
    // running through washouts would remind on days off.
    QDate first = first_on_or_after(series, next);
    Phase phase = on_phase(schedule, first);
    if (phase.until.isValid() && phase.until < input.today)
        phase = on_phase(schedule, input.today); // overdue from a phase long over: due again from now
    if (phase.from != first) {
        // After a washout (or an overdue one) the dose is due on the first day on again.
        series.anchor = phase.from;
        first = first_on_or_after(series, phase.from);
    }
    if (!first.isValid() || (phase.until.isValid() && first > phase.until))
        return events;

    const QString person = text(schedule, "person_name");
    QString peptide = text(schedule, "peptide_name");
    if (peptide.trimmed().isEmpty())
        peptide = QStringLiteral("Dose");
    QString rhythm;
    if (!series.weekdays.isEmpty()) {
        QStringList codes;
        for (int day = 1; day <= 7; ++day)
            if (series.weekdays.contains(day))
                codes.append(ICAL_DAYS.at(day - 1));
        rhythm = QStringLiteral("FREQ=WEEKLY;BYDAY=") + codes.join(QLatin1Char(','));
    } else {
        rhythm = QStringLiteral("FREQ=DAILY;INTERVAL=%1").arg(series.interval);
    }
    const bool fasting = formats::safe_float(schedule.value(QStringLiteral("fasting_required"))) != 0.0;
    const qint64 id = schedule.value(QStringLiteral("id")).toLongLong();
    const QList<Slot> times = slots_of(schedule);
    const QTimeZone& zone = input.zone;

    for (const Segment& segment : dose_segments(schedule, steps)) {
        const QDate from = segment.from.isValid() ? std::max(segment.from, first) : first;
        QDate until = segment.until;
        if (phase.until.isValid() && (!until.isValid() || phase.until < until))
            until = phase.until;
        // Wholly past: nothing left to remind of (and a past dose may be guessed wrong).
        if (until.isValid() && until < input.today)
            continue;
        const QDate start = first_on_or_after(series, from);
        if (!start.isValid() || (until.isValid() && start > until))
            continue;

        QString rule = rhythm;
        if (until.isValid())
            rule += QStringLiteral(";UNTIL=") + utc_text(QDateTime(until, QTime(23, 59, 59), zone));
        const QString summary =
            QStringLiteral("💉 %1 %2 — %3").arg(peptide, formats::amount_text(segment.dose, segment.unit), person);
        for (int s = 0; s < times.size(); ++s) {
            const Slot& slot = times.at(s);
            QStringList about;
            about.append(format_schedule_days(schedule.value(QStringLiteral("schedule_days")),
                                              schedule.value(QStringLiteral("frequency_days"))));
            if (slot.timed)
                about.append(QStringLiteral("Time: ") + formats::time_of_day_text(slot.time));
            else if (slot.written.isEmpty())
                about.append(QStringLiteral("No time of day set: shown at ") + formats::time_of_day_text(slot.time));
            else
                about.append(
                    QStringLiteral("Time: %1 (shown at %2)").arg(slot.written, formats::time_of_day_text(slot.time)));
            if (fasting)
                about.append(QStringLiteral("Fasting"));
            if (!segment.note.isEmpty())
                about.append(segment.note);
            QString description = about.join(QStringLiteral(" • "));
            if (phase.until.isValid() && until == phase.until)
                description += QStringLiteral("\nThe on-phase ends here; the next one appears when the calendar is "
                                              "exported again (or the file is kept up to date).");

            Event event;
            event.schedule_id = id;
            event.slot_index = s;
            event.start = start;
            event.uid =
                QStringLiteral("tressvane-schedule-%1-slot-%2%3@%4").arg(id).arg(slot.key, segment.key, input.identity);
            event.lines = {
                QStringLiteral("BEGIN:VEVENT"),
                QStringLiteral("UID:") + event.uid,
                QStringLiteral("DTSTART;TZID=") + param_value(zone_id) + QLatin1Char(':') +
                    wall_text(QDateTime(start, slot.time, Qt::UTC)),
                QStringLiteral("DURATION:PT%1M").arg(CALENDAR_EVENT_MINUTES),
                QStringLiteral("RRULE:") + rule,
                QStringLiteral("SUMMARY:") + ical_text(summary),
                QStringLiteral("DESCRIPTION:") + ical_text(description),
                // A dose takes a moment: it should not mark the day busy.
                QStringLiteral("TRANSP:TRANSPARENT"),
                QStringLiteral("BEGIN:VALARM"),
                QStringLiteral("ACTION:DISPLAY"),
                QStringLiteral("DESCRIPTION:") + ical_text(summary),
                input.lead_minutes > 0 ? QStringLiteral("TRIGGER:-PT%1M").arg(input.lead_minutes)
                                       : QStringLiteral("TRIGGER:PT0M"),
                QStringLiteral("END:VALARM"),
                QStringLiteral("END:VEVENT"),
            };
            events.append(event);
        }
    }
    return events;
}

} // namespace

QString ical_text(const QString& value) {
    QString out;
    out.reserve(value.size() + 8);
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        if (c == QLatin1Char('\\') || c == QLatin1Char(';') || c == QLatin1Char(',')) {
            out += QLatin1Char('\\');
            out += c;
        } else if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            if (c == QLatin1Char('\r') && i + 1 < value.size() && value.at(i + 1) == QLatin1Char('\n'))
                ++i;
            out += QStringLiteral("\\n");
        } else if (c == QLatin1Char('\t') || c.unicode() >= 0x20) {
            if (c.unicode() != 0x7f)
                out += c;
        }
    }
    return out;
}

QByteArray ical_line(const QString& line) {
    const QByteArray bytes = line.toUtf8();
    QByteArray out;
    out.reserve(bytes.size() + bytes.size() / 70 * 3 + 2);
    qsizetype at = 0;
    qsizetype room = 75; // the first line holds 75 octets, each continuation a blank and 74
    while (bytes.size() - at > room) {
        qsizetype cut = at + room;
        // Never between the bytes of one character: back up to its first byte.
        while (cut > at && (static_cast<unsigned char>(bytes.at(cut)) & 0xC0) == 0x80)
            --cut;
        out += bytes.mid(at, cut - at);
        out += "\r\n ";
        at = cut;
        room = 74;
    }
    out += bytes.mid(at);
    out += "\r\n";
    return out;
}

QString calendar_zone_id(const QTimeZone& zone) {
    const QString id = zone.isValid() ? QString::fromUtf8(zone.id()) : QString();
    return id.isEmpty() ? QStringLiteral("UTC") : id;
}

QStringList vtimezone_lines(const QTimeZone& given, int first_year, int last_year) {
    const QTimeZone zone = given.isValid() ? given : QTimeZone::utc();
    QStringList lines{QStringLiteral("BEGIN:VTIMEZONE"), QStringLiteral("TZID:") + calendar_zone_id(zone)};
    const QDateTime from(QDate(first_year, 1, 1), QTime(0, 0), Qt::UTC);
    const QDateTime to(QDate(last_year, 12, 31), QTime(23, 59, 59), Qt::UTC);

    QList<Onset> onsets;
    if (zone.hasTransitions()) {
        for (const QTimeZone::OffsetData& change : zone.transitions(from, to)) {
            Onset onset;
            onset.utc = change.atUtc;
            onset.from = zone.offsetFromUtc(change.atUtc.addSecs(-1));
            onset.to = change.offsetFromUtc;
            onset.wall = change.atUtc.toUTC().addSecs(onset.from);
            onset.daylight = change.daylightTimeOffset != 0;
            onset.name = change.abbreviation;
            onsets.append(onset);
        }
    }
    if (onsets.isEmpty()) {
        // No changes in these years (UTC, a fixed zone, a zone without summer time).
        const int offset = zone.offsetFromUtc(to);
        lines += observance(false, QDateTime(QDate(1970, 1, 1), QTime(0, 0), Qt::UTC), offset, offset,
                            zone.abbreviation(to), {});
        lines.append(QStringLiteral("END:VTIMEZONE"));
        return lines;
    }
    // What is in force at the start of the years covered, so every event finds an observance.
    const int before = zone.offsetFromUtc(from);
    lines += observance(zone.isDaylightTime(from), from.addSecs(before), before, before, zone.abbreviation(from), {});

    // Onsets of one kind (summer or standard time, offsets, name) in one observance each.
    QList<QList<Onset>> groups;
    for (const Onset& onset : std::as_const(onsets)) {
        auto same = std::find_if(groups.begin(), groups.end(), [&](const QList<Onset>& group) {
            const Onset& o = group.first();
            return o.daylight == onset.daylight && o.from == onset.from && o.to == onset.to && o.name == onset.name;
        });
        if (same == groups.end())
            groups.append({onset});
        else
            same->append(onset);
    }
    for (const QList<Onset>& group : std::as_const(groups)) {
        const Onset& first = group.first();
        QStringList extra;
        if (const std::optional<QString> rule = yearly_rule(group)) {
            // Still changing this way in the last year covered: the rule goes on.
            if (group.last().wall.date().year() >= last_year)
                extra.append(QStringLiteral("RRULE:") + *rule);
            else
                extra.append(QStringLiteral("RRULE:") + *rule + QStringLiteral(";UNTIL=") + utc_text(group.last().utc));
        } else {
            for (int i = 1; i < group.size(); ++i)
                extra.append(QStringLiteral("RDATE:") + wall_text(group.at(i).wall));
        }
        lines += observance(first.daylight, first.wall, first.from, first.to, first.name, extra);
    }
    lines.append(QStringLiteral("END:VTIMEZONE"));
    return lines;
}

CalendarOutput build_calendar(const CalendarInput& input) {
    const QTimeZone zone = input.zone.isValid() ? input.zone : QTimeZone::utc();
    const QString zone_id = calendar_zone_id(zone);
    CalendarInput in = input;
    in.zone = zone;

    QList<Event> events;
    for (const db::Record& schedule : input.schedules)
        events +=
            events_of(schedule, input.steps.value(schedule.value(QStringLiteral("id")).toLongLong()), in, zone_id);
    // In a fixed order (not the store's, which follows next dose dates), so
    // that a file changes only where an event does.
    std::stable_sort(events.begin(), events.end(), [](const Event& a, const Event& b) {
        if (a.schedule_id != b.schedule_id)
            return a.schedule_id < b.schedule_id;
        if (a.slot_index != b.slot_index)
            return a.slot_index < b.slot_index;
        return a.start < b.start;
    });

    int first_year = input.today.year();
    for (const Event& event : std::as_const(events))
        first_year = std::min(first_year, event.start.year());
    first_year = std::max(first_year, input.today.year() - 20);

    CalendarOutput out;
    out.revisions = input.revisions;
    QByteArray& file = out.text;
    const auto add = [&file](const QString& line) { file += ical_line(line); };
    add(QStringLiteral("BEGIN:VCALENDAR"));
    add(QStringLiteral("VERSION:2.0"));
    add(QStringLiteral("PRODID:-//%1//Dose schedules//EN").arg(tvx::APP_NAME));
    add(QStringLiteral("CALSCALE:GREGORIAN"));
    add(QStringLiteral("METHOD:PUBLISH"));
    add(QStringLiteral("X-WR-CALNAME:") + ical_text(QStringLiteral("Tressvane schedules")));
    for (const QString& line : vtimezone_lines(zone, first_year - 1, input.today.year() + 5))
        add(line);

    const QString stamp = QStringLiteral("DTSTAMP:") + utc_text(input.stamp);
    for (const Event& event : std::as_const(events)) {
        // A changed event gets the next SEQUENCE, so a calendar that imports
        // the file again takes it as the newer version.
        const QByteArray hash =
            QCryptographicHash::hash(event.lines.join(QLatin1Char('\n')).toUtf8(), QCryptographicHash::Sha256).toHex();
        EventRevision revision{hash, 0};
        if (const auto known = input.revisions.constFind(event.uid); known != input.revisions.constEnd())
            revision.sequence = known->hash == hash ? known->sequence : known->sequence + 1;
        out.revisions.insert(event.uid, revision);

        for (int i = 0; i < event.lines.size(); ++i) {
            add(event.lines.at(i));
            if (i == 1) {
                add(stamp);
                add(QStringLiteral("SEQUENCE:%1").arg(revision.sequence));
            }
        }
        ++out.events;
    }
    add(QStringLiteral("END:VCALENDAR"));
    return out;
}

bool same_calendar(const QByteArray& a, const QByteArray& b) {
    const auto without_stamps = [](const QByteArray& text) {
        QList<QByteArray> lines = text.split('\n');
        lines.removeIf([](const QByteArray& line) { return line.startsWith("DTSTAMP:"); });
        return lines;
    };
    return without_stamps(a) == without_stamps(b);
}

} // namespace rules
