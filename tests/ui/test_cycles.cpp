/*
 * Checks the cycles board, a grid with people as columns and peptides as rows, whose cells hold
 * one card per schedule. Tests put rows in a reset database, build the board, press its buttons
 * and read back the visible texts, the counters and the stored rows. Two things shape the helpers:
 * rows are built in stages, so cell() finishes the build first, and replaced cards are deleted
 * later, so settle() must run before cards are searched or tested for survival. Modal editors are
 * operated from timers queued before the click that opens them.
 */
#include "support/test_support.h"
#include "support/ui_support.h"

#include "clock.h"
#include "ui/common/staged_build.h"
#include "ui/tools/cycles_widget.h"
#include "ui/common/summary_card.h"
#include "ui/common/prompts.h"
#include "ui/tools/schedule_dialog.h"

#include <QGridLayout>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>

using namespace ui;

using namespace db;
using tvx_test::peptide_id;
using tvx_test::texts;
using ui::CycleCard;
using ui::CyclesWidget;

namespace {

// Widgets thrown away by a refresh are deleted later; let that happen so that
// only the current board is searched.
void settle() {
    // The null receiver means pending deletions of any object are carried out, here and now. A
    // plain card pointer taken earlier may dangle afterwards, so tests look the card up again or
    // hold it in a QPointer.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Counter value by its title, read from the summary cards above the grid.
QString counter(const CyclesWidget& board, const QString& title) {
    // A summary card is recognised by having exactly two texts, the value and then the title. An
    // unknown title gives "missing", which makes the calling comparison fail with a readable
    // message.
    for (const ui::SummaryCard* card : board.findChildren<ui::SummaryCard*>()) {
        const QStringList texts = tvx_test::texts(card);
        if (texts.size() == 2 && texts[1] == title)
            return texts[0];
    }
    return QStringLiteral("missing");
}

QWidget* cell(const CyclesWidget& board, int row, int column) {
    // Every row, not only the screenful built at once.
    ui::StagedBuild::of(board.grid()->parentWidget())->finish();
    // Row 0 holds the people headers, so peptide rows start at 1. A position outside the grid
    // gives null, which the tests use to prove that there are no more rows or columns.
    QLayoutItem* item = board.grid()->itemAtPosition(row, column);
    return item ? item->widget() : nullptr;
}

// Walks the cell's own layout, so the cards come in the order they are stacked; findChildren would
// not state that order as plainly. Other widgets, such as the "—" placeholder, are skipped. The
// cell must have a layout.
QList<CycleCard*> cards_in(const QWidget* cell_widget) {
    QList<CycleCard*> cards;
    for (int i = 0; i < cell_widget->layout()->count(); ++i) {
        if (auto* card = qobject_cast<CycleCard*>(cell_widget->layout()->itemAt(i)->widget()))
            cards.append(card);
    }
    return cards;
}

// Without settle() the search would also find replaced cards that are still waiting for deletion.
// Unlike cell(), this does not finish the staged build, so rows not built yet are not included.
QList<CycleCard*> all_cards(const CyclesWidget& board) {
    settle();
    return board.findChildren<CycleCard*>();
}

// Returns null when no card shows the schedule. It goes through all_cards(), so each call also
// carries out pending deletions and can end the life of a card held from before a refresh.
CycleCard* card_of(const CyclesWidget& board, qint64 schedule_id) {
    for (CycleCard* card : all_cards(board)) {
        if (card->schedule().value(QStringLiteral("id")).toLongLong() == schedule_id)
            return card;
    }
    return nullptr;
}

// Gives null when the card has no button of that name.
QPushButton* button(const QWidget* card, const char* name) {
    return card->findChild<QPushButton*>(QString::fromLatin1(name));
}

// Adds the person and returns the new id; it does not look up an existing one, so call it once per
// person and keep the id.
qint64 person_id(const QString& name) {
    return add_person(name).value(QStringLiteral("id")).toLongLong();
}

// The first record says whose schedule it is and for which peptide, and the overrides replace
// single default fields. Passing an empty string is how the tests clear a default such as the dose
// time.
qint64 make_schedule(qint64 person, const QString& peptide, const Record& overrides = {}) {
    return tvx_test::add_test_schedule(
        {{QStringLiteral("person_id"), person}, {QStringLiteral("peptide_id"), peptide_id(peptide)}}, overrides);
}

} // namespace

class TestCycles : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { tvx_test::init_test_environment(); }
    void init() {
        tvx_test::reset_database();
        tvx::pin_clock(QDateTime(QDate(2026, 3, 5), QTime(9, 0)));
    }
    // Boards are locals of the tests, but widgets they handed over for later deletion may remain;
    // these go before the next test resets the database.
    void cleanup() { settle(); }

    void empty_board_shows_zero_counters_and_the_hint() {
        // A person without schedules must not be enough to bring up the grid: the hint is then the
        // single item in it.
        person_id(QStringLiteral("Ana"));
        CyclesWidget board;
        QCOMPARE(counter(board, QStringLiteral("Active")), QStringLiteral("0"));
        QCOMPARE(counter(board, QStringLiteral("Total Schedules")), QStringLiteral("0"));
        QCOMPARE(counter(board, QStringLiteral("Linked Vials")), QStringLiteral("0"));
        QCOMPARE(board.grid()->count(), 1);
        QCOMPARE(qobject_cast<QLabel*>(cell(board, 0, 0))->text(),
                 QStringLiteral("No schedules yet. Click ➕ Add Schedule to enter your first schedule."));
    }

    void grid_has_people_as_columns_and_peptides_as_rows() {
        const qint64 ana = person_id(QStringLiteral("Ana"));
        const qint64 ben = person_id(QStringLiteral("Ben"));
        person_id(QStringLiteral("Cleo")); // no schedules of her own
        // The lower-case name makes the sort order visible: by character code "alpha-test" would
        // come after "Zeta", while ignoring case it comes first.
        add_peptide({{QStringLiteral("name"), QStringLiteral("alpha-test")}});
        add_peptide({{QStringLiteral("name"), QStringLiteral("Zeta")}});
        // The variable names follow the expected order, not the clock. Times are compared as text,
        // so "10:00 AM" sorts before "8:00 AM" because "1" comes before "8", and an empty time
        // sorts before both.
        const qint64 late =
            make_schedule(ana, QStringLiteral("BPC-157"), {{QStringLiteral("dose_time"), QStringLiteral("8:00 AM")}});
        const qint64 early =
            make_schedule(ana, QStringLiteral("BPC-157"), {{QStringLiteral("dose_time"), QStringLiteral("10:00 AM")}});
        const qint64 untimed =
            make_schedule(ana, QStringLiteral("BPC-157"), {{QStringLiteral("dose_time"), QString()}});
        make_schedule(ben, QStringLiteral("Zeta"));
        make_schedule(ben, QStringLiteral("alpha-test"));
        // The paused schedule counts in the total but not as active, hence 6 and 5 below. It also
        // keeps its KPV row and is part of the 4 schedules in Ana's header.
        make_schedule(ana, QStringLiteral("KPV"), {{QStringLiteral("is_active"), 0}});

        CyclesWidget board;
        QCOMPARE(counter(board, QStringLiteral("Active")), QStringLiteral("5"));
        QCOMPARE(counter(board, QStringLiteral("Total Schedules")), QStringLiteral("6"));

        const QStringList people = {"Ana", "Ben", "Cleo"};
        const QStringList counts = {"4 schedules", "2 schedules", "0 schedules"};
        for (int column = 0; column < 3; ++column) {
            QWidget* header = cell(board, 0, column);
            QVERIFY(header);
            QCOMPARE(texts(header), QStringList({QStringLiteral("👤 ") + people[column], counts[column]}));
        }
        // Column 3 being empty shows that the three people are all the columns there are.
        QVERIFY(!cell(board, 0, 3));

        // Rows by peptide name ignoring case.
        const QStringList peptides = {"alpha-test", "BPC-157", "KPV", "Zeta"};
        for (int row = 0; row < peptides.size(); ++row) {
            for (int column = 0; column < 3; ++column) {
                QWidget* here = cell(board, row + 1, column);
                QVERIFY(here);
                // Cells carry their peptide and person as dynamic properties, so position can be
                // checked even for a cell without a card.
                QCOMPARE(here->property("peptide").toString(), peptides[row]);
                QCOMPARE(here->property("person").toString(), people[column]);
            }
        }
        QVERIFY(!cell(board, 5, 0));

        // Cards stacked by time text: no time, then 10:00 AM, then 8:00 AM.
        const QList<CycleCard*> stack = cards_in(cell(board, 2, 0));
        QCOMPARE(stack.size(), 3);
        QCOMPARE(stack[0]->schedule().value(QStringLiteral("id")).toLongLong(), untimed);
        QCOMPARE(stack[1]->schedule().value(QStringLiteral("id")).toLongLong(), early);
        QCOMPARE(stack[2]->schedule().value(QStringLiteral("id")).toLongLong(), late);

        // Blank "—" cards where a person has nothing for a peptide, Cleo's column included.
        for (const auto& [row, column] : QList<QPair<int, int>>{{1, 0}, {2, 1}, {1, 2}, {4, 2}}) {
            // Each pair is a peptide row and a person column: {2, 1}, for example, is BPC-157 for
            // Ben, who has schedules for other peptides only.
            QWidget* here = cell(board, row, column);
            QVERIFY(cards_in(here).isEmpty());
            QCOMPARE(texts(here), QStringList({QStringLiteral("—")}));
        }
        QCOMPARE(cards_in(cell(board, 1, 1)).size(), 1);
    }

    // A changed schedule rebuilds its own cell; the other cards stay, and the
    // board reads as a fresh one. New compounds or people lay the grid out anew.
    void refresh_rebuilds_only_the_changed_cell() {
        const qint64 ana = person_id(QStringLiteral("Ana"));
        const qint64 ben = person_id(QStringLiteral("Ben"));
        const qint64 bpc = make_schedule(ana, QStringLiteral("BPC-157"));
        const qint64 kpv = make_schedule(ben, QStringLiteral("KPV"));
        CyclesWidget board;
        // A QPointer turns null when its card is destroyed, which is how the test tells a card
        // that was kept from one that was rebuilt with the same content.
        QPointer<CycleCard> bpc_card = card_of(board, bpc);
        QPointer<CycleCard> kpv_card = card_of(board, kpv);
        QVERIFY(bpc_card && kpv_card);
        // Written straight to the table, so refresh() has to find out by itself which schedule
        // differs from what the board shows.
        tvx_test::exec(QStringLiteral("UPDATE schedules SET dose_amount = 7 WHERE id = ?"), {kpv});
        board.refresh();
        // The replaced card is still alive until its deferred deletion runs; without this the
        // check for a null kpv_card would fail.
        settle();
        QVERIFY(bpc_card);
        QVERIFY(!kpv_card);
        QVERIFY(texts(card_of(board, kpv)).join(QLatin1Char(' ')).contains(QStringLiteral("7")));
        // Flattens the grid into 12 strings, 4 rows by 3 columns, with "-" where there is no cell.
        // That covers both states compared here: headers with two peptides and two people, then
        // three of each.
        auto layout = [](const CyclesWidget& shown) {
            QStringList cells;
            for (int row = 0; row < 4; ++row) {
                for (int column = 0; column < 3; ++column) {
                    QWidget* here = cell(shown, row, column);
                    cells.append(here ? texts(here).join(QLatin1Char('|')) : QStringLiteral("-"));
                }
            }
            return cells;
        };
        {
            // A newly built board is the reference for what a partial refresh must look like. The
            // block ends its life before the data changes again.
            CyclesWidget fresh;
            QCOMPARE(layout(board), layout(fresh));
        }
        // Another person's first schedule of a new compound: a new row and column.
        add_peptide({{QStringLiteral("name"), QStringLiteral("Zeta")}});
        make_schedule(person_id(QStringLiteral("Cleo")), QStringLiteral("Zeta"));
        board.refresh();
        settle();
        // Ana's schedule did not change, yet her card is gone too, because a new row and column
        // replace the whole grid.
        QVERIFY(!bpc_card);
        CyclesWidget fresh;
        QCOMPARE(layout(board), layout(fresh));
    }

    // Pausing a card replaces its cell while its button has the focus; the
    // focus moving on must not scroll the board away from where it was.
    void pausing_a_card_keeps_the_board_where_it_was() {
        const qint64 ana = person_id(QStringLiteral("Ana"));
        QStringList names;
        // Seven rows are there to make the board taller than its 600 pixel window, so that it has
        // something to scroll.
        for (int i = 1; i <= 7; ++i) {
            names.append(QStringLiteral("Peptide %1").arg(i));
            add_peptide({{QStringLiteral("name"), names.last()}});
            make_schedule(ana, names.last());
        }
        CyclesWidget board;
        board.resize(1000, 600);
        board.show();
        // The board must really be on screen and active, since keyboard focus, which this test is
        // about, depends on it.
        QVERIFY(QTest::qWaitForWindowExposed(&board));
        board.activateWindow();
        // Every row in, not only the screenful built at once.
        ui::StagedBuild::of(board.grid()->parentWidget())->finish();
        auto* scroll = board.findChild<QScrollArea*>();
        QVERIFY(scroll);
        QScrollBar* bar = scroll->verticalScrollBar();
        // The scroll range follows from layout work done in the event loop, so it is polled.
        // Without a range well above zero the bar could not move, and the final check for 0 would
        // prove nothing.
        QTRY_VERIFY(bar->maximum() > 200);
        QCOMPARE(bar->value(), 0);
        QPushButton* pause = nullptr;
        for (CycleCard* card : all_cards(board)) {
            // Keeps the first toggle button found; the later ones are passed over once pause is
            // set.
            if (QPushButton* toggle = button(card, "ToggleActiveButton"); toggle && !pause)
                pause = toggle;
        }
        QVERIFY(pause);
        // click() does not move the focus by itself, so the button is given it explicitly.
        // Deleting the focused button is what makes the focus move on.
        pause->setFocus();
        pause->click();
        // The order matters: the old cell is deleted first, then the events that follow from it
        // run, and the scroll position is read after both.
        settle();
        QCoreApplication::processEvents();
        QCOMPARE(bar->value(), 0);
        // One fewer active, 6 of 7, proves that the click really paused a schedule and the scroll
        // check was not passed by doing nothing.
        QCOMPARE(counter(board, QStringLiteral("Active")), QString::number(names.size() - 1));
    }

    void single_schedule_header_is_singular() {
        make_schedule(person_id(QStringLiteral("Ana")), QStringLiteral("BPC-157"));
        CyclesWidget board;
        QCOMPARE(texts(cell(board, 0, 0)).value(1), QStringLiteral("1 schedule"));
    }

    // Each row changes a few fields of the default schedule, so the parts of the expected text not
    // named in the overrides, such as 250 mcg and 8:00 AM, come from the support helper.
    void card_lines_data() {
        QTest::addColumn<Record>("overrides");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("dose_line");
        QTest::newRow("interval 3") << Record{{QStringLiteral("frequency_days"), 3}} << "🟢 💚 Ana • BPC-157"
                                    << "Current dose: 250 mcg   •   Every 3 days   •   Time: 8:00 AM";
        QTest::newRow("weekdays, fasting, two times")
            << Record{{QStringLiteral("schedule_days"), QStringLiteral("MON,WED,FRI")},
                      {QStringLiteral("dose_time"), QStringLiteral("8:00 AM, 8:00 PM")},
                      {QStringLiteral("fasting_required"), 1}}
            << "🟢 💚 Ana • BPC-157"
            << "Current dose: 250 mcg   •   Mo We Fr   •   Time: 8:00 AM, 8:00 PM   •   Fasting";
        // An empty time drops the whole "Time:" part instead of leaving it blank, and pausing
        // changes the first circle of the title from green to white. The amount keeps its
        // decimals: 1.25 stays 1.25.
        QTest::newRow("every day, no time, paused") << Record{{QStringLiteral("dose_time"), QString()},
                                                              {QStringLiteral("is_active"), 0},
                                                              {QStringLiteral("dose_amount"), 1.25},
                                                              {QStringLiteral("dose_unit"), QStringLiteral("mg")}}
                                                    << "⚪ 💚 Ana • BPC-157"
                                                    << "Current dose: 1.25 mg   •   Every day";
    }
    void card_lines() {
        QFETCH(Record, overrides);
        QFETCH(QString, title);
        QFETCH(QString, dose_line);
        make_schedule(person_id(QStringLiteral("Ana")), QStringLiteral("BPC-157"), overrides);
        CyclesWidget board;
        const QList<CycleCard*> cards = all_cards(board);
        QCOMPARE(cards.size(), 1);
        // The local list hides the imported texts() helper, so the call has to be qualified.
        // value() is used below because it gives an empty string for a missing line, where
        // indexing would be out of range.
        const QStringList texts = tvx_test::texts(cards[0]);
        QCOMPARE(texts.value(0), title);
        QCOMPARE(texts.value(1), dose_line);
        // No data row touches these fields, so the remaining lines are the same for each of them,
        // the paused schedule included.
        QCOMPARE(texts.value(2), QStringLiteral("Next dose: 03/06/26\nSchedule start: 03/02/26   •   On: 0 wk   •   "
                                                "Washout: 0 wk"));
        QCOMPARE(texts.value(3), QStringLiteral("Linked vial: None"));
        QCOMPARE(texts.value(4), QStringLiteral("📈 No titration steps yet"));
    }

    void card_shows_the_linked_vial_and_titration() {
        const qint64 ana = person_id(QStringLiteral("Ana"));
        // The card adds both liquids, 2.0 ml and 0.5 ml, to show 2.5 ml, and prints the strength
        // of 10.0 without decimals.
        const qint64 labelled = add_fridge_vial({{QStringLiteral("peptide_id"), peptide_id(QStringLiteral("BPC-157"))},
                                                 {QStringLiteral("label"), QStringLiteral("BPC lot A")},
                                                 {QStringLiteral("original_strength_mg"), 10.0},
                                                 {QStringLiteral("remaining_mg"), 7.5},
                                                 {QStringLiteral("bac_ml"), 2.0},
                                                 {QStringLiteral("acetic_ml"), 0.5},
                                                 {QStringLiteral("discard_date"), QStringLiteral("2026-03-29")}});
        // Label, remaining amount and discard date are left out on purpose. The card then shows a
        // general name, the full 5 mg as remaining and "Not set" for the date.
        const qint64 plain = add_fridge_vial({{QStringLiteral("peptide_id"), peptide_id(QStringLiteral("KPV"))},
                                              {QStringLiteral("original_strength_mg"), 5.0},
                                              {QStringLiteral("bac_ml"), 1.0}});
        // The cleared date must read "Next dose: Not set", while the cycle weeks replace the zeros
        // seen in the other tests.
        const qint64 with_vial = make_schedule(ana, QStringLiteral("BPC-157"),
                                               {{QStringLiteral("fridge_vial_id"), labelled},
                                                {QStringLiteral("cycle_on_weeks"), 8},
                                                {QStringLiteral("washout_weeks"), 4},
                                                {QStringLiteral("next_dose_date"), QString()}});
        // Two steps with different units, so the summary shows which one it quotes: it counts both
        // but describes the one starting in week 2, 500 mcg. The week_end of 0 does not appear in
        // the text.
        replace_titration_steps(with_vial, {{{QStringLiteral("weeks_from_start"), 2},
                                             {QStringLiteral("week_end"), 0},
                                             {QStringLiteral("dose_amount"), 500.0},
                                             {QStringLiteral("dose_unit"), QStringLiteral("mcg")}},
                                            {{QStringLiteral("weeks_from_start"), 3},
                                             {QStringLiteral("week_end"), 6},
                                             {QStringLiteral("dose_amount"), 1.0},
                                             {QStringLiteral("dose_unit"), QStringLiteral("mg")}}});
        const qint64 with_plain =
            make_schedule(ana, QStringLiteral("KPV"), {{QStringLiteral("fridge_vial_id"), plain}});
        // A vial archived since still shows as it was; the card does not look at the flag.
        tvx_test::exec(QStringLiteral("UPDATE fridge_vials SET is_archived = 1 WHERE id = ?"), {labelled});

        CyclesWidget board;
        // The archived vial still counts as linked, which gives 2 and not 1.
        QCOMPARE(counter(board, QStringLiteral("Linked Vials")), QStringLiteral("2"));
        const QStringList first = texts(card_of(board, with_vial));
        QCOMPARE(first.value(2),
                 QStringLiteral("Next dose: Not set\nSchedule start: 03/02/26   •   On: 8 wk   •   Washout: 4 wk"));
        QCOMPARE(first.value(3),
                 QStringLiteral("🧊 BPC lot A\nRemaining: 7.5 mg / 10 mg   •   Liquid: 2.5 ml   •   "
                                "Discard: 03/29/26"));
        QCOMPARE(first.value(4), QStringLiteral("📈 Titration steps: 2   •   First: Week 2 = 500 mcg"));
        const QStringList second = texts(card_of(board, with_plain));
        QCOMPARE(second.value(3),
                 QStringLiteral("🧊 Active refrigerator vial\nRemaining: 5 mg / 5 mg   •   Liquid: 1 "
                                "ml   •   Discard: Not set"));
    }

    void pause_and_activate_update_the_board() {
        const qint64 ana = person_id(QStringLiteral("Ana"));
        const qint64 id = make_schedule(ana, QStringLiteral("BPC-157"));
        make_schedule(ana, QStringLiteral("KPV"));
        CyclesWidget board;
        QCOMPARE(counter(board, QStringLiteral("Active")), QStringLiteral("2"));
        QCOMPARE(button(card_of(board, id), "ToggleActiveButton")->text(), QStringLiteral("Pause"));

        // Pausing replaces the card, so it is looked up again after each click instead of reusing
        // a pointer from before.
        QTest::mouseClick(button(card_of(board, id), "ToggleActiveButton"), Qt::LeftButton);
        settle();
        QCOMPARE(counter(board, QStringLiteral("Active")), QStringLiteral("1"));
        QCOMPARE(counter(board, QStringLiteral("Total Schedules")), QStringLiteral("2"));
        CycleCard* paused = card_of(board, id);
        QVERIFY(texts(paused).value(0).startsWith(QStringLiteral("⚪ ")));
        QCOMPARE(button(paused, "ToggleActiveButton")->text(), QStringLiteral("Activate"));
        // Pausing happens without a question or a message, unlike deleting.
        QVERIFY(prompts::shown().isEmpty());

        QTest::mouseClick(button(paused, "ToggleActiveButton"), Qt::LeftButton);
        settle();
        QCOMPARE(counter(board, QStringLiteral("Active")), QStringLiteral("2"));
        QVERIFY(texts(card_of(board, id)).value(0).startsWith(QStringLiteral("🟢 ")));
        QCOMPARE(button(card_of(board, id), "ToggleActiveButton")->text(), QStringLiteral("Pause"));
    }

    void delete_asks_first() {
        const qint64 ana = person_id(QStringLiteral("Ana"));
        const qint64 id = make_schedule(ana, QStringLiteral("BPC-157"));
        // The step is there to show that a refused delete leaves it alone and a confirmed one
        // removes it together with its schedule.
        replace_titration_steps(id,
                                {{{QStringLiteral("weeks_from_start"), 1}, {QStringLiteral("dose_amount"), 100.0}}});
        CyclesWidget board;

        // The answer has to be set before the click, because the question is asked and answered
        // while the click is being handled.
        prompts::set_next_answer(false);
        QTest::mouseClick(button(card_of(board, id), "DeleteButton"), Qt::LeftButton);
        QCOMPARE(prompts::last_shown().kind, QStringLiteral("question"));
        QCOMPARE(prompts::last_shown().title, QStringLiteral("Delete schedule?"));
        QCOMPARE(prompts::last_shown().text, QStringLiteral("Delete this BPC-157 schedule?"));
        // After "no", the schedule, its step and its card must all still be there.
        QCOMPARE(get_schedules(true).size(), 1);
        QCOMPARE(get_titration_steps(id).size(), 1);
        QVERIFY(card_of(board, id));

        prompts::set_next_answer(true);
        QTest::mouseClick(button(card_of(board, id), "DeleteButton"), Qt::LeftButton);
        QVERIFY(get_schedules(true).isEmpty());
        // Counting the whole table is enough, since the database was reset and this schedule had
        // the only step.
        QCOMPARE(tvx_test::scalar(QStringLiteral("SELECT COUNT(*) FROM titration_steps")).toInt(), 0);
        QVERIFY(all_cards(board).isEmpty());
        QCOMPARE(counter(board, QStringLiteral("Total Schedules")), QStringLiteral("0"));
    }

    void edit_from_the_card_refreshes_only_when_saved() {
        const qint64 id = make_schedule(person_id(QStringLiteral("Ana")), QStringLiteral("BPC-157"));
        CyclesWidget board;

        // Cancel: nothing is rebuilt.
        QPointer<CycleCard> card = card_of(board, id);
        // The click below blocks in the dialog's own event loop, so the code that operates the
        // dialog is queued first and runs from inside that loop, when the dialog is the active
        // modal widget.
        QTimer::singleShot(0, [] {
            auto* dialog = qobject_cast<ui::ScheduleDialog*>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            QCOMPARE(dialog->mode(), ui::ScheduleDialog::Mode::Edit);
            dialog->findChild<QPushButton*>(QStringLiteral("CancelButton"))->click();
        });
        QTest::mouseClick(button(card, "EditButton"), Qt::LeftButton);
        settle();
        // The QPointer would be null had the board been rebuilt, even with an identical card in
        // its place. The surviving card is used again for the second click.
        QVERIFY(card);

        // Save: the card shows the new dose.
        QTimer::singleShot(0, [] {
            auto* dialog = qobject_cast<ui::ScheduleDialog*>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            auto* dose = dialog->findChild<QLineEdit*>(QStringLiteral("DoseEdit"));
            dose->setText(QStringLiteral("300"));
            dialog->findChild<QPushButton*>(QStringLiteral("SaveButton"))->click();
        });
        QTest::mouseClick(button(card, "EditButton"), Qt::LeftButton);
        settle();
        // Saving does replace the card, and the new one is looked up by the same schedule id: the
        // row was changed, not added.
        QVERIFY(!card);
        QCOMPARE(all_cards(board).size(), 1);
        QVERIFY(texts(card_of(board, id)).value(1).startsWith(QStringLiteral("Current dose: 300 mcg")));
    }

    void duplicate_from_the_card_adds_a_card() {
        const qint64 id = make_schedule(person_id(QStringLiteral("Ana")), QStringLiteral("BPC-157"));
        CyclesWidget board;
        QTimer::singleShot(0, [] {
            auto* dialog = qobject_cast<ui::ScheduleDialog*>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            QCOMPARE(dialog->mode(), ui::ScheduleDialog::Mode::Duplicate);
            // Saved without touching a field, so the copy has the same person and peptide and both
            // cards must end up in one cell, row 1, column 0.
            dialog->findChild<QPushButton*>(QStringLiteral("SaveButton"))->click();
        });
        QTest::mouseClick(button(card_of(board, id), "DuplicateButton"), Qt::LeftButton);
        QCOMPARE(all_cards(board).size(), 2);
        QCOMPARE(counter(board, QStringLiteral("Total Schedules")), QStringLiteral("2"));
        QCOMPARE(cards_in(cell(board, 1, 0)).size(), 2);
    }

    void add_schedule_button_opens_the_editor() {
        // A person is added first so that the new schedule has somebody to belong to.
        person_id(QStringLiteral("Ana"));
        CyclesWidget board;
        QTimer::singleShot(0, [] {
            auto* dialog = qobject_cast<ui::ScheduleDialog*>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            QCOMPARE(dialog->mode(), ui::ScheduleDialog::Mode::Add);
            dialog->findChild<QLineEdit*>(QStringLiteral("DoseEdit"))->setText(QStringLiteral("250"));
            // findChild returns the first button of this name; which weekday it stands for makes
            // no difference to the checks below.
            dialog->findChild<QPushButton*>(QStringLiteral("DayButton"))->click();
            dialog->findChild<QPushButton*>(QStringLiteral("SaveButton"))->click();
        });
        QTest::mouseClick(board.findChild<QPushButton*>(QStringLiteral("AddScheduleButton")), Qt::LeftButton);
        QCOMPARE(all_cards(board).size(), 1);
        QCOMPARE(counter(board, QStringLiteral("Active")), QStringLiteral("1"));
    }
};

// The main function creates a QApplication, which widgets need. The moc output is included after
// it because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_MAIN(TestCycles)
#include "test_cycles.moc"
