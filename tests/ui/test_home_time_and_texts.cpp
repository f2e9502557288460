/*
 * Checks the texts and the sort order that the home screen derives from stored records: the part
 * of the day a dose belongs to, washout countdowns, vial fill levels, titration lines and repeat
 * lines. Small helpers build records holding just the fields one calculation reads, and data
 * tables pair each input with its expected result. The date-dependent calls are handed the viewed
 * day as ISO text, so their results do not hang on today's date. Most rows sit on either side of a
 * boundary, so shifting a limit by one minute or one day makes a row fail.
 */
#include "support/test_support.h"
#include "ui/home/home_dose_card.h"
#include "ui/home/home_widget.h"
#include "rules/board_times.h"

#include <QtTest>

using namespace ui;

using db::Record;
using db::Records;

namespace {

// Without a second argument dose_times holds a null string, which stands for a record that has
// just the single dose_time.
Record timed(const QString& dose_time, const QString& dose_times = QString()) {
    Record item;
    item.insert(QStringLiteral("dose_time"), dose_time);
    item.insert(QStringLiteral("dose_times"), dose_times);
    return item;
}

// The arguments are QVariant so that a row can pass a number, a number as text, unreadable text or
// no value at all, as a stored record might hold them.
Record cycling(const QVariant& on, const QVariant& off, const QVariant& start) {
    Record item;
    item.insert(QStringLiteral("cycle_on_weeks"), on);
    item.insert(QStringLiteral("washout_weeks"), off);
    item.insert(QStringLiteral("cycle_start_date"), start);
    return item;
}

// The last week is a QVariant because a step may have no end; a null one is used further down for
// exactly that case.
Record step(int first, const QVariant& last, double dose, const QString& unit) {
    Record s;
    s.insert(QStringLiteral("weeks_from_start"), first);
    s.insert(QStringLiteral("week_end"), last);
    s.insert(QStringLiteral("dose_amount"), dose);
    s.insert(QStringLiteral("dose_unit"), unit);
    return s;
}

} // namespace

class TestHomeTimeAndTexts : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { tvx_test::init_test_environment(); }

    // The sort value is minutes since midnight, so 8:30 PM is 20 * 60 + 30 = 1230. Morning runs
    // from 300 to 719, mid-day from 720 to 1019, and night takes the rest of the clock on both
    // sides of midnight. Unreadable or missing times give 9999, which lies above the last real
    // minute (1439) and so sorts after all real times.
    void sections_data() {
        QTest::addColumn<QString>("time");
        QTest::addColumn<int>("minutes");
        QTest::addColumn<QString>("section");
        QTest::newRow("8:00 AM") << "8:00 AM" << 480 << "morning";
        QTest::newRow("4:59 AM is still night") << "4:59 AM" << 299 << "night";
        QTest::newRow("5:00 AM starts the morning") << "5:00 AM" << 300 << "morning";
        QTest::newRow("11:59 (24-hour)") << "11:59" << 719 << "morning";
        QTest::newRow("12:00 PM starts mid-day") << "12:00 PM" << 720 << "midday";
        QTest::newRow("4:59 PM is still mid-day") << "4:59 PM" << 1019 << "midday";
        QTest::newRow("5:00 PM starts the night") << "5:00 PM" << 1020 << "night";
        QTest::newRow("2:00 AM") << "2:00 AM" << 120 << "night";
        QTest::newRow("12:00 AM is midnight") << "12:00 AM" << 0 << "night";
        QTest::newRow("a bare 7") << "7" << 420 << "morning";
        // 9999 is also greater than 1020, where the evening starts, so the section rule has to
        // tell it apart from a late hour; otherwise these rows would land in night.
        QTest::newRow("24:00 cannot be read") << "24:00" << 9999 << "no_schedule";
        QTest::newRow("soon") << "soon" << 9999 << "no_schedule";
        QTest::newRow("no time") << "" << 9999 << "no_schedule";
        QTest::newRow("blanks only") << "   " << 9999 << "no_schedule";
        QTest::newRow("8:30PM without a blank") << "8:30PM" << 1230 << "night";
        QTest::newRow("8 PM") << "8 PM" << 1200 << "night";
        QTest::newRow("8pm") << "8pm" << 1200 << "night";
        QTest::newRow("7 a.m.") << "7 a.m." << 420 << "morning";
        QTest::newRow("20:30:00") << "20:30:00" << 1230 << "night";
        QTest::newRow("08:05") << "08:05" << 485 << "morning";
        QTest::newRow("13 PM is no time") << "13 PM" << 9999 << "no_schedule";
        // Where one text lists several times, the first decides: 1:00 PM gives 13 * 60 = 780, and
        // 9:00 PM plays no part.
        QTest::newRow("first of several") << "1:00 PM, 9:00 PM" << 780 << "midday";
        QTest::newRow("blanks around") << "  17:00  " << 1020 << "night";
    }
    void sections() {
        QFETCH(QString, time);
        QFETCH(int, minutes);
        QFETCH(QString, section);
        QCOMPARE(rules::dose_time_sort_value(timed(time)), minutes);
        QCOMPARE(rules::dose_time_section(timed(time)), section);
    }

    // dose_times is used when it holds something (8:00 PM gives 1200), and an empty one falls back
    // to dose_time (8:00 AM gives 480).
    void dose_times_win_over_dose_time() {
        QCOMPARE(rules::dose_time_sort_value(timed(QStringLiteral("8:00 AM"), QStringLiteral("8:00 PM"))), 1200);
        QCOMPARE(rules::dose_time_sort_value(timed(QStringLiteral("8:00 AM"), QString())), 480);
    }

    // The keys have to match the section names that dose_time_section returns, and their order in
    // HOME_SECTIONS is checked along with the titles.
    void section_titles_in_order() {
        QStringList keys;
        QStringList titles;
        for (const HomeSection& s : HOME_SECTIONS) {
            keys << s.key;
            titles << s.title;
        }
        QCOMPARE(keys, (QStringList{"morning", "midday", "night", "no_schedule"}));
        QCOMPARE(titles, (QStringList{"🌅 Morning", "☀️ Mid-Day", "🌙 Night", "📋 No Schedule"}));
    }

    // Taken items go last, whatever their time. The others sort by time and then by name: beta at
    // 7:30 (450) precedes alpha at 8:00 (480) although its name comes later. A washout item is
    // ranked together with the due ones, and Alpha, being taken, ends the list even though its
    // name would put it near the front.
    void section_order_due_before_taken_then_name() {
        auto item = [](const QString& name, const QString& status, const QString& time) {
            Record r = timed(time);
            r.insert(QStringLiteral("peptide_name"), name);
            r.insert(QStringLiteral("home_status"), status);
            return r;
        };
        const Records items = {
            item(QStringLiteral("Alpha"), QStringLiteral("taken"), QStringLiteral("08:00")),
            item(QStringLiteral("Zeta"), QStringLiteral("due"), QStringLiteral("8:00 AM")),
            item(QStringLiteral("beta"), QStringLiteral("due"), QStringLiteral("7:30 AM")),
            item(QStringLiteral("alpha"), QStringLiteral("washout"), QStringLiteral("8:00 AM, 8:00 PM")),
            item(QStringLiteral("Night one"), QStringLiteral("due"), QStringLiteral("9:00 PM")),
            item(QStringLiteral("zeta"), QStringLiteral("due"), QStringLiteral("8:00 AM")),
        };
        QStringList names;
        for (const Record& r : PersonColumn::ordered_section_items(items, QStringLiteral("morning")))
            names << r.value(QStringLiteral("peptide_name")).toString();
        // Equal names (ignoring case) keep the store's order: Zeta came before zeta.
        QCOMPARE(names, (QStringList{"beta", "alpha", "Zeta", "zeta", "Alpha"}));
        // The evening item was left out of the morning list above and turns up here alone, so the
        // call filters by section as well as sorting.
        QCOMPARE(PersonColumn::ordered_section_items(items, QStringLiteral("night")).size(), 1);
        QVERIFY(PersonColumn::ordered_section_items(items, QStringLiteral("midday")).isEmpty());
    }

    // Four weeks on and two off make a cycle of 28 + 14 = 42 days, counted from day 0 on the start
    // date. Before day 28 the countdown is 28 minus the day, so day 26 gives 2. From day 28 the
    // remaining washout is 42 minus the day, so day 41 gives 1. Day 42 is day 0 of the next cycle,
    // and the countdown starts over at 28.
    void washout_countdown_and_end_data() {
        QTest::addColumn<Record>("item");
        QTest::addColumn<QString>("viewed");
        QTest::addColumn<int>("ends_in"); // -1: no value
        QTest::addColumn<QString>("countdown");
        const Record four_two = cycling(4, 2, QStringLiteral("2026-01-01"));
        QTest::newRow("day 0") << four_two << "2026-01-01" << -1 << "⏳ Washout begins in 28 days";
        QTest::newRow("day 26") << four_two << "2026-01-27" << -1 << "⏳ Washout begins in 2 days";
        QTest::newRow("day 27") << four_two << "2026-01-28" << -1 << "⏳ Washout begins tomorrow";
        QTest::newRow("day 28: washout") << four_two << "2026-01-29" << 14 << "";
        QTest::newRow("day 41: last washout day") << four_two << "2026-02-11" << 1 << "";
        QTest::newRow("day 42: next cycle") << four_two << "2026-02-12" << -1 << "⏳ Washout begins in 28 days";
        // A viewed day before the start has no place in the cycle, so both results stay empty
        // instead of counting backwards.
        QTest::newRow("before the cycle start") << four_two << "2025-12-31" << -1 << "";
        QTest::newRow("no washout weeks") << cycling(4, 0, QStringLiteral("2026-01-01")) << "2026-01-29" << -1 << "";
        QTest::newRow("no weeks on") << cycling(QVariant(), 2, QStringLiteral("2026-01-01")) << "2026-01-29" << -1
                                     << "";
        QTest::newRow("no cycle start") << cycling(4, 2, QVariant()) << "2026-01-29" << -1 << "";
        // Dates are read in ISO form; a start written any other way counts as no start, and
        // neither result is given.
        QTest::newRow("unreadable start") << cycling(4, 2, QStringLiteral("01/01/2026")) << "2026-01-29" << -1 << "";
        QTest::newRow("unreadable weeks")
            << cycling(QStringLiteral("four"), 2, QStringLiteral("2026-01-01")) << "2026-01-29" << -1 << "";
        QTest::newRow("weeks stored as text")
            << cycling(QStringLiteral("4"), QStringLiteral("2"), QStringLiteral("2026-01-01")) << "2026-02-11" << 1
            << "";
        QTest::newRow("unreadable viewed day") << four_two << "soon" << -1 << "";
    }
    void washout_countdown_and_end() {
        QFETCH(Record, item);
        QFETCH(QString, viewed);
        QFETCH(int, ends_in);
        QFETCH(QString, countdown);
        const std::optional<int> ends = washout_ends_in_days(item, viewed);
        // The optional is flattened to -1 to fit the int column. This cannot hide a wrong result,
        // because the rows that do expect a value expect a positive one.
        QCOMPARE(ends.value_or(-1), ends_in);
        QCOMPARE(washout_status_text(item, viewed), countdown);
    }

    // The percentage is kept to one decimal (1 of 3 gives 33.3) and capped at 100 (6 of 5 would be
    // 120). The text shows whole percents, and 62.5 reads as 62%, so a half is not rounded up
    // there.
    void vial_bar_texts_data() {
        QTest::addColumn<double>("strength");
        QTest::addColumn<double>("remaining");
        QTest::addColumn<double>("percent");
        QTest::addColumn<QString>("text");
        QTest::newRow("3.2 of 5") << 5.0 << 3.2 << 64.0 << "64% remaining";
        QTest::newRow("3.125 of 5") << 5.0 << 3.125 << 62.5 << "62% remaining";
        QTest::newRow("half") << 2.0 << 1.0 << 50.0 << "50% remaining";
        QTest::newRow("a third") << 3.0 << 1.0 << 33.3 << "33% remaining";
        QTest::newRow("empty") << 5.0 << 0.0 << 0.0 << "0% remaining";
        QTest::newRow("full") << 5.0 << 5.0 << 100.0 << "100% remaining";
        QTest::newRow("over-full reads 100") << 5.0 << 6.0 << 100.0 << "100% remaining";
        QTest::newRow("a trace rounds to 0") << 1000.0 << 0.0004 << 0.0 << "0% remaining";
    }
    void vial_bar_texts() {
        QFETCH(double, strength);
        QFETCH(double, remaining);
        QFETCH(double, percent);
        QFETCH(QString, text);
        // The text is built from the computed percentage, not from the expected column, so the two
        // functions are tested as a chain.
        const double got = vial_percent_remaining(remaining, strength);
        QCOMPARE(got, percent);
        QCOMPARE(vial_percent_text(got), text);
    }

    // Weeks count from 1, so with a start on 2026-03-01 week n begins 7 * (n - 1) days later: week
    // 3 on 03/15, and week 4 ends on 03/28, that day included. While a later step is still to come
    // the line announces that one; otherwise it names the current step.
    void titration_lines_data() {
        QTest::addColumn<Records>("steps");
        QTest::addColumn<QString>("viewed");
        QTest::addColumn<QString>("line");
        const Records two = {step(1, 2, 250, QStringLiteral("mcg")), step(3, 4, 500, QStringLiteral("mcg"))};
        QTest::newRow("next in 5 days") << two << "2026-03-10"
                                        << "📈 Next titration to 500 mcg in 5 days (03/15/26)";
        QTest::newRow("next tomorrow") << two << "2026-03-14"
                                       << "📈 Next titration to 500 mcg tomorrow";
        QTest::newRow("current to its end") << two << "2026-03-20"
                                            << "📈 Current titration: 500 mcg through 03/28/26";
        QTest::newRow("last day of the last step") << two << "2026-03-28"
                                                   << "📈 Current titration: 500 mcg through 03/28/26";
        QTest::newRow("after every step") << two << "2026-03-29"
                                          << "📈 No upcoming titration step.";
        // With no step running before it, the coming one is worded as a start and not as the next
        // titration.
        const Records later = {step(3, 4, 500, QStringLiteral("mcg"))};
        QTest::newRow("starts in 5 days") << later << "2026-03-10"
                                          << "📈 Titration starts at 500 mcg in 5 days (03/15/26)";
        QTest::newRow("starts tomorrow") << later << "2026-03-14"
                                         << "📈 Titration starts tomorrow: 500 mcg";
        // On 03/16, in week 3, both steps apply. The second wins because it starts later, and its
        // week 6 ends on 03/01 + 41 days = 04/11.
        const Records overlap = {step(1, 4, 250, QStringLiteral("mcg")), step(3, 6, 500, QStringLiteral("mcg"))};
        QTest::newRow("overlap: the later-starting step") << overlap << "2026-03-16"
                                                          << "📈 Current titration: 500 mcg through 04/11/26";
        // Week 0 is read as week 1, so the first step covers 03/01 to 03/07 and the second begins
        // on 03/08.
        const Records open_end = {step(0, QVariant(), 1, QStringLiteral("mg")), step(2, 0, 1.5, QStringLiteral("mg"))};
        QTest::newRow("week 0 and empty ends count as one week") << open_end << "2026-03-03"
                                                                 << "📈 Next titration to 1.5 mg in 5 days (03/08/26)";
        const Records backwards = {step(3, 1, 2, QStringLiteral("mg"))};
        QTest::newRow("an end below the start is one week") << backwards << "2026-03-16"
                                                            << "📈 Current titration: 2 mg through 03/21/26";
        QTest::newRow("no steps") << Records{} << "2026-03-10"
                                  << "📈 No upcoming titration step.";
    }
    // Both dates are set, and differ on purpose: counted from next_dose_date, week 3 would begin
    // on 03/23 and the dated rows would fail. So cycle_start_date takes precedence.
    void titration_lines() {
        QFETCH(Records, steps);
        QFETCH(QString, viewed);
        QFETCH(QString, line);
        Record item;
        item.insert(QStringLiteral("cycle_start_date"), QStringLiteral("2026-03-01"));
        item.insert(QStringLiteral("next_dose_date"), QStringLiteral("2026-03-09"));
        QCOMPARE(titration_text(item, steps, viewed), line);
    }

    void titration_start_falls_back_to_next_dose_date() {
        const Records two = {step(1, 2, 250, QStringLiteral("mcg")), step(3, 4, 500, QStringLiteral("mcg"))};
        Record item;
        item.insert(QStringLiteral("cycle_start_date"), QString());
        item.insert(QStringLiteral("next_dose_date"), QStringLiteral("2026-03-01"));
        QCOMPARE(titration_text(item, two, QStringLiteral("2026-03-10")),
                 QStringLiteral("📈 Next titration to 500 mcg in 5 days (03/15/26)"));
        // With neither date readable the weeks cannot be placed on the calendar, and the line is
        // the same as when no step is left.
        item.insert(QStringLiteral("next_dose_date"), QStringLiteral("whenever"));
        QCOMPARE(titration_text(item, two, QStringLiteral("2026-03-10")),
                 QStringLiteral("📈 No upcoming titration step."));
    }

    // Stored weekdays win over the frequency and are shown as they stand; the number of days
    // counts when the weekdays are empty, and a missing number reads as every day.
    void frequency_lines_data() {
        QTest::addColumn<QVariant>("days");
        QTest::addColumn<QVariant>("frequency");
        QTest::addColumn<QString>("line");
        QTest::newRow("weekdays as stored") << QVariant("MON,WED,FRI") << QVariant(1) << "Scheduled: MON,WED,FRI";
        QTest::newRow("every 7 days") << QVariant("") << QVariant(7) << "Repeats every 7 days";
        QTest::newRow("no frequency") << QVariant() << QVariant() << "Repeats every day";
    }
    void frequency_lines() {
        QFETCH(QVariant, days);
        QFETCH(QVariant, frequency);
        QFETCH(QString, line);
        Record item;
        item.insert(QStringLiteral("schedule_days"), days);
        item.insert(QStringLiteral("frequency_days"), frequency);
        QCOMPARE(frequency_text(item), line);
    }
};

// The class is declared in a .cpp file, so its generated meta-object code has to be included below
// it, or the Q_OBJECT class will not link.
QTEST_MAIN(TestHomeTimeAndTexts)
#include "test_home_time_and_texts.moc"
