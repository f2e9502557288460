/*
 * Checks a five-step setup guide from three sides: the progress read from the database, the
 * dialog's own buttons and stored settings, and its work alongside a real MainWindow. Tests of the
 * dialog alone hand it a GuideHost whose callbacks only record, so navigation can be checked
 * without a main window. Every test starts from a reset database, because the guide stores
 * settings that decide whether it shows itself again. The choice of page and the placement beside
 * the window are checked as plain functions, from tables of inputs and expected results.
 */
#include "support/test_support.h"

#include "main_window.h"
#include "ui/common/prompts.h"
#include "ui/first_run/setup_wizard.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QtTest>

using namespace ui;

namespace {

// The id is looked up by name because an ignored insert gives no new row id, so a name that is
// already stored can be passed again.
qint64 compound(const QString& name) {
    tvx_test::exec(QStringLiteral("INSERT OR IGNORE INTO peptides (name) VALUES (?)"), {name});
    return tvx_test::peptide_id(name);
}

// Strength is fixed at 30, so tests vary only the name, the amount left and the archived flag.
// compound() runs while the arguments are built, which puts the peptide row in place before the
// vial that refers to it.
void fridge_vial(const QString& name, double remaining, int archived = 0) {
    tvx_test::exec(QStringLiteral("INSERT INTO fridge_vials (peptide_id, original_strength_mg, remaining_mg, "
                                  "is_archived) VALUES (?, 30, ?, ?)"),
                   {compound(name), remaining, archived});
}

// A key that was never stored has to compare equal to an empty QString; the title bar test relies
// on that.
QString setting(const char* key) {
    return db::get_app_setting(QString::fromLatin1(key));
}

// A guide with a host that records what it was asked to do.
struct Host {
    // (top, sub) tab pairs in the order they were requested.
    QList<QPair<int, int>> navigations;
    QList<int> begun;
    int ended = 0;
    int shown = 0;
    // The callbacks capture this, so a Host must stay at its address and outlive the guide made
    // from it. Tests declare it before the guide for that reason.
    GuideHost make() {
        GuideHost host;
        host.navigate_to = [this](int top, int sub) { navigations.append({top, sub}); };
        host.begin_guided_setup = [this](int stage) { begun.append(stage); };
        host.end_guided_setup = [this] { ++ended; };
        host.show_window = [this] { ++shown; };
        return host;
    }
};

} // namespace

// Qt Test runs each private slot as a test, apart from the reserved names initTestCase and init. A
// slot whose name ends in _data supplies the rows for the test of the same name.
class TestSetupWizard : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { tvx_test::init_test_environment(); }
    // Runs before each test and again before each data row, so no row sees what the previous one
    // stored.
    void init() {
        tvx_test::reset_database();
        prompts::clear_shown();
    }

    void empty_database_shows_nothing_done() {
        Host host;
        SetupWizard guide(host.make());
        QCOMPARE(guide.windowTitle(), QStringLiteral("Tressvane Setup Wizard"));
        QCOMPARE(guide.sidebar_labels().size(), 5);
        QCOMPARE(guide.sidebar_labels().first()->text(), QStringLiteral("○  Add BAC Water"));
        for (QLabel* label : guide.sidebar_labels())
            QVERIFY(label->text().startsWith(QStringLiteral("○  ")));
        // Only the two ends of the summary are compared; the text between them is left open.
        QVERIFY(
            guide.finish_summary()->text().startsWith(QStringLiteral("Setup progress: 0 of 5 steps complete.\n\n")));
        QVERIFY(guide.finish_summary()->text().endsWith(
            QStringLiteral("You can finish the remaining steps now or continue using the application on your own.")));
        // This list counts from 0, so at(1) belongs to step 2, whereas page numbers give 0 to the
        // welcome page.
        QCOMPARE(guide.status_boxes().at(1)->text(),
                 QStringLiteral("○ Not complete — No injectables have been added yet."));
        // The guide was never shown here, so constructing it is enough to mark the flow as active.
        QCOMPARE(setting("getting_started_flow_active"), QStringLiteral("1"));
    }

    void progress_from_the_store_data() {
        QFETCH(QString, setup);
        QFETCH(QString, expected); // the five steps as 0/1
        // These strings must match the setup column below. One that matches no branch leaves the
        // database empty, which reads as 00000.
        if (setup == QLatin1String("empty bac water"))
            fridge_vial(QStringLiteral("Bacteriostatic Water"), 0.0);
        else if (setup == QLatin1String("acetic acid"))
            fridge_vial(QStringLiteral("Acetic Acid"), 10.0);
        else if (setup == QLatin1String("bac water"))
            fridge_vial(QStringLiteral("  BAC Water "), 30.0);
        else if (setup == QLatin1String("archived bac water"))
            fridge_vial(QStringLiteral("BAC Water"), 30.0, 1);
        else if (setup == QLatin1String("paused schedule")) {
            const qint64 person = db::add_person(QStringLiteral("Ann")).value(QStringLiteral("id")).toLongLong();
            tvx_test::add_test_schedule({{QStringLiteral("person_id"), person},
                                         {QStringLiteral("peptide_id"), compound(QStringLiteral("BPC-157"))},
                                         {QStringLiteral("is_active"), 0}});
        } else if (setup == QLatin1String("active schedule")) {
            const qint64 person = db::add_person(QStringLiteral("Ann")).value(QStringLiteral("id")).toLongLong();
            // No is_active is given, and the row expects step 5 to be done, so the helper's
            // default has to be an active schedule.
            tvx_test::add_test_schedule({{QStringLiteral("person_id"), person},
                                         {QStringLiteral("peptide_id"), compound(QStringLiteral("BPC-157"))}});
        } else if (setup == QLatin1String("empty freezer lot")) {
            db::add_freezer_vial(
                {{QStringLiteral("peptide_id"), compound(QStringLiteral("BPC-157"))}, {QStringLiteral("quantity"), 0}});
        } else if (setup == QLatin1String("injectable")) {
            db::add_injectable_medication({{QStringLiteral("name"), QStringLiteral("BPC-157")}});
        }
        const GuideProgress progress = read_guide_progress();
        // Joining the five answers into one string makes a failure show all the steps at once,
        // including one that was completed by mistake.
        QString got;
        for (int step = 1; step <= 5; ++step)
            got += progress.step(step) ? QLatin1Char('1') : QLatin1Char('0');
        QCOMPARE(got, expected);
    }
    void progress_from_the_store_data_data() {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("expected");
        // The leftmost digit is step 1, so 00010 means step 4 alone: an empty vial still counts as
        // being in the fridge but not as water at hand.
        QTest::newRow("bac water with 0 ml left") << "empty bac water"
                                                  << "00010";
        QTest::newRow("acetic acid never counts as water") << "acetic acid"
                                                           << "00010";
        // The stored name is "  BAC Water " with spaces around it, so this row also requires the
        // match to ignore them.
        QTest::newRow("only bac water completes steps 1 and 4") << "bac water"
                                                                << "10010";
        QTest::newRow("archived water counts for nothing") << "archived bac water"
                                                           << "00000";
        QTest::newRow("paused schedule") << "paused schedule"
                                         << "00000";
        QTest::newRow("active schedule") << "active schedule"
                                         << "00001";
        QTest::newRow("freezer lot of 0 vials") << "empty freezer lot"
                                                << "00000";
        // The vial and schedule rows also create a peptides row through compound(), yet their
        // second digit stays 0. Step 2 needs more than a bare name in that table.
        QTest::newRow("one injectable") << "injectable"
                                        << "01000";
    }

    void a_store_failure_counts_as_not_done_and_the_guide_opens() {
        fridge_vial(QStringLiteral("BAC Water"), 30.0);
        // Only the schedule query can fail now. Step 1 must still read as done, so one failing
        // query may not wipe out the other answers.
        tvx_test::exec(QStringLiteral("DROP TABLE schedules"));
        const GuideProgress progress = read_guide_progress();
        QVERIFY(progress.bac_water);
        QVERIFY(!progress.schedule);
        Host host;
        // The third argument says the guide opened by itself, the fourth is the start page. Step 5
        // could not be read, so it counts as undone and holds Next back.
        SetupWizard guide(host.make(), nullptr, true, 5);
        QCOMPARE(guide.current_index(), 5);
        QVERIFY(!guide.next_button()->isEnabled());
    }

    void next_waits_for_the_step_only_when_opened_automatically() {
        Host host;
        SetupWizard automatic(host.make(), nullptr, true, 2);
        QVERIFY(!automatic.next_button()->isEnabled());
        QCOMPARE(automatic.next_button()->toolTip(),
                 QStringLiteral("Complete this step first, or choose Skip for Now."));
        // The welcome page has no step to wait for, so Next is free even in automatic mode; Back
        // is off because no page comes before it.
        automatic.show_page(0);
        QVERIFY(automatic.next_button()->isEnabled());
        QVERIFY(!automatic.back_button()->isEnabled());

        SetupWizard on_demand(host.make(), nullptr, false, 0);
        // Pages run from 0 (welcome) through steps 1 to 5 to 6 (finish). The database is empty, so
        // no step is done on any of them. The loop ends on page 6, which is why the button then
        // reads Finish.
        for (int page = 0; page <= 6; ++page) {
            on_demand.show_page(page);
            QVERIFY(on_demand.next_button()->isEnabled());
            QVERIFY(on_demand.next_button()->toolTip().isEmpty());
        }
        QCOMPARE(on_demand.next_button()->text(), QStringLiteral("Finish"));
    }

    void start_index_is_clamped() {
        Host host;
        SetupWizard high(host.make(), nullptr, false, 9);
        QCOMPARE(high.current_index(), 6);
        SetupWizard low(host.make(), nullptr, false, -3);
        QCOMPARE(low.current_index(), 0);
    }

    void skip_and_finish_end_the_flow() {
        Host host;
        {
            // Skip closes the guide, and a closed guide may be destroyed once events run, so it
            // lives on the heap and result() is read straight after the click.
            QPointer<SetupWizard> guide = new SetupWizard(host.make(), nullptr, true, 2);
            guide->skip_button()->click();
            QCOMPARE(guide->result(), int(QDialog::Rejected));
        }
        QCOMPARE(setting("getting_started_seen"), QStringLiteral("1"));
        QCOMPARE(host.ended, 1);
        QVERIFY(!should_auto_show_getting_started());

        // Uses the same Host, so the count of ended flows goes on from 1 to 2.
        auto* finish = new SetupWizard(host.make(), nullptr, false, 6);
        finish->next_button()->click();
        QCOMPARE(host.ended, 2);
    }

    void closing_by_the_title_bar_stores_nothing_more() {
        Host host;
        auto* guide = new SetupWizard(host.make(), nullptr, true, 1);
        guide->show();
        guide->close();
        // Unlike Skip, closing leaves the seen flag unset and the flow active, so the guide will
        // offer itself again.
        QCOMPARE(setting("getting_started_seen"), QString());
        QVERIFY(should_auto_show_getting_started());
        QCOMPARE(setting("getting_started_flow_active"), QStringLiteral("1"));
        QCOMPARE(host.ended, 0);
    }

    void step_buttons_lead_to_their_screens() {
        QFETCH(int, step);
        QFETCH(int, button);
        QFETCH(int, top);
        QFETCH(int, sub);
        Host host;
        auto* guide = new SetupWizard(host.make(), nullptr, false, step);
        QPointer<SetupWizard> alive(guide);
        guide->show();
        guide->step_buttons(step).at(button)->click();
        QCOMPARE(host.begun, QList<int>{step});
        QCOMPARE(host.navigations, (QList<QPair<int, int>>{{top, sub}}));
        QCOMPARE(host.shown, 1);
        QCOMPARE(setting("getting_started_seen"), QStringLiteral("1"));
        // The guide stays open beside the window while the step is done there.
        QTest::qWait(0);
        // qWait(0) handles one round of pending events, deferred deletions included. A guide that
        // had asked to be deleted would be gone by now and the QPointer null.
        QVERIFY(!alive.isNull());
        QVERIFY(guide->isVisible());
        // The guide has no parent, so the test deletes it, while the Host its callbacks point to
        // still exists.
        delete guide;
    }
    void step_buttons_lead_to_their_screens_data() {
        QTest::addColumn<int>("step");
        QTest::addColumn<int>("button");
        QTest::addColumn<int>("top");
        QTest::addColumn<int>("sub");
        // Under top tab 2 the sub-tabs are 0 Inventory, 1 Freezer and 2 Fridge. Buttons count from
        // 0 within a page, so "4 Open Fridge" is button 1 of step 4 and leads to (2, 2).
        QTest::newRow("1 Open Inventory") << 1 << 0 << 2 << 0;
        QTest::newRow("1 Open Freezer") << 1 << 1 << 2 << 1;
        QTest::newRow("2 Open Inventory") << 2 << 0 << 2 << 0;
        QTest::newRow("3 Open Freezer") << 3 << 0 << 2 << 1;
        QTest::newRow("4 Open Freezer to Mix") << 4 << 0 << 2 << 1;
        QTest::newRow("4 Open Fridge") << 4 << 1 << 2 << 2;
        QTest::newRow("5 Open Schedule") << 5 << 0 << 3 << 1;
    }

    void open_freezer_then_a_freezer_vial_turns_the_open_guide_to_page_4() {
        tvx_test::complete_guide_steps_1_to_4();
        MainWindow window;
        window.show();
        window.open_setup_wizard(false, 3);
        const QPointer<SetupWizard> guide = window.findChild<SetupWizard*>();
        QVERIFY(guide);
        // A second request only raises the open guide.
        window.open_setup_wizard(false, 1);
        QCOMPARE(window.findChildren<SetupWizard*>().size(), 1);
        // The page asked for in the second request is dropped as well: the guide stays on 3
        // instead of turning to 1.
        QCOMPARE(guide->current_index(), 3);

        guide->step_buttons(3).at(0)->click(); // "Open Freezer"
        QCOMPARE(db::get_app_setting(QStringLiteral("getting_started_stage")), QStringLiteral("3"));
        QCOMPARE(window.main_tabs()->currentIndex(), 2);
        // Called directly in place of adding a vial on screen. Steps 1 to 3 are already done in
        // the database, so nothing holds the guide back from page 4.
        window.after_freezer_added();
        // The same guide, never closed and reopened, now shows the next step.
        QCOMPARE(window.findChildren<SetupWizard*>().size(), 1);
        QVERIFY(guide && guide->isVisible());
        QCOMPARE(guide->current_index(), 4);
    }

    // Water added from the library is step 1 half done: the guide stays at step 1.
    void the_flow_never_jumps_past_an_undone_step() {
        MainWindow window;
        window.show();
        window.open_setup_wizard(false, 1);
        const QPointer<SetupWizard> guide = window.findChild<SetupWizard*>();
        guide->step_buttons(1).at(0)->click(); // "Open Inventory"
        db::add_injectable_medication({{QStringLiteral("name"), QStringLiteral("BAC Water")}});
        window.after_library_inventory_added();
        QCOMPARE(guide->current_index(), 1);
        QCOMPARE(db::get_app_setting(QStringLiteral("getting_started_stage")), QStringLiteral("1"));
        // Where the water is stocked: the Freezer's add dialog.
        QCOMPARE(window.main_tabs()->currentIndex(), 2);
        QCOMPARE(window.workspace(2)->tabs()->currentIndex(), 1);
    }

    // Closed by the user, the guide is not brought back by the next step.
    void a_closed_guide_is_not_reopened() {
        MainWindow window;
        window.show();
        window.open_setup_wizard(false, 2);
        QPointer<SetupWizard> guide = window.findChild<SetupWizard*>();
        guide->step_buttons(2).at(0)->click();
        guide->close();
        // The guide is destroyed some time after close() returns, so this polls while events run
        // instead of checking once.
        QTRY_VERIFY(guide.isNull());
        db::add_injectable_medication({{QStringLiteral("name"), QStringLiteral("BPC-157")}});
        window.after_library_inventory_added();
        // A guide that fails to appear cannot be polled for, so a late reopening gets a short
        // while to happen before the check.
        QTest::qWait(20);
        QVERIFY(window.findChildren<SetupWizard*>().isEmpty());
    }

    void page_after_a_step_data() {
        QTest::addColumn<QString>("done"); // steps 1 to 5 as 0/1
        QTest::addColumn<int>("wanted");
        QTest::addColumn<int>("page");
        // The page is the first undone step before the wanted one, or the wanted page if there is
        // none. With 11010 and wanted 5, step 3 is the first gap, so the result is 3.
        QTest::newRow("all before done") << "11100" << 4 << 4;
        QTest::newRow("water not stocked") << "01000" << 3 << 1;
        QTest::newRow("freezer not recorded") << "11010" << 5 << 3;
        QTest::newRow("later steps do not matter") << "11000" << 3 << 3;
        QTest::newRow("finish waits for the schedule") << "11110" << 6 << 5;
        QTest::newRow("everything done") << "11111" << 6 << 6;
        QTest::newRow("the welcome page") << "00000" << 0 << 0;
    }
    void page_after_a_step() {
        QFETCH(QString, done);
        QFETCH(int, wanted);
        QFETCH(int, page);
        GuideProgress progress;
        // The order must follow the digits of the done column, since the position alone ties a
        // digit to its step.
        bool* steps[] = {&progress.bac_water, &progress.inventory, &progress.freezer, &progress.fridge,
                         &progress.schedule};
        for (int i = 0; i < 5; ++i)
            *steps[i] = done.at(i) == u'1';
        QCOMPARE(guide_page_after(progress, wanted), page);
    }

    void placed_beside_the_window_data() {
        QTest::addColumn<QRect>("window");
        QTest::addColumn<QRect>("screen");
        QTest::addColumn<QRect>("guide");
        QTest::addColumn<QPoint>("moved"); // where the window goes; (-1, -1): it stays
        const QSize size = GUIDE_SIZE;
        const QPoint stays(-1, -1);
        // The window ends at x = 1180 and the gap is 8, so the guide starts at 1188. The y
        // position follows the window's top edge.
        QTest::newRow("room on the right")
            << QRect(0, 0, 1180, 760) << QRect(0, 0, 1920, 1080) << QRect(QPoint(1188, 0), size) << stays;
        // The window reaches x = 1880, which leaves 40 on the right. The guide's right side ends 8
        // before the window's left edge at 700.
        QTest::newRow("room on the left only") << QRect(700, 40, 1180, 760) << QRect(0, 0, 1920, 1080)
                                               << QRect(QPoint(700 - 8 - size.width(), 40), size) << stays;
        // Each side has 370 - 8 = 362 free, too little for the guide. Moving the window to x = 0
        // opens 1920 - 1188 = 732 on the right. A GUIDE_SIZE narrow enough for 362 would turn this
        // row into another case.
        QTest::newRow("centred: the window moves over") << QRect(370, 100, 1180, 760) << QRect(0, 0, 1920, 1080)
                                                        << QRect(QPoint(1188, 100), size) << QPoint(0, 100);
        // Even with the window at x = 0 only 1400 - 1188 = 212 would be left, so moving it gains
        // nothing: it stays and the guide overlaps it.
        QTest::newRow("too narrow for both: the left edge")
            << QRect(110, 70, 1180, 760) << QRect(0, 0, 1400, 900) << QRect(QPoint(0, 70), size) << stays;
        // Starting at y = 300 the guide would run past the bottom at 900, so its top becomes 900
        // minus its height.
        QTest::newRow("low on the screen: moved up to fit") << QRect(110, 300, 1180, 760) << QRect(0, 0, 1400, 900)
                                                            << QRect(QPoint(0, 900 - size.height()), size) << stays;
        // The height is cut to the screen's 600 while the width is kept.
        QTest::newRow("a short screen: as tall as it is")
            << QRect(0, 0, 1000, 650) << QRect(0, 0, 1600, 600) << QRect(1008, 0, size.width(), 600) << stays;
    }
    void placed_beside_the_window() {
        QFETCH(QRect, window);
        QFETCH(QRect, screen);
        QFETCH(QRect, guide);
        QFETCH(QPoint, moved);
        const GuidePlacement place = place_beside(window, screen, GUIDE_SIZE);
        QCOMPARE(place.guide, guide);
        QCOMPARE(place.window_position.value_or(QPoint(-1, -1)), moved);
        // Holds for each row, including those where the guide has to cover part of the window.
        QVERIFY(screen.contains(place.guide));
    }
};

// Supplies main() with a QApplication, which the widgets need. The .moc include has to follow
// because the Q_OBJECT class is defined in this .cpp.
QTEST_MAIN(TestSetupWizard)
#include "test_setup_wizard.moc"
