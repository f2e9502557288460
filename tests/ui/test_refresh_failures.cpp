/*
 * Makes the store fail on purpose and checks that a screen then keeps what it showed, puts one
 * line at its bottom edge and opens no message box for a failed read. A bare Reader widget pins
 * the rules first; a data table then takes the main window's screens through one sequence of fill,
 * show, add, fail, refresh and recover, with expect_calm judging after each refresh path. The last
 * cases cover a write lock held by a second connection, the reminder tray and the getting-started
 * guide. Rows have to be stored before the forced failure is set, and it has to be lifted before
 * recovery can be checked.
 */
#include "support/test_support.h"
#include "support/ui_support.h"
#include "ui/home_test_fixture.h"
#include "ui/screen_fixture.h"

#include "clock.h"
#include "main_window.h"
#include "reminder_tray.h"
#include "ui/common/prompts.h"
#include "ui/common/read_failure.h"
#include "ui/first_run/setup_wizard.h"
#include "ui/home/dose_reminders.h"
#include "ui/home/home_widget.h"
#include "ui/tools/calculator_saved.h"
#include "ui/tools/calculator_widget.h"

#include <QCheckBox>
#include <QLabel>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QTimer>
#include <QtTest>

#include <cstdlib>
#include <functional>
#include <stdexcept>

using namespace ui;
using home_test::button;
using home_test::cards;
using home_test::insert_on;
using namespace screen_test;

namespace {

// Handed to the store as its forced error and expected again as the line's tooltip, so the
// comparison shows that the store's own text reached the screen.
const QString FAILURE = QStringLiteral("disk I/O error");

// Every text the screen shows (labels, and the lines cards paint), but its line.
QStringList shown_texts(QWidget* screen) {
    // The failure line is a text on the screen too; left in, a list taken during a failure would
    // differ from the one taken before it even when nothing else had changed.
    QStringList texts = tvx_test::texts(screen);
    texts.removeAll(READ_FAILURE_TEXT);
    return texts;
}

// Runs `step` as a slot would; the text of a std::exception that left it.
QString escaped_from(const Step& step) {
    // An empty result means that nothing was thrown. Only std::exception and what derives from it
    // are turned into text; anything else passes through to the caller.
    try {
        step();
    } catch (const std::exception& error) {
        return QString::fromUtf8(error.what());
    }
    return {};
}

// Picks the timer by its interval, 120000 ms, which is two minutes. Only direct children are
// searched, so a timer with the same interval deeper in the board is not taken for it; the result
// is null when none matches.
QTimer* two_minute_timer(HomeWidget* board) {
    for (QTimer* timer : board->findChildren<QTimer*>(Qt::FindDirectChildrenOnly)) {
        if (timer->interval() == 120000)
            return timer;
    }
    return nullptr;
}

// A screen that reads through the recipe, for the recipe's own rules.
class Reader : public QWidget {
public:
    // Counts the calls of the third argument to read_or_keep. The table below expects one call for
    // each read that failed and none for a read that worked.
    int forgotten = 0;
    bool read(const Step& step) {
        return read_or_keep(this, step, [this] { ++forgotten; });
    }
};

// Throws the store's own error type, while another row throws std::logic_error, so the recipe is
// tried with both.
void fail_with(const char* text) {
    throw db::StoreError(QString::fromUtf8(text));
}

} // namespace

// Test data columns are kept as QVariant, and QTest::addColumn and QFETCH accept a type only once
// it is known to the meta-type system.
Q_DECLARE_METATYPE(Screen)
Q_DECLARE_METATYPE(std::function<void(Reader*)>)

class TestRefreshFailures : public QObject {
    Q_OBJECT

    // What a screen shows while its reads fail: what it showed before, one calm
    // line on top of it at its bottom edge, and no message box.
    static void expect_calm(const QString& path, QWidget* screen, QWidget* host, const QStringList& before, bool reads,
                            const QString& escaped) {
        // QVERIFY and QCOMPARE return only from the function they stand in. A failure here ends
        // this helper and not the test, so callers ask QTest::currentTestFailed() before they go
        // on.
        QVERIFY2(escaped.isEmpty(), qPrintable(path + QStringLiteral(": escaped: ") + escaped));
        QCOMPARE(shown_texts(screen), before);
        QVERIFY2(prompts::shown().isEmpty(), qPrintable(path + QStringLiteral(": ") + prompts::last_shown().title));
        // A screen with fixed content has nothing that can fail, so it must show no line at all,
        // and the checks of the label below do not apply.
        if (!reads) {
            QVERIFY2(read_failure_line(host).isEmpty(), qPrintable(path));
            return;
        }
        QCOMPARE(read_failure_line(host), READ_FAILURE_TEXT);
        // The label is looked up on the host, which may be a widget inside the screen, while the
        // texts above were compared over the whole screen.
        QLabel* line = read_failure_label(host);
        QVERIFY2(line && line->isVisible(), qPrintable(path));
        QCOMPARE(line->toolTip(), FAILURE);
        QCOMPARE(line->accessibleName(), READ_FAILURE_TEXT);
        QCOMPARE(line->objectName(), QStringLiteral("ReadFailureLine"));
        // Inside the screen, at its bottom edge, above what it shows.
        QVERIFY2(host->rect().contains(line->geometry()), qPrintable(path));
        // QRect::bottom() is the last row inside the rectangle. For a host 650 high the line must
        // end between 638 and 649: the lower bound comes from here, the upper one from the
        // containment check above.
        QVERIFY2(line->geometry().bottom() >= host->height() - 12, qPrintable(path));
        // Keeps the line to a narrow strip; a label stretched over the screen would pass the
        // position checks but not this one.
        QVERIFY2(line->height() < 40, qPrintable(path));
        // childAt() gives the topmost visible child at a point, so this holds only while no other
        // widget of the host covers the middle of the line.
        QCOMPARE(host->childAt(line->geometry().center()), line);
    }

private Q_SLOTS:
    void initTestCase() { tvx_test::init_test_environment(); }
    // Qt Test calls init before each row of a data-driven case and cleanup after it, not once for
    // the whole function, so each row starts its own case.
    void init() { start_case(); }
    void cleanup() { end_case(); }

    // --- The recipe --------------------------------------------------------------

    void recipe_data() {
        // Each row is an action on a fresh Reader, followed by what must hold once it is over:
        // whether the line shows, its tooltip, and how many failures called the forget callback.
        QTest::addColumn<std::function<void(Reader*)>>("act");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<QString>("tooltip");
        QTest::addColumn<int>("forgotten");
        using Act = std::function<void(Reader*)>;
        QTest::newRow("a read that works")
            << Act([](Reader* r) { QVERIFY(r->read([] {})); }) << false << QString() << 0;
        QTest::newRow("a read that fails")
            << Act([](Reader* r) { QVERIFY(!r->read([] { fail_with("database is locked"); })); }) << true
            << QStringLiteral("database is locked") << 1;
        QTest::newRow("any std::exception")
            << Act([](Reader* r) { QVERIFY(!r->read([] { throw std::logic_error("bad row"); })); }) << true
            << QStringLiteral("bad row") << 1;
        // The first read fails and counts one; the second works, takes the line away and must not
        // call forget again, so the count stays at 1.
        QTest::newRow("the next read that works takes it away") << Act([](Reader* r) {
            r->read([] { fail_with("database is locked"); });
            QVERIFY(r->read([] {}));
        }) << false << QString() << 1;
        // Fail, work, fail: two failures give a count of 2, and the tooltip must be "second", not
        // the text left from the first time.
        QTest::newRow("a later failure brings it back with its own text") << Act([](Reader* r) {
            r->read([] { fail_with("first"); });
            r->read([] {});
            r->read([] { fail_with("second"); });
        }) << true << QStringLiteral("second") << 2;
        // The inner read catches the exception itself, so the outer step returns normally and the
        // outer read reports success. That success must not clear a failure that came up while it
        // was running, or the user would never see it.
        QTest::newRow("an inner failure outlives the outer read that went on")
            << Act([](Reader* r) { QVERIFY(r->read([r] { r->read([] { fail_with("inner"); }); })); }) << true
            << QStringLiteral("inner") << 1;
        // The reverse order: the inner success comes first and the outer step throws after it.
        // Only the outer read fails, so forget is called once and the line carries "outer".
        QTest::newRow("an outer failure shows after an inner read that worked") << Act([](Reader* r) {
            QVERIFY(!r->read([r] {
                r->read([] {});
                fail_with("outer");
            }));
        }) << true << QStringLiteral("outer") << 1;
        // Here the failure was shown before the outer read began, so the success does clear it.
        // Together with the inner failure above, this means a read must tell failures raised
        // during its own run from older ones.
        QTest::newRow("an outer read that works clears a failure shown before it") << Act([](Reader* r) {
            r->read([] { fail_with("before"); });
            r->read([r] { r->read([] {}); });
        }) << false << QString() << 1;
    }

    void recipe() {
        QFETCH(std::function<void(Reader*)>, act);
        QFETCH(bool, shown);
        QFETCH(QString, tooltip);
        QFETCH(int, forgotten);
        Reader reader;
        reader.resize(1000, 650);
        act(&reader);
        QCOMPARE(read_failure_line(&reader), shown ? READ_FAILURE_TEXT : QString());
        if (shown)
            QCOMPARE(read_failure_label(&reader)->toolTip(), tooltip);
        // Checked also when no line is shown: a row that recovers still has its earlier failure in
        // the count.
        QCOMPARE(reader.forgotten, forgotten);
    }

    void line_follows_the_screen_size() {
        Reader reader;
        reader.resize(1000, 650);
        reader.read([] { fail_with("database is locked"); });
        QLabel* line = read_failure_label(&reader);
        QVERIFY(line);
        reader.resize(1400, 900);
        QCoreApplication::sendPostedEvents(&reader, QEvent::Resize);
        // Qt holds back the resize event of a hidden widget until it is shown, so the line's new
        // place can be checked only once the window is exposed.
        reader.show();
        QVERIFY(QTest::qWaitForWindowExposed(&reader));
        QVERIFY(std::abs(line->geometry().center().x() - reader.width() / 2) <= 1);
        QVERIFY(line->geometry().bottom() >= reader.height() - 12);
        QVERIFY(line->geometry().bottom() < reader.height());
        // A screen built before the line and a widget it built since stay below it.
        auto* later = new QLabel(QStringLiteral("built later"), &reader);
        // Covers the whole reader, and as the younger sibling it is stacked above the line. The
        // failed read that follows has to raise the line again, or childAt() would find this
        // label.
        later->setGeometry(reader.rect());
        later->show();
        reader.read([] { fail_with("database is locked"); });
        QCOMPARE(reader.childAt(line->geometry().center()), line);
    }

    // --- Every screen, on every path that refreshes it -------------------------

    void screens_keep_what_they_show_data() {
        // The columns top and sub go to navigate_to, while which and open find the widget to look
        // at. The step fill runs before the window is built and add after the screen is shown; the
        // text in added must be missing before the failure and present after recovery.
        QTest::addColumn<Screen>("which");
        QTest::addColumn<int>("top");
        QTest::addColumn<int>("sub");
        QTest::addColumn<Step>("fill");
        QTest::addColumn<Step>("add");
        QTest::addColumn<QString>("added");
        QTest::addColumn<Open>("open");
        QTest::addColumn<bool>("reads");

        // Returns a step that runs later, inside the test function, so the strings are captured by
        // value. The person and the compound are also asked for only then, after init has started
        // the row's case.
        const auto schedule = [](const QString& peptide, const QString& time) {
            return [peptide, time] { home_test::schedule(ann(), compound(peptide), 250, QStringLiteral("mcg"), time); };
        };
        // One dose is there from the start and a second is added, so once the card action has
        // logged the first, the board must end at 1 / 2 completed.
        QTest::newRow("Home") << Screen::Home << 0 << -1
                              << Step(schedule(QStringLiteral("BPC-157"), QStringLiteral("8:00 AM")))
                              << Step(schedule(QStringLiteral("TB-500"), QStringLiteral("8:00 PM")))
                              << QStringLiteral("TB-500") << Open(itself) << true;
        // The sign of the new row is a mark and not a name, so nothing in the fill step may bring
        // up that mark already.
        QTest::newRow("Peptides catalogue")
            << Screen::PeptidesCatalog << 1 << 0 << Step([] { db::add_to_watchlist(QStringLiteral("KPV")); })
            << Step([] {
                   db::add_injectable_medication({{QStringLiteral("name"), QStringLiteral("BPC-157")}});
               })
            << QStringLiteral("✓ In Inventory") << Open(itself) << true;
        // Fixed content: nothing to read, nothing to say.
        QTest::newRow("Peptides by goal")
            << Screen::PeptidesByGoals << 1 << 1 << Step([] {}) << Step([] {}) << QString() << Open(itself) << false;
        QTest::newRow("Watchlist") << Screen::Watchlist << 1 << 2
                                   << Step([] { db::add_to_watchlist(QStringLiteral("KPV"), QStringLiteral("first")); })
                                   << Step([] { db::add_to_watchlist(QStringLiteral("Semax")); })
                                   << QStringLiteral("Semax") << Open(itself) << true;
        QTest::newRow("Injectables") << Screen::Injectables << 2 << 0 << Step([] {
            db::add_injectable_medication({{QStringLiteral("name"), QStringLiteral("Lipo C")}});
        }) << Step([] {
            db::add_injectable_medication({{QStringLiteral("name"), QStringLiteral("Glutathione")}});
        }) << QStringLiteral("Glutathione")
                                     << Open(itself) << true;
        QTest::newRow("Freezer") << Screen::Freezer << 2 << 1 << Step([] {
            db::add_freezer_vial({{QStringLiteral("peptide_id"), compound(QStringLiteral("BPC-157"))},
                                  {QStringLiteral("strength_mg"), 5.0},
                                  {QStringLiteral("quantity"), 3}});
        }) << Step([] {
            db::add_freezer_vial({{QStringLiteral("peptide_id"), compound(QStringLiteral("TB-500"))},
                                  {QStringLiteral("strength_mg"), 2.0},
                                  {QStringLiteral("quantity"), 4}});
        }) << QStringLiteral("TB-500")
                                 << Open(itself) << true;
        QTest::newRow("Fridge") << Screen::Fridge << 2 << 2 << Step([] { fridge_vial(QStringLiteral("Lot A")); })
                                << Step([] { fridge_vial(QStringLiteral("Lot B")); }) << QStringLiteral("Lot B")
                                << Open(itself) << true;
        QTest::newRow("Room temp") << Screen::RoomTemp << 2 << 3 << Step([] { room_item(QStringLiteral("B12 Drops")); })
                                   << Step([] { room_item(QStringLiteral("Lipo Pen")); }) << QStringLiteral("Lipo Pen")
                                   << Open(itself) << true;
        QTest::newRow("Supplies") << Screen::Supplies << 2 << 4 << Step([] {
            db::add_supply_item({{QStringLiteral("name"), QStringLiteral("Alcohol Wipes")},
                                 {QStringLiteral("category"), QStringLiteral("Other")}});
        }) << Step([] {
            db::add_supply_item({{QStringLiteral("name"), QStringLiteral("Gauze")},
                                 {QStringLiteral("category"), QStringLiteral("Other")}});
        }) << QStringLiteral("Gauze")
                                  << Open(itself) << true;
        QTest::newRow("Calculator, saved calculations") << Screen::Calculator << 3 << 0 << Step([] {
            db::save_calc_log(QStringLiteral("Dose → Units"), QString(), QString(), QStringLiteral("Draw 10 units"));
        }) << Step([] {
            db::save_calc_log(QStringLiteral("Dose → Units"), QString(), QString(), QStringLiteral("Draw 25 units"));
        }) << QStringLiteral("Draw 25 units") << Open([](QWidget* screen) -> QWidget* {
            // Selects the saved calculations and returns that inner widget as the host: the line
            // is expected there and not on the calculator itself, whose texts are still compared
            // as a whole.
            auto* calculator = qobject_cast<CalculatorWidget*>(screen);
            calculator->tabs()->setCurrentWidget(calculator->saved_calcs());
            return calculator->saved_calcs();
        }) << true;
        QTest::newRow("Schedule board") << Screen::Cycles << 3 << 1
                                        << Step(schedule(QStringLiteral("BPC-157"), QStringLiteral("8:00 AM")))
                                        << Step(schedule(QStringLiteral("TB-500"), QStringLiteral("8:00 PM")))
                                        << QStringLiteral("TB-500") << Open(itself) << true;
        // The row added later is a person and not a measurement, so recovery has to read the
        // people again too.
        QTest::newRow("Metrics") << Screen::Metrics << 3 << 2 << Step([] {
            db::add_metric_entry({{QStringLiteral("person_id"), ann()},
                                  {QStringLiteral("entry_date"), tvx::today_iso()},
                                  {QStringLiteral("weight"), 180.0}});
        }) << Step([] { db::add_person(QStringLiteral("Bea")); })
                                 << QStringLiteral("Bea") << Open(itself) << true;
        QTest::newRow("History") << Screen::History << 4 << 0 << Step([] { dose_log(QStringLiteral("BPC-157")); })
                                 << Step([] { dose_log(QStringLiteral("TB-500")); }) << QStringLiteral("TB-500")
                                 << Open(itself) << true;
        QTest::newRow("Archived vials") << Screen::ArchivedVials << 4 << 1
                                        << Step([] { fridge_vial(QStringLiteral("Lot A"), true); })
                                        << Step([] { fridge_vial(QStringLiteral("Lot Z"), true); })
                                        << QStringLiteral("Lot Z") << Open(itself) << true;
    }

    void screens_keep_what_they_show() {
        QFETCH(Screen, which);
        QFETCH(int, top);
        QFETCH(int, sub);
        QFETCH(Step, fill);
        QFETCH(Step, add);
        QFETCH(QString, added);
        QFETCH(Open, open);
        QFETCH(bool, reads);

        // Runs before the window exists, so the screens find these rows in their first read and
        // have something to keep.
        fill();
        MainWindow window;
        window.resize(MainWindow::MINIMUM_WIDTH, MainWindow::MINIMUM_HEIGHT);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        window.navigate_to(top, sub);
        QWidget* screen = window.screen(which);
        QWidget* host = open(screen);
        auto* home = qobject_cast<HomeWidget*>(screen);
        // The board can still have cards left to build after it is shown. A list of texts taken
        // too early would lack them, and their later arrival would look like a change made by a
        // failing refresh.
        if (home)
            QTRY_COMPARE(home->cards_still_to_build(), 0);
        settle();
        const QStringList before = shown_texts(screen);
        // With an empty list the later comparisons would also pass for a screen that never showed
        // anything.
        QVERIFY(!before.isEmpty());
        QVERIFY(read_failure_line(host).isEmpty());
        // If the text were there already, finding it after recovery would not prove that the
        // screen had read again.
        if (!added.isEmpty())
            QVERIFY(!before.join(QLatin1Char('\n')).contains(added));

        // Something new arrives before the store fails: the retry must read it.
        add();

        // Names and steps are collected first and run later in this order, with the store failing
        // throughout. The name goes into the failure message so that the broken path can be told
        // apart.
        QList<QPair<QString, Step>> paths;
        if (home) {
            // A dose action whose write worked, and whose refresh then fails.
            QCheckBox* taken = cards(*home).value(0)
                                   ? cards(*home).first()->findChild<QCheckBox*>(QStringLiteral("TakenCheck"))
                                   : nullptr;
            QVERIFY(taken);
            tvx_test::ModalDriver driver(tvx_test::ModalDriver::Others::Accept);
            // The handler runs while the success dialog is open, when the dose has already been
            // written. Setting the failure at this moment lets the write through and hits the
            // refresh that follows; set any earlier, it would stop the write itself.
            driver.expect<SuccessDialog>([](SuccessDialog* success) {
                db::set_forced_failure(FAILURE);
                success->accept();
            });
            const QString escaped = escaped_from([taken] { taken->setChecked(true); });
            settle();
            QCOMPARE(driver.shown().size(), 1);
            QCOMPARE(driver.shown().first().kind, QStringLiteral("SuccessDialog"));
            expect_calm(QStringLiteral("card action"), screen, host, before, reads, escaped);
            if (QTest::currentTestFailed())
                return;
            QTimer* timer = two_minute_timer(home);
            QVERIFY(timer);
            // Emits the timer's signal directly, so the board's slot runs without a wait of two
            // minutes.
            paths.append({QStringLiteral("timer"), [timer] { QMetaObject::invokeMethod(timer, "timeout"); }});
            for (const QString& text :
                 {QStringLiteral("Tomorrow"), QStringLiteral("Yesterday"), QStringLiteral("Today")})
                paths.append({text, [home, text] {
                                  // Each click asks for a day that cannot be read, and the texts
                                  // must stay those from before the first click. Today comes last
                                  // so that the recovery at the end can look for today's progress.
                                  QPushButton* mode = button<QPushButton>(home, text);
                                  QVERIFY(mode);
                                  mode->click();
                              }});
            // Switched on and then off again, so both changes of layout happen under the failure
            // and the board is back to cards for the checks after it.
            paths.append({QStringLiteral("compact view"), [home] { home->set_compact_view(true); }});
            paths.append({QStringLiteral("card view"), [home] { home->set_compact_view(false); }});
            paths.append({QStringLiteral("shown again"), [home] {
                              home->hide();
                              home->show();
                          }});
        }
        // For Home the failure is already set by the dialog handler above; for the other screens
        // this is where it begins.
        db::set_forced_failure(FAILURE);
        paths.append({QStringLiteral("refresh"), [screen] { QVERIFY(refresh_screen(screen)); }});
        paths.append({QStringLiteral("refresh_current_tab"), [&window, top] { window.refresh_current_tab(top); }});
        paths.append({QStringLiteral("navigate_to"), [&window, top, sub] { window.navigate_to(top, sub); }});
        paths.append({QStringLiteral("tab change"), [&window, top, sub] {
                          if (WorkspacePage* page = window.workspace(top)) {
                              // Setting the index that is already current changes nothing, so the
                              // step goes to a neighbor first: from sub 0 to 1 and back, from sub
                              // 2 to 0 and back to 2.
                              page->tabs()->setCurrentIndex(sub == 0 ? 1 : 0);
                              page->tabs()->setCurrentIndex(sub);
                          } else {
                              window.main_tabs()->setCurrentIndex(top == 0 ? 1 : 0);
                              window.main_tabs()->setCurrentIndex(top);
                          }
                      }});
        paths.append({QStringLiteral("window activation"), [&window] {
                          // Back from another window (a dialog of the action, another program).
                          if (!window.isActiveWindow()) {
                              window.activateWindow();
                              QVERIFY(QTest::qWaitForWindowActive(&window));
                          }
                          // A window that is already active gets no such event from Qt, so one is
                          // sent by hand and the path runs in either case.
                          QEvent activation(QEvent::ActivationChange);
                          QApplication::sendEvent(&window, &activation);
                      }});
        // Nothing recovers between two paths, so each starts from the state the one before it
        // left, as in a store that stays unreadable for a while.
        for (const auto& [path, step] : std::as_const(paths)) {
            const QString escaped = escaped_from(step);
            settle();
            expect_calm(path, screen, host, before, reads, escaped);
            if (QTest::currentTestFailed())
                return;
        }

        // The store answers again: the next refresh reads it, whatever was remembered.
        db::set_forced_failure(QString());
        window.refresh_current_tab(top);
        settle();
        QVERIFY(prompts::shown().isEmpty());
        QVERIFY(read_failure_line(host).isEmpty());
        if (!reads)
            return;
        // The label is hidden and not deleted, so it can still be looked up after the recovery.
        QVERIFY(read_failure_label(host)->isHidden());
        const QStringList after = shown_texts(screen);
        QVERIFY2(after.join(QLatin1Char('\n')).contains(added), qPrintable(after.join(QLatin1Char('\n'))));
        if (home) {
            // The dose the action logged shows as taken now.
            QCOMPARE(home_test::log_count(), 1);
            QCOMPARE(home->progress_line(), QStringLiteral("Today's Progress: 1 / 2 completed"));
        }
    }

    // --- Another program holds the file --------------------------------------------

    // It commits a row, then keeps the write lock: reads go on (they never take
    // it), a write waits out the busy timeout and says so in a box, and the
    // program keeps running.
    void another_program_holds_the_write_lock() {
        const qint64 person = home_test::person(QStringLiteral("Ann"));
        home_test::schedule(person, compound(QStringLiteral("BPC-157")), 250, QStringLiteral("mcg"),
                            QStringLiteral("8:00 AM"));
        const qint64 tb = compound(QStringLiteral("TB-500"));
        HomeWidget board;
        board.resize(MainWindow::MINIMUM_WIDTH, MainWindow::MINIMUM_HEIGHT);
        board.show();
        QVERIFY(QTest::qWaitForWindowExposed(&board));
        settle();

        const int old_timeout = db::busy_timeout_ms();
        // Limits the wait of the blocked write below to 200 ms. The old value is kept and put back
        // once the lock is gone.
        db::set_busy_timeout_ms(200);
        db::close_all_connections(); // opened afresh with the short timeout, as a new start would
        // Results are gathered here and compared only after the lock is released and the timeout
        // restored. A check that failed in between would return at once and leave the short
        // timeout to the cases that follow.
        QString tomorrow_title;
        QStringList tomorrow;
        QString line;
        QList<prompts::Shown> shown_meanwhile;
        bool box_cleared = false;
        QString line_after_timer;
        {
            db::Connection other(tvx_test::database_path());
            // Inserted before the transaction begins, so SQLite commits it on its own and the
            // board is able to read it.
            insert_on(other, QStringLiteral("schedules"),
                      {{QStringLiteral("person_id"), person},
                       {QStringLiteral("peptide_id"), tb},
                       {QStringLiteral("dose_amount"), 2.0},
                       {QStringLiteral("dose_unit"), QStringLiteral("mg")},
                       {QStringLiteral("frequency_days"), 1},
                       {QStringLiteral("next_dose_date"), tvx::today().addDays(1).toString(Qt::ISODate)},
                       {QStringLiteral("dose_time"), QStringLiteral("9:00 PM")},
                       {QStringLiteral("is_active"), 1}});
            // BEGIN IMMEDIATE takes SQLite's write lock at once instead of at the first write.
            // Others can still read, but a second writer has to wait.
            other.exec(QStringLiteral("BEGIN IMMEDIATE"));
            // Stays uncommitted and is rolled back below; the board must never show this name.
            other.exec(QStringLiteral("INSERT INTO people (name) VALUES ('Uncommitted')"));

            button<QPushButton>(&board, QStringLiteral("Tomorrow"))->click();
            settle();
            tomorrow_title = board.title_text();
            tomorrow = shown_texts(&board);
            line = read_failure_line(&board);
            shown_meanwhile = prompts::shown();

            // Ticking Taken writes: it waits for the lock, then says why it could not.
            QCheckBox* taken = nullptr;
            for (DoseCard* card : cards(board)) {
                // The compound's name is painted by the card, not held in a label, so the card is
                // found by its painted texts. If none matches, taken stays null and box_cleared
                // stays false, which fails the check at the end without leaving the block early.
                if (card->painted_texts().join(QLatin1Char('\n')).contains(QStringLiteral("TB-500")))
                    taken = card->findChild<QCheckBox*>(QStringLiteral("TakenCheck"));
            }
            if (taken) {
                taken->setChecked(true);
                settle();
                box_cleared = !taken->isChecked();
            }
            shown_meanwhile += prompts::shown();
            // The board's own timer goes on refreshing calmly.
            QMetaObject::invokeMethod(two_minute_timer(&board), "timeout");
            settle();
            line_after_timer = read_failure_line(&board);
            other.exec(QStringLiteral("ROLLBACK"));
        }
        db::set_busy_timeout_ms(old_timeout);
        db::close_all_connections();

        QCOMPARE(tomorrow_title, QStringLiteral("☀️ Tomorrow's Doses"));
        QVERIFY2(tomorrow.join(QLatin1Char('\n')).contains(QStringLiteral("TB-500")),
                 qPrintable(tomorrow.join(QLatin1Char('\n'))));
        QVERIFY(!tomorrow.join(QLatin1Char('\n')).contains(QStringLiteral("Uncommitted")));
        QCOMPARE(line, QString());
        QCOMPARE(line_after_timer, QString());
        // One box for everything collected up to the tick: none from the reads under the lock, one
        // from the write that was refused.
        QCOMPARE(shown_meanwhile.size(), 1);
        QCOMPARE(shown_meanwhile.first().kind, QStringLiteral("warning"));
        QCOMPARE(shown_meanwhile.first().title, QStringLiteral("Could not mark taken"));
        QVERIFY2(shown_meanwhile.first().text.startsWith(db::BUSY_MESSAGE), qPrintable(shown_meanwhile.first().text));
        QVERIFY(box_cleared);
        QCOMPARE(home_test::log_count(), 0);
    }

    // --- Tray and reminders ----------------------------------------------------------

    // No slot of theirs lets a store error out, and none opens a box: the plan
    // waits for the next look, which reads again.
    void tray_and_reminders_under_a_failing_store() {
        const qint64 person = home_test::person(QStringLiteral("Ann"));
        home_test::schedule(person, compound(QStringLiteral("BPC-157")), 250, QStringLiteral("mcg"),
                            QStringLiteral("8:00 PM"));
        MainWindow window;
        window.show();
        tvx::ReminderTray tray(&window, true);
        DoseReminderScheduler* scheduler = tray.scheduler();
        QVERIFY(scheduler);
        // The dose must be in the plan first, or the empty plan after the failure would prove
        // nothing.
        QCOMPARE(scheduler->plan().size(), 1);

        db::set_forced_failure(FAILURE);
        QString escaped;
        // The order matters for the window: it is closed before the tray is asked to open it and
        // to show Home, so those two start from a closed window.
        const QList<QPair<QString, Step>> handlers = {
            {QStringLiteral("replan"), [scheduler] { scheduler->replan(); }},
            {QStringLiteral("settings changed"), [scheduler] { scheduler->settings_changed(); }},
            {QStringLiteral("timer"), [scheduler] { QMetaObject::invokeMethod(scheduler->timer(), "timeout"); }},
            {QStringLiteral("board refreshed"),
             [&window] { qobject_cast<HomeWidget*>(window.screen(Screen::Home))->refresh(); }},
            {QStringLiteral("window closed"), [&window] { window.close(); }},
            {QStringLiteral("open"), [&tray] { tray.show_window(); }},
            {QStringLiteral("show home"), [&tray] { tray.show_home(); }},
            {QStringLiteral("message clicked"), [&tray] { Q_EMIT tray.icon()->messageClicked(); }},
        };
        for (const auto& [name, handler] : handlers) {
            escaped = escaped_from(handler);
            settle();
            QVERIFY2(escaped.isEmpty(), qPrintable(name + QStringLiteral(": ") + escaped));
            QVERIFY2(prompts::shown().isEmpty(), qPrintable(name + QStringLiteral(": ") + prompts::last_shown().title));
        }
        // The plan could not be read and is empty, but the timer must still run, since it is what
        // brings the next look without any action by the user.
        QVERIFY(scheduler->plan().isEmpty());
        QVERIFY(scheduler->timer()->isActive());
        QCOMPARE(read_failure_line(window.screen(Screen::Home)), READ_FAILURE_TEXT);

        db::set_forced_failure(QString());
        QMetaObject::invokeMethod(scheduler->timer(), "timeout");
        QCOMPARE(scheduler->plan().size(), 1);
    }

    // The getting-started guide reads each step on its own: a step that cannot
    // be read keeps what it showed, and the guide says why in its line.
    void guide_keeps_its_steps() {
        db::add_injectable_medication({{QStringLiteral("name"), QStringLiteral("Lipo C")}});
        GuideHost host;
        SetupWizard guide(host, nullptr, false, 2);
        guide.show();
        QVERIFY(QTest::qWaitForWindowExposed(&guide));
        // Joins the sidebar labels, the status boxes and the summary in that order, so the first
        // entries of the list are the sidebar's and indexes 1 and 2 below name the same steps as
        // sidebar_labels().
        const auto progress = [&guide] {
            QStringList texts;
            for (const QList<QLabel*>& labels : {guide.sidebar_labels(), guide.status_boxes()}) {
                for (const QLabel* label : labels)
                    texts << label->text();
            }
            return texts << guide.finish_summary()->text();
        };
        const QStringList before = progress();
        // The stored medication ticks the step at index 1, and with no vial yet the one at index 2
        // stays open. The guide so has both kinds of mark to keep during the failure.
        QVERIFY(before.at(1).startsWith(QStringLiteral("✓")));
        QVERIFY(before.at(2).startsWith(QStringLiteral("○")));

        db::set_forced_failure(FAILURE);
        QCOMPARE(escaped_from([&guide] { guide.show_page(3); }), QString());
        QCOMPARE(progress(), before);
        QCOMPARE(read_failure_line(&guide), READ_FAILURE_TEXT);
        QCOMPARE(read_failure_label(&guide)->toolTip(), FAILURE);
        // Clear of the buttons along the bottom.
        for (QPushButton* button : {guide.skip_button(), guide.back_button(), guide.next_button()})
            QVERIFY(!read_failure_label(&guide)->geometry().intersects(button->geometry()));
        QVERIFY(prompts::shown().isEmpty());

        db::set_forced_failure(QString());
        // Gives the open step a reason to change, so its tick after the next page change shows a
        // new read and not the mark kept from before.
        db::add_freezer_vial(
            {{QStringLiteral("peptide_id"), compound(QStringLiteral("BPC-157"))}, {QStringLiteral("quantity"), 2}});
        guide.show_page(3);
        QCOMPARE(read_failure_line(&guide), QString());
        QVERIFY(guide.sidebar_labels().at(1)->text().startsWith(QStringLiteral("✓")));
        QVERIFY(guide.sidebar_labels().at(2)->text().startsWith(QStringLiteral("✓")));
    }
};

// Supplies main() with an application object and runs the slots. The moc include belongs after it
// because a class with Q_OBJECT defined in a source file needs its generated code compiled into
// the same unit.
QTEST_MAIN(TestRefreshFailures)
#include "test_refresh_failures.moc"
