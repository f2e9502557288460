/*
 * Checks the library screens against a test database: the catalogue with its filter and status
 * lines, the browse-by-goal cards, and the main window that hosts them. Adds go through the "➕"
 * buttons with a ModalDriver answering the dialogs, or straight into the store when a test wants
 * the data to change without the widget knowing. A widget's own add updates its card at once,
 * while outside changes appear after refresh(). The added_to_inventory signal links the library
 * pages to the other screens, so tests count it and also emit it by hand.
 */
#include "support/test_support.h"
#include "support/ui_support.h"
#include "ui/library_flow.h"

#include "main_window.h"
#include "ui/common/prompts.h"
#include "ui/common/read_failure.h"
#include "ui/inventory/injectables_widget.h"
#include "ui/library/peptides_by_goals_widget.h"
#include "ui/library/peptides_catalog_widget.h"
#include "ui/library/watchlist_widget.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QtTest>

using namespace ui;
using namespace db;
using tvx_test::choose;
using tvx_test::write_note;

namespace {

// Compares names exactly, case included. qFatal ends the whole test program when no card matches,
// so callers can use the result without a null check.
PeptideLibraryCard* card_named(const PeptidesCatalogWidget& widget, const QString& name) {
    for (PeptideLibraryCard* card : widget.cards()) {
        if (card->entry().name == name)
            return card;
    }
    qFatal("no catalogue card %s", qPrintable(name));
}

// Keeps the order of shown_cards() and leaves out whatever the filter has hidden.
QStringList shown_names(const PeptidesCatalogWidget& widget) {
    QStringList names;
    for (const PeptideLibraryCard* card : widget.shown_cards())
        names << card->entry().name;
    return names;
}

// Writes directly to the store, past the dialogs and widgets, so no signal is sent and an open
// page does not know of it.
void add_injectable(const QString& name) {
    add_injectable_medication({{QStringLiteral("name"), name}});
}

} // namespace

class TestLibraryCatalog : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { tvx_test::init_test_environment(); }
    void init() { tvx_test::reset_database(); }

    // --- Catalogue -------------------------------------------------------

    void every_entry_in_library_order() {
        PeptidesCatalogWidget widget;
        // The size of the library is fixed here and in the "of 59" texts below; a new entry means
        // changing them all, and perhaps the filter counts.
        QCOMPARE(widget.cards().size(), 59);
        QCOMPARE(widget.count_label()->text(), QStringLiteral("59 of 59 peptides"));
        QCOMPARE(widget.cards().at(9)->entry().name, QStringLiteral("BPC-157"));
        const QStringList texts = tvx_test::texts(widget.cards().first());
        QCOMPARE(texts, (QStringList{"🩷  Retatrutide", "Fat Loss / GLP-1", "Supports Fat Loss & Metabolic Health",
                                     "Dry powder / needs recon"}));
        QPushButton* add = widget.cards().first()->add_button();
        QCOMPARE(add->text(), QStringLiteral("➕"));
        QCOMPARE(add->toolTip(), QStringLiteral("Add Retatrutide to Inventory or Watchlist"));
        // The button's text is just a symbol, so the accessible name has to carry the meaning for
        // screen readers.
        QCOMPARE(add->accessibleName(), add->toolTip());
        QCOMPARE(add->size(), QSize(34, 34));
        QComboBox* category = widget.filter().category;
        // "All Categories" at index 0 plus 19 real ones, which puts the last at index 19.
        QCOMPARE(category->count(), 20);
        QCOMPARE(category->itemText(0), QStringLiteral("All Categories"));
        QCOMPARE(category->itemText(19), QStringLiteral("Vitamin"));
        QCOMPARE(widget.filter().search->placeholderText(), QStringLiteral("🔍  Search by name or benefit..."));
    }

    void filter_data() {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QString>("category");
        QTest::addColumn<int>("shown");
        QTest::addColumn<QStringList>("among");
        QTest::addColumn<QStringList>("not_among");
        QTest::newRow("category is a prefix")
            << ""
            << "Growth Hormone" << 7 << QStringList{"CJC-1295", "CJC/Ipamorelin Blend", "Ipamorelin"}
            << QStringList{"Tesamorelin"};
        // Neither "BPC-157" nor "KPV" contains "gut", so these two can be found only through their
        // benefit text.
        QTest::newRow("benefit matches") << "gut"
                                         << "All Categories" << 2 << QStringList{"BPC-157", "KPV"} << QStringList{};
        // The match may fall in the middle of a word, in the name or the benefit. "Semaglutide"
        // has "ide" in its name; "Melanotan I" and "Cagri/Sema Blend" do not, so they match by
        // benefit.
        QTest::newRow("plain substring") << "ide"
                                         << "All Categories" << 9
                                         << QStringList{"Melanotan I", "Cagri/Sema Blend", "Semaglutide"}
                                         << QStringList{"Melanotan II"};
        // Must give the same 9 as the row above: outer blanks are cut and case is ignored.
        QTest::newRow("case and blanks") << "  IDE "
                                         << "All Categories" << 9 << QStringList{} << QStringList{};
        // Once trimmed the search is empty and filters nothing, leaving the category alone to pick
        // the 4 entries.
        QTest::newRow("blanks only") << "   "
                                     << "Skin" << 4 << QStringList{"GHK-Cu", "GLOW", "Melanotan I", "SNAP-8"}
                                     << QStringList{"Melanotan II"};
        // "gut" finds 2 entries by itself, but neither is in this category, so the two conditions
        // together leave 0.
        QTest::newRow("both must match") << "gut"
                                         << "Immune" << 0 << QStringList{} << QStringList{};
    }

    void filter() {
        QFETCH(QString, search);
        QFETCH(QString, category);
        QFETCH(int, shown);
        QFETCH(QStringList, among);
        QFETCH(QStringList, not_among);
        PeptidesCatalogWidget widget;
        // The names are read right after these two calls with no event loop in between, so the
        // filter has to act at once and not on a timer.
        widget.filter().search->setText(search);
        widget.filter().category->setCurrentText(category);
        const QStringList names = shown_names(widget);
        QCOMPARE(names.size(), shown);
        QCOMPARE(widget.count_label()->text(), QStringLiteral("%1 of 59 peptides").arg(shown));
        for (const QString& name : among)
            QVERIFY2(names.contains(name), qPrintable(name));
        for (const QString& name : not_among)
            QVERIFY2(!names.contains(name), qPrintable(name));
        // Hidden cards are hidden, shown ones are not.
        QVERIFY(card_named(widget, QStringLiteral("HCG"))->isHidden() != names.contains(QStringLiteral("HCG")));
    }

    void status_lines() {
        // The trailing blank and lower case check that stored names are matched to library entries
        // loosely; "semaglutide" below does the same for the watchlist.
        add_injectable(QStringLiteral("bpc-157 "));
        add_to_watchlist(QStringLiteral("BPC-157"));
        add_to_watchlist(QStringLiteral("semaglutide"));
        const qint64 archived = add_injectable_medication({{QStringLiteral("name"), QStringLiteral("KPV")}});
        archive_injectable_medication(archived);
        // Built after the rows are stored, so the status lines come from the first load and need
        // no refresh().
        PeptidesCatalogWidget widget;

        QLabel* both = card_named(widget, QStringLiteral("BPC-157"))->status_label();
        // This entry is in both places, and the inventory wins: the watchlist mark is not shown
        // beside it.
        QCOMPARE(both->text(), QStringLiteral("Dry powder / needs recon   •   ✓ In Inventory"));
        QVERIFY(both->styleSheet().contains(QStringLiteral("#39ff88")));
        QVERIFY(both->styleSheet().contains(QStringLiteral("italic")));
        QLabel* watched = card_named(widget, QStringLiteral("Semaglutide"))->status_label();
        QCOMPARE(watched->text(), QStringLiteral("Dry powder / needs recon   •   👀 On Watchlist"));
        // The highlight colour belongs to the inventory status; an entry that is only watched must
        // not get it.
        QVERIFY(!watched->styleSheet().contains(QStringLiteral("#39ff88")));
        // Archived injectables are not in the inventory.
        QCOMPARE(card_named(widget, QStringLiteral("KPV"))->status_label()->text(),
                 QStringLiteral("Dry powder / needs recon"));
        // Neither owned nor watched, so the line has the supply part alone, with no bullet after
        // it.
        QCOMPARE(card_named(widget, QStringLiteral("B12"))->status_label()->text(), QStringLiteral("Ready to inject"));
    }

    void adding_updates_the_card_at_once() {
        PeptidesCatalogWidget widget;
        QSignalSpy added(&widget, &PeptidesCatalogWidget::added_to_inventory);
        {
            // Each driver lives in its own block, so it is gone before the next one starts
            // answering dialogs.
            tvx_test::ModalDriver driver;
            choose(driver, WATCHLIST);
            // An empty note is accepted and the entry still goes on the watchlist.
            write_note(driver, QString());
            card_named(widget, QStringLiteral("Semaglutide"))->add_button()->click();
            QVERIFY2(driver.finished(), qPrintable(driver.report()));
        }
        QCOMPARE(card_named(widget, QStringLiteral("Semaglutide"))->status_label()->text(),
                 QStringLiteral("Dry powder / needs recon   •   👀 On Watchlist"));
        // A watchlist add must not send the inventory signal.
        QCOMPARE(added.count(), 0);
        {
            tvx_test::ModalDriver driver;
            choose(driver, INVENTORY);
            card_named(widget, QStringLiteral("Semaglutide"))->add_button()->click();
        }
        // The signal came once for the real add. The card then changes from watched to owned
        // without any call to refresh() here.
        QCOMPARE(added.count(), 1);
        QCOMPARE(card_named(widget, QStringLiteral("Semaglutide"))->status_label()->text(),
                 QStringLiteral("Dry powder / needs recon   •   ✓ In Inventory"));
        // A second "➕" finds it there and adds nothing.
        {
            tvx_test::ModalDriver driver;
            choose(driver, INVENTORY);
            card_named(widget, QStringLiteral("Semaglutide"))->add_button()->click();
        }
        // Still 1: finding a duplicate is not an add, so listeners are not told to reload.
        QCOMPARE(added.count(), 1);
        QCOMPARE(prompts::last_shown().title, QStringLiteral("Already in Inventory"));
    }

    void refresh_changes_nothing_when_nothing_changed() {
        PeptidesCatalogWidget widget;
        widget.filter().search->setText(QStringLiteral("kpv"));
        QLabel* status = card_named(widget, QStringLiteral("KPV"))->status_label();
        // A marker text the widget would never write itself. If refresh() rewrote the label
        // without need, the marker would be gone.
        status->setText(QStringLiteral("untouched"));
        widget.refresh();
        QCOMPARE(status->text(), QStringLiteral("untouched"));

        // Now the data really differs, so the same refresh() has to replace the marker.
        add_injectable(QStringLiteral("KPV"));
        widget.refresh();
        QCOMPARE(status->text(), QStringLiteral("Dry powder / needs recon   •   ✓ In Inventory"));
        // The search survives the refresh.
        QCOMPARE(widget.filter().search->text(), QStringLiteral("kpv"));
        // Still 1 of 59, so the filter is also in force after the refresh, not just its text.
        QCOMPARE(widget.count_label()->text(), QStringLiteral("1 of 59 peptides"));
    }

    void read_failure_is_said_on_the_page() {
        tvx_test::exec(QStringLiteral("DROP TABLE watchlist"));
        // A view with the same name but only an id column makes the read fail with "no such
        // column", while the name itself still resolves.
        tvx_test::exec(QStringLiteral("CREATE VIEW watchlist AS SELECT 1 AS id"));
        PeptidesCatalogWidget widget;
        QCOMPARE(read_failure_line(&widget), READ_FAILURE_TEXT);
        QVERIFY2(read_failure_label(&widget)->toolTip().startsWith(QStringLiteral("no such column: ")),
                 qPrintable(read_failure_label(&widget)->toolTip()));
        // The failure appears on the page only; no message box may pop up while a page loads.
        QVERIFY(prompts::shown().isEmpty());
        // The library itself is program data and stays browsable.
        QCOMPARE(widget.count_label()->text(), QStringLiteral("59 of 59 peptides"));

        tvx_test::exec(QStringLiteral("DROP VIEW watchlist"));
        // The real table was dropped above, so this step relies on the store being able to add an
        // entry without finding the table in place.
        add_to_watchlist(QStringLiteral("KPV"));
        widget.refresh();
        // A later successful read has to clear the failure line, or the page would go on reporting
        // an old error.
        QVERIFY(read_failure_line(&widget).isEmpty());
        QCOMPARE(card_named(widget, QStringLiteral("KPV"))->status_label()->text(),
                 QStringLiteral("Dry powder / needs recon   •   👀 On Watchlist"));
    }

    // --- Browse by goal --------------------------------------------------

    void goal_cards_and_chips() {
        PeptidesByGoalsWidget widget;
        QCOMPARE(widget.goal_cards().size(), 13);
        GoalCategoryCard* weight = widget.goal_cards().first();
        QVERIFY(tvx_test::texts(weight).contains(QStringLiteral("🔥  Weight Management & Metabolic Health")));
        QCOMPARE(weight->chips().size(), 14);
        auto* grid = weight->findChild<QGridLayout*>();
        QVERIFY(grid);
        for (int i = 0; i < weight->chips().size(); ++i) {
            // The row and column start at -1 because getItemPosition leaves them untouched for an
            // item that is not in the grid; a missing chip then fails the comparison.
            int row = -1, column = -1, rows = 0, columns = 0;
            grid->getItemPosition(grid->indexOf(weight->chips().at(i)), &row, &column, &rows, &columns);
            // Chips fill the grid row by row. Chip 0 sits at row 0, column 0, and the chip with
            // index CHIP_COLUMNS starts row 1.
            QCOMPARE(row, i / CHIP_COLUMNS);
            QCOMPARE(column, i % CHIP_COLUMNS);
        }
        for (int column = 0; column < CHIP_COLUMNS; ++column)
            QCOMPARE(grid->columnStretch(column), 1);

        int chips = 0;
        for (const GoalCategoryCard* card : widget.goal_cards()) {
            for (const PeptideGoalChip* chip : card->chips()) {
                QCOMPARE(chip->add_button()->text(), QStringLiteral("➕"));
                QCOMPARE(chip->add_button()->toolTip(),
                         QStringLiteral("Add %1 to Inventory or Watchlist").arg(chip->name()));
                ++chips;
            }
        }
        // The total over all 13 goals, of which the first card holds 14.
        QCOMPARE(chips, 68);
        const PeptideGoalChip* tirzepatide = weight->chips().first();
        QCOMPARE(tvx_test::texts(tirzepatide),
                 (QStringList{"Tirzepatide", "Dual GIP/GLP-1 receptor agonist for appetite and glucose control."}));
    }

    void goal_chip_adds_through_the_library_entry() {
        PeptidesByGoalsWidget widget;
        QSignalSpy added(&widget, &PeptidesByGoalsWidget::added_to_inventory);
        // The search does not stop at the first hit, so if several goals list the name, the last
        // chip is used. It stays null if none does, hence the check before the clicks.
        PeptideGoalChip* b12 = nullptr;
        for (GoalCategoryCard* card : widget.goal_cards()) {
            for (PeptideGoalChip* chip : card->chips()) {
                if (chip->name() == QStringLiteral("B12"))
                    b12 = chip;
            }
        }
        QVERIFY(b12);
        {
            tvx_test::ModalDriver driver;
            choose(driver, WATCHLIST);
            write_note(driver, QStringLiteral("for energy"));
            b12->add_button()->click();
        }
        QCOMPARE(added.count(), 0);
        {
            tvx_test::ModalDriver driver;
            choose(driver, INVENTORY);
            // B12 is already on the watchlist by now, and that must not stop it from being added
            // to the inventory.
            b12->add_button()->click();
        }
        QCOMPARE(added.count(), 1);
        const Record row =
            tvx_test::query(QStringLiteral("SELECT * FROM injectable_medications WHERE name = 'B12'")).value(0);
        // The chip passes on no library entry, yet the stored row has the library's values. The
        // fallback for unknown names would have given "dry_powder" and 1.
        QCOMPARE(row.value("supply_type").toString(), QStringLiteral("ready_liquid"));
        QCOMPARE(row.value("reconstitution_required").toInt(), 0);
    }

    // --- The main window -------------------------------------------------

    void main_window_hosts_the_library_and_answers_its_adds() {
        // Opened on an empty database, so the cards counted below can only come from reloads after
        // the signals.
        MainWindow window;
        auto* catalog = qobject_cast<PeptidesCatalogWidget*>(window.screen_at(1, 0));
        auto* goals = qobject_cast<PeptidesByGoalsWidget*>(window.screen_at(1, 1));
        auto* watchlist = qobject_cast<WatchlistWidget*>(window.screen_at(1, 2));
        auto* injectables = qobject_cast<InjectablesWidget*>(window.screen(Screen::Injectables));
        // qobject_cast gives null for a screen of another type, so this also proves that each tab
        // holds the expected page.
        QVERIFY(catalog && goals && watchlist && injectables);
        QVERIFY(injectables->cards().isEmpty());

        add_injectable(QStringLiteral("KPV"));
        add_to_watchlist(QStringLiteral("Semax"));
        // Sent by hand in place of a real add. One signal must reload both the injectables and the
        // watchlist, since both rows were stored behind the window's back.
        Q_EMIT catalog->added_to_inventory();
        QCOMPARE(injectables->cards().size(), 1);
        QCOMPARE(watchlist->cards().size(), 1);

        add_injectable(QStringLiteral("B12"));
        // The goals page has its own connection to the window, so it is tested separately; the
        // second card shows that it works.
        Q_EMIT goals->added_to_inventory();
        QCOMPARE(injectables->cards().size(), 2);
    }
};

// Creates the application object and runs the slots above. The .moc include must follow, as the
// class with Q_OBJECT is declared in this .cpp file.
QTEST_MAIN(TestLibraryCatalog)
#include "test_library_catalog.moc"
