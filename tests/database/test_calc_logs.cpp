/*
 * Checks how calculator results are saved, listed and deleted in the store, against a test
 * database that is reset before each test function and each data row. Rows get in either through
 * save_calc_log, when the stored form is under test, or through a direct INSERT, when the test
 * must choose the timestamps. They are read back with plain SQL to see the stored columns, or with
 * get_calc_logs to see order and limit.
 */
#include "support/test_support.h"

#include <QRegularExpression>
#include <QtTest>

using namespace db;

namespace {

// Keeps the order of the rows, so comparing the result checks the sorting as well as which rows
// are there.
QList<qint64> ids_of(const Records& rows) {
    QList<qint64> ids;
    for (const Record& row : rows)
        ids << row.value(QStringLiteral("id")).toLongLong();
    return ids;
}

// Goes around save_calc_log so that the caller decides saved_at, and returns the new row's id.
qint64 insert_row(const QString& saved_at, const QString& result = QStringLiteral("r")) {
    Connection conn;
    return conn.insert(
        QStringLiteral(
            "INSERT INTO calc_logs (calc_type, inputs, result, saved_at) VALUES ('Dose → Units', '{}', ?, ?)"),
        {result, saved_at});
}

} // namespace

class TestCalcLogs : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { tvx_test::init_test_environment(); }
    void init() { tvx_test::reset_database(); }

    // Qt Test pairs this with the function of the same name without _data and runs that once for
    // each row here.
    void stores_inputs_as_ordered_json_data() {
        QTest::addColumn<CalcInputs>("inputs");
        QTest::addColumn<QString>("stored");
        // The keys are not in alphabetical order, so a container sorted by key would put "Desired
        // dose" first and fail. The spaces after colons and commas are compared too.
        QTest::newRow("calculator order kept")
            << CalcInputs{{QStringLiteral("Vial strength"), QStringLiteral("10.0 mg")},
                          {QStringLiteral("Recon volume"), QStringLiteral("2.0 ml")},
                          {QStringLiteral("Desired dose"), QStringLiteral("250.0 mcg")}}
            << "{\"Vial strength\": \"10.0 mg\", \"Recon volume\": \"2.0 ml\", \"Desired dose\": \"250.0 mcg\"}";
        // The syringe lies beyond the 16-bit range, so it takes two escapes, a surrogate pair; the
        // other two characters take one each.
        QTest::newRow("beyond ascii escaped") << CalcInputs{{QStringLiteral("Dose"), QStringLiteral("250 µg → 💉")}}
                                              << "{\"Dose\": \"250 \\u00b5g \\u2192 \\ud83d\\udc89\"}";
        QTest::newRow("quotes, backslash, controls")
            << CalcInputs{{QStringLiteral("a\"b"), QStringLiteral("c\\d\ne\tf") + QChar(0x01)}}
            << "{\"a\\\"b\": \"c\\\\d\\ne\\tf\\u0001\"}";
        QTest::newRow("nothing") << CalcInputs{} << "{}";
    }
    void stores_inputs_as_ordered_json() {
        QFETCH(CalcInputs, inputs);
        QFETCH(QString, stored);
        save_calc_log(QStringLiteral("Dose → Units"), QString(), inputs, QStringLiteral("Draw 5 units (0.05 ml)"));
        const Records rows = tvx_test::query(QStringLiteral("SELECT * FROM calc_logs"));
        QCOMPARE(rows.size(), 1);
        const Record row = rows.first();
        QCOMPARE(row.value(QStringLiteral("inputs")).toString(), stored);
        QCOMPARE(row.value(QStringLiteral("calc_type")).toString(), QStringLiteral("Dose → Units"));
        QCOMPARE(row.value(QStringLiteral("result")).toString(), QStringLiteral("Draw 5 units (0.05 ml)"));
        // Empty label and notes are stored as empty text, not as NULL.
        QVERIFY(!row.value(QStringLiteral("label")).isNull());
        // A null and an empty QString compare equal, so this line alone would also pass for NULL;
        // the isNull check before it tells them apart.
        QCOMPARE(row.value(QStringLiteral("label")).toString(), QString());
        QVERIFY(!row.value(QStringLiteral("notes")).isNull());
        // Checks the shape only. With fixed-width fields from year to second, text order is also
        // time order.
        static const QRegularExpression utc(QStringLiteral("^\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}$"));
        QVERIFY(utc.match(row.value(QStringLiteral("saved_at")).toString()).hasMatch());
    }

    void stores_text_inputs_as_given() {
        // Inputs given as text skip the JSON encoding and are not validated.
        save_calc_log(QStringLiteral("Recon Volume"), QStringLiteral("mine"), QStringLiteral("not { json"),
                      QStringLiteral("Add 2 ml BAC water"), QStringLiteral("note"));
        const Record row = tvx_test::query(QStringLiteral("SELECT * FROM calc_logs")).value(0);
        QCOMPARE(row.value(QStringLiteral("inputs")).toString(), QStringLiteral("not { json"));
        QCOMPARE(row.value(QStringLiteral("label")).toString(), QStringLiteral("mine"));
        QCOMPARE(row.value(QStringLiteral("notes")).toString(), QStringLiteral("note"));
    }

    void lists_newest_first() {
        const qint64 old = insert_row(QStringLiteral("2026-03-01 08:00:00"));
        const qint64 newest = insert_row(QStringLiteral("2026-03-05 08:00:00"));
        const qint64 middle = insert_row(QStringLiteral("2026-03-03 08:00:00"));
        // On equal timestamps the later insert, with the higher id, comes first. The limit of 2
        // applies after sorting, so it cuts off middle and old.
        const qint64 same_second = insert_row(QStringLiteral("2026-03-03 08:00:00"));
        QCOMPARE(ids_of(get_calc_logs()), (QList<qint64>{newest, same_second, middle, old}));
        QCOMPARE(ids_of(get_calc_logs(2)), (QList<qint64>{newest, same_second}));
    }

    void lists_only_the_newest_fifty() {
        QList<qint64> ids;
        // Seconds are padded to two digits, 00 to 54, which keeps the timestamps well formed and
        // rising with the index.
        for (int i = 0; i < 55; ++i)
            ids << insert_row(QStringLiteral("2026-03-05 08:00:%1").arg(i, 2, 10, QLatin1Char('0')));
        const Records rows = get_calc_logs();
        QCOMPARE(rows.size(), 50);
        QCOMPARE(rows.first().value(QStringLiteral("id")).toLongLong(), ids.last());
        // Of indexes 0 to 54 the newest fifty are 54 down to 5; the five oldest drop out.
        QCOMPARE(rows.last().value(QStringLiteral("id")).toLongLong(), ids.at(5));
    }

    void deletes_one_row() {
        const qint64 keep = insert_row(QStringLiteral("2026-03-01 08:00:00"));
        const qint64 gone = insert_row(QStringLiteral("2026-03-02 08:00:00"));
        delete_calc_log(gone);
        QCOMPARE(ids_of(get_calc_logs()), QList<qint64>{keep});
        delete_calc_log(gone); // already gone: no error
        delete_calc_log(9999);
        QCOMPARE(ids_of(get_calc_logs()), QList<qint64>{keep});
    }

    void store_failures_reach_the_caller() {
        // Without the table every statement fails, and each call must throw instead of passing it
        // off as an empty list or a delete that matched nothing.
        tvx_test::exec(QStringLiteral("DROP TABLE calc_logs"));
        QVERIFY_THROWS_EXCEPTION(
            StoreError, save_calc_log(QStringLiteral("Days Supply"), QString(), CalcInputs{}, QStringLiteral("r")));
        QVERIFY_THROWS_EXCEPTION(StoreError, get_calc_logs());
        QVERIFY_THROWS_EXCEPTION(StoreError, delete_calc_log(1));
    }
};

QTEST_GUILESS_MAIN(TestCalcLogs)
#include "test_calc_logs.moc"
