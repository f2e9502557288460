#include "support/test_support.h"

#include "clock.h"

#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

using namespace db;

namespace {

// Decodes as UTF-8, which the accented names and letters below need. An empty literal gives an
// empty text that is not null, unlike QString(); the dose log helper depends on that difference.
QString s(const char* text) {
    return QString::fromUtf8(text);
}

// Takes an ISO date and sets the time to 09:00. A later call replaces the earlier one, so a test
// can move today forward between steps.
void pin(const QString& iso) {
    tvx::pin_clock(QDateTime(QDate::fromString(iso, Qt::ISODate), QTime(9, 0)));
}

// Calls with the same name return the same person, because add_person finds the existing one.
qint64 make_person(const QString& name = QStringLiteral("Ana")) {
    return add_person(name).value(QStringLiteral("id")).toLongLong();
}

qint64 make_peptide(const QString& name = QString()) {
    // Counts on across tests in the run, so unnamed peptides are called "Testide 1", "Testide 2"
    // and so on and no two in a test share a name.
    static int counter = 0;
    Connection conn;
    return conn.insert(QStringLiteral("INSERT INTO peptides (name, category) VALUES (?, 'Repair')"),
                       {name.isEmpty() ? QStringLiteral("Testide %1").arg(++counter) : name});
}

qint64 make_vial(qint64 peptide_id, double remaining, const QString& mixed_date, int archived = 0,
                 const QString& label = QString()) {
    Connection conn;
    return conn.insert(
        QStringLiteral("INSERT INTO fridge_vials (peptide_id, label, original_strength_mg, remaining_mg, "
                       "bac_ml, mixed_date, is_archived) VALUES (?, ?, 10, ?, 2, ?, ?)"),
        {peptide_id, label, remaining, mixed_date, archived});
}

// A schedule for a fresh person and peptide, with the given fields on top.
qint64 make_schedule(Record fields = {}) {
    if (!fields.contains(QStringLiteral("person_id")))
        fields.insert(QStringLiteral("person_id"), make_person());
    if (!fields.contains(QStringLiteral("peptide_id")))
        fields.insert(QStringLiteral("peptide_id"), make_peptide());
    return add_schedule(fields);
}

// Reads the table directly, without the titration step and the joins that the schedule reads
// perform, so it shows what is really stored. For an id that does not exist, value(0) yields an
// empty record; the deletion test uses that.
Record schedule_row(qint64 id) {
    return tvx_test::query(QStringLiteral("SELECT * FROM schedules WHERE id = ?"), {id}).value(0);
}

// Keeps the order of the rows, so comparing with a list checks the sorting as well as the
// contents.
QList<qint64> ids_of(const Records& rows) {
    QList<qint64> ids;
    for (const Record& row : rows)
        ids.append(row.value(QStringLiteral("id")).toLongLong());
    return ids;
}

void log_dose(qint64 schedule_id, const QString& date, const QVariant& slot = QVariant()) {
    // Person and peptide are copied from the schedule to keep the log consistent with it. An
    // unknown schedule id would give null values here.
    const Record sc = schedule_row(schedule_id);
    tvx_test::exec(QStringLiteral("INSERT INTO dose_logs (person_id, peptide_id, dose_amount, dose_date, schedule_id) "
                                  "VALUES (?, ?, 1, ?, ?)"),
                   {sc.value(QStringLiteral("person_id")), sc.value(QStringLiteral("peptide_id")), date, schedule_id});
    // An empty text is a valid variant and is stored as a slot; only a call without a slot skips
    // this part. The column is not taken for granted: the ensure call has to come before the
    // UPDATE that uses it. MAX(id) picks the log inserted just above.
    if (slot.isValid()) {
        _ensure_home_checklist_columns();
        tvx_test::exec(QStringLiteral("UPDATE dose_logs SET schedule_dose_time = ? WHERE id = (SELECT MAX(id) FROM "
                                      "dose_logs)"),
                       {slot});
    }
}

// With a start on 2026-01-01 the steps cover week 1 (1 to 7 January), weeks 3 and 4 (15 to 28
// January) and week 5 (29 January to 4 February). Week 2 is left out on purpose for the gap cases,
// and the first and last step name no last week. The last step also changes the unit, so amount
// and unit must be updated together.
Records three_steps() {
    return {
        {{QStringLiteral("weeks_from_start"), 1},
         {QStringLiteral("dose_amount"), 250},
         {QStringLiteral("dose_unit"), s("mcg")}},
        {{QStringLiteral("weeks_from_start"), 3},
         {QStringLiteral("week_end"), 4},
         {QStringLiteral("dose_amount"), 500},
         {QStringLiteral("dose_unit"), s("mcg")}},
        {{QStringLiteral("weeks_from_start"), 5},
         {QStringLiteral("dose_amount"), 1},
         {QStringLiteral("dose_unit"), s("mg")}},
    };
}

} // namespace

class TestSchedules : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { tvx_test::init_test_environment(); }
    void init() { tvx_test::reset_database(); }

    // --- Pure rules ---------------------------------------------------------

    void normalized_time_data() {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        QTest::newRow("7am") << s("7am") << s("07:00");
        QTest::newRow("7:00 AM") << s("7:00 AM") << s("07:00");
        QTest::newRow("07:00 am") << s("07:00 am") << s("07:00");
        QTest::newRow("7 a.m.") << s("7 a.m.") << s("07:00");
        QTest::newRow("7:30 PM") << s("7:30 PM") << s("19:30");
        QTest::newRow("19:00") << s("19:00") << s("19:00");
        QTest::newRow("7:05") << s("7:05") << s("07:05");
        QTest::newRow("seconds") << s("7:05:30") << s("07:05");
        QTest::newRow("8:00PM") << s("8:00PM") << s("20:00");
        QTest::newRow("12:00 AM") << s("12:00 AM") << s("00:00");
        QTest::newRow("12:30 am") << s("12:30 am") << s("00:30");
        QTest::newRow("12 PM") << s("12 PM") << s("12:00");
        QTest::newRow("blanks around") << s("  8:00   pm ") << s("20:00");
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("word") << s("Morning") << s("morning");
        QTest::newRow("13 PM is no 12-hour time") << s("13:00 PM") << s("13:00 pm");
        QTest::newRow("24:00 is no 24-hour time") << s("24:00") << s("24:00");
        QTest::newRow("minutes above 59") << s("7:75") << s("7:75");
        QTest::newRow("full stops removed") << s("Noon.") << s("noon");
        // Texts whose first pass once left something a second pass changed.
        QTest::newRow("word, blank, full stop") << s("Bedtime .") << s("bedtime");
        QTest::newRow("time, blank, full stop") << s("8 PM .") << s("20:00");
        QTest::newRow("full stop between blanks") << s("8 . PM") << s("20:00");
        QTest::newRow("only full stops and blanks") << s(" . . ") << QString();
        QTest::newRow("inner blanks of a word") << s("Before   Bed") << s("before bed");
        QTest::newRow("tab and newline") << s("\tAfter\nlunch\t") << s("after lunch");
        QTest::newRow("mixed case meridiem") << s("9:15 pM") << s("21:15");
        QTest::newRow("unknown word with digits") << s("8ish") << s("8ish");
        QTest::newRow("blank inside a time") << s("8 : 00 PM") << s("8 : 00 pm");
        QTest::newRow("trailing dots of a 24-hour time") << s("07:30..") << s("07:30");
    }
    void normalized_time() {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        QCOMPARE(db::normalized_time(input), expected);
        // The normal form is its own normal form: the slot guard relies on it.
        QCOMPARE(db::normalized_time(expected), expected);
    }

    // Generated texts: free mixes of the pieces dose times are made of, and
    // times ("8", "8:30", "8 PM") with full stops, blanks and case changes
    // strewn in. Normalising twice gives what normalising once gives, and the
    // result is either HH:MM or a cleaned text (lower case, no full stops,
    // single inner blanks).
    void normalized_time_is_stable() {
        const QStringList pieces = {s("8"), s("12"), s("07"), s(":"),  s("30"), s("5"),  s(" "),  s("  "),
                                    s("."), s(". "), s("am"), s("PM"), s("a"),  s("M"),  s("\t"), s("Bed"),
                                    s("É"), s("İ"),  s("ß"),  s("\n"), s("-"),  s("99"), s(",")};
        const QStringList noise = {QString(), QString(), s("."), s(" "), s(" ."), s(". "), s("\t")};
        QRandomGenerator rng(19);
        auto any = [&](const QStringList& list) { return list.at(int(rng.bounded(list.size()))); };
        int times = 0;
        for (int round = 0; round < 20000; ++round) {
            QString text;
            if (round % 2 == 0) {
                const int length = int(rng.bounded(8));
                for (int i = 0; i < length; ++i)
                    text += any(pieces);
            } else {
                text = any(noise) + QString::number(rng.bounded(25)) + any(noise);
                if (rng.bounded(2))
                    text += s(":") + any(noise) + QString::number(rng.bounded(61)).rightJustified(2, QLatin1Char('0'));
                text += any(noise);
                if (rng.bounded(2)) {
                    text += any({s("a"), s("A"), s("p"), s("P")}) + any(noise) + any({s("m"), s("M")});
                    text += any(noise);
                }
            }
            const QString once = db::normalized_time(text);
            QVERIFY2(
                db::normalized_time(once) == once,
                qPrintable(QStringLiteral("\"%1\" -> \"%2\" -> \"%3\"").arg(text, once, db::normalized_time(once))));
            const bool is_time = once.size() == 5 && once.at(2) == QLatin1Char(':') &&
                                 QTime::fromString(once, QStringLiteral("HH:mm")).isValid();
            times += is_time ? 1 : 0;
            if (!is_time) {
                QVERIFY2(once == once.simplified() && !once.contains(QLatin1Char('.')) && once == once.toLower(),
                         qPrintable(once));
            }
        }
        QVERIFY2(times > 500, qPrintable(QString::number(times))); // the generator does reach the time forms
    }

    void parse_dose_times_data() {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("two") << s("8:00 AM, 8:00 PM") << QStringList{s("8:00 AM"), s("8:00 PM")};
        QTest::newRow("none") << QString() << QStringList{QString()};
        QTest::newRow("only commas") << s(" , ,") << QStringList{QString()};
        QTest::newRow("empty piece dropped") << s("8:00 AM,, 9 PM ") << QStringList{s("8:00 AM"), s("9 PM")};
    }
    void parse_dose_times() {
        QFETCH(QString, input);
        QFETCH(QStringList, expected);
        QCOMPARE(parse_schedule_dose_times(input), expected);
    }

    void weekday_codes() {
        QCOMPARE(WEEKDAY_CODES.size(), 7);
        // 2026-01-05 is a Monday, which the weekday cases further down also build on.
        QCOMPARE(_weekday_code(s("2026-01-05")), s("MON"));
        QCOMPARE(_weekday_code(s("2026-01-11")), s("SUN"));
        // A day that does not exist and a date in another notation both give an empty code rather
        // than a guess.
        QCOMPARE(_weekday_code(s("2026-02-30")), QString());
        QCOMPARE(_weekday_code(s("05/01/2026")), QString());
    }

    void next_dose_date_data() {
        QTest::addColumn<QString>("days");
        QTest::addColumn<QVariant>("frequency");
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("expected");
        // When weekdays are given, the answer is the first listed day strictly after the base, and
        // the interval is ignored. From Friday the 9th the next of MON,WED,FRI is Monday the 12th;
        // one day on would be the 10th.
        QTest::newRow("Mon -> Wed") << s("MON,WED,FRI") << QVariant(1) << s("2026-01-05") << s("2026-01-07");
        QTest::newRow("Wed -> Fri") << s("MON,WED,FRI") << QVariant(1) << s("2026-01-07") << s("2026-01-09");
        QTest::newRow("Fri -> next Mon") << s("MON,WED,FRI") << QVariant(1) << s("2026-01-09") << s("2026-01-12");
        QTest::newRow("Tue (off day) -> Wed") << s("MON,WED,FRI") << QVariant(1) << s("2026-01-06") << s("2026-01-07");
        // The base is itself a Sunday, so the search must start on the next day and reach a full
        // week ahead.
        QTest::newRow("one weekday, a week on") << s("SUN") << QVariant(1) << s("2026-01-04") << s("2026-01-11");
        QTest::newRow("codes trimmed, any case")
            << s(" mon , fri") << QVariant(1) << s("2026-01-05") << s("2026-01-09");
        QTest::newRow("every 3 days") << QString() << QVariant(3) << s("2026-03-04") << s("2026-03-07");
        // Zero, missing and negative intervals all count as one day. Otherwise the next date would
        // stay put or run backwards, and the dose would never move on.
        QTest::newRow("frequency 0") << QString() << QVariant(0) << s("2026-03-04") << s("2026-03-05");
        QTest::newRow("frequency empty") << QString() << QVariant() << s("2026-03-04") << s("2026-03-05");
        QTest::newRow("frequency negative") << QString() << QVariant(-4) << s("2026-03-04") << s("2026-03-05");
        // With no recognisable weekday the days are treated as not given, and the interval of 2
        // days applies.
        QTest::newRow("unknown codes only") << s("XYZ") << QVariant(2) << s("2026-03-04") << s("2026-03-06");
        QTest::newRow("across a month end") << QString() << QVariant(7) << s("2026-02-25") << s("2026-03-04");
        // Today is pinned to 2026-06-10, and two days on from there is the 12th.
        QTest::newRow("invalid base is today") << QString() << QVariant(2) << s("someday") << s("2026-06-12");
        // An absurd stored interval moves ten years on, never out of range.
        QTest::newRow("ten years") << QString() << QVariant(3650) << s("2026-03-04") << s("2036-03-01");
        QTest::newRow("just above ten years") << QString() << QVariant(3651) << s("2026-03-04") << s("2036-03-01");
        QTest::newRow("beyond the date range")
            << QString() << QVariant(qlonglong(800000000000)) << s("2026-03-04") << s("2036-03-01");
        // Text is read as a real number, exponent included, before the cap applies.
        QTest::newRow("huge as text") << QString() << QVariant(s("9e15")) << s("2026-03-04") << s("2036-03-01");
        // 1e300 does not fit a 64-bit integer, and converting it unchecked is undefined in C++, so
        // the limit has to be applied while the value is still a double.
        QTest::newRow("huge real") << QString() << QVariant(1e300) << s("2026-03-04") << s("2036-03-01");
    }
    void next_dose_date() {
        QFETCH(QString, days);
        QFETCH(QVariant, frequency);
        QFETCH(QString, base);
        QFETCH(QString, expected);
        pin(s("2026-06-10"));
        // Needs no database row: the rule looks at the fields of the record it is given, so a
        // plain record will do.
        const Record schedule{{QStringLiteral("schedule_days"), days}, {QStringLiteral("frequency_days"), frequency}};
        QCOMPARE(_next_dose_date_after(schedule, _parse_iso_date(base)).toString(Qt::ISODate), expected);
    }

    void washout_test_data() {
        QTest::addColumn<QVariant>("on");
        QTest::addColumn<QVariant>("off");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("date");
        QTest::addColumn<bool>("in_washout");
        // Days count from 0 at the cycle start. Four weeks on and two off make a cycle of 42 days:
        // days 0 to 27 are on, 28 to 41 are washout, and day 42 starts the next cycle. The rows
        // sit on both sides of each edge.
        QTest::newRow("4/2 day 27") << QVariant(4) << QVariant(2) << s("2026-01-05") << s("2026-02-01") << false;
        QTest::newRow("4/2 day 28") << QVariant(4) << QVariant(2) << s("2026-01-05") << s("2026-02-02") << true;
        QTest::newRow("4/2 day 41") << QVariant(4) << QVariant(2) << s("2026-01-05") << s("2026-02-15") << true;
        QTest::newRow("4/2 day 42") << QVariant(4) << QVariant(2) << s("2026-01-05") << s("2026-02-16") << false;
        // The same rule with 8 and 4 weeks: washout runs from day 56 to day 83 of an 84-day cycle.
        QTest::newRow("8/4 day 55") << QVariant(8) << QVariant(4) << s("2026-01-01") << s("2026-02-25") << false;
        QTest::newRow("8/4 day 56") << QVariant(8) << QVariant(4) << s("2026-01-01") << s("2026-02-26") << true;
        QTest::newRow("8/4 day 84") << QVariant(8) << QVariant(4) << s("2026-01-01") << s("2026-03-26") << false;
        // Without a washout or without weeks on there is no cycle, so no date is ever in washout.
        QTest::newRow("washout 0") << QVariant(4) << QVariant(0) << s("2026-01-05") << s("2026-02-02") << false;
        QTest::newRow("on 0") << QVariant(0) << QVariant(2) << s("2026-01-05") << s("2026-01-05") << false;
        QTest::newRow("weeks as text") << QVariant(s("4")) << QVariant(s("2")) << s("2026-01-05") << s("2026-02-02")
                                       << true;
        // Weeks that are not a number switch the cycle off instead of raising an error.
        QTest::newRow("weeks no number") << QVariant(s("four")) << QVariant(2) << s("2026-01-05") << s("2026-02-02")
                                         << false;
        // Five days before the start. Wrapped backwards into a 14-day cycle this would be day 9
        // and fall in the washout week, so dates before the start must be ruled out first.
        QTest::newRow("before the start") << QVariant(1) << QVariant(1) << s("2026-01-05") << s("2025-12-31") << false;
        QTest::newRow("start not a date") << QVariant(4) << QVariant(2) << s("soon") << s("2026-02-02") << false;
    }
    void washout_test() {
        QFETCH(QVariant, on);
        QFETCH(QVariant, off);
        QFETCH(QString, start);
        QFETCH(QString, date);
        QFETCH(bool, in_washout);
        const Record schedule{{QStringLiteral("cycle_on_weeks"), on},
                              {QStringLiteral("washout_weeks"), off},
                              {QStringLiteral("cycle_start_date"), start}};
        QCOMPARE(_is_in_washout(schedule, _parse_iso_date(date)), in_washout);
    }

    // --- Stored schedules ---------------------------------------------------------

    void add_schedule_defaults() {
        const qint64 id =
            make_schedule({{QStringLiteral("dose_amount"), s("250")}, {QStringLiteral("dose_unit"), s("")}});
        const Record row = schedule_row(id);
        QCOMPARE(row.value(QStringLiteral("dose_amount")).toDouble(), 250.0);
        QCOMPARE(row.value(QStringLiteral("dose_unit")).toString(), s("mcg"));
        QCOMPARE(row.value(QStringLiteral("frequency_days")).toLongLong(), 1);
        QCOMPARE(row.value(QStringLiteral("is_active")).toLongLong(), 1);
        QCOMPARE(row.value(QStringLiteral("fasting_required")).toLongLong(), 0);
        QCOMPARE(row.value(QStringLiteral("injection_site_index")).toLongLong(), 0);
        QCOMPARE(row.value(QStringLiteral("starting_dose_amount")).toDouble(), 250.0);
        QCOMPARE(row.value(QStringLiteral("starting_dose_unit")).toString(), s("mcg"));
        QCOMPARE(row.value(QStringLiteral("schedule_days")).toString(), QString());
        QVERIFY(row.value(QStringLiteral("fridge_vial_id")).isNull());
    }

    void update_schedule_keeps_starting_dose() {
        const qint64 id = make_schedule({{QStringLiteral("dose_amount"), 250}, {QStringLiteral("is_active"), false}});
        QCOMPARE(schedule_row(id).value(QStringLiteral("is_active")).toLongLong(), 0);
        // The whole stored row serves as the update, so fields that are not changed below go back
        // in with their old values.
        Record data = schedule_row(id);
        data.insert(QStringLiteral("dose_amount"), 750);
        data.insert(QStringLiteral("dose_unit"), s("mcg"));
        // A missing starting amount and an empty starting unit both mean "leave as stored". The
        // starting dose must stay 250 mcg although the current dose rises to 750.
        data.remove(QStringLiteral("starting_dose_amount"));
        data.insert(QStringLiteral("starting_dose_unit"), s(""));
        data.insert(QStringLiteral("fasting_required"), true);
        // Done after data was read, so data still carries the old index 0. The update has to
        // ignore that field, or saving an edit would set the injection site rotation back.
        tvx_test::exec(QStringLiteral("UPDATE schedules SET injection_site_index = 2 WHERE id = ?"), {id});
        update_schedule(id, data);
        const Record row = schedule_row(id);
        QCOMPARE(row.value(QStringLiteral("dose_amount")).toDouble(), 750.0);
        QCOMPARE(row.value(QStringLiteral("starting_dose_amount")).toDouble(), 250.0);
        QCOMPARE(row.value(QStringLiteral("starting_dose_unit")).toString(), s("mcg"));
        QCOMPARE(row.value(QStringLiteral("fasting_required")).toLongLong(), 1);
        QCOMPARE(row.value(QStringLiteral("injection_site_index")).toLongLong(), 2);
    }

    void bad_input_is_refused_with_nothing_stored() {
        const qint64 id = make_schedule({{QStringLiteral("dose_amount"), 250}});
        Record data = schedule_row(id);
        data.insert(QStringLiteral("dose_amount"), s("a lot"));
        // Caught by hand because the message itself is checked: it names the field and quotes the
        // refused text.
        try {
            update_schedule(id, data);
            QFAIL("a dose that is no number was stored");
        } catch (const StoreError& e) {
            QCOMPARE(e.message(), s("The value of dose_amount is not a number: \"a lot\"."));
        }
        QCOMPARE(schedule_row(id).value(QStringLiteral("dose_amount")).toDouble(), 250.0);
        const int before = tvx_test::scalar(QStringLiteral("SELECT COUNT(*) FROM schedules")).toInt();
        // The helper may add a peptide before the refusal, so the check counts schedules alone.
        QVERIFY_THROWS_EXCEPTION(StoreError, make_schedule({{QStringLiteral("frequency_days"), s("weekly")}}));
        QCOMPARE(tvx_test::scalar(QStringLiteral("SELECT COUNT(*) FROM schedules")).toInt(), before);
        try {
            // data still holds the bad dose, yet the expected message is about the missing
            // schedule: an unknown id is reported before the values are looked at.
            update_schedule(9999, data);
            QFAIL("an unknown schedule was updated");
        } catch (const StoreError& e) {
            QCOMPARE(e.message(), s("Schedule was not found."));
        }
    }

    void get_schedules_joins_and_order() {
        pin(s("2026-01-05"));
        const qint64 ana = make_person(s("Ana"));
        const qint64 bo = make_person(s("Bo"));
        const qint64 pep = make_peptide(s("Retide"));
        const qint64 vial = make_vial(pep, 4.5, s("2026-01-01"), 0, s("Vial A"));
        const qint64 late = add_schedule({{QStringLiteral("person_id"), ana},
                                          {QStringLiteral("peptide_id"), pep},
                                          {QStringLiteral("fridge_vial_id"), vial},
                                          {QStringLiteral("next_dose_date"), s("2026-01-09")}});
        const qint64 early = add_schedule({{QStringLiteral("person_id"), bo},
                                           {QStringLiteral("peptide_id"), pep},
                                           {QStringLiteral("next_dose_date"), s("2026-01-06")}});
        // Given the earliest date of the three, so it would come first if paused schedules were
        // not placed after the active ones.
        const qint64 paused = add_schedule({{QStringLiteral("person_id"), ana},
                                            {QStringLiteral("peptide_id"), pep},
                                            {QStringLiteral("next_dose_date"), s("2026-01-01")},
                                            {QStringLiteral("is_active"), 0}});
        QCOMPARE(ids_of(get_schedules()), (QList<qint64>{early, late}));
        const Records all = get_schedules(true);
        QCOMPARE(ids_of(all), (QList<qint64>{early, late, paused}));
        // Position 1 is the schedule with a vial; the one at position 0 has none, which covers
        // both sides of the join.
        const Record joined = all.at(1);
        QCOMPARE(joined.value(QStringLiteral("person_name")).toString(), s("Ana"));
        QCOMPARE(joined.value(QStringLiteral("peptide_name")).toString(), s("Retide"));
        QCOMPARE(joined.value(QStringLiteral("category")).toString(), s("Repair"));
        QCOMPARE(joined.value(QStringLiteral("vial_label")).toString(), s("Vial A"));
        QCOMPARE(joined.value(QStringLiteral("vial_remaining_mg")).toDouble(), 4.5);
        QCOMPARE(joined.value(QStringLiteral("vial_bac_ml")).toDouble(), 2.0);
        // The key must be present even when no room temperature item is linked.
        QVERIFY(joined.contains(QStringLiteral("room_temp_name")));
        // A schedule without a vial still appears, with the vial fields null.
        QVERIFY(all.at(0).value(QStringLiteral("vial_label")).isNull());
    }

    void due_record_falls_back_to_newest_active_vial() {
        const qint64 pep = make_peptide();
        // The schedule is linked to this archived vial, so what is displayed has to come from
        // another one.
        const qint64 archived = make_vial(pep, 0, s("2026-01-01"), 1, s("Old"));
        make_vial(pep, 3, s("2026-01-02"), 0, s("Older mix"));
        const qint64 newest = make_vial(pep, 7, s("2026-01-03"), 0, s("Newest"));
        // Same mixing date and a higher id than the expected vial, so it would win if archived
        // vials were not left out of the search.
        make_vial(pep, 9, s("2026-01-03"), 1, s("Archived newest"));
        const qint64 id = make_schedule({{QStringLiteral("peptide_id"), pep},
                                         {QStringLiteral("fridge_vial_id"), archived},
                                         {QStringLiteral("next_dose_date"), s("2026-01-05")}});
        Record due = get_due_schedules_for_date(s("2026-01-05")).value(0);
        QCOMPARE(due.value(QStringLiteral("id")).toLongLong(), id);
        QCOMPARE(due.value(QStringLiteral("vial_label")).toString(), s("Newest"));
        QCOMPARE(due.value(QStringLiteral("remaining_mg")).toDouble(), 7.0);
        // The link itself is untouched: doses are drawn from it.
        QCOMPARE(due.value(QStringLiteral("fridge_vial_id")).toLongLong(), archived);

        // Two vials mixed the same day: the higher id is the newer one.
        const qint64 twin = make_vial(pep, 8, s("2026-01-03"), 0, s("Twin"));
        QVERIFY(twin > newest);
        due = get_due_schedules_for_date(s("2026-01-05")).value(0);
        QCOMPARE(due.value(QStringLiteral("vial_label")).toString(), s("Twin"));

        // An active linked vial is shown as it is.
        const qint64 own = make_vial(pep, 1.25, s("2025-12-01"), 0, s("Own"));
        tvx_test::exec(QStringLiteral("UPDATE schedules SET fridge_vial_id = ? WHERE id = ?"), {own, id});
        due = get_due_schedules_for_date(s("2026-01-05")).value(0);
        QCOMPARE(due.value(QStringLiteral("vial_label")).toString(), s("Own"));
        QCOMPARE(due.value(QStringLiteral("remaining_mg")).toDouble(), 1.25);
    }

    void due_on_date_data() {
        QTest::addColumn<QString>("days");
        QTest::addColumn<QString>("times");
        QTest::addColumn<QString>("next");
        QTest::addColumn<QString>("logged_slot"); // "-" for no log on the day
        QTest::addColumn<QString>("date");
        QTest::addColumn<bool>("due");
        QTest::newRow("due on its date") << QString() << s("8:00 AM") << s("2026-01-05") << s("-") << s("2026-01-05")
                                         << true;
        // The next date is a lower limit: a dose planned for the 1st and not yet taken is still
        // due on the 5th.
        QTest::newRow("overdue stays due")
            << QString() << s("8:00 AM") << s("2026-01-01") << s("-") << s("2026-01-05") << true;
        QTest::newRow("next date after D")
            << QString() << s("8:00 AM") << s("2026-01-06") << s("-") << s("2026-01-05") << false;
        QTest::newRow("weekday, next date after D")
            << s("MON,WED") << QString() << s("2026-01-07") << s("-") << s("2026-01-05") << false;
        QTest::newRow("weekday selected")
            << s("MON,WED") << QString() << s("2026-01-05") << s("-") << s("2026-01-05") << true;
        // 2026-01-06 is a Tuesday. The next date has been reached, but with weekdays given the day
        // itself must be listed as well.
        QTest::newRow("weekday not selected")
            << s("MON,WED") << QString() << s("2026-01-05") << s("-") << s("2026-01-06") << false;
        // "MONX" contains "MON", so a plain substring search would wrongly find Monday here; codes
        // have to match as a whole.
        QTest::newRow("weekday code part of another")
            << s("MONX") << QString() << s("2026-01-05") << s("-") << s("2026-01-05") << false;
        QTest::newRow("single time logged")
            << QString() << s("8:00 AM") << s("2026-01-05") << s("08:00") << s("2026-01-05") << false;
        // The empty slot is logged here, not left out. It matches the single empty slot of a
        // schedule without times, which completes the day.
        QTest::newRow("no time logged") << QString() << QString() << s("2026-01-05") << s("") << s("2026-01-05")
                                        << false;
        // One of two slots is done, so the schedule stays due until 8:00 PM is logged too. The log
        // says "08:00" while the schedule says "8:00 AM", so both are compared in normal form.
        QTest::newRow("multi time one slot logged")
            << QString() << s("8:00 AM, 8:00 PM") << s("2026-01-05") << s("08:00") << s("2026-01-05") << true;
        QTest::newRow("log of another day")
            << QString() << s("8:00 AM") << s("2026-01-04") << s("08:00") << s("2026-01-05") << true;
        QTest::newRow("no next date") << QString() << s("8:00 AM") << QString() << s("-") << s("2026-01-05") << false;
    }
    void due_on_date() {
        QFETCH(QString, days);
        QFETCH(QString, times);
        QFETCH(QString, next);
        QFETCH(QString, logged_slot);
        QFETCH(QString, date);
        QFETCH(bool, due);
        const qint64 id = make_schedule({{QStringLiteral("schedule_days"), days},
                                         {QStringLiteral("dose_time"), times},
                                         {QStringLiteral("next_dose_date"), next}});
        // The log is dated to the next dose date, not to the day being viewed. The two differ in
        // the row "log of another day", where a log of the 4th must not complete the 5th.
        if (logged_slot != s("-"))
            log_dose(id, next, logged_slot);
        QCOMPARE(ids_of(get_due_schedules_for_date(date)).contains(id), due);
    }

    void washout_schedules_listed_apart() {
        // 4 weeks on, 2 off, from Monday 2026-01-05.
        const qint64 id = make_schedule({{QStringLiteral("cycle_on_weeks"), 4},
                                         {QStringLiteral("washout_weeks"), 2},
                                         {QStringLiteral("cycle_start_date"), s("2026-01-05")},
                                         {QStringLiteral("next_dose_date"), s("2026-02-02")}});
        const qint64 paused = make_schedule({{QStringLiteral("cycle_on_weeks"), 4},
                                             {QStringLiteral("washout_weeks"), 2},
                                             {QStringLiteral("cycle_start_date"), s("2026-01-05")},
                                             {QStringLiteral("next_dose_date"), s("2026-02-02")},
                                             {QStringLiteral("is_active"), 0}});
        // 2 February is day 28 of the cycle, the first day of washout, so the schedule moves from
        // the due list to the washout list even though its next dose date has come.
        QVERIFY(!ids_of(get_due_schedules_for_date(s("2026-02-02"))).contains(id));
        // Comparing the full list also shows that the paused schedule, with the same cycle, is not
        // listed.
        QCOMPARE(ids_of(get_washout_schedules_for_date(s("2026-02-02"))), QList<qint64>{id});
        // Day 42 starts a new cycle. The next dose date of 2 February is overdue by then, so the
        // schedule is due at once.
        QVERIFY(ids_of(get_due_schedules_for_date(s("2026-02-16"))).contains(id));
        QVERIFY(get_washout_schedules_for_date(s("2026-02-16")).isEmpty());
        QVERIFY(!ids_of(get_due_schedules_for_date(s("2026-02-16"))).contains(paused));
    }

    void room_temperature_step_runs_when_needed() {
        // A supply row named like an active injectable is linked before the reads.
        tvx_test::exec(QStringLiteral("INSERT INTO injectable_medications (name) VALUES ('Glowmix')"));
        tvx_test::exec(QStringLiteral("INSERT INTO supplies (name, category) VALUES ('glowmix', 'Supply')"));
        const qint64 id = make_schedule({{QStringLiteral("next_dose_date"), s("2026-01-05")}});
        tvx_test::exec(QStringLiteral("UPDATE schedules SET room_temp_item_id = (SELECT id FROM supplies WHERE name = "
                                      "'glowmix') WHERE id = ?"),
                       {id});
        // The names differ in letter case and still match. The category in the joined row has
        // already changed, so the linking has to run before the rows are read.
        QCOMPARE(get_schedules().value(0).value(QStringLiteral("room_temp_category")).toString(), s("injectable"));
        // Undoes the link, so that the next read has to perform the step itself and cannot profit
        // from the one before.
        tvx_test::exec(QStringLiteral("UPDATE supplies SET injectable_id = NULL, category = 'Supply'"));
        QCOMPARE(get_due_schedules_for_date(s("2026-01-05")).size(), 1);
        QCOMPARE(tvx_test::scalar(QStringLiteral("SELECT category FROM supplies WHERE name = 'glowmix'")).toString(),
                 s("injectable"));

        // Letter case beyond ASCII counts as the same name too.
        tvx_test::exec(QStringLiteral("INSERT INTO injectable_medications (name) VALUES ('Ölmix')"));
        // SQLite's own case folding covers ASCII letters, so Ö and ö would not match through its
        // built-in lower() or NOCASE.
        tvx_test::exec(QStringLiteral("INSERT INTO supplies (name, category) VALUES ('ölmix', 'Supply')"));
        // This read returns no rows, and the linking must take place nevertheless.
        QCOMPARE(get_washout_schedules_for_date(s("2026-01-05")).size(), 0);
        QCOMPARE(tvx_test::scalar(QStringLiteral("SELECT category FROM supplies WHERE name = 'ölmix'")).toString(),
                 s("injectable"));

        // A file that lacks a column of the step gets it back from the read.
        tvx_test::exec(QStringLiteral("ALTER TABLE schedules DROP COLUMN room_temp_item_id"));
        QCOMPARE(get_due_schedules_for_date(s("2026-01-05")).size(), 1);
        QVERIFY(tvx_test::scalar(QStringLiteral("SELECT 1 FROM pragma_table_info('schedules') WHERE name = "
                                                "'room_temp_item_id'"))
                    .isValid());
    }

    // --- Titration ------------------------------------------------------------------

    void titration_in_force_data() {
        QTest::addColumn<QString>("date");
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<int>("changed");
        // Week n starts on day (n - 1) * 7 from the cycle start: week 3 on day 14, 15 January, and
        // week 5 on day 28, 29 January. Before the start no step applies and the schedule keeps
        // its own 100 mcg.
        QTest::newRow("before the first step") << s("2025-12-31") << 100.0 << s("mcg") << 0;
        QTest::newRow("first day") << s("2026-01-01") << 250.0 << s("mcg") << 1;
        // Week 2 belongs to no step. The latest step that has begun stays in force, so a gap does
        // not bring back the starting dose.
        QTest::newRow("day 13, in the gap after week 1") << s("2026-01-14") << 250.0 << s("mcg") << 1;
        QTest::newRow("week 3") << s("2026-01-15") << 500.0 << s("mcg") << 1;
        QTest::newRow("week 5") << s("2026-01-29") << 1.0 << s("mg") << 1;
        QTest::newRow("long after, still the last step") << s("2027-06-01") << 1.0 << s("mg") << 1;
    }
    void titration_in_force() {
        QFETCH(QString, date);
        QFETCH(double, amount);
        QFETCH(QString, unit);
        QFETCH(int, changed);
        const qint64 id = make_schedule({{QStringLiteral("dose_amount"), 100},
                                         {QStringLiteral("cycle_start_date"), s("2026-01-01")},
                                         {QStringLiteral("next_dose_date"), s("2026-01-01")}});
        replace_titration_steps(id, three_steps());
        // The return value counts the schedules whose dose was changed, not those looked at.
        QCOMPARE(apply_titration_updates(date, id), changed);
        const Record row = schedule_row(id);
        QCOMPARE(row.value(QStringLiteral("dose_amount")).toDouble(), amount);
        QCOMPARE(row.value(QStringLiteral("dose_unit")).toString(), unit);
        // The starting dose keeps the original 100, since a titration step replaces just the
        // current dose.
        QCOMPARE(row.value(QStringLiteral("starting_dose_amount")).toDouble(), 100.0);
        // A second run for the same date finds the dose already right and must report no change.
        QCOMPARE(apply_titration_updates(date, id), 0);
    }

    void titration_applied_by_reads() {
        pin(s("2026-01-15"));
        const qint64 id = make_schedule({{QStringLiteral("dose_amount"), 100},
                                         {QStringLiteral("cycle_start_date"), s("2026-01-01")},
                                         {QStringLiteral("next_dose_date"), s("2026-01-01")}});
        // Has the same steps and start but is paused, so a dose other than 100 at the end would
        // show that the reads had touched it.
        const qint64 other = make_schedule({{QStringLiteral("dose_amount"), 100},
                                            {QStringLiteral("cycle_start_date"), s("2026-01-01")},
                                            {QStringLiteral("next_dose_date"), s("2026-01-01")},
                                            {QStringLiteral("is_active"), 0}});
        replace_titration_steps(id, three_steps());
        replace_titration_steps(other, three_steps());
        // get_schedules evaluates as of today, the due read as of the viewed date.
        QCOMPARE(get_schedules().value(0).value(QStringLiteral("dose_amount")).toDouble(), 500.0);
        const Record due = get_due_schedules_for_date(s("2026-02-01")).value(0);
        QCOMPARE(due.value(QStringLiteral("dose_amount")).toDouble(), 1.0);
        QCOMPARE(due.value(QStringLiteral("dose_unit")).toString(), s("mg"));
        // Paused schedules keep their stored dose.
        QCOMPARE(schedule_row(other).value(QStringLiteral("dose_amount")).toDouble(), 100.0);
    }

    // The board read after another program wrote: a write that leaves the
    // titration rows as they were needs no new plan, one that moves them is
    // planned again (what the pass keeps between reads never hides a change),
    // and a column dropped elsewhere comes back.
    void board_read_after_another_connections_write_data() {
        QTest::addColumn<QString>("before"); // run first by the other connection (empty: nothing)
        QTest::addColumn<QString>("write");
        QTest::addColumn<double>("amount");
        QTest::newRow("a setting") << QString() << s("INSERT INTO app_settings (key, value) VALUES ('elsewhere', '1')")
                                   << 500.0;
        QTest::newRow("the step in force")
            << QString() << s("UPDATE titration_steps SET dose_amount = 750 WHERE weeks_from_start = 3") << 750.0;
        QTest::newRow("the schedule's dose by hand")
            << QString() << s("UPDATE schedules SET dose_amount = 90") << 500.0;
        QTest::newRow("the cycle start") << QString() << s("UPDATE schedules SET cycle_start_date = '2026-01-10'")
                                         << 250.0;
        QTest::newRow("the steps removed") << QString() << s("DELETE FROM titration_steps") << 500.0;
        QTest::newRow("a step added")
            << QString()
            << s("INSERT INTO titration_steps (schedule_id, weeks_from_start, week_end, dose_amount, dose_unit) "
                 "SELECT id, 2, 2, 400, 'mcg' FROM schedules")
            << 500.0;
        // The schedule's dose changed by hand and a log written in one go: the
        // log's table is not counted, the schedule's is.
        QTest::newRow("a dose log") << s("UPDATE schedules SET dose_amount = 90")
                                    << s("INSERT INTO dose_logs (person_id, peptide_id, dose_amount, dose_date) "
                                         "SELECT person_id, peptide_id, 1, '2025-12-01' FROM schedules")
                                    << 500.0;
        // (Not one History's index holds: SQLite will not drop those.)
        QTest::newRow("a column dropped")
            << QString() << s("ALTER TABLE dose_logs DROP COLUMN schedule_dose_time") << 500.0;
        // A file whose counts another program broke is read as one without them.
        QTest::newRow("a counting trigger dropped")
            << s("DROP TRIGGER change_counts_titration_steps_update")
            << s("UPDATE titration_steps SET dose_amount = 750 WHERE weeks_from_start = 3") << 750.0;
        QTest::newRow("a counting trigger replaced") << s("DROP TRIGGER change_counts_schedules_update")
                                                     << s("CREATE TRIGGER change_counts_schedules_update "
                                                          "AFTER UPDATE ON schedules BEGIN SELECT 1; END")
                                                     << 500.0;
        QTest::newRow("a row of counts removed") << s("DELETE FROM change_counts WHERE table_name = 'schedules'")
                                                 << s("UPDATE schedules SET dose_amount = 90") << 500.0;
    }
    void board_read_after_another_connections_write() {
        QFETCH(QString, before);
        QFETCH(QString, write);
        QFETCH(double, amount);
        pin(s("2026-01-15"));
        const qint64 id = make_schedule({{QStringLiteral("dose_amount"), 100},
                                         {QStringLiteral("cycle_start_date"), s("2026-01-01")},
                                         {QStringLiteral("next_dose_date"), s("2026-01-01")}});
        replace_titration_steps(id, three_steps());
        auto board_amount = [&] {
            const Records items = get_home_board_items_for_date(s("2026-01-15"));
            return items.size() == 1 ? items.first().value(QStringLiteral("dose_amount")).toDouble() : -1.0;
        };
        QCOMPARE(board_amount(), 500.0);
        QCOMPARE(board_amount(), 500.0); // read again with nothing moved
        {
            Connection other(db_file());
            if (!before.isEmpty())
                other.exec(before);
            QCOMPARE(board_amount(), 500.0); // between the two writes
            other.exec(write);
        }
        QCOMPARE(board_amount(), amount);
        QCOMPARE(schedule_row(id).value(QStringLiteral("dose_amount")).toDouble(), amount);
        QVERIFY(tvx_test::scalar(QStringLiteral("SELECT 1 FROM pragma_table_info('dose_logs') WHERE name = "
                                                "'schedule_dose_time'"))
                    .isValid());
        // The same rows read once more are settled.
        QCOMPARE(board_amount(), amount);
        QCOMPARE(apply_titration_updates(s("2026-01-15"), id), 0);
        // Written again once the counts stood as they were: still seen (the
        // titration pass puts back the step in force, when there is one).
        {
            Connection other(db_file());
            other.exec(QStringLiteral("UPDATE schedules SET dose_amount = 91"));
        }
        const bool stepped = tvx_test::scalar(QStringLiteral("SELECT COUNT(*) FROM titration_steps")).toInt() > 0;
        QCOMPARE(board_amount(), stepped ? amount : 91.0);
    }

    // The board's room-temperature links are made again after another
    // connection adds the injectable or the stock row of the same name.
    void board_links_room_temperature_stock_after_another_connections_write_data() {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("write");
        const QString injectable = s("INSERT INTO injectable_medications (name) VALUES ('Glow Serum')");
        const QString stock = s("INSERT INTO supplies (name, category) VALUES ('glow serum', 'medication')");
        QTest::newRow("the injectable added") << stock << injectable;
        QTest::newRow("the stock row added") << injectable << stock;
    }
    void board_links_room_temperature_stock_after_another_connections_write() {
        QFETCH(QString, setup);
        QFETCH(QString, write);
        tvx_test::exec(setup);
        auto link = [] {
            (void)get_home_board_items_for_date(s("2026-01-15"));
            return tvx_test::scalar(QStringLiteral("SELECT injectable_id FROM supplies WHERE name = 'glow serum'"));
        };
        QVERIFY(link().isNull());
        QVERIFY(link().isNull());
        {
            Connection other(db_file());
            other.exec(write);
        }
        const QVariant linked = link();
        QCOMPARE(linked,
                 tvx_test::scalar(QStringLiteral("SELECT id FROM injectable_medications WHERE name = 'Glow Serum'")));
        QVERIFY(!linked.isNull());
    }

    // The sqlite3 shell knows none of the program's own SQL functions: its
    // writes to the counted tables go through, and the board sees them.
    void board_read_after_the_sqlite3_shells_write() {
        const QString shell = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
        if (shell.isEmpty())
            QSKIP("the sqlite3 shell is not installed");
        pin(s("2026-01-15"));
        const qint64 id = make_schedule({{QStringLiteral("dose_amount"), 100},
                                         {QStringLiteral("cycle_start_date"), s("2026-01-01")},
                                         {QStringLiteral("next_dose_date"), s("2026-01-01")}});
        replace_titration_steps(id, three_steps());
        QCOMPARE(
            get_home_board_items_for_date(s("2026-01-15")).value(0).value(QStringLiteral("dose_amount")).toDouble(),
            500.0);
        QProcess process;
        process.start(shell, {db_file(), QStringLiteral("UPDATE titration_steps SET dose_amount = 750 WHERE "
                                                        "weeks_from_start = 3; UPDATE supplies SET notes = 'x';")});
        QVERIFY(process.waitForFinished(20000));
        QCOMPARE(process.exitCode(), 0);
        QCOMPARE(QString::fromUtf8(process.readAllStandardError()), QString());
        QCOMPARE(
            get_home_board_items_for_date(s("2026-01-15")).value(0).value(QStringLiteral("dose_amount")).toDouble(),
            750.0);
    }

    // The board's one read of every schedule's steps agrees with the per-schedule read.
    void titration_steps_by_schedule_match_each_read() {
        const qint64 id = make_schedule();
        const qint64 other = make_schedule();
        const qint64 none = make_schedule();
        replace_titration_steps(id, three_steps());
        // Inserted back to front, so the two reads can agree with each other and still be wrong
        // only if both ignore the week order in the same way.
        Records reversed = three_steps();
        std::reverse(reversed.begin(), reversed.end());
        replace_titration_steps(other, reversed);
        const QHash<qint64, Records> all = get_titration_steps_by_schedule();
        QCOMPARE(all.value(id), get_titration_steps(id));
        QCOMPARE(all.value(other), get_titration_steps(other));
        QCOMPARE(all.value(other).size(), 3);
        // A schedule without steps has no key in the hash, so callers should use value() and not
        // expect an entry for each schedule.
        QVERIFY(!all.contains(none));
    }

    void titration_heals_a_file_without_last_weeks() {
        const qint64 id = make_schedule({{QStringLiteral("dose_amount"), 100},
                                         {QStringLiteral("cycle_start_date"), s("2026-01-01")},
                                         {QStringLiteral("next_dose_date"), s("2026-01-01")}});
        // The read has to restore the missing column before it evaluates the steps; otherwise its
        // query would fail on week_end.
        tvx_test::exec(QStringLiteral("ALTER TABLE titration_steps DROP COLUMN week_end"));
        tvx_test::exec(QStringLiteral("INSERT INTO titration_steps (schedule_id, weeks_from_start, dose_amount, "
                                      "dose_unit) VALUES (?, 1, 300, 'mcg')"),
                       {id});
        // 2 January lies in week 1, so the step's 300 replaces the stored 100.
        QCOMPARE(get_due_schedules_for_date(s("2026-01-02")).value(0).value(QStringLiteral("dose_amount")).toDouble(),
                 300.0);
    }

    void titration_start_falls_back_to_next_dose_date() {
        const qint64 id =
            make_schedule({{QStringLiteral("dose_amount"), 100}, {QStringLiteral("next_dose_date"), s("2026-01-01")}});
        replace_titration_steps(id, three_steps());
        // Without a cycle start the weeks count from the next dose date, so 15 January is again
        // day 14 and the step of week 3 applies.
        QCOMPARE(apply_titration_updates(s("2026-01-15"), id), 1);
        QCOMPARE(schedule_row(id).value(QStringLiteral("dose_amount")).toDouble(), 500.0);
        // With neither date there is nothing to count from, so the steps stay idle and nothing is
        // changed.
        const qint64 none = make_schedule({{QStringLiteral("dose_amount"), 100}});
        replace_titration_steps(none, three_steps());
        QCOMPARE(apply_titration_updates(s("2026-01-15"), none), 0);
    }

    void next_titration_step_data() {
        QTest::addColumn<QString>("today");
        QTest::addColumn<QVariant>("first_week"); // of the step returned; invalid = none
        QTest::addColumn<QString>("step_date");
        QTest::addColumn<QString>("step_end_date");
        QTest::addColumn<int>("days_until");
        // The step returned is the first whose last day has not passed, so it may already be
        // running. days_until is then negative: from 3 January back to the 1st is -2.
        QTest::newRow("week 1 still lasts")
            << s("2026-01-03") << QVariant(1) << s("2026-01-01") << s("2026-01-07") << -2;
        // Week 1 ended on the 7th, so the answer is the step of week 3, which starts 5 days later.
        // Its window of two weeks ends on the 28th.
        QTest::newRow("2026-01-10: week 1 ended")
            << s("2026-01-10") << QVariant(3) << s("2026-01-15") << s("2026-01-28") << 5;
        // The last day still belongs to the window; one day later no step is left.
        QTest::newRow("last step's window")
            << s("2026-02-04") << QVariant(5) << s("2026-01-29") << s("2026-02-04") << -6;
        QTest::newRow("every step ended") << s("2026-02-05") << QVariant() << QString() << QString() << 0;
    }
    void next_titration_step() {
        QFETCH(QString, today);
        QFETCH(QVariant, first_week);
        QFETCH(QString, step_date);
        QFETCH(QString, step_end_date);
        QFETCH(int, days_until);
        pin(today);
        const qint64 id = make_schedule({{QStringLiteral("cycle_start_date"), s("2026-01-01")}});
        replace_titration_steps(id, three_steps());
        const Record step = get_next_titration_step(id);
        // An invalid variant in the row stands for "no step", which the function reports as an
        // empty record.
        if (!first_week.isValid()) {
            QVERIFY(step.isEmpty());
            return;
        }
        QCOMPARE(step.value(QStringLiteral("weeks_from_start")).toLongLong(), first_week.toLongLong());
        QCOMPARE(step.value(QStringLiteral("step_date")).toString(), step_date);
        QCOMPARE(step.value(QStringLiteral("step_end_date")).toString(), step_end_date);
        QCOMPARE(step.value(QStringLiteral("days_until")).toLongLong(), qlonglong(days_until));
    }

    void next_titration_step_without_a_start() {
        pin(s("2026-01-10"));
        // A cycle start that is present but unreadable does not fall back to the next dose date,
        // though that one is valid. The fallback further down needs the start to be absent.
        const qint64 bad = make_schedule(
            {{QStringLiteral("cycle_start_date"), s("not yet")}, {QStringLiteral("next_dose_date"), s("2026-01-01")}});
        replace_titration_steps(bad, three_steps());
        QVERIFY(get_next_titration_step(bad).isEmpty());
        QVERIFY(get_next_titration_step(9999).isEmpty());
        const qint64 fallback = make_schedule({{QStringLiteral("next_dose_date"), s("2026-01-01")}});
        replace_titration_steps(fallback, three_steps());
        // Counted from 1 January, week 3 starts on the 15th, 5 days after the pinned 10th.
        QCOMPARE(get_next_titration_step(fallback).value(QStringLiteral("days_until")).toLongLong(), 5);
    }

    void step_week_zero_is_week_one() {
        const qint64 id = make_schedule(
            {{QStringLiteral("dose_amount"), 100}, {QStringLiteral("cycle_start_date"), s("2026-01-01")}});
        // Week 0 is evaluated as week 1: the step is in force on the start day itself and ends on
        // 7 January, not a week earlier.
        const qint64 step = add_titration_step(id, 0, 300);
        QCOMPARE(apply_titration_updates(s("2026-01-01"), id), 1);
        QCOMPARE(schedule_row(id).value(QStringLiteral("dose_amount")).toDouble(), 300.0);
        pin(s("2026-01-07"));
        const Record next = get_next_titration_step(id);
        QCOMPARE(next.value(QStringLiteral("id")).toLongLong(), step);
        QCOMPARE(next.value(QStringLiteral("step_end_date")).toString(), s("2026-01-07"));
        // Stored last week: as passed, or the first week when 0.
        QCOMPARE(get_titration_steps(id).value(0).value(QStringLiteral("week_end")).toLongLong(), 0);
        const qint64 ranged = add_titration_step(id, 2, 400, s("mcg"), s("up"), 3);
        const qint64 single = add_titration_step(id, 4, 500);
        const Records steps = get_titration_steps(id);
        // The steps come back by first week: 0, 2 and 4.
        QCOMPARE(ids_of(steps), (QList<qint64>{step, ranged, single}));
        QCOMPARE(steps.at(1).value(QStringLiteral("week_end")).toLongLong(), 3);
        QCOMPARE(steps.at(2).value(QStringLiteral("week_end")).toLongLong(), 4);
        delete_titration_step(ranged);
        QCOMPARE(get_titration_steps(id).size(), 2);
    }

    void replace_titration_steps_defaults() {
        const qint64 id = make_schedule();
        add_titration_step(id, 1, 999);
        // Empty texts count as missing: the week and the dose become 0 and the unit mcg. A last
        // week of 0 in the second step is replaced by its first week, 2.
        replace_titration_steps(id,
                                {{{QStringLiteral("weeks_from_start"), s("")}, {QStringLiteral("dose_amount"), s("")}},
                                 {{QStringLiteral("weeks_from_start"), 2}, {QStringLiteral("week_end"), 0}}});
        const Records steps = get_titration_steps(id);
        // Two and not three: the step of 999 added before has been replaced, not kept alongside.
        QCOMPARE(steps.size(), 2);
        QCOMPARE(steps.at(0).value(QStringLiteral("weeks_from_start")).toLongLong(), 0);
        QCOMPARE(steps.at(0).value(QStringLiteral("dose_amount")).toDouble(), 0.0);
        QCOMPARE(steps.at(0).value(QStringLiteral("dose_unit")).toString(), s("mcg"));
        QCOMPARE(steps.at(0).value(QStringLiteral("notes")).toString(), s(""));
        QCOMPARE(steps.at(1).value(QStringLiteral("week_end")).toLongLong(), 2);
        // A bad step leaves the old ones in place.
        QVERIFY_THROWS_EXCEPTION(StoreError,
                                 replace_titration_steps(id, {{{QStringLiteral("dose_amount"), s("lots")}}}));
        QCOMPARE(get_titration_steps(id).size(), 2);
    }

    // --- Skipping and sites -----------------------------------------------------------

    void skip_once_data() {
        QTest::addColumn<QString>("days");
        QTest::addColumn<int>("frequency");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("expected");
        QTest::newRow("weekday, Wed -> Fri") << s("MON,WED,FRI") << 1 << s("2026-01-07") << s("2026-01-09");
        QTest::newRow("interval") << QString() << 3 << s("2026-03-01") << s("2026-03-04");
        QTest::newRow("frequency 0") << QString() << 0 << s("2026-03-01") << s("2026-03-02");
        // An empty date means today, pinned to the 5th, so two days on is the 7th. Counting from
        // the stored 1 January would give the 3rd.
        QTest::newRow("from today") << QString() << 2 << QString() << s("2026-01-07");
    }
    void skip_once() {
        QFETCH(QString, days);
        QFETCH(int, frequency);
        QFETCH(QString, from);
        QFETCH(QString, expected);
        pin(s("2026-01-05"));
        const qint64 id = make_schedule({{QStringLiteral("schedule_days"), days},
                                         {QStringLiteral("frequency_days"), frequency},
                                         {QStringLiteral("next_dose_date"), s("2026-01-01")}});
        QCOMPARE(skip_schedule_once(id, from), expected);
        QCOMPARE(schedule_row(id).value(QStringLiteral("next_dose_date")).toString(), expected);
        // A skip moves the date and leaves no dose log, so the history does not show a dose that
        // was not taken.
        QCOMPARE(tvx_test::scalar(QStringLiteral("SELECT COUNT(*) FROM dose_logs")).toInt(), 0);
    }

    // A valid next dose date is never replaced by an empty one: not for a wild
    // interval, nor where the next date would pass year 9999.
    void skip_keeps_a_valid_date_data() {
        QTest::addColumn<qlonglong>("frequency");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("expected");
        // The cap of 3650 days applies here as well. Two leap days, in 2028 and 2032, fall in the
        // span, so the date ends two days short of 5 January 2036.
        QTest::newRow("huge interval") << qlonglong(900000000000) << s("2026-01-05") << s("2036-01-03");
        QTest::newRow("largest whole number")
            << std::numeric_limits<qlonglong>::max() << s("2026-01-05") << s("2036-01-03");
        // One day on would be in the year 10000, which the four-digit ISO form cannot hold, so the
        // date stored before stays as it is.
        QTest::newRow("past year 9999") << qlonglong(1) << s("9999-12-31") << s("2026-01-01");
    }
    void skip_keeps_a_valid_date() {
        QFETCH(qlonglong, frequency);
        QFETCH(QString, from);
        QFETCH(QString, expected);
        pin(s("2026-01-05"));
        const qint64 id = make_schedule({{QStringLiteral("next_dose_date"), s("2026-01-01")}});
        // Stored by hand: the editor and add_schedule never write such a value.
        tvx_test::exec(QStringLiteral("UPDATE schedules SET frequency_days = ? WHERE id = ?"), {frequency, id});
        QCOMPARE(skip_schedule_once(id, from), expected);
        QCOMPARE(schedule_row(id).value(QStringLiteral("next_dose_date")).toString(), expected);
        // Guards the rows themselves: an expected text that is no date would make the comparisons
        // above prove little.
        QVERIFY(_parse_iso_date(expected).isValid());
    }

    // A step of an absurd week is far off, not in force at once.
    void titration_step_of_a_huge_week() {
        const qint64 id = make_schedule({{QStringLiteral("dose_amount"), 100},
                                         {QStringLiteral("cycle_start_date"), s("2026-01-01")},
                                         {QStringLiteral("next_dose_date"), s("2026-01-01")}});
        replace_titration_steps(id, {{{QStringLiteral("weeks_from_start"), 1}, {QStringLiteral("dose_amount"), 250}},
                                     {{QStringLiteral("weeks_from_start"), 1e15}, {QStringLiteral("dose_amount"), 9}}});
        QCOMPARE(apply_titration_updates(s("2026-02-01"), id), 1);
        QCOMPARE(schedule_row(id).value(QStringLiteral("dose_amount")).toDouble(), 250.0);
        pin(s("2026-02-01"));
        // Week 1 ended on 7 January, so the step of the huge week is the next one even though it
        // is years away.
        const Record next = get_next_titration_step(id);
        QCOMPARE(next.value(QStringLiteral("dose_amount")).toDouble(), 9.0);
        QVERIFY(_parse_iso_date(next.value(QStringLiteral("step_date"))).isValid());
        // Just a lower bound is checked, so the limit for far-off steps can change without
        // breaking this test, as long as the date stays valid and distant.
        QVERIFY(next.value(QStringLiteral("days_until")).toLongLong() > 3000);
    }

    void skip_unknown_schedule() {
        try {
            skip_schedule_once(4242, s("2026-01-05"));
            QFAIL("no error for an unknown schedule");
        } catch (const StoreError& e) {
            QCOMPARE(e.message(), s("Schedule was not found."));
        }
    }

    void injection_sites() {
        const qint64 id =
            make_schedule({{QStringLiteral("injection_sites"), s(" Left abdomen, Right abdomen ,, Thigh")}});
        tvx_test::exec(QStringLiteral("UPDATE schedules SET injection_site_index = 2 WHERE id = ?"), {id});
        QCOMPARE(get_current_injection_site(id), s("Thigh"));
        // From position 2 the next is (2 + 1) % 3 = 0, so the rotation starts again.
        advance_injection_site(id);
        QCOMPARE(schedule_row(id).value(QStringLiteral("injection_site_index")).toLongLong(), 0);
        QCOMPARE(get_current_injection_site(id), s("Left abdomen"));
        // An index past the end is taken modulo the list.
        tvx_test::exec(QStringLiteral("UPDATE schedules SET injection_site_index = 4 WHERE id = ?"), {id});
        // 4 % 3 = 1, the second site. An index can be too large when the list was shortened after
        // it was stored.
        QCOMPARE(get_current_injection_site(id), s("Right abdomen"));

        const qint64 single = make_schedule({{QStringLiteral("injection_sites"), s("Thigh")}});
        // With a single site the rotation comes back to position 0.
        advance_injection_site(single);
        QCOMPARE(schedule_row(single).value(QStringLiteral("injection_site_index")).toLongLong(), 0);
        QCOMPARE(get_current_injection_site(single), s("Thigh"));
        const qint64 none = make_schedule();
        // No sites and an unknown schedule both give an empty text. The list length must be
        // checked before the modulo, since dividing by zero is undefined.
        QCOMPARE(get_current_injection_site(none), QString());
        QCOMPARE(get_current_injection_site(9999), QString());
        // An unknown id is ignored without an error, unlike in skip_schedule_once; an exception
        // here would fail the test.
        advance_injection_site(9999);
    }

    void pause_and_delete() {
        const qint64 id = make_schedule({{QStringLiteral("next_dose_date"), s("2026-01-05")}});
        add_titration_step(id, 1, 100);
        set_schedule_active(id, false);
        QVERIFY(get_due_schedules_for_date(s("2026-01-05")).isEmpty());
        // Pausing must not move the next dose date, so a resumed schedule is due again exactly
        // where it stopped.
        QCOMPARE(schedule_row(id).value(QStringLiteral("next_dose_date")).toString(), s("2026-01-05"));
        set_schedule_active(id, true);
        QCOMPARE(ids_of(get_due_schedules_for_date(s("2026-01-05"))), QList<qint64>{id});
        // Logged on an earlier day than the due checks use, just to have some history in place
        // when the schedule is deleted.
        log_dose(id, s("2026-01-01"));
        delete_schedule_from_home(id);
        QVERIFY(schedule_row(id).isEmpty());
        QCOMPARE(tvx_test::scalar(QStringLiteral("SELECT COUNT(*) FROM titration_steps")).toInt(), 0);
        // The steps go with the schedule, but the dose log stays and even keeps the id of the
        // deleted schedule: what was taken remains on record.
        QCOMPARE(tvx_test::scalar(QStringLiteral("SELECT COUNT(*) FROM dose_logs WHERE schedule_id = ?"), {id}).toInt(),
                 1);
    }
};

QTEST_GUILESS_MAIN(TestSchedules)
#include "test_schedules.moc"
