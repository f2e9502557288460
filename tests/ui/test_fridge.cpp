/*
 * Checks the fridge screen and its two dialogs against a fresh test database and a fixed clock.
 * Helpers put compounds and vials straight into the store, and the tests then build a widget or
 * dialog on top and read back label texts, colours, recorded prompts and table rows. Data must be
 * in place before the widget or dialog is built. After an action that refreshes the screen, cards
 * have to be fetched again.
 */
#include "support/test_support.h"
#include "support/ui_support.h"

#include "clock.h"
#include "ui/common/summary_card.h"
#include "ui/inventory/fridge_dialogs.h"
#include "ui/common/staged_build.h"
#include "ui/inventory/fridge_widget.h"
#include "ui/common/prompts.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QtTest>

#include <functional>

using namespace ui;

using namespace db;
using tvx_test::field;
using tvx_test::texts;

namespace {

// The two warning colours a status line can take. Tests compare them with the colour a label
// really has, so a change to the card's warning colours must be matched here.
const QColor RED(QStringLiteral("#ff6b6b"));
const QColor AMBER(QStringLiteral("#ffd166"));

// A compound the fridge offers: its peptide row plus an active injectable of the same name.
qint64 offer(const QString& name, bool recon = true, const QString& type = QStringLiteral("Peptide"),
             const QString& category = QStringLiteral("Repair")) {
    // The insert is skipped if the name is already taken, and the update then sets form, type and
    // category either way. A compound that was already in the table therefore ends up as the test
    // asked for, not with its earlier settings.
    tvx_test::exec(QStringLiteral("INSERT OR IGNORE INTO peptides (name) VALUES (?)"), {name});
    tvx_test::exec(QStringLiteral("UPDATE peptides SET category = ?, requires_reconstitution = ?, inventory_type = ? "
                                  "WHERE name = ?"),
                   {category, recon ? 1 : 0, type, name});
    // Unlike the insert above, this one does not ignore conflicts, so a test should offer a given
    // name once. Without this row the add dialog would not list the compound, even though its
    // peptide row exists.
    tvx_test::exec(QStringLiteral("INSERT INTO injectable_medications (name, category) VALUES (?, ?)"),
                   {name, category});
    return tvx_test::peptide_id(name);
}

// Stores a vial with the given amounts and returns its id. The record is taken by value so that it
// can be filled in here. The three arguments overwrite the same keys in extra, while any other key
// the caller passes, such as mixed_date or quantity, goes through unchanged.
qint64 vial(qint64 peptide_id, double original, double remaining, Record extra = {}) {
    extra.insert(QStringLiteral("peptide_id"), peptide_id);
    extra.insert(QStringLiteral("original_strength_mg"), original);
    extra.insert(QStringLiteral("remaining_mg"), remaining);
    // The default lies decades after the pinned day, so a test about amounts never trips a discard
    // warning. The check is for the key and not for its value, so a caller can pass an empty date
    // to store a vial without one.
    if (!extra.contains(QStringLiteral("discard_date")))
        extra.insert(QStringLiteral("discard_date"), QStringLiteral("2099-01-01"));
    return add_fridge_vial(extra);
}

// Reads the table directly, so it also finds archived vials. A missing row gives an empty record
// whose fields read as 0 or empty text. A check for zero therefore proves nothing unless the row
// is known to exist.
Record vial_row(qint64 id) {
    return tvx_test::query(QStringLiteral("SELECT * FROM fridge_vials WHERE id = ?"), {id}).value(0);
}

// Looks the vial up through get_fridge_vials(), which gives the dialogs a row from the
// application's own listing and not a bare table row. Returns an empty record if the id is not
// listed.
Record listed_row(qint64 id) {
    for (const Record& row : get_fridge_vials()) {
        if (row.value(QStringLiteral("id")).toLongLong() == id)
            return row;
    }
    return {};
}

// Finds a summary card by its caption and returns the value shown on it. Both labels are found by
// object name, so renaming them in the card breaks this lookup.
QString summary_value(FridgeWidget& widget, const QString& title) {
    for (ui::SummaryCard* card : widget.findChildren<ui::SummaryCard*>()) {
        const QLabel* caption = card->findChild<QLabel*>(QStringLiteral("MutedText"));
        if (caption && caption->text() == title)
            return card->findChild<QLabel*>(QStringLiteral("SectionTitle"))->text();
    }
    // This text can't equal an expected number, so a missing card fails the comparison with a
    // message that names the title searched for.
    return QStringLiteral("<no card %1>").arg(title);
}

// The cards in the grid, in grid order (a refresh takes the old ones out at once).
QList<FridgeCard*> cards(FridgeWidget& widget) {
    // The grid is found by object name and its staged build is finished first. Otherwise the count
    // would cover only the cards built so far.
    auto* host = widget.findChild<QWidget*>(QStringLiteral("FridgeGrid"));
    // Every card, not only the screenful built at once.
    ui::StagedBuild::of(host)->finish();
    // Walks the layout and not the host's children, which keeps the display order and leaves out
    // widgets already taken out of the layout. Items that hold something else, such as the
    // empty-list label, fail the cast and are skipped.
    QLayout* grid = host->layout();
    QList<FridgeCard*> live;
    for (int i = 0; i < grid->count(); ++i) {
        if (auto* card = qobject_cast<FridgeCard*>(grid->itemAt(i)->widget()))
            live.append(card);
    }
    return live;
}

// Returns the text colour the label really uses. The widgets here are never explicitly shown, and
// a style sheet reaches the palette only when the widget is polished, so polishing is forced
// before the palette is read.
QColor text_colour(QLabel* label) {
    label->ensurePolished();
    return label->palette().color(QPalette::WindowText);
}

// Returns the message shown in place of cards, or an empty string if there is none. Only direct
// children of the grid are searched, because a label inside a card can carry the same object name.
QString grid_text(FridgeWidget& widget) {
    QWidget* grid = widget.findChild<QWidget*>(QStringLiteral("FridgeGrid"));
    for (QLabel* label : grid->findChildren<QLabel*>(QStringLiteral("MutedText"), Qt::FindDirectChildrenOnly)) {
        // A label that has left the layout may still be a child of the grid, so only one the
        // layout still holds counts as shown.
        if (grid->layout()->indexOf(label) >= 0)
            return label->text();
    }
    return QString();
}

// Runs the action on the modal dialog that the click opens, then closes it if it is still open.
template <typename Dialog> bool drive_modal(QPushButton* opener, const std::function<void(Dialog*)>& action) {
    bool seen = false;
    // The timer has to be set before the click. Opening a modal dialog runs a nested event loop
    // inside click(), so code placed after the click would run only once the dialog had closed.
    // The zero timer fires inside that loop, while the dialog is active.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        // Set before the action runs, because a failed QCOMPARE in the action returns only from
        // that lambda. The dialog still counts as opened, and the code below still gets to close
        // it.
        seen = true;
        action(dialog);
        // A successful save has already closed the dialog. After a refused save it is still open
        // and must be rejected here, or its event loop would keep click() from returning.
        if (dialog->isVisible())
            dialog->reject();
    });
    opener->click();
    return seen;
}

} // namespace

// Each slot is one test, and a slot ending in _data supplies the rows for the slot of the same
// name. QtTest runs init() before every test and every row, so no test depends on what another one
// stored. Dialog tests mostly call save() directly without opening the dialog. There a result of
// Rejected means that save() did not accept, since that is also the value a new dialog starts
// with.
class TestFridge : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { tvx_test::init_test_environment(); }
    // Pins the clock to noon on 10 March 2026 after emptying the database. The expected dates in
    // the tests below, such as the default discard date and the days left, are counted from this
    // day.
    void init() {
        tvx_test::reset_database();
        tvx::pin_clock(QDateTime(QDate(2026, 3, 10), QTime(12, 0)));
    }

    // Totals are kept apart by unit: 2 + 7.75 gives 9.75 mg, and 12 + 5 gives 17 ml. Multiplying
    // by the quantity of 3 would have made the second total 41. The two low items are the vial at
    // 2 of 10 and the bottle with no original amount, while the bottle at 12 of 30 is at 40
    // percent and fine.
    void summary_counts_split_mg_and_ml() {
        const qint64 bpc = offer(QStringLiteral("BPC-157"));
        const qint64 water = offer(QStringLiteral("BAC Water"), false, QStringLiteral("Reconstitution Supply"));
        vial(bpc, 10, 2);                                       // low at exactly a fifth
        vial(bpc, 10, 7.75);                                    // fine
        vial(water, 30, 12, {{QStringLiteral("quantity"), 3}}); // bottles are not multiplied in
        vial(water, 0, 5);                                      // no original amount counts as low
        FridgeWidget widget;
        QCOMPARE(summary_value(widget, QStringLiteral("Fridge Items")), QStringLiteral("4"));
        QCOMPARE(summary_value(widget, QStringLiteral("Injectable mg")), QStringLiteral("9.75"));
        QCOMPARE(summary_value(widget, QStringLiteral("Supply ml")), QStringLiteral("17"));
        QCOMPARE(summary_value(widget, QStringLiteral("Low/Empty")), QStringLiteral("2"));
        QCOMPARE(cards(widget).size(), 4);
    }

    // Covers the fill level from full to empty for both forms. The status text and the colour are
    // separate columns because near the limit they can disagree. The dose button depends on the
    // form and on whether anything is left.
    void card_amounts_and_status_data() {
        QTest::addColumn<bool>("recon");
        QTest::addColumn<double>("original");
        QTest::addColumn<double>("remaining");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<int>("percent");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QColor>("colour"); // invalid = theme colour
        QTest::addColumn<bool>("dose_enabled");

        QTest::newRow("full") << true << 10.0 << 10.0 << "💉 Remaining: 10 mg / 10 mg" << 100 << "✅ Active vial"
                              << QColor() << true;
        QTest::newRow("half") << true << 10.0 << 5.0 << "💉 Remaining: 5 mg / 10 mg" << 50 << "✅ Active vial" << QColor()
                              << true;
        // The limit is inclusive: 2 of 10 is exactly 20 percent and already counts as low.
        QTest::newRow("a fifth is low") << true << 10.0 << 2.0 << "💉 Remaining: 2 mg / 10 mg" << 20
                                        << "⚠️ Low remaining" << AMBER << true;
        // The fill is 20.5 percent, which is above the limit, so the text stays active. The bar
        // shows the rounded value of 20, and the colour follows that, so the same card is amber.
        QTest::newRow("text uses the unrounded fill")
            << true << 10.0 << 2.05 << "💉 Remaining: 2.05 mg / 10 mg" << 20 << "✅ Active vial" << AMBER << true;
        // 1 of 8 is 12.5 percent, which becomes 12. Rounding halves upwards would give 13.
        QTest::newRow("tie rounds to even")
            << true << 8.0 << 1.0 << "💉 Remaining: 1 mg / 8 mg" << 12 << "⚠️ Low remaining" << AMBER << true;
        QTest::newRow("empty") << true << 10.0 << 0.0 << "💉 Remaining: 0 mg / 10 mg" << 0 << "⚠️ Empty vial" << RED
                               << false;
        // The fill would be 125 percent. The bar stops at 100, but the amount text still shows the
        // real 12.5 mg.
        QTest::newRow("above original is capped")
            << true << 10.0 << 12.5 << "💉 Remaining: 12.5 mg / 10 mg" << 100 << "✅ Active vial" << QColor() << true;
        // With an original amount of 0 there is no ratio to work out, so the bar shows 0. The vial
        // is low and not empty, because 3 mg remain, and a dose can still be logged.
        QTest::newRow("no original") << true << 0.0 << 3.0 << "💉 Remaining: 3 mg / 0 mg" << 0 << "⚠️ Low remaining"
                                     << AMBER << true;
        // Bottles follow the same fill rules but are shown in ml with their own icon and active
        // text. Their dose button stays disabled however much is left.
        QTest::newRow("bottle") << false << 30.0 << 15.0 << "💧 Remaining: 15 ml / 30 ml" << 50
                                << "✅ In fridge inventory" << QColor() << false;
        QTest::newRow("nearly empty bottle")
            << false << 30.0 << 1.5 << "💧 Remaining: 1.5 ml / 30 ml" << 5 << "⚠️ Low remaining" << AMBER << false;
        QTest::newRow("empty bottle") << false << 30.0 << 0.0 << "💧 Remaining: 0 ml / 30 ml" << 0 << "⚠️ Empty vial"
                                      << RED << false;
    }

    void card_amounts_and_status() {
        QFETCH(bool, recon);
        QFETCH(double, original);
        QFETCH(double, remaining);
        QFETCH(QString, amount);
        QFETCH(int, percent);
        QFETCH(QString, status);
        QFETCH(QColor, colour);
        QFETCH(bool, dose_enabled);

        // The form comes from the compound and not from the vial, so each form needs a compound of
        // its own. The vial row is stored the same way for both, with ml kept in the mg columns.
        const qint64 compound =
            recon ? offer(QStringLiteral("Tirzepatide"), true, QStringLiteral("Peptide"))
                  : offer(QStringLiteral("BAC Water"), false, QStringLiteral("Reconstitution Supply"));
        vial(compound, original, remaining);
        FridgeWidget widget;
        const QList<FridgeCard*> list = cards(widget);
        QCOMPARE(list.size(), 1);
        FridgeCard* card = list.first();
        QCOMPARE(card->amount_label()->text(), amount);
        QCOMPARE(card->progress_bar()->value(), percent);
        // Only the %1 is replaced and the last percent sign stays, so 50 gives "50%".
        QCOMPARE(card->progress_bar()->text(), QStringLiteral("%1%").arg(percent));
        QCOMPARE(card->status_label()->text(), status);
        const QColor shown = text_colour(card->status_label());
        // An invalid colour in the row stands for the theme's own colour, which is not known here.
        // The check is then only that neither warning colour is used.
        if (colour.isValid())
            QCOMPARE(shown, colour);
        else
            QVERIFY2(shown != RED && shown != AMBER, qPrintable(shown.name()));
        // The button is there for both forms. For a bottle it is only a disabled caption, so the
        // text is checked as well as the enabled state.
        auto* dose = card->findChild<QPushButton*>(QStringLiteral("LogDoseButton"));
        QCOMPARE(dose->text(), recon ? QStringLiteral("💉 Log Dose") : QStringLiteral("Inventory Item"));
        QCOMPARE(dose->isEnabled(), dose_enabled);
    }

    // Fixes both the edges of the discard window and the order in which warnings win. Empty comes
    // first, then past discard, then discard soon, and low remaining comes last. The vials hold 10
    // mg originally, so 8 is well filled and 1 is low.
    void discard_window_data() {
        QTest::addColumn<QString>("discard");
        QTest::addColumn<double>("remaining");
        QTest::addColumn<QString>("discard_text");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QColor>("colour");

        // Today is 2026-03-10.
        // The details give the date; the status line says once what it means.
        QTest::newRow("yesterday") << "2026-03-09" << 8.0 << "03/09/26"
                                   << "⚠️ Past discard date" << RED;
        // Day zero has its own wording and is still amber. Red starts the day after.
        QTest::newRow("today") << "2026-03-10" << 8.0 << "03/10/26"
                               << "⚠️ Discard today" << AMBER;
        // The window includes the seventh day: 10 March plus 7 is 17 March. The next row, one day
        // later, gives no warning.
        QTest::newRow("7 days") << "2026-03-17" << 8.0 << "03/17/26"
                                << "⚠️ Discard in 7 days" << AMBER;
        QTest::newRow("8 days") << "2026-03-18" << 8.0 << "03/18/26"
                                << "✅ Active vial" << QColor();
        // A missing date and a text that is not a date both leave the status alone. They differ in
        // the details line, where the unreadable text is shown as it was stored.
        QTest::newRow("not set") << "" << 8.0 << "Not set"
                                 << "✅ Active vial" << QColor();
        QTest::newRow("not a date") << "next month" << 8.0 << "next month"
                                    << "✅ Active vial" << QColor();
        // This vial is at 10 percent, so on its own it would read as low. Only the discard warning
        // is shown, as the status line has room for one message.
        QTest::newRow("past discard beats low") << "2026-03-01" << 1.0 << "03/01/26"
                                                << "⚠️ Past discard date" << RED;
        QTest::newRow("soon beats low") << "2026-03-12" << 1.0 << "03/12/26"
                                        << "⚠️ Discard in 2 days" << AMBER;
        // The vial is also nine days past its discard date, but with nothing left in it the empty
        // status is the one that counts.
        QTest::newRow("empty beats past discard") << "2026-03-01" << 0.0 << "03/01/26"
                                                  << "⚠️ Empty vial" << RED;
    }

    void discard_window() {
        QFETCH(QString, discard);
        QFETCH(double, remaining);
        QFETCH(QString, discard_text);
        QFETCH(QString, status);
        QFETCH(QColor, colour);

        const qint64 bpc = offer(QStringLiteral("BPC-157"));
        vial(bpc, 10, remaining,
             {{QStringLiteral("discard_date"), discard}, {QStringLiteral("mixed_date"), QStringLiteral("2026-02-20")}});
        FridgeWidget widget;
        // value(0) gives a null pointer for an empty list, so a missing card fails the next check
        // and does not crash the test.
        FridgeCard* card = cards(widget).value(0);
        QVERIFY(card);
        // The details are one label with several lines, and the dates are on the second. The mixed
        // date is fixed above, so only the discard part varies between rows.
        const QStringList lines = card->details_label()->text().split(QLatin1Char('\n'));
        QCOMPARE(lines.value(1), QStringLiteral("📅 Mixed: 02/20/26   •   Discard: ") + discard_text);
        QCOMPARE(card->status_label()->text(), status);
        const QColor shown = text_colour(card->status_label());
        if (colour.isValid())
            QCOMPARE(shown, colour);
        else
            QVERIFY2(shown != RED && shown != AMBER, qPrintable(shown.name()));
    }

    // Compares the full details text of a mixed vial and of bottles. The two forms share the
    // layout but not the wording: bottles say "Added/opened" and "Review by" where vials say
    // "Mixed" and "Discard", and they show type and quantity where vials show liquids.
    void card_details_of_both_forms() {
        const qint64 tirz =
            offer(QStringLiteral("Tirzepatide"), true, QStringLiteral("Peptide"), QStringLiteral("Fat Loss / GLP"));
        const qint64 water =
            offer(QStringLiteral("BAC Water"), false, QStringLiteral("Reconstitution Supply"), QString());
        // The liquid total on the card is the sum of both parts, 2 + 0.5 = 2.5 ml. No discard date
        // is given, so vial() fills in its default, which shows as 01/01/99. The stock bar reads
        // 75 percent because 22.5 of 30 is left.
        vial(tirz, 30, 22.5,
             {{QStringLiteral("bac_ml"), 2.0},
              {QStringLiteral("acetic_ml"), 0.5},
              {QStringLiteral("mixed_date"), QStringLiteral("2026-03-05")},
              {QStringLiteral("supplier"), "Acme Labs"},
              {QStringLiteral("lot_number"), "T-118"}});
        // The empty discard date is passed on purpose. Leaving the key out would bring in the
        // default from vial() and the card would not read "Not set".
        vial(water, 30, 20,
             {{QStringLiteral("quantity"), 3},
              {QStringLiteral("mixed_date"), QStringLiteral("2026-03-01")},
              {QStringLiteral("discard_date"), QString()},
              {QStringLiteral("label"), QStringLiteral("Hospira 30 ml")}});
        // No quantity is given here, and the card reads "1 bottle" in the singular. With neither
        // label nor category, the second line falls back to a fixed text.
        vial(water, 10, 10, {{QStringLiteral("mixed_date"), QStringLiteral("2026-02-01")}});

        FridgeWidget widget;
        const QList<FridgeCard*> list = cards(widget);
        QCOMPARE(list.size(), 3); // newest mixed date first

        // texts() returns the label texts in order, with the name first and the second line after
        // it. The checks by index depend on that order.
        const QStringList recon = texts(list[0]);
        QCOMPARE(recon.value(0), QStringLiteral("🩷 Tirzepatide"));
        QCOMPARE(recon.value(1), QStringLiteral("Fat Loss / GLP")); // no label: the category
        QVERIFY(recon.contains(QStringLiteral("75%")));             // what its stock bar reads
        QCOMPARE(list[0]->details_label()->text(), QStringLiteral("💧 Liquid: 2.5 ml   •   BAC: 2 ml   •   AA: 0.5 ml\n"
                                                                  "📅 Mixed: 03/05/26   •   Discard: 01/01/99\n"
                                                                  "🏭 Acme Labs   •   🔖 Lot: T-118"));

        const QStringList bottles = texts(list[1]);
        QCOMPARE(bottles.value(0), QStringLiteral("🧬 BAC Water"));
        QCOMPARE(bottles.value(1), QStringLiteral("Hospira 30 ml"));
        QCOMPARE(list[1]->details_label()->text(),
                 QStringLiteral("🏷️ Type: Reconstitution Supply   •   📦 Qty: 3 bottles\n"
                                "📅 Added/opened: 03/01/26   •   Review by: Not set\n"
                                "🏭 Supplier not set   •   🔖 Lot: Not set"));
        QVERIFY(list[2]->details_label()->text().startsWith(
            QStringLiteral("🏷️ Type: Reconstitution Supply   •   📦 Qty: 1 bottle\n")));
        QCOMPARE(texts(list[2]).value(1), QStringLiteral("Mixed vial")); // neither label nor category
    }

    // With no vials the grid holds a message instead of cards, and the summary still shows its
    // cards with 0.
    void empty_screen_texts() {
        FridgeWidget widget;
        QCOMPARE(cards(widget).size(), 0);
        QCOMPARE(grid_text(widget),
                 QStringLiteral("No fridge items yet. Mix from the Freezer or click ➕ Add Fridge Item."));
        QCOMPARE(summary_value(widget, QStringLiteral("Fridge Items")), QStringLiteral("0"));
        QCOMPARE(summary_value(widget, QStringLiteral("Low/Empty")), QStringLiteral("0"));

        // The built-in compounds are not offered until they are added as injectables.
        auto* add = widget.findChild<QPushButton*>(QStringLiteral("AddFridgeItemButton"));
        QCOMPARE(add->text(), QStringLiteral("➕ Add Fridge Item"));
        // No compound has been offered, so the click must show a prompt and no dialog. The helper
        // reports false because it never meets a FridgeVialDialog.
        QVERIFY(!drive_modal<FridgeVialDialog>(add, [](FridgeVialDialog*) {}));
        QCOMPARE(prompts::last_shown().kind, QStringLiteral("information"));
        QCOMPARE(prompts::last_shown().title, QStringLiteral("Add Inventory First"));
        QCOMPARE(prompts::last_shown().text,
                 QStringLiteral("Add an injectable on the Inventory tab before adding it to the Fridge."));
    }

    // The limit is tested in both units against the same 2 mg. 2001 mcg is 2.001 mg and is
    // refused, while 2000 mcg is exactly what is left and is accepted.
    void dose_against_remaining_data() {
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<bool>("accepted");

        QTest::newRow("2.5 mg from 2 mg") << "2.5"
                                          << "mg" << false;
        QTest::newRow("2001 mcg from 2 mg") << "2001"
                                            << "mcg" << false;
        QTest::newRow("exactly 2 mg") << "2"
                                      << "mg" << true;
        QTest::newRow("exactly 2000 mcg") << "2000"
                                          << "mcg" << true;
    }

    // Saves one dose and checks both tables. A refused dose must leave the log and the vial
    // untouched, and an accepted one must change both.
    void dose_against_remaining() {
        QFETCH(QString, amount);
        QFETCH(QString, unit);
        QFETCH(bool, accepted);

        // A dose belongs to a profile, so one has to exist before the dialog is built. The test
        // never picks it, yet the logged row must carry its id.
        const qint64 person = add_person(QStringLiteral("Miravel")).value(QStringLiteral("id")).toLongLong();
        const qint64 bpc = offer(QStringLiteral("BPC-157"));
        const qint64 id = vial(bpc, 10, 2);
        LogDoseDialog dialog(listed_row(id));
        field<QLineEdit>(&dialog, "DoseAmountEdit")->setText(amount);
        field<QComboBox>(&dialog, "DoseUnitCombo")->setCurrentText(unit);
        field<QLineEdit>(&dialog, "UnitsDrawnEdit")->setText(QStringLiteral("20"));
        dialog.save();

        const Records logs = tvx_test::query(QStringLiteral("SELECT * FROM dose_logs"));
        if (!accepted) {
            QCOMPARE(dialog.result(), int(QDialog::Rejected));
            QCOMPARE(prompts::last_shown().title, QStringLiteral("Dose is higher than remaining vial"));
            QCOMPARE(prompts::last_shown().text,
                     QStringLiteral("This dose would make the vial go below zero. Please check the dose or edit the "
                                    "vial first."));
            QCOMPARE(logs.size(), 0);
            QCOMPARE(vial_row(id).value(QStringLiteral("remaining_mg")).toDouble(), 2.0);
            return;
        }
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        // A successful save is silent, so no prompt may have been recorded.
        QCOMPARE(prompts::shown().size(), 0);
        QCOMPARE(logs.size(), 1);
        QCOMPARE(logs[0].value(QStringLiteral("person_id")).toLongLong(), person);
        QCOMPARE(logs[0].value(QStringLiteral("fridge_vial_id")).toLongLong(), id);
        QCOMPARE(logs[0].value(QStringLiteral("peptide_id")).toLongLong(), bpc);
        // The log keeps the number and the unit as they were entered, so 2000 mcg is stored as
        // 2000 and not as 2. Only the amount taken from the vial is converted to mg.
        QCOMPARE(logs[0].value(QStringLiteral("dose_amount")).toDouble(), amount.toDouble());
        QCOMPARE(logs[0].value(QStringLiteral("dose_unit")).toString(), unit);
        QCOMPARE(logs[0].value(QStringLiteral("units_drawn")).toDouble(), 20.0);
        QCOMPARE(logs[0].value(QStringLiteral("dose_date")).toString(), QStringLiteral("2026-03-10"));
        const Record after = vial_row(id);
        QCOMPARE(after.value(QStringLiteral("remaining_mg")).toDouble(), 0.0);
        // Both accepted rows use up the vial, and a dose that leaves nothing archives it in the
        // same save. Setting the amount to zero in the edit dialog does not do this.
        QCOMPARE(after.value(QStringLiteral("is_archived")).toLongLong(), 1);
    }

    // Lists amounts and drawn units that must be refused. The last two rows have a valid amount,
    // so the complaint can only be about the units.
    void dose_dialog_refusals_data() {
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("units");
        QTest::addColumn<QString>("title");

        QTest::newRow("empty amount") << ""
                                      << ""
                                      << "Missing dose";
        QTest::newRow("zero") << "0"
                              << ""
                              << "Missing dose";
        QTest::newRow("negative") << "-250"
                                  << ""
                                  << "Missing dose";
        QTest::newRow("not a number") << "abc"
                                      << ""
                                      << "Missing dose";
        // Qt reads "nan" as a valid number, and every ordering comparison with NaN is false. A
        // plain check for zero or less would let it through, so it needs a row of its own.
        QTest::newRow("nan") << "nan"
                             << ""
                             << "Missing dose";
        QTest::newRow("units not a number") << "250"
                                            << "ten"
                                            << "Invalid units drawn";
        QTest::newRow("negative units") << "250"
                                        << "-5"
                                        << "Invalid units drawn";
    }

    void dose_dialog_refusals() {
        QFETCH(QString, amount);
        QFETCH(QString, units);
        QFETCH(QString, title);

        // Without a profile the save would be refused for that reason, and the prompt would not be
        // the one under test.
        add_person(QStringLiteral("Miravel"));
        const qint64 id = vial(offer(QStringLiteral("BPC-157")), 10, 5);
        LogDoseDialog dialog(listed_row(id));
        field<QLineEdit>(&dialog, "DoseAmountEdit")->setText(amount);
        field<QLineEdit>(&dialog, "UnitsDrawnEdit")->setText(units);
        dialog.save();
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QCOMPARE(prompts::last_shown().title, title);
        QCOMPARE(tvx_test::scalar(QStringLiteral("SELECT COUNT(*) FROM dose_logs")).toInt(), 0);
        QCOMPARE(field<QLineEdit>(&dialog, "DoseAmountEdit")->text(), amount); // input kept
    }

    void dose_equal_to_a_drifted_remaining_is_accepted() {
        // 0.7 - 0.4 is stored as 0.29999999999999993; the card shows 0.3 and a 300 mcg dose must pass.
        add_person(QStringLiteral("Miravel"));
        // A direct comparison would refuse this dose, because 0.3 is slightly more than the stored
        // value. The limit therefore has to allow for a tiny rounding difference.
        const qint64 id = vial(offer(QStringLiteral("BPC-157")), 10, 0.7 - 0.4);
        const Record row = listed_row(id);
        LogDoseDialog dialog(row);
        QVERIFY(dialog.findChild<QLabel*>(QStringLiteral("MutedText"))->text() ==
                QStringLiteral("Remaining before dose: 0.3 mg"));
        // The unit is left alone, so the 300 is read in the default unit, mcg, and equals 0.3 mg.
        field<QLineEdit>(&dialog, "DoseAmountEdit")->setText(QStringLiteral("300"));
        dialog.save();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        // The subtraction leaves a rounding trace and not a clean zero. The vial must still count
        // as used up and be archived.
        QCOMPARE(vial_row(id).value(QStringLiteral("is_archived")).toLongLong(), 1);
    }

    // The amount is valid and fits in the vial, so the missing profile is the only thing wrong.
    void dose_without_profiles_says_so() {
        const qint64 id = vial(offer(QStringLiteral("BPC-157")), 10, 5);
        LogDoseDialog dialog(listed_row(id));
        field<QLineEdit>(&dialog, "DoseAmountEdit")->setText(QStringLiteral("250"));
        dialog.save();
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QCOMPARE(prompts::last_shown().text, QStringLiteral("Add a profile in Settings first."));
        QCOMPARE(tvx_test::scalar(QStringLiteral("SELECT COUNT(*) FROM dose_logs")).toInt(), 0);
    }

    // Goes through the real button to show that the screen refreshes itself after a dose. The dose
    // takes all 2 mg, the vial is archived, and only the other card is left.
    void logged_dose_that_empties_the_vial_leaves_the_list() {
        add_person(QStringLiteral("Miravel"));
        const qint64 bpc = offer(QStringLiteral("BPC-157"));
        const qint64 other = vial(bpc, 10, 9, {{QStringLiteral("mixed_date"), QStringLiteral("2026-03-01")}});
        vial(bpc, 10, 2, {{QStringLiteral("mixed_date"), QStringLiteral("2026-03-08")}});
        FridgeWidget widget;
        QCOMPARE(cards(widget).size(), 2);
        FridgeCard* card = cards(widget).first(); // newest mixed date first
        // Confirms that the first card is the nearly empty vial before the dose is logged on it.
        // Both vials have the same name, so the amount tells them apart.
        QCOMPARE(card->vial().value(QStringLiteral("remaining_mg")).toDouble(), 2.0);

        const bool opened = drive_modal<LogDoseDialog>(
            card->findChild<QPushButton*>(QStringLiteral("LogDoseButton")), [](LogDoseDialog* dialog) {
                QCOMPARE(dialog->windowTitle(), QStringLiteral("Log Dose"));
                field<QLineEdit>(dialog, "DoseAmountEdit")->setText(QStringLiteral("2"));
                field<QComboBox>(dialog, "DoseUnitCombo")->setCurrentText(QStringLiteral("mg"));
                dialog->save();
            });
        QVERIFY(opened);
        // The grid is read again because the refresh replaces the cards. The earlier card pointer
        // must not be used after the dialog has closed.
        QCOMPARE(cards(widget).size(), 1);
        QCOMPARE(cards(widget).first()->vial().value(QStringLiteral("id")).toLongLong(), other);
        QCOMPARE(summary_value(widget, QStringLiteral("Fridge Items")), QStringLiteral("1"));
    }

    // Uses real key presses, because QLineEdit emits textEdited for typing but not for setText().
    // The remaining amount copies the strength until someone types in it.
    void add_dialog_remaining_follows_strength_until_edited() {
        offer(QStringLiteral("Tirzepatide"));
        FridgeVialDialog dialog;
        auto* strength = field<QLineEdit>(&dialog, "StrengthEdit");
        auto* remaining = field<QLineEdit>(&dialog, "RemainingEdit");
        QTest::keyClicks(strength, QStringLiteral("30"));
        QCOMPARE(remaining->text(), QStringLiteral("30"));
        // The backspace turns "30" into "3" and the next key makes it "35", so remaining has to
        // follow deletions as well as added digits.
        QTest::keyClick(strength, Qt::Key_Backspace);
        QTest::keyClicks(strength, QStringLiteral("5"));
        QCOMPARE(remaining->text(), QStringLiteral("35"));

        // Selecting all first makes the typed "12" replace the copied "35". From here on remaining
        // belongs to the user, so the strength can grow to 350 without changing it.
        remaining->selectAll();
        QTest::keyClicks(remaining, QStringLiteral("12"));
        QTest::keyClicks(strength, QStringLiteral("0"));
        QCOMPARE(strength->text(), QStringLiteral("350"));
        QCOMPARE(remaining->text(), QStringLiteral("12"));

        // Emptying the field hands it back to the strength.
        remaining->selectAll();
        QTest::keyClick(remaining, Qt::Key_Delete);
        QTest::keyClick(strength, Qt::Key_Backspace);
        QCOMPARE(remaining->text(), QStringLiteral("35"));

        // No compound is picked here. The only one offered is already selected when the dialog
        // opens, which is enough to save.
        dialog.save();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        const Record stored = get_fridge_vials().value(0);
        QCOMPARE(stored.value(QStringLiteral("original_strength_mg")).toDouble(), 35.0);
        QCOMPARE(stored.value(QStringLiteral("remaining_mg")).toDouble(), 35.0);
    }

    // Checks that the chosen compound decides how the dialog looks, and that switching it changes
    // labels, hint and fields in place. The bottle comes first in the list although it was offered
    // second, so the dialog opens in bottle mode.
    void add_dialog_modes() {
        const qint64 tirz = offer(QStringLiteral("Tirzepatide"));
        const qint64 water = offer(QStringLiteral("BAC Water"), false, QStringLiteral("Reconstitution Supply"));
        FridgeVialDialog dialog;
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Add Fridge Item"));
        auto* combo = field<QComboBox>(&dialog, "CompoundCombo");
        QCOMPARE(combo->count(), 2);
        // A type other than "Peptide" is added to the name in the list. An ordinary peptide shows
        // its name only.
        QCOMPARE(combo->itemText(0), QStringLiteral("BAC Water  •  Reconstitution Supply"));
        QCOMPARE(combo->itemText(1), QStringLiteral("Tirzepatide"));
        auto* form = dialog.findChild<QFormLayout*>();
        auto* quantity = field<QSpinBox>(&dialog, "QuantitySpin");
        auto* bac = field<QLineEdit>(&dialog, "BacEdit");
        auto* hint = dialog.findChildren<QLabel*>(QStringLiteral("MutedText")).value(0);

        // The first compound is a bottle: measured in ml, by quantity, without liquids.
        QVERIFY(!dialog.reconstituted_mode());
        QCOMPARE(hint->text(), QStringLiteral("This item is marked as Reconstitution Supply and does not require "
                                              "reconstitution. Track it by bottle volume in mL."));
        // Asks the form about the row and not the widget. The dialog is never shown, so
        // QWidget::isVisible() would be false for every field.
        QVERIFY(form->isRowVisible(quantity));
        QVERIFY(!bac->isEnabled());
        QCOMPARE(bac->placeholderText(), QStringLiteral("Not needed"));
        QCOMPARE(qobject_cast<QLabel*>(form->labelForField(field<QLineEdit>(&dialog, "StrengthEdit")))->text(),
                 QStringLiteral("Original volume ml"));

        combo->setCurrentIndex(1);
        QVERIFY(dialog.reconstituted_mode());
        QCOMPARE(hint->text(),
                 QStringLiteral("This is a reconstituted injectable. Track strength and remaining amount in mg."));
        QVERIFY(!form->isRowVisible(quantity));
        QVERIFY(bac->isEnabled());
        QCOMPARE(qobject_cast<QLabel*>(form->labelForField(field<QDateEdit>(&dialog, "MixedDateEdit")))->text(),
                 QStringLiteral("Mixed date"));
        // The proposed discard date is 28 days after the pinned day: 21 days take it to 31 March
        // and 7 more to 7 April.
        QCOMPARE(field<QDateEdit>(&dialog, "DiscardDateEdit")->date(), QDate(2026, 4, 7));

        // A bottle saved with quantity 0 is stored as one bottle, with no liquids.
        combo->setCurrentIndex(0);
        field<QLineEdit>(&dialog, "StrengthEdit")->setText(QStringLiteral("30"));
        quantity->setValue(0);
        dialog.save();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        const Record stored = get_fridge_vials().value(0);
        QCOMPARE(stored.value(QStringLiteral("peptide_id")).toLongLong(), water);
        QCOMPARE(stored.value(QStringLiteral("quantity")).toLongLong(), 1);
        // The remaining amount was never filled in by the test, so it is stored equal to the
        // original volume of 30.
        QCOMPARE(stored.value(QStringLiteral("remaining_mg")).toDouble(), 30.0);
        QCOMPARE(stored.value(QStringLiteral("bac_ml")).toDouble(), 0.0);
        QCOMPARE(stored.value(QStringLiteral("mixed_date")).toString(), QStringLiteral("2026-03-10"));
        QCOMPARE(stored.value(QStringLiteral("discard_date")).toString(), QStringLiteral("2026-04-07"));
        Q_UNUSED(tirz);
    }

    // In each row the field named by the title is the faulty one, and the others are empty or
    // valid. The message texts must also name the right unit, mg for a vial and ml for a bottle.
    void add_dialog_refusals_data() {
        QTest::addColumn<bool>("recon");
        QTest::addColumn<QString>("strength");
        QTest::addColumn<QString>("remaining");
        QTest::addColumn<QString>("bac");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");

        QTest::newRow("no strength") << true << ""
                                     << ""
                                     << ""
                                     << "Missing strength"
                                     << "Please enter the original vial strength in mg.";
        QTest::newRow("strength not a number") << true << "nan"
                                               << "5"
                                               << ""
                                               << "Missing strength"
                                               << "Please enter the original vial strength in mg.";
        // Zero is treated like a missing amount, and a bottle asks for a volume where a vial asks
        // for a strength.
        QTest::newRow("no volume") << false << "0"
                                   << ""
                                   << ""
                                   << "Missing volume"
                                   << "Please enter the original bottle volume in ml.";
        QTest::newRow("negative remaining mg") << true << "10"
                                               << "-1"
                                               << ""
                                               << "Invalid remaining amount"
                                               << "Remaining mg cannot be negative.";
        QTest::newRow("negative remaining ml") << false << "30"
                                               << "-0.5"
                                               << ""
                                               << "Invalid remaining amount"
                                               << "Remaining ml cannot be negative.";
        QTest::newRow("remaining not a number") << true << "10"
                                                << "five"
                                                << ""
                                                << "Invalid remaining amount"
                                                << "Please enter the remaining mg as a number.";
        // The whole field must be a number. "2ml" is refused and not read as 2, and it gets a
        // different message from a negative amount.
        QTest::newRow("water not a number") << true << "10"
                                            << "10"
                                            << "2ml"
                                            << "Invalid liquid amount"
                                            << "Please enter BAC water ml and acetic acid ml as numbers.";
        QTest::newRow("negative water") << true << "10"
                                        << "10"
                                        << "-2"
                                        << "Invalid liquid amount"
                                        << "BAC water ml and acetic acid ml cannot be negative.";
    }

    void add_dialog_refusals() {
        QFETCH(bool, recon);
        QFETCH(QString, strength);
        QFETCH(QString, remaining);
        QFETCH(QString, bac);
        QFETCH(QString, title);
        QFETCH(QString, text);

        // Only one compound is offered, so it is the one selected and its form sets the mode of
        // the dialog.
        if (recon)
            offer(QStringLiteral("Tirzepatide"));
        else
            offer(QStringLiteral("BAC Water"), false, QStringLiteral("Reconstitution Supply"));
        FridgeVialDialog dialog;
        field<QLineEdit>(&dialog, "StrengthEdit")->setText(strength);
        // Set after the strength, so the text under test is what remains in the field even if the
        // strength was copied into it first.
        field<QLineEdit>(&dialog, "RemainingEdit")->setText(remaining);
        field<QLineEdit>(&dialog, "BacEdit")->setText(bac);
        dialog.save();
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QCOMPARE(prompts::last_shown().title, title);
        QCOMPARE(prompts::last_shown().text, text);
        QCOMPARE(get_fridge_vials().size(), 0);
    }

    // With nothing offered the list holds a placeholder line without data, and the missing data is
    // what tells it apart from a compound. The dialog then falls back to vial mode. A valid
    // strength is entered so that the item is the only thing missing.
    void add_dialog_without_compounds() {
        FridgeVialDialog dialog;
        auto* combo = field<QComboBox>(&dialog, "CompoundCombo");
        QCOMPARE(combo->count(), 1);
        QCOMPARE(combo->itemText(0), QStringLiteral("No Inventory items available"));
        QVERIFY(!combo->itemData(0).isValid());
        QVERIFY(dialog.reconstituted_mode());
        field<QLineEdit>(&dialog, "StrengthEdit")->setText(QStringLiteral("10"));
        dialog.save();
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QCOMPARE(prompts::last_shown().title, QStringLiteral("Missing item"));
        QCOMPARE(prompts::last_shown().text, QStringLiteral("Please choose an injectable or inventory item."));
    }

    // A failed insert must not lose what the user typed. The dialog stays unaccepted, shows the
    // database's own error text, and leaves both fields as they were.
    void store_error_keeps_the_dialog_and_its_input() {
        const qint64 tirz = offer(QStringLiteral("Tirzepatide"));
        FridgeVialDialog dialog;
        field<QLineEdit>(&dialog, "StrengthEdit")->setText(QStringLiteral("30"));
        field<QLineEdit>(&dialog, "LabelEdit")->setText(QStringLiteral("Tirz 30mg / 3ml"));
        // The compound disappears while the dialog is open: the insert breaks its foreign key.
        tvx_test::exec(QStringLiteral("DELETE FROM peptides WHERE id = ?"), {tirz});
        // The dialog was built before the row was deleted, so its list still holds the old id and
        // the save gets as far as the database.
        dialog.save();
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QCOMPARE(prompts::last_shown().kind, QStringLiteral("warning"));
        QCOMPARE(prompts::last_shown().title, QStringLiteral("Could not save fridge item"));
        QCOMPARE(prompts::last_shown().text, QStringLiteral("FOREIGN KEY constraint failed"));
        QCOMPARE(field<QLineEdit>(&dialog, "StrengthEdit")->text(), QStringLiteral("30"));
        QCOMPARE(field<QLineEdit>(&dialog, "LabelEdit")->text(), QStringLiteral("Tirz 30mg / 3ml"));
        QCOMPARE(tvx_test::scalar(QStringLiteral("SELECT COUNT(*) FROM fridge_vials")).toInt(), 0);
    }

    // A vial must stay editable after its compound has left the inventory. Only the label is
    // changed here, so every other stored value has to come back exactly as it was.
    void edit_keeps_a_compound_no_longer_offered() {
        const qint64 semax =
            offer(QStringLiteral("Semax"), true, QStringLiteral("Peptide"), QStringLiteral("Cognitive"));
        offer(QStringLiteral("BPC-157"));
        const qint64 id = vial(semax, 10, 4.875,
                               {{QStringLiteral("bac_ml"), 2.0},
                                {QStringLiteral("mixed_date"), "2026-03-01"},
                                {QStringLiteral("discard_date"), "2026-03-29"},
                                {QStringLiteral("notes"), "left door"}});
        // Archiving the injectable takes Semax off the list of offered compounds but leaves its
        // peptide row, which the vial still refers to. The dialog adds the compound back with a
        // note, so the list holds two entries along with BPC-157.
        tvx_test::exec(QStringLiteral("UPDATE injectable_medications SET is_archived = 1 WHERE name = 'Semax'"));

        FridgeVialDialog dialog(listed_row(id));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Edit Fridge Item"));
        auto* combo = field<QComboBox>(&dialog, "CompoundCombo");
        QCOMPARE(combo->currentText(), QStringLiteral("Semax (no longer in inventory)"));
        QCOMPARE(combo->count(), 2);
        QVERIFY(dialog.reconstituted_mode());
        // The field shows two decimals, so 4.875 appears as 4.88. Saving that text unedited would
        // slowly change the stock, so the stored number is checked further down.
        QCOMPARE(field<QLineEdit>(&dialog, "RemainingEdit")->text(), QStringLiteral("4.88"));
        QCOMPARE(field<QDateEdit>(&dialog, "MixedDateEdit")->date(), QDate(2026, 3, 1));
        QCOMPARE(field<QDateEdit>(&dialog, "DiscardDateEdit")->date(), QDate(2026, 3, 29));

        // Spaces around the label are removed when it is saved.
        field<QLineEdit>(&dialog, "LabelEdit")->setText(QStringLiteral("  Semax 10mg  "));
        dialog.save();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        const Record stored = vial_row(id);
        QCOMPARE(stored.value(QStringLiteral("peptide_id")).toLongLong(), semax);
        QCOMPARE(stored.value(QStringLiteral("label")).toString(), QStringLiteral("Semax 10mg"));
        // Untouched amounts keep their digits rather than the two shown.
        QCOMPARE(stored.value(QStringLiteral("remaining_mg")).toDouble(), 4.875);
        QCOMPARE(stored.value(QStringLiteral("bac_ml")).toDouble(), 2.0);
        QCOMPARE(stored.value(QStringLiteral("notes")).toString(), QStringLiteral("left door"));
        // Archiving the compound is separate from archiving the vial, and saving the edit must not
        // mix the two.
        QCOMPARE(stored.value(QStringLiteral("is_archived")).toLongLong(), 0);
    }

    // Typing 0 is a correction of the stock and not a dose, so the vial stays in the fridge until
    // the user archives it. Logging a dose that uses up the vial archives it instead.
    void edit_to_zero_keeps_the_vial_active() {
        const qint64 id = vial(offer(QStringLiteral("BPC-157")), 10, 4);
        FridgeVialDialog dialog(listed_row(id));
        QCOMPARE(field<QComboBox>(&dialog, "CompoundCombo")->currentText(), QStringLiteral("BPC-157"));
        field<QLineEdit>(&dialog, "RemainingEdit")->setText(QStringLiteral("0"));
        dialog.save();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(vial_row(id).value(QStringLiteral("remaining_mg")).toDouble(), 0.0);
        QCOMPARE(vial_row(id).value(QStringLiteral("is_archived")).toLongLong(), 0);
    }

    // Adds and then edits a vial using only the buttons on the screen, so it also covers the
    // refresh after each dialog closes.
    void add_and_edit_through_the_screen() {
        offer(QStringLiteral("BPC-157"));
        FridgeWidget widget;
        auto* add = widget.findChild<QPushButton*>(QStringLiteral("AddFridgeItemButton"));
        QVERIFY(drive_modal<FridgeVialDialog>(add, [](FridgeVialDialog* dialog) {
            // Typed and not set, so the remaining amount follows the strength. The new card then
            // reads 10 of 10 mg.
            QTest::keyClicks(field<QLineEdit>(dialog, "StrengthEdit"), QStringLiteral("10"));
            field<QLineEdit>(dialog, "BacEdit")->setText(QStringLiteral("2"));
            dialog->save();
        }));
        QCOMPARE(cards(widget).size(), 1);
        QCOMPARE(cards(widget).first()->amount_label()->text(), QStringLiteral("💉 Remaining: 10 mg / 10 mg"));

        // The card is looked up again after the add, as are the cards checked after the edit,
        // because each refresh builds new ones.
        QVERIFY(drive_modal<FridgeVialDialog>(
            cards(widget).first()->findChild<QPushButton*>(QStringLiteral("EditButton")), [](FridgeVialDialog* dialog) {
                QCOMPARE(dialog->windowTitle(), QStringLiteral("Edit Fridge Item"));
                field<QLineEdit>(dialog, "RemainingEdit")->setText(QStringLiteral("7.5"));
                dialog->save();
            }));
        QCOMPARE(cards(widget).size(), 1);
        QCOMPARE(cards(widget).first()->amount_label()->text(), QStringLiteral("💉 Remaining: 7.5 mg / 10 mg"));
        // The summary must change along with the card, so the edit has to refresh both.
        QCOMPARE(summary_value(widget, QStringLiteral("Injectable mg")), QStringLiteral("7.5"));
    }

    // Runs each button with both answers. Archiving keeps the row and sets its flag, deleting
    // removes the row, and a "no" leaves everything as it was.
    void archive_and_delete_ask_first_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("yes");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("archived");
        QTest::addColumn<int>("rows");

        const QString archive_text = QStringLiteral(
            "Archive this KPV? It will be moved to Records → Archived Vials and all history will be kept.");
        const QString delete_text = QStringLiteral("Delete this KPV from the refrigerator?");
        QTest::newRow("archive yes") << "ArchiveButton" << true << "Archive vial?" << archive_text << 1 << 1;
        QTest::newRow("archive no") << "ArchiveButton" << false << "Archive vial?" << archive_text << 0 << 1;
        QTest::newRow("delete yes") << "DeleteButton" << true << "Delete vial?" << delete_text << 0 << 0;
        QTest::newRow("delete no") << "DeleteButton" << false << "Delete vial?" << delete_text << 0 << 1;
    }

    void archive_and_delete_ask_first() {
        QFETCH(QString, button);
        QFETCH(bool, yes);
        QFETCH(QString, title);
        QFETCH(QString, text);
        QFETCH(int, archived);
        QFETCH(int, rows);

        const qint64 id =
            vial(offer(QStringLiteral("KPV"), true, QStringLiteral("Peptide"), QStringLiteral("Inflammation")), 10, 6);
        FridgeWidget widget;
        // The answer has to be set before the click, because the question is asked and answered
        // while the click is being handled.
        prompts::set_next_answer(yes);
        cards(widget).first()->findChild<QPushButton*>(button)->click();
        QCOMPARE(prompts::last_shown().kind, QStringLiteral("question"));
        QCOMPARE(prompts::last_shown().title, title);
        QCOMPARE(prompts::last_shown().text, text);
        QCOMPARE(tvx_test::scalar(QStringLiteral("SELECT COUNT(*) FROM fridge_vials")).toInt(), rows);
        // After a delete there is no row to read, and vial_row() would return an empty record that
        // looks like a vial that is not archived.
        if (rows)
            QCOMPARE(vial_row(id).value(QStringLiteral("is_archived")).toInt(), archived);
        // A vial has a card only while its row exists and is not archived. That gives 1 - 1 = 0
        // cards after archiving, 0 - 0 = 0 after deleting, and 1 - 0 = 1 after a "no".
        QCOMPARE(cards(widget).size(), rows - archived);
    }
};

// Supplies main() with an application object, which the widgets need. The moc output is included
// below because the class with Q_OBJECT is defined in a source file and not in a header.
QTEST_MAIN(TestFridge)
#include "test_fridge.moc"
