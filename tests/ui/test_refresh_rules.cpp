/*
 * Checks that a refresh asked for while a question or dialog is open waits, runs once after it
 * closes, and is dropped if its screen has been destroyed. Two tests drive a real main window:
 * they send it an activation from inside the open prompt or dialog, flush deferred deletions, and
 * look at whether the cards are untouched. The last test uses the hold directly with a bare
 * widget. The count of waiting refreshes is shared by all of them, so each must bring it back to
 * zero.
 */
#include "support/test_support.h"

#include "clock.h"
#include "main_window.h"
#include "ui/common/prompts.h"
#include "ui/common/refresh_hold.h"
#include "ui/home/home_dose_card.h"
#include "ui/inventory/injectables_widget.h"

#include <QDialog>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <functional>

using namespace ui;

// The window's refresh rule on real screens: a refresh that arrives while a
// question is open (the window coming back from another program while the
// user answers) waits until the question is gone, so it cannot delete the card
// that asked it.
class TestRefreshRules : public QObject {
    Q_OBJECT

    static void settle() {
        // processEvents() does not deliver deferred deletions posted at the same loop level, so
        // they are sent by hand. The round repeats because handlers and destructors can post
        // further events; four is a fixed bound, not a wait for idle.
        for (int i = 0; i < 4; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

    // The text must match exactly, emoji included. The first match wins and a miss gives null, so
    // callers check the result before clicking.
    static QPushButton* button_with(QWidget* card, const QString& text) {
        for (QPushButton* button : card->findChildren<QPushButton*>()) {
            if (button->text() == text)
                return button;
        }
        return nullptr;
    }

    // The window as the user left it, active again.
    static void show_active(MainWindow& window, int top, int sub) {
        window.navigate_to(top, sub);
        window.show();
        window.activateWindow();
        // QVERIFY returns from this helper only: a window that never becomes active fails the
        // test, but the caller still runs on.
        QVERIFY(QTest::qWaitForWindowActive(&window));
    }

    // sendEvent() calls the window's handler directly, so the refresh request has been made by the
    // time this returns. It does not take ownership, which is why the event can live on the stack.
    static void activate_again(MainWindow& window) {
        QEvent activation(QEvent::ActivationChange);
        QApplication::sendEvent(&window, &activation);
    }

private Q_SLOTS:
    void initTestCase() { tvx_test::init_test_environment(); }
    void init() {
        tvx_test::reset_database();
        prompts::clear_shown();
        tvx::pin_clock(QDateTime(QDate(2026, 3, 6), QTime(7, 30)));
    }
    void cleanup() {
        prompts::clear_shown();
        tvx::pin_clock(QDateTime());
    }

    void activation_during_a_delete_question_data() {
        QTest::addColumn<int>("top");
        QTest::addColumn<int>("sub");
        QTest::addColumn<QString>("card_class");
        QTest::addColumn<QString>("delete_text");
        QTest::newRow("schedule board") << 3 << 1 << QStringLiteral("ui::CycleCard")
                                        << QStringLiteral("🗑️ Delete");
        QTest::newRow("card grid") << 2 << 0 << QStringLiteral("ui::InjectableCard")
                                   << QStringLiteral("🗑️ Delete");
        // This bin emoji lacks the variation selector the other two rows have, and button_with()
        // would find nothing with the wrong form.
        QTest::newRow("home") << 0 << -1 << QStringLiteral("ui::DoseCard") << QStringLiteral("🗑 Delete");
    }

    // Clicks Delete on the one card of the given class and, while the question is still open,
    // makes a refresh want to rebuild that screen.
    void activation_during_a_delete_question() {
        QFETCH(int, top);
        QFETCH(int, sub);
        QFETCH(QString, card_class);
        QFETCH(QString, delete_text);
        const qint64 ana = db::add_person(QStringLiteral("Ana")).value(QStringLiteral("id")).toLongLong();
        const qint64 bpc = tvx_test::peptide_id(QStringLiteral("BPC-157"));
        tvx_test::add_test_schedule({{QStringLiteral("person_id"), ana}, {QStringLiteral("peptide_id"), bpc}});
        db::add_injectable_medication({{QStringLiteral("name"), QStringLiteral("Lipo-C Blend")}});

        MainWindow window;
        show_active(window, top, sub);
        QWidget* screen = window.screen_at(top, sub);
        settle();
        // Turns null by itself when the card is destroyed, so the test can ask about the card
        // without touching freed memory.
        QPointer<QWidget> card;
        for (QWidget* child : screen->findChildren<QWidget*>()) {
            if (QString::fromLatin1(child->metaObject()->className()) == card_class)
                card = child;
        }
        QVERIFY(card);
        QPushButton* remove = button_with(card, delete_text);
        QVERIFY(remove);

        bool card_survived = false;
        int waiting = 0;
        prompts::set_while_shown([&](const prompts::Shown&) {
            // Meanwhile the data changes elsewhere and the window comes back, twice.
            tvx_test::add_test_schedule({{QStringLiteral("person_id"), ana}, {QStringLiteral("peptide_id"), bpc}},
                                        {{QStringLiteral("dose_time"), QStringLiteral("9:00 PM")}});
            db::add_injectable_medication({{QStringLiteral("name"), QStringLiteral("B12 Bottle")}});
            activate_again(window);
            activate_again(window);
            // The question's own event loop would delete what a refresh threw away.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            card_survived = !card.isNull() && !card->isHidden();
            // Two activations must leave one waiting entry, not two.
            waiting = postponed_refresh_count();
        });
        // The answer has to be set before the click, because click() returns only after the
        // question has been answered.
        prompts::set_next_answer(true);
        remove->click();
        settle();

        QVERIFY(card_survived);
        QCOMPARE(waiting, 1);
        QCOMPARE(postponed_refresh_count(), 0);
        QCOMPARE(prompts::shown().size(), 1);
        QCOMPARE(prompts::shown().first().kind, QStringLiteral("question"));
        // Once it closed: the deleted item is gone and what was added meanwhile shows.
        QVERIFY(!card);
        int shown = 0;
        for (QWidget* child : screen->findChildren<QWidget*>()) {
            if (QString::fromLatin1(child->metaObject()->className()) == card_class)
                ++shown;
        }
        // One card at the start, one added during the question and one deleted by it: 1 + 1 - 1 =
        // 1.
        QCOMPARE(shown, 1);
    }

    // The same for a dialog of our own, and the refresh runs once however often it was asked for.
    void refresh_during_a_modal_dialog_runs_once_after_it() {
        MainWindow window;
        show_active(window, 2, 0);
        auto* injectables = qobject_cast<InjectablesWidget*>(window.screen(Screen::Injectables));
        QVERIFY(injectables);
        QCOMPARE(injectables->cards().size(), 0);

        // Stays -1 if the timer callback never gets as far as counting, which keeps that case
        // apart from a true count of 0.
        int cards_while_open = -1;
        // Queued before exec() blocks, so it fires inside the dialog's own event loop.
        QTimer::singleShot(0, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            QVERIFY(modal);
            db::add_injectable_medication({{QStringLiteral("name"), QStringLiteral("B12 Bottle")}});
            activate_again(window);
            // A second kind of request for the same screen; together with the activation it must
            // still count as one.
            window.navigate_to(2, 0);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            cards_while_open = static_cast<int>(injectables->cards().size());
            QCOMPARE(postponed_refresh_count(), 1);
            modal->close();
        });
        QDialog dialog(&window);
        dialog.setModal(true);
        dialog.exec();
        QCOMPARE(cards_while_open, 0);
        // Polls, because the held refresh may run from the event loop some time after exec() has
        // returned.
        QTRY_COMPARE(injectables->cards().size(), 1);
        QCOMPARE(postponed_refresh_count(), 0);
    }

    // A waiting refresh of a screen that is gone by then is dropped.
    void refresh_of_a_deleted_screen_is_dropped() {
        // The two callbacks add 1 and 10, so a wrong total would tell which of them ran.
        int runs = 0;
        auto* screen = new QWidget;
        {
            const RefreshHold hold;
            QVERIFY(refresh_must_wait());
            QVERIFY(postpone_refresh(screen, [&runs] { ++runs; }));
            QVERIFY(postpone_refresh(screen, [&runs] { runs += 10; }));
            QCOMPARE(postponed_refresh_count(), 1);
            // Deleted while the hold is still in force; the hold ends at the closing brace, where
            // a surviving entry would run.
            delete screen;
        }
        QVERIFY(!refresh_must_wait());
        QCOMPARE(postponed_refresh_count(), 0);
        QCOMPARE(runs, 0);
        QWidget other;
        // With no hold the request is refused and the callback is not called, so a caller that
        // gets false has to refresh by itself.
        QVERIFY(!postpone_refresh(&other, [&runs] { ++runs; }));
        QCOMPARE(runs, 0);
    }
};

// Supplies main() with the QApplication that widgets need. The moc file is included below because
// the Q_OBJECT class is defined in a source file, not a header.
QTEST_MAIN(TestRefreshRules)
#include "test_refresh_rules.moc"
