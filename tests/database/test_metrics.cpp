/*
 * Qt Test cases for the store of body metrics: how an entry is saved, defaulted, refused and read
 * back, and how a goal weight is found. init() gives each test a fresh database and a fixed clock,
 * so a test has to add its own people before it saves entries for them. Results are checked
 * through the store's own reads, or by plain SQL where the stored form itself matters. A slot
 * ending in _data fills a table, and the slot of the same name then runs once per row, with init()
 * before each one.
 */
#include "support/test_support.h"

#include "clock.h"

#include <QtTest>

#include <cmath>
#include <limits>

using namespace db;

namespace {

qint64 person(const QString& name) {
    return add_person(name).value(QStringLiteral("id")).toLongLong();
}

// All five keys are present in the result, blank ones included, so a test that needs a key to be
// absent has to build its Record by hand, as notes_default_to_empty_text() does.
Record entry(qint64 person_id, const QString& date, const QVariant& weight, const QVariant& body_fat = {},
             const QString& notes = QString()) {
    return {{QStringLiteral("person_id"), person_id},
            {QStringLiteral("entry_date"), date},
            {QStringLiteral("weight"), weight},
            {QStringLiteral("body_fat"), body_fat},
            {QStringLiteral("notes"), notes}};
}

// Counts the rows of all people straight from the table, so neither a person filter nor a row
// limit can hide a stray one.
int metric_rows() {
    return tvx_test::scalar(QStringLiteral("SELECT COUNT(*) FROM metrics")).toInt();
}

} // namespace

class TestMetrics : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { tvx_test::init_test_environment(); }
    void init() {
        tvx_test::reset_database();
        // An entry saved without a date is given this day, which is why defaults_of_an_entry() can
        // expect the literal 2026-03-10.
        tvx::pin_clock(QDateTime(QDate(2026, 3, 10), QTime(9, 0)));
    }

    // A person has one entry per date: saving the date again returns the first id and replaces
    // weight, body fat and notes, while the creation time stays.
    void same_date_overwrites_in_place() {
        const qint64 ann = person(QStringLiteral("Ann"));
        const qint64 id = add_metric_entry(entry(ann, QStringLiteral("2026-03-01"), 200.0, 25.0, QStringLiteral("a")));
        // Taken before the second save, because afterwards the row is compared with it.
        const QVariant created = tvx_test::scalar(QStringLiteral("SELECT created_at FROM metrics WHERE id = ?"), {id});
        // A blank body fat over an entry that had one leaves the entry without it.
        QCOMPARE(add_metric_entry(entry(ann, QStringLiteral("2026-03-01"), 198.5, QString(), QStringLiteral("b"))), id);
        const Records rows = get_metric_entries(ann);
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().value(QStringLiteral("weight")).toDouble(), 198.5);
        QVERIFY(rows.first().value(QStringLiteral("body_fat")).isNull());
        QCOMPARE(rows.first().value(QStringLiteral("notes")).toString(), QStringLiteral("b"));
        QCOMPARE(rows.first().value(QStringLiteral("person_name")).toString(), QStringLiteral("Ann"));
        QCOMPARE(rows.first().value(QStringLiteral("created_at")), created);
        // Another person's entry on that date is their own.
        add_metric_entry(entry(person(QStringLiteral("Bob")), QStringLiteral("2026-03-01"), 170.0));
        QCOMPARE(metric_rows(), 2);
    }

    // Only a weight is given, and as text. The person, date and notes have to be filled in by the
    // store.
    void defaults_of_an_entry() {
        person(QStringLiteral("Ann"));
        const qint64 miravel = person(QStringLiteral("Miravel"));
        const qint64 id = add_metric_entry({{QStringLiteral("weight"), QStringLiteral("180")}});
        const Record row = get_latest_metric_entry();
        QCOMPARE(row.value(QStringLiteral("id")).toLongLong(), id);
        // The entry goes to the second person added, so being added first is not what makes
        // someone the default person.
        QCOMPARE(row.value(QStringLiteral("person_id")).toLongLong(), miravel);
        QCOMPARE(row.value(QStringLiteral("entry_date")).toString(), QStringLiteral("2026-03-10"));
        // This comparison treats a null and an empty string alike; notes_default_to_empty_text()
        // checks which of the two is stored.
        QCOMPARE(row.value(QStringLiteral("notes")).toString(), QString());
        QVERIFY(row.value(QStringLiteral("body_fat")).isNull());
    }

    // No note is stored as "" (never NULL), on a new entry and on one overwritten.
    void notes_default_to_empty_text_data() {
        QTest::addColumn<QString>("given"); // "absent": no key; "null": a null value; else the note
        QTest::addColumn<bool>("overwrite");
        QTest::addColumn<QString>("stored");
        QTest::newRow("no key, new entry") << "absent" << false << "";
        QTest::newRow("null, new entry") << "null" << false << "";
        QTest::newRow("no key, overwritten") << "absent" << true << "";
        QTest::newRow("null, overwritten") << "null" << true << "";
        QTest::newRow("a note, overwritten") << "later" << true << "later";
    }
    void notes_default_to_empty_text() {
        QFETCH(QString, given);
        QFETCH(bool, overwrite);
        QFETCH(QString, stored);
        const qint64 ann = person(QStringLiteral("Ann"));
        // The first entry carries a note, so an overwrite that kept the old text would show up as
        // "earlier".
        if (overwrite)
            add_metric_entry(entry(ann, QStringLiteral("2026-03-01"), 200.0, {}, QStringLiteral("earlier")));
        Record data{{QStringLiteral("person_id"), ann},
                    {QStringLiteral("entry_date"), QStringLiteral("2026-03-01")},
                    {QStringLiteral("weight"), 199.0}};
        if (given == QStringLiteral("null"))
            data.insert(QStringLiteral("notes"), QVariant());
        else if (given != QStringLiteral("absent"))
            data.insert(QStringLiteral("notes"), given);
        add_metric_entry(data);
        QCOMPARE(metric_rows(), 1);
        // typeof() gives "text" for '' and "null" for NULL, a difference that toString() below
        // would lose. With just one row in the table, neither query needs a WHERE.
        QCOMPARE(tvx_test::scalar(QStringLiteral("SELECT typeof(notes) FROM metrics")).toString(),
                 QStringLiteral("text"));
        QCOMPARE(tvx_test::scalar(QStringLiteral("SELECT notes FROM metrics")).toString(), stored);
    }

    // Each row holds one bad value, and the other is valid or blank, so a refusal can be put down
    // to that one.
    void bad_numbers_store_nothing_data() {
        QTest::addColumn<QVariant>("weight");
        QTest::addColumn<QVariant>("body_fat");
        QTest::newRow("weight not a number") << QVariant(QStringLiteral("heavy")) << QVariant();
        QTest::newRow("weight nan") << QVariant(std::numeric_limits<double>::quiet_NaN()) << QVariant();
        // Qt converts the texts "inf" and "nan" to doubles without an error, so a successful
        // conversion alone does not prove a usable number.
        QTest::newRow("weight infinite text") << QVariant(QStringLiteral("inf")) << QVariant();
        QTest::newRow("body fat not a number") << QVariant(180.0) << QVariant(QStringLiteral("lean"));
        QTest::newRow("body fat nan") << QVariant(180.0) << QVariant(QStringLiteral("nan"));
    }
    void bad_numbers_store_nothing() {
        QFETCH(QVariant, weight);
        QFETCH(QVariant, body_fat);
        const qint64 ann = person(QStringLiteral("Ann"));
        // The person exists and the date is valid, which leaves the number as the reason to throw.
        // The count afterwards shows that no row was written before the refusal.
        QVERIFY_THROWS_EXCEPTION(StoreError,
                                 add_metric_entry(entry(ann, QStringLiteral("2026-03-01"), weight, body_fat)));
        QCOMPARE(metric_rows(), 0);
    }

    // No person has been added here, so there is nobody to fall back on for id 0. The reads then
    // return empty results and do not throw.
    void no_profile_is_refused() {
        QVERIFY_THROWS_EXCEPTION(StoreError, add_metric_entry(entry(0, QString(), 180.0)));
        QVERIFY(get_metric_entries().isEmpty());
        QVERIFY(get_latest_metric_entry().isEmpty());
    }

    void entries_newest_first_and_limited() {
        const qint64 ann = person(QStringLiteral("Ann"));
        const qint64 bob = person(QStringLiteral("Bob"));
        Connection conn;
        // Days 0 to 399 run from 2025-01-01 to 2026-02-04, which is 35 more than the default limit
        // of 365.
        for (int day = 0; day < 400; ++day)
            conn.exec(QStringLiteral("INSERT INTO metrics (person_id, entry_date, weight) VALUES (?, ?, ?)"),
                      {ann, QDate(2025, 1, 1).addDays(day).toString(Qt::ISODate), 200.0 - day * 0.05});
        conn.exec(QStringLiteral("INSERT INTO metrics (person_id, entry_date, weight) VALUES (?, '2026-01-01', 150)"),
                  {bob});
        const Records rows = get_metric_entries(ann);
        QCOMPARE(rows.size(), 365);
        QCOMPARE(rows.first().value(QStringLiteral("entry_date")).toString(),
                 QDate(2025, 1, 1).addDays(399).toString(Qt::ISODate));
        // Newest first, the 365 rows are days 399 down to 35, as 399 - 364 = 35; the oldest 35
        // days are cut off.
        QCOMPARE(rows.last().value(QStringLiteral("entry_date")).toString(),
                 QDate(2025, 1, 1).addDays(35).toString(Qt::ISODate));
        QCOMPARE(get_metric_entries(ann, 3).size(), 3);
        QCOMPARE(get_latest_metric_entry(bob).value(QStringLiteral("weight")).toDouble(), 150.0);

        // The screen's single read gives the same rows per person.
        const Records all = get_all_metric_entries(365);
        // The limit counts per person: 365 rows for Ann and 1 for Bob. A limit on the whole result
        // would give 365.
        QCOMPARE(all.size(), 366);
        Records anns;
        for (const Record& row : all) {
            if (row.value(QStringLiteral("person_id")).toLongLong() == ann) {
                Record copy = row;
                // The single-person read has no such column, so it is taken out before the records
                // are compared whole, order included.
                copy.remove(QStringLiteral("position"));
                anns.append(copy);
            }
        }
        QCOMPARE(anns, rows);
        // Bob's entry of 2026-01-01 is newer than many of Ann's, so finding it last shows that
        // rows are grouped by person before they are ordered by date.
        QCOMPARE(all.last().value(QStringLiteral("person_name")).toString(), QStringLiteral("Bob"));
    }

    void goal_weight_fallback_data() {
        QTest::addColumn<QString>("own");    // empty: none stored
        QTest::addColumn<QString>("shared"); // empty: none stored
        QTest::addColumn<double>("expected");
        QTest::newRow("own goal wins over shared") << QStringLiteral("170") << QStringLiteral("160") << 170.0;
        QTest::newRow("shared goal serves") << QString() << QStringLiteral("160") << 160.0;
        QTest::newRow("neither gives the default") << QString() << QString() << 155.0;
        // An unreadable own goal does not fall through to the shared 160; it ends the search and
        // gives the caller's default of 155.
        QTest::newRow("bad own text gives the default") << QStringLiteral("slim") << QStringLiteral("160") << 155.0;
        QTest::newRow("non-finite text gives the default") << QStringLiteral("inf") << QString() << 155.0;
    }
    void goal_weight_fallback() {
        QFETCH(QString, own);
        QFETCH(QString, shared);
        QFETCH(double, expected);
        // Bob is not the default person, so no start-up copy of the shared goal becomes his own.
        person(QStringLiteral("Ann"));
        const qint64 bob = person(QStringLiteral("Bob"));
        if (!own.isEmpty())
            set_metric_setting(QStringLiteral("goal_weight_person_%1").arg(bob), own);
        if (!shared.isEmpty())
            set_metric_setting(QStringLiteral("goal_weight"), shared);
        // The direct lookup and the one working from settings already read must agree, so a change
        // to the fallback order has to reach both.
        QCOMPARE(get_goal_weight(155, bob), expected);
        QCOMPARE(goal_weight_from(get_metric_settings(), 155, bob), expected);
    }

    // With a person the goal is stored under that person's key, without one under the shared key.
    // Whole numbers are written without a decimal part: 150 becomes "150".
    void goal_weight_keys() {
        const qint64 ann = person(QStringLiteral("Ann"));
        set_goal_weight(180.5, ann);
        set_goal_weight(150);
        QCOMPARE(get_metric_setting(QStringLiteral("goal_weight_person_%1").arg(ann)), QStringLiteral("180.5"));
        QCOMPARE(get_metric_setting(QStringLiteral("goal_weight")), QStringLiteral("150"));
        QCOMPARE(get_goal_weight(0), 150.0);
        QCOMPARE(get_metric_setting(QStringLiteral("missing"), QStringLiteral("x")), QStringLiteral("x"));
        // The refused value must leave the earlier goal in place, which the next line checks.
        QVERIFY_THROWS_EXCEPTION(StoreError, set_goal_weight(std::numeric_limits<double>::infinity(), ann));
        QCOMPARE(get_goal_weight(0, ann), 180.5);
    }
};

// These tests need no window system, so a core application is enough. The moc include below is
// needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestMetrics)
#include "test_metrics.moc"
