/*
 * Checks the watchlist functions in db against a real database, mixing calls to them with raw SQL
 * that plants or inspects rows they would not produce or reveal themselves. The test class starts
 * each test function, and each data row, from a reset database, so expected row counts are
 * absolute and no test depends on another. Ordering tests set created_at by hand rather than rely
 * on the clock.
 */
#include "support/test_support.h"

#include <QtTest>

using namespace db;

class TestWatchlist : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { tvx_test::init_test_environment(); }
    void init() { tvx_test::reset_database(); }

    void add_trims_and_returns_the_id() {
        const std::optional<qint64> id =
            add_to_watchlist(QStringLiteral("  BPC-157 "), QStringLiteral("  ask about purity \n"));
        QVERIFY(id);
        const Records rows = get_watchlist();
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().value("id").toLongLong(), *id);
        QCOMPARE(rows.first().value("peptide_name").toString(), QStringLiteral("BPC-157"));
        QCOMPARE(rows.first().value("note").toString(), QStringLiteral("ask about purity"));
        // 19 characters is the length of "2026-01-01 10:00:00": 10 for the date, 1 space, 8 for
        // the time.
        QVERIFY(rows.first().value("created_at").toString().size() == 19);
    }

    void empty_note_is_empty_text() {
        add_to_watchlist(QStringLiteral("KPV"));
        // Read straight from the table, because a NULL note would also turn into an empty string
        // through toString(); only isNull() tells the two apart.
        const QVariant note = tvx_test::scalar(QStringLiteral("SELECT note FROM watchlist"));
        QVERIFY(!note.isNull());
        QCOMPARE(note.toString(), QString());
    }

    void blank_name_stores_nothing() {
        QVERIFY(!add_to_watchlist(QStringLiteral("   "), QStringLiteral("note")));
        QVERIFY(!add_to_watchlist(QString()));
        QVERIFY(get_watchlist().isEmpty());
    }

    void same_name_twice_is_two_rows() {
        add_to_watchlist(QStringLiteral("KPV"));
        add_to_watchlist(QStringLiteral("kpv"));
        QCOMPARE(get_watchlist().size(), 2);
    }

    void newest_first_then_newest_id() {
        // Same A and Same B share a timestamp, so only the higher id of the later insert puts Same
        // B first. Middle is inserted last yet sorts third, which rules out plain id order.
        tvx_test::exec(QStringLiteral("INSERT INTO watchlist (peptide_name, created_at) VALUES "
                                      "('Old', '2026-01-01 10:00:00'), ('Same A', '2026-02-01 10:00:00'), "
                                      "('Same B', '2026-02-01 10:00:00'), ('Middle', '2026-01-15 08:00:00')"));
        QStringList names;
        for (const Record& row : get_watchlist())
            names << row.value("peptide_name").toString();
        QCOMPARE(names, (QStringList{"Same B", "Same A", "Middle", "Old"}));
    }

    // Two rows saved by the program within the same second.
    void same_second_lists_the_newest_id_first() {
        const qint64 first = *add_to_watchlist(QStringLiteral("First"));
        const qint64 second = *add_to_watchlist(QStringLiteral("Second"));
        // Gives both rows one timestamp, so the order cannot depend on whether the two adds fell
        // in the same second.
        tvx_test::exec(QStringLiteral("UPDATE watchlist SET created_at = '2026-03-01 12:00:00'"));
        const Records rows = get_watchlist();
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows.at(0).value("id").toLongLong(), second);
        QCOMPARE(rows.at(1).value("id").toLongLong(), first);
    }

    void is_in_watchlist_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("asked");
        QTest::addColumn<bool>("found");
        QTest::newRow("same") << "BPC-157"
                              << "BPC-157" << true;
        QTest::newRow("case and blanks") << "BPC-157"
                                         << "  bpc-157 " << true;
        QTest::newRow("stored with blanks by an older version") << "  Semax "
                                                                << "SEMAX" << true;
        // Lowercasing only ASCII would leave Ä and ä different, so this row needs Unicode case
        // folding.
        QTest::newRow("non-ASCII letters") << "Ärzte-Mix"
                                           << "ärzte-mix" << true;
        // A prefix is not a match: the whole name must be equal.
        QTest::newRow("other") << "BPC-157"
                               << "BPC" << false;
        QTest::newRow("empty asks nothing") << "BPC-157"
                                            << "  " << false;
    }

    void is_in_watchlist() {
        QFETCH(QString, stored);
        QFETCH(QString, asked);
        QFETCH(bool, found);
        // Raw SQL keeps the blanks in "  Semax ", which add_to_watchlist would trim away.
        tvx_test::exec(QStringLiteral("INSERT INTO watchlist (peptide_name, note) VALUES (?, '')"), {stored});
        // The db:: is required: inside this class the plain name means the test method itself.
        QCOMPARE(db::is_in_watchlist(asked), found);
    }

    void remove_deletes_one_row_and_ignores_missing() {
        const qint64 keep = *add_to_watchlist(QStringLiteral("KPV"));
        const qint64 gone = *add_to_watchlist(QStringLiteral("Semax"));
        remove_from_watchlist(gone);
        // The second removal of the same id, like the unknown 9999, must leave the KPV row alone.
        remove_from_watchlist(gone);
        remove_from_watchlist(9999);
        const Records rows = get_watchlist();
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().value("id").toLongLong(), keep);
    }

    void operations_heal_a_missing_table() {
        tvx_test::exec(QStringLiteral("DROP TABLE watchlist"));
        QVERIFY(get_watchlist().isEmpty());
        // DROP TABLE without IF EXISTS needs an existing table, so the read above must have
        // recreated it; this second drop then puts the add through the same case.
        tvx_test::exec(QStringLiteral("DROP TABLE watchlist"));
        QVERIFY(add_to_watchlist(QStringLiteral("KPV")));
        QVERIFY(db::is_in_watchlist(QStringLiteral("kpv")));
    }
};

QTEST_GUILESS_MAIN(TestWatchlist)
#include "test_watchlist.moc"
