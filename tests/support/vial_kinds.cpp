/*
 * Fills a data-driven test's table by crossing six compound flags with five dose units, 30 rows in
 * all. Each row carries the flag, the dose and the expected amount in the vial's own unit, so the
 * tests that share the table agree on one set of results.
 */
#include "support/vial_kinds.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <QtTest>

namespace tvx_test {

void add_vial_kind_rows() {
    QTest::addColumn<QVariant>("requires_reconstitution");
    QTest::addColumn<double>("dose");
    QTest::addColumn<QString>("dose_unit");
    QTest::addColumn<QString>("stock_unit");
    QTest::addColumn<double>("amount");
    struct Kind {
        const char* name;
        QVariant flag;
        bool bottle;
    };
    // An empty flag reads as the column's default; anything but 1 is a ready-to-use bottle.
    const QList<Kind> kinds = {{"mixed", QVariant(1), false},
                               {"bottle", QVariant(0), true},
                               {"empty flag", QVariant(), false},
                               {"text flag", QVariant(QStringLiteral("yes")), true},
                               {"text 1", QVariant(QStringLiteral("1")), false},
                               {"flag 2", QVariant(2), true}};
    // Holds both expected results side by side; the kind's bottle flag picks one. 250 mcg is 0.25
    // in either case, while 10 units stay 10 for a mixed vial and become 0.1 ml for a bottle.
    struct Dose {
        const char* unit;
        double amount;
        double as_mixed;
        double as_bottle;
    };
    // Only a bottle turns syringe units into ml; nothing turns mg into ml.
    const QList<Dose> doses = {
        {"mcg", 250, 0.25, 0.25}, {"mg", 2, 2, 2}, {"ml", 0.5, 0.5, 0.5}, {"units", 10, 10, 0.1}, {"", 3, 3, 3}};
    for (const Kind& kind : kinds) {
        for (const Dose& dose : doses) {
            // An empty unit would leave the tag ending in a bare comma, so it is spelled out, as
            // in "mixed, no unit".
            QTest::addRow("%s, %s", kind.name, *dose.unit ? dose.unit : "no unit")
                << kind.flag << dose.amount << QString::fromLatin1(dose.unit)
                << (kind.bottle ? QStringLiteral("ml") : QStringLiteral("mg"))
                << (kind.bottle ? dose.as_bottle : dose.as_mixed);
        }
    }
}

} // namespace tvx_test
