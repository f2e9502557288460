/*
 * Checks the calculator formulas, the number and unit texts around them, and the display of saved
 * calculations against tables of typed input and expected output. QtTest pairs a slot with the one
 * of the same name ending in _data: the _data slot fills a table, then the test slot runs once per
 * row and fetches the columns by name. Rows for the four formulas end in check_outcome, where an
 * empty headline means that the input must be refused. The time zone is fixed once before the
 * first test, because saved times are shown in local time.
 */
#include "ui/tools/calculator_common.h"
#include "rules/calculator_formulas.h"
#include "formats/numbers.h"

#include <QtTest>

#include <cstdlib>
#include <ctime>
#include <limits>
#include <optional>

using namespace ui;

namespace {

const QString MCG = QStringLiteral("mcg");
const QString MG = QStringLiteral("mg");
// The frequency text does two jobs: it decides whether the count is spread over seven days or one,
// and it is saved behind the count, as in "3 times per week".
const QString WEEK = QStringLiteral("times per week");
const QString DAY = QStringLiteral("times per day");
const QString PROMPT; // an invalid outcome has no texts

// An empty big stands for a refused calculation, so detail and result are not compared in that
// case. The QtTest macros leave just this helper when a check fails; the test is marked as failed,
// but the calling slot carries on with its next statement.
void check_outcome(const rules::CalcOutcome& out, const QString& big, const QString& detail, const QString& result) {
    if (big.isEmpty()) {
        // The headline is printed on failure, so the log shows which answer came out of input that
        // had to be refused.
        QVERIFY2(!out.valid, qPrintable(out.big));
        // A refused calculation must also carry no inputs to save.
        QVERIFY(out.inputs.isEmpty());
        return;
    }
    QVERIFY(out.valid);
    QCOMPARE(out.big, big);
    QCOMPARE(out.detail, detail);
    QCOMPARE(out.result, result);
}

} // namespace

// Values are streamed into a row in the order of its addColumn calls, and their types must match
// the column types. That is why double columns get 0.0 and not 0, while plain literals are
// accepted for QString columns.
class TestCalculatorFormulas : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // QtTest recognises this slot by its name and runs it once before the first test function.
    void initTestCase() {
        // Eastern time with its summer rule, written out so no zone files are needed.
        qputenv("TZ", "EST5EDT,M3.2.0,M11.1.0");
        // Makes the C library read the changed TZ; without it a zone that was loaded earlier could
        // stay in force.
        tzset();
    }

    // Three outcomes are kept apart: a finite number, the fallback for blank or unreadable text,
    // and no value at all for infinity, nan or overflow. For rows without a value the last column
    // is a filler that is not compared.
    void reads_typed_amounts_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("fallback");
        QTest::addColumn<bool>("has_value");
        QTest::addColumn<double>("value");
        QTest::newRow("integer") << "2" << 0.0 << true << 2.0;
        QTest::newRow("blanks around") << "  0.5 " << 0.0 << true << 0.5;
        QTest::newRow("exponent") << "1e3" << 0.0 << true << 1000.0;
        QTest::newRow("plus sign") << "+2" << 0.0 << true << 2.0;
        QTest::newRow("leading point") << ".5" << 0.0 << true << 0.5;
        QTest::newRow("negative") << "-4" << 0.0 << true << -4.0;
        QTest::newRow("blank takes fallback") << "" << 100.0 << true << 100.0;
        QTest::newRow("only blanks take fallback") << "   " << 100.0 << true << 100.0;
        QTest::newRow("letters take fallback") << "abc" << 100.0 << true << 100.0;
        // The comma is not read as a decimal point, nor is the leading 1 taken alone; the expected
        // 0 equals the fallback given here.
        QTest::newRow("decimal comma is no number") << "1,5" << 0.0 << true << 0.0;
        // Underflow counts as a number that was read: the result is 0, not the fallback of 100.
        // Overflow, in contrast, gives no value.
        QTest::newRow("too small is zero") << "1e-999" << 100.0 << true << 0.0;
        QTest::newRow("inf") << "inf" << 100.0 << false << 0.0;
        QTest::newRow("minus inf") << "-inf" << 0.0 << false << 0.0;
        QTest::newRow("nan") << "nan" << 100.0 << false << 0.0;
        QTest::newRow("overflow") << "1e999" << 0.0 << false << 0.0;
    }
    void reads_typed_amounts() {
        QFETCH(QString, text);
        QFETCH(double, fallback);
        QFETCH(bool, has_value);
        QFETCH(double, value);
        const std::optional<double> read = formats::calc_value(text, fallback);
        QCOMPARE(read.has_value(), has_value);
        // The optional may be read here because the comparison above returns from the slot when
        // the two flags differ, so has_value also tells the state of read.
        if (has_value)
            QCOMPARE(*read, value);
    }

    // The second column is the largest number of decimals shown. Rounding comes first and trailing
    // zeros go afterwards, so 39.96 with one decimal becomes 40.0 and then 40, while the zeros of
    // a whole number such as 100 must stay.
    void displays_numbers_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QString>("shown");
        QTest::newRow("whole") << 100.0 << 3 << "100";
        QTest::newRow("small whole") << 3.0 << 3 << "3";
        QTest::newRow("quarter") << 0.25 << 3 << "0.25";
        QTest::newRow("trailing zero dropped") << 12.50 << 3 << "12.5";
        QTest::newRow("rounds up to whole") << 2.9999999 << 3 << "3";
        QTest::newRow("three decimals") << 10.0 / 3.0 << 3 << "3.333";
        QTest::newRow("rounds to zero") << 0.0004 << 3 << "0";
        // Rounding -0.0001 to three decimals leaves a negative zero; its minus sign must not reach
        // the screen.
        QTest::newRow("negative rounds to zero") << -0.0001 << 3 << "0";
        QTest::newRow("one decimal") << 280.0 / 3.0 << 1 << "93.3";
        QTest::newRow("one decimal to whole") << 39.96 << 1 << "40";
        // Large values must be written out in full, without an exponent.
        QTest::newRow("large whole") << 1e20 << 3 << "100000000000000000000";
        QTest::newRow("negative") << -18.6666 << 1 << "-18.7";
    }
    void displays_numbers() {
        QFETCH(double, value);
        QFETCH(int, decimals);
        QFETCH(QString, shown);
        QCOMPARE(formats::calc_num(value, decimals), shown);
    }

    // The stored form differs from the displayed one: it keeps every digit needed to read the same
    // double back, and whole numbers in fixed notation end in ".0". The rows on both sides of
    // 0.0001 and 1e16 pin where the exponent form begins.
    void writes_stored_numbers_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("stored");
        QTest::newRow("ten") << 10.0 << "10.0";
        QTest::newRow("two") << 2.0 << "2.0";
        QTest::newRow("quarter") << 0.25 << "0.25";
        QTest::newRow("thousand") << 1e3 << "1000.0";
        QTest::newRow("zero") << 0.0 << "0.0";
        QTest::newRow("negative") << -2.0 << "-2.0";
        // The sum is not the same double as 0.3, so shortening it to "0.3" would lose the value on
        // reading it back.
        QTest::newRow("shortest round trip") << 0.1 + 0.2 << "0.30000000000000004";
        QTest::newRow("ten thousandth stays fixed") << 0.0001 << "0.0001";
        // Below 0.0001 the exponent form takes over, and its exponent is padded to two digits:
        // 1e-05, not 1e-5.
        QTest::newRow("hundred thousandth") << 0.00001 << "1e-05";
        QTest::newRow("small with digits") << 1.5e-7 << "1.5e-07";
        QTest::newRow("sixteen digits stay fixed") << 1e15 << "1000000000000000.0";
        // 1e15 is still fixed with its 16 digits; from this value on the exponent is used, with an
        // explicit plus sign.
        QTest::newRow("seventeen digits") << 1e16 << "1e+16";
        QTest::newRow("large with digits") << 2.5e20 << "2.5e+20";
        QTest::newRow("three digit exponent") << 1e100 << "1e+100";
        QTest::newRow("fraction kept") << 123456789.125 << "123456789.125";
        // The smallest positive double is about 4.94e-324, but the single digit 5 is enough to
        // identify it.
        QTest::newRow("smallest") << std::numeric_limits<double>::denorm_min() << "5e-324";
    }
    void writes_stored_numbers() {
        QFETCH(double, value);
        QFETCH(QString, stored);
        QCOMPARE(formats::stored_number(value), stored);
    }

    // Strength is in mg, volume in ml, and the syringe number is used as units per ml. The
    // concentration is strength / volume, the amount to draw is dose / concentration, and the
    // units are that amount times the syringe number.
    void dose_to_units_data() {
        QTest::addColumn<QString>("strength");
        QTest::addColumn<QString>("volume");
        QTest::addColumn<QString>("dose");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QString>("syringe");
        QTest::addColumn<QString>("big");
        QTest::addColumn<QString>("detail");
        QTest::addColumn<QString>("result");
        QTest::addColumn<bool>("over_syringe");
        // Shared by the rows that end up with a 100-unit syringe: 10 mg / 2 ml = 5 mg/ml, 0.25 mg
        // / 5 = 0.05 ml, and 5 mg / 100 = 0.05 mg or 50 mcg per unit.
        const QString five = QStringLiteral("0.05 ml   •   Concentration: 5 mg/ml   •   Each unit = 50 mcg");
        QTest::newRow("worked example") << "10"
                                        << "2"
                                        << "250" << MCG << "100"
                                        << "Draw 5 units" << five << "Draw 5 units (0.05 ml)" << false;
        // A dose in mg is not divided by 1000: 5 / 2 = 2.5 mg/ml, then 1 / 2.5 = 0.4 ml, which is
        // 40 units.
        QTest::newRow("dose in mg") << "5"
                                    << "2"
                                    << "1" << MG << "100"
                                    << "Draw 40 units"
                                    << "0.4 ml   •   Concentration: 2.5 mg/ml   •   Each unit = 25 mcg"
                                    << "Draw 40 units (0.4 ml)" << false;
        QTest::newRow("empty syringe is 100") << "10"
                                              << "2"
                                              << "250" << MCG << ""
                                              << "Draw 5 units" << five << "Draw 5 units (0.05 ml)" << false;
        // Unreadable syringe text falls back to 100 just like an empty field, whereas letters as
        // strength refuse the calculation further down.
        QTest::newRow("letters in syringe are 100") << "10"
                                                    << "2"
                                                    << "250" << MCG << "abc"
                                                    << "Draw 5 units" << five << "Draw 5 units (0.05 ml)" << false;
        // The volume stays at 0.05 ml, but with 50 units per ml it is 0.05 * 50 = 2.5 units and
        // each unit holds twice as much, 100 mcg.
        QTest::newRow("50-unit syringe") << "10"
                                         << "2"
                                         << "250" << MCG << "50"
                                         << "Draw 2.5 units"
                                         << "0.05 ml   •   Concentration: 5 mg/ml   •   Each unit = 100 mcg"
                                         << "Draw 2.5 units (0.05 ml)" << false;
        // Rounding belongs to the display alone. With the exact 10 / 3 the draw is 7.5 units;
        // going on with the rounded 3.333 would give 0.25 / 3.333 * 100, shown as 7.501.
        QTest::newRow("three decimals") << "10"
                                        << "3"
                                        << "250" << MCG << "100"
                                        << "Draw 7.5 units"
                                        << "0.075 ml   •   Concentration: 3.333 mg/ml   •   Each unit = 33.333 mcg"
                                        << "Draw 7.5 units (0.075 ml)" << false;
        // The dose is above zero, so the outcome stays valid although 0.0000001 mg / 5 mg/ml is
        // far too small for three decimals and is shown as 0.
        QTest::newRow("tiny dose shows 0") << "10"
                                           << "2"
                                           << "0.0001" << MCG << "100"
                                           << "Draw 0 units"
                                           << "0 ml   •   Concentration: 5 mg/ml   •   Each unit = 50 mcg"
                                           << "Draw 0 units (0 ml)" << false;
        // A full syringe still fits: 5 mg / 5 mg/ml = 1 ml = 100 units, and the flag is raised
        // above that amount, not at it.
        QTest::newRow("exactly one syringe") << "10"
                                             << "2"
                                             << "5" << MG << "100"
                                             << "Draw 100 units"
                                             << "1 ml   •   Concentration: 5 mg/ml   •   Each unit = 50 mcg"
                                             << "Draw 100 units (1 ml)" << false;
        // Forgetting to switch from mcg to mg gives 250 / 5 = 50 ml or 5000 units. The calculation
        // stays valid with its usual texts, and over_syringe is the one sign that the draw does
        // not fit.
        QTest::newRow("more than one syringe") << "10"
                                               << "2"
                                               << "250" << MG << "100"
                                               << "Draw 5000 units"
                                               << "50 ml   •   Concentration: 5 mg/ml   •   Each unit = 50 mcg"
                                               << "Draw 5000 units (50 ml)" << true;
        QTest::newRow("zero strength") << "0"
                                       << "2"
                                       << "250" << MCG << "100" << PROMPT << PROMPT << PROMPT << false;
        QTest::newRow("no volume") << "10"
                                   << ""
                                   << "250" << MCG << "100" << PROMPT << PROMPT << PROMPT << false;
        QTest::newRow("negative dose") << "10"
                                       << "2"
                                       << "-5" << MCG << "100" << PROMPT << PROMPT << PROMPT << false;
        // The 100-unit default replaces blank or unreadable text, not a number that was typed: 0
        // and -100 are refused.
        QTest::newRow("zero syringe") << "10"
                                      << "2"
                                      << "250" << MCG << "0" << PROMPT << PROMPT << PROMPT << false;
        QTest::newRow("negative syringe") << "10"
                                          << "2"
                                          << "250" << MCG << "-100" << PROMPT << PROMPT << PROMPT << false;
        QTest::newRow("letters as strength") << "ten"
                                             << "2"
                                             << "250" << MCG << "100" << PROMPT << PROMPT << PROMPT << false;
        QTest::newRow("inf strength") << "inf"
                                      << "2"
                                      << "250" << MCG << "100" << PROMPT << PROMPT << PROMPT << false;
        QTest::newRow("nan dose") << "10"
                                  << "2"
                                  << "nan" << MCG << "100" << PROMPT << PROMPT << PROMPT << false;
        QTest::newRow("inf syringe") << "10"
                                     << "2"
                                     << "250" << MCG << "inf" << PROMPT << PROMPT << PROMPT << false;
        QTest::newRow("overflowing volume") << "10"
                                            << "1e999"
                                            << "250" << MCG << "100" << PROMPT << PROMPT << PROMPT << false;
        // Both inputs are finite and positive, but 1e300 / 1e-300 is beyond the range of a double.
        // Checking the typed values alone would let an infinite concentration through.
        QTest::newRow("overflowing concentration") << "1e300"
                                                   << "1e-300"
                                                   << "250" << MCG << "100" << PROMPT << PROMPT << PROMPT << false;
    }
    void dose_to_units() {
        QFETCH(QString, strength);
        QFETCH(QString, volume);
        QFETCH(QString, dose);
        QFETCH(QString, unit);
        QFETCH(QString, syringe);
        QFETCH(QString, big);
        QFETCH(QString, detail);
        QFETCH(QString, result);
        QFETCH(bool, over_syringe);
        const rules::CalcOutcome out = rules::dose_to_units(strength, volume, dose, unit, syringe);
        check_outcome(out, big, detail, result);
        // Compared here and not in check_outcome, because the tables of the other formulas have no
        // such column. Refused rows expect false as well.
        QCOMPARE(out.over_syringe, over_syringe);
    }

    // What is saved is each number in its stored form with the unit the user chose: 250 mcg
    // becomes "250.0 mcg", not 0.25 mg and not the displayed "250". The syringe size is not among
    // the saved inputs.
    void saved_inputs_keep_the_typed_numbers() {
        const rules::CalcOutcome dose = rules::dose_to_units(QStringLiteral("10"), QStringLiteral("2"),
                                                             QStringLiteral("250"), MCG, QStringLiteral("100"));
        const db::CalcInputs dose_inputs = {{QStringLiteral("Vial strength"), QStringLiteral("10.0 mg")},
                                            {QStringLiteral("Recon volume"), QStringLiteral("2.0 ml")},
                                            {QStringLiteral("Desired dose"), QStringLiteral("250.0 mcg")}};
        QCOMPARE(dose.inputs, dose_inputs);
        // The syringe is left blank here; the 100-unit default applies and leaves no trace in the
        // saved inputs.
        const rules::CalcOutcome units =
            rules::units_to_dose(QStringLiteral("10"), QStringLiteral("2"), QStringLiteral("25"), QString());
        const db::CalcInputs unit_inputs = {{QStringLiteral("Vial strength"), QStringLiteral("10.0 mg")},
                                            {QStringLiteral("Recon volume"), QStringLiteral("2.0 ml")},
                                            {QStringLiteral("Units drawn"), QStringLiteral("25.0")}};
        QCOMPARE(units.inputs, unit_inputs);
        // With no remaining amount typed, the vial strength of 10 mg is saved under "Remaining".
        // The small dose shows the exponent form in a saved text, 1e-05, and the frequency joins
        // the count and its text.
        const rules::CalcOutcome days =
            rules::days_supply(QStringLiteral("10"), QString(), QStringLiteral("0.00001"), MG, 3, WEEK);
        const db::CalcInputs day_inputs = {{QStringLiteral("Remaining"), QStringLiteral("10.0 mg")},
                                           {QStringLiteral("Dose"), QStringLiteral("1e-05 mg")},
                                           {QStringLiteral("Frequency"), QStringLiteral("3 times per week")}};
        QCOMPARE(days.inputs, day_inputs);
        const rules::CalcOutcome recon = rules::recon_volume(QStringLiteral("10"), QStringLiteral("50"),
                                                             QStringLiteral("mcg per unit"), QStringLiteral("100"));
        const db::CalcInputs recon_inputs = {
            {QStringLiteral("Vial strength"), QStringLiteral("10.0 mg")},
            {QStringLiteral("Target dose per unit"), QStringLiteral("50.0 mcg per unit")}};
        QCOMPARE(recon.inputs, recon_inputs);
    }

    // Goes the opposite way from dose_to_units: units / syringe gives the ml drawn, and ml times
    // the concentration gives the dose.
    void units_to_dose_data() {
        QTest::addColumn<QString>("strength");
        QTest::addColumn<QString>("volume");
        QTest::addColumn<QString>("units");
        QTest::addColumn<QString>("syringe");
        QTest::addColumn<QString>("big");
        QTest::addColumn<QString>("detail");
        QTest::addColumn<QString>("result");
        // 25 / 100 = 0.25 ml, times 5 mg/ml = 1.25 mg or 1250 mcg. The headline has two blanks
        // before the bracket and the result text has one, so the two strings are not
        // interchangeable.
        QTest::newRow("worked example") << "10"
                                        << "2"
                                        << "25"
                                        << "100"
                                        << "1250 mcg  (1.25 mg)"
                                        << "0.25 ml drawn   •   Concentration: 5 mg/ml"
                                        << "1250 mcg (1.25 mg)";
        QTest::newRow("empty syringe is 100") << "10"
                                              << "2"
                                              << "25"
                                              << ""
                                              << "1250 mcg  (1.25 mg)"
                                              << "0.25 ml drawn   •   Concentration: 5 mg/ml"
                                              << "1250 mcg (1.25 mg)";
        // The same 25 units are half of a 50-unit syringe, 0.5 ml, so the dose doubles to 2.5 mg.
        QTest::newRow("50-unit syringe") << "10"
                                         << "2"
                                         << "25"
                                         << "50"
                                         << "2500 mcg  (2.5 mg)"
                                         << "0.5 ml drawn   •   Concentration: 5 mg/ml"
                                         << "2500 mcg (2.5 mg)";
        // Both amounts are rounded from the exact 0.1 ml * 10 / 3 mg/ml. Deriving the mcg from the
        // rounded 0.333 mg would show 333 and not 333.333.
        QTest::newRow("rounded") << "10"
                                 << "3"
                                 << "10"
                                 << "100"
                                 << "333.333 mcg  (0.333 mg)"
                                 << "0.1 ml drawn   •   Concentration: 3.333 mg/ml"
                                 << "333.333 mcg (0.333 mg)";
        QTest::newRow("no units") << "10"
                                  << "2"
                                  << "0"
                                  << "100" << PROMPT << PROMPT << PROMPT;
        QTest::newRow("zero syringe") << "10"
                                      << "2"
                                      << "25"
                                      << "0" << PROMPT << PROMPT << PROMPT;
        QTest::newRow("nan volume") << "10"
                                    << "nan"
                                    << "25"
                                    << "100" << PROMPT << PROMPT << PROMPT;
        QTest::newRow("overflowing units") << "10"
                                           << "2"
                                           << "1e999"
                                           << "100" << PROMPT << PROMPT << PROMPT;
        // Each input is finite, yet 1e308 / 0.1 already exceeds the largest double, so the outcome
        // is refused.
        QTest::newRow("overflowing dose") << "1e308"
                                          << "0.1"
                                          << "100"
                                          << "100" << PROMPT << PROMPT << PROMPT;
    }
    void units_to_dose() {
        QFETCH(QString, strength);
        QFETCH(QString, volume);
        QFETCH(QString, units);
        QFETCH(QString, syringe);
        QFETCH(QString, big);
        QFETCH(QString, detail);
        QFETCH(QString, result);
        check_outcome(rules::units_to_dose(strength, volume, units, syringe), big, detail, result);
    }

    // Injections are remaining / dose. Daily use is dose times count, divided by 7 for a weekly
    // frequency; days are remaining / daily use, and weeks are days / 7.
    void days_supply_data() {
        QTest::addColumn<QString>("strength");
        QTest::addColumn<QString>("remaining");
        QTest::addColumn<QString>("dose");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("frequency");
        QTest::addColumn<QString>("big");
        QTest::addColumn<QString>("detail");
        QTest::addColumn<QString>("result");
        // 10 / 0.25 = 40 injections; 0.25 * 3 / 7 = 0.107 mg a day; 10 / (0.75 / 7) = 93.3 days,
        // or 13.3 weeks. Dividing by the rounded 0.107 would give 93.5 days.
        QTest::newRow("worked example")
            << "10"
            << ""
            << "250" << MCG << 3 << WEEK << "93.3 days  (13.3 weeks)"
            << "40 total injections   •   0.107 mg used per day   •   Based on 10 mg remaining"
            << "93.3 days (40 injections)";
        QTest::newRow("daily mg doses") << "10"
                                        << ""
                                        << "1" << MG << 1 << DAY << "10 days  (1.4 weeks)"
                                        << "10 total injections   •   1 mg used per day   •   Based on 10 mg remaining"
                                        << "10 days (10 injections)";
        // A field holding just blanks counts as empty, so the full vial strength of 10 mg is taken
        // as remaining.
        QTest::newRow("blank remaining trimmed")
            << "10"
            << "   "
            << "1" << MG << 1 << DAY << "10 days  (1.4 weeks)"
            << "10 total injections   •   1 mg used per day   •   Based on 10 mg remaining"
            << "10 days (10 injections)";
        QTest::newRow("remaining typed")
            << "10"
            << "5"
            << "250" << MCG << 3 << WEEK << "46.7 days  (6.7 weeks)"
            << "20 total injections   •   0.107 mg used per day   •   Based on 5 mg remaining"
            << "46.7 days (20 injections)";
        // Text that is present but unreadable becomes 0 and does not fall back to the strength,
        // unlike a blank field. The outcome stays valid with a supply of 0 days.
        QTest::newRow("letters as remaining are 0")
            << "10"
            << "abc"
            << "250" << MCG << 3 << WEEK << "0 days  (0 weeks)"
            << "0 total injections   •   0.107 mg used per day   •   Based on 0 mg remaining"
            << "0 days (0 injections)";
        // Negative remaining amounts are calculated, not refused: -2 / 0.25 = -8 injections, and
        // the sign carries through to days and weeks.
        QTest::newRow("negative remaining")
            << "10"
            << "-2"
            << "250" << MCG << 3 << WEEK << "-18.7 days  (-2.7 weeks)"
            << "-8 total injections   •   0.107 mg used per day   •   Based on -2 mg remaining"
            << "-18.7 days (-8 injections)";
        // For a daily frequency the count is not divided by 7: 0.5 mg * 2 = 1 mg a day, so 5 mg
        // lasts 5 days and covers 5 / 0.5 = 10 injections.
        QTest::newRow("twice a day") << "5"
                                     << ""
                                     << "500" << MCG << 2 << DAY << "5 days  (0.7 weeks)"
                                     << "10 total injections   •   1 mg used per day   •   Based on 5 mg remaining"
                                     << "5 days (10 injections)";
        // The strength is required even when a remaining amount is typed that could replace it.
        QTest::newRow("no strength") << ""
                                     << "5"
                                     << "250" << MCG << 3 << WEEK << PROMPT << PROMPT << PROMPT;
        QTest::newRow("zero dose") << "10"
                                   << ""
                                   << "0" << MCG << 3 << WEEK << PROMPT << PROMPT << PROMPT;
        QTest::newRow("inf remaining") << "10"
                                       << "inf"
                                       << "250" << MCG << 3 << WEEK << PROMPT << PROMPT << PROMPT;
        QTest::newRow("overflowing remaining") << "10"
                                               << "1e999"
                                               << "250" << MCG << 3 << WEEK << PROMPT << PROMPT << PROMPT;
    }
    void days_supply() {
        QFETCH(QString, strength);
        QFETCH(QString, remaining);
        QFETCH(QString, dose);
        QFETCH(QString, unit);
        QFETCH(int, count);
        QFETCH(QString, frequency);
        QFETCH(QString, big);
        QFETCH(QString, detail);
        QFETCH(QString, result);
        check_outcome(rules::days_supply(strength, remaining, dose, unit, count, frequency), big, detail, result);
    }

    // Finds the water volume that makes one syringe unit hold the target dose: strength / target
    // gives the units in the vial, and dividing those by the syringe number gives ml.
    void recon_volume_data() {
        QTest::addColumn<QString>("strength");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QString>("syringe");
        QTest::addColumn<QString>("big");
        QTest::addColumn<QString>("detail");
        const QString per_mcg = QStringLiteral("mcg per unit");
        // 10 mg / 0.05 mg = 200 units, 200 / 100 = 2 ml, and 10 mg / 2 ml = 5 mg/ml.
        QTest::newRow("worked example")
            << "10"
            << "50" << per_mcg << "100"
            << "Add 2 ml BAC water"
            << "Concentration: 5 mg/ml   •   Total units in vial: 200   •   Each unit = 50 mcg per unit";
        QTest::newRow("quarter mg per unit")
            << "10"
            << "250" << per_mcg << "100"
            << "Add 0.4 ml BAC water"
            << "Concentration: 25 mg/ml   •   Total units in vial: 40   •   Each unit = 250 mcg per unit";
        // 0.05 mg equals the 50 mcg of the first row, so the volume is the same; the detail
        // repeats the target in the unit that was chosen.
        QTest::newRow("mg per unit")
            << "10"
            << "0.05"
            << "mg per unit"
            << "100"
            << "Add 2 ml BAC water"
            << "Concentration: 5 mg/ml   •   Total units in vial: 200   •   Each unit = 0.05 mg per unit";
        QTest::newRow("empty syringe is 100")
            << "10"
            << "50" << per_mcg << ""
            << "Add 2 ml BAC water"
            << "Concentration: 5 mg/ml   •   Total units in vial: 200   •   Each unit = 50 mcg per unit";
        // The vial still holds 200 units, but at 50 units per ml they need 200 / 50 = 4 ml, which
        // halves the concentration.
        QTest::newRow("50-unit syringe")
            << "10"
            << "50" << per_mcg << "50"
            << "Add 4 ml BAC water"
            << "Concentration: 2.5 mg/ml   •   Total units in vial: 200   •   Each unit = 50 mcg per unit";
        QTest::newRow("no target") << "10"
                                   << "0" << per_mcg << "100" << PROMPT << PROMPT;
        QTest::newRow("zero syringe") << "10"
                                      << "50" << per_mcg << "0" << PROMPT << PROMPT;
        QTest::newRow("inf strength") << "inf"
                                      << "50" << per_mcg << "100" << PROMPT << PROMPT;
    }
    void recon_volume() {
        QFETCH(QString, strength);
        QFETCH(QString, target);
        QFETCH(QString, unit);
        QFETCH(QString, syringe);
        QFETCH(QString, big);
        QFETCH(QString, detail);
        // The table has no result column: the text to save must equal the headline, so big is
        // passed for both.
        check_outcome(rules::recon_volume(strength, target, unit, syringe), big, detail, big);
    }

    // Units form two groups, mass (g, mg, mcg) and volume (ml and the two syringe scales).
    // Conversion works within a group; crossing groups gives the message, and a value that is not
    // a positive finite number gives a dash.
    void converts_units_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("shown");
        const QString u100 = QStringLiteral("units (100u/ml)");
        const QString u50 = QStringLiteral("units (50u/ml)");
        const QString cannot = QStringLiteral("Can't convert between these units");
        QTest::newRow("g to mcg") << "1"
                                  << "g" << MCG << "1000000";
        QTest::newRow("mcg to mg") << "250" << MCG << MG << "0.25";
        // 0.000001 g rounds to 0 and is shown as such; the dash is kept for input or results that
        // cannot be used.
        QTest::newRow("mcg to g rounds to 0") << "1" << MCG << "g"
                                              << "0";
        QTest::newRow("mg to mg") << "5" << MG << MG << "5";
        QTest::newRow("ml to 100-unit") << "0.5"
                                        << "ml" << u100 << "50";
        QTest::newRow("ml to 50-unit") << "3"
                                       << "ml" << u50 << "150";
        // Goes through ml: 25 / 50 = 0.5 ml, and 0.5 * 100 = 50 units.
        QTest::newRow("50-unit to 100-unit") << "25" << u50 << u100 << "50";
        QTest::newRow("100-unit to ml") << "10" << u100 << "ml"
                                        << "0.1";
        // Converting ml to itself is refused, although mg to mg returns the value unchanged.
        QTest::newRow("ml to ml") << "2"
                                  << "ml"
                                  << "ml" << cannot;
        QTest::newRow("mg to ml") << "5" << MG << "ml" << cannot;
        QTest::newRow("units to mg") << "5" << u100 << MG << cannot;
        QTest::newRow("mcg to units") << "5" << MCG << u50 << cannot;
        QTest::newRow("empty") << "" << MCG << MG << "—";
        // The value is judged before the units: an empty field gives the dash even where the pair
        // of units would give the message.
        QTest::newRow("empty, incompatible units") << "" << MG << "ml"
                                                   << "—";
        QTest::newRow("zero") << "0"
                              << "g" << MG << "—";
        QTest::newRow("negative") << "-3"
                                  << "g" << MG << "—";
        QTest::newRow("letters") << "abc"
                                 << "g" << MG << "—";
        QTest::newRow("inf") << "inf"
                             << "g" << MG << "—";
        // 1e308 is finite, but a million times as much is not, so the result has to be checked
        // too.
        QTest::newRow("overflowing result") << "1e308"
                                            << "g" << MCG << "—";
    }
    void converts_units() {
        QFETCH(QString, value);
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QString, shown);
        QCOMPARE(rules::convert_units(value, from, to), shown);
    }

    // Stored times are read as UTC and shown in the zone set by initTestCase, with a 12-hour
    // clock, a two-digit year and no seconds. Text that is not a full, possible date and time is
    // returned unchanged.
    void shows_saved_time_in_local_time_data() {
        QTest::addColumn<QString>("saved_at");
        QTest::addColumn<QString>("shown");
        QTest::newRow("winter, five hours behind") << "2026-03-05 14:07:33"
                                                   << "03/05/26, 9:07 AM";
        QTest::newRow("summer, previous evening") << "2026-07-01 02:30:00"
                                                  << "06/30/26, 10:30 PM";
        // Five hours back from 04:59:59 is 23:59:59 on the last day of the year before. The
        // seconds are cut off; rounding them would move the time to midnight and into the next
        // year.
        QTest::newRow("previous year") << "2026-01-01 04:59:59"
                                       << "12/31/25, 11:59 PM";
        // On this day local clocks jump from 02:00 to 03:00, so 02:30 does not exist in local
        // time. Read as UTC it is an ordinary moment, still in standard time, five hours later
        // than 21:30 the evening before.
        QTest::newRow("in the local spring-forward gap") << "2026-03-08 02:30:00"
                                                         << "03/07/26, 9:30 PM";
        // 17:00 less five hours is noon, which must read 12 PM and neither 0 PM nor 12 AM.
        QTest::newRow("noon") << "2026-01-15 17:00:00"
                              << "01/15/26, 12:00 PM";
        QTest::newRow("fraction after the seconds") << "2026-03-05 14:07:33.250"
                                                    << "03/05/26, 9:07 AM";
        QTest::newRow("other text as stored") << "yesterday"
                                              << "yesterday";
        QTest::newRow("impossible month as stored") << "2026-13-01 10:00:00"
                                                    << "2026-13-01 10:00:00";
        QTest::newRow("date only as stored") << "2026-03-05"
                                             << "2026-03-05";
        QTest::newRow("empty") << ""
                               << "";
    }
    void shows_saved_time_in_local_time() {
        QFETCH(QString, saved_at);
        QFETCH(QString, shown);
        QCOMPARE(saved_time_text(saved_at), shown);
    }

    // Turns the stored JSON object into "key: value" pairs joined by bullets. Anything that is not
    // a complete object is shown as it was stored, so an odd entry still displays something.
    void shows_saved_inputs_data() {
        QTest::addColumn<QString>("inputs");
        QTest::addColumn<QString>("shown");
        // Uses the program's own writer, so a change in the stored format that the reader cannot
        // follow shows up here.
        QTest::newRow("as the calculators write them")
            << db::calc_inputs_json({{QStringLiteral("Vial strength"), QStringLiteral("10.0 mg")},
                                     {QStringLiteral("Recon volume"), QStringLiteral("2.0 ml")},
                                     {QStringLiteral("Desired dose"), QStringLiteral("250.0 mcg")}})
            << "Vial strength: 10.0 mg  •  Recon volume: 2.0 ml  •  Desired dose: 250.0 mcg";
        // QJsonObject would hand the keys back sorted, with a before b; the order in which they
        // were saved has to survive.
        QTest::newRow("stored order, not sorted") << "{\"b\": \"1\", \"a\": \"2\"}"
                                                  << "b: 1  •  a: 2";
        QTest::newRow("escapes") << "{\"k\\\"ey\": \"\\u2192 x\\\\y\"}"
                                 << "k\"ey: → x\\y";
        QTest::newRow("compact") << "{\"a\":\"1\",\"b\":\"2\"}"
                                 << "a: 1  •  b: 2";
        QTest::newRow("values that are no text") << "{\"n\": 3, \"x\": null, \"t\": true}"
                                                 << "n: 3  •  x: null  •  t: true";
        // Nested values keep their JSON text. The closing brace inside the inner string must not
        // be taken for the end of an object.
        QTest::newRow("nested") << "{\"a\": {\"b\": [1, \"}\"]}, \"c\": \"d\"}"
                                << "a: {\"b\": [1, \"}\"]}  •  c: d";
        // The last value wins, but the key keeps the place of its first appearance.
        QTest::newRow("repeated key") << "{\"a\": \"1\", \"b\": \"2\", \"a\": \"3\"}"
                                      << "a: 3  •  b: 2";
        QTest::newRow("empty object") << "{}"
                                      << "";
        QTest::newRow("array shown raw") << "[1, 2]"
                                         << "[1, 2]";
        QTest::newRow("not json shown raw") << "strength 10"
                                            << "strength 10";
        // An object that breaks off is returned whole, not as the part that could be read.
        QTest::newRow("broken object shown raw") << "{\"a\": "
                                                 << "{\"a\": ";
    }
    void shows_saved_inputs() {
        QFETCH(QString, inputs);
        QFETCH(QString, shown);
        QCOMPARE(saved_inputs_text(inputs), shown);
    }
};

// Supplies a main without a GUI application object, so the tests need no display. The .moc file is
// included below because the Q_OBJECT class is declared in a source file and its generated code
// needs the full class.
QTEST_GUILESS_MAIN(TestCalculatorFormulas)
#include "test_calculator_formulas.moc"
