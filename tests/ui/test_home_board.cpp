/*
 * Drives HomeWidget, the dose board, through its own widgets and checks the result both on screen
 * and in the database. A typical case seeds rows with the fixture's helpers, builds a board, ticks
 * or clicks something, calls settle(), and then looks the cards or rows up again, because a logged
 * dose rebuilds them. Dialogs opened by a tick are answered by a ModalDriver, which has to exist
 * before that tick. Expected dates and greetings assume the starting point set by
 * start_board_case(): the morning of 10 March 2026, with no people, schedules or logs left from an
 * earlier case.
 */
#include "home_test_fixture.h"

#include "clock.h"
#include "ui/common/prompts.h"

using namespace ui;

using namespace home_test;
using db::Record;
using db::Records;

namespace {

// The name is fixed so that only the status can change the counts worked out by
// update_progress_panel().
Record board_item(const QString& status) {
    return {{QStringLiteral("home_status"), status}, {QStringLiteral("person_name"), QStringLiteral("Ana")}};
}

// Counts from the app's clock rather than the system's, so the result follows the pinned day: with
// today at 2026-03-10, today_plus(-30) gives 2026-02-08.
QString today_plus(int days) {
    return tvx::today().addDays(days).toString(Qt::ISODate);
}

} // namespace

// Qt Test runs every private slot as a test, apart from its reserved names. A slot ending in _data
// supplies rows to the slot of the same name without the suffix, which then runs once per row.
class TestHomeBoard : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { tvx_test::init_test_environment(); }
    // Runs before each test and again before each data row, so rows of one table cannot see each
    // other's people or logs.
    void init() { start_board_case(); }
    // Runs after a failed test too, so a time pinned inside a case, such as 17:00 for the
    // greeting, does not carry over into the next one.
    void cleanup() { tvx::pin_clock(QDateTime()); }

    // One schedule with two times gives two cards, each ticked and logged by itself. The
    // schedule's next date moves only with the last open slot: it is still 2026-03-10 after the
    // 8:00 AM tick and becomes 2026-03-11 after the 8:00 PM one.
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

        // Has to be in place before the tick, which opens a success dialog. Others::Accept covers
        // dialogs for which no expect() handler was registered.
        tvx_test::ModalDriver driver(tvx_test::ModalDriver::Others::Accept);
        // setChecked() emits toggled() but not clicked(), so this passes only while the board
        // reacts to the change of state itself.
        cards(board, QStringLiteral("morning"))
            .first()
            ->findChild<QCheckBox*>(QStringLiteral("TakenCheck"))
            ->setChecked(true);
        // Lets the work that follows the tick finish. Card pointers fetched earlier must not be
        // used after this, which is why each check below calls cards() again.
        settle();
        QCOMPARE(driver.shown().size(), 1);
        QCOMPARE(driver.shown().first().kind, QStringLiteral("SuccessDialog"));
        QVERIFY(driver.shown().first().texts.contains(QStringLiteral("✨ Dose Logged!")));
        // Slots remain, so the schedule has not moved on yet.
        QVERIFY(driver.shown().first().texts.contains(
            QStringLiteral("BPC-157 was added to History.\n\nNext dose: 03/10/26")));
        QCOMPARE(next_dose_date(id), QStringLiteral("2026-03-10"));

        // A taken slot keeps its card in the same section and only its status changes; the evening
        // card must be untouched by it.
        const QList<DoseCard*> morning = cards(board, QStringLiteral("morning"));
        QCOMPARE(morning.size(), 1);
        QCOMPARE(morning.first()->status(), QStringLiteral("taken"));
        // The taken slot as the schedule writes it, not in the store's 24-hour form.
        QVERIFY(texts(morning.first()).join(QLatin1Char('|')).contains(QStringLiteral("🕒 8:00 AM")));
        QCOMPARE(cards(board, QStringLiteral("night")).first()->status(), QStringLiteral("due"));
        // The note names both the view and the slot. The At a Glance test expects the same wording
        // with its own view name.
        QCOMPARE(tvx_test::scalar(QStringLiteral("SELECT notes FROM dose_logs")).toString(),
                 QStringLiteral("Taken from Home Today/Tomorrow checklist — 8:00 AM"));

        cards(board, QStringLiteral("night"))
            .first()
            ->findChild<QCheckBox*>(QStringLiteral("TakenCheck"))
            ->setChecked(true);
        settle();
        QCOMPARE(cards(board, QStringLiteral("night")).first()->status(), QStringLiteral("taken"));
        QCOMPARE(next_dose_date(id), QStringLiteral("2026-03-11"));
        // Logs and progress count slots, not schedules: this single schedule yields two logs and 2
        // / 2.
        QCOMPARE(log_count(), 2);
        QCOMPARE(board.progress_line(), QStringLiteral("Today's Progress: 2 / 2 completed"));
        QCOMPARE(board.completion_message(),
                 QStringLiteral("🎉 Congratulations — all scheduled doses are completed for the day!"));
    }

    // The taken schedule is both the first one created and the first by name, so neither creation
    // order nor the alphabet can produce the expected result; only sorting by status puts Zzz
    // ahead.
    void due_comes_before_taken_at_the_same_minute() {
        const qint64 ana = person(QStringLiteral("Ana"));
        const qint64 first =
            schedule(ana, peptide(QStringLiteral("Aaa")), 1, QStringLiteral("mg"), QStringLiteral("8:00 AM"));
        schedule(ana, peptide(QStringLiteral("Zzz")), 1, QStringLiteral("mg"), QStringLiteral("8:00 AM"));
        // Logged straight through the database layer before the board exists, so no dialog opens
        // and the board has to pick up the status while loading.
        db::mark_schedule_taken(first, tvx::today_iso(), QStringLiteral("test"), QStringLiteral("8:00 AM"));
        HomeWidget board;
        // value(0) gives a null pointer when there is no column, so the test fails at the next
        // check instead of crashing on an index.
        auto* column = live<PersonColumn>(&board).value(0);
        QVERIFY(column);
        QStringList order;
        for (DoseCard* card : column->findChildren<DoseCard*>())
            order << card->status() + QLatin1Char(':') + card->item().value(QStringLiteral("peptide_name")).toString();
        // findChildren follows creation order, which is display order.
        QCOMPARE(order, (QStringList{"due:Zzz", "taken:Aaa"}));
    }

    // A washout item has a card but counts neither as due nor as part of the total: three cards,
    // yet 1 / 2 and 50%. With 4 weeks on and 2 off, the washout covers days 28 to 41 from the
    // start date, so a start 30 days ago falls inside it.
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
        // No slot is named here, unlike in the ordering test. With a single time on the schedule
        // the dose still shows as taken.
        db::mark_schedule_taken(done, tvx::today_iso(), QStringLiteral("test"), QString());
        HomeWidget board;
        QCOMPARE(board.progress_line(), QStringLiteral("Today's Progress: 1 / 2 completed"));
        QCOMPARE(board.progress_percent(), 50);
        QCOMPARE(board.progress_bar_text(), QStringLiteral("50% complete"));
        QCOMPARE(board.completion_message(), QStringLiteral("1 dose still due. You’ve got this. 💜"));
        // Index 1 is the summary line of the column; index 0 is the person's name.
        QCOMPARE(texts(live<PersonColumn>(&board).value(0)).value(1), QStringLiteral("1 due  •  1 taken"));
        QCOMPARE(cards(board).size(), 3);
    }

    void progress_rounds_half_to_even_data() {
        QTest::addColumn<int>("taken");
        QTest::addColumn<int>("total");
        QTest::addColumn<int>("percent");
        QTest::addColumn<QString>("message");
        // The two eighths pin down the rounding rule: 12.5 goes down to 12 and 37.5 goes up to 38,
        // each to the even neighbour. Rounding half up would give 13 for the first row, and
        // truncating would give 37 for the second.
        QTest::newRow("1 of 8") << 1 << 8 << 12 << "7 doses still due. You’ve got this. 💜";
        QTest::newRow("3 of 8") << 3 << 8 << 38 << "5 doses still due. You’ve got this. 💜";
        // Covers ordinary rounding, 66.67 to 67, as well as the singular "dose" in the message
        // when just one is left.
        QTest::newRow("2 of 3") << 2 << 3 << 67 << "1 dose still due. You’ve got this. 💜";
        QTest::newRow("all") << 4 << 4 << 100 << "🎉 Congratulations — all scheduled doses are completed for the day!";
        // Taken equals total here as well, but an empty day must not be congratulated, and the
        // percentage has to be 0 without dividing by the total.
        QTest::newRow("nothing") << 0 << 0 << 0 << "No scheduled doses for this day. 💜";
    }
    void progress_rounds_half_to_even() {
        QFETCH(int, taken);
        QFETCH(int, total);
        QFETCH(int, percent);
        QFETCH(QString, message);
        // The first `taken` records are taken and the rest are due, so 3 of 8 becomes three taken
        // followed by five due.
        Records items;
        for (int i = 0; i < total; ++i)
            items << board_item(i < taken ? QStringLiteral("taken") : QStringLiteral("due"));
        // Added to every row of the table, so counting washout anywhere would shift the totals; in
        // the "nothing" row the total must stay 0 despite this record.
        items << board_item(QStringLiteral("washout"));
        HomeWidget board;
        // Feeds the panel made-up records directly, so no schedules are needed. The second
        // argument is the day name that starts the progress line.
        board.update_progress_panel(items, QStringLiteral("Tomorrow"));
        QCOMPARE(board.progress_percent(), percent);
        // Only %1 is a placeholder; the percent sign after it is not followed by a digit, so arg()
        // leaves it as text.
        QCOMPARE(board.progress_bar_text(), QStringLiteral("%1% complete").arg(percent));
        QCOMPARE(board.progress_line(), QStringLiteral("Tomorrow's Progress: %1 / %2 completed").arg(taken).arg(total));
        QCOMPARE(board.completion_message(), message);
    }

    // The rows sit on both sides of the two changes: afternoon starts at 12:00 exactly and evening
    // at 17:00 exactly.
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
        // This case stores no primary user, so the greeting is expected to take Ana, the first of
        // the two profiles.
        person(QStringLiteral("Ana"));
        person(QStringLiteral("Ben"));
        // Changes the time but keeps the date, so that tomorrow is 2026-03-11 in every row. It
        // comes before the board is built so that the board starts at that hour.
        tvx::pin_clock(QDateTime(QDate(2026, 3, 10), time));
        HomeWidget board;
        // Viewing another day changes the target date and the title, while the greeting must still
        // match the pinned hour.
        board.set_mode(QStringLiteral("tomorrow"));
        QCOMPARE(board.target_date(), QStringLiteral("2026-03-11"));
        QCOMPARE(board.greeting_line(), greeting);
        QCOMPARE(board.title_text(), QStringLiteral("☀️ Tomorrow's Doses"));
    }

    void greeting_name_prefers_the_primary_user() {
        // Built while there are no profiles, which brings out the fallbacks: "there" in the
        // greeting and "everyone" in the subtitle.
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
        // Stored before the second board is built. It changes who is greeted but not the subtitle,
        // which still lists the names as Ana, Ben and Cy.
        db::set_app_setting(QStringLiteral("primary_user"), QStringLiteral("Ben"));
        HomeWidget board;
        QCOMPARE(board.greeting_line(), QStringLiteral("🌞 Good Morning, Ben"));
        QCOMPARE(board.subtitle_text(),
                 QStringLiteral("Today checklist for Ana, Ben and Cy. Check Taken to log and keep "
                                "it visible until tomorrow."));
    }

    // A schedule that exists but is inactive counts as none: the welcome panel takes the place of
    // the person columns, and progress reads 0 / 0.
    void welcome_panel_without_active_schedules() {
        const qint64 ana = person(QStringLiteral("Ana"));
        schedule(ana, peptide(QStringLiteral("Paused")), 1, QStringLiteral("mg"), QStringLiteral("8:00 AM"),
                 {{QStringLiteral("is_active"), 0}});
        int opened = 0;
        HomeWidget board([&opened] { ++opened; });
        QVERIFY(live<PersonColumn>(&board).isEmpty());
        QVERIFY(texts(&board).contains(QStringLiteral("👋 Welcome — let’s build your first schedule")));
        QCOMPARE(board.progress_line(), QStringLiteral("Today's Progress: 0 / 0 completed"));
        // Two different buttons, told apart by their text, must both call the callback given to
        // the constructor, hence the count of 2.
        button(&board, QStringLiteral("🚀 Open Setup Wizard"))->click();
        button(&board, QStringLiteral("🚀 Setup Wizard"))->click();
        QCOMPARE(opened, 2);

        HomeWidget without_callback;
        button(&without_callback, QStringLiteral("🚀 Setup Wizard"))->click(); // nothing happens, nothing fails
    }

    // Every profile gets a column and every column shows all the section titles, even for Cy, who
    // has no schedule.
    void one_column_per_profile_with_every_section() {
        const qint64 ana = person(QStringLiteral("Ana"));
        const qint64 ben = person(QStringLiteral("Ben"));
        person(QStringLiteral("Cy"));
        schedule(ana, peptide(QStringLiteral("Aaa")), 1, QStringLiteral("mg"), QStringLiteral("8:00 AM"));
        // An empty time puts the dose in the "no_schedule" section, which is checked at the end.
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
        // The placeholder appears once per empty section. Cy has none of the four filled, and Ben
        // has one filled by the dose without a time, which leaves three.
        QCOMPARE(texts(columns[2]).count(QStringLiteral("Nothing scheduled in this section.")), 4);
        QCOMPARE(texts(columns[1]).count(QStringLiteral("Nothing scheduled in this section.")), 3);
        QCOMPARE(cards(board, QStringLiteral("no_schedule")).size(), 1);
    }

    // Freezer stock is judged per peptide and not per row: Aaa has two rows of 1, so 2 in all, and
    // raises no alert, while Bbb with 1 and Ccc with 0 do. Room-temperature items are compared
    // with their own reorder level instead.
    void low_stock_alerts() {
        const qint64 a = peptide(QStringLiteral("Aaa"));
        const qint64 b = peptide(QStringLiteral("Bbb"));
        const qint64 c = peptide(QStringLiteral("Ccc"));
        const qint64 d = peptide(QStringLiteral("Ddd"));
        for (auto [id, quantity] :
             {std::pair{a, 1}, std::pair{a, 1}, std::pair{b, 1}, std::pair{c, 0}, std::pair{d, 5}})
            insert(QStringLiteral("freezer_vials"), {{QStringLiteral("peptide_id"), id},
                                                     {QStringLiteral("strength_mg"), 5.0},
                                                     {QStringLiteral("quantity"), quantity}});
        auto room = [](const QString& name, double quantity, double reorder, const QString& unit) {
            insert(QStringLiteral("supplies"), {{QStringLiteral("name"), name},
                                                {QStringLiteral("category"), QStringLiteral("vitamin")},
                                                {QStringLiteral("unit"), unit},
                                                {QStringLiteral("quantity"), quantity},
                                                {QStringLiteral("reorder_at"), reorder}});
        };
        // Empty and Low are both at 0 but are worded differently: a reorder level of 0 gives "out
        // of stock", a level of 5 gives "0 vials remaining". Half is listed because 2.5 is under
        // 3; Plenty, with 10 against 3, is not.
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
        QCOMPARE(lines.mid(0, 2),
                 (QStringList{"🧊 Freezer — Bbb: 1 vial remaining", "🧊 Freezer — Ccc: 0 vials remaining"}));
        // Looked up by content because this test does not fix the order of the room-temperature
        // lines. The size check below rules out extra ones: two from the freezer and three from
        // here.
        QVERIFY(lines.contains(QStringLiteral("🌡️ Room Temp — Empty: out of stock")));
        QVERIFY(lines.contains(QStringLiteral("🌡️ Room Temp — Low: 0 vials remaining")));
        QVERIFY(lines.contains(QStringLiteral("🌡️ Room Temp — Half: 2.5 bottles remaining")));
        QCOMPARE(lines.size(), 5);
        // The panel lists four; "and 1 more…" opens all of them.
        QCOMPARE(board.shown_alert_lines(), lines.mid(0, HomeWidget::ALERT_LINES_SHOWN));
        // isHidden() reports an explicit hide. isVisible() would also need the parent widgets to
        // be on screen, which this test does not arrange.
        QVERIFY(!board.more_alerts_button()->isHidden());
        QCOMPARE(board.more_alerts_button()->text(), QStringLiteral("and 1 more…"));
        // Empties the record of prompts so that last_shown() below can only come from this click.
        ui::prompts::clear_shown();
        board.more_alerts_button()->click();
        QCOMPARE(ui::prompts::last_shown().kind, QStringLiteral("information"));
        QCOMPARE(ui::prompts::last_shown().title, QStringLiteral("Low Stock Alerts"));
        QCOMPARE(ui::prompts::last_shown().text, lines.join(QLatin1Char('\n')));
        // Four or fewer need no button.
        tvx_test::exec(QStringLiteral("DELETE FROM supplies WHERE name = 'Half'"));
        // The row was deleted by SQL behind the board's back, so the board has to be told to read
        // again. Four alerts are left, exactly the number the panel can list.
        board.refresh();
        QCOMPARE(board.alert_lines().size(), 4);
        QCOMPARE(board.shown_alert_lines(), board.alert_lines());
        QVERIFY(board.more_alerts_button()->isHidden());

        // Alerts follow every refresh, whatever the viewed day.
        tvx_test::exec(QStringLiteral("DELETE FROM freezer_vials"));
        tvx_test::exec(QStringLiteral("DELETE FROM supplies"));
        // No refresh() call here: changing the viewed day must reload the alerts by itself.
        board.set_mode(QStringLiteral("yesterday"));
        QVERIFY(!board.alerts_shown());
        QVERIFY(board.alert_lines().isEmpty());
    }

    // A dose ticked ahead of time is logged under the viewed day, not the current one: the log
    // gets 2026-03-11 and the schedule moves on to 2026-03-12. The card stays on tomorrow's board
    // as taken.
    void taken_on_tomorrow_logs_tomorrows_date() {
        const qint64 ana = person(QStringLiteral("Ana"));
        const qint64 id =
            schedule(ana, peptide(QStringLiteral("Aaa")), 1, QStringLiteral("mg"), QStringLiteral("8:00 AM"),
                     {{QStringLiteral("next_dose_date"), QStringLiteral("2026-03-11")}});
        HomeWidget board;
        QVERIFY(cards(board).isEmpty());
        board.set_mode(QStringLiteral("tomorrow"));
        settle();
        QCOMPARE(cards(board).size(), 1);
        tvx_test::ModalDriver driver(tvx_test::ModalDriver::Others::Accept);
        cards(board).first()->findChild<QCheckBox*>(QStringLiteral("TakenCheck"))->setChecked(true);
        settle();
        QCOMPARE(tvx_test::scalar(QStringLiteral("SELECT dose_date FROM dose_logs")).toString(),
                 QStringLiteral("2026-03-11"));
        QCOMPARE(next_dose_date(id), QStringLiteral("2026-03-12"));
        QCOMPARE(cards(board).first()->status(), QStringLiteral("taken"));
    }

    void compact_rows_mark_and_undo() {
        const qint64 ana = person(QStringLiteral("Ana"));
        const qint64 id =
            schedule(ana, peptide(QStringLiteral("Aaa")), 250, QStringLiteral("mcg"), QStringLiteral("8:00 AM"));
        HomeWidget board;
        auto* glance = button(&board, QStringLiteral("☷ At a Glance"));
        // The button's label names the view it would switch to, so it changes with each click. It
        // belongs to the header and outlives the rebuilds, which is why the same pointer is used
        // again at the end.
        glance->click();
        settle();
        QCOMPARE(glance->text(), QStringLiteral("▦ Card View"));
        QVERIFY(cards(board).isEmpty());
        QCOMPARE(rows(board, QStringLiteral("morning")).size(), 1);
        QVERIFY(texts(rows(board).first()).contains(QStringLiteral("250 mcg")));

        // Present here to show that nothing opens: its list of dialogs must stay empty after the
        // tick.
        tvx_test::ModalDriver driver(tvx_test::ModalDriver::Others::Accept);
        rows(board).first()->findChild<QCheckBox*>(QStringLiteral("TakenCheck"))->setChecked(true);
        settle();
        QVERIFY(driver.shown().isEmpty()); // no success message in this view
        QCOMPARE(tvx_test::scalar(QStringLiteral("SELECT notes FROM dose_logs")).toString(),
                 QStringLiteral("Taken from Home At a Glance checklist — 8:00 AM"));
        CompactDoseRow* taken = rows(board).value(0);
        QVERIFY(texts(taken).contains(QStringLiteral("✅ Taken")));

        // Undo on a row asks nothing.
        button(taken, QStringLiteral("↩ Undo"))->click();
        // Undo removes the log and sets the schedule's date back to 2026-03-10. The row then has a
        // tick box again, so the dose can be logged once more.
        settle();
        QCOMPARE(log_count(), 0);
        QVERIFY(prompts::shown().isEmpty());
        QCOMPARE(next_dose_date(id), QStringLiteral("2026-03-10"));
        QVERIFY(rows(board).first()->findChild<QCheckBox*>(QStringLiteral("TakenCheck")));

        glance->click();
        settle();
        QCOMPARE(glance->text(), QStringLiteral("☷ At a Glance"));
        QCOMPARE(cards(board).size(), 1);
    }

    // During washout a row has no tick box, so the dose cannot be logged from it. The whole list
    // of texts is compared, so an amount or an extra label would fail the test; "Any time" stands
    // in for the empty time.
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
        QVERIFY(!row->findChild<QCheckBox*>());
    }

    // The dose is 250 mcg, or 0.25 mg. From 0.4 mg it leaves 0.15, too little for another; 0.2 mg
    // does not even cover it, so the vial ends up empty; 5.0 mg leaves 4.75 and gives no reason to
    // remind.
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
        // Both views run against the same database within one data row, the compact one first.
        for (bool compact : {true, false}) {
            // Puts back all that the first pass may have changed: the log, the amount and archive
            // flag of the vial, and the schedule's date and vial link. Otherwise the second board
            // would start with a dose already taken.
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
            tvx_test::ModalDriver driver(tvx_test::ModalDriver::Others::Accept);
            // With one schedule there is only one tick box on the board, so the same lookup serves
            // cards and compact rows.
            QCheckBox* check = live<QCheckBox>(&board).value(0);
            QVERIFY(check);
            check->setChecked(true);
            settle();
            // With enough left, only the card view says anything: it shows the success dialog,
            // while the compact view stays silent.
            if (reason.isEmpty()) {
                QCOMPARE(driver.shown().size(), compact ? 0 : 1);
                if (!compact)
                    QCOMPARE(driver.shown().first().kind, QStringLiteral("SuccessDialog"));
                continue;
            }
            QCOMPARE(driver.shown().size(), 1); // the reminder replaces the success message
            QCOMPARE(driver.shown().first().kind, QStringLiteral("ReconReminderDialog"));
            QCOMPARE(driver.shown().first().title, QStringLiteral("Reconstitute a New Vial"));
            QVERIFY(driver.shown().first().texts.contains(
                QStringLiteral(
                    "That dose of BPC-157 was logged, but %1. Mix a new vial now so you're not caught without "
                    "one ready for your next dose.")
                    .arg(reason)));
        }
    }

    // The function compares the dose with what the vial holds now and does not subtract the dose
    // again, so it has to be called after logging. An empty string means that no reminder is
    // needed.
    void vial_check_reads_the_vial_after_the_dose() {
        const qint64 bpc = peptide(QStringLiteral("BPC-157"));
        // The upper-case unit is deliberate input: 250 MCG must be read as 0.25 mg, or the 0.2 mg
        // vial below would not count as too small.
        Record item = {{QStringLiteral("dose_amount"), 250.0}, {QStringLiteral("dose_unit"), QStringLiteral("MCG")}};
        QCOMPARE(vial_needs_recon_after_dose(item), QString()); // no vial linked
        // insert() replaces the value under an existing key, so the one record is reused from step
        // to step. An id with no vial behind it is reported as empty, not as an error.
        item.insert(QStringLiteral("fridge_vial_id"), 9999);
        QCOMPARE(vial_needs_recon_after_dose(item), QStringLiteral("it's now empty")); // gone
        item.insert(QStringLiteral("fridge_vial_id"), vial(bpc, 5, 0.2, 2));
        QCOMPARE(vial_needs_recon_after_dose(item), QStringLiteral("there isn't enough left for another full dose"));
        // With a dose of zero there is nothing to compare, so no reminder is given although the
        // vial is low.
        item.insert(QStringLiteral("dose_amount"), 0.0);
        QCOMPARE(vial_needs_recon_after_dose(item), QString());
        item.insert(QStringLiteral("dose_amount"), 0.2);
        item.insert(QStringLiteral("dose_unit"), QStringLiteral("mg"));
        QCOMPARE(vial_needs_recon_after_dose(item), QString()); // exactly one more dose left
        // A ready-to-use bottle counts in ml: 50 syringe units are 0.5 ml.
        const qint64 b12 = peptide(QStringLiteral("B12 bottle"), QStringLiteral("Energy"), 0);
        // The same 0.5 ml dose is tried against two bottles: 6.0 is plenty, 0.4 is short.
        item.insert(QStringLiteral("dose_amount"), 50.0);
        item.insert(QStringLiteral("dose_unit"), QStringLiteral("units"));
        item.insert(QStringLiteral("fridge_vial_id"), vial(b12, 10, 6.0, 0));
        QCOMPARE(vial_needs_recon_after_dose(item), QString());
        item.insert(QStringLiteral("fridge_vial_id"), vial(b12, 10, 0.4, 0));
        QCOMPARE(vial_needs_recon_after_dose(item), QStringLiteral("there isn't enough left for another full dose"));
    }

    // When logging fails, the user gets the message, the box is cleared and no log is written. The
    // board must not be rebuilt either, in both views.
    void mark_taken_failure_clears_the_box_and_keeps_the_board() {
        const qint64 ana = person(QStringLiteral("Ana"));
        qint64 id = schedule(ana, peptide(QStringLiteral("Aaa")), 1, QStringLiteral("mg"), QStringLiteral("8:00 AM"));
        for (bool compact : {false, true}) {
            HomeWidget board;
            board.set_compact_view(compact);
            settle();
            QCheckBox* check = live<QCheckBox>(&board).value(0);
            QVERIFY(check);
            // A QPointer turns null once its object is destroyed, so it shows whether the tick box
            // survived. The plain pointer may be read below only because this guard is checked
            // first.
            QPointer<QCheckBox> guard(check);
            // Removes the schedule while its tick box is still on the board, so the lookup made by
            // the tick has to fail.
            tvx_test::exec(QStringLiteral("DELETE FROM schedules WHERE id = ?"), {id});
            check->setChecked(true);
            settle();
            QCOMPARE(prompts::last_shown().title, QStringLiteral("Could not mark taken"));
            QCOMPARE(prompts::last_shown().text, QStringLiteral("Schedule was not found."));
            QVERIFY(guard); // not rebuilt
            QVERIFY(!check->isChecked());
            QCOMPARE(log_count(), 0);
            // The next pass needs a schedule that exists when its board is built; its id replaces
            // the deleted one.
            id = schedule(ana, peptide(QStringLiteral("Bbb")), 1, QStringLiteral("mg"), QStringLiteral("8:00 AM"));
        }
    }

    void header_log_dose_moves_peptide_with_the_vial_and_checks_the_dose() {
        const qint64 ana = person(QStringLiteral("Ana"));
        const qint64 bpc = peptide(QStringLiteral("BPC-157"));
        const qint64 v = vial(bpc, 5, 5, 2, QStringLiteral("Lot A"));
        schedule(ana, bpc, 250, QStringLiteral("mcg"), QStringLiteral("8:00 AM"));
        HomeWidget board;
        // The dialog takes its date from the viewed day, so 2026-03-09 is expected in it and later
        // in the log.
        board.set_mode(QStringLiteral("yesterday"));
        tvx_test::ModalDriver driver(tvx_test::ModalDriver::Others::Accept);
        // A failed QCOMPARE or QVERIFY inside the handler returns only from the lambda it stands
        // in, not from the test. step reaches 1 only if every check there passed.
        int step = 0;
        // Registered before the click that opens the dialog. The success dialog after it has no
        // handler of its own and is simply accepted.
        driver.expect<ManualDoseDialog>([&](ManualDoseDialog* dialog) {
            auto* vials = dialog->findChild<QComboBox*>(QStringLiteral("VialCombo"));
            auto* peptides = dialog->findChild<QComboBox*>(QStringLiteral("PeptideCombo"));
            auto* date = dialog->findChild<QDateEdit*>(QStringLiteral("DoseDateEdit"));
            [&] {
                QCOMPARE(date->date(), QDate(2026, 3, 9));
                QCOMPARE(vials->itemText(0), QStringLiteral("No refrigerator vial / manual log"));
                QCOMPARE(vials->itemText(1), QStringLiteral("Lot A  —  remaining 5 mg"));
                // Starts from a different peptide, confirmed by the next check, so that choosing
                // the vial has something to change.
                peptides->setCurrentIndex(0);
                QVERIFY(peptides->currentText() != QStringLiteral("BPC-157"));
                vials->setCurrentIndex(1);
                QCOMPARE(peptides->currentText(), QStringLiteral("BPC-157"));
                // Saving without an amount must leave the dialog open with its input, so that the
                // same dialog can be corrected and saved again.
                button<QPushButton>(dialog, QStringLiteral("Save Dose"))->click();
                QCOMPARE(prompts::last_shown().title, QStringLiteral("Missing dose"));
                QCOMPARE(prompts::last_shown().text, QStringLiteral("Please enter the dose amount."));
                QVERIFY(dialog->isVisible());
                dialog->findChild<QLineEdit*>(QStringLiteral("DoseAmountEdit"))->setText(QStringLiteral("500"));
                // The amount is valid by now, so this save can fail only on the syringe units.
                dialog->findChild<QLineEdit*>(QStringLiteral("SyringeUnitsEdit"))->setText(QStringLiteral("abc"));
                button<QPushButton>(dialog, QStringLiteral("Save Dose"))->click();
                QCOMPARE(prompts::last_shown().title, QStringLiteral("Invalid syringe units"));
                dialog->findChild<QLineEdit*>(QStringLiteral("SyringeUnitsEdit"))->setText(QStringLiteral("10"));
                button<QPushButton>(dialog, QStringLiteral("Save Dose"))->click();
                step = 1;
            }();
        });
        button(&board, QStringLiteral("💉 Log Dose"))->click();
        settle();
        // Confirms that the expected dialog really came up; without it, a dialog that never opened
        // would go unnoticed here. The two dialogs counted below are the entry form and the
        // success message.
        QVERIFY2(driver.finished(), qPrintable(driver.report()));
        QCOMPARE(step, 1);
        QCOMPARE(driver.shown().size(), 2);
        QVERIFY(driver.shown()[1].texts.contains(
            QStringLiteral("Dose was added to History and linked vial remaining mg was updated.")));
        const Records logs = tvx_test::query(QStringLiteral("SELECT * FROM dose_logs"));
        QCOMPARE(logs.size(), 1);
        QCOMPARE(logs[0].value(QStringLiteral("dose_date")).toString(), QStringLiteral("2026-03-09"));
        QCOMPARE(logs[0].value(QStringLiteral("fridge_vial_id")).toLongLong(), v);
        QCOMPARE(logs[0].value(QStringLiteral("peptide_id")).toLongLong(), bpc);
        QCOMPARE(logs[0].value(QStringLiteral("units_drawn")).toDouble(), 10.0);
        // A dose entered by hand is not tied to a schedule, even though Ana has one for the same
        // peptide.
        QVERIFY(logs[0].value(QStringLiteral("schedule_id")).isNull());
        // The 500 entered is in mcg, or 0.5 mg, which takes the vial from 5 to 4.5.
        QCOMPARE(tvx_test::scalar(QStringLiteral("SELECT remaining_mg FROM fridge_vials")).toDouble(), 4.5);
    }
};

// Supplies main() with the application object that widgets need. The .moc include after it is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestHomeBoard)
#include "test_home_board.moc"
