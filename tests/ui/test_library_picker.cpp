/*
 * Drives the library picker dialog the way a user would, ticking cards, filtering, selecting all
 * and adding, then compares the labels, the message shown and the rows in the injectables table. A
 * test that needs existing injectables stores them before it builds the dialog, since a card's
 * enabled state reflects what is already stored. The helpers find cards by entry name and read
 * ticks and stored names back as lists, so one comparison covers both content and order. The last
 * tests go through the Injectables screen, where the picker opens as a modal dialog and a driver
 * has to operate it.
 */
#include "support/test_support.h"
#include "support/ui_support.h"
#include "support/modal_driver.h"

#include "ui/common/prompts.h"
#include "ui/inventory/injectables_widget.h"
#include "ui/library/peptide_library_dialog.h"
#include "ui/library/peptides_catalog_widget.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

using namespace ui;
using namespace db;

namespace {

// Finds a card by its exact, case-sensitive entry name. It searches hidden cards too, so a test
// can still reach an entry that the current filter leaves out.
LibraryItemCard* item(const PeptideLibraryDialog& dialog, const QString& name) {
    for (LibraryItemCard* card : dialog.cards()) {
        if (card->entry().name == name)
            return card;
    }
    // A misspelled name or an entry removed from the library ends the whole run here with the name
    // in the message. qFatal does not return, so callers can use the pointer without a null check.
    qFatal("no picker card %s", qPrintable(name));
}

// Collects names in card order, not in the order they were ticked, and includes ticked cards that
// a filter hides.
QStringList checked_names(const PeptideLibraryDialog& dialog) {
    QStringList names;
    for (const LibraryItemCard* card : dialog.cards()) {
        if (card->is_checked())
            names << card->entry().name;
    }
    return names;
}

// Reads the table directly, with no condition on archived rows, so archived injectables are listed
// too. Ordering by id gives the order in which the rows were added.
QStringList injectable_names() {
    QStringList names;
    for (const Record& row : tvx_test::query(QStringLiteral("SELECT name FROM injectable_medications ORDER BY id")))
        names << row.value("name").toString();
    return names;
}

// The part of the success message that follows the count sentence. It begins with the blank line
// between the two, so tests join it on without adding a separator.
const QString ADDED_TAIL =
    QStringLiteral("\n\nYou can edit each one to add supplier, concentration, and other details.");

} // namespace

// Qt Test runs each private slot as a test. Where a slot has a partner ending in _data, the test
// runs once per row, and the names in QFETCH must match the column names given there.
class TestLibraryPicker : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { tvx_test::init_test_environment(); }
    // Runs before every test and again before every data row, so rows such as "refused" cannot
    // leave injectables behind for the next one.
    void init() { tvx_test::reset_database(); }

    void opens_with_nothing_selected() {
        PeptideLibraryDialog dialog;
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Peptide & Injectable Library"));
        // The number of library entries. Adding or removing an entry changes it, and also the 58
        // expected further down when one entry is already owned.
        QCOMPARE(dialog.cards().size(), 59);
        QVERIFY(tvx_test::texts(&dialog).contains(QStringLiteral("🧬 Peptide & Injectable Library")));
        QCOMPARE(dialog.count_label()->text(), QStringLiteral("0 selected"));
        QCOMPARE(dialog.add_button()->text(), QStringLiteral("➕  Add Selected"));
        QVERIFY(dialog.add_button()->minimumHeight() >= 42);
        // Compares the card's full text in order: icon and name, category, benefit, supply. The
        // supply text has to stay last because supply_line() reads it with last().
        QCOMPARE(tvx_test::texts(item(dialog, QStringLiteral("Lipo-C"))),
                 (QStringList{"🩷  Lipo-C", "Fat Loss / Vitamin Blend", "Supports Fat Metabolism & Energy",
                              "Ready to inject"}));
    }

    // What a card says about how the entry is used: water for mixing is not "ready to inject".
    void supply_line_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("supply");
        QTest::newRow("bacteriostatic water") << QStringLiteral("BAC Water") << QStringLiteral("Mixing water");
        QTest::newRow("acetic acid") << QStringLiteral("Acetic Acid") << QStringLiteral("Mixing water");
        QTest::newRow("ready liquid") << QStringLiteral("Lipo-C") << QStringLiteral("Ready to inject");
        QTest::newRow("dry powder") << QStringLiteral("KPV") << QStringLiteral("Dry powder / needs recon");
    }

    void supply_line() {
        QFETCH(QString, name);
        QFETCH(QString, supply);
        PeptideLibraryDialog dialog;
        const QStringList texts = tvx_test::texts(item(dialog, name));
        QCOMPARE(texts.last(), supply);
        // Both sides are booleans: the phrase may be missing exactly when another supply text is
        // expected. For BAC Water the filter finds nothing and the supply differs, so true equals
        // true; for Lipo-C both are false.
        QCOMPARE(texts.filter(QStringLiteral("Ready to inject")).isEmpty(),
                 supply != QStringLiteral("Ready to inject"));
    }

    void counting_text_data() {
        QTest::addColumn<QStringList>("check");
        QTest::addColumn<QStringList>("uncheck");
        QTest::addColumn<QString>("count");
        QTest::addColumn<QString>("button");
        QTest::newRow("one") << QStringList{"KPV"} << QStringList{} << "1 selected"
                             << "➕  Add 1 Injectable";
        QTest::newRow("three") << QStringList{"KPV", "B12", "HCG"} << QStringList{} << "3 selected"
                               << "➕  Add 3 Injectables";
        // Going back to zero does not restore the opening caption. A fresh dialog says "Add
        // Selected", but after KPV is ticked and unticked the button counts and says "Add 0
        // Injectables".
        QTest::newRow("back to none") << QStringList{"KPV"} << QStringList{"KPV"} << "0 selected"
                                      << "➕  Add 0 Injectables";
    }

    void counting_text() {
        QFETCH(QStringList, check);
        QFETCH(QStringList, uncheck);
        QFETCH(QString, count);
        QFETCH(QString, button);
        PeptideLibraryDialog dialog;
        // Ticks come first and unticks second, each updating the count label and the button, which
        // are read only at the end.
        for (const QString& name : check)
            item(dialog, name)->set_checked(true);
        for (const QString& name : uncheck)
            item(dialog, name)->set_checked(false);
        QCOMPARE(dialog.count_label()->text(), count);
        QCOMPARE(dialog.add_button()->text(), button);
    }

    void pressing_a_card_toggles_it() {
        PeptideLibraryDialog dialog;
        LibraryItemCard* card = item(dialog, QStringLiteral("KPV"));
        QTest::mouseClick(card, Qt::LeftButton);
        QVERIFY(card->is_checked());
        // Clicks a label inside the card rather than the card itself. The labels cover much of
        // what a user aims at, so a press on one must reach the card; here it undoes the first
        // click.
        QTest::mouseClick(card->findChild<QLabel*>(QStringLiteral("LibraryCategory")), Qt::LeftButton);
        QVERIFY(!card->is_checked());
    }

    // Select All acts on the shown cards only; the earlier choice stays.
    void select_all_over_a_filter_then_add() {
        PeptideLibraryDialog dialog;
        item(dialog, QStringLiteral("Lipo-C"))->set_checked(true);
        // Lipo-C is ticked before the filter changes and is not in the Skin category, so it is the
        // one choice that is ticked but hidden when Select All runs.
        dialog.filter().category->setCurrentText(QStringLiteral("Skin"));
        dialog.select_all_button()->click();
        // Four Skin entries plus the earlier Lipo-C make five. Lipo-C comes second because the
        // list follows card order, not the order of ticking.
        QCOMPARE(checked_names(dialog), (QStringList{"GHK-Cu", "Lipo-C", "GLOW", "Melanotan I", "SNAP-8"}));
        QCOMPARE(dialog.add_button()->text(), QStringLiteral("➕  Add 5 Injectables"));
        // The dialog is never shown in this test, so isVisible() would be false for every card.
        // isHidden() tells a card that was hidden explicitly from one whose window is simply not
        // open.
        QVERIFY(item(dialog, QStringLiteral("Lipo-C"))->isHidden());

        dialog.add_button()->click();
        // The rows are stored in card order as well, and the hidden Lipo-C is stored with the
        // rest.
        QCOMPARE(injectable_names(), (QStringList{"GHK-Cu", "Lipo-C", "GLOW", "Melanotan I", "SNAP-8"}));
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(prompts::last_shown().title, QStringLiteral("Added!"));
        QCOMPARE(prompts::last_shown().text, QStringLiteral("✅  5 injectables added to your list.") + ADDED_TAIL);
        const Record lipo =
            tvx_test::query(QStringLiteral("SELECT * FROM injectable_medications WHERE name = 'Lipo-C'")).value(0);
        // The new row carries the entry's details, not just its name. A ready liquid needs no
        // mixing, hence the 0 for reconstitution.
        QCOMPARE(lipo.value("supply_type").toString(), QStringLiteral("ready_liquid"));
        QCOMPARE(lipo.value("reconstitution_required").toInt(), 0);
        QCOMPARE(lipo.value("benefit_tag").toString(), QStringLiteral("Supports Fat Metabolism & Energy"));

        dialog.deselect_all_button()->click();
        // Deselect All too leaves the hidden Lipo-C as it was.
        QCOMPARE(checked_names(dialog), QStringList{QStringLiteral("Lipo-C")});
    }

    void entries_in_inventory_cannot_be_chosen() {
        // Stored in lower case on purpose: "bpc-157" must still match the library's "BPC-157".
        add_injectable_medication({{QStringLiteral("name"), QStringLiteral("bpc-157")}});
        PeptideLibraryDialog dialog;
        LibraryItemCard* bpc = item(dialog, QStringLiteral("BPC-157"));
        QVERIFY(!bpc->isEnabled());
        QCOMPARE(bpc->toolTip(), QStringLiteral("Already in your injectables list"));
        QVERIFY(tvx_test::texts(bpc).contains(QStringLiteral(" ✓ Already added")));
        // Tries both ways to tick the card, from code and by mouse. Neither may work, or an owned
        // entry could be added a second time.
        bpc->set_checked(true);
        QTest::mouseClick(bpc, Qt::LeftButton);
        QVERIFY(!bpc->is_checked());
        dialog.select_all_button()->click();
        // All 59 cards are shown as no filter is set, and the one already owned is skipped: 59 - 1
        // = 58.
        QCOMPARE(dialog.count_label()->text(), QStringLiteral("58 selected"));
        QVERIFY(!bpc->is_checked());
    }

    void nothing_selected_keeps_the_dialog_open_data() {
        QTest::addColumn<bool>("everything_added");
        QTest::newRow("nothing checked") << false;
        QTest::newRow("every entry already an injectable") << true;
    }

    void nothing_selected_keeps_the_dialog_open() {
        QFETCH(bool, everything_added);
        if (everything_added) {
            // Storing every library name before the dialog is built leaves no card that can be
            // ticked, so Select All has nothing to select and the add button meets an empty
            // choice.
            for (const tvx::LibraryEntry& entry : tvx::PEPTIDE_LIBRARY)
                add_injectable_medication({{QStringLiteral("name"), entry.name}});
        }
        // Counted after the seeding, so each row is compared with its own starting point.
        const int before = injectable_names().size();
        PeptideLibraryDialog dialog;
        if (everything_added)
            dialog.select_all_button()->click();
        dialog.add_button()->click();
        QCOMPARE(prompts::last_shown().title, QStringLiteral("Nothing selected"));
        QCOMPARE(prompts::last_shown().text, QStringLiteral("Please select at least one injectable to add."));
        QVERIFY(dialog.result() != QDialog::Accepted);
        QCOMPARE(injectable_names().size(), before);
    }

    // An entry the store refuses (an archived injectable of the same name) is
    // left out of the count and named, instead of passing silently.
    void refused_entries_are_named() {
        archive_injectable_medication(add_injectable_medication({{QStringLiteral("name"), QStringLiteral("GLOW")}}));
        PeptideLibraryDialog dialog;
        // An archived injectable does not mark its card as already added. The user can therefore
        // tick GLOW, and the refusal only comes when the store is asked to add it.
        QVERIFY(item(dialog, QStringLiteral("GLOW"))->isEnabled());
        item(dialog, QStringLiteral("GLOW"))->set_checked(true);
        item(dialog, QStringLiteral("KPV"))->set_checked(true);
        dialog.add_button()->click();
        // GLOW in this list is the archived row from the setup, not a new one; only KPV was added,
        // which is why the message counts one.
        QCOMPARE(injectable_names(), (QStringList{"GLOW", "KPV"}));
        const QString text = prompts::last_shown().text;
        // Only the start is compared because the list of refused entries follows the tail. The
        // wording after "GLOW: " is left open.
        QVERIFY2(text.startsWith(QStringLiteral("✅  1 injectable added to your list.") + ADDED_TAIL), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("\n\nNot added:\nGLOW: ")), qPrintable(text));
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }

    void icons_of_the_two_views_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("catalogue");
        QTest::addColumn<QString>("picker");
        // The two views may choose different icons for the same entry: Humanin and FOXO4-DRI have
        // an hourglass in the catalogue but not in the picker. The other rows expect the same icon
        // in both.
        QTest::newRow("Humanin") << "Humanin"
                                 << "⏳"
                                 << "🧬";
        QTest::newRow("FOXO4-DRI") << "FOXO4-DRI"
                                   << "⏳"
                                   << "🧬";
        QTest::newRow("IGF-1 LR3") << "IGF-1 LR3"
                                   << "🧬"
                                   << "🧬";
        QTest::newRow("Glutathione") << "Glutathione"
                                     << "🧬"
                                     << "🧬";
        QTest::newRow("Cartalax") << "Cartalax"
                                  << "🧬"
                                  << "🧬";
        QTest::newRow("order decides") << "CJC-1295"
                                       << "🩷"
                                       << "🩷";
        QTest::newRow("skin before sexual") << "Melanotan II"
                                            << "✨"
                                            << "✨";
        QTest::newRow("supplies") << "BAC Water"
                                  << "💧"
                                  << "💧";
    }

    void icons_of_the_two_views() {
        QFETCH(QString, name);
        QFETCH(QString, catalogue);
        QFETCH(QString, picker);
        PeptidesCatalogWidget widget;
        PeptideLibraryDialog dialog;
        QString catalogue_name;
        for (const PeptideLibraryCard* card : widget.cards()) {
            if (card->entry().name == name)
                catalogue_name = tvx_test::texts(card).value(0);
        }
        // If the catalogue has no card with this name, catalogue_name stays empty and the
        // comparison fails here, whereas item() would end the run for the picker.
        QCOMPARE(catalogue_name, catalogue + QStringLiteral("  ") + name);
        QCOMPARE(tvx_test::texts(item(dialog, name)).value(0), picker + QStringLiteral("  ") + name);
    }

    // --- The Injectables screen's "📚 Browse Library" -----------------------

    void browse_library_from_injectables_data() {
        QTest::addColumn<QString>("action"); // "add", "cancel" or "refused"
        QTest::addColumn<int>("cards");
        QTest::addColumn<int>("emitted");
        // Two added entries give two cards but a single signal, so listeners are told once per
        // visit to the picker, not once per entry.
        QTest::newRow("adds two") << "add" << 2 << 1;
        QTest::newRow("cancelled") << "cancel" << 0 << 0;
        QTest::newRow("accepted, nothing stored") << "refused" << 0 << 0;
    }

    void browse_library_from_injectables() {
        QFETCH(QString, action);
        QFETCH(int, cards);
        QFETCH(int, emitted);
        if (action == QStringLiteral("refused"))
            archive_injectable_medication(add_injectable_medication({{QStringLiteral("name"), QStringLiteral("KPV")}}));
        InjectablesWidget widget;
        QSignalSpy added(&widget, &InjectablesWidget::inventory_item_added);
        tvx_test::ModalDriver driver;
        // The handler must be registered before the click that opens the dialog, because the modal
        // dialog has to be operated while that click is still being handled. The action is
        // captured by value.
        driver.expect<PeptideLibraryDialog>([action](PeptideLibraryDialog* dialog) {
            if (action == QStringLiteral("cancel")) {
                // A card is ticked before cancelling, so the row shows that a choice is dropped on
                // reject and not merely that an empty dialog adds nothing.
                item(*dialog, QStringLiteral("KPV"))->set_checked(true);
                dialog->reject();
                return;
            }
            item(*dialog, QStringLiteral("KPV"))->set_checked(true);
            if (action == QStringLiteral("add"))
                item(*dialog, QStringLiteral("B12"))->set_checked(true);
            dialog->add_button()->click();
        });
        tvx_test::field<QPushButton>(&widget, "browse_library")->click();
        // Checked before the results, so a dialog that never opened is reported as such instead of
        // as a wrong card count.
        QVERIFY2(driver.finished(), qPrintable(driver.report()));
        QCOMPARE(driver.pending(), 0);
        QCOMPARE(widget.cards().size(), cards);
        QCOMPARE(added.count(), emitted);
    }

    // A store that cannot be read when the picker opens is reported, not thrown at the user.
    void picker_that_cannot_read_the_inventory() {
        tvx_test::exec(QStringLiteral("DROP TABLE injectable_components"));
        // SQLite keeps tables and views in one set of names, so the table has to go before a view
        // can be created under the same name.
        tvx_test::exec(QStringLiteral("DROP TABLE injectable_medications"));
        tvx_test::exec(QStringLiteral("CREATE VIEW injectable_medications AS SELECT 1 AS id, 'x' AS name"));
        InjectablesWidget widget;
        QSignalSpy added(&widget, &InjectablesWidget::inventory_item_added);
        tvx_test::ModalDriver driver;
        tvx_test::field<QPushButton>(&widget, "browse_library")->click();
        // No dialog was expected and none may have appeared: the failure must come before the
        // picker is shown.
        QVERIFY(driver.seen().isEmpty());
        QCOMPARE(prompts::last_shown().kind, QStringLiteral("critical"));
        QCOMPARE(prompts::last_shown().title, QStringLiteral("Library Error"));
        // The store's own words: its first step heals the table's columns, which a view refuses.
        QCOMPARE(prompts::last_shown().text, QStringLiteral("Cannot add a column to a view"));
        QCOMPARE(added.count(), 0);
    }
};

// The class with Q_OBJECT is defined in this .cpp file, so the moc output has to be included after
// it; without that the build fails at link time.
QTEST_MAIN(TestLibraryPicker)
#include "test_library_picker.moc"
