/*
 * Runs the display helpers against fixed expectations: number and date text, icon choice, layout
 * clearing, summary cards, wheel handling and theme styling. The table-driven checks come in
 * pairs, where a slot ending in _data fills rows and the slot of the same name fetches one row per
 * run and compares. Before every run the clock is pinned to the same morning, so the date checks
 * do not depend on the real day. The wheel checks share a small harness that places a widget in a
 * counting parent, sends one notch and reports both the value change and the parent's count.
 */
#include "support/test_support.h"

#include "clock.h"
#include "styles.h"
#include "formats/dates.h"
#include "formats/icons.h"
#include "formats/numbers.h"
#include "ui/common/layout_helpers.h"
#include "ui/common/no_wheel_inputs.h"
#include "ui/common/summary_card.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QSpontaneKeyEvent>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest>

#include <clocale>
#include <cmath>
#include <limits>

using namespace ui;

using formats::DateStatus;

namespace {

// A parent that counts the wheel events reaching it.
class WheelSink : public QWidget {
public:
    // Public because wheel_once reads it after the event has been delivered.
    int wheels = 0;

protected:
    // Accepting ends the event's way up the parent chain. It arrives here when the child under the
    // mouse has ignored it.
    void wheelEvent(QWheelEvent* event) override {
        ++wheels;
        event->accept();
    }
};

// Sends one wheel notch "up" as if it came from the mouse, so that an ignored
// event travels on to the parent as it does for real input.
void send_wheel(QWidget* target) {
    // The centre is in the target's own coordinates; a widget of 200 by 40 gives (100, 20). The
    // constructor wants the global position as well, hence mapToGlobal below.
    const QPointF centre(target->width() / 2.0, target->height() / 2.0);
    // The pixel delta stays empty and the notch is given as an angle delta of 120, as a plain
    // mouse wheel reports it.
    QWheelEvent event(centre, target->mapToGlobal(centre), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    // sendEvent would clear the spontaneous flag; notify keeps it, as QTest does.
    QSpontaneKeyEvent::setSpontaneous(&event);
    qApp->notify(target, &event);
}

// The two halves are independent: a widget could keep its value and still swallow the event, which
// would show as changed == false with parent_wheels == 0.
struct WheelOutcome {
    bool changed;
    int parent_wheels;
};

// Puts the widget into a parent, wheels it once, reports whether its value moved.
template <typename Widget, typename Prepare, typename Read> WheelOutcome wheel_once(Prepare prepare, Read read) {
    // The parent lives on the stack and owns the widget, so both are gone when the function
    // returns and each call starts with a fresh count.
    WheelSink parent;
    parent.resize(300, 120);
    auto* widget = new Widget(&parent);
    widget->setGeometry(10, 10, 200, 40);
    // The start value is set before the wheel and should leave room to move in either direction;
    // at the end of a range, an unchanged value would prove nothing.
    prepare(widget);
    parent.show();
    // Read after show(), so that the comparison covers what the wheel did and nothing that
    // happened while the widget was being set up.
    const auto before = read(widget);
    send_wheel(widget);
    // A braced list is evaluated from left to right, and the parent is destroyed after that, so
    // the widget is still alive for the second read.
    return {read(widget) != before, parent.wheels};
}

} // namespace

class TestDisplay : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { tvx_test::init_test_environment(); }
    // Qt Test calls this before every test function and again for every data row, so a test that
    // pins another time does not pass it on to the next one.
    void init() { tvx::pin_clock(QDateTime(QDate(2026, 3, 10), QTime(9, 30))); }
    // Runs after a failed check too, because a failing QCOMPARE merely returns from the test
    // function.
    void cleanup() { tvx::pin_clock(QDateTime()); }

    // The column "common" is the result with the default blank handling, "home" the result with
    // Blank::Zero. They differ where the value is blank or missing and the fallback is not 0.
    void safe_float_reads_typed_numbers_data() {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<double>("fallback");
        QTest::addColumn<double>("common");
        QTest::addColumn<double>("home");

        QTest::newRow("blanks around") << QVariant(QStringLiteral("  2.5 ")) << 0.0 << 2.5 << 2.5;
        QTest::newRow("tab and newline") << QVariant(QStringLiteral("\t4\n")) << 0.0 << 4.0 << 4.0;
        QTest::newRow("no number") << QVariant(QStringLiteral("abc")) << 7.0 << 7.0 << 7.0;
        // Text after the number spoils the whole value: "5 mg" yields the fallback 7, not 5.
        QTest::newRow("number with unit") << QVariant(QStringLiteral("5 mg")) << 7.0 << 7.0 << 7.0;
        // A comma is not read as a decimal sign or skipped as a separator, so the result is the
        // fallback 7, not 1.5 or 15.
        QTest::newRow("comma decimal") << QVariant(QStringLiteral("1,5")) << 7.0 << 7.0 << 7.0;
        QTest::newRow("empty text") << QVariant(QStringLiteral("")) << 0.0 << 0.0 << 0.0;
        // This row and the next two separate the modes: nothing entered gives the fallback 7 by
        // default, but 0 with Blank::Zero.
        QTest::newRow("empty text, default 7") << QVariant(QStringLiteral("")) << 7.0 << 7.0 << 0.0;
        QTest::newRow("only blanks, default 7") << QVariant(QStringLiteral("   ")) << 7.0 << 7.0 << 0.0;
        QTest::newRow("missing, default 7") << QVariant() << 7.0 << 7.0 << 0.0;
        // A real zero is a value, not a blank. It must stay 0 in both modes even though the
        // fallback is 7, which a plain truth test on the number would get wrong.
        QTest::newRow("zero, default 7") << QVariant(0) << 7.0 << 0.0 << 0.0;
        QTest::newRow("zero text, default 7") << QVariant(QStringLiteral("0")) << 7.0 << 0.0 << 0.0;
        QTest::newRow("stored integer") << QVariant(qlonglong(3)) << 0.0 << 3.0 << 3.0;
        QTest::newRow("stored real") << QVariant(2.25) << 0.0 << 2.25 << 2.25;
        // The exponent is applied: -1.5 times 100 is -150.
        QTest::newRow("sign and exponent") << QVariant(QStringLiteral("-1.5e2")) << 0.0 << -150.0 << -150.0;
        QTest::newRow("bare fraction") << QVariant(QStringLiteral("+.5")) << 0.0 << 0.5 << 0.5;
        // No finite amount: the default, as for any text that is no number.
        QTest::newRow("nan") << QVariant(QStringLiteral("nan")) << 7.0 << 7.0 << 7.0;
        QTest::newRow("inf") << QVariant(QStringLiteral("inf")) << 7.0 << 7.0 << 7.0;
        QTest::newRow("-inf") << QVariant(QStringLiteral("-inf")) << 7.0 << 7.0 << 7.0;
        // The finite check must also cover values stored as doubles, which never pass through text
        // parsing.
        QTest::newRow("stored infinity") << QVariant(qInf()) << 7.0 << 7.0 << 7.0;
        QTest::newRow("stored nan") << QVariant(qQNaN()) << 7.0 << 7.0 << 7.0;
    }
    void safe_float_reads_typed_numbers() {
        QFETCH(QVariant, value);
        QFETCH(double, fallback);
        QFETCH(double, common);
        QFETCH(double, home);
        // QCOMPARE allows doubles a tiny relative error. Where 0 is expected that margin shrinks
        // to nothing, so those rows must match exactly.
        QCOMPARE(formats::safe_float(value, fallback), common);
        QCOMPARE(formats::safe_float(value, fallback, formats::Blank::Zero), home);
    }

    void safe_float_default_argument_is_zero() {
        QCOMPARE(formats::safe_float(QStringLiteral("x")), 0.0);
        // "x" is neither blank nor a number, so Blank::Zero has no effect and the result is the
        // explicit fallback.
        QCOMPARE(formats::safe_float(QStringLiteral("x"), 0.0, formats::Blank::Zero), 0.0);
    }

    // The column "decimals" is an upper limit, not a fixed width: zeros at the end are dropped, so
    // 0.5 with 3 decimals prints "0.5" and 3.0 prints "3".
    void fmt_num_prints_short_numbers_data() {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QString>("expected");

        QTest::newRow("whole 3.0") << QVariant(3.0) << 2 << QStringLiteral("3");
        QTest::newRow("whole negative") << QVariant(-2.0) << 2 << QStringLiteral("-2");
        QTest::newRow("zero") << QVariant(0.0) << 2 << QStringLiteral("0");
        // The sign of a negative zero must not show. The same goes for -0.001 further down, which
        // becomes zero only through rounding to two decimals.
        QTest::newRow("negative zero") << QVariant(-0.0) << 2 << QStringLiteral("0");
        QTest::newRow("stored integer") << QVariant(qlonglong(250)) << 2 << QStringLiteral("250");
        QTest::newRow("2.5") << QVariant(2.5) << 2 << QStringLiteral("2.5");
        QTest::newRow("text 2.50") << QVariant(QStringLiteral("2.50")) << 2 << QStringLiteral("2.5");
        QTest::newRow("0.333") << QVariant(0.333) << 2 << QStringLiteral("0.33");
        QTest::newRow("0.333 with 3") << QVariant(0.333) << 3 << QStringLiteral("0.333");
        QTest::newRow("0.5 with 3") << QVariant(0.5) << 3 << QStringLiteral("0.5");
        // Exactly representable ties round to even; others by their binary value.
        QTest::newRow("tie 2.125") << QVariant(2.125) << 2 << QStringLiteral("2.12");
        QTest::newRow("tie 0.125") << QVariant(0.125) << 2 << QStringLiteral("0.12");
        // 0.375 lies exactly between 0.37 and 0.38 and goes up to the even 8, while 0.125 above
        // goes down to the even 2. Rounding half up would give 0.13 there.
        QTest::newRow("tie 0.375") << QVariant(0.375) << 2 << QStringLiteral("0.38");
        QTest::newRow("tie 2.5 with 0") << QVariant(2.5) << 0 << QStringLiteral("2");
        QTest::newRow("tie 3.5 with 0") << QVariant(3.5) << 0 << QStringLiteral("4");
        // The nearest double to 2.675 is slightly smaller than 2.675, so this is no tie and rounds
        // down to 2.67. In the next row 1.005 likewise becomes 1.00, which is then shortened to
        // "1".
        QTest::newRow("2.675 below half") << QVariant(2.675) << 2 << QStringLiteral("2.67");
        QTest::newRow("1.005 below half") << QVariant(1.005) << 2 << QStringLiteral("1");
        QTest::newRow("1.999") << QVariant(1.999) << 2 << QStringLiteral("2");
        QTest::newRow("0.001") << QVariant(0.001) << 2 << QStringLiteral("0");
        QTest::newRow("-0.001") << QVariant(-0.001) << 2 << QStringLiteral("0");
        // Rounding up into the last allowed place must keep that digit: 0.0006 becomes 0.001.
        QTest::newRow("0.0006 with 3") << QVariant(0.0006) << 3 << QStringLiteral("0.001");
        QTest::newRow("negative fraction") << QVariant(-1.25) << 2 << QStringLiteral("-1.25");
        QTest::newRow("large fraction") << QVariant(12345678.125) << 2 << QStringLiteral("12345678.12");
        // 1e20 is beyond the range of a 64-bit integer, so printing whole numbers by way of
        // qlonglong would overflow here.
        QTest::newRow("huge whole") << QVariant(1e20) << 2 << QStringLiteral("100000000000000000000");
        QTest::newRow("text with blanks") << QVariant(QStringLiteral(" 7 ")) << 2 << QStringLiteral("7");
        // Unreadable, empty and missing values all print as "0", unlike the non-finite values
        // checked further down, which print a dash.
        QTest::newRow("no number") << QVariant(QStringLiteral("abc")) << 2 << QStringLiteral("0");
        QTest::newRow("empty") << QVariant(QStringLiteral("")) << 2 << QStringLiteral("0");
        QTest::newRow("missing") << QVariant() << 2 << QStringLiteral("0");
    }
    void fmt_num_prints_short_numbers() {
        QFETCH(QVariant, value);
        QFETCH(int, decimals);
        QFETCH(QString, expected);
        QCOMPARE(formats::fmt_num(value, decimals), expected);
    }

    void fmt_num_default_is_two_decimals() { QCOMPARE(formats::fmt_num(0.3333), QStringLiteral("0.33")); }

    // Here fmt_num parts from safe_float: the text "nan" makes safe_float return its fallback, but
    // fmt_num must not turn it into a believable "0".
    void fmt_num_non_finite_prints_a_dash_data() {
        QTest::addColumn<QVariant>("value");
        QTest::newRow("nan text") << QVariant(QStringLiteral("nan"));
        QTest::newRow("inf text") << QVariant(QStringLiteral("inf"));
        QTest::newRow("-inf text") << QVariant(QStringLiteral("-inf"));
        QTest::newRow("nan double") << QVariant(std::numeric_limits<double>::quiet_NaN());
        QTest::newRow("inf double") << QVariant(std::numeric_limits<double>::infinity());
    }
    void fmt_num_non_finite_prints_a_dash() {
        QFETCH(QVariant, value);
        QCOMPARE(formats::fmt_num(value), QStringLiteral("—"));
        // The number of decimals must make no difference to the dash.
        QCOMPARE(formats::fmt_num(value, 3), QStringLiteral("—"));
    }

    // Qt takes the C library's locale from the user's environment; a decimal
    // comma there must not reach our numbers.
    void fmt_num_ignores_a_comma_locale() {
        // Holds a locale compiled for this test alone; the directory and its content are removed
        // when the function returns.
        QTemporaryDir locales;
        // A null array means the variable was not set, an empty one that it was set to nothing.
        // The restore step below relies on that difference.
        const QByteArray old_locpath = qgetenv("LOCPATH");
        const char* wanted = "de_DE.UTF-8";
        // setlocale returns null when the locale is not installed. Only then, and only if
        // localedef can be found, is one built; an installed locale is used as it is.
        if (!std::setlocale(LC_NUMERIC, wanted) &&
            !QStandardPaths::findExecutable(QStringLiteral("localedef")).isEmpty()) {
            // The exit code is not looked at, because the decimal point read back below shows
            // whether the locale really took effect.
            QProcess::execute(QStringLiteral("localedef"),
                              {QStringLiteral("-i"), QStringLiteral("de_DE"), QStringLiteral("-f"),
                               QStringLiteral("UTF-8"), locales.filePath(QString::fromLatin1(wanted))});
            // The C library looks for locales in the directory named by LOCPATH, so it must be set
            // before setlocale is tried a second time.
            qputenv("LOCPATH", locales.path().toLocal8Bit());
            std::setlocale(LC_NUMERIC, wanted);
        }
        // Asks the C library which decimal point is in force rather than trusting the steps above.
        // The comparison is made now, while the locale is still active.
        const bool comma = std::string(std::localeconv()->decimal_point) == ",";
        // The results are only collected here. A failing QCOMPARE would return at once and leave
        // the comma locale and the changed LOCPATH behind for later tests.
        const QString half = formats::fmt_num(2.5);
        const QString tie = formats::fmt_num(2.125);
        const QString third = formats::fmt_num(1.0 / 3.0, 3);
        // The numeric locale belongs to the whole process, so it goes back to "C" before anything
        // can leave the function.
        std::setlocale(LC_NUMERIC, "C");
        if (old_locpath.isNull())
            qunsetenv("LOCPATH");
        else
            qputenv("LOCPATH", old_locpath);
        // Without a comma locale the three results prove nothing, so the test is reported as
        // skipped instead of passed. QSKIP returns, which is why it comes after the restore.
        if (!comma)
            QSKIP("no locale with a decimal comma on this system");
        QCOMPARE(half, QStringLiteral("2.5"));
        QCOMPARE(tie, QStringLiteral("2.12"));
        QCOMPARE(third, QStringLiteral("0.333"));
    }

    // Only a real date written as yyyy-MM-dd is turned into month/day/year. Other text comes back
    // unchanged, so the user still sees what was typed, and blank or missing values read "Not
    // set".
    void pretty_date_shows_month_day_year_data() {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("iso") << QVariant(QStringLiteral("2026-01-05")) << QStringLiteral("01/05/26");
        QTest::newRow("year end") << QVariant(QStringLiteral("2026-12-31")) << QStringLiteral("12/31/26");
        // The year keeps its last two digits, so 1999 shows as 99 and the century is lost in the
        // display.
        QTest::newRow("last century") << QVariant(QStringLiteral("1999-07-04")) << QStringLiteral("07/04/99");
        QTest::newRow("day first") << QVariant(QStringLiteral("31/12/2026")) << QStringLiteral("31/12/2026");
        QTest::newRow("no leading zeros") << QVariant(QStringLiteral("2026-1-5")) << QStringLiteral("2026-1-5");
        // The shape is right but February has no 30th. The text must come back as it is, not roll
        // over into March.
        QTest::newRow("no such day") << QVariant(QStringLiteral("2026-02-30")) << QStringLiteral("2026-02-30");
        QTest::newRow("with time") << QVariant(QStringLiteral("2026-01-05T10:00"))
                                   << QStringLiteral("2026-01-05T10:00");
        QTest::newRow("free text") << QVariant(QStringLiteral("soon")) << QStringLiteral("soon");
        QTest::newRow("empty") << QVariant(QStringLiteral("")) << QStringLiteral("Not set");
        QTest::newRow("blanks") << QVariant(QStringLiteral("  ")) << QStringLiteral("Not set");
        QTest::newRow("missing") << QVariant() << QStringLiteral("Not set");
    }
    void pretty_date_shows_month_day_year() {
        QFETCH(QVariant, value);
        QFETCH(QString, expected);
        QCOMPARE(formats::pretty_date(value), expected);
    }

    // The clock is pinned to 2026-03-10.
    void date_status_windows_data() {
        // "discard" selects the function under test: true calls discard_status, false calls
        // expiration_status. Both take the same kind of value and differ in window length and in
        // the wording for past dates.
        QTest::addColumn<bool>("discard");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("text");

        QTest::newRow("expiry yesterday") << false << QVariant(QStringLiteral("2026-03-09"))
                                          << QStringLiteral("expired") << QStringLiteral("03/09/26  ⚠️ Expired");
        QTest::newRow("expiry long past") << false << QVariant(QStringLiteral("2025-01-01"))
                                          << QStringLiteral("expired") << QStringLiteral("01/01/25  ⚠️ Expired");
        // The last day itself still counts as usable: 0 days left is "soon", and "expired" starts
        // the day after.
        QTest::newRow("expiry today") << false << QVariant(QStringLiteral("2026-03-10")) << QStringLiteral("soon")
                                      << QStringLiteral("03/10/26  ⚠️ 0 days");
        // A single day takes the singular "1 day"; 0 and 2 take "days".
        QTest::newRow("expiry tomorrow") << false << QVariant(QStringLiteral("2026-03-11")) << QStringLiteral("soon")
                                         << QStringLiteral("03/11/26  ⚠️ 1 day");
        // The expiry window includes its last day: 21 days remain in March after the 10th, plus 9
        // in April, makes 30. One day later the state is "ok" and the warning disappears.
        QTest::newRow("expiry in 30") << false << QVariant(QStringLiteral("2026-04-09")) << QStringLiteral("soon")
                                      << QStringLiteral("04/09/26  ⚠️ 30 days");
        QTest::newRow("expiry in 31") << false << QVariant(QStringLiteral("2026-04-10")) << QStringLiteral("ok")
                                      << QStringLiteral("04/10/26");
        // Blanks around the date are dropped both for the calculation and in the text shown.
        QTest::newRow("expiry blanks around") << false << QVariant(QStringLiteral(" 2026-03-12 "))
                                              << QStringLiteral("soon") << QStringLiteral("03/12/26  ⚠️ 2 days");
        // No usable date means an empty state, which is none of "ok", "soon" and "expired".
        // QCOMPARE treats null and empty strings as equal, so either would pass.
        QTest::newRow("expiry empty") << false << QVariant(QStringLiteral("")) << QString()
                                      << QStringLiteral("Not set");
        QTest::newRow("expiry missing") << false << QVariant() << QString() << QStringLiteral("Not set");
        QTest::newRow("expiry not iso") << false << QVariant(QStringLiteral("31/12/2026")) << QString()
                                        << QStringLiteral("31/12/2026");
        QTest::newRow("expiry no such day")
            << false << QVariant(QStringLiteral("2026-02-30")) << QString() << QStringLiteral("2026-02-30");

        QTest::newRow("discard yesterday")
            << true << QVariant(QStringLiteral("2026-03-09")) << QStringLiteral("expired")
            << QStringLiteral("03/09/26  ⚠️ Past discard");
        QTest::newRow("discard today") << true << QVariant(QStringLiteral("2026-03-10")) << QStringLiteral("soon")
                                       << QStringLiteral("03/10/26  ⚠️ 0 days");
        // The discard window is 7 days, again including the last one: 17 March is "soon", 18 March
        // is "ok".
        QTest::newRow("discard in 7") << true << QVariant(QStringLiteral("2026-03-17")) << QStringLiteral("soon")
                                      << QStringLiteral("03/17/26  ⚠️ 7 days");
        QTest::newRow("discard in 8") << true << QVariant(QStringLiteral("2026-03-18")) << QStringLiteral("ok")
                                      << QStringLiteral("03/18/26");
        // The same date, 30 days ahead, is "soon" as an expiry date in the rows above but "ok" as
        // a discard date.
        QTest::newRow("discard in 30") << true << QVariant(QStringLiteral("2026-04-09")) << QStringLiteral("ok")
                                       << QStringLiteral("04/09/26");
        QTest::newRow("discard empty") << true << QVariant(QStringLiteral("")) << QString()
                                       << QStringLiteral("Not set");
        QTest::newRow("discard not iso") << true << QVariant(QStringLiteral("next week")) << QString()
                                         << QStringLiteral("next week");
    }
    void date_status_windows() {
        QFETCH(bool, discard);
        QFETCH(QVariant, value);
        QFETCH(QString, state);
        QFETCH(QString, text);
        const formats::DateStatus status = discard ? formats::discard_status(value) : formats::expiration_status(value);
        QCOMPARE(status.state, state);
        QCOMPARE(status.text, text);
    }

    // Whole calendar days of the local date count, not hours since now.
    void date_status_counts_calendar_days() {
        // One second before midnight the next date is still a full "1 day" away. Counting elapsed
        // hours would give 0.
        tvx::pin_clock(QDateTime(QDate(2026, 3, 10), QTime(23, 59, 59)));
        QCOMPARE(formats::expiration_status(QStringLiteral("2026-03-11")).text,
                 QStringLiteral("03/11/26  ⚠️ 1 day"));
        QCOMPARE(formats::discard_status(QStringLiteral("2026-03-10")).state, QStringLiteral("soon"));
        // Two seconds later the calendar date has changed, and that alone moves 10 March from
        // "soon" to "expired".
        tvx::pin_clock(QDateTime(QDate(2026, 3, 11), QTime(0, 0, 1)));
        QCOMPARE(formats::discard_status(QStringLiteral("2026-03-10")).state, QStringLiteral("expired"));
    }

    // Names holding two keywords fix the order of the rules: "Energy / Fat Burning" gets the fat
    // icon although energy stands first in the text. The rows "glp-1" and "SLEEP" show that letter
    // case does not count.
    void get_icon_follows_rule_order_data() {
        QTest::addColumn<QString>("category");
        QTest::addColumn<QString>("icon");
        QTest::newRow("sleep before mood") << QStringLiteral("Mood / Sleep") << QStringLiteral("💜");
        QTest::newRow("fat loss glp") << QStringLiteral("Fat Loss / GLP") << QStringLiteral("🩷");
        QTest::newRow("appetite") << QStringLiteral("Fat Loss / Appetite") << QStringLiteral("🩷");
        QTest::newRow("glp lower") << QStringLiteral("glp-1") << QStringLiteral("🩷");
        QTest::newRow("fat before energy") << QStringLiteral("Energy / Fat Burning") << QStringLiteral("🩷");
        QTest::newRow("skin hair repair") << QStringLiteral("Skin / Hair / Repair") << QStringLiteral("💚");
        // Repair wins over inflammation, which has an icon of its own in a later row. Swapping
        // those two rules would change this result.
        QTest::newRow("repair before inflammation") << QStringLiteral("Inflammation / Repair") << QStringLiteral("💚");
        QTest::newRow("sleep upper") << QStringLiteral("SLEEP") << QStringLiteral("💜");
        QTest::newRow("calm cognitive") << QStringLiteral("Calm / Cognitive") << QStringLiteral("💙");
        QTest::newRow("cognitive before energy") << QStringLiteral("Energy / Cognitive") << QStringLiteral("💙");
        QTest::newRow("energy") << QStringLiteral("Energy / Wellness") << QStringLiteral("🧡");
        QTest::newRow("mitochondria") << QStringLiteral("Mitochondria") << QStringLiteral("🧡");
        QTest::newRow("inflammation") << QStringLiteral("Inflammation") << QStringLiteral("💛");
        QTest::newRow("libido") << QStringLiteral("Libido") << QStringLiteral("🧬");
        // An empty or null category gets the general icon, the same one that "Libido" receives.
        QTest::newRow("empty") << QStringLiteral("") << QStringLiteral("🧬");
        QTest::newRow("nothing") << QString() << QStringLiteral("🧬");
    }
    void get_icon_follows_rule_order() {
        QFETCH(QString, category);
        QFETCH(QString, icon);
        QCOMPARE(formats::get_icon(category), icon);
    }

    // The "catalogue" flag is passed straight to get_library_icon. In these rows it matters for
    // longevity: ⏳ when true, 🧬 when false.
    void get_library_icon_follows_key_order_data() {
        QTest::addColumn<QString>("category");
        QTest::addColumn<bool>("catalogue");
        QTest::addColumn<QString>("icon");
        QTest::newRow("fat loss") << QStringLiteral("Fat Loss") << false << QStringLiteral("🩷");
        // The key table decides, not the position in the text: growth hormone is written first,
        // but the fat loss key comes earlier, so the result is 🩷 and not 💪.
        QTest::newRow("table order, not text order")
            << QStringLiteral("Growth Hormone / Fat Loss") << false << QStringLiteral("🩷");
        QTest::newRow("growth hormone") << QStringLiteral("Growth Hormone") << false << QStringLiteral("💪");
        QTest::newRow("healing lower") << QStringLiteral("healing & recovery") << false << QStringLiteral("💚");
        QTest::newRow("skin") << QStringLiteral("Skin Health") << false << QStringLiteral("✨");
        QTest::newRow("cognitive") << QStringLiteral("Cognitive") << false << QStringLiteral("💙");
        QTest::newRow("sleep before mood") << QStringLiteral("Mood / Sleep") << false << QStringLiteral("💜");
        QTest::newRow("mood") << QStringLiteral("Mood") << false << QStringLiteral("🌸");
        QTest::newRow("sexual") << QStringLiteral("Sexual Health") << false << QStringLiteral("🔥");
        QTest::newRow("energy") << QStringLiteral("Energy") << false << QStringLiteral("🧡");
        QTest::newRow("immune") << QStringLiteral("Immune Support") << false << QStringLiteral("🛡️");
        QTest::newRow("vitamin") << QStringLiteral("Vitamin") << false << QStringLiteral("💊");
        QTest::newRow("anti-aging") << QStringLiteral("Anti-Aging") << false << QStringLiteral("⏳");
        QTest::newRow("longevity in the dialog") << QStringLiteral("Longevity") << false << QStringLiteral("🧬");
        QTest::newRow("longevity in the catalogue") << QStringLiteral("Longevity") << true << QStringLiteral("⏳");
        // With the flag set, longevity is found before reconstitution and gives ⏳. The next row
        // has the same text without the flag, and reconstitution decides with 💧.
        QTest::newRow("longevity before reconstitution")
            << QStringLiteral("Reconstitution / Longevity") << true << QStringLiteral("⏳");
        QTest::newRow("reconstitution in the dialog")
            << QStringLiteral("Reconstitution / Longevity") << false << QStringLiteral("💧");
        QTest::newRow("reconstitution") << QStringLiteral("Reconstitution Supply") << true << QStringLiteral("💧");
        // get_icon gives 💚 for names with "Repair", but this function has its own keys and falls
        // back to the general icon. A change to one set does not carry over to the other.
        QTest::newRow("common word only") << QStringLiteral("Repair") << false << QStringLiteral("🧬");
        QTest::newRow("empty") << QString() << true << QStringLiteral("🧬");
    }
    void get_library_icon_follows_key_order() {
        QFETCH(QString, category);
        QFETCH(bool, catalogue);
        QFETCH(QString, icon);
        QCOMPARE(formats::get_library_icon(category, catalogue), icon);
    }

    void clear_layout_empties_nested_layouts() {
        QWidget host;
        auto* outer = new QVBoxLayout(&host);
        // A QPointer turns null when its object is destroyed, so the checks below can tell a
        // deleted widget from one that was merely taken out of the layout.
        QPointer<QLabel> label = new QLabel(QStringLiteral("top"));
        outer->addWidget(label);
        auto* row = new QHBoxLayout;
        QPointer<QPushButton> left = new QPushButton(QStringLiteral("a"));
        QPointer<QPushButton> right = new QPushButton(QStringLiteral("b"));
        row->addWidget(left);
        row->addStretch();
        row->addWidget(right);
        auto* grid = new QGridLayout;
        QPointer<QLabel> deep = new QLabel(QStringLiteral("deep"));
        grid->addWidget(deep, 1, 1);
        // The grid sits in the row and the row in the outer layout, so "deep" is reached only if
        // the clearing goes down through every level.
        row->addLayout(grid);
        outer->addLayout(row);
        outer->addSpacing(12);
        outer->addStretch(1);

        ui::clear_layout(outer);
        // The count includes the spacing and the stretch, so items without a widget must be
        // removed as well.
        QCOMPARE(outer->count(), 0);
        // The host keeps the same layout object. A widget accepts no second layout while it has
        // one, so callers refill this one.
        QCOMPARE(host.layout(), outer);
        // Deletion is deferred: the widgets go once the event loop runs.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(label.isNull());
        QVERIFY(left.isNull());
        QVERIFY(right.isNull());
        QVERIFY(deep.isNull());
        // Catches widgets that left the layout but stayed behind as children of the host, where
        // they would still be drawn.
        QVERIFY(host.findChildren<QWidget*>().isEmpty());

        // The layout is ready to be filled again.
        outer->addWidget(new QLabel(QStringLiteral("again")));
        QCOMPARE(outer->count(), 1);
        // A null layout is allowed and must simply do nothing.
        ui::clear_layout(nullptr);
    }

    void summary_card_shows_value_over_title() {
        ui::SummaryCard card(QStringLiteral("Active vials"), QVariant(qlonglong(12)));
        QCOMPARE(card.objectName(), QStringLiteral("SummaryCard"));
        auto* layout = qobject_cast<QVBoxLayout*>(card.layout());
        QVERIFY(layout);
        QCOMPARE(layout->contentsMargins(), QMargins(14, 12, 14, 12));
        QCOMPARE(layout->spacing(), 4);
        // The order matters: the value is item 0 and the title item 1, so the number stands above
        // its caption.
        QCOMPARE(layout->count(), 2);
        auto* value = qobject_cast<QLabel*>(layout->itemAt(0)->widget());
        auto* title = qobject_cast<QLabel*>(layout->itemAt(1)->widget());
        QVERIFY(value && title);
        // The theme finds the two labels by these object names; the theme test below expects
        // SectionTitle at 18 pixels bold and MutedText at 12 pixels. Renaming one here would
        // silently lose its style.
        QCOMPARE(value->objectName(), QStringLiteral("SectionTitle"));
        QCOMPARE(value->text(), QStringLiteral("12"));
        // Tests the horizontal bit alone, so a vertical alignment may be set beside it.
        QVERIFY(value->alignment() & Qt::AlignHCenter);
        QCOMPARE(title->objectName(), QStringLiteral("MutedText"));
        QCOMPARE(title->text(), QStringLiteral("Active vials"));
        QVERIFY(title->alignment() & Qt::AlignHCenter);

        // The label pointer fetched earlier is read again, so set_value has to change the existing
        // label and not replace it.
        card.set_value(QStringLiteral("3 low"));
        QCOMPARE(value->text(), QStringLiteral("3 low"));
    }

    void summary_card_injectables_keeps_default_spacing() {
        QFrame plain;
        // A bare layout shows what spacing the current style gives by default, so the test needs
        // no fixed number that could differ between platforms.
        auto* reference = new QVBoxLayout(&plain);
        // With the last argument true the card leaves the spacing at the style's default instead
        // of 4; the margins stay the same as for other cards.
        ui::SummaryCard card(QStringLiteral("Items"), QStringLiteral("4"), nullptr, true);
        QCOMPARE(card.objectName(), QStringLiteral("SummaryCard"));
        QCOMPARE(card.layout()->contentsMargins(), QMargins(14, 12, 14, 12));
        QCOMPARE(card.layout()->spacing(), reference->spacing());
    }

    void card_is_an_empty_named_frame() {
        // No parent is passed, so the test owns the frame and the unique_ptr deletes it.
        std::unique_ptr<QFrame> frame(ui::card(QStringLiteral("CalcCard")));
        QCOMPARE(frame->objectName(), QStringLiteral("CalcCard"));
        // The frame comes without a layout, leaving the caller free to install its own.
        QVERIFY(!frame->layout());
        QVERIFY(frame->children().isEmpty());
    }

    void no_wheel_widgets_ignore_the_wheel() {
        // The helpers take pointers to the plain Qt classes. The NoWheel classes convert to these,
        // so one prepare and read pair serves both variants.
        auto combo_prepare = [](QComboBox* box) {
            box->addItems({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
            // The middle of three entries, so a step up or down would both show as a change.
            box->setCurrentIndex(1);
        };
        auto combo_read = [](QComboBox* box) { return box->currentIndex(); };
        auto spin_prepare = [](QSpinBox* box) {
            box->setRange(0, 100);
            box->setValue(50);
        };
        auto spin_read = [](QSpinBox* box) { return box->value(); };
        auto date_prepare = [](QDateEdit* box) { box->setDate(QDate(2026, 3, 10)); };
        auto date_read = [](QDateEdit* box) { return box->date(); };
        auto time_prepare = [](QTimeEdit* box) { box->setTime(QTime(8, 0)); };
        auto time_read = [](QTimeEdit* box) { return box->time(); };
        auto real_prepare = [](QDoubleSpinBox* box) {
            box->setRange(0, 100);
            box->setValue(50);
        };
        auto real_read = [](QDoubleSpinBox* box) { return box->value(); };

        // The plain Qt widgets do change, so the event reaches them as real input would.
        QVERIFY(wheel_once<QComboBox>(combo_prepare, combo_read).changed);
        QVERIFY(wheel_once<QSpinBox>(spin_prepare, spin_read).changed);
        QVERIFY(wheel_once<QDateEdit>(date_prepare, date_read).changed);

        // The list is filled before the loop starts, and each entry comes from its own parent, so
        // a count cannot carry over from one widget to the next.
        const WheelOutcome outcomes[] = {
            wheel_once<ui::NoWheelComboBox>(combo_prepare, combo_read),
            wheel_once<ui::NoWheelSpinBox>(spin_prepare, spin_read),
            wheel_once<ui::NoWheelDateEdit>(date_prepare, date_read),
            wheel_once<ui::NoWheelTimeEdit>(time_prepare, time_read),
            wheel_once<ui::NoWheelDoubleSpinBox>(real_prepare, real_read),
        };
        for (const WheelOutcome& outcome : outcomes) {
            QVERIFY(!outcome.changed);
            // The scrolling parent gets the wheel instead.
            QCOMPARE(outcome.parent_wheels, 1);
        }
    }

    // The theme's selectors reach the widgets they name.
    void neon_theme_styles_by_object_name_data() {
        // "kind" selects the widget class and "name" its object name. Rows with an empty name
        // check the style that applies to the class as a whole.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("colour");
        QTest::addColumn<int>("pixels");
        QTest::addColumn<bool>("bold");
        QTest::newRow("plain label") << "label" << QString() << "#f5f7ff" << 14 << false;
        QTest::newRow("AppTitle") << "label"
                                  << "AppTitle"
                                  << "#ffffff" << 30 << true;
        QTest::newRow("Greeting") << "label"
                                  << "Greeting"
                                  << "#00eaff" << 17 << true;
        QTest::newRow("Subtitle") << "label"
                                  << "Subtitle"
                                  << "#aeb6d9" << 13 << false;
        QTest::newRow("SectionTitle") << "label"
                                      << "SectionTitle"
                                      << "#ff3df2" << 18 << true;
        QTest::newRow("CardTitle") << "label"
                                   << "CardTitle"
                                   << "#ffffff" << 15 << true;
        QTest::newRow("MutedText") << "label"
                                   << "MutedText"
                                   << "#aeb6d9" << 12 << false;
        QTest::newRow("MetricNumber") << "label"
                                      << "MetricNumber"
                                      << "#39ff88" << 28 << true;
        QTest::newRow("button") << "button" << QString() << "#ffffff" << 14 << true;
        // The name changes only the text colour here, from white to near black; size and weight
        // stay as for a plain button.
        QTest::newRow("PrimaryButton") << "button"
                                       << "PrimaryButton"
                                       << "#05060a" << 14 << true;
        QTest::newRow("check box") << "check" << QString() << "#f5f7ff" << 14 << true;
    }
    void neon_theme_styles_by_object_name() {
        QFETCH(QString, kind);
        QFETCH(QString, name);
        QFETCH(QString, colour);
        QFETCH(int, pixels);
        QFETCH(bool, bold);

        // Set on the application rather than on the window, so the rules also reach widgets
        // created afterwards.
        qApp->setStyleSheet(NEON_THEME);
        QWidget window;
        QWidget* widget = nullptr;
        if (kind == QStringLiteral("label"))
            widget = new QLabel(QStringLiteral("text"), &window);
        else if (kind == QStringLiteral("button"))
            widget = new QPushButton(QStringLiteral("text"), &window);
        else
            widget = new QCheckBox(QStringLiteral("text"), &window);
        // The name has to be set before the style is applied, because the theme's selectors are
        // matched against it at that moment.
        widget->setObjectName(name);
        // The window is never shown, so the style must be applied by hand. Without this the
        // palette and font would still hold their unstyled values.
        widget->ensurePolished();
        // Buttons draw their text with the ButtonText colour; labels and check boxes are asked
        // which role they use.
        const QPalette::ColorRole role =
            kind == QStringLiteral("button") ? QPalette::ButtonText : widget->foregroundRole();
        // QColor::name() returns lower-case "#rrggbb", so the colours in the table must be written
        // that way too.
        QCOMPARE(widget->palette().color(role).name(), colour);
        QCOMPARE(widget->font().pixelSize(), pixels);
        QCOMPARE(widget->font().bold(), bold);
        // The stylesheet belongs to the application and would outlive the window, so it is taken
        // off again.
        qApp->setStyleSheet(QString());
    }
};

// Supplies main() with the application object that qApp refers to and runs the slots. The class is
// defined in a .cpp file, so its moc output has to be included below.
QTEST_MAIN(TestDisplay)
#include "test_display.moc"
