/*
 * Drives the watchlist screen against a test database: rows are written with SQL, a
 * WatchlistWidget is built on them, and its cards, buttons, prompts and stored rows are checked.
 * The database is reset before each test row, and rows are added before the widget is built unless
 * the test is about refreshing. Answers to prompts and handlers for dialogs are set up before the
 * click that needs them. Most outcomes are checked twice, in the table and on the cards, so the
 * screen and the database cannot drift apart unnoticed.
 */
#include "support/test_support.h"
#include "support/ui_support.h"
#include "support/modal_driver.h"

#include "ui/common/prompts.h"
#include "ui/common/read_failure.h"
#include "ui/library/injectables_dialog.h"
#include "ui/library/watchlist_widget.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QtTest>

#include <ctime>

using namespace ui;
using namespace db;

namespace {

// Writes straight to the table so that a test can choose created_at, on which both the order of
// the cards and the "Added" line depend.
void add_row(const QString& name, const QString& note, const QString& created_at) {
    tvx_test::exec(QStringLiteral("INSERT INTO watchlist (peptide_name, note, created_at) VALUES (?, ?, ?)"),
                   {name, note, created_at});
}

// Keeps the order of cards(), so comparing the result checks the sorting as well as the names.
QStringList card_names(const WatchlistWidget& widget) {
    QStringList names;
    for (const WatchlistCard* card : widget.cards())
        names << card->row().value("peptide_name").toString();
    return names;
}

int watchlist_rows() {
    return tvx_test::scalar(QStringLiteral("SELECT COUNT(*) FROM watchlist")).toInt();
}

// Sets the process's time zone for one test.
class ZoneScope {
public:
    // Both members are read before the body overwrites TZ. tzset then makes the C library take up
    // the new value, as changing the variable alone need not affect zone data already loaded.
    explicit ZoneScope(const QByteArray& zone) : m_old(qgetenv("TZ")), m_had(qEnvironmentVariableIsSet("TZ")) {
        qputenv("TZ", zone);
        tzset();
    }
    // Restoring in the destructor also covers a failed QCOMPARE, which returns early from the
    // slot. An unset TZ has to be unset again: an empty value would not bring back the system's
    // default zone.
    ~ZoneScope() {
        if (m_had)
            qputenv("TZ", m_old);
        else
            qunsetenv("TZ");
        tzset();
    }

private:
    QByteArray m_old;
    // Needed beside m_old because qgetenv gives an empty array both for a variable that is unset
    // and for one that is set to nothing.
    bool m_had;
};

} // namespace

class TestWatchlistScreen : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { tvx_test::init_test_environment(); }
    void init() { tvx_test::reset_database(); }

    void empty_watchlist_says_so() {
        WatchlistWidget widget;
        QVERIFY(widget.cards().isEmpty());
        QVERIFY(tvx_test::texts(&widget).contains(
            QStringLiteral("Nothing on your watchlist yet. Add peptides you're considering from either subtab of "
                           "Peptide Library.")));
    }

    void two_to_a_row_newest_first() {
        add_row(QStringLiteral("Oldest"), QString(), QStringLiteral("2026-01-01 10:00:00"));
        add_row(QStringLiteral("Middle"), QString(), QStringLiteral("2026-02-01 10:00:00"));
        add_row(QStringLiteral("Newest"), QString(), QStringLiteral("2026-03-01 10:00:00"));
        WatchlistWidget widget;
        QCOMPARE(card_names(widget), (QStringList{"Newest", "Middle", "Oldest"}));
        auto* grid = widget.findChild<QGridLayout*>();
        QVERIFY(grid);
        // Card i belongs in row i / 2 and column i % 2, so the third card, i = 2, starts the
        // second row at its left.
        const QList<QPair<int, int>> expected = {{0, 0}, {0, 1}, {1, 0}};
        for (int i = 0; i < 3; ++i) {
            // The -1 values stand for "not found": if a card is not in the grid, indexOf gives -1,
            // getItemPosition leaves the variables alone and the comparison fails.
            int row = -1, column = -1, rows = 0, columns = 0;
            grid->getItemPosition(grid->indexOf(widget.cards().at(i)), &row, &column, &rows, &columns);
            QCOMPARE((QPair<int, int>{row, column}), expected.at(i));
        }
        // Three cards fill rows 0 and 1. Row 2, the first empty one, takes the spare height so
        // that the cards are not stretched down the page.
        QCOMPARE(grid->rowStretch(2), 1);
        QCOMPARE(grid->columnStretch(0), grid->columnStretch(1));
    }

    void card_lines() {
        add_row(QStringLiteral("Semax"), QStringLiteral("  ask about the COA  "),
                QStringLiteral("2026-03-01 12:00:00"));
        add_row(QStringLiteral("KPV"), QStringLiteral("   "), QStringLiteral("2026-02-01 12:00:00"));
        // The zone is fixed before the widget is built, because noon UTC is already the next day
        // in some zones: at UTC+13 it is 01:00, and the card would show 03/02/26.
        ZoneScope zone("UTC");
        WatchlistWidget widget;
        QCOMPARE(tvx_test::texts(widget.cards().at(0)),
                 (QStringList{"Semax", "ask about the COA", "Added 03/01/26"}));
        // A note of blanks shows no note line.
        QCOMPARE(tvx_test::texts(widget.cards().at(1)), (QStringList{"KPV", "Added 02/01/26"}));
        QCOMPARE(widget.cards().at(0)->move_button()->text(), QStringLiteral("📦 Move to Inventory"));
        QCOMPARE(widget.cards().at(0)->remove_button()->text(), QStringLiteral("🗑️ Remove"));
    }

    // The stored time is UTC; the card shows the user's own calendar day.
    void added_date_is_local_data() {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("shown");
        // Los Angeles is on summer time by this date, 7 hours behind UTC, so 03:30 is 20:30 on the
        // evening before. Tokyo is 9 hours ahead, which moves 20:00 to 05:00 on the next day.
        QTest::newRow("evening west of UTC") << QByteArray("America/Los_Angeles") << "2026-03-10 03:30:00"
                                             << "Added 03/09/26";
        QTest::newRow("morning east of UTC") << QByteArray("Asia/Tokyo") << "2026-03-10 20:00:00"
                                             << "Added 03/11/26";
        QTest::newRow("same day") << QByteArray("Europe/Berlin") << "2026-03-10 12:00:00"
                                  << "Added 03/10/26";
        // A date without a time names no moment, so it is not shifted by the zone. With nothing
        // stored the whole line is empty, without a lone "Added".
        QTest::newRow("not a time keeps its date part") << QByteArray("Asia/Tokyo") << "2026-03-10"
                                                        << "Added 03/10/26";
        QTest::newRow("nothing stored") << QByteArray("Asia/Tokyo") << ""
                                        << "";
    }

    void added_date_is_local() {
        QFETCH(QByteArray, zone);
        QFETCH(QString, stored);
        QFETCH(QString, shown);
        ZoneScope scope(zone);
        QCOMPARE(watchlist_added_text(stored), shown);
    }

    void remove_asks_first_data() {
        QTest::addColumn<bool>("yes");
        QTest::newRow("no keeps it") << false;
        QTest::newRow("yes removes it") << true;
    }

    void remove_asks_first() {
        QFETCH(bool, yes);
        add_row(QStringLiteral("Semax"), QStringLiteral("from the forum"), QStringLiteral("2026-03-01 12:00:00"));
        add_row(QStringLiteral("KPV"), QString(), QStringLiteral("2026-02-01 12:00:00"));
        WatchlistWidget widget;
        // The answer must be waiting before click(), which runs the whole removal, question
        // included, before it returns.
        prompts::set_next_answer(yes);
        widget.cards().at(0)->remove_button()->click();
        // value(0) gives a default-made entry when no prompt was shown, so a missing question
        // fails the next comparison and does not read past the end of the list.
        const prompts::Shown asked = prompts::shown().value(0);
        QCOMPARE(asked.kind, QStringLiteral("question"));
        QCOMPARE(asked.title, QStringLiteral("Remove from Watchlist?"));
        QCOMPARE(asked.text, QStringLiteral("Remove Semax from your Watchlist? Its note will be deleted too."));
        QCOMPARE(watchlist_rows(), yes ? 1 : 2);
        QCOMPARE(card_names(widget), yes ? QStringList{"KPV"} : (QStringList{"Semax", "KPV"}));
    }

    void remove_failure_is_reported() {
        add_row(QStringLiteral("KPV"), QString(), QStringLiteral("2026-02-01 12:00:00"));
        // The trigger makes SQLite refuse deletes only, so the row can be added and read as usual,
        // and its message is what the warning has to pass on.
        tvx_test::exec(QStringLiteral("CREATE TRIGGER keep_watch BEFORE DELETE ON watchlist "
                                      "BEGIN SELECT RAISE(ABORT, 'watchlist is read-only'); END"));
        WatchlistWidget widget;
        prompts::set_next_answer(true);
        widget.cards().at(0)->remove_button()->click();
        // The question comes first and the warning after it, hence last_shown and not the first
        // entry.
        QCOMPARE(prompts::last_shown().kind, QStringLiteral("warning"));
        QCOMPARE(prompts::last_shown().title, QStringLiteral("Could not update the watchlist"));
        QVERIFY(prompts::last_shown().text.contains(QStringLiteral("watchlist is read-only")));
        QCOMPARE(watchlist_rows(), 1);
        QCOMPARE(widget.cards().size(), 1);
    }

    void move_to_inventory_data() {
        QTest::addColumn<bool>("save");
        QTest::newRow("saved") << true;
        QTest::newRow("cancelled") << false;
    }

    void move_to_inventory() {
        QFETCH(bool, save);
        add_row(QStringLiteral("Semax"), QString(), QStringLiteral("2026-03-01 12:00:00"));
        WatchlistWidget widget;
        tvx_test::ModalDriver driver;
        // Copied out and checked after the click, because a failing QCOMPARE inside the handler
        // would return from the lambda only and let the test go on.
        QString prefilled;
        driver.expect<InjectableDialog>([&](InjectableDialog* dialog) {
            prefilled = tvx_test::field<QLineEdit>(dialog, "injectable_name")->text();
            if (save)
                dialog->save();
            else
                dialog->reject();
        });
        widget.cards().at(0)->move_button()->click();
        // Checked first, so that a dialog that never appeared is reported as such and not as a
        // wrong name or row count.
        QVERIFY2(driver.finished(), qPrintable(driver.report()));
        QCOMPARE(prefilled, QStringLiteral("Semax"));
        const int stored =
            tvx_test::scalar(QStringLiteral("SELECT COUNT(*) FROM injectable_medications WHERE name = 'Semax'"))
                .toInt();
        // Saving moves the entry: one injectable is stored and the watchlist row and card are
        // gone. Cancelling leaves all three as they were and shows no message.
        QCOMPARE(stored, save ? 1 : 0);
        QCOMPARE(watchlist_rows(), save ? 0 : 1);
        QCOMPARE(widget.cards().size(), save ? 0 : 1);
        if (save) {
            QCOMPARE(prompts::last_shown().title, QStringLiteral("Moved to Inventory"));
            QCOMPARE(prompts::last_shown().text,
                     QStringLiteral("Semax was added to your Inventory and removed from the Watchlist."));
        } else {
            QVERIFY(prompts::shown().isEmpty());
        }
    }

    // The name is taken: the dialog says so and stays open; cancelling keeps the entry.
    void move_of_a_name_already_stored() {
        add_injectable_medication({{QStringLiteral("name"), QStringLiteral("Semax")}});
        add_row(QStringLiteral("Semax"), QString(), QStringLiteral("2026-03-01 12:00:00"));
        WatchlistWidget widget;
        tvx_test::ModalDriver driver;
        // Starts as false, so the check also fails if the dialog never opens. It is read between
        // save() and reject(), the only moment that tells whether the refused save left the dialog
        // open.
        bool stayed_open = false;
        driver.expect<InjectableDialog>([&](InjectableDialog* dialog) {
            dialog->save();
            stayed_open = dialog->isVisible();
            dialog->reject();
        });
        widget.cards().at(0)->move_button()->click();
        QVERIFY(stayed_open);
        QCOMPARE(prompts::last_shown().title, QStringLiteral("Could not save injectable"));
        QCOMPARE(watchlist_rows(), 1);
        QCOMPARE(widget.cards().size(), 1);
    }

    // A refresh asked for while the add dialog is open (the window coming back,
    // a tab change) waits, so the card that opened it is not taken away.
    void refresh_waits_for_the_open_dialog() {
        add_row(QStringLiteral("Semax"), QString(), QStringLiteral("2026-03-01 12:00:00"));
        WatchlistWidget widget;
        // A QPointer turns null when its card is destroyed, so the comparison after the click
        // fails if the card was taken away. The plain pointers in during are only compared there,
        // not followed.
        QPointer<WatchlistCard> card = widget.cards().at(0);
        tvx_test::ModalDriver driver;
        QList<WatchlistCard*> during;
        driver.expect<InjectableDialog>([&](InjectableDialog* dialog) {
            add_row(QStringLiteral("KPV"), QString(), QStringLiteral("2026-03-02 12:00:00"));
            widget.refresh();
            // Carries out pending deleteLater calls at once. Without it a card already marked for
            // deletion could still exist here and the test would miss that.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            during = widget.cards();
            dialog->reject();
        });
        card->move_button()->click();
        QCOMPARE(during, QList<WatchlistCard*>{card.data()});
        // Once it closed, the refresh ran.
        QCOMPARE(card_names(widget), (QStringList{"KPV", "Semax"}));
    }

    void refresh_of_unchanged_rows_keeps_the_cards() {
        add_row(QStringLiteral("Semax"), QString(), QStringLiteral("2026-03-01 12:00:00"));
        WatchlistWidget widget;
        // The lists hold pointers, so equality means the very same card objects were kept, not
        // just cards with equal text. After the note changes, the list must differ.
        const QList<WatchlistCard*> before = widget.cards();
        widget.refresh();
        QCOMPARE(widget.cards(), before);
        tvx_test::exec(QStringLiteral("UPDATE watchlist SET note = 'changed'"));
        widget.refresh();
        QVERIFY(widget.cards() != before);
        QVERIFY(tvx_test::texts(widget.cards().at(0)).contains(QStringLiteral("changed")));
    }

    // Said in the grid, once: a box would come back on every activation.
    void read_failure_is_shown_in_place() {
        tvx_test::exec(QStringLiteral("DROP TABLE watchlist"));
        // A view with the same name but only an id column lets the table be found while the
        // columns the screen reads are missing. That gives the "no such column" error expected in
        // the tooltip.
        tvx_test::exec(QStringLiteral("CREATE VIEW watchlist AS SELECT 1 AS id"));
        WatchlistWidget widget;
        QVERIFY(widget.cards().isEmpty());
        QCOMPARE(read_failure_line(&widget), READ_FAILURE_TEXT);
        // The pointer is kept so that the check after the second refresh can tell the same label
        // from a new one with equal text.
        QLabel* line = read_failure_label(&widget);
        QVERIFY2(line->toolTip().startsWith(QStringLiteral("no such column: ")), qPrintable(line->toolTip()));
        widget.refresh();
        // Said once: the same line, not another one per refresh.
        QCOMPARE(read_failure_label(&widget), line);
        QCOMPARE(widget.findChildren<QLabel*>(READ_FAILURE_LINE_NAME).size(), 1);
        QCOMPARE(read_failure_line(&widget), READ_FAILURE_TEXT);
        QVERIFY(prompts::shown().isEmpty());

        // Neither table nor view exists now, so the card expected below depends on
        // add_to_watchlist bringing the table back before it stores the name. The next good read
        // must also clear the failure line.
        tvx_test::exec(QStringLiteral("DROP VIEW watchlist"));
        add_to_watchlist(QStringLiteral("KPV"));
        widget.refresh();
        QCOMPARE(card_names(widget), QStringList{QStringLiteral("KPV")});
        QVERIFY(read_failure_line(&widget).isEmpty());
    }
};

// QTEST_MAIN sets up a QApplication here, which the widgets need before the first of them is
// built.
QTEST_MAIN(TestWatchlistScreen)
#include "test_watchlist_screen.moc"
