/*
 * Checks dose reminders from plan to tray. The planner, rules::plan_dose_reminders(), is fed
 * hand-made records. The scheduler then runs on a stored schedule, and the settings card and tray
 * are tested around it. Time comes from a pinned clock that starts at 07:00 on DAY. Tests move it
 * and call replan() instead of waiting for the scheduler's timer. Each test begins with a reset
 * database, so settings and reminded slots reach a second object within one test but not the next
 * test. Plans are compared as text lines made by shown().
 */
#include "support/test_support.h"

#include "clock.h"
#include "main_window.h"
#include "reminder_tray.h"
#include "rules/dose_reminders.h"
#include "ui/home/dose_reminders.h"
#include "ui/home/home_widget.h"
#include "ui/records/settings_about_widget.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QTimer>
#include <QtTest>

using namespace ui;

namespace {

// The reminder keys and stored JSON below spell this same date out as text, so a change here has
// to be made there too.
const QDate DAY(2026, 3, 10);

QDateTime at(int hour, int minute = 0, int second = 0) {
    return QDateTime(DAY, QTime(hour, minute, second));
}

// One slot as the planner takes it. A schedule with several times is given as several records
// sharing one id, and an active value of 0 stands for a paused schedule.
db::Record item(qint64 schedule, const QString& time, const QString& status = QStringLiteral("due"),
                const QString& person = QStringLiteral("Ana"), int active = 1) {
    return {{QStringLiteral("home_status"), status}, {QStringLiteral("id"), schedule},
            {QStringLiteral("person_name"), person}, {QStringLiteral("peptide_name"), QStringLiteral("BPC-157")},
            {QStringLiteral("dose_amount"), 250.0},  {QStringLiteral("dose_unit"), QStringLiteral("mcg")},
            {QStringLiteral("dose_time"), time},     {QStringLiteral("dose_times"), time},
            {QStringLiteral("is_active"), active}};
}

// "HH:mm text" per planned reminder, in order.
QStringList shown(const QList<rules::DoseReminder>& plan) {
    QStringList lines;
    // The time printed is when the reminder is shown, while the text names when the dose is due.
    // With a lead of 15 minutes a line reads "07:45 ... due 8:00 AM".
    for (const rules::DoseReminder& r : plan)
        lines.append(r.at.toString(QStringLiteral("HH:mm ")) + r.text);
    return lines;
}

// The text does not change with the lead time, so these two serve the rows with and without a
// lead.
const QString AT_8 = QStringLiteral("💉 Ana: BPC-157 250 mcg — due 8:00 AM");
const QString AT_20 = QStringLiteral("💉 Ana: BPC-157 250 mcg — due 8:00 PM");

qint64 person(const QString& name) {
    return db::add_person(name).value(QStringLiteral("id")).toLongLong();
}

// A daily schedule at 8:00 AM and 8:00 PM, due today.
qint64 twice_daily() {
    // Both times sit in one schedule, separated by a comma, and the board turns them into two
    // slots. Tests that expect a plan of two entries rely on this. The returned id is what
    // mark_schedule_taken() needs.
    return tvx_test::add_test_schedule(
        {{QStringLiteral("person_id"), person(QStringLiteral("Ana"))},
         {QStringLiteral("peptide_id"), tvx_test::peptide_id(QStringLiteral("BPC-157"))}},
        {{QStringLiteral("dose_time"), QStringLiteral("8:00 AM, 8:00 PM")},
         {QStringLiteral("next_dose_date"), DAY.toString(Qt::ISODate)}});
}

} // namespace

class TestDoseReminders : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { tvx_test::init_test_environment(); }
    // Qt Test runs this before each test function and again before each data row, so rows cannot
    // affect one another.
    void init() {
        tvx_test::reset_database();
        tvx::pin_clock(at(7));
    }
    // Runs after a failed test as well, so the moment a test pinned last does not outlive it.
    void cleanup() { tvx::pin_clock(QDateTime()); }

    void planning_data() {
        QTest::addColumn<db::Records>("items");
        QTest::addColumn<QDateTime>("watch_from");
        QTest::addColumn<int>("lead");
        QTest::addColumn<QStringList>("reminded");
        QTest::addColumn<QStringList>("expected");

        // The evening slot is put first on purpose: the expected morning-first order then proves
        // that the plan is sorted.
        const db::Records two{item(1, QStringLiteral("8:00 PM")), item(1, QStringLiteral("8:00 AM"))};
        QTest::newRow("multi-time slots, by time")
            << two << at(7) << 0 << QStringList{} << QStringList{"08:00 " + AT_8, "20:00 " + AT_20};
        // Both records belong to schedule 1, so the taken status has to drop its own slot and not
        // the whole schedule.
        QTest::newRow("a slot taken early is not reminded")
            << db::Records{item(1, QStringLiteral("08:00"), QStringLiteral("taken")),
                           item(1, QStringLiteral("8:00 PM"))}
            << at(7) << 0 << QStringList{} << QStringList{"20:00 " + AT_20};
        // The status is still "due" here, which leaves is_active as the one thing that keeps the
        // slot out.
        QTest::newRow("paused schedule") << db::Records{item(1, QStringLiteral("8:00 AM"), QStringLiteral("due"),
                                                             QStringLiteral("Ana"), 0)}
                                         << at(7) << 0 << QStringList{} << QStringList{};
        QTest::newRow("washout day") << db::Records{item(1, QStringLiteral("8:00 AM"), QStringLiteral("washout"))}
                                     << at(7) << 0 << QStringList{} << QStringList{};
        QTest::newRow("lead time") << two << at(7) << 15 << QStringList{}
                                   << QStringList{"07:45 " + AT_8, "19:45 " + AT_20};
        // 8:00 less 10 minutes is 07:50, before the start at 07:55, but the dose itself is still
        // ahead. The reminder is moved to 07:55 instead of being dropped. The evening one stays at
        // 20:00 less 10, 19:50.
        QTest::newRow("lead reaching back before the start shows it at once")
            << two << at(7, 55) << 10 << QStringList{} << QStringList{"07:55 " + AT_8, "19:50 " + AT_20};
        // Unlike the row above, the dose time itself lies before the start (8:00 against 8:30), so
        // the slot is left out and not moved.
        QTest::newRow("a slot whose time had passed at start")
            << two << at(8, 30) << 0 << QStringList{} << QStringList{"20:00 " + AT_20};
        // A key is date, schedule id and time, joined by bars. The time is in 24-hour form even
        // though the record says "8:00 AM", so the spelling of a time does not matter for a match.
        QTest::newRow("a slot reminded already")
            << two << at(7) << 0 << QStringList{QStringLiteral("2026-03-10|1|08:00")} << QStringList{"20:00 " + AT_20};
        QTest::newRow("no time: once at 09:00")
            << db::Records{item(2, QString())} << at(7) << 0 << QStringList{}
            << QStringList{QStringLiteral("09:00 💉 Ana: BPC-157 250 mcg — due today")};
        QTest::newRow("no time, started after 09:00")
            << db::Records{item(2, QString())} << at(9, 1) << 0 << QStringList{} << QStringList{};
        // The slot falls back to 09:00, but the text keeps the stored word so the user still sees
        // "due Morning".
        QTest::newRow("a time it cannot read counts as none")
            << db::Records{item(2, QStringLiteral("Morning"))} << at(7) << 0 << QStringList{}
            << QStringList{QStringLiteral("09:00 💉 Ana: BPC-157 250 mcg — due Morning")};
        // Both slots land on 09:00 of the same schedule, so a key built from that time would be
        // the same for both. The key uses the stored word in lower case instead, and marking
        // "morning" leaves Evening in the plan.
        QTest::newRow("two slots without a readable time")
            << db::Records{item(2, QStringLiteral("Morning")), item(2, QStringLiteral("Evening"))} << at(7) << 0
            << QStringList{QStringLiteral("2026-03-10|2|morning")}
            << QStringList{QStringLiteral("09:00 💉 Ana: BPC-157 250 mcg — due Evening")};
        QTest::newRow("several people") << db::Records{item(3, QStringLiteral("9:30 AM"), QStringLiteral("due"),
                                                            QStringLiteral("Ben")),
                                                       item(1, QStringLiteral("8:00 AM"))}
                                        << at(7) << 0 << QStringList{}
                                        << QStringList{"08:00 " + AT_8,
                                                       QStringLiteral("09:30 💉 Ben: BPC-157 250 mcg — due 9:30 AM")};
    }
    void planning() {
        QFETCH(db::Records, items);
        QFETCH(QDateTime, watch_from);
        QFETCH(int, lead);
        QFETCH(QStringList, reminded);
        QFETCH(QStringList, expected);
        // The planner takes the day, lead, start and finished keys as arguments, so these rows
        // need no pinned clock and no stored settings.
        const QSet<QString> done(reminded.cbegin(), reminded.cend());
        QCOMPARE(shown(rules::plan_dose_reminders(items, DAY, lead, watch_from, done)), expected);
    }

    void settings_defaults_and_bad_values() {
        QVERIFY(rules::dose_reminders_enabled());
        QCOMPARE(rules::dose_reminder_lead_minutes(), 0);
        db::set_app_setting(rules::DOSE_REMINDERS_SETTING, QStringLiteral("0"));
        db::set_app_setting(rules::DOSE_REMINDER_LEAD_SETTING, QStringLiteral("15"));
        QVERIFY(!rules::dose_reminders_enabled());
        QCOMPARE(rules::dose_reminder_lead_minutes(), 15);
        // A lead of 7 is stored but not accepted. It reads as 0, neither as the 15 set before nor
        // as a nearby value.
        db::set_app_setting(rules::DOSE_REMINDER_LEAD_SETTING, QStringLiteral("7"));
        QCOMPARE(rules::dose_reminder_lead_minutes(), 0);
    }

    // What a run reminded is kept for its day only; a stored value that is
    // not ours reads as nothing reminded (never as a lost reminder).
    void sent_reminders_are_kept_for_their_day_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QStringList>("read");
        QTest::newRow("that day") << QStringLiteral(R"({"day":"2026-03-10","keys":["2026-03-10|1|08:00"]})")
                                  << QStringList{QStringLiteral("2026-03-10|1|08:00")};
        QTest::newRow("the day before") << QStringLiteral(R"({"day":"2026-03-09","keys":["2026-03-09|1|08:00"]})")
                                        << QStringList{};
        // A bare key, valid as an entry of the list but not as the stored value.
        QTest::newRow("not JSON") << QStringLiteral("2026-03-10|1|08:00") << QStringList{};
        // This one parses and has the right day, so the type of "keys" alone has to be caught.
        QTest::newRow("keys not a list") << QStringLiteral(R"({"day":"2026-03-10","keys":"x"})") << QStringList{};
    }
    void sent_reminders_are_kept_for_their_day() {
        QFETCH(QString, stored);
        QFETCH(QStringList, read);
        db::set_app_setting(rules::DOSE_REMINDERS_SENT_SETTING, stored);
        QCOMPARE(rules::sent_dose_reminders(DAY), QSet<QString>(read.cbegin(), read.cend()));
    }

    // A restart the same day leaves the slots reminded already quiet.
    void scheduler_remembers_across_a_restart() {
        twice_daily();
        db::set_app_setting(rules::DOSE_REMINDER_LEAD_SETTING, QStringLiteral("15"));
        // Exactly 8:00 less the lead of 15 minutes. A reminder whose moment equals the current
        // time counts as due.
        tvx::pin_clock(at(7, 45));
        {
            DoseReminderScheduler first;
            // The spy has to be in place before start(), which emits for a due slot within the
            // call.
            QSignalSpy spy(&first, &DoseReminderScheduler::reminder_due);
            first.start();
            QCOMPARE(spy.count(), 1);
        }
        // Still inside the lead window of the 8:00 dose. Without the stored keys the second
        // scheduler would show that slot at once, as in the planning row that starts at 07:55. The
        // first scheduler is already destroyed, so only the database can carry the memory over.
        tvx::pin_clock(at(7, 50));
        DoseReminderScheduler again;
        QSignalSpy spy(&again, &DoseReminderScheduler::reminder_due);
        again.start();
        QCOMPARE(spy.count(), 0);
        QCOMPARE(shown(again.plan()), (QStringList{"19:45 " + AT_20}));
    }

    // The scheduler on the stored board: shows each slot once, follows dose
    // actions and starts the next day at midnight.
    void scheduler_follows_the_day() {
        const qint64 schedule = twice_daily();
        DoseReminderScheduler scheduler;
        QSignalSpy spy(&scheduler, &DoseReminderScheduler::reminder_due);
        scheduler.start();
        QCOMPARE(spy.count(), 0);
        QCOMPARE(shown(scheduler.plan()), (QStringList{"08:00 " + AT_8, "20:00 " + AT_20}));
        // The timer waits for the first reminder, but never longer than the cap.
        QVERIFY(scheduler.timer()->isActive());
        // At 07:00 the first slot is an hour away and the cap wins. Two minutes are left in the
        // next check and there the cap must not win, so MAX_WAIT_MS has to lie between two minutes
        // and an hour.
        QCOMPARE(scheduler.timer()->interval(), DoseReminderScheduler::MAX_WAIT_MS);

        tvx::pin_clock(at(7, 58));
        scheduler.replan();
        QCOMPARE(scheduler.timer()->interval(), 2 * 60 * 1000);

        // Five seconds late, as with a timer that fires after its moment. The slot still counts
        // because it lies after watch_from(), which start() set at 07:00.
        tvx::pin_clock(at(8, 0, 5));
        scheduler.replan();
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).value<rules::DoseReminder>().text, AT_8);
        scheduler.replan();
        QCOMPARE(spy.count(), 1); // once per slot

        // The evening slot taken early: nothing left to remind today.
        db::mark_schedule_taken(schedule, DAY.toString(Qt::ISODate), QStringLiteral("test"), QStringLiteral("8:00 PM"));
        scheduler.replan();
        QVERIFY(scheduler.plan().isEmpty());
        tvx::pin_clock(at(20, 1));
        scheduler.replan();
        QCOMPARE(spy.count(), 1);

        // Midnight: a new day with its own slots (the morning one is still open,
        // so the schedule is due again), watched from midnight.
        tvx::pin_clock(QDateTime(DAY.addDays(1), QTime(0, 0, 1)));
        scheduler.replan();
        // The clock reads 00:00:01, yet the watch begins at 00:00 sharp, so a replan that comes a
        // little after midnight skips nothing in between.
        QCOMPARE(scheduler.watch_from(), QDateTime(DAY.addDays(1), QTime(0, 0)));
        QVERIFY(scheduler.reminded().isEmpty());
        QCOMPARE(shown(scheduler.plan()), (QStringList{"08:00 " + AT_8, "20:00 " + AT_20}));
    }

    void scheduler_follows_the_settings() {
        twice_daily();
        db::set_app_setting(rules::DOSE_REMINDER_LEAD_SETTING, QStringLiteral("30"));
        DoseReminderScheduler scheduler;
        QSignalSpy spy(&scheduler, &DoseReminderScheduler::reminder_due);
        scheduler.start();
        QCOMPARE(shown(scheduler.plan()), (QStringList{"07:30 " + AT_8, "19:30 " + AT_20}));

        db::set_app_setting(rules::DOSE_REMINDERS_SETTING, QStringLiteral("0"));
        scheduler.settings_changed();
        QVERIFY(scheduler.plan().isEmpty());
        // 8:00 goes by while reminders are off, and the replan must stay silent about it.
        tvx::pin_clock(at(8, 10));
        scheduler.replan();
        QCOMPARE(spy.count(), 0);

        // Turned on again after 8:00: the morning slot stays quiet.
        db::set_app_setting(rules::DOSE_REMINDERS_SETTING, QStringLiteral("1"));
        scheduler.settings_changed();
        // Turning reminders on moves the start of the watch to the current moment. With the old
        // start of 07:00 the missed morning slot would be emitted now.
        QCOMPARE(scheduler.watch_from(), at(8, 10));
        QCOMPARE(spy.count(), 0);
        QCOMPARE(shown(scheduler.plan()), (QStringList{"19:30 " + AT_20}));
    }

    void settings_card_stores_the_choices() {
        SettingsAboutWidget settings;
        QSignalSpy changed(&settings, &SettingsAboutWidget::reminder_settings_changed);
        QVERIFY(settings.reminders_box()->isChecked());
        QCOMPARE(settings.reminder_lead_box()->currentText(), QStringLiteral("0"));
        QCOMPARE(settings.reminder_lead_box()->count(), 5);

        // Picking an entry stores it at once, with no separate save step.
        settings.reminder_lead_box()->setCurrentIndex(settings.reminder_lead_box()->findText(QStringLiteral("15")));
        QCOMPARE(db::get_app_setting(rules::DOSE_REMINDER_LEAD_SETTING), QStringLiteral("15"));
        settings.reminders_box()->setChecked(false);
        QCOMPARE(db::get_app_setting(rules::DOSE_REMINDERS_SETTING), QStringLiteral("0"));
        QVERIFY(!settings.reminder_lead_box()->isEnabled());
        // One signal for the lead and one for the check box. Disabling the lead box as a side
        // effect adds none.
        QCOMPARE(changed.count(), 2);

        // A second card shows that the choices come back from the database and not from the first
        // widget.
        SettingsAboutWidget again;
        QVERIFY(!again.reminders_box()->isChecked());
        QCOMPARE(again.reminder_lead_box()->currentText(), QStringLiteral("15"));
    }

    void closing_keeps_running_in_the_tray() {
        MainWindow window;
        window.show();
        tvx::ReminderTray tray(&window, true);
        QVERIFY(tray.menu());
        QCOMPARE(tray.open_action()->text(), QStringLiteral("Open Tressvane"));
        QCOMPARE(tray.quit_action()->text(), QStringLiteral("Quit"));

        // close() returns false because the close is refused. The window is hidden instead, and
        // Qt's quit-on-last-window setting has to be off or the program could end with it.
        QVERIFY(!window.close());
        QVERIFY(window.isHidden());
        QVERIFY(!QApplication::quitOnLastWindowClosed());
        QVERIFY(tray.last_message().contains(QStringLiteral("keeps running in the tray")));
        tray.show_window();
        QVERIFY(window.isVisible());

        // Said once, also in a later run.
        const QString first = tray.last_message();
        // Leaves the Home tab first, so that index 0 afterwards is the work of show_home().
        window.navigate_to(4, 2);
        QVERIFY(!window.close());
        tray.show_home();
        QCOMPARE(window.main_tabs()->currentIndex(), 0);
        QCOMPARE(db::get_app_setting(tvx::ReminderTray::CLOSE_NOTICE_SETTING), QStringLiteral("1"));
        QCOMPARE(tray.last_message(), first);

        // Reminders off: closing closes.
        db::set_app_setting(rules::DOSE_REMINDERS_SETTING, QStringLiteral("0"));
        // The setting was written straight to the database and nobody was told, so the tray has to
        // look it up when asked.
        QVERIFY(!tray.keeps_running_on_close());
        QVERIFY(window.close());
        QVERIFY(QApplication::quitOnLastWindowClosed());
    }

    // The tray builds no screen but Home; the Settings screen, opened later,
    // still reaches the plan.
    void settings_built_later_reach_the_plan() {
        twice_daily();
        MainWindow window;
        tvx::ReminderTray tray(&window, true);
        // screen_if_built() only looks, whereas screen() below creates the screen. The tray
        // therefore has to connect to a settings screen that appears after it.
        QVERIFY(!window.screen_if_built(Screen::SettingsAbout));
        QCOMPARE(tray.scheduler()->plan().size(), 2);

        auto* settings = qobject_cast<SettingsAboutWidget*>(window.screen(Screen::SettingsAbout));
        QVERIFY(settings);
        settings->reminders_box()->setChecked(false);
        // Retried while events are processed, since the plan may follow the check box a little
        // later and not within the click.
        QTRY_VERIFY(tray.scheduler()->plan().isEmpty());
        settings->reminders_box()->setChecked(true);
        QTRY_COMPARE(tray.scheduler()->plan().size(), 2);
    }

    void without_a_tray_nothing_is_planned() {
        MainWindow window;
        tvx::ReminderTray tray(&window, false);
        // With false as the second argument there is neither icon nor scheduler, so closing the
        // window must not hide it: nothing would be left to bring it back.
        QVERIFY(!tray.icon());
        QVERIFY(!tray.scheduler());
        QVERIFY(!tray.keeps_running_on_close());
    }

    // A dose action refreshes the board, and the plan follows it.
    void home_refresh_replans() {
        const qint64 schedule = twice_daily();
        MainWindow window;
        tvx::ReminderTray tray(&window, true);
        QCOMPARE(tray.scheduler()->plan().size(), 2);
        // Written directly to the database, so the plan cannot know of it until the refresh of
        // Home below passes it on.
        db::mark_schedule_taken(schedule, DAY.toString(Qt::ISODate), QStringLiteral("test"), QStringLiteral("8:00 AM"));
        auto* home = qobject_cast<HomeWidget*>(window.screen(Screen::Home));
        QVERIFY(home);
        home->refresh();
        QTRY_COMPARE(shown(tray.scheduler()->plan()), (QStringList{"20:00 " + AT_20}));

        // A reminder coming due goes to the tray, and a click on it opens Home.
        tvx::pin_clock(at(20));
        tray.scheduler()->replan();
        QCOMPARE(tray.last_title(), QStringLiteral("Dose reminder"));
        QCOMPARE(tray.last_message(), AT_20);
        window.navigate_to(4, 2);
        // Emitted by hand in place of a real click on the balloon. The window was moved off Home
        // just before, so index 0 proves the jump.
        Q_EMIT tray.icon()->messageClicked();
        QCOMPARE(window.main_tabs()->currentIndex(), 0);
    }
};

// The class with Q_OBJECT is declared in this .cpp, so the moc output has to be included after it
// or the build fails to link.
QTEST_MAIN(TestDoseReminders)
#include "test_dose_reminders.moc"
