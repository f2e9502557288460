#include "support/test_support.h"

#include "clock.h"
#include "formats/numbers.h"
#include "rules/adherence.h"

#include <QtTest>

using namespace db;

// Adherence on a fixed calendar: Wednesday 2026-03-11 at noon. Each schedule
// is built through the store, its doses are logged as the Home board writes
// them (slot and moment), and its skips go through skip_schedule_once.
namespace {

const QDate TODAY(2026, 3, 11);
const QTime NOON(12, 0);
const QDate WINDOW_FIRST(2026, 3, 2);

void pin_now() {
    tvx::pin_clock(QDateTime(TODAY, NOON));
}

// The database's UTC text for a local moment.
QString stored_utc(const QDate& day, const QTime& time) {
    return QDateTime(day, time).toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// "take 2026-03-02 8:00 AM 08:10": the slot ticked at that local time;
// "hand 2026-03-04 8:20 AM": a dose logged by hand for the schedule with its
// time typed (no slot); "skip 2026-03-06": the day skipped; "pause 2026-03-04"
// and "resume 2026-03-09": paused and resumed that day.
void apply_event(qint64 person, qint64 peptide, qint64 schedule, const QString& event) {
    const QStringList words = event.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const QDate day = QDate::fromString(words.at(1), Qt::ISODate);
    QVERIFY2(day.isValid(), qPrintable(event));
    if (words.at(0) == QStringLiteral("skip")) {
        skip_schedule_once(schedule, words.at(1));
        return;
    }
    if (words.at(0) == QStringLiteral("pause") || words.at(0) == QStringLiteral("resume")) {
        // Paused or resumed from the Schedule board on that day.
        const QDateTime now = tvx::now();
        tvx::pin_clock(QDateTime(day, QTime(9, 0)));
        set_schedule_active(schedule, words.at(0) == QStringLiteral("resume"));
        tvx::pin_clock(now);
        return;
    }
    QString slot;
    QString typed;
    QString created = stored_utc(day.addDays(1), QTime(7, 0)); // written the next morning
    if (words.at(0) == QStringLiteral("take")) {
        slot = normalized_time(words.at(2) + QLatin1Char(' ') + words.at(3));
        if (words.size() > 4)
            created = stored_utc(day, QTime::fromString(words.at(4), QStringLiteral("HH:mm")));
    } else {
        QCOMPARE(words.at(0), QStringLiteral("hand"));
        typed = words.at(2) + QLatin1Char(' ') + words.at(3);
    }
    tvx_test::exec(
        QStringLiteral("INSERT INTO dose_logs (person_id, peptide_id, dose_amount, dose_unit, dose_date, "
                       "dose_time, schedule_id, schedule_dose_time, notes, created_at) "
                       "VALUES (?, ?, 250, 'mcg', ?, ?, ?, ?, 'Taken', ?)"),
        {person, peptide, words.at(1), typed, schedule, slot.isEmpty() ? QVariant() : QVariant(slot), created});
}

struct Household {
    qint64 person = 0;
    qint64 peptide = 0;
};

Household make_household() {
    Household h;
    _ensure_home_checklist_columns(); // as the Home board's first read does
    h.person = add_person(QStringLiteral("Ana")).value(QStringLiteral("id")).toLongLong();
    h.peptide = tvx_test::peptide_id(QStringLiteral("BPC-157"));
    return h;
}

qint64 make_schedule(const Household& h, const Record& fields, const QStringList& events) {
    Record all = fields;
    all.insert(QStringLiteral("person_id"), h.person);
    all.insert(QStringLiteral("peptide_id"), h.peptide);
    const qint64 id = tvx_test::add_test_schedule(all);
    // Made well before the window, so a schedule without a cycle start begins on a known day.
    tvx_test::exec(QStringLiteral("UPDATE schedules SET created_at = '2026-02-01 12:00:00' WHERE id = ?"), {id});
    for (const QString& event : events)
        apply_event(h.person, h.peptide, id, event);
    return id;
}

rules::Adherence adherence_of(qint64 person, const QDate& first, const QDate& last = TODAY) {
    const AdherenceRows rows = get_adherence_rows(person, last);
    return rules::compute_adherence(rows, first, last, tvx::now());
}

// Monday, Wednesday and Friday at 8 AM and 8 PM, from Monday 03-02.
Record weekday_two_times() {
    return {{QStringLiteral("schedule_days"), QStringLiteral("MON,WED,FRI")},
            {QStringLiteral("dose_time"), QStringLiteral("8:00 AM, 8:00 PM")},
            {QStringLiteral("cycle_start_date"), QStringLiteral("2026-03-02")},
            {QStringLiteral("next_dose_date"), QStringLiteral("2026-03-11")}};
}
const QStringList WEEKDAY_EVENTS = {
    QStringLiteral("take 2026-03-02 8:00 AM 08:10"), // on time
    QStringLiteral("take 2026-03-02 8:00 PM 20:30"), // on time
    QStringLiteral("take 2026-03-04 8:00 AM 10:30"), // late; 8 PM missed
    QStringLiteral("skip 2026-03-06"),               // both slots
    QStringLiteral("take 2026-03-09 8:00 AM 07:45"),
    QStringLiteral("take 2026-03-09 8:00 PM 21:00"),
    QStringLiteral("take 2026-03-11 8:00 AM 08:05"), // 8 PM today is still to come
};

// Every day at 9 AM, two weeks on and one off from Monday 02-16: 03-02 to
// 03-08 is washout.
Record washout_daily() {
    return {{QStringLiteral("dose_time"), QStringLiteral("9:00 AM")},
            {QStringLiteral("cycle_start_date"), QStringLiteral("2026-02-16")},
            {QStringLiteral("cycle_on_weeks"), 2},
            {QStringLiteral("washout_weeks"), 1},
            {QStringLiteral("next_dose_date"), QStringLiteral("2026-03-11")}};
}
const QStringList WASHOUT_EVENTS = {
    QStringLiteral("take 2026-03-09 9:00 AM 09:30"), QStringLiteral("take 2026-03-10 9:00 AM 09:00"),
    // today's 9 AM: missed by noon
};

} // namespace

class TestAdherence : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { tvx_test::init_test_environment(); }
    void init() {
        tvx_test::reset_database();
        pin_now();
    }
    void cleanupTestCase() { tvx::pin_clock({}); }

    void counts_of_one_schedule_data() {
        QTest::addColumn<Record>("fields");
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<QDate>("first");
        QTest::addColumn<QDate>("last");
        // scheduled, taken, skipped, missed, timed taken, on time, streak
        QTest::addColumn<QList<int>>("expected");
        QTest::addColumn<QString>("summary");

        QTest::newRow("weekdays, two times")
            << weekday_two_times() << WEEKDAY_EVENTS << WINDOW_FIRST << TODAY << QList<int>{9, 6, 2, 1, 6, 5, 2}
            << QStringLiteral("💯 67% taken · 83% on time · 🔥 2-day streak");
        // The window ends on Tuesday: Monday's pair is all it holds, and the
        // streak runs Monday → Tuesday (a day with nothing due).
        QTest::newRow("weekdays, window of Monday and Tuesday")
            << weekday_two_times() << WEEKDAY_EVENTS << QDate(2026, 3, 2) << QDate(2026, 3, 3)
            << QList<int>{2, 2, 0, 0, 2, 2, 2} << QStringLiteral("💯 100% taken · 100% on time · 🔥 2-day streak");
        QTest::newRow("empty window: a Tuesday")
            << weekday_two_times() << WEEKDAY_EVENTS << QDate(2026, 3, 10) << QDate(2026, 3, 10)
            << QList<int>{0, 0, 0, 0, 0, 0, 2} << rules::NO_SCHEDULED_DOSES;
        // Washout days are not due; the days before the window still end the
        // streak (03-01 was due and not taken).
        QTest::newRow("washout cycle") << washout_daily() << WASHOUT_EVENTS << WINDOW_FIRST << TODAY
                                       << QList<int>{3, 2, 0, 1, 2, 2, 2}
                                       << QStringLiteral("💯 67% taken · 100% on time · 🔥 2-day streak");
        // Every 3 days from Sunday 03-01, no time of day: due 03-01 (before
        // the window) taken, due 03-04 taken a day late on 03-05, so the next
        // is 03-08: missed, and 03-11 taken. A calendar count from the start
        // (03-04, 03-07, 03-10) would judge other days.
        QTest::newRow("interval anchored on the doses taken")
            << Record{{QStringLiteral("frequency_days"), 3},
                      {QStringLiteral("dose_time"), QString()},
                      {QStringLiteral("cycle_start_date"), QStringLiteral("2026-03-01")}}
            << QStringList{QStringLiteral("hand 2026-03-01 9:00 AM"), QStringLiteral("hand 2026-03-05 9:00 AM"),
                           QStringLiteral("hand 2026-03-11 9:00 AM")}
            << WINDOW_FIRST << TODAY << QList<int>{3, 2, 0, 1, 0, 0, 1}
            << QStringLiteral("💯 67% taken · 🔥 1-day streak");
        // A weekly dose taken nearly three weeks late: the two weeks that
        // passed are missed, the dose itself is taken late.
        QTest::newRow("interval gap longer than the interval")
            << Record{{QStringLiteral("frequency_days"), 7},
                      {QStringLiteral("dose_time"), QStringLiteral("8:00 AM")},
                      {QStringLiteral("cycle_start_date"), QStringLiteral("2026-02-16")}}
            << QStringList{QStringLiteral("take 2026-02-16 8:00 AM 08:00"),
                           QStringLiteral("take 2026-03-10 8:00 AM 08:00")}
            << QDate() << TODAY << QList<int>{4, 2, 0, 2, 2, 1, 3}
            << QStringLiteral("💯 50% taken · 50% on time · 🔥 3-day streak");
        // A skipped slot taken after all counts as taken; a skip alone as
        // skipped; nothing by noon for an 8 AM slot as missed.
        QTest::newRow("skipped, then taken")
            << Record{{QStringLiteral("cycle_start_date"), QStringLiteral("2026-03-09")}}
            << QStringList{QStringLiteral("skip 2026-03-09"), QStringLiteral("take 2026-03-09 8:00 AM 08:30"),
                           QStringLiteral("skip 2026-03-10")}
            << WINDOW_FIRST << TODAY << QList<int>{3, 1, 1, 1, 1, 1, 0}
            << QStringLiteral("💯 33% taken · 100% on time · 🔥 0-day streak");
        // Ticked the next morning: taken, but nothing says it was on time.
        QTest::newRow("ticked the next day")
            << Record{{QStringLiteral("cycle_start_date"), QStringLiteral("2026-03-10")}}
            << QStringList{QStringLiteral("take 2026-03-10 8:00 AM"), QStringLiteral("take 2026-03-11 8:00 AM 08:59")}
            << WINDOW_FIRST << TODAY << QList<int>{2, 2, 0, 0, 2, 1, 2}
            << QStringLiteral("💯 100% taken · 50% on time · 🔥 2-day streak");
        // Paused from Wednesday to Monday: those days are not due (nor
        // missed), and the streak runs across them.
        QTest::newRow("paused period") << Record{}
                                       << QStringList{QStringLiteral("take 2026-03-02 8:00 AM 08:00"),
                                                      QStringLiteral("take 2026-03-03 8:00 AM 08:00"),
                                                      QStringLiteral("pause 2026-03-04"),
                                                      QStringLiteral("resume 2026-03-09"),
                                                      QStringLiteral("take 2026-03-09 8:00 AM 08:00"),
                                                      QStringLiteral("take 2026-03-10 8:00 AM 08:00"),
                                                      QStringLiteral("take 2026-03-11 8:00 AM 08:00")}
                                       << WINDOW_FIRST << TODAY << QList<int>{5, 5, 0, 0, 5, 5, 10}
                                       << QStringLiteral("💯 100% taken · 100% on time · 🔥 10-day streak");
        // Paused now: no slot counts, whatever was logged.
        QTest::newRow("paused schedule") << Record{{QStringLiteral("is_active"), 0}}
                                         << QStringList{QStringLiteral("take 2026-03-09 8:00 AM 08:00")} << WINDOW_FIRST
                                         << TODAY << QList<int>{0, 0, 0, 0, 0, 0, 0} << rules::NO_SCHEDULED_DOSES;
        // Not started yet: its first dose is next week.
        QTest::newRow("first dose in the future")
            << Record{{QStringLiteral("cycle_start_date"), QString()},
                      {QStringLiteral("next_dose_date"), QStringLiteral("2026-03-16")}}
            << QStringList{} << QDate() << TODAY << QList<int>{0, 0, 0, 0, 0, 0, 0} << rules::NO_SCHEDULED_DOSES;
    }
    void counts_of_one_schedule() {
        QFETCH(Record, fields);
        QFETCH(QStringList, events);
        QFETCH(QDate, first);
        QFETCH(QDate, last);
        QFETCH(QList<int>, expected);
        QFETCH(QString, summary);
        const Household h = make_household();
        make_schedule(h, fields, events);

        const rules::Adherence a = adherence_of(h.person, first, last);
        const rules::AdherenceCounts& t = a.total;
        QCOMPARE((QList<int>{t.scheduled, t.taken, t.skipped, t.missed, t.timed_taken, t.on_time, a.streak_days}),
                 expected);
        QCOMPARE(t.scheduled, t.taken + t.skipped + t.missed);
        QCOMPARE(rules::adherence_summary_text(a), summary);
        if (fields.value(QStringLiteral("is_active")) == QVariant(0)) {
            QVERIFY(a.schedules.isEmpty());
        } else {
            QCOMPARE(a.schedules.size(), 1);
            QCOMPARE(a.schedules.first().counts, t);
        }
    }

    // Two schedules: each row on its own, the total their sum, and the streak
    // over the days of both (Friday's skip of the weekday schedule ends it).
    void totals_and_streak_over_schedules() {
        const Household h = make_household();
        const qint64 weekday = make_schedule(h, weekday_two_times(), WEEKDAY_EVENTS);
        const qint64 washout = make_schedule(h, washout_daily(), WASHOUT_EVENTS);

        const rules::Adherence a = adherence_of(h.person, WINDOW_FIRST);
        QCOMPARE(a.schedules.size(), 2);
        QHash<qint64, rules::AdherenceCounts> rows;
        for (const rules::ScheduleAdherence& s : a.schedules)
            rows.insert(s.schedule_id, s.counts);
        QCOMPARE(rows.value(weekday).scheduled, 9);
        QCOMPARE(rows.value(washout).scheduled, 3);
        QCOMPARE(a.total.scheduled, 12);
        QCOMPARE(a.total.taken, 8);
        QCOMPARE(a.total.skipped, 2);
        QCOMPARE(a.total.missed, 2);
        QCOMPARE(a.total.on_time, 7);
        QCOMPARE(a.streak_days, 2);
        QCOMPARE(a.schedules.first().label, QStringLiteral("BPC-157 · Mo We Fr · 8:00 AM, 8:00 PM"));
    }

    // The streak ends today once today is complete, else yesterday.
    void streak_counts_today_once_complete() {
        const Household h = make_household();
        make_schedule(h, {{QStringLiteral("cycle_start_date"), QStringLiteral("2026-03-08")}},
                      {QStringLiteral("take 2026-03-08 8:00 AM 08:00"), QStringLiteral("take 2026-03-09 8:00 AM 08:00"),
                       QStringLiteral("take 2026-03-10 8:00 AM 08:00")});
        tvx::pin_clock(QDateTime(TODAY, QTime(8, 30))); // today's slot still in its hour
        QCOMPARE(adherence_of(h.person, QDate()).streak_days, 3);
        QCOMPARE(adherence_of(h.person, QDate()).total.scheduled, 3);
        apply_event(h.person, h.peptide, adherence_of(h.person, QDate()).schedules.first().schedule_id,
                    QStringLiteral("take 2026-03-11 8:00 AM 08:20"));
        QCOMPARE(adherence_of(h.person, QDate()).streak_days, 4);
        QCOMPARE(adherence_of(h.person, QDate()).total.scheduled, 4);
    }

    void share_never_rounds_to_all_or_nothing_data() {
        QTest::addColumn<int>("part");
        QTest::addColumn<int>("whole");
        QTest::addColumn<QString>("text");
        QTest::newRow("199 of 200") << 199 << 200 << QStringLiteral("99%");
        QTest::newRow("1 of 1000") << 1 << 1000 << QStringLiteral("1%");
        QTest::newRow("all") << 5 << 5 << QStringLiteral("100%");
        QTest::newRow("none") << 0 << 5 << QStringLiteral("0%");
        QTest::newRow("two thirds") << 2 << 3 << QStringLiteral("67%");
    }
    void share_never_rounds_to_all_or_nothing() {
        QFETCH(int, part);
        QFETCH(int, whole);
        QFETCH(QString, text);
        QCOMPARE(formats::percent_text(rules::share_percent(part, whole)), text);
    }

    // --- Skip records ---------------------------------------------------------

    void skip_writes_one_record_per_day() {
        const Household h = make_household();
        const qint64 id = make_schedule(h, {}, {});
        QCOMPARE(skip_schedule_once(id, QStringLiteral("2026-03-09")), QStringLiteral("2026-03-10"));
        QCOMPARE(get_dose_skips(id).size(), 1);
        const Record skip = get_dose_skips(id).first();
        QCOMPARE(skip.value(QStringLiteral("schedule_id")).toLongLong(), id);
        QCOMPARE(skip.value(QStringLiteral("person_id")).toLongLong(), h.person);
        QCOMPARE(skip.value(QStringLiteral("skip_date")).toString(), QStringLiteral("2026-03-09"));
        QVERIFY(skip.value(QStringLiteral("dose_time")).isNull());
        QCOMPARE(tvx_test::scalar(QStringLiteral("SELECT COUNT(*) FROM dose_logs")).toInt(), 0);

        skip_schedule_once(id, QStringLiteral("2026-03-09")); // the same day again
        QCOMPARE(get_dose_skips(id).size(), 1);
        skip_schedule_once(id); // today
        QCOMPARE(get_dose_skips(id).size(), 2);
        QCOMPARE(get_dose_skips(id).last().value(QStringLiteral("skip_date")).toString(), tvx::today_iso());
    }

    void failed_skip_writes_no_record() {
        const QList<Records> before = tvx_test::snapshot();
        QVERIFY_THROWS_EXCEPTION(StoreError, skip_schedule_once(4242, QStringLiteral("2026-03-09")));
        QCOMPARE(tvx_test::snapshot(), before);
    }

    // Pausing from the Schedule board or in the editor keeps one period, closed on resuming.
    void pausing_keeps_a_period_data() {
        QTest::addColumn<bool>("in_editor");
        QTest::newRow("board") << false;
        QTest::newRow("editor") << true;
    }
    void pausing_keeps_a_period() {
        QFETCH(bool, in_editor);
        const Household h = make_household();
        const qint64 id = make_schedule(h, {}, {});
        auto set_active = [&](bool active, const QDate& day) {
            tvx::pin_clock(QDateTime(day, QTime(9, 0)));
            if (in_editor) {
                Record data = tvx_test::query(QStringLiteral("SELECT * FROM schedules WHERE id = ?"), {id}).value(0);
                data.insert(QStringLiteral("is_active"), active ? 1 : 0);
                update_schedule(id, data);
            } else {
                set_schedule_active(id, active);
            }
        };
        auto periods = [&] {
            QStringList out;
            for (const Record& row : tvx_test::query(
                     QStringLiteral(
                         "SELECT paused_on, resumed_on FROM schedule_pauses WHERE schedule_id = ? ORDER BY id"),
                     {id}))
                out << row.value(QStringLiteral("paused_on")).toString() + QLatin1Char('/') +
                           row.value(QStringLiteral("resumed_on")).toString();
            return out;
        };
        set_active(false, QDate(2026, 3, 4));
        set_active(false, QDate(2026, 3, 5)); // already paused: nothing new
        QCOMPARE(periods(), QStringList{QStringLiteral("2026-03-04/")});
        set_active(true, QDate(2026, 3, 9));
        set_active(true, QDate(2026, 3, 10));
        QCOMPARE(periods(), QStringList{QStringLiteral("2026-03-04/2026-03-09")});
        pin_now();
        const AdherenceRows rows = get_adherence_rows(h.person);
        QCOMPARE(rows.pauses.size(), 1);
        QCOMPARE(rows.pauses.first().resumed_on, QStringLiteral("2026-03-09"));
    }

    // Skips are the person's record, as the logs are: deleting the schedule
    // keeps both; deleting the person removes both.
    void skips_follow_the_logs_when_rows_go() {
        const Household h = make_household();
        const qint64 id =
            make_schedule(h, {}, {QStringLiteral("skip 2026-03-09"), QStringLiteral("take 2026-03-10 8:00 AM 08:00")});
        delete_schedule(id);
        QCOMPARE(get_dose_skips(id).size(), 1);
        QCOMPARE(tvx_test::scalar(QStringLiteral("SELECT COUNT(*) FROM dose_logs")).toInt(), 1);
        delete_person(h.person);
        QCOMPARE(get_dose_skips(id).size(), 0);
        QCOMPARE(tvx_test::scalar(QStringLiteral("SELECT COUNT(*) FROM dose_logs")).toInt(), 0);
    }

    // A file from before skip records: it opens, reads with no skips (older
    // days count as missed) without creating anything, and takes skips after
    // the start-up migration.
    void older_file_migrates() {
        tvx_test::reset_database(false);
        tvx_test::exec(QStringLiteral("CREATE TABLE people (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL "
                                      "UNIQUE, created_at TEXT DEFAULT CURRENT_TIMESTAMP)"));
        tvx_test::exec(QStringLiteral(
            "CREATE TABLE peptides (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL UNIQUE, category TEXT, "
            "notes TEXT, created_at TEXT DEFAULT CURRENT_TIMESTAMP)"));
        tvx_test::exec(QStringLiteral(
            "CREATE TABLE schedules (id INTEGER PRIMARY KEY AUTOINCREMENT, person_id INTEGER NOT NULL, peptide_id "
            "INTEGER NOT NULL, fridge_vial_id INTEGER, dose_amount REAL DEFAULT 0, dose_unit TEXT DEFAULT 'mcg', "
            "frequency_days INTEGER DEFAULT 7, next_dose_date TEXT, dose_time TEXT, cycle_on_weeks INTEGER DEFAULT 0, "
            "washout_weeks INTEGER DEFAULT 0, cycle_start_date TEXT, is_active INTEGER DEFAULT 1, notes TEXT, "
            "created_at TEXT DEFAULT CURRENT_TIMESTAMP, schedule_days TEXT)"));
        tvx_test::exec(QStringLiteral(
            "CREATE TABLE dose_logs (id INTEGER PRIMARY KEY AUTOINCREMENT, person_id INTEGER NOT NULL, fridge_vial_id "
            "INTEGER, peptide_id INTEGER NOT NULL, dose_amount REAL NOT NULL DEFAULT 0, dose_unit TEXT NOT NULL "
            "DEFAULT 'mcg', units_drawn REAL DEFAULT 0, dose_date TEXT NOT NULL, notes TEXT, created_at TEXT DEFAULT "
            "CURRENT_TIMESTAMP, dose_time TEXT, schedule_id INTEGER)"));
        tvx_test::exec(QStringLiteral("INSERT INTO people (name) VALUES ('Ana')"));
        tvx_test::exec(QStringLiteral("INSERT INTO peptides (name) VALUES ('Oldtide')"));
        tvx_test::exec(QStringLiteral("INSERT INTO schedules (person_id, peptide_id, frequency_days, next_dose_date, "
                                      "dose_time, cycle_start_date) VALUES (1, 1, 1, '2026-03-11', '', '2026-03-09')"));
        tvx_test::exec(QStringLiteral("INSERT INTO dose_logs (person_id, peptide_id, dose_date, schedule_id) "
                                      "VALUES (1, 1, '2026-03-09', 1)"));

        // Read before any migration: no slot column, no skip table, nothing made.
        const rules::Adherence before = adherence_of(1, QDate(), QDate(2026, 3, 10));
        QCOMPARE(before.total.scheduled, 2);
        QCOMPARE(before.total.taken, 1);
        QCOMPARE(before.total.missed, 1);
        QVERIFY(tvx_test::scalar(QStringLiteral("SELECT 1 FROM sqlite_master WHERE name = 'dose_skips'")).isNull());

        initialize_database();
        QCOMPARE(tvx_test::scalar(QStringLiteral("SELECT COUNT(*) FROM dose_logs")).toInt(), 1);
        QCOMPARE(tvx_test::scalar(QStringLiteral("SELECT COUNT(*) FROM schedule_pauses")).toInt(), 0);
        QCOMPARE(get_dose_skips(1).size(), 0);
        skip_schedule_once(1, QStringLiteral("2026-03-11"));
        QCOMPARE(get_dose_skips(1).size(), 1);
        const rules::Adherence after = adherence_of(1, QDate());
        QCOMPARE(after.total.skipped, 1);
        QCOMPARE(after.total.missed, 1); // 03-10 had no record: missed, as before
    }
};

QTEST_MAIN(TestAdherence)
#include "test_adherence.moc"
