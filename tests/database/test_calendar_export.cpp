/*
 * Checks the iCalendar text that the rules code builds from dose schedules. A small reader turns
 * the file back into a tree of components, so most tests compare what a calendar program would
 * find there instead of matching raw bytes. Fixture functions build the schedules and the rest of
 * the input in memory with a fixed day, stamp and zone; a few tests go through the database and
 * the export to a file instead. Escaping, line folding and the time zone block are also tested on
 * their own, and a last test has Python's icalendar module read the same file and compares the two
 * readings.
 */
#include "support/test_support.h"

#include "clock.h"
#include "rules/calendar_export.h"
#include "rules/dose_reminders.h"

#include <QProcess>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QtTest>

using rules::CalendarInput;

namespace {

// --- A small iCalendar reader: unfolds, splits name, parameters and value ------

struct Property {
    QString name;
    QMap<QString, QString> params;
    // Kept raw, with its backslash escapes still in place. Tests that compare readable text pass
    // it through unescaped() first; tests of the escaping compare it as it stands.
    QString value;
};

struct Component {
    QString name;
    QList<Property> properties;
    QList<Component> children;

    // The first property of that name wins, and a missing one gives an empty string. Callers use
    // this to test for absence, so a property written with an empty value looks the same as one
    // left out.
    QString value(const QString& property) const {
        for (const Property& p : properties)
            if (p.name == property)
                return p.value;
        return {};
    }
    QString param(const QString& property, const QString& key) const {
        for (const Property& p : properties)
            if (p.name == property)
                return p.params.value(key);
        return {};
    }
    // Looks at direct children only. Alarms therefore have to be asked of their event, not of the
    // calendar, while events and time zones are found on the calendar itself.
    QList<Component> all(const QString& kind) const {
        QList<Component> found;
        for (const Component& child : children)
            if (child.name == kind)
                found.append(child);
        return found;
    }
};

// The logical lines: CRLF split, a line beginning with a blank continues the one before.
QStringList unfolded_lines(const QByteArray& file) {
    QStringList lines;
    QByteArray current;
    // Tells whether current holds a line that a continuation may still extend. It keeps a
    // blank-led first line from being joined to nothing, and keeps an empty file from yielding one
    // empty line.
    bool open = false;
    for (const QByteArray& physical : file.split('\n')) {
        // The final CRLF leaves an empty piece after the last split, which is not a line.
        if (physical.isEmpty())
            continue;
        QByteArray line = physical;
        // Drops the last byte without looking at it, so the input must use CRLF throughout; with a
        // bare LF this would eat a real character. The whole-file test checks the line ends
        // separately.
        line.chop(1); // the CR
        if (line.startsWith(' ') && open) {
            // Only the one blank that marks the fold is removed; further blanks belong to the
            // text. Joining happens on bytes and decoding comes afterwards, so a character cut in
            // two by a fold would still read correctly here. That is why folds_at_75_octets
            // decodes each physical line by itself.
            current += line.mid(1);
            continue;
        }
        if (open)
            lines.append(QString::fromUtf8(current));
        current = line;
        open = true;
    }
    if (open)
        lines.append(QString::fromUtf8(current));
    return lines;
}

// Splits at the first colon outside double quotes, since a quoted parameter may contain one.
// "DTSTART;TZID=Europe/Berlin:20260302T080000" gives the name DTSTART, the parameter TZID with
// Europe/Berlin, and the value 20260302T080000. Without a colon, left(-1) and mid(0) both return
// the whole line, so the text turns up in the name and in the value.
Property parse_line(const QString& line) {
    Property property;
    bool quoted = false;
    qsizetype colon = -1;
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (line.at(i) == QLatin1Char('"'))
            quoted = !quoted;
        else if (line.at(i) == QLatin1Char(':') && !quoted) {
            colon = i;
            break;
        }
    }
    const QStringList head = line.left(colon).split(QLatin1Char(';'));
    property.name = head.first();
    for (qsizetype i = 1; i < head.size(); ++i)
        property.params.insert(head.at(i).section(QLatin1Char('='), 0, 0), head.at(i).section(QLatin1Char('='), 1));
    property.value = line.mid(colon + 1);
    return property;
}

// The whole file as a component tree; a BEGIN without its END fails the test.
Component read_calendar(const QByteArray& file) {
    // The nameless component at the bottom collects the top-level ones, so last() is valid even
    // before the first BEGIN.
    QList<Component> stack{Component{}};
    for (const QString& line : unfolded_lines(file)) {
        const Property p = parse_line(line);
        if (p.name == QLatin1String("BEGIN")) {
            stack.append(Component{p.value, {}, {}});
        } else if (p.name == QLatin1String("END")) {
            // An END must name the innermost open component, and the root may not be closed. The
            // empty component returned on a mismatch has no children, so a test that expects
            // events then fails on their count.
            if (stack.size() < 2 || stack.last().name != p.value) {
                qWarning("unbalanced END:%s", qPrintable(p.value));
                return {};
            }
            // The finished component must leave the stack first; only then is last() its parent,
            // which takes it as a child.
            const Component done = stack.takeLast();
            stack.last().children.append(done);
        } else {
            stack.last().properties.append(p);
        }
    }
    // Just the root may be left, holding exactly one top-level component. A missing END leaves
    // more on the stack, and an empty file leaves the root without a child; both give the empty
    // component.
    if (stack.size() != 1 || stack.first().children.size() != 1)
        return {};
    return stack.first().children.first();
}

// Undoes the escaping in one pass, taking each backslash together with the character after it. For
// the three characters backslash, backslash, n this gives a backslash and an n. Replacing the
// sequences one kind after another could take the last two for a line break. A lone backslash at
// the end is kept.
QString unescaped(const QString& value) {
    QString out;
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value.at(i) == QLatin1Char('\\') && i + 1 < value.size()) {
            const QChar next = value.at(++i);
            out += (next == QLatin1Char('n') || next == QLatin1Char('N')) ? QChar(QLatin1Char('\n')) : next;
        } else {
            out += value.at(i);
        }
    }
    return out;
}

// --- Fixture -------------------------------------------------------------------

db::Record schedule(const db::Record& overrides = {}) {
    // The base row is a daily 250 mcg dose at 8:00 AM, due on Monday 2026-03-02, without a washout
    // or titration steps. Many expected values rest on it, such as T080000, slot-0800 and "BPC-157
    // 250 mcg", so a change here reaches most tests.
    db::Record row{{QStringLiteral("id"), qlonglong(12)},
                   {QStringLiteral("person_name"), QStringLiteral("Ana")},
                   {QStringLiteral("peptide_name"), QStringLiteral("BPC-157")},
                   {QStringLiteral("dose_amount"), 250.0},
                   {QStringLiteral("dose_unit"), QStringLiteral("mcg")},
                   {QStringLiteral("frequency_days"), qlonglong(1)},
                   {QStringLiteral("next_dose_date"), QStringLiteral("2026-03-02")},
                   {QStringLiteral("dose_time"), QStringLiteral("8:00 AM")},
                   {QStringLiteral("schedule_days"), QString()},
                   {QStringLiteral("cycle_on_weeks"), qlonglong(0)},
                   {QStringLiteral("washout_weeks"), qlonglong(0)},
                   {QStringLiteral("cycle_start_date"), QStringLiteral("2026-03-02")},
                   {QStringLiteral("is_active"), qlonglong(1)},
                   {QStringLiteral("fasting_required"), qlonglong(0)}};
    // An override replaces the base value of the same key, and a key the base lacks is added. A
    // misspelt key therefore leaves the base value in force without an error.
    for (auto it = overrides.begin(); it != overrides.end(); ++it)
        row.insert(it.key(), it.value());
    return row;
}

// Fills the input by hand, so the result depends on neither the database nor the clock. Each field
// that a test checks has a known source: the identity becomes the part of the UID after the @, and
// the stamp of 07:00 UTC becomes DTSTAMP.
CalendarInput input_of(const db::Records& schedules, const QString& today = QStringLiteral("2026-03-02")) {
    CalendarInput input;
    input.schedules = schedules;
    input.identity = QStringLiteral("db-1");
    input.lead_minutes = 10;
    input.today = QDate::fromString(today, Qt::ISODate);
    input.stamp = QDateTime(input.today, QTime(7, 0), Qt::UTC);
    input.zone = QTimeZone("Europe/Berlin");
    return input;
}

// Goes through the finished text and not through any intermediate result, so folding, escaping and
// nesting are exercised by every test that calls this.
QList<Component> events_of(const CalendarInput& input) {
    return read_calendar(rules::build_calendar(input).text).all(QStringLiteral("VEVENT"));
}

// Finds one part of the RRULE by its key; for "FREQ=DAILY;INTERVAL=3" the part INTERVAL gives 3.
// An empty result means the part, or the whole rule, is absent, which is how the tests recognise a
// series without an end.
QString rule_part(const Component& event, const QString& part) {
    for (const QString& piece : event.value(QStringLiteral("RRULE")).split(QLatin1Char(';')))
        if (piece.section(QLatin1Char('='), 0, 0) == part)
            return piece.section(QLatin1Char('='), 1);
    return {};
}

// The RRULE's parts in name order (readers write them in orders of their own).
QString sorted_rule(const Component& event) {
    // Must order the parts as the Python script does with sorted(), because the two strings are
    // compared whole.
    QStringList parts = event.value(QStringLiteral("RRULE")).split(QLatin1Char(';'));
    parts.sort();
    return parts.join(QLatin1Char(';'));
}

// The python3 that has icalendar (the Debian one may sit behind a version manager's shim).
QString python_with_icalendar() {
    for (const QString& candidate : {QStringLiteral("python3"), QStringLiteral("/usr/bin/python3")}) {
        // Runs the import itself, since an interpreter that starts may still lack the module.
        // waitForFinished() returns false both when the program can't be started and when 20
        // seconds pass, and in either case the next candidate is tried.
        QProcess probe;
        probe.start(candidate, {QStringLiteral("-c"), QStringLiteral("import icalendar")});
        if (probe.waitForFinished(20000) && probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0)
            return candidate;
    }
    return {};
}

// Prints each event as "EV|uid|dtstart|rrule|summary|trigger seconds" and the
// VTIMEZONE's offset at each UTC instant given as "OFF|instant|seconds".
const char* PYTHON_READER = R"(
import sys, datetime, icalendar
cal = icalendar.Calendar.from_ical(open(sys.argv[1], 'rb').read())
out = []
for tz in cal.walk('VTIMEZONE'):
    zone = tz.to_tz()
    for iso in sys.argv[2:]:
        t = datetime.datetime.strptime(iso, '%Y-%m-%dT%H:%M:%S').replace(tzinfo=datetime.timezone.utc)
        out.append('OFF|%s|%d' % (iso, int(t.astimezone(zone).utcoffset().total_seconds())))
for ev in cal.walk('VEVENT'):
    alarm = ev.walk('VALARM')[0]
    out.append('EV|%s|%s|%s|%s|%d' % (ev['UID'], ev.decoded('DTSTART').strftime('%Y%m%dT%H%M%S'),
        ';'.join(sorted(ev['RRULE'].to_ical().decode().split(';'))), str(ev['SUMMARY']), int(alarm.decoded('TRIGGER').total_seconds())))
sys.stdout.buffer.write(('\n'.join(out) + '\n').encode('utf-8'))
)";

} // namespace

// Qt Test runs each private slot as a test, feeding it the rows of the slot with the same name
// plus _data where there is one. The names in QFETCH must match those given to addColumn.
class TestCalendarExport : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { tvx_test::init_test_environment(); }
    // Runs before each data row, not just once per test function, so no row sees schedules or
    // settings stored by an earlier one, and each starts at 08:30 on the fixture's day.
    void init() {
        tvx_test::reset_database();
        tvx::pin_clock(QDateTime(QDate(2026, 3, 2), QTime(8, 30)));
    }
    // Qt Test calls this even after a failed check has left the test function early, so the pinned
    // clock is dealt with here and not at the end of each test.
    void cleanup() { tvx::pin_clock(QDateTime()); }

    // Rows with weekdays expect a weekly rule, and their interval of 1 leaves no trace in it; rows
    // without weekdays expect a daily rule carrying the interval.
    void repeats_as_the_schedule_does_data() {
        QTest::addColumn<QString>("days");
        QTest::addColumn<QVariant>("interval");
        QTest::addColumn<QString>("next");
        QTest::addColumn<QString>("rrule");
        QTest::addColumn<QString>("dtstart");
        QTest::newRow("weekdays") << "MON,WED,FRI" << QVariant(1) << "2026-03-02"
                                  << "FREQ=WEEKLY;BYDAY=MO,WE,FR"
                                  << "20260302T080000";
        // DTSTART must be an occurrence itself, or calendars count a stray first one.
        QTest::newRow("weekdays, next date on a day off") << "MON,WED,FRI" << QVariant(1) << "2026-03-03"
                                                          << "FREQ=WEEKLY;BYDAY=MO,WE,FR"
                                                          << "20260304T080000";
        // Tests order and start together. 2026-03-03 is a Tuesday, so the first listed day from
        // there on is Sunday the 8th, while BYDAY still puts MO before SU.
        QTest::newRow("weekdays in Monday-first order") << "SUN,MON" << QVariant(1) << "2026-03-03"
                                                        << "FREQ=WEEKLY;BYDAY=MO,SU"
                                                        << "20260308T080000";
        QTest::newRow("every 3 days") << "" << QVariant(3) << "2026-03-06"
                                      << "FREQ=DAILY;INTERVAL=3"
                                      << "20260306T080000";
        QTest::newRow("every day") << "" << QVariant(1) << "2026-03-02"
                                   << "FREQ=DAILY;INTERVAL=1"
                                   << "20260302T080000";
        // An interval of 0 would be no valid repetition in an RRULE, so the rule must carry at
        // least 1.
        QTest::newRow("interval 0 counts as 1") << "" << QVariant(0) << "2026-03-02"
                                                << "FREQ=DAILY;INTERVAL=1"
                                                << "20260302T080000";
    }
    void repeats_as_the_schedule_does() {
        QFETCH(QString, days);
        QFETCH(QVariant, interval);
        QFETCH(QString, next);
        QFETCH(QString, rrule);
        QFETCH(QString, dtstart);
        const QList<Component> events = events_of(input_of({schedule({{QStringLiteral("schedule_days"), days},
                                                                      {QStringLiteral("frequency_days"), interval},
                                                                      {QStringLiteral("next_dose_date"), next}})}));
        QCOMPARE(events.size(), 1);
        QCOMPARE(events[0].value(QStringLiteral("RRULE")), rrule);
        QCOMPARE(events[0].value(QStringLiteral("DTSTART")), dtstart);
        // DTSTART is written as local time without a trailing Z, so it only names an instant
        // together with this zone.
        QCOMPARE(events[0].param(QStringLiteral("DTSTART"), QStringLiteral("TZID")), QStringLiteral("Europe/Berlin"));
        QCOMPARE(unescaped(events[0].value(QStringLiteral("SUMMARY"))), QStringLiteral("💉 BPC-157 250 mcg — Ana"));
        QCOMPARE(events[0].value(QStringLiteral("DURATION")), QStringLiteral("PT15M"));
        // Comes from the stamp that input_of() sets, 07:00 UTC, and not from the clock pinned at
        // 08:30.
        QCOMPARE(events[0].value(QStringLiteral("DTSTAMP")), QStringLiteral("20260302T070000Z"));
    }

    // A schedule yields one event for each distinct time in its dose_time list. The slot is part
    // of the UID, so events of one schedule stay apart. In the first schedule four entries give
    // three events, because 8:00 AM and 08:00 share slot 0800.
    void one_event_per_time_slot() {
        const QList<Component> events = events_of(
            input_of({schedule({{QStringLiteral("dose_time"), QStringLiteral("8:00 AM, 8:00 PM, 08:00, Bedtime")}}),
                      schedule({{QStringLiteral("id"), qlonglong(13)}, {QStringLiteral("dose_time"), QString()}})}));
        QStringList seen;
        for (const Component& event : events)
            seen.append(event.value(QStringLiteral("UID")) + QLatin1Char(' ') + event.value(QStringLiteral("DTSTART")));
        // "08:00" is the 8:00 AM dose again; a time no reader knows, and no
        // time at all, are shown at the desktop reminder's hour.
        QCOMPARE(seen, QStringList({
                           QStringLiteral("tressvane-schedule-12-slot-0800@db-1 20260302T080000"),
                           QStringLiteral("tressvane-schedule-12-slot-2000@db-1 20260302T200000"),
                           QStringLiteral("tressvane-schedule-12-slot-bedtime@db-1 20260302T090000"),
                           QStringLiteral("tressvane-schedule-13-slot-none@db-1 20260302T090000"),
                       }));
    }

    // Calendar programs match a re-imported event by its UID and use SEQUENCE to tell which
    // version is newer. This test exports to the same path four times and follows both values
    // through an unchanged and a changed schedule.
    void uids_and_sequences_hold_across_exports() {
        const qint64 person = db::add_person(QStringLiteral("Ana")).value(QStringLiteral("id")).toLongLong();
        const qint64 id = tvx_test::add_test_schedule(
            {{QStringLiteral("person_id"), person}, {QStringLiteral("peptide_id"), tvx_test::peptide_id("BPC-157")}},
            {{QStringLiteral("dose_time"), QStringLiteral("8:00 AM, 8:00 PM")}});
        QVERIFY(id > 0);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("cal.ics"));
        // Reads the file afresh on each call and returns one "UID#SEQUENCE" entry per event in
        // file order, so comparing two lists checks identity, version and order at once.
        const auto uids_and_sequences = [&] {
            QFile file(path);
            // QVERIFY leaves its function with a plain return, which doesn't compile in a lambda
            // returning a list. The inner lambda returns nothing, so it can hold the check. If
            // opening fails, the failure is recorded and the read that follows yields an empty
            // list.
            [&] { QVERIFY(file.open(QIODevice::ReadOnly)); }();
            QStringList out;
            for (const Component& event : read_calendar(file.readAll()).all(QStringLiteral("VEVENT")))
                out.append(event.value(QStringLiteral("UID")) + QLatin1Char('#') +
                           event.value(QStringLiteral("SEQUENCE")));
            return out;
        };
        QVERIFY(rules::export_calendar(path));
        const QStringList first = uids_and_sequences();
        QCOMPARE(first.size(), 2);
        QVERIFY(first[0] != first[1]);
        QVERIFY(first[0].startsWith(QStringLiteral("tressvane-schedule-%1-slot-0800@").arg(id)));
        QVERIFY(first[0].endsWith(QStringLiteral("#0")));

        // Later, nothing changed: the same UIDs and SEQUENCE; the file is left alone.
        tvx::pin_clock(QDateTime(QDate(2026, 3, 2), QTime(9, 45)));
        // With true as second argument an unchanged calendar isn't written and the call returns
        // false. The next call, without that argument, does export and must still give the same
        // UIDs and numbers.
        QVERIFY(!rules::export_calendar(path, true));
        QVERIFY(rules::export_calendar(path));
        QCOMPARE(uids_and_sequences(), first);

        // A changed dose: the same UIDs with the next SEQUENCE, so an import updates.
        db::Record changed = tvx_test::query(QStringLiteral("SELECT * FROM schedules WHERE id = ?"), {id}).value(0);
        // Starts from the complete stored row and alters one value, so the dose is the only
        // difference the export can react to.
        changed.insert(QStringLiteral("dose_amount"), 300.0);
        db::update_schedule(id, changed);
        QVERIFY(rules::export_calendar(path, true));
        QStringList bumped = first;
        // Both entries are expected to move from 0 to 1, since the morning and the evening event
        // carry the same changed dose.
        for (QString& entry : bumped)
            entry.replace(QStringLiteral("#0"), QStringLiteral("#1"));
        QCOMPARE(uids_and_sequences(), bumped);
    }

    void alarm_at_the_reminder_lead_data() {
        QTest::addColumn<QString>("lead");
        QTest::addColumn<QString>("trigger");
        QTest::newRow("15 minutes") << "15"
                                    << "-PT15M";
        QTest::newRow("30 minutes") << "30"
                                    << "-PT30M";
        QTest::newRow("at the time") << "0"
                                     << "PT0M";
        // Unlike 15 or 30, a stored 7 isn't passed on as -PT7M; it gives an alarm at the dose time
        // itself.
        QTest::newRow("a lead the app does not offer") << "7"
                                                       << "PT0M";
    }
    void alarm_at_the_reminder_lead() {
        QFETCH(QString, lead);
        QFETCH(QString, trigger);
        db::set_app_setting(rules::DOSE_REMINDER_LEAD_SETTING, lead);
        // The lead has to travel from the stored setting through read_calendar_input(), so that
        // function is used here instead of input_of(). Only the schedules are then swapped for the
        // fixture's, which gives exactly one event to look at.
        CalendarInput input = rules::read_calendar_input();
        input.schedules = {schedule()};
        const QList<Component> events = events_of(input);
        QCOMPARE(events.size(), 1);
        const QList<Component> alarms = events[0].all(QStringLiteral("VALARM"));
        QCOMPARE(alarms.size(), 1);
        QCOMPARE(alarms[0].value(QStringLiteral("ACTION")), QStringLiteral("DISPLAY"));
        QCOMPARE(alarms[0].value(QStringLiteral("TRIGGER")), trigger);
        // A display alarm needs a description to show, so the property must be there and hold
        // text; the wording is left open.
        QVERIFY(!alarms[0].value(QStringLiteral("DESCRIPTION")).isEmpty());
    }

    // The expected UNTIL is the last second of the on-phase in local time, written in UTC. The
    // first phase ends on day 55, 2026-02-25, and 23:59:59 in Berlin is then 22:59:59Z. The second
    // runs from day 84, 2026-03-26, to day 139, 2026-05-20, when summer time makes it 21:59:59Z.
    void washout_ends_the_series_data() {
        QTest::addColumn<QString>("days");
        QTest::addColumn<QString>("next");
        QTest::addColumn<QString>("today");
        QTest::addColumn<QString>("dtstart");
        QTest::addColumn<QString>("until");
        // 8 weeks on, 4 off from 2026-01-01: days 0–55 on, 56–83 washout.
        QTest::newRow("inside an on-phase") << ""
                                            << "2026-02-10"
                                            << "2026-02-10"
                                            << "20260210T080000"
                                            << "20260225T225959Z";
        // The dose at 08:00 still lies before the end of the same day, so one occurrence is left.
        // A limit at the start of that day would lose it.
        QTest::newRow("on its last day") << ""
                                         << "2026-02-25"
                                         << "2026-02-25"
                                         << "20260225T080000"
                                         << "20260225T225959Z";
        // In washout: the next on-phase (summer time by then, so UTC+2).
        QTest::newRow("in washout") << ""
                                    << "2026-03-01"
                                    << "2026-03-01"
                                    << "20260326T080000"
                                    << "20260520T215959Z";
        // The next on-phase starts on Thursday 2026-03-26, but the schedule only knows Mondays, so
        // the series starts on the 30th. The end stays that of the phase.
        QTest::newRow("weekdays in washout") << "MON"
                                             << "2026-03-02"
                                             << "2026-03-01"
                                             << "20260330T080000"
                                             << "20260520T215959Z";
        // Overdue from a phase that is over: due again on the first day on.
        QTest::newRow("overdue from a past phase") << ""
                                                   << "2026-02-20"
                                                   << "2026-04-01"
                                                   << "20260401T080000"
                                                   << "20260520T215959Z";
    }
    void washout_ends_the_series() {
        QFETCH(QString, days);
        QFETCH(QString, next);
        QFETCH(QString, today);
        QFETCH(QString, dtstart);
        QFETCH(QString, until);
        // The day is passed along with the next dose date because the start depends on both: in
        // the overdue row the stored date is 2026-02-20, yet the series starts on the given day,
        // 2026-04-01.
        const QList<Component> events =
            events_of(input_of({schedule({{QStringLiteral("cycle_start_date"), QStringLiteral("2026-01-01")},
                                          {QStringLiteral("cycle_on_weeks"), qlonglong(8)},
                                          {QStringLiteral("washout_weeks"), qlonglong(4)},
                                          {QStringLiteral("schedule_days"), days},
                                          {QStringLiteral("next_dose_date"), next}})},
                               today));
        QCOMPARE(events.size(), 1);
        QCOMPARE(events[0].value(QStringLiteral("DTSTART")), dtstart);
        QCOMPARE(rule_part(events[0], QStringLiteral("UNTIL")), until);
    }

    // Weeks on without weeks off make no cycle to break the series, so the rule must have no UNTIL
    // at all.
    void without_washout_the_series_runs_on() {
        const QList<Component> events = events_of(input_of({schedule(
            {{QStringLiteral("cycle_on_weeks"), qlonglong(8)}, {QStringLiteral("washout_weeks"), qlonglong(0)}})}));
        QCOMPARE(events.size(), 1);
        QCOMPARE(rule_part(events[0], QStringLiteral("UNTIL")), QString());
    }

    // The weeks count from the cycle start, so week 3 begins on day 14, 2026-01-15, and week 5 on
    // day 28, 2026-01-29. The first event starts on the 10th because that is the next dose date.
    // With 3 weeks on, the phase ends on day 20, 2026-01-21, which cuts the 500 mcg step a week
    // short.
    void titration_gives_an_event_per_step_data() {
        QTest::addColumn<int>("on");
        QTest::addColumn<int>("off");
        QTest::addColumn<QStringList>("expected"); // uid suffix, dtstart, until, summary dose
        // Steps from 2026-01-01: week 1 250 mcg, weeks 3–4 500 mcg, week 5 1 mg.
        // Week 1's dose stays in force through week 2 (until the next step starts).
        QTest::newRow("no washout") << 0 << 0
                                    << QStringList{
                                           QStringLiteral("week-1 20260110T080000 20260114T225959Z 250 mcg"),
                                           QStringLiteral("week-3 20260115T080000 20260128T225959Z 500 mcg"),
                                           QStringLiteral("week-5 20260129T080000 - 1 mg"),
                                       };
        // 3 weeks on: the series ends with the on-phase, and week 5 waits for a later export.
        QTest::newRow("washout after 3 weeks") << 3 << 1
                                               << QStringList{
                                                      QStringLiteral("week-1 20260110T080000 20260114T225959Z 250 mcg"),
                                                      QStringLiteral("week-3 20260115T080000 20260121T225959Z 500 mcg"),
                                                  };
    }
    void titration_gives_an_event_per_step() {
        QFETCH(int, on);
        QFETCH(int, off);
        QFETCH(QStringList, expected);
        CalendarInput input = input_of({schedule({{QStringLiteral("cycle_start_date"), QStringLiteral("2026-01-01")},
                                                  {QStringLiteral("next_dose_date"), QStringLiteral("2026-01-10")},
                                                  {QStringLiteral("cycle_on_weeks"), qlonglong(on)},
                                                  {QStringLiteral("washout_weeks"), qlonglong(off)}})},
                                       QStringLiteral("2026-01-10"));
        // Builds one titration row. A last week of 0, as in the 1 mg step, stands for a step
        // without an end; its series is expected to have no UNTIL unless a washout sets one.
        const auto step = [](int first, int last, double dose, const char* unit) {
            return db::Record{{QStringLiteral("weeks_from_start"), qlonglong(first)},
                              {QStringLiteral("week_end"), qlonglong(last)},
                              {QStringLiteral("dose_amount"), dose},
                              {QStringLiteral("dose_unit"), QString::fromLatin1(unit)}};
        };
        // The key must be the id of the fixture's schedule, 12, for the steps to be matched to it.
        input.steps.insert(12, {step(1, 1, 250, "mcg"), step(3, 4, 500, "mcg"), step(5, 0, 1, "mg")});
        QStringList seen;
        for (const Component& event : events_of(input)) {
            const QString uid = event.value(QStringLiteral("UID"));
            const QString until = rule_part(event, QStringLiteral("UNTIL"));
            // Cuts each event down to the form of the expected rows.
            // "tressvane-schedule-12-slot-0800-week-1@db-1" becomes "week-1", and "💉 BPC-157 250
            // mcg — Ana" becomes "250 mcg". A missing UNTIL is shown as a dash, so that each row
            // keeps its number of fields.
            seen.append(QStringLiteral("%1 %2 %3 %4")
                            .arg(uid.section(QLatin1Char('@'), 0, 0).section(QStringLiteral("slot-0800-"), 1),
                                 event.value(QStringLiteral("DTSTART")), until.isEmpty() ? QStringLiteral("-") : until,
                                 unescaped(event.value(QStringLiteral("SUMMARY")))
                                     .section(QStringLiteral("BPC-157 "), 1)
                                     .section(QStringLiteral(" —"), 0, 0)));
        }
        QCOMPARE(seen, expected);
    }

    void schedules_that_never_come_due_give_no_event_data() {
        QTest::addColumn<QString>("key");
        // A QVariant column lets one table hold both the numeric flag and the text values.
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<int>("events");
        // Shows that the fixture yields an event when nothing stands in the way, so the zeros
        // below are due to the one value each row changes.
        QTest::newRow("active (control)") << "is_active" << QVariant(1) << 1;
        QTest::newRow("paused") << "is_active" << QVariant(0) << 0;
        QTest::newRow("no next dose date") << "next_dose_date" << QVariant(QString()) << 0;
        QTest::newRow("next dose date unreadable") << "next_dose_date" << QVariant(QStringLiteral("soon")) << 0;
        QTest::newRow("only unknown weekday codes") << "schedule_days" << QVariant(QStringLiteral("XYZ")) << 0;
    }
    void schedules_that_never_come_due_give_no_event() {
        QFETCH(QString, key);
        QFETCH(QVariant, value);
        QFETCH(int, events);
        const rules::CalendarOutput out = rules::build_calendar(input_of({schedule({{key, value}})}));
        // The reported number must agree with the events really present in the text, so both are
        // checked against the same value.
        QCOMPARE(out.events, events);
        QCOMPARE(read_calendar(out.text).all(QStringLiteral("VEVENT")).size(), events);
    }

    // Covers the path from the database, where the two schedules differ only in being active. The
    // part of the UID after the @ is cut off, as read_calendar_input() supplies it here and not
    // input_of().
    void paused_schedules_from_the_store_are_left_out() {
        const qint64 person = db::add_person(QStringLiteral("Ana")).value(QStringLiteral("id")).toLongLong();
        const db::Record ids{{QStringLiteral("person_id"), person},
                             {QStringLiteral("peptide_id"), tvx_test::peptide_id("BPC-157")}};
        const qint64 kept = tvx_test::add_test_schedule(ids);
        const qint64 paused = tvx_test::add_test_schedule(ids);
        db::set_schedule_active(paused, false);
        QStringList uids;
        for (const Component& event : events_of(rules::read_calendar_input()))
            uids.append(event.value(QStringLiteral("UID")).section(QLatin1Char('@'), 0, 0));
        QCOMPARE(uids, QStringList{QStringLiteral("tressvane-schedule-%1-slot-0800").arg(kept)});
    }

    void escapes_text_data() {
        QTest::addColumn<QString>("raw");
        QTest::addColumn<QString>("escaped");
        QTest::newRow("comma") << "a,b"
                               << "a\\,b";
        QTest::newRow("semicolon") << "a;b"
                                   << "a\\;b";
        QTest::newRow("backslash") << "a\\b"
                                   << "a\\\\b";
        QTest::newRow("newline") << "a\nb"
                                 << "a\\nb";
        // The pair counts as one line break; handling each character for itself would give two.
        QTest::newRow("CRLF") << "a\r\nb"
                              << "a\\nb";
        QTest::newRow("lone CR") << "a\rb"
                                 << "a\\nb";
        // The input is two characters, a backslash and an n, and not a line break. Only the
        // backslash is doubled, so that reading it back doesn't produce a new line.
        QTest::newRow("backslash before n") << "\\n"
                                            << "\\\\n";
        // The literal is split because a hexadecimal escape takes every hex digit that follows, so
        // \x7fb would swallow the b.
        QTest::newRow("other control characters dropped") << QString::fromUtf8("a\x01\x7f"
                                                                               "b")
                                                          << "ab";
    }
    void escapes_text() {
        QFETCH(QString, raw);
        QFETCH(QString, escaped);
        QCOMPARE(rules::ical_text(raw), escaped);
    }

    void names_survive_the_file() {
        const QString peptide = QStringLiteral("Mix; A, B\\C");
        const QString person = QStringLiteral("Ana\nMaria");
        const QList<Component> events = events_of(
            input_of({schedule({{QStringLiteral("peptide_name"), peptide}, {QStringLiteral("person_name"), person}})}));
        QCOMPARE(events.size(), 1);
        // Compares the escaped form first and the readable form next. The first shows what is
        // written; the second shows that a reader gets back the names it started from, including
        // the line break in the person's name.
        QCOMPARE(events[0].value(QStringLiteral("SUMMARY")),
                 QStringLiteral("💉 Mix\\; A\\, B\\\\C 250 mcg — Ana\\nMaria"));
        QCOMPARE(unescaped(events[0].value(QStringLiteral("SUMMARY"))),
                 QStringLiteral("💉 %1 250 mcg — %2").arg(peptide, person));
    }

    // The limit counts octets, not characters. After 71 letters an emoji ends exactly at octet 75
    // and still fits; after 72 it would end at 76, so the fold has to come before it and the first
    // line stays at 72.
    void folds_at_75_octets_data() {
        QTest::addColumn<int>("ascii");
        QTest::addColumn<QString>("tail");
        // An emoji (4 octets) or an umlaut (2) placed across every fold point.
        for (int ascii = 68; ascii <= 78; ++ascii) {
            QTest::addRow("%d ascii + emoji", ascii) << ascii << QStringLiteral("🧪💉x");
            QTest::addRow("%d ascii + umlauts", ascii) << ascii << QStringLiteral("ääääx");
        }
        // Exactly at the limit no fold is allowed; the last check of the test relies on this
        // boundary.
        QTest::newRow("75 octets stay one line") << 75 << QString();
        // Gives a line that needs many continuations, where the leading blank takes one of the 75
        // octets each time.
        QTest::newRow("very long") << 400 << QStringLiteral("👩‍🔬").repeated(40);
    }
    void folds_at_75_octets() {
        QFETCH(int, ascii);
        QFETCH(QString, tail);
        const QString line = QString(ascii, QLatin1Char('a')) + tail;
        const QByteArray folded = rules::ical_line(line);
        QVERIFY(folded.endsWith("\r\n"));
        QByteArray joined;
        // The closing CRLF is removed before splitting, so that the split leaves no empty last
        // piece. As a result, each piece but the last still ends with its CR.
        const QList<QByteArray> physical = folded.left(folded.size() - 2).split('\n');
        for (int i = 0; i < physical.size(); ++i) {
            QByteArray piece = physical[i];
            if (i + 1 < physical.size()) {
                QVERIFY(piece.endsWith('\r'));
                piece.chop(1);
            }
            // Measured after dropping the CR but before removing the leading blank, because the
            // blank counts towards the limit and the line end doesn't.
            QVERIFY2(piece.size() <= 75, piece.constData());
            QVERIFY(!piece.contains('\r'));
            if (i > 0) {
                QVERIFY(piece.startsWith(' '));
                piece = piece.mid(1);
            }
            // Each physical line is whole UTF-8 on its own.
            QStringDecoder decoder(QStringDecoder::Utf8);
            // The decoder only does its work when its result is converted to a QString, so this
            // variable is needed before hasError() means anything. A new decoder for each piece
            // carries no state over, so a continuation line that starts in the middle of a
            // character counts as an error.
            const QString decoded = decoder(piece);
            QVERIFY2(!decoder.hasError(), piece.constData());
            Q_UNUSED(decoded);
            joined += piece;
        }
        // Nothing may be lost or added by folding, and the line may be folded only if it exceeds
        // 75 octets. The second check catches a writer that folds too early.
        QCOMPARE(QString::fromUtf8(joined), line);
        QCOMPARE(physical.size() == 1, line.toUtf8().size() <= 75);
    }

    void the_whole_file_keeps_the_rules() {
        // Long enough to force folds inside the summary, with multi-octet letters, a comma and a
        // semicolon, so folding and escaping have to work together.
        const QString long_name = QStringLiteral("🧪 Ünïcode-Peptid, extended; release ").repeated(4);
        CalendarInput input = input_of({schedule({{QStringLiteral("peptide_name"), long_name}}),
                                        schedule({{QStringLiteral("id"), qlonglong(13)},
                                                  {QStringLiteral("schedule_days"), QStringLiteral("TUE,THU")},
                                                  {QStringLiteral("dose_time"), QStringLiteral("7:30 AM, 9:15 PM")}})});
        const QByteArray file = rules::build_calendar(input).text;
        // CRLF everywhere, nothing bare.
        QVERIFY(file.endsWith("\r\n"));
        // Equal counts mean that each LF has a CR before it and, in the next check, that each CR
        // has an LF after it. The reader drops the last byte of each line unseen, so this must
        // hold for its results to count.
        QCOMPARE(file.count('\n'), file.count("\r\n"));
        QCOMPARE(file.count('\r'), file.count("\r\n"));
        for (const QByteArray& physical : file.split('\n'))
            QVERIFY2(physical.size() <= 76, physical.constData()); // 75 and the CR

        const Component calendar = read_calendar(file);
        QCOMPARE(calendar.name, QStringLiteral("VCALENDAR"));
        QCOMPARE(calendar.value(QStringLiteral("VERSION")), QStringLiteral("2.0"));
        QCOMPARE(calendar.value(QStringLiteral("CALSCALE")), QStringLiteral("GREGORIAN"));
        QVERIFY(!calendar.value(QStringLiteral("PRODID")).isEmpty());
        const QList<Component> zones = calendar.all(QStringLiteral("VTIMEZONE"));
        // One zone block serves all events. The loop below checks that each DTSTART names that
        // block, since a reader finds the offsets through this name.
        QCOMPARE(zones.size(), 1);
        const QList<Component> events = calendar.all(QStringLiteral("VEVENT"));
        // One event from the first schedule and two from the second, which has two times of day.
        QCOMPARE(events.size(), 3);
        for (const Component& event : events)
            QCOMPARE(event.param(QStringLiteral("DTSTART"), QStringLiteral("TZID")),
                     zones[0].value(QStringLiteral("TZID")));
        QCOMPARE(unescaped(events[0].value(QStringLiteral("SUMMARY"))),
                 QStringLiteral("💉 %1 250 mcg — Ana").arg(long_name));
    }

    void vtimezone_follows_the_zone_data() {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QStringList>("rules"); // each observance: kind, offset to, RRULE (or "-")
        QTest::newRow("Berlin") << QByteArray("Europe/Berlin")
                                << QStringList{QStringLiteral("STANDARD +0100 -"),
                                               QStringLiteral("DAYLIGHT +0200 FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU"),
                                               QStringLiteral("STANDARD +0100 FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU")};
        QTest::newRow("New York") << QByteArray("America/New_York")
                                  << QStringList{QStringLiteral("STANDARD -0500 -"),
                                                 QStringLiteral("DAYLIGHT -0400 FREQ=YEARLY;BYMONTH=3;BYDAY=2SU"),
                                                 QStringLiteral("STANDARD -0500 FREQ=YEARLY;BYMONTH=11;BYDAY=1SU")};
        // In January it is summer there, so the first observance is DAYLIGHT, and the change back
        // in April comes before the one in October.
        QTest::newRow("Sydney") << QByteArray("Australia/Sydney")
                                << QStringList{QStringLiteral("DAYLIGHT +1100 -"),
                                               QStringLiteral("STANDARD +1000 FREQ=YEARLY;BYMONTH=4;BYDAY=1SU"),
                                               QStringLiteral("DAYLIGHT +1100 FREQ=YEARLY;BYMONTH=10;BYDAY=1SU")};
        // A zone without changes in the given years needs just the opening observance, with no
        // yearly rule.
        QTest::newRow("Tokyo, no summer time")
            << QByteArray("Asia/Tokyo") << QStringList{QStringLiteral("STANDARD +0900 -")};
        QTest::newRow("UTC") << QByteArray("UTC") << QStringList{QStringLiteral("STANDARD +0000 -")};
    }
    void vtimezone_follows_the_zone() {
        QFETCH(QByteArray, zone);
        QFETCH(QStringList, rules);
        const QTimeZone tz(zone);
        QVERIFY(tz.isValid());
        QByteArray file;
        // The fetched list is also called rules, but a name in front of :: is looked up as a
        // namespace or type only, so the functions are still found. vtimezone_lines() gives
        // logical lines; ical_line() adds the folding and CRLF that the reader needs.
        for (const QString& line : rules::vtimezone_lines(tz, 2025, 2031))
            file += rules::ical_line(line);
        const Component vtimezone = read_calendar(file);
        QCOMPARE(vtimezone.value(QStringLiteral("TZID")), QString::fromLatin1(zone));
        QStringList seen;
        for (const Component& observance : vtimezone.children) {
            const QString rule = observance.value(QStringLiteral("RRULE"));
            seen.append(QStringLiteral("%1 %2 %3")
                            .arg(observance.name, observance.value(QStringLiteral("TZOFFSETTO")),
                                 rule.isEmpty() ? QStringLiteral("-") : rule));
            // A reader needs to know when each observance starts and which offset it leaves; here
            // only their presence is checked, not their values.
            QVERIFY(!observance.value(QStringLiteral("DTSTART")).isEmpty());
            QVERIFY(!observance.value(QStringLiteral("TZOFFSETFROM")).isEmpty());
        }
        QCOMPARE(seen, rules);
    }

    void same_calendar_ignores_only_the_stamp() {
        CalendarInput input = input_of({schedule()});
        const QByteArray first = rules::build_calendar(input).text;
        input.stamp = input.stamp.addSecs(3600);
        const QByteArray later = rules::build_calendar(input).text;
        // Makes sure that the stamp really changes the text, as otherwise the next check would
        // compare two equal files and prove nothing.
        QVERIFY(first != later);
        QVERIFY(rules::same_calendar(first, later));
        // Moves the alarm from 10 to 30 minutes before the dose, a change that a reader would
        // notice, so the two files must no longer count as the same.
        input.lead_minutes = 30;
        QVERIFY(!rules::same_calendar(first, rules::build_calendar(input).text));
    }

    void python_icalendar_reads_the_file() {
        const QString python = python_with_icalendar();
        if (python.isEmpty())
            QSKIP("python3 with the icalendar module (Debian: python3-icalendar) is not installed; the in-test "
                  "reader above still checks the file");
        // Each repetition ends in a backslash, so an escaped one stands directly before an emoji
        // and, at the end, before the blank in front of the dose.
        const QString long_name = QStringLiteral("🧪 Ünïcode-Peptid, extended; release\\").repeated(3);
        CalendarInput input = input_of({schedule({{QStringLiteral("peptide_name"), long_name},
                                                  {QStringLiteral("schedule_days"), QStringLiteral("MON,WED,FRI")}}),
                                        schedule({{QStringLiteral("id"), qlonglong(13)},
                                                  {QStringLiteral("frequency_days"), qlonglong(3)},
                                                  {QStringLiteral("dose_time"), QStringLiteral("8:00 AM, 9:30 PM")},
                                                  {QStringLiteral("cycle_start_date"), QStringLiteral("2026-03-02")},
                                                  {QStringLiteral("cycle_on_weeks"), qlonglong(4)},
                                                  {QStringLiteral("washout_weeks"), qlonglong(2)}})});
        input.lead_minutes = 15;
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("check.ics"));
        {
            // The inner block ends the file's life before Python starts; its destructor closes the
            // file and writes out anything still buffered.
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(rules::build_calendar(input).text);
        }
        // Instants around Berlin's changes, and one years on (the yearly rule must go on).
        const QStringList instants{QStringLiteral("2026-01-15T12:00:00"), QStringLiteral("2026-03-29T00:59:59"),
                                   QStringLiteral("2026-03-29T01:00:01"), QStringLiteral("2026-10-25T00:59:59"),
                                   QStringLiteral("2026-10-25T01:00:01"), QStringLiteral("2030-07-01T00:00:00")};
        QProcess process;
        process.start(python, QStringList{QStringLiteral("-c"), QString::fromLatin1(PYTHON_READER), path} + instants);
        QVERIFY(process.waitForFinished(60000));
        // An exception in the script, such as an event without an alarm, gives a non-zero exit
        // code, and the message then shows Python's own error text.
        QVERIFY2(process.exitCode() == 0, process.readAllStandardError().constData());
        const QStringList lines =
            QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);

        // Built in the order in which the script prints: the offsets first, then the events in
        // file order. The lists are compared line by line, so the two must stay in step.
        QStringList expected;
        const QTimeZone berlin("Europe/Berlin");
        for (const QString& instant : instants) {
            QDateTime utc = QDateTime::fromString(instant, Qt::ISODate);
            // The text carries no zone, so it is first read as local time. This call relabels the
            // same clock reading as UTC without shifting it.
            utc.setTimeSpec(Qt::UTC);
            // Takes the offset from Qt's zone data and not from the file. For 2026-03-29T01:00:01,
            // just after Berlin's change, the line ends in 7200; two seconds earlier it ends in
            // 3600.
            expected.append(QStringLiteral("OFF|%1|%2").arg(instant).arg(berlin.offsetFromUtc(utc)));
        }
        for (const Component& event : events_of(input)) {
            // The first arg() fills the four strings together and leaves %5 for the number: the
            // lead of 15 minutes as -900 seconds.
            expected.append(QStringLiteral("EV|%1|%2|%3|%4|%5")
                                .arg(event.value(QStringLiteral("UID")), event.value(QStringLiteral("DTSTART")),
                                     sorted_rule(event), unescaped(event.value(QStringLiteral("SUMMARY"))))
                                .arg(-15 * 60));
        }
        // Six offsets and three events. Without this count, two readers that both found no events
        // would still agree.
        QCOMPARE(expected.size(), instants.size() + 3);
        QCOMPARE(lines, expected);
        // The event lines compared above both come from the file, so the name is also checked
        // against the original text.
        QVERIFY(lines.join(QLatin1Char('\n')).contains(QStringLiteral("💉 %1 250 mcg — Ana").arg(long_name)));
    }
};

// Starts the tests with a QCoreApplication and without a GUI. The moc include after it has to
// stay, because the class with Q_OBJECT is declared in a source file and not in a header.
QTEST_GUILESS_MAIN(TestCalendarExport)
#include "test_calendar_export.moc"
