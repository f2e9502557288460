/*
 * Drives real HomeWidget boards against a test database with the clock pinned, and checks both
 * what the board shows and what ends up in dose_logs, schedules and the vial tables. A test seeds
 * rows through the fixture helpers, builds a board, finds its live cards or rows, then toggles
 * TakenCheck or clicks a button. Doing so may replace the widgets, so the tests call settle() and
 * look the cards up again instead of reusing old pointers. A DialogDriver has to exist before the
 * action that opens a dialog. Rows written behind an existing board show up only after refresh()
 * or set_mode().
 */
#include "home_test_fixture.h"

#include "clock.h"
#include "ui/common/prompts.h"

#include <QHBoxLayout>
#include <QProgressBar>
#include <QScrollArea>
#include <QScrollBar>

using namespace ui;

using namespace home_test;
using db::Record;
using db::Records;

namespace {

// The smallest item the progress panel can count: a status and a name. There is no id, dose or
// time, so a test that uses it depends on the status alone.
Record board_item(const QString& status) {
    return {{QStringLiteral("home_status"), status}, {QStringLiteral("person_name"), QStringLiteral("Ana")}};
}

// Counts from the pinned date, not the machine's, so the result is fixed: with 2026-03-10 pinned,
// today_plus(-30) gives "2026-02-08".
QString today_plus(int days) {
    return tvx::today().addDays(days).toString(Qt::ISODate);
}

} // namespace

// Qt Test runs each private slot as a test, apart from initTestCase, init, cleanup and the slots
// ending in _data. A _data slot supplies the rows for the test of the same name, which then runs
// once per row.
class TestHomeBoard : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { tvx_test::init_test_environment(); }
    // Runs before each test and again before each data row, so no row sees what an earlier one
    // stored. The pinned 09:15 falls in the morning, which is why tests that leave the clock alone
    // expect "Good Morning".
    void init() {
        tvx_test::reset_database();
        tvx::pin_clock(QDateTime(QDate(2026, 3, 10), QTime(9, 15)));
    }
    // Runs even when a check has failed and left the test early, so a moment pinned inside a test
    // does not outlive it.
    void cleanup() { tvx::pin_clock(QDateTime()); }

    // One schedule row with two comma-separated times becomes two cards, one per slot, each logged
    // separately. The schedule's next date moves only with the last open slot: it is still
    // 2026-03-10 after the morning dose and becomes 2026-03-11 after the evening one.
    void two_time_schedule_is_split_and_checked_off_one_slot_at_a_time() {
        const qint64 ana = person(QStringLiteral("Ana"));
        const qint64 bpc = peptide(QStringLiteral("BPC-157"));
        const qint64 id = schedule(ana, bpc, 250, QStringLiteral("mcg"), QStringLiteral("8:00 AM, 8:00 PM"));
        HomeWidget board;
        QCOMPARE(cards(board, QStringLiteral("morning")).size(), 1);
        QCOMPARE(cards(board, QStringLiteral("night")).size(), 1);
        QCOMPARE(cards(board, QStringLiteral("morning")).first()->status(), QStringLiteral("due"));
        QVERIFY(
            texts(cards(board, QStringLiteral("night")).first()).contains(QStringLiteral("💉 250 mcg  •  🕒 8:00 PM")));

        // Has to be in place before the box is checked, because checking it logs the dose and
        // opens the success message straight away. setChecked() emits the toggle signal just as a
        // click would.
        DialogDriver driver;
        cards(board, QStringLiteral("morning"))
            .first()
            ->findChild<QCheckBox*>(QStringLiteral("TakenCheck"))
            ->setChecked(true);
        // The morning card is replaced after the dose, so everything below fetches the cards
        // again.
        settle();
        QCOMPARE(driver.seen.size(), 1);
        QCOMPARE(driver.seen.first().kind, QStringLiteral("SuccessDialog"));
        QVERIFY(driver.seen.first().texts.contains(QStringLiteral("✨ Dose Logged!")));
        // Slots remain, so the schedule has not moved on yet.
        QVERIFY(
            driver.seen.first().texts.contains(QStringLiteral("BPC-157 was added to History.\n\nNext dose: 03/10/26")));
        QCOMPARE(next_dose_date(id), QStringLiteral("2026-03-10"));

        const QList<DoseCard*> morning = cards(board, QStringLiteral("morning"));
        QCOMPARE(morning.size(), 1);
        QCOMPARE(morning.first()->status(), QStringLiteral("taken"));
        // The taken slot as the schedule writes it, not in the store's 24-hour form.
        QVERIFY(texts(morning.first()).join(QLatin1Char('|')).contains(QStringLiteral("🕒 8:00 AM")));
        QCOMPARE(cards(board, QStringLiteral("night")).first()->status(), QStringLiteral("due"));
        // There is only one log at this point, so the query needs no WHERE clause. The note ends
        // with the slot in 24-hour form: "8:00 AM" in the schedule becomes "08:00" here.
        QCOMPARE(tvx_test::scalar(QStringLiteral("SELECT notes FROM dose_logs")).toString(),
                 QStringLiteral("Taken from Home Today/Tomorrow checklist — 08:00"));

        cards(board, QStringLiteral("night"))
            .first()
            ->findChild<QCheckBox*>(QStringLiteral("TakenCheck"))
            ->setChecked(true);
        settle();
        QCOMPARE(cards(board, QStringLiteral("night")).first()->status(), QStringLiteral("taken"));
        QCOMPARE(next_dose_date(id), QStringLiteral("2026-03-11"));
        QCOMPARE(log_count(), 2);
        // Progress counts slots, not schedules: this single schedule contributes two.
        QCOMPARE(board.progress_line(), QStringLiteral("Today's Progress: 2 / 2 completed"));
        QCOMPARE(board.completion_message(),
                 QStringLiteral("🎉 Congratulations — all scheduled doses are completed for the day!"));
    }

    // Both doses fall at 8:00 AM, and the one to be taken comes first by name as well as by
    // creation. Only its status can put Zzz ahead of it.
    void due_comes_before_taken_at_the_same_minute() {
        const qint64 ana = person(QStringLiteral("Ana"));
        const qint64 first =
            schedule(ana, peptide(QStringLiteral("Aaa")), 1, QStringLiteral("mg"), QStringLiteral("8:00 AM"));
        schedule(ana, peptide(QStringLiteral("Zzz")), 1, QStringLiteral("mg"), QStringLiteral("8:00 AM"));
        // Written before the board is built, so the board's first read already finds the dose
        // taken and no refresh is needed.
        db::mark_schedule_taken(first, tvx::today_iso(), QStringLiteral("test"), QStringLiteral("8:00 AM"));
        HomeWidget board;
        // value(0) gives a null pointer for an empty list, so a missing column fails the next
        // check instead of crashing as first() could.
        auto* column = live<PersonColumn>(&board).value(0);
        QVERIFY(column);
        QStringList order;
        for (DoseCard* card : column->findChildren<DoseCard*>())
            order << card->status() + QLatin1Char(':') + card->item().value(QStringLiteral("peptide_name")).toString();
        // findChildren follows creation order, which is display order.
        QCOMPARE(order, (QStringList{"due:Zzz", "taken:Aaa"}));
    }

    // A washout item gets a card but counts in neither half of the progress: three cards, yet 1 /
    // 2 and 50%. The cycle has 28 days on and 14 off, and 30 elapsed days lie past 28 and short of
    // 42.
    void progress_for_one_of_two_ignores_washout() {
        const qint64 ana = person(QStringLiteral("Ana"));
        const qint64 done =
            schedule(ana, peptide(QStringLiteral("Aaa")), 1, QStringLiteral("mg"), QStringLiteral("8:00 AM"));
        schedule(ana, peptide(QStringLiteral("Bbb")), 1, QStringLiteral("mg"), QStringLiteral("9:00 AM"));
        // Day 30 of 4 weeks on, 2 off: in washout.
        schedule(ana, peptide(QStringLiteral("Ccc")), 1, QStringLiteral("mg"), QStringLiteral("9:00 AM"),
                 {{QStringLiteral("cycle_on_weeks"), 4},
                  {QStringLiteral("washout_weeks"), 2},
                  {QStringLiteral("cycle_start_date"), today_plus(-30)}});
        // The slot is left empty. For a schedule with a single time that is enough for its card to
        // count as taken.
        db::mark_schedule_taken(done, tvx::today_iso(), QStringLiteral("test"), QString());
        HomeWidget board;
        QCOMPARE(board.progress_line(), QStringLiteral("Today's Progress: 1 / 2 completed"));
        QCOMPARE(board.progress_percent(), 50);
        QCOMPARE(board.progress_bar_text(), QStringLiteral("50% complete"));
        QCOMPARE(board.completion_message(), QStringLiteral("1 dose still due. You’ve got this. 💜"));
        // A column's first text is the person's name and its second the tally. The washout item is
        // missing from the tally too, otherwise the numbers would add up to 3.
        QCOMPARE(texts(live<PersonColumn>(&board).value(0)).value(1), QStringLiteral("1 due  •  1 taken"));
        QCOMPARE(cards(board).size(), 3);
    }

    // The two rows out of 8 end in exactly one half and so pin down the rounding: 12.5 goes down
    // to 12 and 37.5 goes up to 38, the even neighbour each time. Rounding halves upwards would
    // give 13 for the first. 2 of 3 is 66.67 and rounds to 67 either way.
    void progress_rounds_half_to_even_data() {
        QTest::addColumn<int>("taken");
        QTest::addColumn<int>("total");
        QTest::addColumn<int>("percent");
        QTest::addColumn<QString>("message");
        QTest::newRow("1 of 8") << 1 << 8 << 12 << "7 doses still due. You’ve got this. 💜";
        QTest::newRow("3 of 8") << 3 << 8 << 38 << "5 doses still due. You’ve got this. 💜";
        // Besides the rounding, this row covers the singular: "1 dose", against "7 doses" and "5
        // doses" above.
        QTest::newRow("2 of 3") << 2 << 3 << 67 << "1 dose still due. You’ve got this. 💜";
        QTest::newRow("all") << 4 << 4 << 100 << "🎉 Congratulations — all scheduled doses are completed for the day!";
        // With a total of zero there is nothing to divide by. The panel shows 0 percent and a
        // message of its own, not the congratulations, although no dose is left due.
        QTest::newRow("nothing") << 0 << 0 << 0 << "No scheduled doses for this day. 💜";
    }
    // Hands the panel a list directly instead of seeding the database, so the figures can come
    // only from these items.
    void progress_rounds_half_to_even() {
        QFETCH(int, taken);
        QFETCH(int, total);
        QFETCH(int, percent);
        QFETCH(QString, message);
        Records items;
        // The first `taken` items are taken and the rest due: for 3 of 8, indexes 0 to 2 are taken
        // and 3 to 7 are due.
        for (int i = 0; i < total; ++i)
            items << board_item(i < taken ? QStringLiteral("taken") : QStringLiteral("due"));
        // Joins every row to show that washout stays out of the total. If it counted, 4 of 4 would
        // become 4 of 5 and the congratulations would not appear.
        items << board_item(QStringLiteral("washout"));
        HomeWidget board;
        // The day name in the progress line comes from this argument: the board itself was never
        // switched to tomorrow.
        board.update_progress_panel(items, QStringLiteral("Tomorrow"));
        QCOMPARE(board.progress_percent(), percent);
        QCOMPARE(board.progress_bar_text(), QStringLiteral("%1% complete").arg(percent));
        QCOMPARE(board.progress_line(), QStringLiteral("Tomorrow's Progress: %1 / %2 completed").arg(taken).arg(total));
        QCOMPARE(board.completion_message(), message);
    }

    // The rows sit on both sides of the two boundaries: noon itself is already afternoon and 17:00
    // is already evening.
    void greeting_follows_the_clock_not_the_viewed_day_data() {
        QTest::addColumn<QTime>("time");
        QTest::addColumn<QString>("greeting");
        QTest::newRow("11:59") << QTime(11, 59) << "🌞 Good Morning, Ana";
        QTest::newRow("12:00") << QTime(12, 0) << "☀️ Good Afternoon, Ana";
        QTest::newRow("16:59") << QTime(16, 59) << "☀️ Good Afternoon, Ana";
        QTest::newRow("17:00") << QTime(17, 0) << "🌙 Good Evening, Ana";
        QTest::newRow("18:30") << QTime(18, 30) << "🌙 Good Evening, Ana";
    }
    void greeting_follows_the_clock_not_the_viewed_day() {
        QFETCH(QTime, time);
        QFETCH(QString, greeting);
        person(QStringLiteral("Ana"));
        person(QStringLiteral("Ben"));
        // Replaces the time pinned by init(). It comes before the board is built, so the board's
        // first look at the clock already gets this row's time.
        tvx::pin_clock(QDateTime(QDate(2026, 3, 10), time));
        HomeWidget board;
        // Moves the title and the target date on by one day. The greeting has to stay with the
        // pinned time, and it names Ana, the first profile, since no primary user is set.
        board.set_mode(QStringLiteral("tomorrow"));
        QCOMPARE(board.target_date(), QStringLiteral("2026-03-11"));
        QCOMPARE(board.greeting_line(), greeting);
        QCOMPARE(board.title_text(), QStringLiteral("☀️ Tomorrow's Doses"));
    }

    // With no profile at all the greeting falls back to "there" and the subtitle to "everyone".
    // With profiles and a primary_user setting, the setting decides the name.
    void greeting_name_prefers_the_primary_user() {
        HomeWidget empty;
        QCOMPARE(empty.greeting_line(), QStringLiteral("🌞 Good Morning, there"));
        QCOMPARE(
            empty.subtitle_text(),
            QStringLiteral("Today checklist for everyone. Check Taken to log and keep it visible until tomorrow."));
        QVERIFY(cards(empty).isEmpty());
        QVERIFY(live<PersonColumn>(&empty).isEmpty());

        person(QStringLiteral("Ana"));
        person(QStringLiteral("Ben"));
        person(QStringLiteral("Cy"));
        // Ben is neither first nor last of the three, so the greeting can name him only by reading
        // the setting. The subtitle still lists everyone in order.
        db::set_app_setting(QStringLiteral("primary_user"), QStringLiteral("Ben"));
        HomeWidget board;
        QCOMPARE(board.greeting_line(), QStringLiteral("🌞 Good Morning, Ben"));
        QCOMPARE(board.subtitle_text(),
                 QStringLiteral("Today checklist for Ana and Ben and Cy. Check Taken to log and keep "
                                "it visible until tomorrow."));
    }

    // An inactive schedule counts as none: although a profile and a schedule row exist, the
    // welcome panel takes the place of the person columns and the progress is 0 / 0.
    void welcome_panel_without_active_schedules() {
        const qint64 ana = person(QStringLiteral("Ana"));
        schedule(ana, peptide(QStringLiteral("Paused")), 1, QStringLiteral("mg"), QStringLiteral("8:00 AM"),
                 {{QStringLiteral("is_active"), 0}});
        // Declared before the board because the callback captures it by reference, so it is still
        // alive for as long as the board can call back.
        int opened = 0;
        HomeWidget board([&opened] { ++opened; });
        QVERIFY(live<PersonColumn>(&board).isEmpty());
        QVERIFY(texts(&board).contains(QStringLiteral("👋 Welcome — let’s build your first schedule")));
        QCOMPARE(board.progress_line(), QStringLiteral("Today's Progress: 0 / 0 completed"));
        // The two captions differ but both buttons run the same callback, hence the count of 2.
        button(&board, QStringLiteral("🚀 Open Setup Wizard"))->click();
        button(&board, QStringLiteral("🚀 Setup Wizard"))->click();
        QCOMPARE(opened, 2);

        HomeWidget without_callback;
        button(&without_callback, QStringLiteral("🚀 Setup Wizard"))->click(); // nothing happens, nothing fails
    }

    // Once anyone has an active schedule, every profile gets a column, including Cy, who has none.
    // Each column shows all section titles even where a section is empty.
    void one_column_per_profile_with_every_section() {
        const qint64 ana = person(QStringLiteral("Ana"));
        const qint64 ben = person(QStringLiteral("Ben"));
        person(QStringLiteral("Cy"));
        schedule(ana, peptide(QStringLiteral("Aaa")), 1, QStringLiteral("mg"), QStringLiteral("8:00 AM"));
        // An empty time string gives a dose without a slot. It lands in the no_schedule section,
        // as the last check of this test confirms.
        schedule(ben, peptide(QStringLiteral("Bbb")), 1, QStringLiteral("mg"), QString());
        HomeWidget board;
        const QList<PersonColumn*> columns = live<PersonColumn>(&board);
        QCOMPARE(columns.size(), 3);
        QCOMPARE(texts(columns[0]).first(), QStringLiteral("👤 Ana"));
        QCOMPARE(texts(columns[2]).first(), QStringLiteral("👤 Cy"));
        for (PersonColumn* column : columns) {
            const QStringList shown = texts(column);
            for (const HomeSection& section : HOME_SECTIONS)
                QVERIFY(shown.contains(section.title));
        }
        // Cy has no doses, so all four sections show the placeholder. Ben's one untimed dose fills
        // a single section and leaves three.
        QCOMPARE(texts(columns[2]).count(QStringLiteral("Nothing scheduled in this section.")), 4);
        QCOMPARE(texts(columns[1]).count(QStringLiteral("Nothing scheduled in this section.")), 3);
        QCOMPARE(cards(board, QStringLiteral("no_schedule")).size(), 1);
    }

    // Covers both kinds of alert. Freezer stock is added up per peptide across its rows, while
    // each supply is judged against its own reorder level.
    void low_stock_alerts() {
        const qint64 a = peptide(QStringLiteral("Aaa"));
        const qint64 b = peptide(QStringLiteral("Bbb"));
        const qint64 c = peptide(QStringLiteral("Ccc"));
        const qint64 d = peptide(QStringLiteral("Ddd"));
        // Aaa has two rows of one vial each, 2 in all, and raises no alert, so the rows are not
        // judged one by one. Bbb with 1 and Ccc with 0 do raise one; Ddd with 5 does not.
        for (auto [id, quantity] :
             {std::pair{a, 1}, std::pair{a, 1}, std::pair{b, 1}, std::pair{c, 0}, std::pair{d, 5}})
            insert(QStringLiteral("freezer_vials"), {{QStringLiteral("peptide_id"), id},
                                                     {QStringLiteral("strength_mg"), 5.0},
                                                     {QStringLiteral("quantity"), quantity}});
        // Adds one supply in the "vitamin" category, which the board treats as a room-temperature
        // item, unlike the "Supply" category used for the gauze below.
        auto room = [](const QString& name, double quantity, double reorder, const QString& unit) {
            insert(QStringLiteral("supplies"), {{QStringLiteral("name"), name},
                                                {QStringLiteral("category"), QStringLiteral("vitamin")},
                                                {QStringLiteral("unit"), unit},
                                                {QStringLiteral("quantity"), quantity},
                                                {QStringLiteral("reorder_at"), reorder}});
        };
        // Empty and Low both hold zero and differ only in reorder level: with a level of 0 the
        // line reads "out of stock", with 5 it reads "0 vials remaining". Half is below its level,
        // 2.5 against 3, and Plenty is above it, 10 against 3.
        room(QStringLiteral("Empty"), 0, 0, QStringLiteral("vial"));
        room(QStringLiteral("Low"), 0, 5, QStringLiteral("vial"));
        room(QStringLiteral("Half"), 2.5, 3, QStringLiteral("bottle"));
        room(QStringLiteral("Plenty"), 10, 3, QStringLiteral("bottle"));
        // Gear is never a room-temperature alert.
        insert(QStringLiteral("supplies"), {{QStringLiteral("name"), QStringLiteral("Gauze")},
                                            {QStringLiteral("category"), QStringLiteral("Supply")},
                                            {QStringLiteral("quantity"), 0.0},
                                            {QStringLiteral("reorder_at"), 0.0}});

        HomeWidget board;
        QVERIFY(board.alerts_shown());
        const QStringList lines = board.alert_lines();
        // Freezer lines come first, in name order. The room-temperature lines are only looked for,
        // so their order among themselves is left open.
        QCOMPARE(lines.mid(0, 2),
                 (QStringList{"🧊 Freezer — Bbb: 1 vial remaining", "🧊 Freezer — Ccc: 0 vials remaining"}));
        QVERIFY(lines.contains(QStringLiteral("🌡️ Room Temp — Empty: out of stock")));
        QVERIFY(lines.contains(QStringLiteral("🌡️ Room Temp — Low: 0 vials remaining")));
        QVERIFY(lines.contains(QStringLiteral("🌡️ Room Temp — Half: 2.5 bottles remaining")));
        // Two freezer and three room-temperature lines. The exact count is what rules out Aaa,
        // Ddd, Plenty and Gauze.
        QCOMPARE(lines.size(), 5);

        // Alerts follow every refresh, whatever the viewed day.
        tvx_test::exec(QStringLiteral("DELETE FROM freezer_vials"));
        tvx_test::exec(QStringLiteral("DELETE FROM supplies"));
        // Switching the day is enough to pick up the deleted stock; no separate refresh() is
        // called.
        board.set_mode(QStringLiteral("yesterday"));
        QVERIFY(!board.alerts_shown());
        QVERIFY(board.alert_lines().isEmpty());
    }

    // The log takes the date of the viewed day, not the pinned date, and the next dose is counted
    // from there: a dose logged for the 11th moves the schedule to the 12th.
    void taken_on_tomorrow_logs_tomorrows_date() {
        const qint64 ana = person(QStringLiteral("Ana"));
        const qint64 id =
            schedule(ana, peptide(QStringLiteral("Aaa")), 1, QStringLiteral("mg"), QStringLiteral("8:00 AM"),
                     {{QStringLiteral("next_dose_date"), QStringLiteral("2026-03-11")}});
        HomeWidget board;
        // The schedule first falls due on the 11th, so today's board has no card for it.
        QVERIFY(cards(board).isEmpty());
        board.set_mode(QStringLiteral("tomorrow"));
        settle();
        QCOMPARE(cards(board).size(), 1);
        DialogDriver driver;
        cards(board).first()->findChild<QCheckBox*>(QStringLiteral("TakenCheck"))->setChecked(true);
        settle();
        QCOMPARE(tvx_test::scalar(QStringLiteral("SELECT dose_date FROM dose_logs")).toString(),
                 QStringLiteral("2026-03-11"));
        QCOMPARE(next_dose_date(id), QStringLiteral("2026-03-12"));
        QCOMPARE(cards(board).first()->status(), QStringLiteral("taken"));
    }

    // Follows one dose through the compact view: check it off, undo it, then switch back to cards.
    // The view changes how a dose is shown and which note is logged, while the schedule moves and
    // returns by the same rules.
    void compact_rows_mark_and_undo() {
        const qint64 ana = person(QStringLiteral("Ana"));
        const qint64 id =
            schedule(ana, peptide(QStringLiteral("Aaa")), 250, QStringLiteral("mcg"), QStringLiteral("8:00 AM"));
        HomeWidget board;
        // The caption names the view a click leads to, so it changes with each switch. The button
        // itself survives both switches, which is why this pointer can be used again at the end.
        auto* glance = button(&board, QStringLiteral("☷ At a Glance"));
        glance->click();
        settle();
        QCOMPARE(glance->text(), QStringLiteral("▦ Card View"));
        QVERIFY(cards(board).isEmpty());
        QCOMPARE(rows(board, QStringLiteral("morning")).size(), 1);
        QVERIFY(texts(rows(board).first()).contains(QStringLiteral("250 mcg")));

        DialogDriver driver;
        rows(board).first()->findChild<QCheckBox*>(QStringLiteral("TakenCheck"))->setChecked(true);
        settle();
        QVERIFY(driver.seen.isEmpty()); // no success message in this view
        QCOMPARE(tvx_test::scalar(QStringLiteral("SELECT notes FROM dose_logs")).toString(),
                 QStringLiteral("Taken from Home At a Glance checklist — 08:00"));
        // The row was replaced when the dose was logged, so it is fetched again before its Undo
        // button is looked up.
        CompactDoseRow* taken = rows(board).value(0);
        QVERIFY(texts(taken).contains(QStringLiteral("✅ Taken")));

        // Undo on a row asks nothing.
        button(taken, QStringLiteral("↩ Undo"))->click();
        settle();
        // Undo deletes the log itself instead of marking it, and the schedule is due again on its
        // original date.
        QCOMPARE(log_count(), 0);
        QVERIFY(prompts::shown().isEmpty());
        QCOMPARE(next_dose_date(id), QStringLiteral("2026-03-10"));
        // The check box is back, so the dose can be logged again.
        QVERIFY(rows(board).first()->findChild<QCheckBox*>(QStringLiteral("TakenCheck")));

        glance->click();
        settle();
        QCOMPARE(glance->text(), QStringLiteral("☷ At a Glance"));
        QCOMPARE(cards(board).size(), 1);
    }

    // Compares the row's complete list of texts, so an extra one, such as a dose amount, would
    // fail the test as well.
    void compact_row_of_a_washout_item() {
        const qint64 ana = person(QStringLiteral("Ana"));
        schedule(ana, peptide(QStringLiteral("Aaa")), 1, QStringLiteral("mg"), QString(),
                 {{QStringLiteral("cycle_on_weeks"), 4},
                  {QStringLiteral("washout_weeks"), 2},
                  {QStringLiteral("cycle_start_date"), today_plus(-30)}});
        HomeWidget board;
        board.set_compact_view(true);
        settle();
        CompactDoseRow* row = rows(board, QStringLiteral("no_schedule")).value(0);
        QVERIFY(row);
        const QStringList shown = texts(row);
        QCOMPARE(shown, (QStringList{"Any time", "💚 Aaa", "🌙 In Washout"}));
        // Looks for any check box, not just the one named TakenCheck: a washout item must offer no
        // way to log a dose from its row.
        QVERIFY(!row->findChild<QCheckBox*>());
    }

    // One dose is 250 mcg, or 0.25 mg. From 0.4 mg it leaves 0.15, less than another dose. A vial
    // holding 0.2 cannot cover even this one and ends up empty. From 5.0 it leaves 4.75, so there
    // is no reminder.
    void reminder_reasons_after_a_dose_data() {
        QTest::addColumn<double>("remaining");
        QTest::addColumn<QString>("reason");
        QTest::newRow("not enough for another") << 0.4 << "there isn't enough left for another full dose";
        QTest::newRow("emptied and archived") << 0.2 << "it's now empty";
        QTest::newRow("enough left") << 5.0 << "";
    }
    void reminder_reasons_after_a_dose() {
        QFETCH(double, remaining);
        QFETCH(QString, reason);
        const qint64 ana = person(QStringLiteral("Ana"));
        const qint64 bpc = peptide(QStringLiteral("BPC-157"));
        const qint64 v = vial(bpc, 5, remaining, 2);
        schedule(ana, bpc, 250, QStringLiteral("mcg"), QStringLiteral("8:00 AM"),
                 {{QStringLiteral("fridge_vial_id"), v}});
        // The same dose is logged twice, first from the compact view and then from a card, since
        // the two views differ in whether they show a success message.
        for (bool compact : {true, false}) {
            // Puts back everything the compact pass changed: the log, the amount and archived flag
            // of the vial, and the schedule's date and vial link. Otherwise the second board would
            // start from a dose already taken. There is one vial and one schedule, so the updates
            // need no WHERE clause.
            if (!compact) {
                tvx_test::exec(QStringLiteral("DELETE FROM dose_logs"));
                tvx_test::exec(QStringLiteral("UPDATE fridge_vials SET remaining_mg = ?, is_archived = 0"),
                               {remaining});
                tvx_test::exec(QStringLiteral("UPDATE schedules SET next_dose_date = ?, fridge_vial_id = ?"),
                               {tvx::today_iso(), v});
            }
            HomeWidget board;
            board.set_compact_view(compact);
            settle();
            DialogDriver driver;
            // Takes the first live check box whatever its parent is, so the same code serves
            // compact rows and cards.
            QCheckBox* check = live<QCheckBox>(&board).value(0);
            QVERIFY(check);
            check->setChecked(true);
            settle();
            // With enough left there is no reminder. The card view then shows its success message,
            // and the compact view shows no dialog.
            if (reason.isEmpty()) {
                QCOMPARE(driver.seen.size(), compact ? 0 : 1);
                if (!compact)
                    QCOMPARE(driver.seen.first().kind, QStringLiteral("SuccessDialog"));
                // Skips the reminder checks for this view only. A return here would leave the card
                // view untested.
                continue;
            }
            QCOMPARE(driver.seen.size(), 1); // the reminder replaces the success message
            QCOMPARE(driver.seen.first().kind, QStringLiteral("ReconReminderDialog"));
            QCOMPARE(driver.seen.first().title, QStringLiteral("Reconstitute a New Vial"));
            QVERIFY(driver.seen.first().texts.contains(
                QStringLiteral(
                    "That dose of BPC-157 was logged, but %1. Mix a new vial now so you're not caught without "
                    "one ready for your next dose.")
                    .arg(reason)));
        }
    }

    // The function compares one dose with what the vial holds now, without subtracting anything:
    // it expects the dose just logged to be gone from the stored amount already.
    void vial_check_reads_the_vial_after_the_dose() {
        const qint64 bpc = peptide(QStringLiteral("BPC-157"));
        // The unit is in capitals on purpose: "MCG" has to convert just as "mcg" does. The same
        // item is used throughout, and inserting a key again replaces its value.
        Record item = {{QStringLiteral("dose_amount"), 250.0}, {QStringLiteral("dose_unit"), QStringLiteral("MCG")}};
        QCOMPARE(vial_needs_recon_after_dose(item), QString()); // no vial linked
        // An id with no vial row behind it. A linked vial that cannot be found is reported as
        // empty, unlike an item with no link at all.
        item.insert(QStringLiteral("fridge_vial_id"), 9999);
        QCOMPARE(vial_needs_recon_after_dose(item), QStringLiteral("it's now empty")); // gone
        item.insert(QStringLiteral("fridge_vial_id"), vial(bpc, 5, 0.2, 2));
        // 0.2 mg is left and a dose takes 0.25 mg.
        QCOMPARE(vial_needs_recon_after_dose(item), QStringLiteral("there isn't enough left for another full dose"));
        // A dose of zero gives nothing to compare with, so no reminder is due however little is
        // left.
        item.insert(QStringLiteral("dose_amount"), 0.0);
        QCOMPARE(vial_needs_recon_after_dose(item), QString());
        item.insert(QStringLiteral("dose_amount"), 0.2);
        item.insert(QStringLiteral("dose_unit"), QStringLiteral("mg"));
        QCOMPARE(vial_needs_recon_after_dose(item), QString()); // exactly one more dose left
        // A ready-to-use bottle counts in ml: 50 syringe units are 0.5 ml.
        const qint64 b12 = peptide(QStringLiteral("B12 bottle"), QStringLiteral("Energy"), 0);
        item.insert(QStringLiteral("dose_amount"), 50.0);
        item.insert(QStringLiteral("dose_unit"), QStringLiteral("units"));
        // The dose of 0.5 is covered by the 6.0 left here, but not by the 0.4 in the next vial.
        item.insert(QStringLiteral("fridge_vial_id"), vial(b12, 10, 6.0, 0));
        QCOMPARE(vial_needs_recon_after_dose(item), QString());
        item.insert(QStringLiteral("fridge_vial_id"), vial(b12, 10, 0.4, 0));
        QCOMPARE(vial_needs_recon_after_dose(item), QStringLiteral("there isn't enough left for another full dose"));
    }

    // When logging fails the board must stay as it is: the user gets a prompt, the box is cleared
    // and no log is written. Both views are tested because each has its own widget holding the
    // check box.
    void mark_taken_failure_clears_the_box_and_keeps_the_board() {
        const qint64 ana = person(QStringLiteral("Ana"));
        qint64 id = schedule(ana, peptide(QStringLiteral("Aaa")), 1, QStringLiteral("mg"), QStringLiteral("8:00 AM"));
        for (bool compact : {false, true}) {
            HomeWidget board;
            board.set_compact_view(compact);
            settle();
            QCheckBox* check = live<QCheckBox>(&board).value(0);
            QVERIFY(check);
            // Becomes null if the check box is destroyed, which shows whether the board was
            // rebuilt. It is verified before `check` is used again, since the raw pointer would
            // dangle by then.
            QPointer<QCheckBox> guard(check);
            // The row is deleted only after the board is built, so the box on screen refers to a
            // schedule that no longer exists. Nothing may refresh the board before the click, or
            // the box would vanish.
            tvx_test::exec(QStringLiteral("DELETE FROM schedules WHERE id = ?"), {id});
            check->setChecked(true);
            settle();
            QCOMPARE(prompts::last_shown().title, QStringLiteral("Could not mark taken"));
            QCOMPARE(prompts::last_shown().text, QStringLiteral("Schedule was not found."));
            QVERIFY(guard); // not rebuilt
            QVERIFY(!check->isChecked());
            QCOMPARE(log_count(), 0);
            // This pass deleted its schedule, so the board of the next pass needs a new one to
            // have a check box.
            id = schedule(ana, peptide(QStringLiteral("Bbb")), 1, QStringLiteral("mg"), QStringLiteral("8:00 AM"));
        }
    }

    // Goes through the manual dose dialog from the board's own button: the date follows the viewed
    // day, choosing a vial brings its peptide with it, and two rejected saves leave the dialog
    // open before the third succeeds.
    void header_log_dose_moves_peptide_with_the_vial_and_checks_the_dose() {
        const qint64 ana = person(QStringLiteral("Ana"));
        const qint64 bpc = peptide(QStringLiteral("BPC-157"));
        const qint64 v = vial(bpc, 5, 5, 2, QStringLiteral("Lot A"));
        schedule(ana, bpc, 250, QStringLiteral("mcg"), QStringLiteral("8:00 AM"));
        HomeWidget board;
        board.set_mode(QStringLiteral("yesterday"));
        DialogDriver driver;
        int step = 0;
        // Runs while a dialog is open. It lets every other dialog through by returning true, and
        // returns false for the manual dose dialog, which it fills in and closes itself.
        driver.on_dialog = [&](QDialog* dialog) {
            if (!qobject_cast<ManualDoseDialog*>(dialog))
                return true;
            auto* vials = dialog->findChild<QComboBox*>(QStringLiteral("VialCombo"));
            auto* peptides = dialog->findChild<QComboBox*>(QStringLiteral("PeptideCombo"));
            auto* date = dialog->findChild<QDateEdit*>(QStringLiteral("DoseDateEdit"));
            // QCOMPARE and QVERIFY leave with a plain return when they fail, which a lambda
            // returning bool cannot contain, so they sit in an inner lambda returning nothing.
            // `step` becomes 1 only if every check passed, and that is verified after the click.
            [&] {
                QCOMPARE(date->date(), QDate(2026, 3, 9));
                QCOMPARE(vials->itemText(0), QStringLiteral("No refrigerator vial / manual log"));
                QCOMPARE(vials->itemText(1), QStringLiteral("Lot A  —  remaining 5mg"));
                // Moves the choice away from BPC-157 first. Otherwise the check after picking the
                // vial would pass even if the vial had no effect on the peptide.
                peptides->setCurrentIndex(0);
                QVERIFY(peptides->currentText() != QStringLiteral("BPC-157"));
                vials->setCurrentIndex(1);
                QCOMPARE(peptides->currentText(), QStringLiteral("BPC-157"));
                // The first save has no amount. The prompt appears on top and the dialog stays
                // visible, so what has been entered is kept.
                button<QPushButton>(dialog, QStringLiteral("Save Dose"))->click();
                QCOMPARE(prompts::last_shown().title, QStringLiteral("Missing dose"));
                QCOMPARE(prompts::last_shown().text, QStringLiteral("Please enter the dose amount."));
                QVERIFY(dialog->isVisible());
                dialog->findChild<QLineEdit*>(QStringLiteral("DoseAmountEdit"))->setText(QStringLiteral("500"));
                // Syringe units are checked apart from the amount: the amount is valid by now, and
                // the text "abc" alone stops the second save.
                dialog->findChild<QLineEdit*>(QStringLiteral("SyringeUnitsEdit"))->setText(QStringLiteral("abc"));
                button<QPushButton>(dialog, QStringLiteral("Save Dose"))->click();
                QCOMPARE(prompts::last_shown().title, QStringLiteral("Invalid syringe units"));
                dialog->findChild<QLineEdit*>(QStringLiteral("SyringeUnitsEdit"))->setText(QStringLiteral("10"));
                button<QPushButton>(dialog, QStringLiteral("Save Dose"))->click();
                step = 1;
            }();
            return false;
        };
        button(&board, QStringLiteral("💉 Log Dose"))->click();
        settle();
        QCOMPARE(step, 1);
        // The manual dose dialog and the success message after it. The two validation prompts are
        // recorded by prompts and are not counted here.
        QCOMPARE(driver.seen.size(), 2);
        QVERIFY(driver.seen[1].texts.contains(
            QStringLiteral("Dose was added to History and linked vial remaining mg was updated.")));
        const Records logs = tvx_test::query(QStringLiteral("SELECT * FROM dose_logs"));
        QCOMPARE(logs.size(), 1);
        QCOMPARE(logs[0].value(QStringLiteral("dose_date")).toString(), QStringLiteral("2026-03-09"));
        QCOMPARE(logs[0].value(QStringLiteral("fridge_vial_id")).toLongLong(), v);
        QCOMPARE(logs[0].value(QStringLiteral("peptide_id")).toLongLong(), bpc);
        QCOMPARE(logs[0].value(QStringLiteral("units_drawn")).toDouble(), 10.0);
        // A dose logged from the header belongs to no schedule, even though Ana has one for this
        // very peptide.
        QVERIFY(logs[0].value(QStringLiteral("schedule_id")).isNull());
        // 5 mg less the dose. The dialog's unit was left alone, so 4.5 shows that the 500 entered
        // was read as mcg, which is 0.5 mg.
        QCOMPARE(tvx_test::scalar(QStringLiteral("SELECT remaining_mg FROM fridge_vials")).toDouble(), 4.5);
    }

    void refresh_timer_runs_every_two_minutes() {
        HomeWidget board;
        QTimer* timer = nullptr;
        // Found by its interval of 120000 ms, two minutes, because the board may own other timers.
        // The test looks at the settings only and does not wait for the timer to fire.
        for (QTimer* t : board.findChildren<QTimer*>())
            if (t->interval() == 120000)
                timer = t;
        QVERIFY(timer);
        QVERIFY(timer->isActive());
        QVERIFY(!timer->isSingleShot());
    }

    // The timer and every return to the window refresh the board: with nothing
    // changed no widget changes; after a dose only that card is rebuilt, in
    // place in its column.
    void refresh_rebuilds_only_what_changed() {
        const qint64 ana = person(QStringLiteral("Ana"));
        const qint64 bob = person(QStringLiteral("Bob"));
        schedule(ana, peptide(QStringLiteral("BPC-157")), 250, QStringLiteral("mcg"), QStringLiteral("8:00 AM"));
        schedule(ana, peptide(QStringLiteral("Semax")), 1, QStringLiteral("mg"), QStringLiteral("1:00 PM"));
        schedule(bob, peptide(QStringLiteral("TB-500")), 2, QStringLiteral("mg"), QStringLiteral("8:00 PM"));
        HomeWidget board;
        const QList<PersonColumn*> columns = live<PersonColumn>(&board);
        QCOMPARE(columns.size(), 2);
        // A QPointer turns null when its widget is destroyed. That tells a widget that was kept
        // from a new one with the same content, which comparing texts could not do.
        QPointer<PersonColumn> ana_column = columns[0];
        QPointer<PersonColumn> bob_column = columns[1];
        QPointer<DoseCard> bob_card = cards(board, QStringLiteral("night")).value(0);
        QPointer<DoseCard> ana_morning = cards(board, QStringLiteral("morning")).value(0);
        QPointer<DoseCard> ana_midday = cards(board, QStringLiteral("midday")).value(0);
        QVERIFY(bob_card && ana_morning && ana_midday);
        // Counts every widget below the board, so one added or left behind by a refresh is noticed
        // even when all the guarded pointers survive.
        const int widgets = board.findChildren<QWidget*>().size();

        board.refresh();
        // Choosing the day already on view must change as little as a plain refresh does.
        board.set_mode(QStringLiteral("today"));
        settle();
        QVERIFY(ana_column && bob_column && bob_card);
        QCOMPARE(board.findChildren<QWidget*>().size(), widgets);

        DialogDriver driver;
        cards(board, QStringLiteral("morning"))
            .value(0)
            ->findChild<QCheckBox*>(QStringLiteral("TakenCheck"))
            ->setChecked(true);
        settle();
        // Only the card of the logged dose is gone. Ana's midday card in the same column and all
        // of Bob's column are the same objects as before.
        QVERIFY(!ana_morning);
        QVERIFY(ana_column && ana_midday);
        QVERIFY(bob_column && bob_card);
        QCOMPARE(cards(board, QStringLiteral("morning")).value(0)->status(), QStringLiteral("taken"));
        QStringList ana_lines;
        for (QLabel* label : live<QLabel>(ana_column))
            ana_lines.append(label->text());
        // The column survived, so its tally label had to change. Checking that the old text is
        // gone rules out a second label added beside it.
        QVERIFY(ana_lines.contains(QStringLiteral("1 due  •  1 taken")));
        QVERIFY(!ana_lines.contains(QStringLiteral("2 due  •  0 taken")));
        // Still in person order.
        const QList<PersonColumn*> after = live<PersonColumn>(&board);
        QCOMPARE(after.size(), 2);
        QHBoxLayout* row = nullptr;
        // Finds the layout holding the columns by asking each one for Bob's column; indexOf()
        // gives -1 where it is not contained.
        for (QHBoxLayout* layout : board.findChildren<QHBoxLayout*>()) {
            if (layout->indexOf(bob_column) >= 0)
                row = layout;
        }
        QVERIFY(row);
        auto* first = qobject_cast<PersonColumn*>(row->itemAt(0)->widget());
        QVERIFY(first && first->accessibleName() == QStringLiteral("Ana"));
        QCOMPARE(row->itemAt(1)->widget(), bob_column.data());

        // Another day shows other cards: every column anew.
        board.set_mode(QStringLiteral("tomorrow"));
        settle();
        QVERIFY(!bob_column);
    }

    // A refresh that finds the store where it was reads nothing again, yet the
    // time of day, the day itself and every kind of write still show.
    void unchanged_store_skips_the_read_but_not_the_clock() {
        const qint64 ana = person(QStringLiteral("Ana"));
        const qint64 bpc = peptide(QStringLiteral("BPC-157"));
        schedule(ana, bpc, 250, QStringLiteral("mcg"), QStringLiteral("8:00 AM"));
        HomeWidget board;
        QPointer<DoseCard> card = cards(board).value(0);
        QVERIFY(card);
        // Only the clock moves, from 09:15 to 19:00, and nothing is written. The greeting has to
        // follow while the card stays the same object.
        tvx::pin_clock(QDateTime(QDate(2026, 3, 10), QTime(19, 0)));
        board.refresh();
        QCOMPARE(board.greeting_line(), QStringLiteral("🌙 Good Evening, Ana"));
        QVERIFY(card);
        // Written by another connection (the test driver's own): read again.
        tvx_test::exec(QStringLiteral("UPDATE schedules SET dose_amount = 300"));
        board.refresh();
        settle();
        QVERIFY(!card);
        QVERIFY(!texts(cards(board).value(0)).filter(QStringLiteral("300 mcg")).isEmpty());
        // Past midnight the board is another day's.
        card = cards(board).value(0);
        // Again nothing is written: the change of date alone has to replace the card.
        tvx::pin_clock(QDateTime(QDate(2026, 3, 11), QTime(0, 5)));
        board.refresh();
        settle();
        QVERIFY(!card);
    }

    // A card's run-out line counts every schedule drawing from its vial: when
    // another person's schedule on the same vial changes, the card follows.
    void forecast_follows_a_shared_vial() {
        const qint64 ana = person(QStringLiteral("Ana"));
        const qint64 bob = person(QStringLiteral("Bob"));
        const qint64 bpc = peptide(QStringLiteral("BPC-157"));
        const qint64 shared = vial(bpc, 10, 10, 2);
        schedule(ana, bpc, 1, QStringLiteral("mg"), QStringLiteral("8:00 AM"), {{QStringLiteral("fridge_vial_id"), shared}});
        const qint64 bobs = schedule(bob, bpc, 1, QStringLiteral("mg"), QStringLiteral("8:00 PM"),
                                     {{QStringLiteral("fridge_vial_id"), shared}});
        HomeWidget board;
        // Fetches the morning card at each call, since a refresh may have replaced it, and returns
        // an empty string if it has no such line.
        auto lasts = [&board] {
            for (QLabel* label : live<QLabel>(cards(board, QStringLiteral("morning")).value(0))) {
                if (label->text().contains(QStringLiteral("Lasts")))
                    return label->text();
            }
            return QString();
        };
        const QString before = lasts();
        // Without this, a card that showed no line at first would still pass the final comparison.
        QVERIFY(!before.isEmpty());
        // Bob's schedule goes from 1 to 3 mg, so the two together draw 4 mg a day instead of 2
        // from the same 10 mg. Ana's own schedule is untouched, yet her line has to change.
        tvx_test::exec(QStringLiteral("UPDATE schedules SET dose_amount = 3 WHERE id = ?"), {bobs});
        board.refresh();
        settle();
        QVERIFY(!lasts().isEmpty());
        QVERIFY2(lasts() != before, qPrintable(before));
    }

    // A dose drawn from a vial another person's card also draws from changes
    // that card's amounts in place: the same card, showing what a board built
    // afresh shows. A change that makes its run-out line amber builds it anew.
    void a_dose_on_a_shared_vial_updates_the_other_card_in_place() {
        const qint64 ana = person(QStringLiteral("Ana"));
        const qint64 bob = person(QStringLiteral("Bob"));
        const qint64 bpc = peptide(QStringLiteral("BPC-157"));
        // A large vial: at 2 mg a day, 100 mg and 99 mg are both far from running out, so the
        // first dose changes only the amounts on Bob's card and not the colour of its line.
        const qint64 shared = vial(bpc, 100, 100, 2);
        const qint64 anas = schedule(ana, bpc, 1, QStringLiteral("mg"), QStringLiteral("8:00 AM"),
                                     {{QStringLiteral("fridge_vial_id"), shared}});
        schedule(bob, bpc, 1, QStringLiteral("mg"), QStringLiteral("8:00 PM"),
                 {{QStringLiteral("fridge_vial_id"), shared}});
        // Everything a card shows, in order.
        auto shown = [](QWidget* card) {
            QStringList texts;
            for (QWidget* widget : live<QWidget>(card)) {
                // Gathers accessible names and bar values besides the visible text, so a part left
                // stale by an update in place shows up in the comparison with a fresh board.
                if (auto* label = qobject_cast<QLabel*>(widget))
                    texts << label->text();
                else if (auto* box = qobject_cast<MiniInfo*>(widget))
                    texts << box->value() << box->label() << box->accessibleName();
                else if (auto* bar = qobject_cast<QProgressBar*>(widget))
                    texts << bar->text() + QString::number(bar->value());
            }
            return texts;
        };
        HomeWidget board;
        QPointer<DoseCard> bobs_card = cards(board, QStringLiteral("night")).value(0);
        QVERIFY(bobs_card);
        const QStringList before = shown(bobs_card);

        db::mark_schedule_taken(anas, tvx::today_iso(), QStringLiteral("test"), QStringLiteral("8:00 AM"));
        board.refresh();
        settle();
        // Still the same card, and the next check shows that its content changed: it was updated,
        // not replaced.
        QVERIFY(bobs_card);
        QVERIFY(shown(bobs_card) != before);
        QVERIFY(shown(bobs_card).contains(QStringLiteral("99 mg")));
        // The record behind the card has to be updated along with its labels, because later
        // actions on the card start from item(). 100 mg less Ana's 1 mg is 99.
        QCOMPARE(bobs_card->item().value(QStringLiteral("remaining_mg")).toDouble(), 99.0);
        {
            // Built from the same stored rows, so it shows what the updated card should look like.
            // The block removes this board before the next change is made.
            HomeWidget fresh;
            QCOMPARE(shown(bobs_card), shown(cards(fresh, QStringLiteral("night")).value(0)));
        }

        // Down to two days' worth: the run-out line turns amber, on a new card.
        tvx_test::exec(QStringLiteral("UPDATE fridge_vials SET remaining_mg = 1.5 WHERE id = ?"), {shared});
        board.refresh();
        settle();
        // Here the opposite is expected: the old card must be gone.
        QVERIFY(!bobs_card);
        HomeWidget fresh;
        QCOMPARE(shown(cards(board, QStringLiteral("night")).value(0)),
                 shown(cards(fresh, QStringLiteral("night")).value(0)));
    }

    // At the program's start the first cards of each column come at once and
    // the rest as the event loop runs; the finished board is the same board.
    void first_screen_first_board_ends_up_complete() {
        const qint64 ana = person(QStringLiteral("Ana"));
        const qint64 bo = person(QStringLiteral("Bo"));
        const QStringList times = {QStringLiteral("8:00 AM"), QStringLiteral("1:00 PM"), QStringLiteral("9:00 PM"),
                                   QString()};
        // Dealing people out by 3 and times by 4 gives each person cards in all four sections: Bo
        // gets 0, 3, 6, 9 and 12, whose times are 0, 3, 2, 1 and 0, and Ana gets the other nine.
        for (int i = 0; i < 14; ++i)
            schedule(i % 3 == 0 ? bo : ana, peptide(QStringLiteral("P%1").arg(i)), 1 + i, QStringLiteral("mg"),
                     times.at(i % times.size()));
        // Each column's widgets in layout order: cards by schedule and slot, other rows by their text.
        auto layout_order = [](HomeWidget& board) {
            QStringList order;
            for (PersonColumn* column : live<PersonColumn>(&board)) {
                order.append(QStringLiteral("column ") + column->accessibleName());
                for (int i = 0; i < column->layout()->count(); ++i) {
                    QWidget* widget = column->layout()->itemAt(i)->widget();
                    if (auto* card = qobject_cast<DoseCard*>(widget))
                        order.append(QStringLiteral("card %1 %2 %3")
                                         .arg(card->property("section_key").toString(),
                                              card->item().value(QStringLiteral("id")).toString(),
                                              card->item().value(QStringLiteral("dose_time")).toString()));
                    else if (auto* label = qobject_cast<QLabel*>(widget))
                        order.append(label->text());
                }
            }
            return order;
        };
        // Built the default way, with no card left for later. Its order is the standard for the
        // board built in stages.
        HomeWidget all;
        QCOMPARE(all.cards_still_to_build(), 0);
        const QStringList expected = layout_order(all);
        QCOMPARE(expected.filter(QStringLiteral("card ")).size(), 14);

        HomeWidget quick({}, nullptr, HomeWidget::FirstBuild::FirstScreenFirst);
        // Checked straight after construction, before the event loop has run; once it runs, the
        // remaining cards are added and the count falls to zero.
        QVERIFY(quick.cards_still_to_build() > 0);
        QVERIFY(cards(quick).size() < 14);
        // Keeps the event loop running until the count reaches zero, and fails if that takes too
        // long.
        QTRY_COMPARE(quick.cards_still_to_build(), 0);
        QCOMPARE(layout_order(quick), expected);
        // Later refreshes build every card at once.
        tvx_test::exec(QStringLiteral("UPDATE schedules SET dose_amount = dose_amount + 1"));
        quick.refresh();
        // Checked without settle(): the refresh must leave nothing for the event loop to build.
        QCOMPARE(quick.cards_still_to_build(), 0);
        QCOMPARE(cards(quick).size(), 14);
        // A dose taken: the column keeps its other cards, and its order is a fresh board's.
        const Record first = cards(quick, QStringLiteral("morning")).value(0)->item();
        // The record was copied above because the refresh may destroy the card it came from.
        db::mark_schedule_taken(first.value(QStringLiteral("id")).toLongLong(), tvx::today_iso(), QString(),
                                first.value(QStringLiteral("dose_time")).toString());
        quick.refresh();
        settle();
        HomeWidget fresh;
        // A taken dose sorts behind the due ones of the same minute, so the order saved earlier no
        // longer holds and a new board supplies the standard.
        QCOMPARE(layout_order(quick), layout_order(fresh));
    }

    // A card that grows (a dose undone: the short taken row becomes a due card
    // again) makes its column taller without laying the column's other cards
    // out again: they keep their size throughout, never squeezed for a moment.
    void a_growing_card_leaves_the_other_cards_alone() {
        const qint64 ana = person(QStringLiteral("Ana"));
        QList<qint64> ids;
        for (int i = 0; i < 6; ++i)
            ids.append(schedule(ana, peptide(QStringLiteral("P%1").arg(i)), 1, QStringLiteral("mg"),
                                QStringLiteral("8:00 AM")));
        HomeWidget board;
        board.resize(1140, 660);
        // The sizes below mean something only in a window that has really been laid out, so the
        // board is shown and the test waits until it is exposed.
        board.show();
        QVERIFY(QTest::qWaitForWindowExposed(&board));
        // Starts with one dose taken, so that its short row can grow back into a due card later.
        db::mark_schedule_taken(ids.first(), tvx::today_iso(), QStringLiteral("test"), QString());
        board.refresh();
        settle();
        const QList<DoseCard*> shown = live<DoseCard>(&board);
        QCOMPARE(shown.size(), 6);

        struct Resizes : QObject {
            int count = 0;
            // Counts resize events and returns false, so the cards still receive them and behave
            // as usual.
            bool eventFilter(QObject*, QEvent* event) override {
                count += event->type() == QEvent::Resize ? 1 : 0;
                return false;
            }
        } resizes;
        QList<QPointer<DoseCard>> staying;
        for (DoseCard* card : shown) {
            // Only the five due cards are watched. The taken one is meant to change its size.
            if (card->status() == QStringLiteral("due")) {
                card->installEventFilter(&resizes);
                staying.append(card);
            }
        }
        QCOMPARE(staying.size(), 5);

        const qint64 log =
            db::Connection().scalar(QStringLiteral("SELECT id FROM dose_logs WHERE schedule_id = ?"), {ids.first()})
                .toLongLong();
        db::delete_dose_log(log, ids.first(), tvx::today_iso());
        board.refresh();
        settle();
        QCOMPARE(live<DoseCard>(&board).size(), 6);
        // Comes before the count, because a card that had been replaced would report no resizes
        // and make zero meaningless.
        for (const QPointer<DoseCard>& card : staying)
            QVERIFY(card);
        QCOMPARE(resizes.count, 0);
        // Every card, the regrown one included, has exactly the height its width calls for, so
        // none ends up squeezed or stretched.
        for (DoseCard* card : live<DoseCard>(&board))
            QCOMPARE(card->height(), card->heightForWidth(card->width()));
    }

    // Three people's cards fit a window at its minimum width: no sideways
    // scrolling; a card's buttons stack there and sit side by side when wider.
    void three_columns_fit_the_narrowest_window() {
        // Each person gets a peptide with its own vial and two injection sites, so the cards carry
        // more content than a bare schedule would give them.
        for (const QString& name : {QStringLiteral("Ana"), QStringLiteral("Bob"), QStringLiteral("Cy")}) {
            const qint64 bpc = peptide(QStringLiteral("BPC-157 ") + name);
            schedule(person(name), bpc, 250, QStringLiteral("mcg"), QStringLiteral("8:00 AM"),
                     {{QStringLiteral("fridge_vial_id"), vial(bpc, 5, 4.5, 2)},
                      {QStringLiteral("injection_sites"), QStringLiteral("Left abdomen, Right abdomen")}});
        }
        HomeWidget board;
        auto* scroll = board.findChild<QScrollArea*>(QStringLiteral("BoardScroll"));
        QVERIFY(scroll);
        // Looks the buttons up at each width, so no pointer is kept from one size to the next.
        auto buttons_of = [&board] {
            DoseCard* card = cards(board).value(0);
            return QList<QAbstractButton*>{button(card, QStringLiteral("💉 Log Dose")),
                                           button(card, QStringLiteral("⏭ Skip")),
                                           button(card, QStringLiteral("🗑 Delete"))};
        };
        // The board's width in a 1000 px window, and in the default 1180 px one.
        for (const int width : {960, 1140}) {
            board.resize(width, 620);
            board.show();
            QVERIFY(QTest::qWaitForWindowExposed(&board));
            settle();
            QCOMPARE(live<DoseCard>(&board).size(), 3);
            // A maximum of zero means the content is no wider than the view.
            QCOMPARE(scroll->horizontalScrollBar()->maximum(), 0);
            const QList<QAbstractButton*> three = buttons_of();
            QVERIFY(three.at(0) && three.at(1) && three.at(2));
            for (QAbstractButton* b : three)
                QVERIFY(b->width() >= b->minimumSizeHint().width());
            // The first and third buttons share a y position only when all three stand in one row:
            // false at 960, true at 1140.
            const bool side_by_side = three.at(0)->y() == three.at(2)->y();
            QCOMPARE(side_by_side, width == 1140);
        }
    }

    void refresh_keeps_the_scroll_position() {
        const qint64 ana = person(QStringLiteral("Ana"));
        for (int i = 0; i < 12; ++i)
            schedule(ana, peptide(QStringLiteral("P%1").arg(i)), 1, QStringLiteral("mg"), QStringLiteral("8:00 AM"));
        HomeWidget board;
        board.resize(1140, 660);
        board.show();
        QVERIFY(QTest::qWaitForWindowExposed(&board));
        auto* scroll = board.findChild<QScrollArea*>(QStringLiteral("BoardScroll"));
        QVERIFY(scroll);
        QScrollBar* bar = scroll->verticalScrollBar();
        // setValue() clamps to the maximum, so the board must be tall enough for 400 to be a real
        // position.
        QVERIFY(bar->maximum() > 400);
        bar->setValue(400);
        // A change of data rebuilds the column; the board stays where it was.
        tvx_test::exec(QStringLiteral("UPDATE schedules SET dose_amount = 2"));
        board.refresh();
        settle();
        QCOMPARE(bar->value(), 400);
        // Looks again a little later, so that a delayed layout or scroll adjustment would also be
        // caught.
        QTest::qWait(20);
        QCOMPARE(bar->value(), 400);
    }

    void refresh_while_a_card_dialog_is_open_keeps_dialog_and_card() {
        const qint64 ana = person(QStringLiteral("Ana"));
        const qint64 bpc = peptide(QStringLiteral("BPC-157"));
        schedule(ana, bpc, 250, QStringLiteral("mcg"), QStringLiteral("8:00 AM"));
        HomeWidget board;
        QPointer<DoseCard> card = cards(board).value(0);
        QVERIFY(card);
        QPointer<QDialog> open;
        bool survived = false;
        DialogDriver driver;
        // Runs while the card's own dialog is open. A rebuild at that moment would destroy the
        // card that opened it, so the board has to put the refresh off.
        driver.on_dialog = [&](QDialog* dialog) {
            if (!qobject_cast<ManualDoseDialog*>(dialog))
                return true;
            open = dialog;
            // Something changes meanwhile, and the two-minute timer, a tab change
            // or the window coming back asks for a refresh.
            tvx_test::exec(QStringLiteral("UPDATE schedules SET dose_amount = 300"));
            board.refresh();
            // Asks a second time, by name through the meta-object, so refresh has to remain a slot
            // or be marked invokable.
            QMetaObject::invokeMethod(&board, "refresh");
            settle();
            // Only noted here and verified outside, since QVERIFY cannot return from a lambda that
            // has to give a bool.
            survived = open && card && !card->isHidden() && open->isVisible();
            if (open)
                open->reject();
            return false;
        };
        // Comes back only after the dialog has been dealt with, so `survived` can be checked on
        // the next line without settle().
        button(card.data(), QStringLiteral("💉 Log Dose"))->click();
        QVERIFY(survived);
        settle();
        // Once the dialog closed, the postponed rebuild ran.
        QVERIFY(!card);
        QCOMPARE(cards(board).size(), 1);
        QVERIFY(texts(cards(board).first()).contains(QStringLiteral("💉 300 mcg  •  🕒 8:00 AM")));
        // The hold has to end with the dialog; one left behind would keep later refreshes waiting.
        QVERIFY(!board.refresh_held());
    }

    void refresh_while_a_success_message_is_open_waits_for_it() {
        const qint64 ana = person(QStringLiteral("Ana"));
        schedule(ana, peptide(QStringLiteral("Aaa")), 1, QStringLiteral("mg"), QStringLiteral("8:00 AM"));
        HomeWidget board;
        QPointer<DoseCard> card = cards(board).value(0);
        bool survived = false;
        DialogDriver driver;
        // The dose is already logged when the message opens, so this refresh has a real change to
        // show. The old card still has to stay, because the handler of its check box has not
        // finished.
        driver.on_dialog = [&](QDialog* dialog) {
            board.refresh();
            settle();
            survived = card && !card->isHidden() && dialog->isVisible();
            return true;
        };
        card->findChild<QCheckBox*>(QStringLiteral("TakenCheck"))->setChecked(true);
        QVERIFY(survived);
        settle();
        QVERIFY(!card);
        // The waiting refresh ran once the message closed, and the new card shows the dose as
        // taken.
        QCOMPARE(cards(board).first()->status(), QStringLiteral("taken"));
    }

    void success_message_closes_itself_and_the_reminder_stays() {
        SuccessDialog success(QStringLiteral("✨ Dose Logged!"), QStringLiteral("X was added to History."));
        QCOMPARE(success.windowTitle(), QStringLiteral("Updated"));
        QVERIFY(texts(&success).contains(QStringLiteral("Nice work 💜")));
        success.show();
        // Together with the wait below this sets a range: the message stays for at least one
        // second and is gone within about three more. Closing by itself counts as accepted.
        QTest::qWait(1000);
        QVERIFY(success.isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(!success.isVisible(), 3000);
        QCOMPARE(success.result(), int(QDialog::Accepted));

        ReconReminderDialog reminder(QStringLiteral("BPC-157"), QStringLiteral("it's now empty"));
        reminder.show();
        // Two seconds pass without it closing; the reminder goes away only when its button is
        // clicked.
        QTest::qWait(2000);
        QVERIFY(reminder.isVisible());
        button(&reminder, QStringLiteral("Got it"))->click();
        QVERIFY(!reminder.isVisible());
        QCOMPARE(reminder.result(), int(QDialog::Accepted));
    }
};

// Supplies main() and runs the tests. The moc file is included after it because the class with
// Q_OBJECT is defined in a source file, not in a header.
QTEST_MAIN(TestHomeBoard)
#include "test_home_board.moc"
