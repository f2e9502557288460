/*
 * Checks how two successive states of the board are compared, first on plain strings and then on
 * real schedules. The data-driven test turns short texts into keys and contents, hands them to
 * rules::diff_board_rows and compares the result with expected positions written as text. The
 * other tests fill the store with people and schedules, pass what HomeBoardModel::read returns to
 * take, and examine the resulting Update. A model remembers what it took last, so the order of the
 * take calls within a test matters: each Update is relative to the one before.
 */
#include "home_test_fixture.h"

#include "rules/home_board_diff.h"
#include "ui/home/home_board_model.h"

using namespace home_test;

namespace {

// "key=content" rows.
struct Rows {
    // Runs parallel to contents: the same index in both lists is one row, so both must grow
    // together.
    QStringList keys;
    QStringList contents;
};

// Splits on spaces and skips empty parts, so an empty text gives no rows at all rather than one
// blank row. Keys and contents therefore can't contain a space.
Rows rows_of(const QString& text) {
    Rows rows;
    for (const QString& row : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        // The key ends at the first equals sign, so "b|due=2" gives the key "b|due" and the
        // content "2". The bar has no meaning here; it is simply part of the key.
        rows.keys.append(row.section(QLatin1Char('='), 0, 0));
        rows.contents.append(row.section(QLatin1Char('='), 1));
    }
    return rows;
}

// An empty list becomes an empty text, which is how the data rows say that nothing is expected.
QString positions(const QList<int>& list) {
    QStringList out;
    for (const int at : list)
        out.append(QString::number(at));
    return out.join(QLatin1Char(','));
}

// Writes each pair as old position, then new position: {2, 0} becomes "2>0".
QString pairs(const QList<QPair<int, int>>& list) {
    QStringList out;
    for (const auto& [was, now] : list)
        out.append(QStringLiteral("%1>%2").arg(was).arg(now));
    return out.join(QLatin1Char(','));
}

} // namespace

// The Home board's model: what changed between two refreshes, row by row.
class TestHomeBoardModel : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { tvx_test::init_test_environment(); }
    // Qt Test runs this after each test function and after each data row, also when one has
    // failed.
    void cleanup() { tvx::pin_clock(QDateTime()); }

    // In the expected texts, "added" holds positions in the new rows and "removed" positions in
    // the old ones, while "changed" and "moved" hold old>new pairs. "from_old" has one entry for
    // each new row: the old position it came from, or -1 if it is new. The column names must match
    // those used by QFETCH and QTEST in the test itself.
    void diff_reports_each_kind_of_change_data() {
        QTest::addColumn<QString>("old_rows");
        QTest::addColumn<QString>("new_rows");
        QTest::addColumn<QString>("added");
        QTest::addColumn<QString>("removed");
        QTest::addColumn<QString>("changed");
        QTest::addColumn<QString>("moved");
        QTest::addColumn<QString>("from_old");
        QTest::newRow("same rows") << "a=1 b=2 c=3"
                                   << "a=1 b=2 c=3"
                                   << ""
                                   << ""
                                   << ""
                                   << ""
                                   << "0,1,2";
        QTest::newRow("both empty") << ""
                                    << ""
                                    << ""
                                    << ""
                                    << ""
                                    << ""
                                    << "";
        QTest::newRow("first fill") << ""
                                    << "a=1 b=2"
                                    << "0,1"
                                    << ""
                                    << ""
                                    << ""
                                    << "-1,-1";
        QTest::newRow("all gone") << "a=1 b=2"
                                  << ""
                                  << ""
                                  << "0,1"
                                  << ""
                                  << ""
                                  << "";
        // Row c goes from position 1 to 2 but isn't expected as moved: it only gives way to b, and
        // its order relative to a is the same.
        QTest::newRow("one added in the middle") << "a=1 c=3"
                                                 << "a=1 b=2 c=3"
                                                 << "1"
                                                 << ""
                                                 << ""
                                                 << ""
                                                 << "0,-1,1";
        QTest::newRow("one removed") << "a=1 b=2 c=3"
                                     << "a=1 c=3"
                                     << ""
                                     << "1"
                                     << ""
                                     << ""
                                     << "0,2";
        QTest::newRow("one changed") << "a=1 b=2 c=3"
                                     << "a=1 b=9 c=3"
                                     << ""
                                     << ""
                                     << "1>1"
                                     << ""
                                     << "0,1,2";
        // from_old is 2,0,1. Rows a and b still follow each other in the old order, so they stay
        // and only c is moved, from 2 to 0.
        QTest::newRow("last to first") << "a=1 b=2 c=3"
                                       << "c=3 a=1 b=2"
                                       << ""
                                       << ""
                                       << ""
                                       << "2>0"
                                       << "2,0,1";
        QTest::newRow("first to last") << "a=1 b=2 c=3"
                                       << "b=2 c=3 a=1"
                                       << ""
                                       << ""
                                       << ""
                                       << "0>2"
                                       << "1,2,0";
        // Change and move are independent, so b is in both lists. Either row could stay in a swap;
        // the expected result keeps a, the later one in the new order, and moves b.
        QTest::newRow("swapped and changed") << "a=1 b=2"
                                             << "b=5 a=1"
                                             << ""
                                             << ""
                                             << "1>0"
                                             << "1>0"
                                             << "1,0";
        // The key holds the state, so a dose that is taken is one row removed and another added,
        // not a changed row. Row b slides from 1 to 0 without counting as moved.
        QTest::newRow("a taken dose: another slot") << "a|due=1 b|due=2"
                                                    << "b|due=2 a|taken=1"
                                                    << "1"
                                                    << "0"
                                                    << ""
                                                    << ""
                                                    << "1,-1";
        // With the same key twice, the first old row pairs with the first new one and the second
        // with the second. Content 2 against 3 gives the change 1>1, and the third new row has no
        // partner left, so it is added.
        QTest::newRow("equal keys pair in order") << "a=1 a=2"
                                                  << "a=1 a=3 a=4"
                                                  << "2"
                                                  << ""
                                                  << "1>1"
                                                  << ""
                                                  << "0,1,-1";
        // Old positions of the new rows are 3,1,-1,0. No two of the kept rows are still in their
        // old order, so one stays (a) and the other two move. That is why b is listed as moved
        // although its position is 1 both before and after.
        QTest::newRow("added, removed, changed and moved") << "a=1 b=2 c=3 d=4"
                                                           << "d=4 b=7 e=5 a=1"
                                                           << "2"
                                                           << "2"
                                                           << "1>1"
                                                           << "3>0,1>1"
                                                           << "3,1,-1,0";
        // One row of three can stay, so two moves are the minimum; a stays and b counts as moved
        // with an unchanged position.
        QTest::newRow("reversed: the fewest moves") << "a=1 b=2 c=3"
                                                    << "c=3 b=2 a=1"
                                                    << ""
                                                    << ""
                                                    << ""
                                                    << "2>0,1>1"
                                                    << "2,1,0";
    }

    void diff_reports_each_kind_of_change() {
        QFETCH(QString, old_rows);
        QFETCH(QString, new_rows);
        const Rows was = rows_of(old_rows);
        const Rows now = rows_of(new_rows);
        // Rows are paired by key alone; the callback is given an old and a new position and only
        // tells whether the contents of such a pair are equal.
        const rules::BoardRowChanges changes = rules::diff_board_rows(
            was.keys, now.keys, [&](int a, int b) { return was.contents.at(a) == now.contents.at(b); });
        // QTEST compares with the named column of the current data row.
        QTEST(positions(changes.added), "added");
        QTEST(positions(changes.removed), "removed");
        QTEST(pairs(changes.changed), "changed");
        QTEST(pairs(changes.moved), "moved");
        QTEST(positions(changes.from_old), "from_old");
        // Comparing the raw texts works because the data rows are all written with single spaces,
        // so equal texts mean equal rows. A move alone must also count as a change.
        QCOMPARE(changes.unchanged(), old_rows == new_rows);
    }

    // The model over the store: a first read fills every column, a read of the
    // same store changes nothing, a dose changes only its person's column, and
    // another day is another board.
    void model_reports_what_a_refresh_changed() {
        start_board_case();
        const qint64 ana = person(QStringLiteral("Ana"));
        const qint64 bob = person(QStringLiteral("Bob"));
        const qint64 bpc =
            schedule(ana, peptide(QStringLiteral("BPC-157")), 250, QStringLiteral("mcg"), QStringLiteral("8:00 AM"));
        schedule(ana, peptide(QStringLiteral("Semax")), 1, QStringLiteral("mg"), QStringLiteral("9:00 PM"));
        schedule(bob, peptide(QStringLiteral("TB-500")), 2, QStringLiteral("mg"), QStringLiteral("8:00 PM"));
        // Read once, so the first three reads and the dose all use the same date.
        const QString today = tvx::today_iso();

        HomeBoardModel model;
        // Nothing was taken before, so every row of both columns is expected as added.
        HomeBoardModel::Update first = model.take(HomeBoardModel::read(today, false), false);
        QVERIFY(first.new_shape);
        QVERIFY(!first.welcome);
        QCOMPARE(first.columns.size(), 2);
        QCOMPARE(first.columns.at(0).person, QStringLiteral("Ana"));
        QCOMPARE(positions(first.columns.at(0).changes.added), QStringLiteral("0,1"));
        QCOMPARE(first.columns.at(0).rows.at(0).section, QStringLiteral("morning"));
        QCOMPARE(first.columns.at(0).rows.at(1).section, QStringLiteral("night"));
        QCOMPARE(positions(first.columns.at(1).changes.added), QStringLiteral("0"));
        // The cards' inputs carry the schedule the read found.
        QCOMPARE(first.columns.at(0).rows.at(0).input.schedule.value(QStringLiteral("id")).toLongLong(), bpc);
        QVERIFY(model.schedule_record(bpc));

        const HomeBoardModel::Update same = model.take(HomeBoardModel::read(today, false), false);
        QVERIFY(!same.new_shape);
        QVERIFY(same.columns.at(0).changes.unchanged());
        QVERIFY(same.columns.at(1).changes.unchanged());

        db::mark_schedule_taken(bpc, today, QString(), QStringLiteral("8:00 AM"));
        const HomeBoardModel::Update dose = model.take(HomeBoardModel::read(today, false), false);
        QVERIFY(!dose.new_shape);
        QVERIFY(!dose.columns.at(0).changes.unchanged());
        QVERIFY(dose.columns.at(1).changes.unchanged());
        // The taken card is another slot than the due one it replaces.
        QCOMPARE(positions(dose.columns.at(0).changes.removed), QStringLiteral("0"));
        // The due row leaves position 0 and the taken one enters at position 0, since its time
        // keeps it ahead of the evening dose.
        QCOMPARE(positions(dose.columns.at(0).changes.added), QStringLiteral("0"));
        QCOMPARE(dose.columns.at(0).rows.at(0).input.item.value(QStringLiteral("home_status")).toString(),
                 QStringLiteral("taken"));
        // Its slot is written as the schedule writes it.
        QCOMPARE(dose.columns.at(0).rows.at(0).input.item.value(QStringLiteral("dose_time")).toString(),
                 QStringLiteral("8:00 AM"));

        const HomeBoardModel::Update tomorrow =
            model.take(HomeBoardModel::read(tvx::today().addDays(1).toString(Qt::ISODate), false), false);
        QVERIFY(tomorrow.new_shape);
        // Bob's schedule is the same, yet his row is added with none removed: a new shape starts
        // from empty columns instead of being compared with the previous day's.
        QCOMPARE(positions(tomorrow.columns.at(1).changes.added), QStringLiteral("0"));
        QVERIFY(tomorrow.columns.at(1).changes.removed.isEmpty());
    }

    // Each column holds its person's items only, section by section, and in a
    // section by the first time, due before taken, then by name whatever its case.
    void model_orders_each_column_by_section_time_and_name() {
        // Schedules are entered out of order and with the two people mixed, so the expected order
        // can't come from the order of entry.
        start_board_case();
        const qint64 ana = person(QStringLiteral("Ana"));
        const qint64 bob = person(QStringLiteral("Bob"));
        schedule(ana, peptide(QStringLiteral("semax")), 1, QStringLiteral("mg"), QStringLiteral("9:00 PM"));
        schedule(bob, peptide(QStringLiteral("TB-500")), 2, QStringLiteral("mg"), QStringLiteral("8:00 AM"));
        schedule(ana, peptide(QStringLiteral("Selank")), 1, QStringLiteral("mg"), QStringLiteral("1:00 PM"));
        const qint64 bpc =
            schedule(ana, peptide(QStringLiteral("BPC-157")), 250, QStringLiteral("mcg"), QStringLiteral("8:00 AM"));
        schedule(ana, peptide(QStringLiteral("Ipamorelin")), 100, QStringLiteral("mcg"), QStringLiteral("8:00 AM"));
        // The small first letter matters: sorting by character code would put this name after
        // Ipamorelin.
        schedule(ana, peptide(QStringLiteral("aod-9604")), 300, QStringLiteral("mcg"), QStringLiteral("8:00 AM"));
        // Two times make two rows, one in the morning and one at night. At 7:00 AM it precedes the
        // 8:00 AM doses although its name sorts after aod-9604.
        schedule(ana, peptide(QStringLiteral("Epitalon")), 5, QStringLiteral("mg"), QStringLiteral("7:00 AM, 7:00 PM"));
        // A schedule without a time still gets a row, in the last section, no_schedule.
        schedule(ana, peptide(QStringLiteral("Thymosin")), 1, QStringLiteral("mg"), QString());
        schedule(bob, peptide(QStringLiteral("CJC-1295")), 1, QStringLiteral("mg"), QStringLiteral("9:00 PM"));
        // By name, BPC-157 would stand between aod-9604 and Ipamorelin, all three at 8:00 AM;
        // being taken puts it after both.
        db::mark_schedule_taken(bpc, tvx::today_iso(), QString(), QStringLiteral("8:00 AM"));

        HomeBoardModel model;
        const HomeBoardModel::Update update = model.take(HomeBoardModel::read(tvx::today_iso(), false), false);
        QStringList shown;
        // Flattens each column to one text of section:name rows, so a single comparison covers the
        // columns, their order and their rows.
        for (const HomeBoardModel::Column& column : update.columns) {
            QStringList rows;
            for (const HomeBoardRow& row : column.rows)
                rows << row.section + QLatin1Char(':') +
                            row.input.item.value(QStringLiteral("peptide_name")).toString();
            shown << column.person + QStringLiteral(" = ") + rows.join(QLatin1Char(' '));
        }
        // The extra parentheses are needed because the preprocessor would otherwise split the
        // macro's argument at the comma inside the braces.
        QCOMPARE(shown,
                 (QStringList{
                     QStringLiteral("Ana = morning:Epitalon morning:aod-9604 morning:Ipamorelin "
                                    "morning:BPC-157 midday:Selank night:Epitalon night:semax no_schedule:Thymosin"),
                     QStringLiteral("Bob = morning:TB-500 night:CJC-1295")}));
    }

    // People but no schedule yet: the welcome panel, no columns.
    void model_without_schedules_is_the_welcome() {
        start_board_case();
        person(QStringLiteral("Ana"));
        HomeBoardModel model;
        const HomeBoardModel::Update update = model.take(HomeBoardModel::read(tvx::today_iso(), false), false);
        // Having a person isn't enough for a column here; the first model test covers the
        // opposite, where schedules exist and welcome is false.
        QVERIFY(update.welcome);
        QVERIFY(update.columns.isEmpty());
    }
};

// The class is declared in a .cpp file with Q_OBJECT, so the moc output has to be included after
// it for its meta-object to be defined.
QTEST_MAIN(TestHomeBoardModel)
#include "test_home_board_model.moc"
