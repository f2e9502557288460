/*
 * Drives the program's screens through the chores of ui/common and checks what a refresh leaves
 * behind. In the scroll cases a row's `fill` step writes to the store, shown_screen builds the
 * screen from it, refresh_screen drives the refresh, and the widgets found before and after are
 * compared. The memo, the question and the dialog are tested on small widgets of their own, where
 * the number of reads or refreshes can be counted. The cases share the store, the clock and the
 * recorded prompts, so init() and cleanup() have to bracket them. Data has to be in the store
 * before a screen is built, and prompt answers have to be set before the action that asks.
 */
#include "support/test_support.h"
#include "ui/home_test_fixture.h"
#include "ui/screen_fixture.h"

#include "clock.h"
#include "main_window.h"
#include "ui/common/prompts.h"
#include "ui/common/read_failure.h"
#include "ui/common/read_memo.h"
#include "ui/common/refresh_hold.h"
#include "ui/common/screen_recipes.h"
#include "ui/common/user_actions.h"
#include "ui/home/home_widget.h"
#include "ui/tools/calculator_saved.h"
#include "ui/tools/calculator_widget.h"

#include <QDialog>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>
#include <stdexcept>
#include <utility>

using namespace ui;
using namespace screen_test;

namespace {

// Serves as the `open` step of a row: it brings the saved tab to the front and returns that tab,
// so the scroll area is searched for in there and not in the whole calculator. The cast is not
// checked, so `screen` has to be a CalculatorWidget.
QWidget* saved_calculations(QWidget* screen) {
    auto* calculator = qobject_cast<CalculatorWidget*>(screen);
    calculator->tabs()->setCurrentWidget(calculator->saved_calcs());
    return calculator->saved_calcs();
}

// `count` of something, numbered from 0.
Step times(int count, const std::function<void(int)>& one) {
    // Both values are captured by copy, because the returned step is run after this call has
    // ended.
    return [count, one] {
        for (int i = 0; i < count; ++i)
            one(i);
    };
}

// The dose is fixed at 1 mg, which the Home row relies on: its change sets the stored amount to 2
// and then looks for "2 mg".
void schedule(const QString& peptide) {
    home_test::schedule(ann(), compound(peptide), 1, QStringLiteral("mg"), QStringLiteral("8:00 AM"));
}

void freezer_vial(const QString& peptide, double strength) {
    db::add_freezer_vial({{QStringLiteral("peptide_id"), compound(peptide)},
                          {QStringLiteral("strength_mg"), strength},
                          {QStringLiteral("quantity"), 3}});
}

void gear(const QString& name) {
    db::add_supply_item({{QStringLiteral("name"), name}, {QStringLiteral("category"), QStringLiteral("Other")}});
}

void calculation(const QString& result) {
    db::save_calc_log(QStringLiteral("Dose → Units"), QString(), QString(), result);
}

// The argument makes both the date and the weight differ: 0 gives today and 180.0, 29 gives the
// day 29 days back and 151.0. It takes a single int so that it can be handed to times() as it is.
void metric(int days_ago) {
    db::add_metric_entry({{QStringLiteral("person_id"), ann()},
                          {QStringLiteral("entry_date"), tvx::today().addDays(-days_ago).toString(Qt::ISODate)},
                          {QStringLiteral("weight"), 180.0 - days_ago}});
}

// The screen as the main window builds it, shown at a common size, its cards all built.
std::unique_ptr<QWidget> shown_screen(Screen which) {
    // The unique_ptr owns the screen and deletes it when the test function is left, also when a
    // failed check leaves it early.
    std::unique_ptr<QWidget> screen(MainWindow::create_screen(nullptr, which));
    screen->resize(1000, 560);
    screen->show();
    // QVERIFY returns without a value and so cannot be used in a function that returns one.
    // Failures come back as null instead, and the callers check the pointer.
    if (!QTest::qWaitForWindowExposed(screen.get()))
        return nullptr;
    // Home goes on building cards after it is shown. A widget list taken before they are done
    // would differ from a later one without a refresh having done anything. For the other screens
    // the cast gives null and the wait is skipped.
    auto* home = qobject_cast<HomeWidget*>(screen.get());
    if (home && !QTest::qWaitFor([home] { return home->cards_still_to_build() == 0; }))
        return nullptr;
    settle();
    return screen;
}

// A QPointer turns null when its widget is deleted, so a list taken before a refresh can tell
// afterwards which widgets did not survive it.
QList<QPointer<QWidget>> widgets_below(QWidget* root) {
    QList<QPointer<QWidget>> found;
    for (QWidget* widget : root->findChildren<QWidget*>())
        found.append(widget);
    return found;
}

// Counts the widgets deleted since the list was taken. A widget that was replaced by an equal one
// counts too, which a comparison of the list sizes alone would miss.
int gone(const QList<QPointer<QWidget>>& widgets) {
    return static_cast<int>(std::count_if(widgets.cbegin(), widgets.cend(), [](const auto& w) { return w.isNull(); }));
}

// A screen of one read, through the memo as every screen reads.
class MemoReader : public QWidget {
public:
    ReadMemo memo;
    // Handed to the memo at each refresh. A list that differs from the one of the last good read
    // makes the memo let the next read through.
    QVariantList keys;
    // Goes up only for refreshes that the memo let through, so it is the number the memo cases
    // compare.
    int reads = 0;
    Step during; // runs inside the read, after the memo let it through

    // Gives back what read_or_keep returns. The cases expect true for a read that worked and also
    // for one that was skipped, and false when the store failed.
    bool refresh() {
        return read_or_keep(this, memo, [this] {
            // The memo is asked inside the function given to read_or_keep, so a store that fails
            // at this question is handled like one that fails while reading.
            if (memo.unmoved(keys))
                return;
            // Counted before the read itself, so a read that throws further down is counted as
            // well.
            ++reads;
            db::get_people();
            // The exchange empties `during` before the step is called. It therefore runs in one
            // read only, even when it throws, and the next refresh reads undisturbed.
            if (during)
                std::exchange(during, nullptr)();
        });
    }
};

// A dialog of the shape run_dialog shows: built from a record and a parent.
class RecordDialog : public QDialog {
public:
    // The record's name is kept as the object name, so a test that finds the dialog as the active
    // modal window can tell that the record reached the constructor.
    RecordDialog(const db::Record& record, QWidget* parent) : QDialog(parent) {
        setObjectName(record.value(QStringLiteral("name")).toString());
    }
};

} // namespace

// Test columns store their values by metatype, so both types are declared here, outside the
// unnamed namespace and before the first addColumn or QFETCH that uses them.
Q_DECLARE_METATYPE(Screen)
Q_DECLARE_METATYPE(std::function<void(MemoReader*)>)

// The chores every screen leaves to one recipe of ui/common: keeping the
// scroll position, waiting while a dialog is open, skipping a read when the
// store and the day have not moved.
class TestScreenRecipes : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { tvx_test::init_test_environment(); }
    // QtTest calls init() before and cleanup() after each row of a data-driven test, not once per
    // function, so what one row stores is not meant for the next.
    void init() { start_case(); }
    void cleanup() { end_case(); }

    // --- Every screen ------------------------------------------------------------

    // Scrolled down, a refresh that reads what the screen shows changes no
    // widget; one that reads something new shows it where the reader was, also
    // once the new content's deferred layout and the old content's deletion ran.
    void scroll_position_survives_refreshes_data() {
        // `area` is the object name of the scroll area, or empty to take the first QScrollArea
        // found. `open` returns the part of the screen to search in. `fill` runs before the screen
        // is built and `change` between the two refreshes. `added` is a text that must be missing
        // before the change and present after it.
        QTest::addColumn<Screen>("which");
        QTest::addColumn<QString>("area");
        QTest::addColumn<Open>("open");
        QTest::addColumn<Step>("fill");
        QTest::addColumn<Step>("change");
        QTest::addColumn<QString>("added");

        // Pads the number to two digits: "P%1" with 3 gives "P03", and with 11 gives "P11".
        const auto numbered = [](const QString& pattern, int i) { return pattern.arg(i, 2, 10, QLatin1Char('0')); };
        // The change here adds no row. It rewrites the amount of the schedules that are already
        // shown, so the new text has to turn up on existing entries.
        QTest::newRow("Home") << Screen::Home << QStringLiteral("BoardScroll") << Open(itself)
                              << times(12, [&](int i) { schedule(numbered(QStringLiteral("P%1"), i)); })
                              << Step([] { tvx_test::exec(QStringLiteral("UPDATE schedules SET dose_amount = 2")); })
                              << QStringLiteral("💉 2 mg");
        QTest::newRow("Watchlist") << Screen::Watchlist << QStringLiteral("watchlist_scroll") << Open(itself)
                                   << times(20,
                                            [&](int i) { db::add_to_watchlist(numbered(QStringLiteral("W%1"), i)); })
                                   << Step([] { db::add_to_watchlist(QStringLiteral("Semax")); })
                                   << QStringLiteral("Semax");
        QTest::newRow("Injectables") << Screen::Injectables << QString() << Open(itself) << times(12, [&](int i) {
            db::add_injectable_medication({{QStringLiteral("name"), numbered(QStringLiteral("Item %1"), i)}});
        }) << Step([] {
            db::add_injectable_medication({{QStringLiteral("name"), QStringLiteral("Glutathione")}});
        }) << QStringLiteral("Glutathione");
        // The twelve vials share one peptide and differ in strength, from 5.0 to 16.0 mg. The
        // added one is of another peptide, so its name cannot be on the screen beforehand.
        QTest::newRow("Freezer") << Screen::Freezer << QString() << Open(itself)
                                 << times(12, [](int i) { freezer_vial(QStringLiteral("BPC-157"), 5.0 + i); })
                                 << Step([] { freezer_vial(QStringLiteral("TB-500"), 2.0); })
                                 << QStringLiteral("TB-500");
        QTest::newRow("Fridge") << Screen::Fridge << QStringLiteral("FridgeScroll") << Open(itself)
                                << times(12, [&](int i) { fridge_vial(numbered(QStringLiteral("Lot %1"), i)); })
                                << Step([] { fridge_vial(QStringLiteral("Lot Z")); }) << QStringLiteral("Lot Z");
        QTest::newRow("Room temp") << Screen::RoomTemp << QStringLiteral("RoomTempScroll") << Open(itself)
                                   << times(12, [&](int i) { room_item(numbered(QStringLiteral("Item %1"), i)); })
                                   << Step([] { room_item(QStringLiteral("Lipo Pen")); }) << QStringLiteral("Lipo Pen");
        QTest::newRow("Supplies") << Screen::Supplies << QStringLiteral("SuppliesScroll") << Open(itself)
                                  << times(12, [&](int i) { gear(numbered(QStringLiteral("Gear %1"), i)); })
                                  << Step([] { gear(QStringLiteral("Gauze")); }) << QStringLiteral("Gauze");
        // The fill gives "Draw 00 units" to "Draw 19 units", so 99 is new. The expected text
        // includes the arrow that the list puts before a result.
        QTest::newRow("Saved calculations")
            << Screen::Calculator << QString() << Open(saved_calculations)
            << times(20, [&](int i) { calculation(numbered(QStringLiteral("Draw %1 units"), i)); })
            << Step([] { calculation(QStringLiteral("Draw 99 units")); }) << QStringLiteral("→  Draw 99 units");
        QTest::newRow("Schedule board") << Screen::Cycles << QStringLiteral("ScheduleScroll") << Open(itself)
                                        << times(12, [&](int i) { schedule(numbered(QStringLiteral("P%1"), i)); })
                                        << Step([] { schedule(QStringLiteral("Zeta")); }) << QStringLiteral("Zeta");
        // The thirty entries only make the screen long. The change is a new person, which has to
        // appear although no entry was added.
        QTest::newRow("Metrics") << Screen::Metrics << QStringLiteral("MetricsScroll") << Open(itself)
                                 << times(30, metric) << Step([] { db::add_person(QStringLiteral("Bea")); })
                                 << QStringLiteral("Bea");
        QTest::newRow("History") << Screen::History << QStringLiteral("HistoryList") << Open(itself)
                                 << times(30, [](int) { dose_log(QStringLiteral("BPC-157")); })
                                 << Step([] { dose_log(QStringLiteral("TB-500")); }) << QStringLiteral("TB-500");
        QTest::newRow("Archived vials")
            << Screen::ArchivedVials << QStringLiteral("ArchiveScroll") << Open(itself)
            << times(12, [&](int i) { fridge_vial(numbered(QStringLiteral("Lot %1"), i), true); })
            << Step([] { fridge_vial(QStringLiteral("Lot Z"), true); }) << QStringLiteral("Lot Z");
    }

    // Two refreshes are compared: one with the store untouched, which must delete and add no
    // widget, and one after `change`, which must bring the new text. The scroll value is checked
    // after both.
    void scroll_position_survives_refreshes() {
        QFETCH(Screen, which);
        QFETCH(QString, area);
        QFETCH(Open, open);
        QFETCH(Step, fill);
        QFETCH(Step, change);
        QFETCH(QString, added);
        constexpr int POSITION = 300;

        // The store is filled first, so the screen has its full length from the start and the
        // first refresh finds nothing new.
        fill();
        const std::unique_ptr<QWidget> screen = shown_screen(which);
        QVERIFY(screen);
        QWidget* part = open(screen.get());
        settle();
        QAbstractScrollArea* scroll =
            area.isEmpty() ? part->findChild<QScrollArea*>() : part->findChild<QAbstractScrollArea*>(area);
        QVERIFY(scroll);
        QScrollBar* bar = scroll->verticalScrollBar();
        // The content has to be long enough to scroll beyond the tested position. Otherwise
        // setValue would be clamped to the maximum and the later comparisons would fail for a
        // reason that has nothing to do with refreshing.
        QVERIFY2(bar->maximum() > POSITION, qPrintable(QString::number(bar->maximum())));
        bar->setValue(POSITION);
        const auto shown = [&] { return tvx_test::texts(screen.get()).join(QLatin1Char('\n')); };
        // Without this check the last one could pass on a text that was there before the change.
        QVERIFY(!shown().contains(added));

        const QList<QPointer<QWidget>> before = widgets_below(screen.get());
        QVERIFY(refresh_screen(screen.get()));
        settle();
        // Both comparisons are needed: the first finds widgets that were deleted, the second finds
        // widgets that were added while the old ones stayed.
        QCOMPARE(gone(before), 0);
        QCOMPARE(widgets_below(screen.get()).size(), before.size());
        QCOMPARE(bar->value(), POSITION);

        change();
        QVERIFY(refresh_screen(screen.get()));
        // Checked before events run and again after settle(). A position that is right only after
        // the event loop has turned would show as a jump.
        QCOMPARE(bar->value(), POSITION);
        settle();
        QVERIFY2(shown().contains(added), qPrintable(shown()));
        QCOMPARE(bar->value(), POSITION);
    }

    // Each screen is marked by the recipes as it runs them. A screen without a
    // keeper replaces nothing on a refresh, and one without a memo reads nothing.
    void every_screen_uses_the_recipes_data() {
        QTest::addColumn<Screen>("which");
        // The three flags say which recipe marks a screen must carry after a refresh. A false
        // `keeper` or `memo` also selects a check of behaviour in the test body.
        QTest::addColumn<bool>("keeper");
        QTest::addColumn<bool>("hold");
        QTest::addColumn<bool>("memo");
        QTest::newRow("Home") << Screen::Home << true << true << true;
        // Its refresh rewrites the cards' status lines in place.
        QTest::newRow("Peptides catalogue") << Screen::PeptidesCatalog << false << true << true;
        // Program data: nothing to read, nothing to rebuild.
        QTest::newRow("Peptides by goal") << Screen::PeptidesByGoals << false << false << false;
        QTest::newRow("Watchlist") << Screen::Watchlist << true << true << true;
        QTest::newRow("Injectables") << Screen::Injectables << true << true << true;
        QTest::newRow("Freezer") << Screen::Freezer << true << true << true;
        QTest::newRow("Fridge") << Screen::Fridge << true << true << true;
        QTest::newRow("Room temp") << Screen::RoomTemp << true << true << true;
        QTest::newRow("Supplies") << Screen::Supplies << true << true << true;
        QTest::newRow("Calculator") << Screen::Calculator << true << true << true;
        QTest::newRow("Schedule board") << Screen::Cycles << true << true << true;
        QTest::newRow("Metrics") << Screen::Metrics << true << true << true;
        QTest::newRow("History") << Screen::History << true << true << true;
        QTest::newRow("Archived vials") << Screen::ArchivedVials << true << true << true;
        // Built once; its refresh sets the values of the backup card.
        QTest::newRow("Settings") << Screen::SettingsAbout << false << true << true;
    }

    void every_screen_uses_the_recipes() {
        QFETCH(Screen, which);
        QFETCH(bool, keeper);
        QFETCH(bool, hold);
        QFETCH(bool, memo);
        const std::unique_ptr<QWidget> screen = shown_screen(which);
        QVERIFY(screen);
        // The row expects the marks of the saved tab's list, so that tab is opened before the
        // refresh.
        if (which == Screen::Calculator)
            saved_calculations(screen.get());
        QVERIFY(refresh_screen(screen.get()));
        settle();
        if (keeper)
            QVERIFY(uses_recipe(screen.get(), Recipe::ScrollKeeper));
        if (hold)
            QVERIFY(uses_recipe(screen.get(), Recipe::RefreshHold));
        if (memo)
            QVERIFY(uses_recipe(screen.get(), Recipe::ReadMemo));
        // A plain widget, which has run none of them, is not taken for a screen that did.
        QWidget plain;
        QVERIFY(!uses_recipe(&plain, Recipe::ScrollKeeper) && !uses_recipe(&plain, Recipe::RefreshHold) &&
                !uses_recipe(&plain, Recipe::ReadMemo));

        if (!keeper) {
            const QList<QPointer<QWidget>> before = widgets_below(screen.get());
            // The writes give the refresh something new: stored peptide names for one kind of
            // screen and the number of backups to keep for another. Even then no widget may be
            // deleted.
            db::add_injectable_medication({{QStringLiteral("name"), QStringLiteral("BPC-157")}});
            db::add_to_watchlist(QStringLiteral("KPV"));
            db::set_auto_backup_keep(9);
            QVERIFY(refresh_screen(screen.get()));
            settle();
            QCOMPARE(gone(before), 0);
        }
        if (!memo) {
            // With the store failing, a screen that read from it would show the failure line on
            // itself or on one of its parts. Both are searched, and both must be empty.
            db::set_forced_failure(QStringLiteral("disk I/O error"));
            QVERIFY(refresh_screen(screen.get()));
            db::set_forced_failure(QString());
            QCOMPARE(read_failure_line(screen.get()), QString());
            for (QWidget* part : screen->findChildren<QWidget*>())
                QCOMPARE(read_failure_line(part), QString());
        }
    }

    // --- The memo ------------------------------------------------------------------

    void memo_data() {
        QTest::addColumn<std::function<void(MemoReader*)>>("act");
        QTest::addColumn<int>("reads");
        using Act = std::function<void(MemoReader*)>;
        QTest::newRow("the first refresh reads") << Act([](MemoReader* r) { QVERIFY(r->refresh()); }) << 1;
        // Three refreshes, one read: the second and third find the store, the day and the keys as
        // they were, and still return true.
        QTest::newRow("nothing moved: no read") << Act([](MemoReader* r) {
            r->refresh();
            QVERIFY(r->refresh());
            r->refresh();
        }) << 1;
        QTest::newRow("a change in the store") << Act([](MemoReader* r) {
            r->refresh();
            db::add_person(QStringLiteral("Bea"));
            r->refresh();
            r->refresh();
        }) << 2;
        // Written as plain SQL and not through a db:: function, so the memo has to notice a change
        // that no such function could have told it about.
        QTest::newRow("another program's change") << Act([](MemoReader* r) {
            r->refresh();
            tvx_test::exec(QStringLiteral("INSERT INTO people (name) VALUES ('Cleo')"));
            r->refresh();
        }) << 2;
        // One minute past midnight on 7 March is a new day and is read once more; the third
        // refresh finds the same day again. The case below is the counterpart: 23:59 on 6 March is
        // still the day the case started on.
        QTest::newRow("another day") << Act([](MemoReader* r) {
            r->refresh();
            tvx::pin_clock(QDateTime(QDate(2026, 3, 7), QTime(0, 1)));
            r->refresh();
            r->refresh();
        }) << 2;
        QTest::newRow("a later hour of the same day") << Act([](MemoReader* r) {
            r->refresh();
            tvx::pin_clock(QDateTime(QDate(2026, 3, 6), QTime(23, 59)));
            r->refresh();
        }) << 1;
        // Keys are compared by value. The third list is built anew but equals the second, so it
        // causes no read: one for "today", one for "tomorrow".
        QTest::newRow("another key of the screen's") << Act([](MemoReader* r) {
            r->keys = {QStringLiteral("today"), false};
            r->refresh();
            r->keys = {QStringLiteral("tomorrow"), false};
            r->refresh();
            r->keys = {QStringLiteral("tomorrow"), false};
            r->refresh();
        }) << 2;
        // The read that throws counts as the first. It must not be remembered as done, so the
        // second refresh reads again and the third is skipped, which makes 2.
        QTest::newRow("a read that failed is read again") << Act([](MemoReader* r) {
            r->during = [] { throw db::StoreError(QStringLiteral("database is locked")); };
            QVERIFY(!r->refresh());
            QVERIFY(r->refresh());
            r->refresh();
        }) << 2;
        // The failing refresh ends before the count goes up, so the 1 comes from the refresh after
        // the failure is lifted. That one must also take the failure line away.
        QTest::newRow("a store that cannot be asked") << Act([](MemoReader* r) {
            db::set_forced_failure(QStringLiteral("disk I/O error"));
            QVERIFY(!r->refresh());
            QCOMPARE(read_failure_line(r), READ_FAILURE_TEXT);
            db::set_forced_failure(QString());
            QVERIFY(r->refresh());
            QCOMPARE(read_failure_line(r), QString());
        }) << 1;
        // The memo has to remember the store as it was before the read began. If it took the state
        // afterwards, the person added halfway would count as seen and the second refresh would be
        // skipped.
        QTest::newRow("a change made while reading is read next time") << Act([](MemoReader* r) {
            r->during = [] { db::add_person(QStringLiteral("Bea")); };
            r->refresh();
            r->refresh();
            r->refresh();
        }) << 2;
        QTest::newRow("forgotten") << Act([](MemoReader* r) {
            r->refresh();
            r->memo.forget();
            r->refresh();
        }) << 2;
    }

    void memo() {
        QFETCH(std::function<void(MemoReader*)>, act);
        QFETCH(int, reads);
        MemoReader reader;
        reader.resize(800, 600);
        // A failed QVERIFY inside `act` returns from `act` alone. QtTest still records the
        // failure, and the checks below run as well.
        act(&reader);
        QCOMPARE(reader.reads, reads);
        QVERIFY(uses_recipe(&reader, Recipe::ReadMemo));
    }

    // --- The hold's actions ----------------------------------------------------------

    // A refresh asked for during the question waits, and has run once by the
    // time the action returns; the answer decides whether the store action runs.
    void ask_and_run_data() {
        QTest::addColumn<bool>("yes");
        QTest::addColumn<bool>("fails");
        // The kinds of prompt expected, in the order shown. The failing row ends with a warning
        // after the question.
        QTest::addColumn<QStringList>("kinds");
        QTest::newRow("yes") << true << false << QStringList{QStringLiteral("question")};
        QTest::newRow("no") << false << false << QStringList{QStringLiteral("question")};
        QTest::newRow("yes, and the action fails")
            << true << true << QStringList{QStringLiteral("question"), QStringLiteral("warning")};
    }

    void ask_and_run() {
        QFETCH(bool, yes);
        QFETCH(bool, fails);
        QFETCH(QStringList, kinds);
        QWidget screen;
        int refreshes = 0;
        bool waited = false;
        prompts::set_while_shown([&](const prompts::Shown& shown) {
            // The hook also runs for the warning of the failing row. The test on the kind limits
            // the request to the question, so exactly one refresh is waiting.
            if (shown.kind == QStringLiteral("question"))
                waited = postpone_refresh(&screen, [&refreshes] { ++refreshes; });
        });
        prompts::set_next_answer(yes);
        int ran = 0;
        // The `ui::` is needed: inside this class the plain name finds the test method and not the
        // function under test.
        const bool answered = ui::ask_and_run(&screen, QStringLiteral("Delete item?"), QStringLiteral("Delete it?"),
                                              QStringLiteral("Could not delete item"), [&] {
                                                  ++ran;
                                                  // The refresh still waits while the action runs.
                                                  QCOMPARE(refreshes, 0);
                                                  if (fails)
                                                      throw db::StoreError(QStringLiteral("disk full"));
                                              });
        QVERIFY(waited);
        QCOMPARE(refreshes, 1);
        QCOMPARE(postponed_refresh_count(), 0);
        // The result is the user's answer and not the outcome of the action, so the failing row
        // expects true as well.
        QCOMPARE(answered, yes);
        QCOMPARE(ran, yes ? 1 : 0);
        QStringList shown;
        for (const prompts::Shown& one : prompts::shown())
            shown << one.kind;
        QCOMPARE(shown, kinds);
        if (fails) {
            QCOMPARE(prompts::last_shown().title, QStringLiteral("Could not delete item"));
            QCOMPARE(prompts::last_shown().text, QStringLiteral("disk full"));
        }
    }

    void run_dialog_data() {
        QTest::addColumn<bool>("accept");
        QTest::newRow("accepted") << true;
        QTest::newRow("cancelled") << false;
    }

    void run_dialog() {
        QFETCH(bool, accept);
        QWidget screen;
        int refreshes = 0;
        QString shown_name;
        // run_dialog does not return until the dialog is closed, so the dialog has to be answered
        // from inside its event loop. The timer is set beforehand and fires once that loop runs.
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            shown_name = dialog->objectName();
            QVERIFY(postpone_refresh(&screen, [&refreshes] { ++refreshes; }));
            accept ? dialog->accept() : dialog->reject();
        });
        // Qualified with `ui::` for the same reason as ask_and_run. The result must be true for
        // accept() and false for reject().
        const bool accepted =
            ui::run_dialog<RecordDialog>({{QStringLiteral("name"), QStringLiteral("Gauze")}}, &screen);
        QCOMPARE(accepted, accept);
        QCOMPARE(shown_name, QStringLiteral("Gauze"));
        // The refresh postponed while the dialog was open has run by the time run_dialog returns,
        // with no further turn of the event loop in between.
        QCOMPARE(refreshes, 1);
        QVERIFY(!refresh_must_wait());
        QVERIFY(uses_recipe(&screen, Recipe::RefreshHold));
    }
};

// Supplies a main() with a QApplication, which widgets need. The moc include below is required
// because the Q_OBJECT class is defined in a .cpp.
QTEST_MAIN(TestScreenRecipes)
#include "test_screen_recipes.moc"
