/*
 * Exercises the supplies screen and its add and edit dialog against a database that is reset for
 * each test, with the clock pinned to 10 March 2026. Values go from the dialog's fields through
 * save() into the database and are read back as records or through a newly built SuppliesWidget.
 * Questions and warnings go through prompts: an answer has to be set before the click that asks,
 * and last_shown() tells afterwards what appeared. The failure cases compare snapshots from before
 * and after to prove that nothing was written.
 */
#include "support/test_support.h"
#include "support/ui_support.h"

#include "clock.h"
#include "ui/common/prompts.h"
#include "ui/inventory/supplies_dialog.h"
#include "ui/inventory/supplies_widget.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QtTest>

using namespace ui;
using namespace db;
using tvx_test::field;
using tvx_test::snapshot;
using tvx_test::summary_value;
using tvx_test::texts;

namespace {

QString s(const char* text) {
    return QString::fromUtf8(text);
}

// Returns the first exact match, or an empty Record when there is none. A missing row therefore
// shows up as a failed comparison of empty values in the caller.
Record gear_named(const QString& name) {
    for (const Record& row : get_gear_supplies()) {
        if (row.value(s("name")).toString() == name)
            return row;
    }
    return {};
}

// Keeps the widget's own card order, so comparing the result checks sorting as well as content.
QStringList card_names(const SuppliesWidget& widget) {
    QStringList names;
    for (const SupplyCard* card : widget.cards())
        names << card->supply().value(s("name")).toString();
    return names;
}

} // namespace

class TestSuppliesScreen : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { tvx_test::init_test_environment(); }
    // The clock is pinned here and not once in initTestCase() because one test moves it to a later
    // day. Clearing the prompts stops a message from an earlier test satisfying a check in this
    // one.
    void init() {
        tvx_test::reset_database();
        tvx::pin_clock(QDateTime(QDate(2026, 3, 10), QTime(12, 0)));
        prompts::clear_shown();
    }

    // A reset database already holds these two items. Both enter the low count, although the first
    // card says Out of stock: an item with none left counts as low too.
    void default_rows_are_low() {
        SuppliesWidget widget;
        QCOMPARE(card_names(widget), (QStringList{s("Alcohol Pads"), s("Insulin Syringes")}));
        QCOMPARE(summary_value(widget.items_card()), s("2"));
        QCOMPARE(summary_value(widget.low_card()), s("2"));
        // Only the first five texts are compared, so whatever else the card shows is left out of
        // this check.
        const QStringList lines = texts(widget.cards().first());
        QCOMPARE(lines.mid(0, 5), (QStringList{s("📦 Alcohol Pads"), s("Supply   •   Room Temperature"),
                                               s("Qty: 0 each   •   Reorder at: 20"),
                                               s("Supplier: Not set\nExpires: Not set"), s("⚠️ Out of stock")}));
    }

    void empty_screen_says_so() {
        // The default rows must go first, or the empty text would not appear.
        tvx_test::exec(s("DELETE FROM supplies"));
        SuppliesWidget widget;
        QVERIFY(widget.cards().isEmpty());
        QVERIFY(texts(&widget).contains(
            s("No supplies yet. Click ➕ Add Item to enter syringes, BAC water, alcohol wipes, or other gear.")));
    }

    void add_through_the_dialog() {
        SupplyDialog dialog;
        QCOMPARE(dialog.windowTitle(), s("Add Supply Item"));
        // The date cannot be edited until the expiry box is ticked, but it is already preset to
        // one year after the pinned day.
        QVERIFY(!field<QDateEdit>(&dialog, "ExpiryDateEdit")->isEnabled());
        QCOMPARE(field<QDateEdit>(&dialog, "ExpiryDateEdit")->date(), QDate(2027, 3, 10));
        // The name, unit and notes are typed with spaces around them; the lookup and the checks
        // below expect them trimmed.
        field<QLineEdit>(&dialog, "NameEdit")->setText(s("  Sharps Bin "));
        // Categories and storages are picked by position, and the saved row shows which they are:
        // 1 is Other and 2 is Refrigerated. Reordering either list breaks this test.
        field<QComboBox>(&dialog, "CategoryCombo")->setCurrentIndex(1);
        field<QComboBox>(&dialog, "StorageCombo")->setCurrentIndex(2);
        field<QLineEdit>(&dialog, "QuantityEdit")->setText(s("1.5"));
        // This unit is typed, not picked from the list, so the combo box has to stay editable.
        field<QComboBox>(&dialog, "UnitCombo")->setEditText(s(" tub "));
        field<QCheckBox>(&dialog, "ExpiryCheck")->setChecked(true);
        QVERIFY(field<QDateEdit>(&dialog, "ExpiryDateEdit")->isEnabled());
        field<QTextEdit>(&dialog, "NotesEdit")->setPlainText(s(" under the sink "));
        dialog.save();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        const Record row = gear_named(s("Sharps Bin"));
        QCOMPARE(row.value(s("category")).toString(), s("Other"));
        QCOMPARE(row.value(s("storage")).toString(), s("Refrigerated"));
        QCOMPARE(row.value(s("quantity")).toDouble(), 1.5);
        QCOMPARE(row.value(s("unit")).toString(), s("tub"));
        // The reorder field was not touched, and the item is stored with 0, meaning no level. That
        // is why 1.5 tub counts as in stock on the card below.
        QCOMPARE(row.value(s("reorder_at")).toDouble(), 0.0);
        QCOMPARE(row.value(s("expiration_date")).toString(), s("2027-03-10"));
        QCOMPARE(row.value(s("notes")).toString(), s("under the sink"));

        SuppliesWidget widget;
        QCOMPARE(card_names(widget).last(), s("Sharps Bin"));
        QCOMPARE(texts(widget.cards().last()).first(), s("✨ Sharps Bin"));
        QCOMPARE(widget.cards().last()->status_label()->text(), s("✅ In stock"));
    }

    void edit_loads_the_row() {
        // Storage is set to a value the dialog does not offer, and the quantity has more digits
        // than the dialog shows; both matter when the row is saved again.
        const qint64 id = add_supply_item({{s("name"), s("Wipes")},
                                           {s("category"), s("Other")},
                                           {s("storage"), s("Garage")},
                                           {s("unit"), s("carton")},
                                           {s("quantity"), 2.125},
                                           {s("reorder_at"), 1},
                                           {s("supplier"), s("Depot")},
                                           {s("expiration_date"), s("2026-04-01")}});
        SupplyDialog dialog(gear_named(s("Wipes")));
        QCOMPARE(dialog.windowTitle(), s("Edit Supply Item"));
        QCOMPARE(field<QComboBox>(&dialog, "CategoryCombo")->currentText(), s("Other"));
        // A storage that is not an entry leaves the first one chosen.
        QCOMPARE(field<QComboBox>(&dialog, "StorageCombo")->currentText(), s("Room Temperature"));
        QCOMPARE(field<QComboBox>(&dialog, "UnitCombo")->currentText(), s("carton"));
        // The field shows two decimals, so 2.125 reads 2.12. Writing the shown text back would
        // lose the last digit, which is why the stored quantity is checked after saving.
        QCOMPARE(field<QLineEdit>(&dialog, "QuantityEdit")->text(), s("2.12"));
        QCOMPARE(field<QLineEdit>(&dialog, "SupplierEdit")->text(), s("Depot"));
        QVERIFY(field<QCheckBox>(&dialog, "ExpiryCheck")->isChecked());
        // Unticking the box clears the stored date; the column then reads back as empty text.
        field<QCheckBox>(&dialog, "ExpiryCheck")->setChecked(false);
        dialog.save();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        const Record row = tvx_test::query(s("SELECT * FROM supplies WHERE id = ?"), {id}).value(0);
        QCOMPARE(row.value(s("quantity")).toDouble(), 2.125); // untouched digits kept
        // The entry that was showing is what gets saved, so Garage is replaced even though nobody
        // touched the field.
        QCOMPARE(row.value(s("storage")).toString(), s("Room Temperature"));
        QCOMPARE(row.value(s("expiration_date")).toString(), QString());
    }

    // Each row has one fault, so the expected message can come from one check only. A name of
    // blanks counts as missing, while an empty reorder field is no fault in itself. The value -3
    // is a number, so it gets a different text from "a few".
    void dialog_refusals_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<QString>("reorder");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        QTest::newRow("no name") << s("  ") << s("2") << QString() << s("Missing name")
                                 << s("Please enter the item name.");
        QTest::newRow("quantity in words") << s("Gauze") << s("2 boxes") << QString() << s("Invalid number")
                                           << s("Quantity must be a number, for example 2 or 2.5.");
        QTest::newRow("reorder in words") << s("Gauze") << s("2") << s("a few") << s("Invalid number")
                                          << s("Reorder at must be a number, for example 2 or 2.5.");
        QTest::newRow("negative reorder")
            << s("Gauze") << s("2") << s("-3") << s("Invalid number") << s("Reorder at cannot be negative.");
    }

    void dialog_refusals() {
        QFETCH(QString, name);
        QFETCH(QString, quantity);
        QFETCH(QString, reorder);
        QFETCH(QString, title);
        QFETCH(QString, text);
        SupplyDialog dialog;
        field<QLineEdit>(&dialog, "NameEdit")->setText(name);
        field<QLineEdit>(&dialog, "QuantityEdit")->setText(quantity);
        field<QLineEdit>(&dialog, "ReorderEdit")->setText(reorder);
        const QList<Records> before = snapshot();
        dialog.save();
        // Rejected is also the result of a dialog that was never finished, so this alone proves
        // little; the message and the snapshot carry the test.
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QCOMPARE(prompts::last_shown().title, title);
        QCOMPARE(prompts::last_shown().text, text);
        // The typed text stays in the field after a refusal, so the user can correct it.
        QCOMPARE(field<QLineEdit>(&dialog, "QuantityEdit")->text(), quantity);
        QCOMPARE(snapshot(), before);
    }

    // The clash is with an item stored under the category injectable. The refusal comes from the
    // database's unique constraint, whose own wording is passed on in the message.
    void name_of_a_room_temp_item_cannot_be_saved() {
        add_supply_item({{s("name"), s("Lipo-C")}, {s("category"), s("injectable")}});
        SupplyDialog dialog;
        field<QLineEdit>(&dialog, "NameEdit")->setText(s("Lipo-C"));
        const QList<Records> before = snapshot();
        dialog.save();
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QCOMPARE(prompts::last_shown().title, s("Could not save item"));
        QVERIFY(prompts::last_shown().text.contains(s("UNIQUE")));
        QCOMPARE(snapshot(), before);
    }

    // The match ignores case: b12 meets the injectable B12. Saving succeeds, but the item is then
    // listed among the room temperature items and not on this screen.
    void named_like_an_injectable_moves_to_room_temp() {
        add_injectable_medication({{s("name"), s("B12")}});
        SupplyDialog dialog;
        field<QLineEdit>(&dialog, "NameEdit")->setText(s("b12"));
        dialog.save();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        SuppliesWidget widget;
        QVERIFY(!card_names(widget).contains(s("b12")));
        QCOMPARE(get_room_temp_items().size(), 1);
    }

    void refresh_rebuilds_only_for_new_rows_or_a_new_day() {
        add_supply_item({{s("name"), s("Gauze")}, {s("expiration_date"), s("2026-03-20")}});
        SuppliesWidget widget;
        // Cards are in name order, so Gauze sits between the two default items at index 1.
        // QPointer turns null once the card is destroyed, which lets the next check tell a kept
        // card from a rebuilt one.
        const QPointer<SupplyCard> gauze = widget.cards().at(1);
        QCOMPARE(gauze->status_label()->text(), s("⚠️ Out of stock · Expires in 10 days"));
        // Same rows and same day: the very same card object must still be there.
        widget.refresh();
        QCOMPARE(widget.cards().at(1), gauze.data());

        // Nothing in the database changes here, only the date: five minutes into the day after the
        // expiry of 20 March. A refresh that compared rows alone would leave the old text
        // standing.
        tvx::pin_clock(QDateTime(QDate(2026, 3, 21), QTime(0, 5)));
        widget.refresh();
        QCOMPARE(widget.cards().at(1)->status_label()->text(), s("⚠️ Out of stock · Expired"));
    }

    void delete_asks_first_data() {
        QTest::addColumn<bool>("yes");
        QTest::newRow("yes") << true;
        QTest::newRow("no") << false;
    }

    void delete_asks_first() {
        QFETCH(bool, yes);
        SuppliesWidget widget;
        // The question is answered during click(), so the answer has to be waiting beforehand.
        prompts::set_next_answer(yes);
        widget.cards().first()->findChild<QPushButton*>(s("DeleteButton"))->click();
        QCOMPARE(prompts::last_shown().title, s("Delete item?"));
        QCOMPARE(prompts::last_shown().text, s("Delete Alcohol Pads from Supplies?"));
        // No refresh() is called after the click, so the widget must update its cards and its
        // count by itself.
        QCOMPARE(card_names(widget),
                 yes ? QStringList{s("Insulin Syringes")} : (QStringList{s("Alcohol Pads"), s("Insulin Syringes")}));
        QCOMPARE(summary_value(widget.items_card()), yes ? s("1") : s("2"));
    }

    void delete_failure_is_reported() {
        SuppliesWidget widget;
        // The trigger makes SQLite abort each delete on this table with the text locked, which
        // gives a real database error to report.
        tvx_test::exec(s("CREATE TRIGGER keep BEFORE DELETE ON supplies BEGIN SELECT RAISE(ABORT, 'locked'); END"));
        const QList<Records> before = snapshot();
        // Answering yes is needed to get past the question and reach the delete that fails.
        prompts::set_next_answer(true);
        widget.cards().first()->findChild<QPushButton*>(s("DeleteButton"))->click();
        // The warning came after the question, so it is now the last prompt shown.
        QCOMPARE(prompts::last_shown().kind, s("warning"));
        QCOMPARE(prompts::last_shown().title, s("Could not delete item"));
        QVERIFY(prompts::last_shown().text.contains(s("locked")));
        QCOMPARE(snapshot(), before);
        // Both cards stay on screen, in line with the rows that are still stored.
        QCOMPARE(widget.cards().size(), 2);
    }
};

QTEST_MAIN(TestSuppliesScreen)
#include "test_supplies_screen.moc"
