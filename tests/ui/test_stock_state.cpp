/*
 * Pins the rules that turn quantities, reorder levels and dates into stock levels, warnings and a
 * single status line, mostly through tables of boundary values. The last case follows one overdue
 * vial from the database to its Fridge card and the Home alerts. The rule functions that judge
 * dates are given today as an argument, while the widgets are not, so init() pins the application
 * clock to the same day. The database is also reset before each test and each data row.
 */
#include "support/test_support.h"
#include "support/ui_support.h"

#include "clock.h"
#include "rules/stock_state.h"
#include "ui/home/home_widget.h"
#include "ui/inventory/fridge_widget.h"

#include <QtTest>

using rules::DateWarning;
using rules::Severity;
using rules::StockLevel;

// The data tables carry these enums inside QVariant, which needs them known as metatypes. The
// macro has to stand outside any namespace.
Q_DECLARE_METATYPE(rules::StockLevel)
Q_DECLARE_METATYPE(rules::Severity)

namespace {

// Dates built with in_days() count from this day, but the alert texts below spell theirs out
// (03/09/26 and 03/08/26), so those must change along with it.
const QDate TODAY(2026, 3, 10);

// Gives ISO text; in_days(-1) is 2026-03-09.
QString in_days(int days) {
    return TODAY.addDays(days).toString(Qt::ISODate);
}

QString s(const char* text) {
    return QString::fromUtf8(text);
}

} // namespace

class TestStockState : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { tvx_test::init_test_environment(); }
    // Runs before each data row too, so no row sees what another left in the database.
    void init() {
        tvx_test::reset_database();
        tvx::pin_clock(QDateTime(TODAY, QTime(12, 0)));
    }
    // Runs after a failed test as well, so the pinned noon is replaced whatever the outcome.
    void cleanup() { tvx::pin_clock(QDateTime()); }

    void stock_level_data() {
        QTest::addColumn<double>("quantity");
        QTest::addColumn<double>("reorder");
        QTest::addColumn<StockLevel>("level");
        QTest::addColumn<StockLevel>("counted"); // for stock counted only by choice
        QTest::newRow("nothing left, a level set") << 0.0 << 20.0 << StockLevel::Out << StockLevel::Out;
        // The one row where the two rules part: with nothing left and no reorder level,
        // stock_level() says Out, but counted_stock_level() treats the item as not being counted
        // and says InStock.
        QTest::newRow("nothing left, no level") << 0.0 << 0.0 << StockLevel::Out << StockLevel::InStock;
        QTest::newRow("below nothing") << -1.0 << 2.0 << StockLevel::Out << StockLevel::Out;
        // The reorder level itself already counts as low, so a rule using < instead of <= would
        // fail here.
        QTest::newRow("at the level") << 2.0 << 2.0 << StockLevel::Low << StockLevel::Low;
        QTest::newRow("a little left") << 0.5 << 2.0 << StockLevel::Low << StockLevel::Low;
        QTest::newRow("above the level") << 3.0 << 2.0 << StockLevel::InStock << StockLevel::InStock;
        // A reorder level of 0 means none is set, so a small quantity is not low.
        QTest::newRow("no level") << 1.0 << 0.0 << StockLevel::InStock << StockLevel::InStock;
    }
    void stock_level() {
        QFETCH(double, quantity);
        QFETCH(double, reorder);
        QFETCH(StockLevel, level);
        QFETCH(StockLevel, counted);
        QCOMPARE(rules::stock_level(quantity, reorder), level);
        QCOMPARE(rules::counted_stock_level(quantity, reorder), counted);
    }

    void date_warnings_data() {
        QTest::addColumn<bool>("discard");
        QTest::addColumn<QVariant>("date");
        QTest::addColumn<QString>("text");
        QTest::addColumn<Severity>("severity");
        QTest::newRow("expired") << false << QVariant(in_days(-1)) << s("⚠️ Expired") << Severity::Danger;
        QTest::newRow("expires today") << false << QVariant(in_days(0)) << s("⚠️ Expires today")
                                       << Severity::Warning;
        QTest::newRow("expires tomorrow")
            << false << QVariant(in_days(1)) << s("⚠️ Expires in 1 day") << Severity::Warning;
        // The expiry window is 30 days, inclusive: day 30 still warns and day 31 gives an empty
        // text with Severity::None.
        QTest::newRow("expires in 30") << false << QVariant(in_days(30)) << s("⚠️ Expires in 30 days")
                                       << Severity::Warning;
        QTest::newRow("expires in 31") << false << QVariant(in_days(31)) << QString() << Severity::None;
        QTest::newRow("no expiry") << false << QVariant() << QString() << Severity::None;
        // Text that does not parse as a date is treated like a missing one: no warning, and no
        // false Expired.
        QTest::newRow("not a date") << false << QVariant(s("soon")) << QString() << Severity::None;
        QTest::newRow("past discard") << true << QVariant(in_days(-3)) << s("⚠️ Past discard date")
                                      << Severity::Danger;
        QTest::newRow("discard today") << true << QVariant(in_days(0)) << s("⚠️ Discard today")
                                       << Severity::Warning;
        // Discarding has a shorter window than expiry: day 7 warns and day 8 does not, although an
        // expiry date 8 days off would.
        QTest::newRow("discard in 7") << true << QVariant(in_days(7)) << s("⚠️ Discard in 7 days")
                                      << Severity::Warning;
        QTest::newRow("discard in 8") << true << QVariant(in_days(8)) << QString() << Severity::None;
    }
    void date_warnings() {
        QFETCH(bool, discard);
        QFETCH(QVariant, date);
        QFETCH(QString, text);
        QFETCH(Severity, severity);
        // One table serves both rules; the discard flag picks which of them reads the date.
        const DateWarning warning = discard ? rules::discard_warning(date, TODAY) : rules::expiry_warning(date, TODAY);
        QCOMPARE(warning.text, text);
        QCOMPARE(warning.severity, severity);
    }

    void status_line_data() {
        QTest::addColumn<StockLevel>("level");
        QTest::addColumn<int>("expires"); // days from today; 99: no date
        QTest::addColumn<QString>("text");
        QTest::addColumn<Severity>("severity");
        QTest::newRow("fine") << StockLevel::InStock << 99 << s("✅ In stock") << Severity::None;
        QTest::newRow("out of stock, not low") << StockLevel::Out << 99 << s("⚠️ Out of stock") << Severity::Danger;
        QTest::newRow("low") << StockLevel::Low << 99 << s("⚠️ Low stock") << Severity::Warning;
        QTest::newRow("expiring") << StockLevel::InStock << 20 << s("⚠️ Expires in 20 days") << Severity::Warning;
        // With equal severity the stock cause comes before the date cause, and the mark is written
        // once, not once per cause.
        QTest::newRow("low and expiring, each once")
            << StockLevel::Low << 20 << s("⚠️ Low stock · Expires in 20 days") << Severity::Warning;
        // Severity outranks that order: Expired is Danger and Low stock is Warning, so the date
        // moves to the front and the line as a whole becomes Danger.
        QTest::newRow("the worse cause first")
            << StockLevel::Low << -2 << s("⚠️ Expired · Low stock") << Severity::Danger;
        QTest::newRow("two of the worst")
            << StockLevel::Out << -2 << s("⚠️ Out of stock · Expired") << Severity::Danger;
    }
    void status_line() {
        QFETCH(StockLevel, level);
        QFETCH(int, expires);
        QFETCH(QString, text);
        QFETCH(Severity, severity);
        // A default DateWarning stands for no date to warn about, so 99 never reaches
        // expiry_warning().
        const DateWarning date = expires == 99 ? DateWarning{} : rules::expiry_warning(in_days(expires), TODAY);
        // The last argument is the text to show when neither stock nor date gives a cause, as in
        // the first row.
        const rules::StockStatusLine line = rules::stock_status_line(level, date, s("✅ In stock"));
        QCOMPARE(line.text, text);
        QCOMPARE(line.severity, severity);
        // One warning mark for the line, however many causes.
        QCOMPARE(line.text.count(s("⚠️")), severity == Severity::None ? 0 : 1);
    }

    // One vial in four earns a line. A discard date of today is not past yet, an archived vial is
    // skipped even nine days late, and a vial without a date has nothing to report.
    void discard_alert_lines() {
        const db::Records vials = {
            {{s("peptide_name"), s("BPC-157")}, {s("discard_date"), in_days(-1)}, {s("is_archived"), 0}},
            {{s("peptide_name"), s("TB-500")}, {s("discard_date"), in_days(0)}, {s("is_archived"), 0}},
            {{s("peptide_name"), s("KPV")}, {s("discard_date"), in_days(-9)}, {s("is_archived"), 1}},
            {{s("peptide_name"), s("GHK-Cu")}, {s("discard_date"), QVariant()}, {s("is_archived"), 0}},
        };
        // The line shows the date as month/day/year: in_days(-1) becomes 03/09/26.
        QCOMPARE(rules::discard_alert_lines(vials, TODAY),
                 QStringList{s("🧊 Fridge — BPC-157: past its discard date (03/09/26)")});
    }

    // A vial kept past its discard date says so on its Fridge card and among the Home alerts.
    void past_discard_on_the_card_and_home() {
        // OR IGNORE keeps an existing row of that name, so the id looked up below is found either
        // way.
        tvx_test::exec(s("INSERT OR IGNORE INTO peptides (name, requires_reconstitution) VALUES ('BPC-157', 1)"));
        tvx_test::exec(s("INSERT INTO injectable_medications (name) VALUES ('BPC-157')"));
        db::add_fridge_vial({{s("peptide_id"), tvx_test::peptide_id(s("BPC-157"))},
                             {s("original_strength_mg"), 10},
                             {s("remaining_mg"), 8},
                             {s("discard_date"), in_days(-2)}});
        // The vial is stored before either widget is built, and no refresh is called, so both must
        // read it while being constructed.
        ui::FridgeWidget fridge;
        const QList<ui::FridgeCard*> cards = fridge.findChildren<ui::FridgeCard*>();
        QCOMPARE(cards.size(), 1);
        const QStringList card_texts = tvx_test::texts(cards.first());
        QVERIFY(card_texts.contains(s("⚠️ Past discard date")));
        // Joining the texts counts the marks over the whole card, so a second warning in another
        // label would fail.
        QCOMPARE(card_texts.join(u'\n').count(s("⚠️")), 1);

        // Home words the same fact differently from the card: it names the vial and gives the
        // date, two days before TODAY.
        ui::HomeWidget home;
        QVERIFY(home.alert_lines().contains(s("🧊 Fridge — BPC-157: past its discard date (03/08/26)")));
    }
};

QTEST_MAIN(TestStockState)
#include "test_stock_state.moc"
