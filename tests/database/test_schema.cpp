#include "support/test_support.h"

#include <QtTest>

using namespace db;

class TestSchema : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { tvx_test::init_test_environment(); }
    void init() { tvx_test::reset_database(); }

    void new_file_has_every_table_and_default()
    {
        for (const QString& table : ALL_TABLES)
            QVERIFY2(tvx_test::scalar(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type='table' AND name=?"),
                                      {table})
                         .isValid(),
                     qPrintable(table));
        QCOMPARE(tvx_test::scalar(QStringLiteral("SELECT COUNT(*) FROM peptides")).toInt(), 17);
        QCOMPARE(tvx_test::scalar(QStringLiteral("SELECT COUNT(*) FROM people")).toInt(), 0);
        const Records supplies = tvx_test::query(QStringLiteral("SELECT * FROM supplies ORDER BY id"));
        QCOMPARE(supplies.size(), 2);
        QCOMPARE(supplies[0].value(QStringLiteral("category")).toString(), QStringLiteral("Supply"));
        QCOMPARE(supplies[1].value(QStringLiteral("storage")).toString(), QStringLiteral("Room Temperature"));
        QCOMPARE(get_app_setting(QStringLiteral("peptides_migrated")), QStringLiteral("1"));
        const Record b12 = tvx_test::query(QStringLiteral("SELECT * FROM peptides WHERE name='B12'")).value(0);
        QCOMPARE(b12.value(QStringLiteral("inventory_type")).toString(), QStringLiteral("Injectable Vitamin"));
        QCOMPARE(b12.value(QStringLiteral("requires_reconstitution")).toLongLong(), 0);
        const Record lipo = tvx_test::query(QStringLiteral("SELECT * FROM peptides WHERE name='Lipo-C'")).value(0);
        QCOMPARE(lipo.value(QStringLiteral("default_storage_location")).toString(), QStringLiteral("Room Temp"));
    }
};

QTEST_GUILESS_MAIN(TestSchema)
#include "test_schema.moc"
