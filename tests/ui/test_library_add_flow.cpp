/*
 * Drives prompt_add_peptide and its two dialogs as a user would, then checks what was stored and
 * which message was shown. A ModalDriver is given its answers first, because the prompt runs modal
 * dialogs and returns only once they are closed. The result is an optional: INVENTORY or WATCHLIST
 * after a successful add, empty when the user cancels, the item is already there or the store
 * refuses. Rows are read back through SQL and messages through the prompts record, so a test can
 * tell a silent cancel from a reported failure.
 */
#include "support/test_support.h"
#include "support/ui_support.h"
#include "ui/library_flow.h"

#include "ui/common/prompts.h"
#include "ui/library/peptide_add_helper.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

using namespace ui;
using namespace db;
using tvx_test::cancel_note;
using tvx_test::choose;
using tvx_test::write_note;

namespace {

// value(0) gives an empty Record when no row matches, so callers check isEmpty() before reading
// columns. The name must match the stored spelling exactly here.
Record stored_injectable(const QString& name) {
    return tvx_test::query(QStringLiteral("SELECT * FROM injectable_medications WHERE name = ?"), {name}).value(0);
}

// A table name cannot be a bound parameter in SQL, so it is pasted into the text. Pass only fixed
// names from the tests.
int count(const QString& table) {
    return tvx_test::scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)).toInt();
}

} // namespace

class TestLibraryAddFlow : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { tvx_test::init_test_environment(); }
    // Qt Test runs init() before every test function and again before every data row, which is why
    // the tests can expect exact row counts such as 0 or 1.
    void init() { tvx_test::reset_database(); }

    void choice_dialog_texts() {
        PeptideChoiceDialog dialog(QStringLiteral("KPV"));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Add KPV"));
        const QStringList labels = tvx_test::texts(&dialog);
        QVERIFY(labels.contains(QStringLiteral("➕ Add KPV")));
        QVERIFY(labels.contains(QStringLiteral("Do you already have this, or are you just considering it?")));
        QCOMPARE(dialog.inventory_button()->text(), QStringLiteral("📦 Add to Inventory — I have this"));
        QCOMPARE(dialog.watchlist_button()->text(), QStringLiteral("👀 Add to Watchlist — just considering"));
        QVERIFY(dialog.inventory_button()->minimumHeight() >= 44);
        // The dialog is never run with exec(): a click on the button alone has to set both the
        // result and the choice.
        dialog.watchlist_button()->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.choice(), WATCHLIST);

        AddToWatchlistDialog note(QStringLiteral("KPV"));
        QCOMPARE(note.windowTitle(), QStringLiteral("Add to Watchlist"));
        QVERIFY(tvx_test::texts(&note).contains(QStringLiteral("👀 Add KPV to Watchlist")));
        QCOMPARE(note.note_field()->placeholderText(), QStringLiteral("Optional"));
        QVERIFY(note.note_field()->maximumHeight() <= 90);
        // Blanks and line breaks are cut at both ends, while the break between the two lines
        // stays.
        note.note_field()->setPlainText(QStringLiteral("  line one\nline two  \n"));
        QCOMPARE(note.note(), QStringLiteral("line one\nline two"));
    }

    void inventory_fields_data() {
        QTest::addColumn<QString>("asked");
        QTest::addColumn<bool>("pass_entry"); // the catalogue passes it, the goals view does not
        QTest::addColumn<QString>("stored_name");
        QTest::addColumn<QString>("category");
        QTest::addColumn<QString>("supply");
        QTest::addColumn<int>("recon");
        QTest::addColumn<QString>("benefit");
        QTest::newRow("Wolverine, a dry blend") << "Wolverine" << true << "Wolverine"
                                                << "Healing / Blend"
                                                << "dry_powder" << 1 << "Supports Rapid Recovery & Tissue Repair";
        QTest::newRow("B12, a ready liquid")
            << "B12" << false << "B12"
            << "Vitamin / Energy"
            << "ready_liquid" << 0 << "Supports Energy, Nerve Health & Red Blood Cells";
        // The row is expected under the library's spelling: "lipo-c" goes in and "Lipo-C" is
        // stored.
        QTest::newRow("the library's form of the name") << "lipo-c" << false << "Lipo-C"
                                                        << "Fat Loss / Vitamin Blend"
                                                        << "ready_liquid" << 0 << "Supports Fat Metabolism & Energy";
        // A name the library does not know is still added, as a dry powder needing reconstitution,
        // with an empty benefit.
        QTest::newRow("unknown name, fallback entry") << "House Blend" << false << "House Blend"
                                                      << "Uncategorized"
                                                      << "dry_powder" << 1 << "";
    }

    void inventory_fields() {
        QFETCH(QString, asked);
        QFETCH(bool, pass_entry);
        QFETCH(QString, stored_name);
        QFETCH(QString, category);
        QFETCH(QString, supply);
        QFETCH(int, recon);
        QFETCH(QString, benefit);

        tvx_test::ModalDriver driver;
        // Must come before the prompt call, which blocks until its dialogs have been answered.
        choose(driver, INVENTORY);
        const std::optional<QString> result =
            pass_entry ? prompt_add_peptide(asked, nullptr, tvx::library_item_for_name(asked))
                       : prompt_add_peptide(asked);
        QCOMPARE(result, std::optional<QString>(INVENTORY));
        // Shows that the planned answers were really used; the report says what went wrong if they
        // were not.
        QVERIFY2(driver.finished(), qPrintable(driver.report()));

        // Looked up by the stored name, whereas the message below quotes the name as asked. For
        // the "lipo-c" row these differ: the row is "Lipo-C" and the text says "lipo-c".
        const Record row = stored_injectable(stored_name);
        QVERIFY(!row.isEmpty());
        QCOMPARE(row.value("category").toString(), category);
        QCOMPARE(row.value("supply_type").toString(), supply);
        QCOMPARE(row.value("reconstitution_required").toInt(), recon);
        QCOMPARE(row.value("benefit_tag").toString(), benefit);
        // The store counts ingredients from the components, and none are given.
        QCOMPARE(row.value("active_ingredient_count").toString(), QStringLiteral("single"));
        QCOMPARE(tvx_test::scalar(QStringLiteral("SELECT COUNT(*) FROM injectable_components")).toInt(), 0);
        QCOMPARE(row.value("quantity").toDouble(), 0.0);
        QVERIFY(tvx_test::peptide_id(stored_name) > 0);

        const prompts::Shown shown = prompts::last_shown();
        QCOMPARE(shown.title, QStringLiteral("Added to Inventory"));
        QCOMPARE(shown.text, QStringLiteral("✅ %1 was added to Inventory. You can edit it there to add supplier, "
                                            "concentration, and other details.")
                                 .arg(asked));
    }

    void already_in_inventory_stores_nothing() {
        // The leading blank and the lower case are deliberate: " bpc-157" must still count as the
        // same item as "BPC-157".
        add_injectable_medication({{QStringLiteral("name"), QStringLiteral(" bpc-157")}});
        tvx_test::ModalDriver driver;
        choose(driver, INVENTORY);
        // The empty optional tells the caller that nothing was added, even though the user did
        // choose the inventory.
        QVERIFY(!prompt_add_peptide(QStringLiteral("BPC-157")));
        QCOMPARE(count(QStringLiteral("injectable_medications")), 1);
        QCOMPARE(prompts::last_shown().title, QStringLiteral("Already in Inventory"));
        QCOMPARE(prompts::last_shown().text, QStringLiteral("BPC-157 is already in your Inventory."));
    }

    // An archived injectable is not a duplicate to the check, but the store refuses the name.
    void store_refusal_is_reported() {
        // Archiving keeps the row, so the count stays 1 and the unique name is still taken when
        // the prompt tries to insert it again.
        const qint64 old = add_injectable_medication({{QStringLiteral("name"), QStringLiteral("Wolverine")}});
        archive_injectable_medication(old);
        tvx_test::ModalDriver driver;
        choose(driver, INVENTORY);
        QVERIFY(!prompt_add_peptide(QStringLiteral("Wolverine")));
        QCOMPARE(count(QStringLiteral("injectable_medications")), 1);
        QCOMPARE(prompts::last_shown().kind, QStringLiteral("warning"));
        QCOMPARE(prompts::last_shown().title, QStringLiteral("Could not add to Inventory"));
        QCOMPARE(prompts::last_shown().text, QStringLiteral("UNIQUE constraint failed: injectable_medications.name"));
        // Looks through all recorded messages, not just the last, so a success message shown ahead
        // of the warning would fail the test.
        for (const prompts::Shown& shown : prompts::shown())
            QVERIFY(shown.title != QStringLiteral("Added to Inventory"));
    }

    void watchlist_with_note() {
        tvx_test::ModalDriver driver;
        choose(driver, WATCHLIST);
        write_note(driver, QStringLiteral("  ask about the COA  "));
        QCOMPARE(prompt_add_peptide(QStringLiteral("Semax")), std::optional<QString>(WATCHLIST));
        // The order matters: the choice comes first, and the note is asked for only after the
        // watchlist was picked.
        QCOMPARE(driver.seen(), (QStringList{"PeptideChoiceDialog", "AddToWatchlistDialog"}));
        const Records rows = get_watchlist();
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().value("peptide_name").toString(), QStringLiteral("Semax"));
        QCOMPARE(rows.first().value("note").toString(), QStringLiteral("ask about the COA"));
        QCOMPARE(prompts::last_shown().title, QStringLiteral("Added"));
        QCOMPARE(prompts::last_shown().text, QStringLiteral("Semax added to your Watchlist."));
        // The watchlist path must leave the inventory alone.
        QCOMPARE(count(QStringLiteral("injectable_medications")), 0);
    }

    void cancelling_stores_nothing_data() {
        QTest::addColumn<bool>("at_choice");
        QTest::newRow("choice dialog") << true;
        QTest::newRow("note dialog") << false;
    }

    void cancelling_stores_nothing() {
        QFETCH(bool, at_choice);
        tvx_test::ModalDriver driver;
        // With at_choice true the first dialog is cancelled. Otherwise the watchlist is chosen and
        // the cancel happens one step later, in the note dialog.
        choose(driver, at_choice ? QStringLiteral("cancel") : WATCHLIST);
        if (!at_choice)
            cancel_note(driver);
        QVERIFY(!prompt_add_peptide(QStringLiteral("Semax")));
        QVERIFY2(driver.finished(), qPrintable(driver.report()));
        QCOMPARE(driver.pending(), 0);
        QCOMPARE(count(QStringLiteral("watchlist")), 0);
        QCOMPARE(count(QStringLiteral("injectable_medications")), 0);
        // Cancelling is silent: neither a success message nor a warning appears.
        QVERIFY(prompts::shown().isEmpty());
    }

    void already_on_watchlist_skips_the_note() {
        // Stored as "semax " and asked for as " Semax": the duplicate check ignores case and outer
        // blanks, but the message repeats the name as asked, leading blank included.
        add_to_watchlist(QStringLiteral("semax "));
        tvx_test::ModalDriver driver;
        choose(driver, WATCHLIST);
        QVERIFY(!prompt_add_peptide(QStringLiteral(" Semax")));
        // The duplicate is found before the note dialog opens, so the user does not type a note
        // that would be thrown away.
        QCOMPARE(driver.seen(), QStringList{QStringLiteral("PeptideChoiceDialog")});
        QCOMPARE(count(QStringLiteral("watchlist")), 1);
        QCOMPARE(prompts::last_shown().title, QStringLiteral("Already on Watchlist"));
        QCOMPARE(prompts::last_shown().text, QStringLiteral(" Semax is already on your Watchlist."));
    }

    void watchlist_store_failure_is_caught() {
        // The trigger blocks inserts only. Reads still work, so the duplicate check passes and the
        // failure comes from the insert itself, after the note was written.
        tvx_test::exec(QStringLiteral("CREATE TRIGGER refuse_watch BEFORE INSERT ON watchlist "
                                      "BEGIN SELECT RAISE(ABORT, 'watchlist is read-only'); END"));
        tvx_test::ModalDriver driver;
        choose(driver, WATCHLIST);
        write_note(driver, QStringLiteral("note"));
        QVERIFY(!prompt_add_peptide(QStringLiteral("Semax")));
        QCOMPARE(count(QStringLiteral("watchlist")), 0);
        QCOMPARE(prompts::last_shown().kind, QStringLiteral("warning"));
        QCOMPARE(prompts::last_shown().title, QStringLiteral("Could not update the watchlist"));
        QVERIFY(prompts::last_shown().text.contains(QStringLiteral("watchlist is read-only")));
    }
};

// Supplies main() with an application object, which widgets need. The .moc include after it is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestLibraryAddFlow)
#include "test_library_add_flow.moc"
