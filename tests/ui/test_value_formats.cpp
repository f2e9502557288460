/*
 * Checks the text that the formats helpers make from ordinary and edge-case values, then scans
 * program source for code that builds such text without them. The value checks are table driven: a
 * _data slot adds rows of input and expected text, and the slot it is named after runs once per
 * row with the clock pinned. The scan passes source text to faults_in, which cuts it into
 * statements and tries the patterns from forbidden on them. Planted samples, faulty and
 * acceptable, go through that same function, so a changed pattern is tried on both as well as on
 * the real sources.
 */
#include "clock.h"
#include "formats/dates.h"
#include "formats/numbers.h"
#include "formats/times.h"
#include "formats/words.h"
#include "rules/history_export.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTimeZone>
#include <QtTest>

// One printer per kind of value (dates, times of day, amounts, plurals, name
// lists), and no screen or rule that prints one of them by hand.
namespace {

// One hit of the scan: what is the description paired with the pattern, naming the helper to call,
// and text is the piece of source that matched.
struct Fault {
    QString what;
    QString text;
};

// What a screen must never write itself; each pattern names the helper to use.
const QList<QPair<QString, QRegularExpression>>& forbidden() {
    // Static, so the expressions are built on the first call and reused for every statement
    // scanned afterwards. The raw strings need the re delimiter because some patterns contain a
    // closing bracket followed by a quote, which would end a plain raw string early. The date
    // pattern starts and ends on a quote, so a hit such as "hh:mm AP" is reported with its whole
    // literal.
    static const QList<QPair<QString, QRegularExpression>> patterns = {
        {QStringLiteral("a date or time pattern (use formats::pretty_date, time_of_day_text, time_24h_text)"),
         QRegularExpression(QStringLiteral(
             R"re("[^"\n]*(?:MM/dd|dd/MM|/yy|\bh{1,2}:mm|\bH{1,2}:mm|mm ?[Aa][Pp]|yyyy-MM-dd)[^"\n]*")re"))},
        {QStringLiteral("a unit glued to its number (use formats::amount_text)"),
         QRegularExpression(QStringLiteral(R"re(%\d(?:mg|mcg|ml)\b|\+\s*QStringLiteral\("(?:mg|mcg|ml)\b)re"))},
        {QStringLiteral("a number joined to its unit by hand (use formats::amount_text)"),
         QRegularExpression(QStringLiteral(
             R"re(fmt_num\([^;]*?\)\s*\+\s*(?:unit\b|QStringLiteral\("(?:mg|mcg|ml)|QLatin1Char\(' '\)|QStringLiteral\(" "\)))re"))},
        {QStringLiteral("a plural made by hand (use formats::counted or plural_noun)"),
         QRegularExpression(QStringLiteral(
             R"re(\?\s*QString\(\)\s*:\s*QStringLiteral\("e?s"\)|QStringLiteral\("e?s"\)\s*:\s*QString\(\)|"[^"\n]*%\d[^"\n]*\w\(s\)[^"\n]*"|"\s\w+\(s\)")re"))},
        {QStringLiteral("a list of names joined by hand (use formats::name_list)"),
         QRegularExpression(QStringLiteral(R"re(QStringLiteral\(" and "\))re"))},
    };
    return patterns;
}

// The faults of one source text, read a statement at a time (a sum may run
// over several lines); comment lines say what a value looks like and count
// for nothing.
QList<Fault> faults_in(const QString& source) {
    QStringList code;
    for (const QString& line : source.split(QLatin1Char('\n'))) {
        // Comment lines have to go before the join, because afterwards nothing marks where a line
        // began. Only lines that start with the slashes are dropped; a comment that follows code
        // on the same line is still scanned.
        if (!line.trimmed().startsWith(QStringLiteral("//")))
            code << line.trimmed();
    }
    QList<Fault> found;
    // Joining with a blank lets a sum broken after its plus sign match as if it stood on one line,
    // since the patterns allow white space there. The cut at semicolons keeps a match from running
    // on into the next statement. It also cuts at a semicolon inside a string literal, so a
    // pattern cannot match across one.
    for (const QString& statement : code.join(QLatin1Char(' ')).split(QLatin1Char(';'))) {
        for (const auto& [what, pattern] : forbidden()) {
            // match finds the first hit only, so a statement with two faults of the same kind is
            // listed once for that pattern, and the second shows up after the first is gone.
            // Different patterns can each report the same statement.
            const QRegularExpressionMatch match = pattern.match(statement);
            if (match.hasMatch())
                found.append({what, match.captured(0)});
        }
    }
    return found;
}

// Builds a moment in the machine's local zone, with seconds at zero. Expected texts made from it
// hold in whatever zone the tests run, because the same zone is used to build and to print.
QDateTime local(int y, int mo, int d, int h, int mi) {
    return QDateTime(QDate(y, mo, d), QTime(h, mi));
}

} // namespace

// The private slots are the test list that QtTest reads by name. A slot ending in _data is not a
// test of its own but feeds the slot with the same stem, so renaming one of a pair without the
// other cuts the rows off from their check.
class TestValueFormats : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs before every test row, so no result can depend on the day or hour of the run.
    void init() { tvx::pin_clock(local(2027, 1, 2, 9, 30)); }
    // Runs after every row, also a failed one, and replaces the pinned moment with an invalid
    // QDateTime so that it does not stay behind.
    void cleanup() { tvx::pin_clock(QDateTime()); }

    // --- Dates ----------------------------------------------------------------

    void short_dates_data() {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("shown");
        QTest::newRow("iso text") << QVariant(QStringLiteral("2027-01-02")) << QStringLiteral("01/02/27");
        QTest::newRow("a date") << QVariant(QDate(2027, 1, 2)) << QStringLiteral("01/02/27");
        QTest::newRow("last day of a year") << QVariant(QStringLiteral("1999-12-31")) << QStringLiteral("12/31/99");
        QTest::newRow("leap day") << QVariant(QStringLiteral("2028-02-29")) << QStringLiteral("02/29/28");
        // 2027 is not a leap year, so this text has the right shape but names no day. It must come
        // back unchanged, not rolled over to March 1; the row above shows the same day accepted
        // for 2028.
        QTest::newRow("no such day") << QVariant(QStringLiteral("2027-02-29")) << QStringLiteral("2027-02-29");
        QTest::newRow("blank") << QVariant(QStringLiteral("  ")) << QStringLiteral("Not set");
        // An empty QVariant reads the same as blank text, while text that is no date at all, such
        // as "soon" below, is shown as it was stored.
        QTest::newRow("nothing") << QVariant() << QStringLiteral("Not set");
        QTest::newRow("other text") << QVariant(QStringLiteral("soon")) << QStringLiteral("soon");
    }
    void short_dates() {
        QFETCH(QVariant, value);
        QFETCH(QString, shown);
        // The row that holds a real QDate is tried twice, first as a QDate and then inside its
        // QVariant, and both calls must give the same text.
        if (value.typeId() == QMetaType::QDate)
            QCOMPARE(formats::pretty_date(value.toDate()), shown);
        QCOMPARE(formats::pretty_date(value), shown);
    }

    // Entry fields need four year digits, since "27" alone does not say which century was typed.
    // The second check sets an invalid QDate apart from an empty QVariant: it gives an empty
    // string, not "Not set".
    void date_fields_show_the_full_year() {
        QCOMPARE(QDate(2027, 1, 2).toString(formats::date_field_format()), QStringLiteral("01/02/2027"));
        QCOMPARE(formats::pretty_date(QDate()), QString());
    }

    void moments_data() {
        QTest::addColumn<QDateTime>("moment");
        QTest::addColumn<QString>("shown");
        QTest::newRow("morning") << local(2027, 1, 2, 8, 0) << QStringLiteral("01/02/27, 8:00 AM");
        QTest::newRow("evening") << local(2027, 1, 2, 18, 9) << QStringLiteral("01/02/27, 6:09 PM");
        // Hour 0 is written as 12 on a 12-hour clock. The evening row covers the other conversion,
        // 18 - 12 = 6, and keeps the zero in the minutes: 6:09.
        QTest::newRow("midnight") << local(2027, 1, 2, 0, 0) << QStringLiteral("01/02/27, 12:00 AM");
    }
    void moments() {
        QFETCH(QDateTime, moment);
        QFETCH(QString, shown);
        QCOMPARE(formats::date_time_text(moment), shown);
    }

    void stored_utc_moments() {
        // The half second is expected to vanish: the result equals 08:00:00 exactly. QDateTime
        // compares instants and not clock readings, so the check against a UTC value holds even
        // when the returned moment is expressed in the local zone.
        const QDateTime moment = formats::local_time_of_stored_utc(QStringLiteral("2027-01-02 08:00:00.5"));
        QCOMPARE(moment, QDateTime(QDate(2027, 1, 2), QTime(8, 0), QTimeZone::utc()));
        // Text that cannot be read as a full moment gives an invalid QDateTime. Month 13 is out of
        // range, and a date without a time is refused too, not taken as midnight.
        QVERIFY(!formats::local_time_of_stored_utc(QStringLiteral("2027-13-02 08:00:00")).isValid());
        QVERIFY(!formats::local_time_of_stored_utc(QStringLiteral("2027-01-02")).isValid());
    }

    // --- Times of day -----------------------------------------------------------

    void times_of_day_data() {
        // Each row gives the 12-hour text for people and the 24-hour text for machines. The edges
        // are the hours where the two differ in more than a suffix: 0:30 becomes 12:30 AM, 12:00
        // stays 12:00 PM, and 23:59 becomes 11:59 PM.
        QTest::addColumn<QTime>("time");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("for_machines");
        QTest::newRow("morning, no leading zero")
            << QTime(8, 0) << QStringLiteral("8:00 AM") << QStringLiteral("08:00");
        QTest::newRow("afternoon") << QTime(16, 7) << QStringLiteral("4:07 PM") << QStringLiteral("16:07");
        QTest::newRow("midnight") << QTime(0, 0) << QStringLiteral("12:00 AM") << QStringLiteral("00:00");
        QTest::newRow("after midnight") << QTime(0, 30) << QStringLiteral("12:30 AM") << QStringLiteral("00:30");
        QTest::newRow("noon") << QTime(12, 0) << QStringLiteral("12:00 PM") << QStringLiteral("12:00");
        QTest::newRow("last minute") << QTime(23, 59) << QStringLiteral("11:59 PM") << QStringLiteral("23:59");
        QTest::newRow("seconds dropped") << QTime(9, 5, 41) << QStringLiteral("9:05 AM") << QStringLiteral("09:05");
        QTest::newRow("invalid") << QTime() << QString() << QString();
    }
    void times_of_day() {
        QFETCH(QTime, time);
        QFETCH(QString, shown);
        QFETCH(QString, for_machines);
        QCOMPARE(formats::time_of_day_text(time), shown);
        QCOMPARE(formats::time_24h_text(time), for_machines);
        // The two texts must also lead back to the time. For 9:05:41, "9:05 AM" read with the
        // field format gives 09:05 without its seconds, and "09:05" passed through
        // written_time_text gives "9:05 AM" again. An invalid time is left out, as it has no hour
        // or minute to return to.
        if (time.isValid()) {
            QCOMPARE(QTime::fromString(shown, formats::time_field_format()), QTime(time.hour(), time.minute()));
            QCOMPARE(formats::written_time_text(for_machines), shown);
        }
    }

    void written_times_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("shown");
        QTest::newRow("24-hour") << QStringLiteral("08:00") << QStringLiteral("8:00 AM");
        QTest::newRow("leading zero") << QStringLiteral("04:07 PM") << QStringLiteral("4:07 PM");
        QTest::newRow("lower case") << QStringLiteral("8:30pm") << QStringLiteral("8:30 PM");
        QTest::newRow("already as shown") << QStringLiteral("8:00 AM") << QStringLiteral("8:00 AM");
        // A stored value may hold several times. Each part between commas is converted by itself
        // and the parts are joined with a comma and one blank, so 20:00 becomes 8:00 PM while the
        // lower-case "08:30 am" loses its zero and becomes 8:30 AM.
        QTest::newRow("a list") << QStringLiteral("20:00, 08:30 am") << QStringLiteral("8:00 PM, 8:30 AM");
        QTest::newRow("words stay") << QStringLiteral(" Bedtime ") << QStringLiteral("Bedtime");
        // A part that is no time stays as a word without stopping the part after it from being
        // converted. The missing blank after the comma is put in.
        QTest::newRow("mixed list") << QStringLiteral("Morning,00:00") << QStringLiteral("Morning, 12:00 AM");
        QTest::newRow("blank") << QStringLiteral("  ") << QString();
    }
    void written_times() {
        QFETCH(QString, stored);
        QFETCH(QString, shown);
        QCOMPARE(formats::written_time_text(stored), shown);
    }

    // The export keeps the 24-hour form whatever form the time was logged in.
    void export_writes_24_hour_times_data() {
        QTest::addColumn<QString>("logged");
        QTest::addColumn<QString>("cell");
        QTest::newRow("as the card shows it") << QStringLiteral("4:07 PM") << QStringLiteral("16:07");
        QTest::newRow("old leading zero") << QStringLiteral("08:00 AM") << QStringLiteral("08:00");
        QTest::newRow("24-hour") << QStringLiteral("08:00") << QStringLiteral("08:00");
        // Text that cannot be read as a time goes into the cell unchanged, so nothing the user
        // logged is lost in the export.
        QTest::newRow("words") << QStringLiteral("Bedtime") << QStringLiteral("Bedtime");
        QTest::newRow("none") << QString() << QString();
    }
    void export_writes_24_hour_times() {
        QFETCH(QString, logged);
        QFETCH(QString, cell);
        // Both time fields carry the same logged text, so a single expected value serves for the
        // two time cells checked below. The other columns have no value in this record.
        const db::Record log{{QStringLiteral("dose_date"), QStringLiteral("2027-01-02")},
                             {QStringLiteral("dose_time"), logged},
                             {QStringLiteral("schedule_dose_time"), logged}};
        // chopped(2) takes off the two characters that end the line, which would otherwise stick
        // to the last cell. A plain split at commas is enough only because none of these values
        // contains one; a value with a comma would yield an extra cell and fail the count.
        const QStringList cells = rules::history_csv_line(log).chopped(2).split(QLatin1Char(','));
        // A failed QCOMPARE returns from the slot, so a line with too few cells stops here and
        // does not reach at(10) with an index out of range.
        QCOMPARE(cells.size(), rules::HISTORY_CSV_COLUMNS.size());
        QCOMPARE(cells.at(0), QStringLiteral("2027-01-02"));
        QCOMPARE(cells.at(1), cell);
        QCOMPARE(cells.at(10), cell);
    }

    // --- Amounts --------------------------------------------------------------

    void amounts_data() {
        QTest::addColumn<QVariant>("amount");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QString>("shown");
        QTest::newRow("whole") << QVariant(15.0) << QStringLiteral("mg") << QStringLiteral("15 mg");
        QTest::newRow("no trailing zero") << QVariant(2.0) << QStringLiteral("ml") << QStringLiteral("2 ml");
        QTest::newRow("fraction") << QVariant(0.25) << QStringLiteral("mg") << QStringLiteral("0.25 mg");
        QTest::newRow("trailing zero dropped") << QVariant(2.50) << QStringLiteral("ml") << QStringLiteral("2.5 ml");
        // At most two decimals are kept, so 0.3333... is cut to 0.33, while 2.50 above loses its
        // last zero and 15.0 its whole fraction.
        QTest::newRow("two decimals") << QVariant(1.0 / 3.0) << QStringLiteral("ml") << QStringLiteral("0.33 ml");
        QTest::newRow("zero") << QVariant(0) << QStringLiteral("mcg") << QStringLiteral("0 mcg");
        QTest::newRow("negative") << QVariant(-1.5) << QStringLiteral("mg") << QStringLiteral("-1.5 mg");
        QTest::newRow("stored text") << QVariant(QStringLiteral("250")) << QStringLiteral("mcg")
                                     << QStringLiteral("250 mcg");
        QTest::newRow("unit with blanks") << QVariant(20) << QStringLiteral(" units ") << QStringLiteral("20 units");
        // Without a unit the blank between number and unit has to go as well, or the text would
        // end in a space.
        QTest::newRow("no unit") << QVariant(3) << QString() << QStringLiteral("3");
        // A missing amount counts as zero and still shows its unit.
        QTest::newRow("blank amount") << QVariant() << QStringLiteral("mg") << QStringLiteral("0 mg");
    }
    void amounts() {
        QFETCH(QVariant, amount);
        QFETCH(QString, unit);
        QFETCH(QString, shown);
        QCOMPARE(formats::amount_text(amount, unit), shown);
    }

    void percentages_data() {
        QTest::addColumn<double>("percent");
        QTest::addColumn<QString>("shown");
        QTest::newRow("full") << 100.0 << QStringLiteral("100%");
        // Ties go to the even neighbour: 62.5 lies halfway between 62 and 63 and gives 62, while
        // 63.5 gives 64. Rounding halves up would turn the first into 63, which is why both rows
        // are needed.
        QTest::newRow("a fraction") << 62.5 << QStringLiteral("62%");
        QTest::newRow("tie to even up") << 63.5 << QStringLiteral("64%");
        QTest::newRow("just below") << 99.4 << QStringLiteral("99%");
        QTest::newRow("empty") << 0.0 << QStringLiteral("0%");
        // Values outside 0 to 100 are held at the nearer limit: -3 shows as 0% and 140 as 100%.
        QTest::newRow("negative") << -3.0 << QStringLiteral("0%");
        QTest::newRow("over full") << 140.0 << QStringLiteral("100%");
        // NaN compares false with both limits, so a range check alone may let it through; it must
        // end up as 0%.
        QTest::newRow("not a number") << std::nan("") << QStringLiteral("0%");
    }
    void percentages() {
        QFETCH(double, percent);
        QFETCH(QString, shown);
        QCOMPARE(formats::percent_text(percent), shown);
    }

    // --- Plurals --------------------------------------------------------------

    void plurals_data() {
        QTest::addColumn<double>("count");
        QTest::addColumn<QString>("noun");
        QTest::addColumn<QString>("shown");
        // Only a count of exactly 1 takes the singular here: 0, 1.5 and -2 are all plural. "box"
        // takes "es", while "each" and "mg" keep their form for any of these counts.
        QTest::newRow("none") << 0.0 << QStringLiteral("vial") << QStringLiteral("0 vials");
        QTest::newRow("one") << 1.0 << QStringLiteral("bottle") << QStringLiteral("1 bottle");
        QTest::newRow("two") << 2.0 << QStringLiteral("bottle") << QStringLiteral("2 bottles");
        QTest::newRow("box") << 3.0 << QStringLiteral("box") << QStringLiteral("3 boxes");
        QTest::newRow("a fraction") << 1.5 << QStringLiteral("vial") << QStringLiteral("1.5 vials");
        QTest::newRow("each stays") << 4.0 << QStringLiteral("each") << QStringLiteral("4 each");
        QTest::newRow("a measure stays") << 2.0 << QStringLiteral("mg") << QStringLiteral("2 mg");
        QTest::newRow("negative") << -2.0 << QStringLiteral("day") << QStringLiteral("-2 days");
        QTest::newRow("no noun") << 2.0 << QString() << QStringLiteral("2");
    }
    void plurals() {
        QFETCH(double, count);
        QFETCH(QString, noun);
        QFETCH(QString, shown);
        QCOMPARE(formats::counted(count, noun), shown);
        // plural_noun returns the word without its number, so it must form the end of the counted
        // text, as "boxes" does in "3 boxes".
        QVERIFY(shown.endsWith(formats::plural_noun(count, noun)));
    }

    void intervals_data() {
        QTest::addColumn<qint64>("days");
        QTest::addColumn<QString>("shown");
        // The qint64 casts are required, because QtTest checks the type of each value against its
        // column and would reject a plain int.
        QTest::newRow("one") << qint64(1) << QStringLiteral("every day");
        QTest::newRow("two") << qint64(2) << QStringLiteral("every 2 days");
        QTest::newRow("a week") << qint64(7) << QStringLiteral("every 7 days");
        // An interval of 0 or less is treated like 1 and reads "every day", so a row without a
        // usable interval never shows "every 0 days" or a negative number.
        QTest::newRow("none stored") << qint64(0) << QStringLiteral("every day");
        QTest::newRow("negative") << qint64(-3) << QStringLiteral("every day");
    }
    void intervals() {
        QFETCH(qint64, days);
        QFETCH(QString, shown);
        QCOMPARE(formats::every_days_text(days), shown);
    }

    // --- Name lists -----------------------------------------------------------

    void name_lists_data() {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("shown");
        QTest::newRow("none") << QStringList() << QString();
        QTest::newRow("one") << QStringList{QStringLiteral("Miravel")} << QStringLiteral("Miravel");
        QTest::newRow("two") << QStringList{QStringLiteral("Miravel"), QStringLiteral("Jordan")}
                             << QStringLiteral("Miravel and Jordan");
        // Commas separate all names but the last two, which are joined by "and" with no comma
        // before it.
        QTest::newRow("three") << QStringList{QStringLiteral("Miravel"), QStringLiteral("Jordan"),
                                              QStringLiteral("Sam")}
                               << QStringLiteral("Miravel, Jordan and Sam");
        QTest::newRow("four") << QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"),
                                             QStringLiteral("D")}
                              << QStringLiteral("A, B, C and D");
        // Names are trimmed and blank ones dropped before the joining words are chosen. Three
        // entries with one blank therefore read as two names, "Sam and Jo", without a stray comma.
        QTest::newRow("blanks left out") << QStringList{QStringLiteral(" Sam "), QStringLiteral(" "),
                                                        QStringLiteral("Jo")}
                                         << QStringLiteral("Sam and Jo");
    }
    void name_lists() {
        QFETCH(QStringList, names);
        QFETCH(QString, shown);
        QCOMPARE(formats::name_list(names), shown);
    }

    // --- No screen prints its own --------------------------------------------

    // The scan must catch what it is for, or its pass on the sources means nothing.
    void scan_finds_planted_examples_data() {
        // The samples use raw strings with the x delimiter, since text such as day(s)" would close
        // a plain one. The sample over two lines is an ordinary literal because it needs a real
        // line break, and it proves that faults_in joins lines before matching.
        QTest::addColumn<QString>("line");
        QTest::newRow("time pattern") << QStringLiteral(R"x(m_time->setDisplayFormat(QStringLiteral("hh:mm AP"));)x");
        QTest::newRow("24-hour pattern") << QStringLiteral(R"x(return time.toString(QStringLiteral("HH:mm"));)x");
        QTest::newRow("short date pattern") << QStringLiteral(R"x(date.toString(QStringLiteral("MM/dd/yy")))x");
        QTest::newRow("iso pattern") << QStringLiteral(R"x(date.toString(QStringLiteral("yyyy-MM-dd")))x");
        QTest::newRow("glued unit") << QStringLiteral(R"x(QStringLiteral("%1  —  remaining %2mg").arg(a, b))x");
        QTest::newRow("glued unit after plus") << QStringLiteral(R"x(name + QStringLiteral("mg / ") + b)x");
        QTest::newRow("hand-made blank") << QStringLiteral(R"x(formats::fmt_num(n) + QLatin1Char(' ') + unit)x");
        QTest::newRow("number then unit") << QStringLiteral(R"x(formats::fmt_num(original) + unit;)x");
        QTest::newRow("over two lines") << QStringLiteral("text = formats::fmt_num(first.value(key)) +\n"
                                                          "       QLatin1Char(' ') + text_of(first, \"dose_unit\");");
        QTest::newRow("plural suffix") << QStringLiteral(R"x(.arg(n == 1 ? QString() : QStringLiteral("s"));)x");
        QTest::newRow("bracketed plural") << QStringLiteral(R"x(QStringLiteral("Repeats every %1 day(s)").arg(d))x");
        QTest::newRow("bracketed suffix") << QStringLiteral(R"x(spin->setSuffix(QStringLiteral(" day(s)"));)x");
        QTest::newRow("and join") << QStringLiteral(R"x(names.join(QStringLiteral(" and ")))x");
    }
    void scan_finds_planted_examples() {
        QFETCH(QString, line);
        QVERIFY2(!faults_in(line).isEmpty(), qPrintable(line));
        // A comment that shows the form is no fault.
        QVERIFY(faults_in(QStringLiteral("    // ") + line).isEmpty());
    }

    void scan_passes_the_helpers_calls() {
        // These lines come close to the patterns without being faults. "Dose time(s)" has no
        // number placeholder and does not begin with a blank, so it passes as a label, while "
        // day(s)" in the planted examples is caught as a suffix to a number.
        const QString good =
            QStringLiteral("label->setText(formats::amount_text(remaining, unit) + QStringLiteral(\" left\"));\n"
                           "edit->setDisplayFormat(formats::time_field_format());\n"
                           "text += QStringLiteral(\"Repeats \") + formats::every_days_text(days);\n"
                           "subtitle = formats::name_list(names);\n"
                           "line = QStringLiteral(\"Dose time(s)\");\n");
        QCOMPARE(faults_in(good).size(), 0);
    }

    void no_screen_or_rule_prints_its_own() {
        // The trailing slash matters: cutting src.size() characters off a path leaves a relative
        // name such as "ui/home/home_dose_card.cpp", the form that the list of expected files
        // uses.
        const QString src = QStringLiteral(TVX_SOURCE_DIR "/src/");
        // The names read are kept because a wrong source path would give an iterator with no
        // files, hence no faults and a pass that proves nothing. The check for expected files
        // turns that into a failure.
        QStringList scanned;
        QStringList faults;
        for (const QString& folder : {QStringLiteral("ui"), QStringLiteral("rules")}) {
            QDirIterator it(src + folder, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                            QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QString path = it.next();
                QFile file(path);
                // A file that cannot be opened fails the test; skipping it would hide any faults
                // in it.
                QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
                scanned << path.mid(src.size());
                for (const Fault& fault : faults_in(QString::fromUtf8(file.readAll())))
                    faults << path.mid(src.size()) + QStringLiteral(": ") + fault.what + QStringLiteral(": ") +
                                  fault.text;
            }
        }
        // The screens that print these values most are among the files read.
        for (const QString& expected :
             {QStringLiteral("ui/home/home_dose_card.cpp"), QStringLiteral("ui/inventory/fridge_widget.cpp"),
              QStringLiteral("ui/records/archived_vials_cards.cpp"), QStringLiteral("rules/history_export.cpp")})
            QVERIFY2(scanned.contains(expected), qPrintable(expected));
        // Faults from all files are gathered first and printed together, one to a line with file,
        // rule and matched text, so one run shows the whole list.
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    }
};

// The guiless main starts a QCoreApplication, so no display is needed. The moc file is included
// below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestValueFormats)
#include "test_value_formats.moc"
