/*
 * Tests the freezer screen, its cards and its dialogs against a real database: showing stock,
 * mixing a vial, adding stock to one of three storage places, editing and deleting. Most tests
 * prepare rows through the helpers below, act through widgets found by object name, and then
 * compare both the prompts shown and the rows left in the tables. Where a click opens a modal
 * dialog, a ModalDriver is told beforehand what to do with it, because the click does not return
 * until the dialog closes. Other tests create the dialog themselves, show it and call save()
 * directly. The clock is pinned before every test, so dates and expiry colours do not depend on
 * the day of the run.
 */
#include "support/test_support.h"
#include "support/modal_driver.h"
#include "support/ui_support.h"

#include "clock.h"
#include "main_window.h"
#include "ui/inventory/freezer_dialogs.h"
#include "ui/inventory/freezer_widget.h"
#include "ui/common/prompts.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabWidget>
#include <QTextEdit>
#include <QTimer>
#include <QtTest>

#include <functional>

using namespace ui;

using namespace db;
using tvx_test::summary_value;

namespace {

// Shortens column names, object names, SQL and plain values. It reads its argument as Latin-1, so
// texts with emoji or bullets must use QStringLiteral; passed through here they would come out
// garbled.
QString k(const char* name) {
    return QString::fromLatin1(name);
}

// A compound the freezer offers: an active injectable of that name. Returns the compound id.
qint64 offered_compound(const QString& name, const QString& supply_type = QStringLiteral("dry_powder")) {
    // The id is looked up after the insert because the compound may only come into being with the
    // injectable, as happens for Glutathione and Epitalon in the tests below.
    add_injectable_medication({{k("name"), name}, {k("supply_type"), supply_type}});
    return tvx_test::peptide_id(name);
}

// Stores a lot and returns its id. "extra" is taken by value, so filling it in does not touch the
// caller's record. The compound and quantity arguments override entries of the same name in
// "extra", while the strength of 10 mg is used only if the caller gave none.
qint64 add_lot(qint64 peptide_id, qlonglong quantity, Record extra = {}) {
    extra.insert(k("peptide_id"), peptide_id);
    extra.insert(k("quantity"), quantity);
    if (!extra.contains(k("strength_mg")))
        extra.insert(k("strength_mg"), 10.0);
    return add_freezer_vial(extra);
}

int count(const char* table) {
    // The table name is pasted into the SQL text because SQL cannot bind an identifier as a
    // parameter. Values, by contrast, are bound with a question mark in the other queries.
    return tvx_test::scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(k(table))).toInt();
}

qlonglong lot_quantity(qint64 id) {
    return tvx_test::scalar(k("SELECT quantity FROM freezer_vials WHERE id = ?"), {id}).toLongLong();
}

// Finds a card by the lot it shows, so tests do not depend on the sort order. Returns null if no
// card shows the lot. Tests call it again after a refresh, a mix or a delete question and do not
// keep the pointer, since the cards may have been rebuilt.
FreezerCard* card_for(FreezerWidget& widget, qint64 lot_id) {
    for (FreezerCard* card : widget.cards()) {
        if (card->vial_id() == lot_id)
            return card;
    }
    return nullptr;
}

// Puts raw text into both liquid fields, so that tests can enter things that are not numbers. An
// empty string means the liquid is not used.
void fill_mix(MixVialDialog* d, const QString& bac, const QString& acetic) {
    d->findChild<QLineEdit*>(k("mix_bac"))->setText(bac);
    d->findChild<QLineEdit*>(k("mix_acetic"))->setText(acetic);
}

} // namespace

class TestFreezer : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { tvx_test::init_test_environment(); }
    void init() {
        tvx_test::reset_database();
        // The dates in the tests are chosen around this day, 10 March 2026: 1 March is expired, 20
        // March is ten days away and so counts as soon, and the discard date offered for a mix is
        // 7 April.
        tvx::pin_clock(QDateTime(QDate(2026, 3, 10), QTime(9, 0)));
    }

    void empty_freezer_and_no_injectables() {
        FreezerWidget widget;
        QVERIFY(widget.cards().isEmpty());
        const QStringList texts = tvx_test::texts(&widget);
        QVERIFY(texts.contains(
            QStringLiteral("No freezer inventory yet. Click ➕ Add Freezer Vial to enter your first unopened vial.")));
        QCOMPARE(summary_value(widget.total_card()), QStringLiteral("0"));

        // The default compounds are not offered until they are injectables: no dialog opens.
        QSignalSpy added(&widget, &FreezerWidget::freezer_vial_added);
        // No dialog is expected, so the driver only serves as a witness: had one opened, seen()
        // would list it. Pending events are processed first, so that a dialog opened a little
        // later would be noticed too.
        tvx_test::ModalDriver driver;
        widget.add_vial();
        QCoreApplication::processEvents();
        QVERIFY2(driver.seen().isEmpty(), qPrintable(driver.report()));
        QCOMPARE(prompts::last_shown().title, QStringLiteral("Add Inventory First"));
        QCOMPARE(prompts::last_shown().text,
                 QStringLiteral("Add an injectable on the Inventory tab before placing a vial in the Freezer."));
        QCOMPARE(added.count(), 0);
    }

    // The status text follows the quantity alone: zero is out, one and two are low, five is in
    // stock. The colour also takes in the expiry date, so five expired vials still read "In stock"
    // but in the red used for an empty lot. Mixing needs both a vial and a lot that requires
    // reconstitution, which is why the last row is not mixable despite its five vials.
    void stock_states_data() {
        QTest::addColumn<int>("quantity");
        QTest::addColumn<QString>("expiry");
        QTest::addColumn<bool>("recon");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("colour");
        QTest::addColumn<bool>("mixable");
        QTest::newRow("empty") << 0 << "" << true << "⚠️ Out of stock"
                               << "#ff6b6b" << false;
        QTest::newRow("one") << 1 << "" << true << "⚠️ Low stock: 1 vial left"
                             << "#ffd166" << true;
        QTest::newRow("two") << 2 << "" << true << "⚠️ Low stock: 2 vials left"
                             << "#ffd166" << true;
        QTest::newRow("plenty") << 5 << "" << true << "✅ In stock"
                                << "" << true;
        QTest::newRow("plenty but expired") << 5 << "2026-03-01" << true << "✅ In stock"
                                            << "#ff6b6b" << true;
        QTest::newRow("plenty, expires soon") << 5 << "2026-03-20" << true << "✅ In stock"
                                              << "#ffd166" << true;
        QTest::newRow("ready to use") << 5 << "2027-03-20" << false << "✅ In stock"
                                      << "" << false;
    }

    void stock_states() {
        QFETCH(int, quantity);
        QFETCH(QString, expiry);
        QFETCH(bool, recon);
        QFETCH(QString, status);
        QFETCH(QString, colour);
        QFETCH(bool, mixable);
        const qint64 lot = add_lot(offered_compound(k("Tirzepatide")), quantity,
                                   {{k("expiration_date"), expiry}, {k("requires_reconstitution"), recon}});
        FreezerWidget widget;
        FreezerCard* card = card_for(widget, lot);
        QVERIFY(card);
        QCOMPARE(card->status_label()->text(), status);
        // An empty colour in the table stands for no style sheet at all, not for a colour that is
        // left unchecked.
        if (colour.isEmpty())
            QVERIFY(card->status_label()->styleSheet().isEmpty());
        else
            QVERIFY(card->status_label()->styleSheet().contains(colour));
        QCOMPARE(card->mix_button()->isEnabled(), mixable);
        QVERIFY(card->storage_label()->text().endsWith(recon ? QStringLiteral("Waiting for reconstitution")
                                                             : QStringLiteral("Ready-to-use / no recon")));
    }

    // Four lots of two compounds. The types card counts compounds, hence 2 and not 4; the total
    // adds up vials, 0 + 2 + 1 + 6 = 9.
    void summary_counts() {
        const qint64 tirz = offered_compound(k("Tirzepatide"));
        const qint64 bpc = offered_compound(k("BPC-157"));
        add_lot(tirz, 0);
        add_lot(tirz, 2, {{k("strength_mg"), 30.0}});
        add_lot(
            bpc, 1,
            {{k("supplier"), k("Northbridge")}, {k("lot_number"), k("B-77")}, {k("expiration_date"), k("2026-12-31")}});
        add_lot(bpc, 6);
        FreezerWidget widget;
        QCOMPARE(widget.cards().size(), 4);
        QCOMPARE(summary_value(widget.types_card()), QStringLiteral("2"));
        QCOMPARE(summary_value(widget.total_card()), QStringLiteral("9"));
        // 1 and 2 are low; an empty lot is not.
        QCOMPARE(summary_value(widget.low_stock_card()), QStringLiteral("2"));

        // Store order: compound name, then strength. BPC-157's first lot is its 10 mg one, newest first.
        FreezerCard* first = widget.cards().first();
        QCOMPARE(first->strength_label()->text(), QStringLiteral("💉 10 mg   •   📦 Qty: 6 vials"));
        // The second BPC-157 card is the lot of one vial, which was stored before the lot of six.
        // It carries a supplier, a lot number and an expiry date, while the first card has none of
        // them and shows the "not set" texts.
        FreezerCard* detailed = widget.cards().at(1);
        QCOMPARE(detailed->details_label()->text(), QStringLiteral("🏭 Northbridge\n🔖 Lot: B-77\n📅 Expires: 12/31/26"));
        QCOMPARE(first->details_label()->text(),
                 QStringLiteral("🏭 Supplier not set\n🔖 Lot: Not set\n📅 Expires: Not set"));
    }

    void mix_is_refused_at_quantity_zero() {
        const qint64 lot = add_lot(offered_compound(k("Tirzepatide")), 1);
        FreezerWidget widget;
        // A card read while one vial was left; the lot has since run out.
        const Record stale = card_for(widget, lot)->vial();
        // Changes the row behind the widget's back. The copy taken above still says one vial is
        // left, so the dialog opened from it can only find out the truth from the database when it
        // saves.
        tvx_test::exec(k("UPDATE freezer_vials SET quantity = 0 WHERE id = ?"), {lot});

        MixVialDialog dialog(stale);
        dialog.show();
        fill_mix(&dialog, k("2"), QString());
        // The answer has to be in place before save(), because the question is asked inside that
        // call. With yes given, the only thing left to stop the mix is the missing vial.
        prompts::set_next_answer(true); // the untracked-water question
        dialog.save();
        QCOMPARE(prompts::last_shown().title, QStringLiteral("Could not mix vial"));
        QCOMPARE(prompts::last_shown().text, QStringLiteral("There are no freezer vials left to mix."));
        QVERIFY(dialog.isVisible());
        QCOMPARE(count("fridge_vials"), 0);

        // The screen itself refuses before opening the dialog.
        widget.refresh();
        FreezerCard* card = card_for(widget, lot);
        QVERIFY(!card->mix_button()->isEnabled());
        tvx_test::ModalDriver driver;
        // A disabled button cannot be clicked, so the signal is sent by hand. This reaches the
        // widget's own check of the quantity, which has to hold even if a request arrives without
        // the button.
        Q_EMIT card->mix_requested(card->vial());
        QCoreApplication::processEvents();
        QVERIFY2(driver.seen().isEmpty(), qPrintable(driver.report()));
        QCOMPARE(prompts::last_shown().title, QStringLiteral("No vials left"));
        QCOMPARE(prompts::last_shown().text, QStringLiteral("This freezer item has a quantity of zero."));
    }

    // Two kinds of refusal. Nothing to mix with, meaning both fields empty or zero even with
    // spaces around, is "Missing liquid". Text that is not a finite number of at least zero is
    // "Invalid liquid", even if the other field is fine: "3ml" is not read as 3, and "inf" is
    // turned down although Qt can parse it as a number.
    void mix_liquid_checks_data() {
        QTest::addColumn<QString>("bac");
        QTest::addColumn<QString>("acetic");
        QTest::addColumn<QString>("title");
        QTest::newRow("both empty") << ""
                                    << ""
                                    << "Missing liquid";
        QTest::newRow("both zero") << "0"
                                   << " 0 "
                                   << "Missing liquid";
        QTest::newRow("water not a number") << "3ml"
                                            << "0.5"
                                            << "Invalid liquid";
        QTest::newRow("negative water") << "-1"
                                        << "0.5"
                                        << "Invalid liquid";
        QTest::newRow("infinite acid") << "2"
                                       << "inf"
                                       << "Invalid liquid";
    }

    void mix_liquid_checks() {
        QFETCH(QString, bac);
        QFETCH(QString, acetic);
        QFETCH(QString, title);
        const qint64 lot = add_lot(offered_compound(k("Tirzepatide")), 3);
        MixVialDialog dialog(get_freezer_vial_by_id(lot));
        dialog.show();
        fill_mix(&dialog, bac, acetic);
        dialog.save();
        QCOMPARE(prompts::last_shown().kind, QStringLiteral("warning"));
        QCOMPARE(prompts::last_shown().title, title);
        QVERIFY(dialog.isVisible());
        // A refused mix must leave both sides alone: the lot keeps its three vials and the fridge
        // gets none.
        QCOMPARE(lot_quantity(lot), 3);
        QCOMPARE(count("fridge_vials"), 0);
    }

    void untracked_water_answered_no_changes_nothing() {
        const qint64 lot = add_lot(offered_compound(k("Tirzepatide")), 3, {{k("strength_mg"), 30.0}});
        MixVialDialog dialog(get_freezer_vial_by_id(lot));
        dialog.show();
        fill_mix(&dialog, k("3"), k("0.5"));
        // Answering no must leave the dialog open with nothing changed. Both liquids are used and
        // neither is in the fridge, so the single question lists both, water first, each with the
        // amount entered.
        prompts::set_next_answer(false);
        dialog.save();
        QCOMPARE(prompts::last_shown().kind, QStringLiteral("question"));
        QCOMPARE(prompts::last_shown().title, QStringLiteral("Recon supply not tracked"));
        QCOMPARE(prompts::last_shown().text,
                 QStringLiteral(
                     "BAC Water (3 ml used) is not stocked in the Fridge. To stock it, add BAC Water in "
                     "💉 Injectables (📚 Browse Library has it), then in ❄️ Freezer click ➕ Add Freezer "
                     "Vial, choose it with Storage set to Fridge and enter how many ml you have; each mix "
                     "then draws from it.\n\nAcetic Acid (0.5 ml used) is not stocked in the Fridge. To "
                     "stock it, add Acetic Acid in 💉 Injectables (📚 Browse Library has it), then in ❄️ "
                     "Freezer click ➕ Add Freezer Vial, choose it with Storage set to Fridge and enter how "
                     "many ml you have; each mix then draws from it.\n\nProceed with the mix anyway?"));
        QVERIFY(dialog.isVisible());
        QVERIFY(dialog.result() != QDialog::Accepted);
        QCOMPARE(lot_quantity(lot), 3);
        QCOMPARE(count("fridge_vials"), 0);
    }

    void mixing_from_the_card_moves_a_vial_and_draws_tracked_water() {
        const qint64 tirz = offered_compound(k("Tirzepatide"));
        const qint64 lot = add_lot(tirz, 2, {{k("strength_mg"), 30.0}, {k("lot_number"), k("T-1")}});
        // Water becomes tracked by being a compound of the type "Reconstitution Supply" with an
        // item in the fridge. Without that item the mix would stop to ask about untracked water.
        const qint64 water = add_peptide({{k("name"), k("Bacteriostatic Water")},
                                          {k("requires_reconstitution"), false},
                                          {k("inventory_type"), k("Reconstitution Supply")}});
        // For water the strength columns hold millilitres in spite of their names: the bottle
        // starts at 30, the mix uses 3 and remaining_mg is expected to be 27 at the end.
        const qint64 bottle = add_fridge_vial({{k("peptide_id"), water}, {k("original_strength_mg"), 30.0}});

        FreezerWidget widget;
        QSignalSpy mixed(&widget, &FreezerWidget::vial_mixed);
        tvx_test::ModalDriver driver;
        // The steps are registered before the click below. That click does not return while the
        // dialog is open, so code placed after it would come too late to fill in or close the
        // dialog.
        driver.expect<MixVialDialog>([](MixVialDialog* d) {
            QCOMPARE(d->windowTitle(), QStringLiteral("Mix Vial"));
            // The suggested discard date is 28 days after the pinned day: 10 March plus 28 days is
            // 7 April.
            QCOMPARE(d->findChild<QDateEdit*>(k("mix_discard_date"))->date(), QDate(2026, 4, 7));
            fill_mix(d, k("3"), QString());
            // The spaces around the label are there on purpose; the stored label is expected
            // without them.
            d->findChild<QLineEdit*>(k("mix_label"))->setText(k("  Tirz 30mg / 3ml "));
            d->findChild<QPushButton*>(k("mix_save"))->click();
        });
        card_for(widget, lot)->mix_button()->click();
        QVERIFY2(driver.finished(), qPrintable(driver.report()));
        // Water is tracked, so no question was asked before the mix.
        QCOMPARE(prompts::last_shown().title, QStringLiteral("Vial mixed"));
        QCOMPARE(prompts::shown().size(), 1);
        QCOMPARE(mixed.count(), 1);
        QCOMPARE(lot_quantity(lot), 1);
        // The query picks the row by compound because the water bottle is in the same table.
        // Without the condition the first row could be the bottle and not the new vial.
        const Record vial = tvx_test::query(k("SELECT * FROM fridge_vials WHERE peptide_id = ?"), {tirz}).value(0);
        QCOMPARE(vial.value(k("label")).toString(), QStringLiteral("Tirz 30mg / 3ml"));
        QCOMPARE(vial.value(k("bac_ml")).toDouble(), 3.0);
        QCOMPARE(vial.value(k("mixed_date")).toString(), QStringLiteral("2026-03-10"));
        QCOMPARE(vial.value(k("discard_date")).toString(), QStringLiteral("2026-04-07"));
        QCOMPARE(tvx_test::scalar(k("SELECT remaining_mg FROM fridge_vials WHERE id = ?"), {bottle}).toDouble(), 27.0);
        QCOMPARE(card_for(widget, lot)->status_label()->text(), QStringLiteral("⚠️ Low stock: 1 vial left"));
    }

    // Whole numbers lose their decimals and fractions keep no trailing zeros. The 0.1 row guards
    // against a text that shows the binary rounding of the value.
    void liquid_amount_text_data() {
        QTest::addColumn<double>("ml");
        QTest::addColumn<QString>("text");
        QTest::newRow("whole") << 3.0 << "3 ml";
        QTest::newRow("half") << 0.5 << "0.5 ml";
        QTest::newRow("tenth") << 0.1 << "0.1 ml";
        QTest::newRow("two places") << 2.25 << "2.25 ml";
    }

    void liquid_amount_text() {
        QFETCH(double, ml);
        QFETCH(QString, text);
        // The leading :: is needed: inside the class the plain name means this test slot, which
        // hides the free function being tested.
        QCOMPARE(::liquid_amount_text(ml), text);
    }

    // The last three columns count new rows, not vials. Three vials for the fridge become three
    // rows of one vial each, and a quantity of 0 still makes one. Four vials at room temperature
    // become a single supplies row with quantity 4, and two in the freezer a single lot.
    void routing_new_stock_data() {
        QTest::addColumn<QString>("storage");
        QTest::addColumn<int>("quantity");
        QTest::addColumn<int>("freezer");
        QTest::addColumn<int>("fridge");
        QTest::addColumn<int>("room");
        QTest::newRow("fridge, three vials") << "Fridge" << 3 << 0 << 3 << 0;
        QTest::newRow("fridge, quantity 0 makes one") << "Fridge" << 0 << 0 << 1 << 0;
        QTest::newRow("room temp") << "Room Temp" << 4 << 0 << 0 << 1;
        QTest::newRow("freezer without mixing") << "Freezer" << 2 << 1 << 0 << 0;
    }

    void routing_new_stock() {
        QFETCH(QString, storage);
        QFETCH(int, quantity);
        QFETCH(int, freezer);
        QFETCH(int, fridge);
        QFETCH(int, room);
        const qint64 b12 = offered_compound(k("B12"), k("ready_liquid"));
        // Supplies are compared by difference, so rows that are already in the table after the
        // reset do not disturb the count.
        const int supplies_before = count("supplies");
        FreezerWidget widget;
        QSignalSpy added(&widget, &FreezerWidget::freezer_vial_added);
        tvx_test::ModalDriver driver;
        driver.expect<FreezerVialDialog>([&](FreezerVialDialog* d) {
            // B12 is the only injectable on offer, so the dialog has it chosen from the start and
            // the test need not pick it.
            QCOMPARE(d->selected_peptide_id(), std::optional<qint64>(b12));
            d->findChild<QLineEdit*>(k("freezer_strength"))->setText(k("30"));
            d->findChild<QLineEdit*>(k("freezer_supplier"))->setText(k("Northbridge"));
            d->findChild<QLineEdit*>(k("freezer_lot"))->setText(k("L-9"));
            // Must come before the storage is set. A vial that still has to be mixed belongs in
            // the freezer, so the storage box is enabled only once this tick is gone.
            d->findChild<QCheckBox*>(k("freezer_recon"))->setChecked(false);
            auto* store = d->findChild<QComboBox*>(k("freezer_storage"));
            QVERIFY(store->isEnabled());
            store->setCurrentText(storage);
            d->findChild<QSpinBox*>(k("freezer_quantity"))->setValue(quantity);
            d->findChild<QPushButton*>(k("freezer_save"))->click();
        });
        widget.add_vial();
        QVERIFY2(driver.finished(), qPrintable(driver.report()));
        QCOMPARE(added.count(), 1);
        QCOMPARE(count("freezer_vials"), freezer);
        QCOMPARE(count("fridge_vials"), fridge);
        QCOMPARE(count("supplies") - supplies_before, room);
        // Each fridge row stands for one physical vial: quantity 1, with the full 30 mg as both
        // original and remaining amount, and the same lot number on all of them. For other storage
        // places the loop finds no rows.
        for (const Record& item : tvx_test::query(k("SELECT * FROM fridge_vials"))) {
            QCOMPARE(item.value(k("peptide_id")).toLongLong(), b12);
            QCOMPARE(item.value(k("label")).toString(), QStringLiteral("B12"));
            QCOMPARE(item.value(k("original_strength_mg")).toDouble(), 30.0);
            QCOMPARE(item.value(k("remaining_mg")).toDouble(), 30.0);
            QCOMPARE(item.value(k("quantity")).toLongLong(), 1);
            QCOMPARE(item.value(k("lot_number")).toString(), QStringLiteral("L-9"));
        }
        if (room) {
            // B12 is a default compound of type "Injectable Vitamin".
            const Record item = tvx_test::query(k("SELECT * FROM supplies WHERE name = 'B12'")).value(0);
            QCOMPARE(item.value(k("category")).toString(), QStringLiteral("vitamin"));
            QCOMPARE(item.value(k("unit")).toString(), QStringLiteral("vial"));
            // The column is compared as a floating-point number, so the expected quantity is
            // converted to double first; QCOMPARE needs the same type on both sides.
            QCOMPARE(item.value(k("quantity")).toDouble(), double(quantity));
            QCOMPARE(item.value(k("reorder_at")).toDouble(), 1.0);
            QCOMPARE(item.value(k("remaining_mg")).toDouble(), 30.0);
        }
        if (freezer) {
            const Record lot = tvx_test::query(k("SELECT * FROM freezer_vials")).value(0);
            QCOMPARE(lot.value(k("requires_reconstitution")).toLongLong(), 0);
            QCOMPARE(lot.value(k("storage_location")).toString(), QStringLiteral("Freezer"));
        }
    }

    // Saving three vials to the fridge means three inserts. The trigger lets the first one pass
    // and stops the second, so finding no rows afterwards proves that the first was rolled back
    // with it.
    void fridge_routing_is_all_or_nothing() {
        const qint64 b12 = offered_compound(k("B12"), k("ready_liquid"));
        // Lets the first fridge item in, refuses the second.
        tvx_test::exec(
            k("CREATE TRIGGER only_one BEFORE INSERT ON fridge_vials "
              "WHEN (SELECT COUNT(*) FROM fridge_vials) >= 1 BEGIN SELECT RAISE(ABORT, 'fridge is full'); END"));
        FreezerVialDialog dialog;
        dialog.show();
        QCOMPARE(dialog.selected_peptide_id(), std::optional<qint64>(b12));
        dialog.findChild<QLineEdit*>(k("freezer_strength"))->setText(k("30"));
        dialog.findChild<QCheckBox*>(k("freezer_recon"))->setChecked(false);
        dialog.findChild<QComboBox*>(k("freezer_storage"))->setCurrentText(k("Fridge"));
        dialog.findChild<QSpinBox*>(k("freezer_quantity"))->setValue(3);
        dialog.save();
        QCOMPARE(prompts::last_shown().title, QStringLiteral("Could not save freezer vial"));
        QVERIFY(prompts::last_shown().text.contains(k("fridge is full")));
        QVERIFY(dialog.isVisible());
        QCOMPARE(count("fridge_vials"), 0);
        // The input survives the failure, so the user can choose another storage place or try
        // again without typing everything once more.
        QCOMPARE(dialog.findChild<QLineEdit*>(k("freezer_strength"))->text(), QStringLiteral("30"));
    }

    void room_temp_name_taken_keeps_the_dialog_open() {
        offered_compound(k("Lipo-C"), k("ready_liquid"));
        // The name is taken in supplies before the dialog opens. Saving to room temperature would
        // need a second row called Lipo-C; the dialog warns instead, stays open and leaves the
        // existing row as the only one.
        add_supply_item({{k("name"), k("Lipo-C")}, {k("category"), k("injectable")}, {k("quantity"), 1}});
        FreezerVialDialog dialog;
        dialog.show();
        dialog.findChild<QLineEdit*>(k("freezer_strength"))->setText(k("10"));
        dialog.findChild<QCheckBox*>(k("freezer_recon"))->setChecked(false);
        dialog.findChild<QComboBox*>(k("freezer_storage"))->setCurrentText(k("Room Temp"));
        dialog.save();
        QCOMPARE(prompts::last_shown().kind, QStringLiteral("warning"));
        QCOMPARE(prompts::last_shown().title, QStringLiteral("Could not save freezer vial"));
        QVERIFY(dialog.isVisible());
        QCOMPARE(tvx_test::scalar(k("SELECT COUNT(*) FROM supplies WHERE name = 'Lipo-C'")).toInt(), 1);
    }

    // A strength has to be a finite number above zero; "30mg" is not read as 30. The last row
    // gives a valid strength, so that the only thing missing is the compound.
    void save_checks_data() {
        QTest::addColumn<QString>("strength");
        QTest::addColumn<bool>("choose_add_new");
        QTest::addColumn<QString>("title");
        QTest::newRow("no strength") << "" << false << "Missing strength";
        QTest::newRow("zero") << "0" << false << "Missing strength";
        QTest::newRow("not a number") << "30mg" << false << "Missing strength";
        QTest::newRow("not finite") << "inf" << false << "Missing strength";
        QTest::newRow("no compound") << "30" << true << "Missing injectable";
    }

    void save_checks() {
        QFETCH(QString, strength);
        QFETCH(bool, choose_add_new);
        QFETCH(QString, title);
        offered_compound(k("Tirzepatide"));
        FreezerVialDialog dialog;
        dialog.show();
        if (choose_add_new) {
            // Cancelling the quick add returns to the compound chosen before; with none, nothing is chosen.
            tvx_test::exec(k("UPDATE injectable_medications SET is_archived = 1"));
            // Archiving takes Tirzepatide off the list, but the dialog filled its list when it was
            // created. Filling it again leaves no compound to choose, and save() then finds none
            // selected.
            dialog.populate_peptide_combo();
        }
        dialog.findChild<QLineEdit*>(k("freezer_strength"))->setText(strength);
        dialog.save();
        QCOMPARE(prompts::last_shown().title, title);
        QVERIFY(dialog.isVisible());
        QCOMPARE(count("freezer_vials"), 0);
    }

    // Picking another compound sets the mixing tick and the storage place from that compound. The
    // three compounds cover the cases: mixing needed, ready to use at room temperature, and ready
    // to use from the freezer.
    void choosing_a_compound_applies_its_defaults_when_adding() {
        offered_compound(k("Tirzepatide"));
        offered_compound(k("Lipo-C"), k("ready_liquid"));      // default compound: Room Temp, no mixing
        offered_compound(k("Glutathione"), k("ready_liquid")); // created with the injectable: Freezer
        FreezerVialDialog dialog;
        auto* combo = dialog.findChild<QComboBox*>(k("freezer_peptide"));
        auto* recon = dialog.findChild<QCheckBox*>(k("freezer_recon"));
        auto* storage = dialog.findChild<QComboBox*>(k("freezer_storage"));
        // Filling the list applies nothing: the first compound is chosen, the box stays ticked.
        QCOMPARE(combo->currentText(), QStringLiteral("Glutathione"));
        QVERIFY(recon->isChecked());
        QVERIFY(!storage->isEnabled());

        // Changing the index is what applies the defaults; the values seen before this line are
        // simply how the dialog starts. The tick goes, the storage place changes to the compound's
        // own and the box becomes usable.
        combo->setCurrentIndex(combo->findText(k("Lipo-C")));
        QVERIFY(!recon->isChecked());
        QCOMPARE(storage->currentText(), QStringLiteral("Room Temp"));
        QVERIFY(storage->isEnabled());

        combo->setCurrentIndex(combo->findText(k("Tirzepatide")));
        QVERIFY(recon->isChecked());
        // Coming from Room Temp, the storage place has to be put back to Freezer before the box is
        // locked. Otherwise a powder waiting to be mixed would be stuck at room temperature.
        QCOMPARE(storage->currentText(), QStringLiteral("Freezer"));
        QVERIFY(!storage->isEnabled());

        // A ready-to-use compound whose default storage is Freezer: box cleared, Freezer kept, enabled.
        combo->setCurrentIndex(combo->findText(k("Glutathione")));
        QVERIFY(!recon->isChecked());
        QCOMPARE(storage->currentText(), QStringLiteral("Freezer"));
        QVERIFY(storage->isEnabled());
    }

    // Entry 0 of the list opens the quick add dialog and is not a compound. After a successful add
    // the new compound takes its place as the selection.
    void quick_add_makes_the_compound_selectable_at_once() {
        offered_compound(k("Tirzepatide"));
        FreezerVialDialog dialog;
        dialog.show();
        auto* combo = dialog.findChild<QComboBox*>(k("freezer_peptide"));
        tvx_test::ModalDriver driver;
        driver.expect<AddInjectableDialog>([](AddInjectableDialog* d) {
            QCOMPARE(d->windowTitle(), QStringLiteral("Add New Injectable"));
            d->findChild<QLineEdit*>(k("quick_name"))->setText(k(" Epitalon "));
            auto* category = d->findChild<QComboBox*>(k("quick_category"));
            category->setCurrentText(k("Other"));
            auto* other = d->findChild<QLineEdit*>(k("quick_other"));
            QVERIFY(other->isVisibleTo(d));
            // The first save is meant to fail: the category is "Other" with no text beside it. The
            // dialog stays open after the warning, so the same handler can fill in the text and
            // save again.
            d->findChild<QPushButton*>(k("quick_save"))->click();
            QCOMPARE(prompts::last_shown().title, QStringLiteral("Missing benefit"));
            other->setText(k("Longevity"));
            d->findChild<QPushButton*>(k("quick_save"))->click();
        });
        // Opens the modal dialog and returns only when the handler above has closed it, so the
        // selection can be checked straight afterwards.
        combo->setCurrentIndex(0);
        QVERIFY2(driver.finished(), qPrintable(driver.report()));
        QCOMPARE(combo->currentText(), QStringLiteral("Epitalon"));
        const qint64 epitalon = tvx_test::scalar(k("SELECT id FROM peptides WHERE name = 'Epitalon'")).toLongLong();
        QCOMPARE(dialog.selected_peptide_id(), std::optional<qint64>(epitalon));
        // What is stored as the category is the text typed beside "Other", not the word "Other"
        // itself.
        QCOMPARE(tvx_test::scalar(k("SELECT category FROM injectable_medications WHERE name = 'Epitalon'")).toString(),
                 QStringLiteral("Longevity"));

        // Cancelling a second quick add goes back to what was chosen.
        driver.expect<AddInjectableDialog>([](AddInjectableDialog* d) { d->reject(); });
        // The list must not stay on entry 0 when the quick add is cancelled, since no compound
        // belongs to it. It goes back to Epitalon, the last real choice, and not to the compound
        // chosen at the start.
        combo->setCurrentIndex(0);
        QVERIFY2(driver.finished(), qPrintable(driver.report()));
        QCOMPARE(combo->currentText(), QStringLiteral("Epitalon"));
    }

    // The name belongs to an injectable already on offer. The save is refused with a message, no
    // new id is reported for the caller to select, and the table still holds the one row.
    void quick_add_of_a_taken_name_stays_open() {
        offered_compound(k("Tirzepatide"));
        AddInjectableDialog dialog;
        dialog.show();
        dialog.findChild<QLineEdit*>(k("quick_name"))->setText(k("Tirzepatide"));
        dialog.save();
        QCOMPARE(prompts::last_shown().title, QStringLiteral("Could not add injectable"));
        QVERIFY(dialog.isVisible());
        QVERIFY(!dialog.new_peptide_id());
        QCOMPARE(count("injectable_medications"), 1);
    }

    // Archiving takes a compound off the list offered for new stock, but a lot that already uses
    // it must stay editable. The dialog lists it with a note behind its name, and saving has to
    // keep the compound's id and not switch to the first one offered.
    void editing_keeps_a_compound_no_longer_offered() {
        const qint64 tirz = offered_compound(k("Tirzepatide"));
        offered_compound(k("BPC-157"));
        const qint64 lot = add_lot(tirz, 2, {{k("strength_mg"), 30.0}});
        tvx_test::exec(k("UPDATE injectable_medications SET is_archived = 1 WHERE name = 'Tirzepatide'"));

        FreezerVialDialog dialog(nullptr, get_freezer_vial_by_id(lot));
        dialog.show();
        auto* combo = dialog.findChild<QComboBox*>(k("freezer_peptide"));
        QCOMPARE(combo->currentText(), QStringLiteral("Tirzepatide (no longer in inventory)"));
        QCOMPARE(dialog.selected_peptide_id(), std::optional<qint64>(tirz));
        // Only the quantity is changed. The compound and the strength are checked as well, because
        // saving writes the dialog's fields back and a field loaded wrongly would alter the lot.
        dialog.findChild<QSpinBox*>(k("freezer_quantity"))->setValue(5);
        dialog.save();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        const Record row = get_freezer_vial_by_id(lot);
        QCOMPARE(row.value(k("peptide_id")).toLongLong(), tirz);
        QCOMPARE(row.value(k("quantity")).toLongLong(), 5);
        QCOMPARE(row.value(k("strength_mg")).toDouble(), 30.0);
    }

    // Choosing Fridge while adding creates fridge vials; choosing it while editing only changes
    // the storage place noted on the lot. Creating stock here would count the same three vials
    // twice.
    void editing_never_creates_other_stock() {
        const qint64 b12 = offered_compound(k("B12"), k("ready_liquid"));
        const qint64 lot = add_lot(b12, 3, {{k("expiration_date"), k("2026-09-30")}, {k("notes"), k("box 2")}});
        const int supplies_before = count("supplies");
        FreezerVialDialog dialog(nullptr, get_freezer_vial_by_id(lot));
        dialog.show();
        // The expiry date has its own tick box, and loading a lot that has a date must set it. If
        // it stayed clear, saving could drop the date, which the last check in this test would
        // show.
        QVERIFY(dialog.findChild<QCheckBox*>(k("freezer_has_expiry"))->isChecked());
        QCOMPARE(dialog.findChild<QDateEdit*>(k("freezer_expiration"))->date(), QDate(2026, 9, 30));
        QCOMPARE(dialog.findChild<QTextEdit*>(k("freezer_notes"))->toPlainText(), QStringLiteral("box 2"));
        dialog.findChild<QCheckBox*>(k("freezer_recon"))->setChecked(false);
        dialog.findChild<QComboBox*>(k("freezer_storage"))->setCurrentText(k("Fridge"));
        dialog.save();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(count("fridge_vials"), 0);
        QCOMPARE(count("supplies"), supplies_before);
        const Record row = get_freezer_vial_by_id(lot);
        QCOMPARE(row.value(k("storage_location")).toString(), QStringLiteral("Fridge"));
        QCOMPARE(row.value(k("requires_reconstitution")).toLongLong(), 0);
        QCOMPARE(row.value(k("quantity")).toLongLong(), 3);
        QCOMPARE(row.value(k("expiration_date")).toString(), QStringLiteral("2026-09-30"));
    }

    void delete_asks_first() {
        const qint64 lot = add_lot(offered_compound(k("Tirzepatide")), 2);
        FreezerWidget widget;
        // The question is asked while the click is being handled, so the answer is set first. It
        // is set again for the second click, and the card is looked up anew as well.
        prompts::set_next_answer(false);
        card_for(widget, lot)->findChild<QPushButton*>(k("freezer_delete"))->click();
        QCOMPARE(prompts::last_shown().title, QStringLiteral("Delete freezer item?"));
        QCOMPARE(prompts::last_shown().text, QStringLiteral("Delete Tirzepatide from freezer inventory?"));
        QCOMPARE(count("freezer_vials"), 1);
        prompts::set_next_answer(true);
        card_for(widget, lot)->findChild<QPushButton*>(k("freezer_delete"))->click();
        QCOMPARE(count("freezer_vials"), 0);
        // The row is gone as soon as the click returns, but the card list is given time to catch
        // up: QTRY_VERIFY keeps the event loop running and repeats the check until it holds or
        // time runs out.
        QTRY_VERIFY(widget.cards().isEmpty());
    }

    // The range is 0 to 999. Starting at 1, two presses on minus reach 0 and stay there; at 999 a
    // press on plus changes nothing and does not wrap round.
    void stepper_stays_within_range() {
        offered_compound(k("Tirzepatide"));
        FreezerVialDialog dialog;
        auto* quantity = dialog.findChild<QSpinBox*>(k("freezer_quantity"));
        auto* minus = dialog.findChild<QPushButton*>(k("freezer_quantity_minus"));
        auto* plus = dialog.findChild<QPushButton*>(k("freezer_quantity_plus"));
        QCOMPARE(quantity->value(), 1);
        minus->click();
        minus->click();
        QCOMPARE(quantity->value(), 0);
        quantity->setValue(999);
        plus->click();
        QCOMPARE(quantity->value(), 999);
    }

    void main_window_follows_the_freezer_signals() {
        MainWindow window;
        auto* freezer = qobject_cast<FreezerWidget*>(window.screen(Screen::Freezer));
        QVERIFY(freezer);
        QCOMPARE(window.screen_at(2, 1), freezer);
        // The guide is brought to the point where freezer stock is the next thing to add. The
        // signals are then sent by hand, so the test covers the window's reaction without any
        // dialog or stock.
        tvx_test::complete_guide_steps_1_to_4();
        window.begin_guided_setup(3);
        Q_EMIT freezer->freezer_vial_added();
        // Each signal moves the stored guide stage on by one: adding a vial goes from 3 to 4,
        // mixing it from 4 to 5. The main tab stays at index 2 after the vial is added, and after
        // mixing the inner tabs of that workspace are at index 2.
        QCOMPARE(get_app_setting(k("getting_started_stage")), QStringLiteral("4"));
        QCOMPARE(window.main_tabs()->currentIndex(), 2);
        Q_EMIT freezer->vial_mixed();
        QCOMPARE(get_app_setting(k("getting_started_stage")), QStringLiteral("5"));
        QCOMPARE(window.workspace(2)->tabs()->currentIndex(), 2);
    }
};

// Creates the QApplication that the widgets and the modal dialogs rely on. The .moc include has to
// follow the class, since the generated code needs its full definition.
QTEST_MAIN(TestFreezer)
#include "test_freezer.moc"
