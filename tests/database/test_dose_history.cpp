/*
 * Checks what get_dose_log_page returns under a date window, a compound filter and a row limit,
 * together with its separate counts of matching, total and today's logs. Each test starts from a
 * reset database with the clock pinned to TODAY and creates two people and two compounds. Logs go
 * in through plain SQL, so odd dates can be stored as they are and no draw or schedule comes into
 * play. The window helper then builds the filter whose page is compared.
 */
#include "support/test_support.h"

#include "clock.h"

#include <QtTest>

using namespace db;

namespace {

// The logs, the windows and the pinned clock all hang on this date. A 30-day window runs from
// 2026-02-09 to 2026-03-10.
const QDate TODAY(2026, 3, 10);

struct Household {
    qint64 ann = 0;
    qint64 bob = 0;
    qint64 alpha = 0;
    qint64 beta = 0;
};

Household household() {
    Household h;
    h.ann = add_person(QStringLiteral("Ann")).value(QStringLiteral("id")).toLongLong();
    h.bob = add_person(QStringLiteral("Bob")).value(QStringLiteral("id")).toLongLong();
    tvx_test::exec(
        QStringLiteral("INSERT INTO peptides (name, category) VALUES ('Alpha', 'Repair'), ('Beta', 'Sleep')"));
    h.alpha = tvx_test::peptide_id(QStringLiteral("Alpha"));
    h.beta = tvx_test::peptide_id(QStringLiteral("Beta"));
    return h;
}

// `count` logs, one per day going back from `newest` (days before today).
void logs(Connection& conn, qint64 person, qint64 peptide, int newest, int count) {
    // Dates step back from TODAY minus newest. A newest of -1 therefore starts at TODAY plus 1,
    // which is how tomorrow's log is made.
    for (int i = 0; i < count; ++i)
        conn.exec(QStringLiteral("INSERT INTO dose_logs (person_id, peptide_id, dose_amount, dose_date) "
                                 "VALUES (?, ?, 250, ?)"),
                  {person, peptide, TODAY.addDays(-(newest + i)).toString(Qt::ISODate)});
}

DoseLogFilter window(int days, std::optional<qint64> peptide = std::nullopt, int limit = 1000) {
    DoseLogFilter f;
    if (days > 0) {
        // Both ends belong to the window, hence the minus one: 7 days ending today start six days
        // ago. With days at 0 the two dates stay unset and no window applies.
        f.first_date = TODAY.addDays(-(days - 1)).toString(Qt::ISODate);
        f.last_date = TODAY.toString(Qt::ISODate);
    }
    f.peptide_id = peptide;
    f.limit = limit;
    return f;
}

} // namespace

class TestDoseHistory : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { tvx_test::init_test_environment(); }
    void init() {
        tvx_test::reset_database();
        // The page's count for today depends on the clock, so the clock must agree with the dates
        // written by the tests.
        tvx::pin_clock(QDateTime(TODAY, QTime(9, 0)));
    }

    // A long history no longer crowds a window out: the store applies it.
    void window_complete_with_many_older_logs() {
        const Household h = household();
        Connection conn;
        // Puts 1231 inserts into one commit, which is far quicker in SQLite than a commit for each
        // row.
        Transaction tx(conn);
        logs(conn, h.ann, h.alpha, 0, 30);   // every day of the 30-day window
        // Covers 30 to 1229 days ago. The newest of these falls one day before the window, whose
        // first day is 29 days ago.
        logs(conn, h.bob, h.beta, 30, 1200); // all older
        logs(conn, h.bob, h.alpha, -1, 1);   // tomorrow
        tx.commit();

        const DoseLogPage month = get_dose_log_page(window(30));
        QCOMPARE(month.logs.size(), 30);
        QCOMPARE(month.matching, 30);
        // The total ignores the filter: 30 + 1200 + 1 = 1231. The count for today is 1, since
        // tomorrow's log is not part of it.
        QCOMPARE(month.total, 1231);
        QCOMPARE(month.today, 1);
        QCOMPARE(month.logs.first().value(QStringLiteral("dose_date")).toString(), TODAY.toString(Qt::ISODate));
        QCOMPARE(month.logs.last().value(QStringLiteral("dose_date")).toString(),
                 TODAY.addDays(-29).toString(Qt::ISODate));

        // Everything: the newest page, the true count, tomorrow's log first.
        const DoseLogPage all = get_dose_log_page(window(0));
        // The limit cuts the rows but not the matching count. Raising it to 2000 brings all 1231
        // rows.
        QCOMPARE(all.logs.size(), 1000);
        QCOMPARE(all.matching, 1231);
        QCOMPARE(all.logs.first().value(QStringLiteral("dose_date")).toString(),
                 TODAY.addDays(1).toString(Qt::ISODate));
        QCOMPARE(get_dose_log_page(window(0, std::nullopt, 2000)).logs.size(), 1231);

        // One compound across all dates.
        const DoseLogPage beta = get_dose_log_page(window(0, h.beta));
        QCOMPARE(beta.matching, 1200);
        QCOMPARE(beta.logs.size(), 1000);
        for (const Record& log : beta.logs)
            QCOMPARE(log.value(QStringLiteral("peptide_name")).toString(), QStringLiteral("Beta"));
        // Beta's newest log is 30 days old, so window and compound together leave nothing.
        QCOMPARE(get_dose_log_page(window(30, h.beta)).matching, 0);
    }

    void window_edges_data() {
        QTest::addColumn<QString>("date");
        QTest::addColumn<int>("days"); // 0 = no window
        QTest::addColumn<bool>("kept");
        const auto day = [](int offset) { return TODAY.addDays(offset).toString(Qt::ISODate); };
        QTest::newRow("7 days keeps six days ago") << day(-6) << 7 << true;
        QTest::newRow("7 days drops seven days ago") << day(-7) << 7 << false;
        QTest::newRow("today only") << day(0) << 1 << true;
        QTest::newRow("yesterday is not today") << day(-1) << 1 << false;
        QTest::newRow("tomorrow not in a window") << day(1) << 30 << false;
        QTest::newRow("tomorrow under all") << day(1) << 0 << true;
        // As text this sorts between 2026-02-09 and 2026-03-10, so comparing strings alone would
        // keep it. It has to drop out because February has no 30th.
        QTest::newRow("no calendar date in a window") << QStringLiteral("2026-02-30") << 30 << false;
        // This too sorts inside the window as text, and is dropped because it is not a bare date.
        QTest::newRow("text with a time in a window") << day(-2) + QStringLiteral(" 08:00") << 30 << false;
        // Without a window the date is not judged, so a log with an unreadable one can still be
        // found.
        QTest::newRow("unreadable date under all") << QStringLiteral("someday") << 0 << true;
    }
    void window_edges() {
        QFETCH(QString, date);
        QFETCH(int, days);
        QFETCH(bool, kept);
        const Household h = household();
        tvx_test::exec(QStringLiteral("INSERT INTO dose_logs (person_id, peptide_id, dose_amount, dose_date) "
                                      "VALUES (?, ?, 1, ?)"),
                       {h.ann, h.alpha, date});
        const DoseLogPage page = get_dose_log_page(window(days));
        QCOMPARE(page.logs.size(), kept ? 1 : 0);
        QCOMPARE(page.matching, kept ? 1 : 0);
        // The log counts towards the total even when the window drops it.
        QCOMPARE(page.total, 1);
    }

    void page_carries_the_archived_flag_of_its_vial() {
        const Household h = household();
        tvx_test::exec(
            QStringLiteral("INSERT INTO fridge_vials (peptide_id, label, original_strength_mg, remaining_mg, "
                           "is_archived) VALUES (?, 'Old vial', 5, 0, 1)"),
            {h.alpha});
        const qint64 vial = tvx_test::scalar(QStringLiteral("SELECT MAX(id) FROM fridge_vials")).toLongLong();
        tvx_test::exec(QStringLiteral("INSERT INTO dose_logs (person_id, peptide_id, fridge_vial_id, dose_amount, "
                                      "dose_date) VALUES (?, ?, ?, 1, ?)"),
                       {h.ann, h.alpha, vial, TODAY.toString(Qt::ISODate)});
        // If the page were empty, value(0) would give an empty record and the comparisons would
        // fail instead of reading out of range.
        const Record log = get_dose_log_page(window(1)).logs.value(0);
        QCOMPARE(log.value(QStringLiteral("vial_label")).toString(), QStringLiteral("Old vial"));
        QCOMPARE(log.value(QStringLiteral("vial_is_archived")).toLongLong(), 1);
        // The older read is unchanged for its other callers.
        QCOMPARE(get_dose_logs(10).size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestDoseHistory)
#include "test_dose_history.moc"
