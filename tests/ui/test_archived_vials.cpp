/*
 * Drives the archive screen, ArchivedVialsWidget, against a test store and checks its count line,
 * its columns, its card texts and what restoring and deleting do. The store is reset and the clock
 * pinned before a test runs; the helpers then seed rows, and the widget is built after them
 * because it reads the store while it is constructed. Card buttons ask through ui::prompts, so a
 * test sets the answer before it clicks, then reads back the recorded question, the cards left and
 * the tables. The last test goes through MainWindow to see a change on one screen turn up on
 * another.
 */
#include "support/test_support.h"
#include "support/modal_driver.h"
#include "support/ui_support.h"

#include "clock.h"
#include "main_window.h"
#include "ui/common/prompts.h"
#include "ui/inventory/fridge_widget.h"
#include "ui/inventory/injectables_widget.h"
#include "ui/inventory/room_temp_dialog.h"
#include "ui/inventory/room_temp_widget.h"
#include "ui/records/archived_vials_cards.h"
#include "ui/records/archived_vials_widget.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using namespace ui;
using namespace db;
using tvx_test::snapshot;
using tvx_test::texts;

namespace {

// The expected texts hold emoji, bullets and dashes, so literals are decoded as UTF-8; decoding
// them as Latin-1 would turn such characters into several wrong ones and the comparisons would
// fail.
QString s(const char* text) {
    return QString::fromUtf8(text);
}

// A compound with an active injectable of the same name.
qint64 compound(const QString& name, bool recon = true, const QString& category = s("Repair")) {
    // The call's own return value is the injectable's id, the one archive_injectable_medication()
    // takes. Vials, schedules and dose logs need the compound's id instead, hence the lookup by
    // name below.
    add_injectable_medication({{s("name"), name},
                               {s("category"), category},
                               {s("supply_type"), recon ? s("dry_powder") : s("ready_liquid")}});
    return tvx_test::peptide_id(name);
}

// Stores an active vial first and archives it through the database call, as there is no archived
// flag to pass in. The three named values go in after `more`, so they win if `more` holds the same
// keys.
qint64 archived_vial(qint64 peptide, double original, double remaining, const Record& more = {}) {
    Record data = more;
    data.insert(s("peptide_id"), peptide);
    data.insert(s("original_strength_mg"), original);
    data.insert(s("remaining_mg"), remaining);
    const qint64 id = add_fridge_vial(data);
    archive_fridge_vial(id);
    return id;
}

// Unlike a vial, a room-temperature item is archived by its category alone: a row inserted with
// "archived_injectable" shows up on the archive screen, and restoring it turns the category into
// "injectable".
qint64 archived_item(const QString& name, const Record& more = {}) {
    Record data = more;
    data.insert(s("name"), name);
    data.insert(s("category"), s("archived_injectable"));
    return add_supply_item(data);
}

// Writes the record straight into the table so that a test can choose its date. The supply_id is a
// fixed 1 and need not match a stored supply; the screen's texts are checked by supply_name. Mind
// the binding order: the date comes before the bottle count, the reverse of the parameters.
qint64 completion(const QString& name, int bottles, const QString& date) {
    Connection conn;
    return conn.insert(s("INSERT INTO supply_completion_logs (supply_id, supply_name, completed_date, "
                         "bottles_remaining, notes) VALUES (1, ?, ?, ?, 'Bottle finished')"),
                       {name, date, bottles});
}

// Picks the cards of one kind out of the widget's mixed list. The order of widget.cards() is kept,
// so index 0 is the first card of that kind, which is what the newest-first checks depend on. A
// kind without cards gives an empty list, so callers that use first() must have seeded one.
template <typename Card> QList<Card*> cards_of(const ArchivedVialsWidget& widget) {
    QList<Card*> found;
    for (ArchiveCardBase* card : widget.cards()) {
        if (auto* typed = qobject_cast<Card*>(card))
            found << typed;
    }
    return found;
}

// add_person() gives back the stored record, not an id, so the id is taken out of it.
qint64 person() {
    return add_person(s("Ana")).value(s("id")).toLongLong();
}

} // namespace

// Tests of the archive screen, run by Qt Test as private slots. A slot whose name ends in _data
// supplies the rows for the slot of the same name without that ending, and init() runs again
// before each such row, so rows don't see each other's data.
class TestArchivedVials : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { tvx_test::init_test_environment(); }
    void init() {
        tvx_test::reset_database();
        // Archiving stamps the current day, so the "Archived: 03/10/26" lines expected on the
        // cards come from this pinned date. Moving it means changing those texts too.
        tvx::pin_clock(QDateTime(QDate(2026, 3, 10), QTime(12, 0)));
        prompts::clear_shown();
    }

    // The rows cover the singular and plural wording, the zero case and the rule that an empty
    // column is left out of the brackets.
    void count_line_data() {
        QTest::addColumn<QList<int>>("columns"); // fridge vials, injectables, room temp items, completion records
        QTest::addColumn<QString>("text");
        QTest::newRow("nothing") << QList<int>{0, 0, 0, 0} << s("0 archived items");
        QTest::newRow("one vial") << QList<int>{1, 0, 0, 0} << s("1 archived item  (1 fridge vial)");
        QTest::newRow("one room temp") << QList<int>{0, 0, 1, 0} << s("1 archived item  (1 room temp item)");
        // Completion records do count once another column has something in it: 2 + 1 + 1 + 3 = 7.
        // They are worded as "room temp vials", apart from the "room temp items" before them.
        QTest::newRow("every column")
            << QList<int>{2, 1, 1, 3}
            << s("7 archived items  (2 fridge vials, 1 injectable, 1 room temp item, 3 room temp vials)");
        QTest::newRow("injectables count") << QList<int>{0, 2, 0, 0} << s("2 archived items  (2 injectables)");
        // Records of finished bottles alone are not shown, so not counted.
        QTest::newRow("records alone") << QList<int>{0, 0, 0, 2} << s("0 archived items");
    }

    void count_line() {
        QFETCH(QList<int>, columns);
        QFETCH(QString, text);
        // Blank records will do, because the line is made from the lengths of the four lists and
        // not from what the rows hold.
        const auto rows = [](int n) { return db::Records(n, db::Record()); };
        ArchiveContents contents;
        contents.fridge_vials = rows(columns.at(0));
        contents.injectables = rows(columns.at(1));
        contents.room_temp_items = rows(columns.at(2));
        contents.completions = rows(columns.at(3));
        QCOMPARE(archive_count_text(contents), text);
    }

    // One finished bottle is on record but nothing is archived beside it, so the screen must show
    // its hint text in place of a lone completion column.
    void empty_state_even_with_completion_records() {
        completion(s("Lipo-C"), 1, s("2026-03-01"));
        ArchivedVialsWidget widget;
        QCOMPARE(widget.count_label()->text(), s("0 archived items"));
        QVERIFY(widget.cards().isEmpty());
        QVERIFY(widget.column_headings().isEmpty());
        QVERIFY(texts(&widget).contains(
            s("No archived items yet. Vials auto-archive when remaining drops to 0, or archive manually from the "
              "Fridge or Injectables tabs.")));
    }

    void columns_in_order_and_the_count_line() {
        // compound() also leaves an active BPC-157 injectable in the store. It must stay out of
        // the archive, which is why the injectables column below counts 1, the NAD+ entry, and not
        // 2.
        archived_vial(compound(s("BPC-157")), 10, 0);
        archived_item(s("Lipo-C"));
        archived_item(s("Glutathione"));
        const qint64 nad = add_injectable_medication({{s("name"), s("NAD+")}});
        archive_injectable_medication(nad);
        // Seeded oldest first, so that the newest-first check further down can't pass on insertion
        // order.
        completion(s("Lipo-C"), 1, s("2026-03-01"));
        completion(s("Lipo-C"), 0, s("2026-03-05"));

        ArchivedVialsWidget widget;
        // The line counts what the columns below it show.
        QCOMPARE(widget.count_label()->text(),
                 s("6 archived items  (1 fridge vial, 1 injectable, 2 room temp items, 2 room temp vials)"));
        QCOMPARE(widget.column_headings(),
                 (QStringList{s("🧊 Fridge Vials  (1)"), s("💉 Archived Injectables  (1)"),
                              s("🌡️ Room Temp Items  (2)"), s("🌡️ Room Temp Vials  (2)")}));
        // Headings stay on one line, however narrow their column.
        int headings = 0;
        // The object name may be shared by other titles on the screen, so the labels are narrowed
        // to those whose text is a column heading.
        for (const QLabel* label : widget.findChildren<QLabel*>(s("SectionTitle"))) {
            if (widget.column_headings().contains(label->text())) {
                QVERIFY(!label->wordWrap());
                ++headings;
            }
        }
        // Without this count the loop above would pass even if it had matched no label at all.
        QCOMPARE(headings, 4);
        // Newest first in each column.
        const QList<ArchivedRoomTempCard*> items = cards_of<ArchivedRoomTempCard>(widget);
        // Glutathione was added after Lipo-C, so it leads its column.
        QCOMPARE(texts(items.at(0)).first(), s("🌡️ Glutathione  📁"));
        const QList<CompletionCard*> records = cards_of<CompletionCard>(widget);
        QCOMPARE(texts(records.at(0)).mid(0, 2),
                 (QStringList{s("✅  Lipo-C"), s("📅 03/05/26   •   0 bottles remaining")}));
        QCOMPARE(texts(records.at(1)).at(1), s("📅 03/01/26   •   1 bottle remaining"));
        // A completion record has nothing to move back, so its card returns a null restore button;
        // code that walks all cards has to check for that before clicking.
        QVERIFY(!records.at(0)->restore_button());
    }

    // Seeds one archived entry for each way a card is worded, some with details filled in and some
    // bare, so that the fallback texts ("Supplier not set", "Lot: Not set", "Unit: N/A") are
    // compared as well.
    void card_lines_of_every_kind() {
        archived_vial(compound(s("BPC-157")), 10, 2.5,
                      {{s("bac_ml"), 2},
                       {s("mixed_date"), s("2026-02-01")},
                       {s("discard_date"), s("2026-03-01")},
                       {s("lot_number"), s("L7")},
                       {s("notes"), s("cloudy")}});
        // A ready liquid without a category: its card counts in ml instead of mg, takes "Inventory
        // item" as its second line, and shows a stored quantity of 0 as "1 bottle".
        archived_vial(compound(s("BAC Water"), false, QString()), 30, 4, {{s("quantity"), 0}});
        const qint64 nad = add_injectable_medication(
            {{s("name"), s("NAD+")}, {s("quantity"), 3}, {s("dose"), s("50")}, {s("supplier"), s("Depot")}});
        archive_injectable_medication(nad);
        // The room-temperature item below links to this injectable by id, and its card's second
        // line, "Detox", is this row's benefit tag.
        const qint64 glut = add_injectable_medication({{s("name"), s("Glutathione")}, {s("benefit_tag"), s("Detox")}});
        archived_item(s("Glutathione"), {{s("injectable_id"), glut}});
        // Emptied by direct SQL so that the card has to supply its "Room Temp" wording for a row
        // without a storage value.
        tvx_test::exec(s("UPDATE supplies SET storage = NULL WHERE name = 'Glutathione'"));

        ArchivedVialsWidget widget;
        const QList<ArchivedCard*> vials = cards_of<ArchivedCard>(widget);
        QCOMPARE(vials.size(), 2);
        // Both vials were archived on the same pinned day, so no order between them is assumed.
        // The conditional below yields a reference to one of these two lists and assigns to it,
        // sorting the cards by whether the title has "BPC" in it.
        QStringList recon, liquid;
        for (ArchivedCard* card : vials)
            (texts(card).first().contains(s("BPC")) ? recon : liquid) = texts(card);
        // An entry is the whole text of one label, so the details line with its line breaks counts
        // as a single entry. Stored ISO dates come out as month/day/year: 2026-02-01 reads
        // 02/01/26.
        QCOMPARE(recon, (QStringList{s("💚 BPC-157  📁"), s("Repair"), s("💉 Final remaining: 2.5 mg / 10 mg"),
                                     s("💧 BAC: 2 ml   •   AA: 0 ml\n📅 Mixed: 02/01/26   •   Discard: 03/01/26\n"
                                       "🏭 Supplier not set   •   🔖 Lot: L7\n📁 Archived: 03/10/26"),
                                     s("📝 cloudy")}));
        // Compares the first four labels and leaves whatever may follow them unchecked.
        QCOMPARE(liquid.mid(0, 4),
                 (QStringList{s("🧬 BAC Water  📁"), s("Inventory item"), s("💧 Volume: 4 ml / 30 ml"),
                              s("🏷️ Type: Injectable   •   📦 Qty: 1 bottle\n📅 Added: Not set\n"
                                "🏭 Supplier not set   •   🔖 Lot: Not set\n📁 Archived: 03/10/26")}));
        QCOMPARE(texts(cards_of<ArchivedInjectableCard>(widget).first()),
                 (QStringList{s("💉 NAD+  📁"), s("Injectable medication"),
                              s("📦 Quantity at archive: 3   •   💊 50\n🏭 Depot   •   🔖 Lot: Not set\n"
                                "📁 Archived: 03/10/26")}));
        QCOMPARE(texts(cards_of<ArchivedRoomTempCard>(widget).first()),
                 (QStringList{s("🌡️ Glutathione  📁"), s("Detox"),
                              s("📦 Storage: Room Temp\n🏭 Supplier not set   •   Unit: N/A")}));
    }

    void restore_asks_first_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("yes");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        QTest::newRow("vial yes") << s("vial") << true << s("Restore vial?")
                                  << s("Move BPC-157 back to the active Fridge?");
        QTest::newRow("vial no") << s("vial") << false << s("Restore vial?")
                                 << s("Move BPC-157 back to the active Fridge?");
        QTest::newRow("injectable") << s("injectable") << true << s("Restore injectable?")
                                    << s("Move NAD+ back to active Injectables?");
        QTest::newRow("room temp") << s("room temp") << true << s("Restore item?")
                                   << s("Move Lipo-C back to active Room Temp Items?");
    }

    // Clicks restore on a single archived entry, compares the question asked, then checks that
    // "no" leaves the card in place and that "yes" moves the entry to its active screen.
    void restore_asks_first() {
        QFETCH(QString, kind);
        QFETCH(bool, yes);
        QFETCH(QString, title);
        QFETCH(QString, text);
        if (kind == s("vial"))
            archived_vial(compound(s("BPC-157")), 10, 0);
        else if (kind == s("injectable"))
            archive_injectable_medication(add_injectable_medication({{s("name"), s("NAD+")}}));
        else
            archived_item(s("Lipo-C"), {{s("quantity"), 0}, {s("original_strength_mg"), 30}, {s("remaining_mg"), 0}});

        ArchivedVialsWidget widget;
        QCOMPARE(widget.cards().size(), 1);
        prompts::set_next_answer(yes);
        widget.cards().first()->restore_button()->click();
        QCOMPARE(prompts::last_shown().title, title);
        QCOMPARE(prompts::last_shown().text, text);
        // The widget is not refreshed by the test, so the card must go as a result of the click
        // itself.
        QCOMPARE(widget.cards().size(), yes ? 0 : 1);
        if (!yes)
            return;
        if (kind == s("vial")) {
            // Still empty: the fridge shows it as such until start-up archives it again.
            FridgeWidget fridge;
            QVERIFY(texts(&fridge).contains(s("⚠️ Empty vial")));
        } else if (kind == s("injectable")) {
            // NAD+ is the one injectable seeded in this case, so a single card here means it has
            // become active again.
            QCOMPARE(InjectablesWidget().cards().size(), 1);
        } else {
            RoomTempWidget room;
            QCOMPARE(room.cards().size(), 1);
            QCOMPARE(room.cards().first()->item().value(s("category")).toString(), s("injectable"));
            // Restoring changes where the item is listed but doesn't refill it: it went in with 0
            // mg remaining and comes back with 0.
            QCOMPARE(room.cards().first()->item().value(s("remaining_mg")).toDouble(), 0.0);
        }
    }

    // Each kind with a dose log (or, for the room-temperature item, a schedule too)
    // that drew from it: the delete keeps every log, with the link emptied.
    void permanent_delete_keeps_dose_logs_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("fridge vial") << s("vial");
        QTest::newRow("injectable") << s("injectable");
        QTest::newRow("room temp") << s("room temp");
    }

    void permanent_delete_keeps_dose_logs() {
        QFETCH(QString, kind);
        const qint64 ana = person();
        const qint64 bpc = compound(s("BPC-157"));
        // In the injectable case this column stays in use with a null link, so that row checks
        // that the log and its peptide_id outlive the injectable. The other two cases store a real
        // id here and expect it to be emptied.
        QString link_column = s("fridge_vial_id");
        QVariant link;
        QString name = s("BPC-157");
        if (kind == s("vial")) {
            link = archived_vial(bpc, 10, 0);
        } else if (kind == s("injectable")) {
            // compound() has already created this injectable, so it is looked up and archived
            // rather than added twice. In the other cases it stays active and adds no card, which
            // keeps the count below at 1.
            archive_injectable_medication(
                tvx_test::scalar(s("SELECT id FROM injectable_medications WHERE name = 'BPC-157'")).toLongLong());
        } else {
            link_column = s("room_temp_item_id");
            name = s("Lipo-C");
            link = archived_item(name);
            tvx_test::add_test_schedule({{s("person_id"), ana}, {s("peptide_id"), bpc}},
                                        {{s("room_temp_item_id"), link}});
        }
        Connection conn;
        // A column name can't be bound as a parameter, so it is put into the statement with arg(),
        // while the values are bound.
        conn.exec(s("INSERT INTO dose_logs (person_id, peptide_id, %1, dose_amount, dose_unit, dose_date) "
                    "VALUES (?, ?, ?, 250, 'mcg', '2026-03-01')")
                      .arg(link_column),
                  {ana, bpc, link});

        ArchivedVialsWidget widget;
        QCOMPARE(widget.cards().size(), 1);
        prompts::set_next_answer(true);
        widget.cards().first()->delete_button()->click();
        QCOMPARE(prompts::last_shown().title, s("Permanently delete?"));
        QCOMPARE(prompts::last_shown().text, s("Permanently delete %1? This cannot be undone.").arg(name));
        QVERIFY(widget.cards().isEmpty());
        const Records logs = tvx_test::query(s("SELECT * FROM dose_logs"));
        QCOMPARE(logs.size(), 1);
        // Deleting the stock entry must leave the compound alone, as the log still has to say what
        // was taken.
        QCOMPARE(logs[0].value(s("peptide_id")).toLongLong(), bpc);
        QVERIFY(logs[0].value(link_column).isNull());
        // Holds whether the schedule was unlinked or removed. The room-temperature case is the one
        // that seeds such a schedule; for the others the count is 0 from the start.
        QCOMPARE(tvx_test::scalar(s("SELECT COUNT(*) FROM schedules WHERE room_temp_item_id IS NOT NULL")).toInt(), 0);
    }

    void delete_completion_record() {
        // Needed for the record's card to exist at all, since completion records are not shown
        // when nothing else is archived.
        archived_item(s("Lipo-C"));
        completion(s("Lipo-C"), 1, s("2026-03-01"));
        ArchivedVialsWidget widget;
        prompts::set_next_answer(true);
        cards_of<CompletionCard>(widget).first()->delete_button()->click();
        QCOMPARE(prompts::last_shown().title, s("Delete record?"));
        QCOMPARE(prompts::last_shown().text, s("Remove this completion record? This cannot be undone."));
        QCOMPARE(tvx_test::scalar(s("SELECT COUNT(*) FROM supply_completion_logs")).toInt(), 0);
        QVERIFY(cards_of<CompletionCard>(widget).isEmpty());
        // Its last card gone, the completion column disappears together with its heading, while
        // the item's column stays.
        QCOMPARE(widget.column_headings(), QStringList{s("🌡️ Room Temp Items  (1)")});
    }

    void failed_actions_change_nothing() {
        const qint64 id = archived_item(s("Lipo-C"));
        const qint64 ana = person();
        // Gives the item a dose log, so that a delete has a link to empty besides the row to
        // remove. The snapshot comparison then shows whether a failed delete undoes both.
        tvx_test::exec(s("INSERT INTO dose_logs (person_id, peptide_id, room_temp_item_id, dose_amount, dose_date) "
                         "VALUES (?, ?, ?, 1, '2026-03-01')"),
                       {ana, compound(s("BPC-157")), id});
        // RAISE(ABORT) makes SQLite refuse the statement with the given message, and that message
        // has to reach the user in the prompt's text.
        tvx_test::exec(s("CREATE TRIGGER keep BEFORE DELETE ON supplies BEGIN SELECT RAISE(ABORT, 'locked'); END"));
        // Fires on updates that set the category, the column a restore has to change.
        tvx_test::exec(s("CREATE TRIGGER stay BEFORE UPDATE OF category ON supplies "
                         "BEGIN SELECT RAISE(ABORT, 'read only'); END"));
        ArchivedVialsWidget widget;
        const QList<Records> before = snapshot();
        prompts::set_next_answer(true);
        widget.cards().first()->delete_button()->click();
        // The answer was yes, so the last prompt recorded is the failure and no longer the
        // question that came before it.
        QCOMPARE(prompts::last_shown().title, s("Could not delete item"));
        QVERIFY(prompts::last_shown().text.contains(s("locked")));
        QCOMPARE(snapshot(), before); // the dose log keeps its link too
        prompts::set_next_answer(true);
        widget.cards().first()->restore_button()->click();
        QCOMPARE(prompts::last_shown().title, s("Could not restore item"));
        QVERIFY(prompts::last_shown().text.contains(s("read only")));
        QCOMPARE(snapshot(), before);
        QCOMPARE(widget.cards().size(), 1);
    }

    // Screens never push changes to each other: what changed on one shows on the
    // others when they are shown next (the Home board's stock alerts included).
    void changes_reach_the_other_screens_when_shown() {
        add_injectable_medication({{s("name"), s("Lipo-C")}});
        // Quantity and reorder level are both 2, so this also shows that the alert appears on
        // reaching the level, not just below it. Setting the quantity to 5 later clears it.
        add_supply_item({{s("name"), s("Lipo-C")},
                         {s("category"), s("injectable")},
                         {s("unit"), s("vial")},
                         {s("quantity"), 2},
                         {s("reorder_at"), 2}});
        const QString alert = s("🌡️ Room Temp — Lipo-C: 2 vials remaining");
        MainWindow window;
        window.navigate_to(0);
        QVERIFY(texts(window.screen(Screen::Home)).contains(alert));

        window.navigate_to(2, 3);
        auto* room = qobject_cast<RoomTempWidget*>(window.screen(Screen::RoomTemp));
        QVERIFY(room);
        // The edit dialog is modal and the click below doesn't return until it closes, so the step
        // that fills and saves it has to be queued first.
        tvx_test::ModalDriver driver;
        driver.expect<RoomTempDialog>([](RoomTempDialog* dialog) {
            tvx_test::field<QLineEdit>(dialog, "QuantityEdit")->setText(s("5"));
            dialog->save();
        });
        room->cards().first()->findChild<QPushButton*>(s("EditButton"))->click();
        QVERIFY2(driver.finished(), qPrintable(driver.report()));
        QCOMPARE(get_room_temp_items().first().value(s("quantity")).toDouble(), 5.0);
        window.navigate_to(0);
        // Widgets given to deleteLater() remain children of the screen until this event is
        // delivered, so the old alert's text could still be found without it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // the alerts the refresh replaced
        QVERIFY(!texts(window.screen(Screen::Home)).contains(alert));

        // Goes straight into the store, so the archive screen can learn of it only by reading when
        // it is navigated to.
        archived_item(s("Glutathione"));
        window.navigate_to(4, 1);
        auto* archive = qobject_cast<ArchivedVialsWidget*>(window.screen(Screen::ArchivedVials));
        QVERIFY(archive);
        QCOMPARE(archive->cards().size(), 1);
        prompts::set_next_answer(true);
        archive->cards().first()->restore_button()->click();
        window.navigate_to(2, 3);
        // `room` is the pointer fetched before the archive was opened: the window keeps its screen
        // and reads it again when shown. The two cards are Lipo-C and the restored Glutathione.
        QCOMPARE(room->cards().size(), 2);
    }
};

// Supplies main() with the application object that widgets need. The .moc include after it is
// required because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TestArchivedVials)
#include "test_archived_vials.moc"
