#include "home_test_fixture.h"

#include "clock.h"

#include <QHBoxLayout>
#include <QProgressBar>
#include <QScrollArea>
#include <QScrollBar>

using namespace ui;

using namespace home_test;
using db::Record;

// The Home board's refreshes: what a refresh rebuilds, how the cards come in
// at the start, the layout at narrow widths, and refreshes while a card's
// dialog or message is open.
class TestHomeBoardRefresh : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { tvx_test::init_test_environment(); }
    void init() { start_board_case(); }
    void cleanup() { tvx::pin_clock(QDateTime()); }

    void refresh_timer_runs_every_two_minutes() {
        HomeWidget board;
        QTimer* timer = nullptr;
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
        QPointer<PersonColumn> ana_column = columns[0];
        QPointer<PersonColumn> bob_column = columns[1];
        QPointer<DoseCard> bob_card = cards(board, QStringLiteral("night")).value(0);
        QPointer<DoseCard> ana_morning = cards(board, QStringLiteral("morning")).value(0);
        QPointer<DoseCard> ana_midday = cards(board, QStringLiteral("midday")).value(0);
        QVERIFY(bob_card && ana_morning && ana_midday);
        const int widgets = board.findChildren<QWidget*>().size();

        board.refresh();
        board.set_mode(QStringLiteral("today"));
        settle();
        QVERIFY(ana_column && bob_column && bob_card);
        QCOMPARE(board.findChildren<QWidget*>().size(), widgets);

        tvx_test::ModalDriver driver(tvx_test::ModalDriver::Others::Accept);
        cards(board, QStringLiteral("morning"))
            .value(0)
            ->findChild<QCheckBox*>(QStringLiteral("TakenCheck"))
            ->setChecked(true);
        settle();
        QVERIFY(!ana_morning);
        QVERIFY(ana_column && ana_midday);
        QVERIFY(bob_column && bob_card);
        QCOMPARE(cards(board, QStringLiteral("morning")).value(0)->status(), QStringLiteral("taken"));
        QStringList ana_lines;
        for (QLabel* label : live<QLabel>(ana_column))
            ana_lines.append(label->text());
        QVERIFY(ana_lines.contains(QStringLiteral("1 due  •  1 taken")));
        QVERIFY(!ana_lines.contains(QStringLiteral("2 due  •  0 taken")));
        // Still in person order.
        const QList<PersonColumn*> after = live<PersonColumn>(&board);
        QCOMPARE(after.size(), 2);
        QHBoxLayout* row = nullptr;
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
        tvx::pin_clock(QDateTime(QDate(2026, 3, 10), QTime(19, 0)));
        board.refresh();
        QCOMPARE(board.greeting_line(), QStringLiteral("🌙 Good Evening, Ana"));
        QVERIFY(card);
        // Written by another connection (the test driver's own): read again.
        tvx_test::exec(QStringLiteral("UPDATE schedules SET dose_amount = 300"));
        board.refresh();
        settle();
        QVERIFY(!card);
        QVERIFY(texts(cards(board).value(0)).contains(QStringLiteral("💉 300 mcg  •  🕒 8:00 AM")));
        // Past midnight the board is another day's.
        card = cards(board).value(0);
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
        schedule(ana, bpc, 1, QStringLiteral("mg"), QStringLiteral("8:00 AM"),
                 {{QStringLiteral("fridge_vial_id"), shared}});
        const qint64 bobs = schedule(bob, bpc, 1, QStringLiteral("mg"), QStringLiteral("8:00 PM"),
                                     {{QStringLiteral("fridge_vial_id"), shared}});
        HomeWidget board;
        // The run-out lines of both cards, Ana's first.
        auto lasts = [&board] {
            QStringList lines;
            for (const QString& section : {QStringLiteral("morning"), QStringLiteral("night")}) {
                const QList<DoseCard*> shown = cards(board, section);
                lines += shown.size() == 1 ? texts(shown.first()).filter(QStringLiteral("⏳")) : QStringList{};
            }
            return lines;
        };
        // 10 mg at 1 mg a day each: five days from Tuesday 10 March.
        const QString five_days = QStringLiteral("⏳ Lasts about 5 days at current schedules (until 03/15/26)");
        QCOMPARE(lasts(), QStringList({five_days, five_days}));
        // Bob now takes 3 mg: 10 mg at 4 mg a day lasts two whole days.
        tvx_test::exec(QStringLiteral("UPDATE schedules SET dose_amount = 3 WHERE id = ?"), {bobs});
        board.refresh();
        settle();
        const QString two_days = QStringLiteral("⏳ Lasts about 2 days at current schedules (until 03/12/26)");
        QCOMPARE(lasts(), QStringList({two_days, two_days}));
    }

    // A dose drawn from a vial another person's card also draws from changes
    // that card's amounts in place: the same card, showing what a board built
    // afresh shows. A change that makes its run-out line amber builds it anew.
    void a_dose_on_a_shared_vial_updates_the_other_card_in_place() {
        const qint64 ana = person(QStringLiteral("Ana"));
        const qint64 bob = person(QStringLiteral("Bob"));
        const qint64 bpc = peptide(QStringLiteral("BPC-157"));
        const qint64 shared = vial(bpc, 100, 100, 2);
        const qint64 anas = schedule(ana, bpc, 1, QStringLiteral("mg"), QStringLiteral("8:00 AM"),
                                     {{QStringLiteral("fridge_vial_id"), shared}});
        schedule(bob, bpc, 1, QStringLiteral("mg"), QStringLiteral("8:00 PM"),
                 {{QStringLiteral("fridge_vial_id"), shared}});
        // What a card says to a screen reader beside what it shows.
        auto spoken = [](QWidget* card) {
            QStringList said = {card->accessibleDescription()};
            for (MiniInfo* box : live<MiniInfo>(card))
                said << box->accessibleName();
            return said;
        };
        auto fill = [](QWidget* card) { return card->findChild<QProgressBar*>(QStringLiteral("VialBar"))->value(); };
        // Two doses of 1 mg a day from the vial, from Tuesday 10 March.
        const QString lasts_50 = QStringLiteral("⏳ Lasts about 50 days at current schedules (until 04/29/26)");
        const QString lasts_49 = QStringLiteral("⏳ Lasts about 49 days at current schedules (until 04/28/26)");
        HomeWidget board;
        QPointer<DoseCard> bobs_card = cards(board, QStringLiteral("night")).value(0);
        QVERIFY(bobs_card);
        const QStringList before = texts(bobs_card);
        QCOMPARE(before.count(QStringLiteral("100 mg")), 2); // remaining, then original
        QVERIFY(before.contains(QStringLiteral("100% remaining")));
        QCOMPARE(before.filter(QStringLiteral("⏳")), QStringList{lasts_50});
        QCOMPARE(fill(bobs_card), 1000);

        db::mark_schedule_taken(anas, tvx::today_iso(), QStringLiteral("test"), QStringLiteral("8:00 AM"));
        board.refresh();
        settle();
        QVERIFY(bobs_card);
        // The stock's lines changed and nothing else did.
        QStringList expected = before;
        expected[expected.indexOf(QStringLiteral("100 mg"))] = QStringLiteral("99 mg");
        expected[expected.indexOf(QStringLiteral("100% remaining"))] = QStringLiteral("99% remaining");
        expected[expected.indexOf(lasts_50)] = lasts_49;
        QCOMPARE(texts(bobs_card), expected);
        QCOMPARE(fill(bobs_card), 990);
        QCOMPARE(bobs_card->item().value(QStringLiteral("remaining_mg")).toDouble(), 99.0);
        {
            HomeWidget fresh;
            DoseCard* fresh_card = cards(fresh, QStringLiteral("night")).value(0);
            QVERIFY(fresh_card);
            QCOMPARE(texts(bobs_card), texts(fresh_card));
            QCOMPARE(spoken(bobs_card), spoken(fresh_card));
            QCOMPARE(fill(bobs_card), fill(fresh_card));
        }

        // Under a day's worth: the run-out line turns amber, on a new card.
        tvx_test::exec(QStringLiteral("UPDATE fridge_vials SET remaining_mg = 1.5 WHERE id = ?"), {shared});
        board.refresh();
        settle();
        QVERIFY(!bobs_card);
        DoseCard* rebuilt = cards(board, QStringLiteral("night")).value(0);
        QVERIFY(rebuilt);
        QCOMPARE(texts(rebuilt).filter(QStringLiteral("⏳")),
                 QStringList{QStringLiteral("⏳ Lasts less than a day at current schedules (until 03/10/26)")});
        QLabel* lasts = nullptr;
        for (QLabel* label : live<QLabel>(rebuilt))
            lasts = label->text().startsWith(QStringLiteral("⏳")) ? label : lasts;
        QVERIFY(lasts);
        QCOMPARE(lasts->styleSheet(), QStringLiteral("color: #ffd166;"));
        HomeWidget fresh;
        DoseCard* fresh_card = cards(fresh, QStringLiteral("night")).value(0);
        QVERIFY(fresh_card);
        QCOMPARE(texts(rebuilt), texts(fresh_card));
        QCOMPARE(spoken(rebuilt), spoken(fresh_card));
        QCOMPARE(fill(rebuilt), 15);
    }

    // At the program's start the cards in view come with the first frame and
    // those near it as the event loop runs, the rest as the user scrolls; the
    // board with every card built is the same board.
    void first_screen_first_board_ends_up_complete() {
        const qint64 ana = person(QStringLiteral("Ana"));
        const qint64 bo = person(QStringLiteral("Bo"));
        const QStringList times = {QStringLiteral("8:00 AM"), QStringLiteral("1:00 PM"), QStringLiteral("9:00 PM"),
                                   QString()};
        for (int i = 0; i < 14; ++i)
            schedule(i % 3 == 0 ? bo : ana, peptide(QStringLiteral("P%1").arg(i)), 1 + i, QStringLiteral("mg"),
                     times.at(i % times.size()));
        // Each column's widgets in layout order: cards by schedule and slot, other
        // rows by their text (the board as it stands: nothing built to look).
        auto layout_order = [](HomeWidget& board) {
            QStringList order;
            for (PersonColumn* column : board.findChildren<PersonColumn*>()) {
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
                    else if (qobject_cast<CardPlaceholder*>(widget))
                        order.append(QStringLiteral("placeholder"));
                }
            }
            return order;
        };
        HomeWidget all({}, nullptr, HomeWidget::FirstBuild::AllCards);
        QCOMPARE(all.cards_still_to_build(), 0);
        const QStringList expected = layout_order(all);
        QCOMPARE(expected.filter(QStringLiteral("card ")).size(), 14);
        QVERIFY(!expected.contains(QStringLiteral("placeholder")));

        QWidget window;
        window.resize(1180, 760);
        auto* quick = new HomeWidget({}, &window, HomeWidget::FirstBuild::FirstScreenFirst);
        quick->resize(window.size());
        // Nothing is built before the board is shown: every card holds its place.
        QCOMPARE(layout_order(*quick).filter(QStringLiteral("card ")).size(), 0);
        QCOMPARE(layout_order(*quick).filter(QStringLiteral("placeholder")).size(), 14);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The first frame has the top cards of both columns, in the board's order.
        const QStringList first_cards = layout_order(*quick).filter(QStringLiteral("card "));
        QVERIFY(first_cards.size() >= 2);
        QVERIFY(first_cards.size() < 14);
        // Each column's first card among them, and all of them in the board's order.
        bool column_has_one = false;
        for (const QString& line : expected) {
            if (line.startsWith(QStringLiteral("column ")))
                column_has_one = false;
            else if (line.startsWith(QStringLiteral("card ")) && !column_has_one)
                QVERIFY2(first_cards.contains(line), qPrintable(line));
            column_has_one = column_has_one || line.startsWith(QStringLiteral("card "));
        }
        qsizetype at = -1;
        for (const QString& card : first_cards) {
            const qsizetype found = expected.indexOf(card);
            QVERIFY(found > at);
            at = found;
        }
        QTRY_COMPARE(quick->cards_still_to_build(), 0);
        quick->ensure_all_built();
        QCOMPARE(layout_order(*quick), expected);
        // Later refreshes build what they change.
        tvx_test::exec(QStringLiteral("UPDATE schedules SET dose_amount = dose_amount + 1"));
        quick->refresh();
        QTRY_COMPARE(quick->cards_still_to_build(), 0);
        QCOMPARE(cards(*quick).size(), 14);
        // A dose taken: the column keeps its other cards, and its order is a fresh board's.
        const Record first = cards(*quick, QStringLiteral("morning")).value(0)->item();
        db::mark_schedule_taken(first.value(QStringLiteral("id")).toLongLong(), tvx::today_iso(), QString(),
                                first.value(QStringLiteral("dose_time")).toString());
        quick->refresh();
        settle();
        quick->ensure_all_built();
        HomeWidget fresh;
        QCOMPARE(layout_order(*quick), layout_order(fresh));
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
        board.show();
        QVERIFY(QTest::qWaitForWindowExposed(&board));
        db::mark_schedule_taken(ids.first(), tvx::today_iso(), QStringLiteral("test"), QString());
        board.refresh();
        settle();
        const QList<DoseCard*> shown = live<DoseCard>(&board);
        QCOMPARE(shown.size(), 6);

        struct Resizes : QObject {
            int count = 0;
            bool eventFilter(QObject*, QEvent* event) override {
                count += event->type() == QEvent::Resize ? 1 : 0;
                return false;
            }
        } resizes;
        QList<QPointer<DoseCard>> staying;
        for (DoseCard* card : shown) {
            if (card->status() == QStringLiteral("due")) {
                card->installEventFilter(&resizes);
                staying.append(card);
            }
        }
        QCOMPARE(staying.size(), 5);

        const qint64 log = db::Connection()
                               .scalar(QStringLiteral("SELECT id FROM dose_logs WHERE schedule_id = ?"), {ids.first()})
                               .toLongLong();
        db::delete_dose_log(log, ids.first(), tvx::today_iso());
        board.refresh();
        settle();
        QCOMPARE(live<DoseCard>(&board).size(), 6);
        for (const QPointer<DoseCard>& card : staying)
            QVERIFY(card);
        QCOMPARE(resizes.count, 0);
        for (DoseCard* card : live<DoseCard>(&board))
            QCOMPARE(card->height(), card->heightForWidth(card->width()));
    }

    // Three people's cards fit a window at its minimum width: no sideways
    // scrolling; a card's buttons stack there and sit side by side when wider.
    void three_columns_fit_the_narrowest_window() {
        for (const QString& name : {QStringLiteral("Ana"), QStringLiteral("Bob"), QStringLiteral("Cy")}) {
            const qint64 bpc = peptide(QStringLiteral("BPC-157 ") + name);
            schedule(person(name), bpc, 250, QStringLiteral("mcg"), QStringLiteral("8:00 AM"),
                     {{QStringLiteral("fridge_vial_id"), vial(bpc, 5, 4.5, 2)},
                      {QStringLiteral("injection_sites"), QStringLiteral("Left abdomen, Right abdomen")}});
        }
        HomeWidget board;
        auto* scroll = board.findChild<QScrollArea*>(QStringLiteral("BoardScroll"));
        QVERIFY(scroll);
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
            QCOMPARE(scroll->horizontalScrollBar()->maximum(), 0);
            const QList<QAbstractButton*> three = buttons_of();
            QVERIFY(three.at(0) && three.at(1) && three.at(2));
            for (QAbstractButton* b : three)
                QVERIFY(b->width() >= b->minimumSizeHint().width());
            const bool side_by_side = three.at(0)->y() == three.at(2)->y();
            QCOMPARE(side_by_side, width == 1140);
        }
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
        tvx_test::ModalDriver driver(tvx_test::ModalDriver::Others::Accept);
        driver.expect<ManualDoseDialog>([&](ManualDoseDialog* dialog) {
            open = dialog;
            // Something changes meanwhile, and the two-minute timer, a tab change
            // or the window coming back asks for a refresh.
            tvx_test::exec(QStringLiteral("UPDATE schedules SET dose_amount = 300"));
            board.refresh();
            QMetaObject::invokeMethod(&board, "refresh");
            settle();
            survived = open && card && !card->isHidden() && open->isVisible();
            if (open)
                open->reject();
        });
        button(card.data(), QStringLiteral("💉 Log Dose"))->click();
        QVERIFY2(driver.finished(), qPrintable(driver.report()));
        QVERIFY(survived);
        settle();
        // Once the dialog closed, the postponed rebuild ran.
        QVERIFY(!card);
        QCOMPARE(cards(board).size(), 1);
        QVERIFY(texts(cards(board).first()).contains(QStringLiteral("💉 300 mcg  •  🕒 8:00 AM")));
        QVERIFY(!board.refresh_held());
    }

    void refresh_while_a_success_message_is_open_waits_for_it() {
        const qint64 ana = person(QStringLiteral("Ana"));
        schedule(ana, peptide(QStringLiteral("Aaa")), 1, QStringLiteral("mg"), QStringLiteral("8:00 AM"));
        HomeWidget board;
        QPointer<DoseCard> card = cards(board).value(0);
        bool survived = false;
        tvx_test::ModalDriver driver(tvx_test::ModalDriver::Others::Accept);
        driver.expect<SuccessDialog>([&](SuccessDialog* dialog) {
            board.refresh();
            settle();
            survived = card && !card->isHidden() && dialog->isVisible();
            dialog->accept();
        });
        card->findChild<QCheckBox*>(QStringLiteral("TakenCheck"))->setChecked(true);
        QVERIFY2(driver.finished(), qPrintable(driver.report()));
        QVERIFY(survived);
        settle();
        QVERIFY(!card);
        QCOMPARE(cards(board).first()->status(), QStringLiteral("taken"));
    }

    void success_message_closes_itself_and_the_reminder_stays() {
        SuccessDialog success(QStringLiteral("✨ Dose Logged!"), QStringLiteral("X was added to History."));
        QCOMPARE(success.windowTitle(), QStringLiteral("Updated"));
        QVERIFY(texts(&success).contains(QStringLiteral("Nice work 💜")));
        success.show();
        QTest::qWait(1000);
        QVERIFY(success.isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(!success.isVisible(), 3000);
        QCOMPARE(success.result(), int(QDialog::Accepted));

        ReconReminderDialog reminder(QStringLiteral("BPC-157"), QStringLiteral("it's now empty"));
        reminder.show();
        QTest::qWait(2000);
        QVERIFY(reminder.isVisible());
        button(&reminder, QStringLiteral("Got it"))->click();
        QVERIFY(!reminder.isVisible());
        QCOMPARE(reminder.result(), int(QDialog::Accepted));
    }
};

QTEST_MAIN(TestHomeBoardRefresh)
#include "test_home_board_refresh.moc"
