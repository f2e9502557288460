/*
 * Drives the room temperature stock screen and its edit dialog against a test database, and checks
 * both the stored rows and the text the user sees. Rows go in through small helpers, are changed
 * through the dialog's named fields or plain SQL, and are read back from the store and from the
 * cards. A change made behind the screen shows only after refresh(), so tests call it before they
 * read the cards again. The database, clock and list of shown prompts are reset before each test
 * and each data row, and the expected dates count from that pinned clock.
 */
#include "support/test_support.h"
#include "support/ui_support.h"

#include "clock.h"
#include "ui/common/prompts.h"
#include "ui/inventory/room_temp_dialog.h"
#include "ui/inventory/room_temp_widget.h"
#include "ui/inventory/supplies_stock.h"
#include "ui/records/archived_vials_cards.h"
#include "ui/records/archived_vials_widget.h"
#include "formats/dates.h"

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

// Decodes the literal as UTF-8, so the emoji and bullets in expected texts compare equal to what
// the screens show.
QString s(const char* text) {
    return QString::fromUtf8(text);
}

// Adds the catalogue entry that a stock item can link to by name, and returns its id. Category and
// supplier stay null unless given.
qint64 injectable(const QString& name, const QString& category = QString(), const QString& supplier = QString()) {
    return add_injectable_medication({{s("name"), name}, {s("category"), category}, {s("supplier"), supplier}});
}

// Stores a stock row and returns its id. The fixed arguments overwrite the same keys in `more`,
// which is a copy, so the caller's record is not changed.
qint64 item(const QString& name, double quantity, double strength, Record more = {}) {
    more.insert(s("name"), name);
    more.insert(s("category"), s("injectable"));
    // The unit is only a default, so a test can pass its own, such as "ampoule".
    if (!more.contains(s("unit")))
        more.insert(s("unit"), s("vial"));
    more.insert(s("quantity"), quantity);
    more.insert(s("original_strength_mg"), strength);
    return add_supply_item(more);
}

// Gives the row as the screen's own query returns it. An archived or deleted id is not in that
// list and yields an empty record.
Record listed(qint64 id) {
    for (const Record& row : get_room_temp_items()) {
        if (row.value(s("id")).toLongLong() == id)
            return row;
    }
    return {};
}

// Reads the bare table row, whatever its category, so it still finds an item after it has been
// archived. An unknown id gives an empty record.
Record stored(qint64 id) {
    return tvx_test::query(s("SELECT * FROM supplies WHERE id = ?"), {id}).value(0);
}

// Opens the edit dialog on the listed row, sets the remaining field and saves.
void save_with_remaining(qint64 id, const QString& remaining) {
    // The dialog is never shown; save() is called directly and the result code tells whether it
    // accepted. The id must still be listed, or the dialog would open on an empty record.
    RoomTempDialog dialog(listed(id));
    field<QLineEdit>(&dialog, "RemainingEdit")->setText(remaining);
    dialog.save();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
}

// Picks the injectable entry whose text starts with `name`.
void choose(RoomTempDialog& dialog, const QString& name) {
    // Entries can carry the category after the name, as in "B12  (Vitamin)", hence the prefix
    // match. The loop does not stop at a hit, so the last match wins; without a match the
    // selection stays as it was.
    auto* combo = field<QComboBox>(&dialog, "InjectableCombo");
    for (int i = 0; i < combo->count(); ++i) {
        if (combo->itemText(i).startsWith(name))
            combo->setCurrentIndex(i);
    }
}

} // namespace

// A slot ending in _data supplies the rows for the slot of the same name, and init() runs again
// before each row, so no row sees the data of another.
class TestRoomTemp : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { tvx_test::init_test_environment(); }
    void init() {
        tvx_test::reset_database();
        // Expiry and run-out texts are counted from this date; with the real clock they would
        // change from day to day.
        tvx::pin_clock(QDateTime(QDate(2026, 3, 10), QTime(12, 0)));
        prompts::clear_shown();
    }

    // --- The bottle rule through the screen ---------------------------------

    void finished_bottles_roll_over_then_archive() {
        // Follows two 30 mg bottles to the end: the first finish opens the next bottle, the second
        // archives the item.
        injectable(s("Lipo-C"), s("Vitamin"));
        const qint64 id = item(s("Lipo-C"), 2, 30);
        RoomTempWidget widget;
        QCOMPARE(widget.cards().size(), 1);
        // The history line is left out altogether, not shown as zero, until a bottle has been
        // finished.
        QVERIFY(!widget.cards().first()->history_label());

        // Remaining 0 finishes the open bottle: quantity goes from 2 to 1 and remaining jumps back
        // to the full 30 mg.
        save_with_remaining(id, s("0"));
        QCOMPARE(stored(id).value(s("quantity")).toDouble(), 1.0);
        QCOMPARE(stored(id).value(s("remaining_mg")).toDouble(), 30.0);
        widget.refresh();
        // Fetched again after the refresh, because a changed row can get a new card and the old
        // pointer may be dead.
        RoomTempCard* card = widget.cards().first();
        QVERIFY(card->history_label());
        QCOMPARE(card->history_label()->text(), s("✅ 1 bottle completed"));
        QCOMPARE(card->stock_label()->text(), s("Qty: 1 vial   •   Reorder at: 0\nActive: 30 mg / 30 mg"));

        // With only one bottle left there is none to open, so the category changes instead, and
        // that takes the row off this screen.
        save_with_remaining(id, s("0"));
        QCOMPARE(stored(id).value(s("category")).toString(), s("archived_injectable"));
        widget.refresh();
        QCOMPARE(widget.cards().size(), 0);
        QVERIFY(texts(&widget).contains(s("No room temp items yet. Click ➕ Add Item to get started.")));

        ArchivedVialsWidget archive;
        // One archived item but two finished bottles, since each finish writes its own record.
        QCOMPARE(archive.column_headings(),
                 (QStringList{s("🌡️ Room Temp Items  (1)"), s("🌡️ Room Temp Vials  (2)")}));
        QStringList notes;
        for (ArchiveCardBase* c : archive.cards()) {
            if (qobject_cast<CompletionCard*>(c))
                notes << texts(c).last();
        }
        // The later finish comes first. The note is read as the last text on each completion card,
        // so a label added below it would break this check.
        QCOMPARE(notes, (QStringList{s("Last bottle finished — item archived"),
                                     s("Bottle finished — next bottle opened automatically")}));
    }

    // Tells an untouched field from a typed zero: both could read as 0, yet only the first means a
    // full bottle.
    void added_item_remaining_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<double>("remaining");
        QTest::newRow("empty is a full bottle") << QString() << 30.0;
        QTest::newRow("blank is a full bottle") << s("  ") << 30.0;
        // A zero typed for a new item is stored as it is. It does not open the next bottle, as the
        // same entry does when an existing item is edited.
        QTest::newRow("typed 0") << s("0") << 0.0;
        QTest::newRow("typed part") << s("12.5") << 12.5;
    }

    // Adds an item through the empty dialog and checks what the store made of the remaining field,
    // along with the values the user did not type.
    void added_item_remaining() {
        QFETCH(QString, typed);
        QFETCH(double, remaining);
        injectable(s("B12"), s("Vitamin"), s("Northbridge"));
        RoomTempDialog dialog;
        QCOMPARE(dialog.windowTitle(), s("Add Room Temp Item"));
        choose(dialog, s("B12"));
        // The summary comes from the chosen injectable, and its supplier is later saved with the
        // item.
        QCOMPARE(dialog.summary_label()->text(), s("Vitamin  •  Supplier: Northbridge"));
        field<QLineEdit>(&dialog, "QuantityEdit")->setText(s("2"));
        field<QLineEdit>(&dialog, "StrengthEdit")->setText(s("30"));
        field<QLineEdit>(&dialog, "RemainingEdit")->setText(typed);
        dialog.save();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        const Records rows = get_room_temp_items();
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0].value(s("remaining_mg")).toDouble(), remaining);
        QCOMPARE(rows[0].value(s("name")).toString(), s("B12"));
        QCOMPARE(rows[0].value(s("supplier")).toString(), s("Northbridge"));
        QCOMPARE(rows[0].value(s("storage")).toString(), s("Room Temperature"));
        // With no expiry set, the value reads back as an empty string and not as today's date.
        QCOMPARE(rows[0].value(s("expiration_date")).toString(), QString());
    }

    // --- Statuses and counters ---------------------------------------------

    void status_and_counters_data() {
        // The last two columns are what the Low Stock and Expiring counters must show; they are
        // checked apart from the status text because the two do not follow the same rule.
        QTest::addColumn<double>("reorder");
        QTest::addColumn<double>("quantity");
        QTest::addColumn<QString>("expires"); // days from today, or empty
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("colour");
        QTest::addColumn<int>("low");
        QTest::addColumn<int>("expiring");
        QTest::newRow("in stock") << 1.0 << 3.0 << QString() << s("✅ In stock") << QString() << 0 << 0;
        // The level itself already counts as low: 2 left with a reorder level of 2. The expiry 200
        // days ahead adds nothing to the status.
        QTest::newRow("at the reorder level")
            << 2.0 << 2.0 << s("200") << s("⚠️ Low stock") << s("#ffd166") << 1 << 0;
        // Nothing left is out of stock whatever the reorder level; the Low Stock count keeps to the level.
        QTest::newRow("reorder 0 is never low, nothing left is out")
            << 0.0 << 0.0 << QString() << s("⚠️ Out of stock") << s("#ff6b6b") << 0 << 0;
        // Out of stock replaces the low stock wording, but the item still adds to the Low Stock
        // count because 0 is below the level of 2.
        QTest::newRow("out of stock below the level")
            << 2.0 << 0.0 << QString() << s("⚠️ Out of stock") << s("#ff6b6b") << 1 << 0;
        // Each cause once, the worse first.
        QTest::newRow("expired before low")
            << 2.0 << 2.0 << s("-1") << s("⚠️ Expired · Low stock") << s("#ff6b6b") << 1 << 1;
        // An expired item counts as expiring too, and the text gives no number of days however
        // long ago it was. Reorder level 0 keeps low stock out of this row.
        QTest::newRow("expired") << 0.0 << 5.0 << s("-40") << s("⚠️ Expired") << s("#ff6b6b") << 0 << 1;
        // Day 30 is the last one inside the warning window; the row with 31 days below shows the
        // other side of the edge.
        QTest::newRow("expiring soon") << 1.0 << 5.0 << s("30") << s("⚠️ Expires in 30 days") << s("#ffd166") << 0
                                       << 1;
        // When both causes are only warnings, low stock is named before the expiry and the colour
        // stays amber.
        QTest::newRow("low and expiring soon")
            << 5.0 << 5.0 << s("3") << s("⚠️ Low stock · Expires in 3 days") << s("#ffd166") << 1 << 1;
        QTest::newRow("beyond the window") << 1.0 << 5.0 << s("31") << s("✅ In stock") << QString() << 0 << 0;
    }

    // Puts the item under test beside a plain one and compares its card and the three counters
    // with the row.
    void status_and_counters() {
        QFETCH(double, reorder);
        QFETCH(double, quantity);
        QFETCH(QString, expires);
        QFETCH(QString, status);
        QFETCH(QString, colour);
        QFETCH(int, low);
        QFETCH(int, expiring);
        Record more{{s("reorder_at"), reorder}};
        // The offset is turned into a date from the pinned clock: "30" becomes 2026-04-09. An
        // empty text leaves the key out, which means no expiry.
        if (!expires.isEmpty())
            more.insert(s("expiration_date"), tvx::today().addDays(expires.toInt()).toString(Qt::ISODate));
        item(s("Lipo-C"), quantity, 0, more);
        // A control item with plenty in stock, no reorder level and no expiry. It raises the item
        // count to 2 and must leave the other two counters alone.
        item(s("Plain"), 9, 0);
        RoomTempWidget widget;
        QCOMPARE(widget.cards().size(), 2);
        QLabel* label = widget.cards().first()->status_label();
        QCOMPARE(label->text(), status);
        // An item in stock has no style sheet at all, so it keeps the normal text colour.
        QCOMPARE(label->styleSheet(), colour.isEmpty() ? QString() : s("color: %1;").arg(colour));
        QCOMPARE(summary_value(widget.items_card()), s("2"));
        QCOMPARE(summary_value(widget.low_card()), QString::number(low));
        QCOMPARE(summary_value(widget.expiring_card()), QString::number(expiring));
    }

    // Compares a card linked to an injectable with an unlinked one, line by line.
    void card_lines() {
        injectable(s("Lipo-C"), s("Vitamin"), s("Northbridge"));
        // 12.25 must appear with both decimals, and a quantity of 2 makes the unit plural.
        item(s("Lipo-C"), 2, 30, {{s("remaining_mg"), 12.25}, {s("notes"), s("shake first")}});
        // The empty storage still shows as "Room Temperature" on the card, and the supplier comes
        // from the row because no injectable has this name.
        item(s("Plain"), 1, 0, {{s("storage"), QString()}, {s("supplier"), s("Own shop")}});
        RoomTempWidget widget;
        const QStringList linked = texts(widget.cards().at(0));
        QCOMPARE(linked.mid(0, 4), (QStringList{s("🌿 Lipo-C"), s("Vitamin   •   Room Temperature"),
                                                s("Qty: 2 vials   •   Reorder at: 0\nActive: 12.25 mg / 30 mg"),
                                                s("Supplier: Northbridge\nExpires: Not set")}));
        // Looked for anywhere among the texts, so the place of the notes on the card is not fixed
        // by this test.
        QVERIFY(linked.contains(s("shake first")));
        // No strength, no "Active:" line; an unlinked row shows its own fields.
        const QStringList plain = texts(widget.cards().at(1));
        QCOMPARE(plain.mid(0, 4),
                 (QStringList{s("💉 Plain"), s("injectable   •   Room Temperature"),
                              s("Qty: 1 vial   •   Reorder at: 0"), s("Supplier: Own shop\nExpires: Not set")}));
    }

    // Links a schedule to one of two bottles; only that card may carry the forecast line.
    void card_shows_how_long_the_bottle_lasts() {
        injectable(s("Lipo-C"), s("Vitamin"));
        const qint64 drawn = item(s("Lipo-C"), 1, 30, {{s("remaining_mg"), 12.0}});
        // Same size but no schedule draws from it, so there is no daily use to divide by and its
        // card must stay without a line.
        item(s("Spare"), 1, 30);
        const qint64 person = add_person(s("Ann")).value(s("id")).toLongLong();
        // 2 mg a day from a 12 mg bottle: six days, so the line is amber.
        tvx_test::add_test_schedule({{s("person_id"), person},
                                     {s("peptide_id"), tvx_test::peptide_id(s("Lipo-C"))},
                                     {s("room_temp_item_id"), drawn},
                                     {s("dose_amount"), 2.0},
                                     {s("dose_unit"), s("mg")}});
        RoomTempWidget widget;
        // The end date is built from the same clock and formatter the application uses: six days
        // after 10 March is 16 March.
        const QString expected = s("⏳ Lasts about 6 days at current schedules (until %1)")
                                     .arg(formats::pretty_date(tvx::today().addDays(6).toString(Qt::ISODate)));
        QVERIFY2(texts(widget.cards().at(0)).contains(expected),
                 qPrintable(texts(widget.cards().at(0)).join(s(" | "))));
        for (const QString& line : texts(widget.cards().at(1)))
            QVERIFY(!line.startsWith(s("⏳")));

        // A paused schedule draws nothing: the refresh sees the change and drops the line.
        tvx_test::exec(s("UPDATE schedules SET is_active = 0"));
        // The stock rows are the same as before; only a schedule changed. A refresh that compared
        // stock alone would keep the old cards and their outdated line.
        widget.refresh();
        // Replaced widgets go through deferred deletion, which needs an explicit flush outside an
        // event loop.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QStringList lines;
        for (RoomTempCard* card : widget.cards())
            lines += texts(card);
        QCOMPARE(widget.cards().size(), 2);
        QVERIFY2(!lines.join(s("\n")).contains(s("⏳")), qPrintable(lines.join(s(" | "))));
    }

    // The category is free text: the match ignores letter case and finds the word inside a longer
    // text, as in "Peptide blend".
    void icon_by_category_data() {
        QTest::addColumn<QString>("category");
        QTest::addColumn<QString>("icon");
        QTest::newRow("injectable") << s("Injectable") << s("💉");
        QTest::newRow("peptide") << s("Peptide blend") << s("💉");
        QTest::newRow("medication") << s("Medication") << s("💊");
        QTest::newRow("vitamin") << s("VITAMIN") << s("🌿");
        QTest::newRow("supplement") << s("Supplement") << s("🌿");
        // Contains none of the known words, so it gets the fallback icon.
        QTest::newRow("other") << s("Energy / Wellness") << s("✨");
    }

    void icon_by_category() {
        QFETCH(QString, category);
        QFETCH(QString, icon);
        QCOMPARE(room_temp_icon(category), icon);
    }

    // --- The dialog --------------------------------------------------------

    void dialog_refusals_data() {
        // An empty `edit` marks the row in which no injectable is chosen; the other rows name the
        // field that gets the bad text.
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        QTest::newRow("quantity") << s("QuantityEdit") << s("2 bottles") << s("Invalid number")
                                  << s("Quantity must be a number, for example 2 or 2.5.");
        QTest::newRow("reorder") << s("ReorderEdit") << s("one") << s("Invalid number")
                                 << s("Reorder at must be a number, for example 2 or 2.5.");
        // Digits followed by a unit are refused as a whole and not cut down to 30.
        QTest::newRow("strength") << s("StrengthEdit") << s("30mg") << s("Invalid number")
                                  << s("Vial/bottle strength mg must be a number, for example 2 or 2.5.");
        // Qt's number parser accepts "nan" as a double, so a check for successful parsing alone
        // would let it through to the store.
        QTest::newRow("remaining") << s("RemainingEdit") << s("nan") << s("Invalid number")
                                   << s("Remaining mg must be a number, for example 2 or 2.5.");
        // This one is a valid number, so it passes the parsing check and gets a message of its
        // own.
        QTest::newRow("negative") << s("QuantityEdit") << s("-1") << s("Invalid number")
                                  << s("Quantity cannot be negative.");
        QTest::newRow("no injectable") << QString() << QString() << s("No injectable selected")
                                       << s("Please select which injectable this room temp item belongs to.");
    }

    // Each refusal must warn, leave the typed text in place and write nothing.
    void dialog_refusals() {
        QFETCH(QString, edit);
        QFETCH(QString, typed);
        QFETCH(QString, title);
        QFETCH(QString, text);
        injectable(s("B12"));
        RoomTempDialog dialog;
        if (!edit.isEmpty())
            choose(dialog, s("B12"));
        // Set first with a valid value; the strength row then overwrites it with its bad text.
        field<QLineEdit>(&dialog, "StrengthEdit")->setText(s("30"));
        if (!edit.isEmpty())
            dialog.findChild<QLineEdit*>(edit)->setText(typed);
        // Taken after the setup and just before save(), so any difference later was made by the
        // save.
        const QList<Records> before = snapshot();
        dialog.save();
        // Rejected is also the result of a dialog that has not finished, so this shows that save()
        // did not accept, not that the dialog closed.
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QCOMPARE(prompts::last_shown().kind, s("warning"));
        QCOMPARE(prompts::last_shown().title, title);
        QCOMPARE(prompts::last_shown().text, text);
        // The user's text has to survive the warning, so that it can be corrected instead of typed
        // again.
        if (!edit.isEmpty())
            QCOMPARE(dialog.findChild<QLineEdit*>(edit)->text(), typed);
        QCOMPARE(snapshot(), before);
    }

    // Makes the store fail in two ways, by a duplicate name and by a forced error, and expects the
    // same outcome for both: a message, an open dialog with its input and an unchanged database.
    void store_errors_keep_the_dialog_and_change_nothing() {
        injectable(s("B12"));
        item(s("B12"), 1, 0);
        // Adding a second item for the same injectable breaks the unique name.
        RoomTempDialog add;
        choose(add, s("B12"));
        field<QLineEdit>(&add, "QuantityEdit")->setText(s("4"));
        const QList<Records> before = snapshot();
        add.save();
        QCOMPARE(add.result(), int(QDialog::Rejected));
        QCOMPARE(prompts::last_shown().title, s("Could not save item"));
        // The database's own reason is part of the message, so the test looks for the word and not
        // the full text.
        QVERIFY(prompts::last_shown().text.contains(s("UNIQUE")));
        QCOMPARE(field<QLineEdit>(&add, "QuantityEdit")->text(), s("4"));
        QCOMPARE(snapshot(), before);

        // A finished bottle whose record cannot be written leaves the item as it was.
        const qint64 id = item(s("Lipo"), 2, 30);
        injectable(s("Lipo"));
        // RAISE(ABORT) undoes only the failing statement. If the item was updated before its
        // record is written, the save has to roll that back itself for the snapshot to match.
        tvx_test::exec(s("CREATE TRIGGER no_records BEFORE INSERT ON supply_completion_logs "
                         "BEGIN SELECT RAISE(ABORT, 'disk full'); END"));
        RoomTempDialog edit(listed(id));
        // Zero takes the finished bottle path, the one that writes a completion record and so runs
        // into the trigger.
        field<QLineEdit>(&edit, "RemainingEdit")->setText(s("0"));
        const QList<Records> before_edit = snapshot();
        edit.save();
        QCOMPARE(edit.result(), int(QDialog::Rejected));
        QCOMPARE(prompts::last_shown().title, s("Could not save item"));
        QVERIFY(prompts::last_shown().text.contains(s("disk full")));
        QCOMPARE(snapshot(), before_edit);
    }

    // Opens an old style row, saves it without touching a field and checks which values are kept
    // and which are brought into line with the injectable.
    void edit_loads_the_row_and_keeps_untouched_digits() {
        // A second entry in the list, so that finding B12 selected means more than there being
        // nothing else to pick.
        injectable(s("Other"));
        const qint64 b12 = injectable(s("B12"), s("Vitamin"));
        // The name differs from the injectable in letter case and by a blank at the end, and the
        // storage is one the dialog does not keep.
        const qint64 id = item(s("b12 "), 2, 10,
                               {{s("remaining_mg"), 4.875},
                                {s("unit"), s("ampoule")},
                                {s("storage"), s("Shelf")},
                                {s("reorder_at"), 1},
                                {s("expiration_date"), s("2026-09-01")},
                                {s("notes"), s("top drawer")}});
        // The trailing blank keeps the name-only link from matching in the store.
        tvx_test::exec(s("UPDATE supplies SET injectable_id = NULL WHERE id = ?"), {id});
        // Read from the table so that the missing link is seen as it is; the dialog then has only
        // the name to go by.
        Record row = stored(id);
        RoomTempDialog dialog(row);
        QCOMPARE(dialog.windowTitle(), s("Edit Room Temp Item"));
        QCOMPARE(field<QComboBox>(&dialog, "InjectableCombo")->currentText(), s("B12  (Vitamin)"));
        // "Shelf" is replaced by the standard storage on loading, and the save below writes that
        // to the store.
        QCOMPARE(field<QComboBox>(&dialog, "StorageCombo")->currentText(), s("Room Temperature"));
        QCOMPARE(field<QComboBox>(&dialog, "UnitCombo")->currentText(), s("ampoule"));
        // The field shows two decimals while the row holds 4.875. Saving the shown text would
        // change the amount without the user having typed anything.
        QCOMPARE(field<QLineEdit>(&dialog, "RemainingEdit")->text(), s("4.88"));
        QVERIFY(field<QCheckBox>(&dialog, "ExpiryCheck")->isChecked());
        QVERIFY(field<QDateEdit>(&dialog, "ExpiryDateEdit")->isEnabled());
        QCOMPARE(field<QDateEdit>(&dialog, "ExpiryDateEdit")->date(), QDate(2026, 9, 1));
        QCOMPARE(field<QTextEdit>(&dialog, "NotesEdit")->toPlainText(), s("top drawer"));
        dialog.save();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        row = stored(id);
        // The full value is kept because the field was not edited; 4.88 here would mean the
        // rounded text had been stored.
        QCOMPARE(row.value(s("remaining_mg")).toDouble(), 4.875);
        // Name and link now come from the selected injectable: "b12 " becomes "B12" and the empty
        // link gets its id.
        QCOMPARE(row.value(s("name")).toString(), s("B12"));
        QCOMPARE(row.value(s("injectable_id")).toLongLong(), b12);
        QCOMPARE(row.value(s("storage")).toString(), s("Room Temperature"));
        QCOMPARE(row.value(s("expiration_date")).toString(), s("2026-09-01"));
    }

    // --- The screen --------------------------------------------------------

    void delete_asks_first_data() {
        QTest::addColumn<bool>("yes");
        QTest::newRow("yes") << true;
        QTest::newRow("no") << false;
    }

    // Both answers go through the same click, and the store and the screen must agree afterwards.
    void delete_asks_first() {
        QFETCH(bool, yes);
        item(s("Lipo-C"), 1, 0);
        RoomTempWidget widget;
        // Has to come before the click, which returns only once the question is answered.
        prompts::set_next_answer(yes);
        widget.cards().first()->findChild<QPushButton*>(s("DeleteButton"))->click();
        QCOMPARE(prompts::last_shown().title, s("Delete item?"));
        QCOMPARE(prompts::last_shown().text, s("Delete Lipo-C from Room Temp Items?"));
        QCOMPARE(get_room_temp_items().size(), yes ? 0 : 1);
        QCOMPARE(widget.cards().size(), yes ? 0 : 1);
    }

    // Changes the row while its edit dialog is open and expects the card that opened the dialog to
    // stay until it closes.
    void refresh_keeps_cards_while_a_dialog_is_open() {
        injectable(s("Lipo-C"));
        const qint64 id = item(s("Lipo-C"), 2, 30);
        RoomTempWidget widget;
        // A QPointer, because the question is whether this very card still exists; a plain pointer
        // could not tell.
        const QPointer<RoomTempCard> card = widget.cards().first();
        widget.refresh();
        QCOMPARE(widget.cards().first(), card.data()); // nothing changed, nothing rebuilt

        bool seen = false;
        bool card_kept = false;
        // Runs inside the dialog's event loop, as the click below blocks until the dialog closes.
        // Without this callback nothing would close it.
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<RoomTempDialog*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            // Set only once the right dialog was found, so the check after the click fails if the
            // callback left early.
            seen = true;
            tvx_test::exec(s("UPDATE supplies SET quantity = 7 WHERE id = ?"), {id});
            widget.refresh(); // the window coming back while the dialog is up
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            // Reads the flag while the dialog is still open, since afterwards the postponed
            // refresh may replace the card. value(0) gives null for an empty list instead of
            // asserting.
            card_kept = card && widget.cards().value(0) == card.data();
            // Rejected, so the dialog itself saves nothing and the quantity of 7 expected below
            // can only come from the SQL update.
            dialog->reject();
        });
        card->findChild<QPushButton*>(s("EditButton"))->click();
        QVERIFY(seen);
        QVERIFY(card_kept);
        // The postponed refresh ran once the dialog closed.
        QCOMPARE(widget.cards().first()->stock_label()->text(),
                 s("Qty: 7 vials   •   Reorder at: 0\nActive: 30 mg / 30 mg"));
    }
};

QTEST_MAIN(TestRoomTemp)
#include "test_room_temp.moc"
