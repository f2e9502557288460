/*
 * Checks how taking, skipping, hand-logging and deleting a dose change the log, the stock, the
 * schedule's next date and the day's board, against a real database with the clock pinned to one
 * day. Before a test or data row runs, init resets the database and pins the clock; most tests
 * then let Fixture create a person, a compound, a vial and a due schedule. They call the store's
 * functions and compare the results with rows read back by plain SQL, so a wrong write shows even
 * where the return value is right. Tests that need a state the store's functions do not offer
 * write it with SQL first.
 */
#include "support/test_support.h"

#include "clock.h"

#include <QtTest>

using namespace db;

namespace {

// Decodes the literal as UTF-8, which the long dash in the expected note "Taken from Home tracker
// — 8:00 AM" needs in order to compare equal.
QString s(const char* text) {
    return QString::fromUtf8(text);
}

// Both the pinned clock's day and the fixture's default due date, so a mark without a date lands
// here and a daily schedule moves on to 2026-01-06. Changing it breaks the dates written out in
// the tests, the weekday ones above all.
const QString TODAY = QStringLiteral("2026-01-05"); // a Monday

// Takes an ISO date and sets the clock to 9:00 on that day; code that asks this clock for today
// then gives the same answer whenever the tests run.
void pin(const QString& iso) {
    tvx::pin_clock(QDateTime(QDate::fromString(iso, Qt::ISODate), QTime(9, 0)));
}

// A negative argument stores NULL, which stands for a flag that was never filled in. The static
// counter keeps names distinct when one test builds several fixtures, and it goes on counting
// across tests, so no test may rely on a particular name.
qint64 make_peptide(int requires_reconstitution = 1) {
    static int counter = 0;
    Connection conn;
    return conn.insert(QStringLiteral("INSERT INTO peptides (name, category, requires_reconstitution) VALUES (?, "
                                      "'Repair', ?)"),
                       {QStringLiteral("Dosetide %1").arg(++counter),
                        requires_reconstitution < 0 ? QVariant() : QVariant(requires_reconstitution)});
}

// Takes the amounts as they are and draws nothing, so a test can begin with a nearly empty vial,
// or with 50 left of an original 10.
qint64 make_vial(qint64 peptide_id, double remaining, double original = 10) {
    Connection conn;
    return conn.insert(QStringLiteral("INSERT INTO fridge_vials (peptide_id, original_strength_mg, remaining_mg, "
                                      "bac_ml, mixed_date) VALUES (?, ?, ?, 2, '2026-01-01')"),
                       {peptide_id, original, remaining});
}

// The table name goes into the SQL text because a name cannot be bound as a parameter, while the
// id is bound. An id without a row gives an empty Record, whose fields read as 0 or an empty
// string, so a wrong id does not fail by itself.
Record row(const QString& table, qint64 id) {
    return tvx_test::query(QStringLiteral("SELECT * FROM %1 WHERE id = ?").arg(table), {id}).value(0);
}

int count(const QString& table) {
    return tvx_test::scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)).toInt();
}

// A person, a compound and (unless told otherwise) a vial, with a schedule due today.
struct Fixture {
    qint64 person = 0;
    qint64 peptide = 0;
    qint64 vial = 0;
    qint64 schedule = 0;

    // Fields from the caller win for the due date and the dose, but the person and compound ids
    // are overwritten with the new ones, and so is the vial id when a vial is made. Without a vial
    // the caller may name another stock, as the room temperature test does. Two calls in one test
    // give two independent sets of rows.
    static Fixture make(Record fields = {}, double vial_remaining = 5, int requires_reconstitution = 1,
                        bool with_vial = true) {
        Fixture f;
        f.person = add_person(QStringLiteral("Ana")).value(QStringLiteral("id")).toLongLong();
        f.peptide = make_peptide(requires_reconstitution);
        // Without this call the vial member stays 0, and remaining() then reads a row that does
        // not exist and returns 0.
        if (with_vial)
            f.vial = make_vial(f.peptide, vial_remaining);
        fields.insert(QStringLiteral("person_id"), f.person);
        fields.insert(QStringLiteral("peptide_id"), f.peptide);
        if (with_vial)
            fields.insert(QStringLiteral("fridge_vial_id"), f.vial);
        if (!fields.contains(QStringLiteral("next_dose_date")))
            fields.insert(QStringLiteral("next_dose_date"), TODAY);
        // With no unit passed the logs come out in mcg, so the default dose is 250 mcg and takes
        // 0.25 mg: a vial of 5 mg goes to 4.75.
        if (!fields.contains(QStringLiteral("dose_amount")))
            fields.insert(QStringLiteral("dose_amount"), 250);
        // Comes last because the schedule refers to the person, the compound and the vial by the
        // ids made above.
        f.schedule = add_schedule(fields);
        return f;
    }
    // Reads the row again at each call, so the same const fixture shows the state before and after
    // a mark.
    QString next_date() const {
        return row(QStringLiteral("schedules"), schedule).value(QStringLiteral("next_dose_date")).toString();
    }
    // What the fixture's own vial holds now, in the stored unit; a draw from another stock does
    // not show here.
    double remaining() const {
        return row(QStringLiteral("fridge_vials"), vial).value(QStringLiteral("remaining_mg")).toDouble();
    }
};

// The board as (status, time) pairs for one schedule.
QStringList board(const QString& date, qint64 schedule_id) {
    // An entry is the status, one blank and the time, in the order the board returns them. A
    // schedule without a dose time therefore gives "due " with the blank at the end, and the
    // expected texts must keep it.
    QStringList out;
    for (const Record& item : get_home_board_items_for_date(date)) {
        if (item.value(QStringLiteral("id")).toLongLong() == schedule_id)
            out.append(item.value(QStringLiteral("home_status")).toString() + QLatin1Char(' ') +
                       item.value(QStringLiteral("dose_time")).toString());
    }
    return out;
}

// The time must be spelled as the board spells it: a due slot as configured, such as "8:00 PM", a
// taken one in the log's form, such as "20:00". Without a match the Record is empty, so a caller
// that goes on to use its log_id checks for that first.
Record board_item(const QString& date, qint64 schedule_id, const QString& status, const QString& time) {
    for (const Record& item : get_home_board_items_for_date(date)) {
        if (item.value(QStringLiteral("id")).toLongLong() == schedule_id &&
            item.value(QStringLiteral("home_status")).toString() == status &&
            item.value(QStringLiteral("dose_time")).toString() == time)
            return item;
    }
    return {};
}

} // namespace

// The private slots run as tests; a slot whose name ends in _data fills the table for the slot of
// the same name, which then runs once per row.
class TestDoses : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { tvx_test::init_test_environment(); }
    // Qt Test calls this before each test function and again before each data row. Rows therefore
    // cannot see one another's logs, vials or triggers.
    void init() {
        tvx_test::reset_database();
        pin(TODAY);
    }

    // --- Stock effects ----------------------------------------------------------------

    void mark_taken_draws_250_mcg() {
        // One draw traced from end to end: 250 mcg is 0.25 mg, so 5 becomes 4.75, and a schedule
        // without an interval moves one day on. The log keeps the slot in 24-hour form, while its
        // note keeps the spelling of the schedule.
        const Fixture f = Fixture::make({{QStringLiteral("dose_time"), s("8:00 AM")}});
        QCOMPARE(mark_schedule_taken(f.schedule), s("2026-01-06"));
        QCOMPARE(f.remaining(), 4.75);
        const Records logs = tvx_test::query(QStringLiteral("SELECT * FROM dose_logs"));
        QCOMPARE(logs.size(), 1);
        const Record log = logs.first();
        QCOMPARE(log.value(QStringLiteral("units_drawn")).toDouble(), 0.0);
        QCOMPARE(log.value(QStringLiteral("dose_amount")).toDouble(), 250.0);
        QCOMPARE(log.value(QStringLiteral("dose_unit")).toString(), s("mcg"));
        QCOMPARE(log.value(QStringLiteral("dose_date")).toString(), TODAY);
        QCOMPARE(log.value(QStringLiteral("schedule_id")).toLongLong(), f.schedule);
        QCOMPARE(log.value(QStringLiteral("fridge_vial_id")).toLongLong(), f.vial);
        QCOMPARE(log.value(QStringLiteral("schedule_dose_time")).toString(), s("08:00"));
        QCOMPARE(log.value(QStringLiteral("notes")).toString(), s("Taken from Home tracker — 8:00 AM"));
    }

    // The rows pin the conversions and the floor at zero. 500 mcg takes 0.5 mg, in whatever case
    // the unit is written; 10 syringe units take 0.1 from a ready-to-use bottle, at 100 units to
    // the ml, but a full 10 from a mixed vial. A dose above the rest leaves 0, not a negative
    // amount.
    void draw_from_vial_data() {
        QTest::addColumn<double>("dose");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<double>("remaining");
        QTest::addColumn<int>("requires_reconstitution"); // -1 = empty flag
        QTest::addColumn<double>("left");
        QTest::addColumn<bool>("archived");
        // Reaching zero archives a vial that was mixed; the next row, with the same numbers and
        // the flag at 0, keeps the bottle in use.
        QTest::newRow("2 mg empties and archives") << 2.0 << s("mg") << 1.5 << 1 << 0.0 << true;
        QTest::newRow("ready-to-use stays at 0") << 2.0 << s("mg") << 1.5 << 0 << 0.0 << false;
        QTest::newRow("empty flag counts as mixed") << 500.0 << s("mcg") << 0.3 << -1 << 0.0 << true;
        QTest::newRow("MCG in capitals") << 500.0 << s("MCG") << 2.0 << 1 << 1.5 << false;
        QTest::newRow("bottle, syringe units in ml") << 10.0 << s("units") << 50.0 << 0 << 49.9 << false;
        QTest::newRow("mixed vial, units unchanged") << 10.0 << s("units") << 50.0 << 1 << 40.0 << false;
        // The boundary case: a dose equal to the rest, not just one above it, archives the vial.
        QTest::newRow("exactly the rest") << 1.0 << s("mg") << 1.0 << 1 << 0.0 << true;
    }
    void draw_from_vial() {
        QFETCH(double, dose);
        QFETCH(QString, unit);
        QFETCH(double, remaining);
        QFETCH(int, requires_reconstitution);
        QFETCH(double, left);
        QFETCH(bool, archived);
        const Fixture f = Fixture::make({{QStringLiteral("dose_amount"), dose}, {QStringLiteral("dose_unit"), unit}},
                                        remaining, requires_reconstitution);
        mark_schedule_taken(f.schedule);
        const Record vial = row(QStringLiteral("fridge_vials"), f.vial);
        // QCOMPARE on doubles allows a tiny relative error, which lets 50 - 0.1 match 49.9. Around
        // 0 that tolerance vanishes, so an emptied vial has to hold exactly 0.
        QCOMPARE(vial.value(QStringLiteral("remaining_mg")).toDouble(), left);
        QCOMPARE(vial.value(QStringLiteral("is_archived")).toLongLong(), archived ? 1 : 0);
        // An archived vial carries the pinned day; one still in use has no date, and a NULL column
        // reads as an empty string here.
        QCOMPARE(vial.value(QStringLiteral("archived_date")).toString(), archived ? TODAY : QString());

        // The hand-logged path draws by the same rule.
        const Fixture g = Fixture::make({{QStringLiteral("dose_amount"), dose}, {QStringLiteral("dose_unit"), unit}},
                                        remaining, requires_reconstitution);
        // Uses a second fixture because the first vial has already been drawn from. No schedule is
        // passed, so the draw has to come from the dose and the vial alone.
        log_dose_from_fridge(g.person, g.vial, g.peptide, dose, unit);
        QCOMPARE(g.remaining(), left);
        QCOMPARE(row(QStringLiteral("fridge_vials"), g.vial).value(QStringLiteral("is_archived")).toLongLong(),
                 archived ? 1 : 0);
    }

    void room_temperature_draw() {
        Connection conn;
        const qint64 item = conn.insert(
            QStringLiteral("INSERT INTO supplies (name, unit, quantity, category, original_strength_mg, remaining_mg) "
                           "VALUES ('Lipo bottle', 'vial', 3, 'injectable', 100, 100)"));
        // The fixture makes no vial, so the room temperature item is the schedule's one source of
        // stock.
        const Fixture f = Fixture::make({{QStringLiteral("room_temp_item_id"), item}}, 0, 1, false);
        mark_schedule_taken(f.schedule);
        const Record supply = row(QStringLiteral("supplies"), item);
        QCOMPARE(supply.value(QStringLiteral("remaining_mg")).toDouble(), 99.75);
        // The draw lowers the milligrams, 100 to 99.75, and leaves the count of 3 bottles as it
        // is.
        QCOMPARE(supply.value(QStringLiteral("quantity")).toDouble(), 3.0);
        QCOMPARE(supply.value(QStringLiteral("category")).toString(), s("injectable"));
        const Record log = tvx_test::query(QStringLiteral("SELECT * FROM dose_logs")).value(0);
        QCOMPARE(log.value(QStringLiteral("room_temp_item_id")).toLongLong(), item);
        QVERIFY(log.value(QStringLiteral("fridge_vial_id")).isNull());
        // With a fridge vial as well, the vial is drawn from and the item is left alone.
        const qint64 vial = make_vial(f.peptide, 5);
        tvx_test::exec(QStringLiteral("UPDATE schedules SET fridge_vial_id = ? WHERE id = ?"), {vial, f.schedule});
        // Marks the following day because a second mark for TODAY would find the dose already
        // logged and draw nothing, which would look the same as the item being left alone.
        mark_schedule_taken(f.schedule, s("2026-01-06"));
        QCOMPARE(row(QStringLiteral("supplies"), item).value(QStringLiteral("remaining_mg")).toDouble(), 99.75);
        QCOMPARE(row(QStringLiteral("fridge_vials"), vial).value(QStringLiteral("remaining_mg")).toDouble(), 4.75);
    }

    // --- Moving the schedule ------------------------------------------------------------

    void weekday_schedule_taken_and_skipped() {
        // 5, 7 and 9 January 2026 are Monday, Wednesday and Friday. Taking and skipping both move
        // to the next listed weekday, and the days between stay off the board.
        const Fixture f = Fixture::make({{QStringLiteral("schedule_days"), s("MON,WED,FRI")}});
        QVERIFY(!board(s("2026-01-05"), f.schedule).isEmpty());
        QCOMPARE(mark_schedule_taken(f.schedule, s("2026-01-05")), s("2026-01-07"));
        QVERIFY(board(s("2026-01-06"), f.schedule).isEmpty());
        QCOMPARE(board(s("2026-01-07"), f.schedule), QStringList{s("due ")});
        QCOMPARE(skip_schedule_once(f.schedule, s("2026-01-07")), s("2026-01-09"));
        QVERIFY(board(s("2026-01-07"), f.schedule).isEmpty());
        QCOMPARE(board(s("2026-01-09"), f.schedule), QStringList{s("due ")});
    }

    void interval_taken_late() {
        // A dose that is not taken stays due on the following days. Once it is taken, the interval
        // counts from the day it was taken: 4 March plus 3 days is 7 March, not 1 March plus 3.
        const Fixture f =
            Fixture::make({{QStringLiteral("frequency_days"), 3}, {QStringLiteral("next_dose_date"), s("2026-03-01")}});
        for (const QString& day : {s("2026-03-01"), s("2026-03-02"), s("2026-03-03"), s("2026-03-04")})
            QVERIFY2(!get_due_schedules_for_date(day).isEmpty(), qPrintable(day));
        QCOMPARE(mark_schedule_taken(f.schedule, s("2026-03-04")), s("2026-03-07"));
        QVERIFY(get_due_schedules_for_date(s("2026-03-05")).isEmpty());
        QVERIFY(get_due_schedules_for_date(s("2026-03-06")).isEmpty());
        QCOMPARE(get_due_schedules_for_date(s("2026-03-07")).size(), 1);
    }

    // An interval of 0 or an empty one counts as one day, so the schedule moves on instead of
    // staying due. A taken date that cannot be parsed falls back to the pinned day: 5 January plus
    // 2 gives 7 January.
    void advancing_data() {
        QTest::addColumn<QVariant>("frequency");
        QTest::addColumn<QString>("taken");
        QTest::addColumn<QString>("expected");
        QTest::newRow("frequency 0") << QVariant(0) << TODAY << s("2026-01-06");
        QTest::newRow("frequency empty") << QVariant(s("")) << TODAY << s("2026-01-06");
        QTest::newRow("every 7 days") << QVariant(7) << TODAY << s("2026-01-12");
        QTest::newRow("taken date not valid: from today") << QVariant(2) << s("someday") << s("2026-01-07");
    }
    void advancing() {
        QFETCH(QVariant, frequency);
        QFETCH(QString, taken);
        QFETCH(QString, expected);
        const Fixture f = Fixture::make({{QStringLiteral("frequency_days"), frequency}});
        // Writes the raw value straight into the column, so the tested code meets exactly this
        // interval, whatever add_schedule made of it.
        tvx_test::exec(QStringLiteral("UPDATE schedules SET frequency_days = ? WHERE id = ?"), {frequency, f.schedule});
        QCOMPARE(mark_schedule_taken(f.schedule, taken), expected);
        // Skipping needs its own schedule, as the first one has already moved on; it must reach
        // the same date as taking.
        const Fixture g = Fixture::make({{QStringLiteral("frequency_days"), frequency}});
        tvx_test::exec(QStringLiteral("UPDATE schedules SET frequency_days = ? WHERE id = ?"), {frequency, g.schedule});
        QCOMPARE(skip_schedule_once(g.schedule, taken), expected);
    }

    // --- The board ------------------------------------------------------------------

    void two_slot_board() {
        // Follows two slots through a day. The next date stays on TODAY while a slot is open and
        // moves once both are logged; each slot draws 0.25 mg of its own, so the vial goes 5,
        // 4.75, 4.5.
        const Fixture f = Fixture::make({{QStringLiteral("dose_time"), s("8:00 AM, 8:00 PM")}});
        QCOMPARE(board(TODAY, f.schedule), (QStringList{s("due 8:00 AM"), s("due 8:00 PM")}));
        const Record due = board_item(TODAY, f.schedule, s("due"), s("8:00 AM"));
        QCOMPARE(due.value(QStringLiteral("dose_times")).toString(), s("8:00 AM"));
        QVERIFY(due.value(QStringLiteral("log_id")).isNull());
        QCOMPARE(due.value(QStringLiteral("person_name")).toString(), s("Ana"));

        // The board passes the slot as written; the log keeps its 24-hour form.
        QCOMPARE(mark_schedule_taken(f.schedule, TODAY, s("Taken from Home Today/Tomorrow checklist"), s("8:00 AM")),
                 TODAY);
        QCOMPARE(board(TODAY, f.schedule), (QStringList{s("due 8:00 PM"), s("taken 08:00")}));
        QCOMPARE(f.next_date(), TODAY);

        // Taking the same slot again changes nothing, whichever way it is spelled.
        QCOMPARE(mark_schedule_taken(f.schedule, TODAY, s("again"), s("08:00")), TODAY);
        // Without a slot named the call does not go on to the open evening slot: it still writes
        // no log, although 8:00 PM is due.
        QCOMPARE(mark_schedule_taken(f.schedule, TODAY), TODAY);
        QCOMPARE(count(QStringLiteral("dose_logs")), 1);
        QCOMPARE(f.remaining(), 4.75);

        QCOMPARE(mark_schedule_taken(f.schedule, TODAY, QString(), s("8:00 PM")), s("2026-01-06"));
        QCOMPARE(board(TODAY, f.schedule), (QStringList{s("taken 08:00"), s("taken 20:00")}));
        QCOMPARE(f.remaining(), 4.5);

        // Undo of the evening slot: due again, the morning stays taken, stock stays drawn.
        const Record evening = board_item(TODAY, f.schedule, s("taken"), s("20:00"));
        QVERIFY(!evening.isEmpty());
        QVERIFY(evening.value(QStringLiteral("log_id")).toLongLong() > 0);
        // Passing the schedule and the date besides the log id makes this an undo: the next date
        // comes back from 2026-01-06 to TODAY. With the log id alone, as in the history test, the
        // schedule stays where it is.
        delete_dose_log(evening.value(QStringLiteral("log_id")).toLongLong(),
                        evening.value(QStringLiteral("id")).toLongLong(), TODAY);
        QCOMPARE(board(TODAY, f.schedule), (QStringList{s("due 8:00 PM"), s("taken 08:00")}));
        QCOMPARE(f.next_date(), TODAY);
        QCOMPARE(f.remaining(), 4.5);
    }

    // However a dose time is written, its slot is checked off once per date:
    // taking it again, under the configured text or the spelling the board
    // shows for the taken slot, writes no second log and draws nothing more.
    void odd_slot_texts_log_once_data() {
        QTest::addColumn<QString>("times");
        QTest::addColumn<QString>("again"); // a second spelling of the first slot
        QTest::newRow("word, blank, full stop") << s("Bedtime ., 8:00 AM") << s("bedtime");
        QTest::newRow("time, blank, full stop") << s("8 PM ., 8:00 AM") << s("20:00");
        QTest::newRow("trailing dots") << s("9 a.m..., 8 PM") << s("09:00");
        QTest::newRow("inner blanks") << s("Before   bed, 8 PM") << s("before bed");
        QTest::newRow("mixed case") << s("MoRnInG, 8 PM") << s("MORNING");
        QTest::newRow("unknown word") << s("whenever, 8 PM") << s("Whenever.");
        // "7:75 pm" is no valid clock time, so it has to work as plain text, with upper and lower
        // case still counted as the same slot.
        QTest::newRow("no time of the form") << s("7:75 pm, 8 PM") << s("7:75 PM");
        // A schedule without a dose time still has one slot, the empty one, and a blank names that
        // same slot.
        QTest::newRow("single empty time") << QString() << s(" ");
        QTest::newRow("single odd time") << s("Bedtime .") << s("BEDTIME");
    }
    void odd_slot_texts_log_once() {
        QFETCH(QString, times);
        QFETCH(QString, again);
        const Fixture f = Fixture::make({{QStringLiteral("dose_time"), times}});
        // Relies on the parser giving at least one entry even for an empty text; first() on an
        // empty list is not allowed.
        const QString first = parse_schedule_dose_times(times).first();
        mark_schedule_taken(f.schedule, TODAY, QString(), first);
        // Four more attempts at the slot just taken: as configured, in the row's second spelling,
        // with no slot named, and in the normalised form. Together with the first mark that makes
        // five calls for one log and one draw.
        for (const QString& spelling : {first, again, QString(), db::normalized_time(first)})
            mark_schedule_taken(f.schedule, TODAY, QString(), spelling);
        QCOMPARE(count(QStringLiteral("dose_logs")), 1);
        QCOMPARE(f.remaining(), 4.75);
        const QStringList configured = parse_schedule_dose_times(times);
        // With a single slot the day is complete after the first mark; with two, the open one
        // holds the schedule on TODAY.
        QCOMPARE(f.next_date(), configured.size() == 1 ? s("2026-01-06") : TODAY);
        for (const QString& slot : configured.mid(1)) {
            QCOMPARE(mark_schedule_taken(f.schedule, TODAY, QString(), slot), s("2026-01-06"));
            // Repeats the slot that completed the day. The call must return the same next date,
            // not move the schedule another day on.
            QCOMPARE(mark_schedule_taken(f.schedule, TODAY, QString(), slot), s("2026-01-06"));
        }
        QCOMPARE(count(QStringLiteral("dose_logs")), int(configured.size()));
        // Two slots leave 5 - 0.25 * 2 = 4.5, one slot leaves 4.75; a repeated mark that drew
        // again would end lower.
        QCOMPARE(f.remaining(), 5 - 0.25 * double(configured.size()));
        QCOMPARE(f.next_date(), s("2026-01-06"));
    }

    // Logs written before normalising settled keep their old spelling
    // ("bedtime " for "Bedtime ."); the guard still sees the slot as taken.
    void slot_stored_in_an_old_spelling_counts_as_taken_data() {
        QTest::addColumn<QString>("times");
        QTest::addColumn<QString>("stored");
        QTest::newRow("word") << s("Bedtime ., 8:00 AM") << s("bedtime ");
        QTest::newRow("time") << s("8 PM ., 8:00 AM") << s("8 pm ");
    }
    void slot_stored_in_an_old_spelling_counts_as_taken() {
        QFETCH(QString, times);
        QFETCH(QString, stored);
        const Fixture f = Fixture::make({{QStringLiteral("dose_time"), times}});
        // The insert below names schedule_id and schedule_dose_time, two of the columns this call
        // adds to a table that lacks them.
        _ensure_home_checklist_columns();
        tvx_test::exec(
            QStringLiteral("INSERT INTO dose_logs (person_id, peptide_id, dose_amount, dose_unit, dose_date, "
                           "schedule_id, schedule_dose_time) VALUES (?, ?, 250, 'mcg', ?, ?, ?)"),
            {f.person, f.peptide, TODAY, f.schedule, stored});
        mark_schedule_taken(f.schedule, TODAY, QString(), parse_schedule_dose_times(times).first());
        // The one log is the row inserted above. That SQL insert drew nothing, so the full 5 mg
        // shows that the mark drew nothing either.
        QCOMPARE(count(QStringLiteral("dose_logs")), 1);
        QCOMPARE(f.remaining(), 5.0);
        QCOMPARE(board(TODAY, f.schedule).size(), 2);
        QCOMPARE(board(TODAY, f.schedule).first(), s("due 8:00 AM"));
    }

    // A wild stored interval moves the schedule ten years on; the next dose
    // date never becomes empty (a schedule that would never be due again).
    void huge_interval_keeps_a_next_date() {
        const Fixture f = Fixture::make();
        // The value does not fit in 32 bits, hence the 64-bit type; narrowing it would test some
        // other interval.
        tvx_test::exec(QStringLiteral("UPDATE schedules SET frequency_days = ? WHERE id = ?"),
                       {qlonglong(800000000000), f.schedule});
        // The step is cut to 3650 days. Ten calendar years from here contain the leap days of 2028
        // and 2032 and have 3652 days, so the result falls on 3 January, not 5 January.
        QCOMPARE(mark_schedule_taken(f.schedule), s("2036-01-03"));
        QCOMPARE(f.next_date(), s("2036-01-03"));
        // A hand-written log moves the schedule by the same limit but counts from its own dose
        // date: 1 February 2026 plus 3650 days is 30 January 2036.
        add_dose_log({{QStringLiteral("person_id"), f.person},
                      {QStringLiteral("peptide_id"), f.peptide},
                      {QStringLiteral("schedule_id"), f.schedule},
                      {QStringLiteral("dose_amount"), 1},
                      {QStringLiteral("dose_date"), s("2026-02-01")}});
        QCOMPARE(f.next_date(), s("2036-01-30"));
    }

    void board_order_and_fields() {
        const Fixture a = Fixture::make({{QStringLiteral("dose_time"), s("9:00 AM")}});
        // One week on from 29 December ends on 4 January, which makes TODAY the first day of the
        // washout week.
        const Fixture w = Fixture::make({{QStringLiteral("cycle_on_weeks"), 1},
                                         {QStringLiteral("washout_weeks"), 1},
                                         {QStringLiteral("cycle_start_date"), s("2025-12-29")},
                                         {QStringLiteral("dose_time"), s("7:00 AM, 7:00 PM")}});
        const Fixture t = Fixture::make({{QStringLiteral("dose_time"), s("6:00 AM")}});
        mark_schedule_taken(t.schedule);
        const Records items = get_home_board_items_for_date(TODAY);
        // The status decides the order before anything else: the due dose at 9:00 comes ahead of
        // the one taken at 6:00, and the washout schedule is last although it was created second.
        QCOMPARE(items.size(), 3);
        QCOMPARE(items.at(0).value(QStringLiteral("home_status")).toString(), s("due"));
        QCOMPARE(items.at(0).value(QStringLiteral("id")).toLongLong(), a.schedule);
        QCOMPARE(items.at(1).value(QStringLiteral("home_status")).toString(), s("taken"));
        QCOMPARE(items.at(1).value(QStringLiteral("id")).toLongLong(), t.schedule);
        QCOMPARE(items.at(1).value(QStringLiteral("dose_amount")).toDouble(), 250.0);
        QCOMPARE(items.at(1).value(QStringLiteral("peptide_name")).toString(),
                 row(QStringLiteral("peptides"), t.peptide).value(QStringLiteral("name")).toString());
        // A washout schedule is listed once, whatever its number of times.
        QCOMPARE(items.at(2).value(QStringLiteral("home_status")).toString(), s("washout"));
        QCOMPARE(items.at(2).value(QStringLiteral("id")).toLongLong(), w.schedule);
        QCOMPARE(items.at(2).value(QStringLiteral("dose_times")).toString(), s("7:00 AM, 7:00 PM"));
        QVERIFY(items.at(2).value(QStringLiteral("log_id")).isNull());
    }

    void hand_logged_dose_hides_every_slot() {
        const Fixture f = Fixture::make({{QStringLiteral("dose_time"), s("8:00 AM, 8:00 PM")},
                                         {QStringLiteral("injection_sites"), s("Left, Right")}});
        // The log names a schedule but none of its slots, so it stands for the whole day: the date
        // moves on at once and both slots count as taken. It is still one dose, with one draw of
        // 0.25 mg and one step in the site rotation.
        const qint64 log = add_dose_log({{QStringLiteral("person_id"), f.person},
                                         {QStringLiteral("peptide_id"), f.peptide},
                                         {QStringLiteral("fridge_vial_id"), f.vial},
                                         {QStringLiteral("schedule_id"), f.schedule},
                                         {QStringLiteral("dose_amount"), s("250")},
                                         {QStringLiteral("dose_time"), s("7:45 AM")}});
        QCOMPARE(f.next_date(), s("2026-01-06"));
        QCOMPARE(board(TODAY, f.schedule), QStringList{s("taken 8:00 am, 8:00 pm")});
        // Even with the schedule pulled back to today, the log covers both slots.
        tvx_test::exec(QStringLiteral("UPDATE schedules SET next_dose_date = ? WHERE id = ?"), {TODAY, f.schedule});
        QCOMPARE(board(TODAY, f.schedule), QStringList{s("taken 8:00 am, 8:00 pm")});
        QCOMPARE(f.remaining(), 4.75);
        const Record stored = row(QStringLiteral("dose_logs"), log);
        // Neither a date nor a unit was passed; the pinned day and mcg are filled in.
        QCOMPARE(stored.value(QStringLiteral("dose_date")).toString(), TODAY);
        QCOMPARE(stored.value(QStringLiteral("dose_unit")).toString(), s("mcg"));
        QCOMPARE(stored.value(QStringLiteral("injection_site_used")).toString(), s("Left"));
        QCOMPARE(
            row(QStringLiteral("schedules"), f.schedule).value(QStringLiteral("injection_site_index")).toLongLong(), 1);
        const Record completed = get_completed_schedule_logs_for_date(TODAY).value(0);
        // With no slot in the log, the schedule's full dose time stands in, here in its configured
        // spelling, while the board shows the same text in lower case. The next date is TODAY
        // because the SQL above put it back.
        QCOMPARE(completed.value(QStringLiteral("resolved_dose_time")).toString(), s("8:00 AM, 8:00 PM"));
        QCOMPARE(completed.value(QStringLiteral("next_dose_date")).toString(), TODAY);
    }

    void completed_logs_order() {
        const Fixture f = Fixture::make({{QStringLiteral("dose_time"), s("8:00 PM, 8:00 AM")}});
        const qint64 bo = add_person(s("Bo")).value(QStringLiteral("id")).toLongLong();
        const qint64 bo_schedule = add_schedule({{QStringLiteral("person_id"), bo},
                                                 {QStringLiteral("peptide_id"), f.peptide},
                                                 {QStringLiteral("next_dose_date"), TODAY}});
        // Logged first so that the expected order cannot come from the order of the calls: Ana's
        // logs come ahead of Bo's, and her 08:00 ahead of her 20:00, though the evening was marked
        // first.
        mark_schedule_taken(bo_schedule);
        mark_schedule_taken(f.schedule, TODAY, QString(), s("8:00 PM"));
        mark_schedule_taken(f.schedule, TODAY, QString(), s("8:00 AM"));
        // An unscheduled dose of the day is history, not a board item.
        log_dose_from_fridge(f.person, f.vial, f.peptide, 100);
        const Records logs = get_completed_schedule_logs_for_date(TODAY);
        QCOMPARE(logs.size(), 3);
        QCOMPARE(logs.at(0).value(QStringLiteral("schedule_dose_time")).toString(), s("08:00"));
        QCOMPARE(logs.at(1).value(QStringLiteral("schedule_dose_time")).toString(), s("20:00"));
        QCOMPARE(logs.at(2).value(QStringLiteral("person_name")).toString(), s("Bo"));
        QCOMPARE(logs.at(2).value(QStringLiteral("schedule_dose_time")).toString(), QString());
        // This is what the vial holds now, not what it held when the dose was logged: 5 - 0.25 -
        // 0.25 - 0.1 for the unscheduled 100 mcg.
        QCOMPARE(logs.at(0).value(QStringLiteral("remaining_mg")).toDouble(), 4.4);
        QVERIFY(logs.at(0).contains(QStringLiteral("weekdays")));
    }

    void titration_fixes_the_logged_dose() {
        // Weeks count from 1: 15 January is day 14 after the start, the first day of week 3, so
        // the 500 step applies. Counted from 0 it would be week 2, and the 250 step would still
        // hold.
        const Fixture f = Fixture::make({{QStringLiteral("dose_amount"), 100},
                                         {QStringLiteral("cycle_start_date"), s("2026-01-01")},
                                         {QStringLiteral("next_dose_date"), s("2026-01-15")}});
        replace_titration_steps(f.schedule,
                                {{{QStringLiteral("weeks_from_start"), 1}, {QStringLiteral("dose_amount"), 250}},
                                 {{QStringLiteral("weeks_from_start"), 3}, {QStringLiteral("dose_amount"), 500}}});
        QCOMPARE(board_item(s("2026-01-15"), f.schedule, s("due"), QString())
                     .value(QStringLiteral("dose_amount"))
                     .toDouble(),
                 500.0);
        // Puts the base dose back to 100 so that the logged 500 can only come from the steps. The
        // draw follows the logged dose as well: 0.5 mg, leaving 4.5.
        tvx_test::exec(QStringLiteral("UPDATE schedules SET dose_amount = 100 WHERE id = ?"), {f.schedule});
        mark_schedule_taken(f.schedule, s("2026-01-15"));
        QCOMPARE(tvx_test::scalar(QStringLiteral("SELECT dose_amount FROM dose_logs")).toDouble(), 500.0);
        QCOMPARE(f.remaining(), 4.5);
    }

    void site_rotation_per_logged_slot() {
        const Fixture f = Fixture::make({{QStringLiteral("dose_time"), s("8:00 AM, 8:00 PM")},
                                         {QStringLiteral("injection_sites"), s("Left abdomen, Right abdomen, Thigh")}});
        // Starts at the last of three sites to force a wrap: Thigh at index 2, then Left abdomen
        // at 0, which leaves Right abdomen as the next. The repeated morning mark between them
        // must not use up a site.
        tvx_test::exec(QStringLiteral("UPDATE schedules SET injection_site_index = 2 WHERE id = ?"), {f.schedule});
        mark_schedule_taken(f.schedule, TODAY, QString(), s("8:00 AM"));
        mark_schedule_taken(f.schedule, TODAY, QString(), s("8:00 AM"));
        mark_schedule_taken(f.schedule, TODAY, QString(), s("8:00 PM"));
        const Records logs = tvx_test::query(QStringLiteral("SELECT injection_site_used FROM dose_logs ORDER BY id"));
        QCOMPARE(logs.size(), 2);
        QCOMPARE(logs.at(0).value(QStringLiteral("injection_site_used")).toString(), s("Thigh"));
        QCOMPARE(logs.at(1).value(QStringLiteral("injection_site_used")).toString(), s("Left abdomen"));
        QCOMPARE(get_current_injection_site(f.schedule), s("Right abdomen"));
    }

    void unknown_schedule() {
        try {
            mark_schedule_taken(777);
            // Reached when the call returns normally. The handler catches the store's own error
            // type and no other, so a different exception also fails the test.
            QFAIL("no error for an unknown schedule");
        } catch (const StoreError& e) {
            QCOMPARE(e.message(), s("Schedule was not found."));
        }
        QCOMPARE(count(QStringLiteral("dose_logs")), 0);
    }

    // --- A failed write leaves nothing behind ------------------------------------------

    void failed_write_leaves_nothing_data() {
        // Each trigger makes SQLite refuse one step of the write. The two on schedules name a
        // column and fire for updates that set it, so the move of the date and the site rotation
        // fail separately. They share one name, which works because init resets the database
        // between rows.
        QTest::addColumn<QString>("trigger");
        QTest::addColumn<bool>("by_hand");
        const QString vial = s("CREATE TRIGGER fail BEFORE UPDATE ON fridge_vials BEGIN SELECT RAISE(ABORT, 'disk "
                               "full'); END");
        const QString schedule = s("CREATE TRIGGER fail BEFORE UPDATE OF next_dose_date ON schedules BEGIN SELECT "
                                   "RAISE(ABORT, 'disk full'); END");
        const QString site = s("CREATE TRIGGER fail BEFORE UPDATE OF injection_site_index ON schedules BEGIN SELECT "
                               "RAISE(ABORT, 'disk full'); END");
        QTest::newRow("mark: vial draw fails") << vial << false;
        QTest::newRow("mark: schedule move fails") << schedule << false;
        QTest::newRow("mark: site rotation fails") << site << false;
        QTest::newRow("by hand: vial draw fails") << vial << true;
        QTest::newRow("by hand: schedule move fails") << schedule << true;
        QTest::newRow("by hand: site rotation fails") << site << true;
    }
    void failed_write_leaves_nothing() {
        QFETCH(QString, trigger);
        QFETCH(bool, by_hand);
        const Fixture f = Fixture::make({{QStringLiteral("injection_sites"), s("Left, Right")}});
        // Created after the fixture, so that building the rows cannot run into the trigger.
        tvx_test::exec(trigger);
        try {
            if (by_hand)
                add_dose_log({{QStringLiteral("person_id"), f.person},
                              {QStringLiteral("peptide_id"), f.peptide},
                              {QStringLiteral("fridge_vial_id"), f.vial},
                              {QStringLiteral("schedule_id"), f.schedule},
                              {QStringLiteral("dose_amount"), 250}});
            else
                mark_schedule_taken(f.schedule);
            QFAIL("the failure was not reported");
        } catch (const StoreError& e) {
            QVERIFY2(e.message().contains(s("disk full")), qPrintable(e.message()));
        }
        // Log, stock, date and site are checked together: whichever step failed, the others must
        // be undone with it, or a dose could be logged without its draw or drawn without its log.
        QCOMPARE(count(QStringLiteral("dose_logs")), 0);
        QCOMPARE(f.remaining(), 5.0);
        QCOMPARE(f.next_date(), TODAY);
        QCOMPARE(
            row(QStringLiteral("schedules"), f.schedule).value(QStringLiteral("injection_site_index")).toLongLong(), 0);
    }

    // A text that is no number is refused outright rather than stored as 0, and the refusal comes
    // without any draw from the vial.
    void bad_amount_is_refused() {
        const Fixture f = Fixture::make();
        QVERIFY_THROWS_EXCEPTION(StoreError, add_dose_log({{QStringLiteral("person_id"), f.person},
                                                           {QStringLiteral("peptide_id"), f.peptide},
                                                           {QStringLiteral("fridge_vial_id"), f.vial},
                                                           {QStringLiteral("dose_amount"), s("a bit")}}));
        QCOMPARE(count(QStringLiteral("dose_logs")), 0);
        QCOMPARE(f.remaining(), 5.0);
        // A missing person is the database's own refusal, and nothing is stored either.
        QVERIFY_THROWS_EXCEPTION(StoreError, add_dose_log({{QStringLiteral("peptide_id"), f.peptide},
                                                           {QStringLiteral("fridge_vial_id"), f.vial},
                                                           {QStringLiteral("dose_amount"), 1}}));
        QCOMPARE(f.remaining(), 5.0);
    }

    // --- History ---------------------------------------------------------------------

    void update_and_delete_without_side_effects() {
        const Fixture f = Fixture::make();
        const qint64 log = add_dose_log({{QStringLiteral("person_id"), f.person},
                                         {QStringLiteral("peptide_id"), f.peptide},
                                         {QStringLiteral("fridge_vial_id"), f.vial},
                                         {QStringLiteral("schedule_id"), f.schedule},
                                         {QStringLiteral("dose_amount"), 250},
                                         {QStringLiteral("dose_date"), s("2026-01-04")}});
        // The day after the log's own date, 4 January, not the day after the pinned one.
        QCOMPARE(f.next_date(), s("2026-01-05"));
        // An update replaces the fields of a dose instead of merging them: an empty amount becomes
        // 0, and the date left out turns from 4 January into the pinned day. The link to the
        // schedule stays although it is not passed, and neither stock nor schedule is worked out
        // again.
        update_dose_log(log, {{QStringLiteral("person_id"), f.person},
                              {QStringLiteral("peptide_id"), f.peptide},
                              {QStringLiteral("fridge_vial_id"), f.vial},
                              {QStringLiteral("dose_amount"), s("")},
                              {QStringLiteral("notes"), s("fixed")}});
        const Record stored = row(QStringLiteral("dose_logs"), log);
        QCOMPARE(stored.value(QStringLiteral("dose_amount")).toDouble(), 0.0);
        QCOMPARE(stored.value(QStringLiteral("dose_unit")).toString(), s("mcg"));
        QCOMPARE(stored.value(QStringLiteral("dose_date")).toString(), TODAY);
        QCOMPARE(stored.value(QStringLiteral("notes")).toString(), s("fixed"));
        QCOMPARE(stored.value(QStringLiteral("schedule_id")).toLongLong(), f.schedule);
        QCOMPARE(f.remaining(), 4.75);
        QCOMPARE(f.next_date(), s("2026-01-05"));
        // Deleting from the history: no rollback, no stock back.
        delete_dose_log(log);
        QCOMPARE(count(QStringLiteral("dose_logs")), 0);
        QCOMPARE(f.next_date(), s("2026-01-05"));
        QCOMPARE(f.remaining(), 4.75);
    }

    void history_order_and_limit() {
        const Fixture f = Fixture::make();
        QList<qint64> ids;
        // Two doses share 4 January to show the tie-break: the newest date comes first, and within
        // one date the log written last.
        for (const QString& date : {s("2026-01-02"), s("2026-01-04"), s("2026-01-03"), s("2026-01-04")})
            ids.append(log_dose_from_fridge(f.person, f.vial, f.peptide, 1, s("mcg"), 0, date));
        Records logs = get_dose_logs();
        QCOMPARE(logs.size(), 4);
        QList<qint64> order;
        for (const Record& log : logs)
            order.append(log.value(QStringLiteral("id")).toLongLong());
        QCOMPARE(order, (QList<qint64>{ids[3], ids[1], ids[2], ids[0]}));
        QCOMPARE(logs.first().value(QStringLiteral("person_name")).toString(), s("Ana"));
        // The column is part of the result even for a dose from a fridge vial, so readers can
        // count on the key being there.
        QVERIFY(logs.first().contains(QStringLiteral("room_temp_unit")));
        QCOMPARE(get_dose_logs(2).size(), 2);
    }

    // --- Schema pieces ----------------------------------------------------------------

    void checklist_columns_heal_an_old_file() {
        // With false the reset must leave no dose_logs table behind, since the plain CREATE TABLE
        // below would fail on an existing one.
        tvx_test::reset_database(false);
        tvx_test::exec(QStringLiteral("CREATE TABLE dose_logs (id INTEGER PRIMARY KEY AUTOINCREMENT, person_id "
                                      "INTEGER NOT NULL, peptide_id INTEGER NOT NULL, dose_date TEXT NOT NULL)"));
        _ensure_home_checklist_columns();
        // The second call shows that repeating it does no harm: SQLite refuses to add a column
        // that already exists, so the function has to leave present ones alone.
        _ensure_home_checklist_columns();
        QStringList columns;
        for (const Record& c : tvx_test::query(QStringLiteral("SELECT name FROM pragma_table_info('dose_logs')")))
            columns.append(c.value(QStringLiteral("name")).toString());
        // SQLite appends an added column at the end, so the old columns keep their places and the
        // new ones follow in the order they were added.
        QCOMPARE(columns, (QStringList{s("id"), s("person_id"), s("peptide_id"), s("dose_date"), s("schedule_id"),
                                       s("schedule_dose_time"), s("room_temp_item_id")}));
    }

    void dose_log_indexes_serve_the_board() {
        initialize_database();
        const QStringList indexes = [] {
            QStringList names;
            // The name pattern leaves out indexes SQLite creates by itself, whose names start with
            // sqlite_autoindex.
            for (const Record& r : tvx_test::query(
                     QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' AND tbl_name = 'dose_logs' "
                                    "AND name LIKE 'idx_%' ORDER BY name")))
                names.append(r.value(QStringLiteral("name")).toString());
            return names;
        }();
        QCOMPARE(indexes, (QStringList{s("idx_dose_logs_dose_date"), s("idx_dose_logs_person_search"),
                                       s("idx_dose_logs_schedule_date")}));
        QString plan;
        for (const Record& r : tvx_test::query(QStringLiteral("EXPLAIN QUERY PLAN SELECT 1 FROM dose_logs WHERE "
                                                              "schedule_id = 1 AND dose_date = '2026-01-05'")))
            plan += r.value(QStringLiteral("detail")).toString();
        // Covering means that the index alone answers the query and the table is not read. The
        // check depends on SQLite's wording of the plan, so the plan is printed when it fails.
        QVERIFY2(plan.contains(s("USING COVERING INDEX idx_dose_logs_schedule_date")), qPrintable(plan));
    }
};

// Runs the tests on a core application without a GUI, so no display is needed. The moc include
// after it is required because the Q_OBJECT class is defined in this source file and not in a
// header.
QTEST_GUILESS_MAIN(TestDoses)
#include "test_doses.moc"
