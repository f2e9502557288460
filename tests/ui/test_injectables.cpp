/*
 * Tests the injectables screen and its add and edit dialog against a real test database, from the
 * cards and summary counts to the rows a save leaves behind. Most tests store products first,
 * build the widget or dialog on top of them, act through the named child controls, and then
 * compare both what is shown and what the tables hold. Dialogs opened from the widget are worked
 * by a ModalDriver, whose expectation is registered before the action that opens the dialog.
 * Questions and warnings are read back through prompts::last_shown, and the answers to questions
 * are set before the click. Each test starts from a reset database and a pinned clock.
 */
#include "support/test_support.h"
#include "support/modal_driver.h"
#include "support/ui_support.h"

#include "clock.h"
#include "main_window.h"
#include "formats/numbers.h"
#include "ui/library/injectables_dialog.h"
#include "ui/inventory/injectables_widget.h"
#include "ui/common/prompts.h"

#include <QApplication>
#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTextEdit>
#include <QTimer>
#include <QtTest>

#include <functional>

using namespace ui;

using namespace db;
using tvx_test::summary_value;

namespace {

// Shortens field and object names. The bytes are read as Latin-1, so texts with emoji, bullets or
// arrows have to use QStringLiteral instead; through this helper each byte of such a character
// would become a character of its own.
QString k(const char* name) {
    return QString::fromLatin1(name);
}

// The name is inserted last and so replaces any name already in extra. Fields that a test does not
// pass are left to the store.
qint64 add_injectable(const QString& name, Record extra = {}) {
    extra.insert(k("name"), name);
    return add_injectable_medication(extra);
}

// Gives a list with one entry, the shape the components field takes. Lists for a blend are joined
// with +=, which appends the entries of the second list to the first.
QVariantList component(const QString& name, double amount, const QString& unit, const QString& basis) {
    return {Record{{k("component_name"), name}, {k("amount"), amount}, {k("unit"), unit}, {k("basis"), basis}}};
}

// Reads the table row itself, so a check sees what was saved and not what a screen shows. An id
// without a row gives an empty record.
Record stored(qint64 id) {
    return tvx_test::query(QStringLiteral("SELECT * FROM injectable_medications WHERE id = ?"), {id}).value(0);
}

// Returns the first card with exactly this name, or null when there is none, so callers that are
// not sure of the card test the pointer first. The tests ask again after a change instead of
// holding on to a card from before it.
InjectableCard* card_named(InjectablesWidget& widget, const QString& name) {
    for (InjectableCard* card : widget.cards()) {
        if (card->injectable().value(k("name")).toString() == name)
            return card;
    }
    return nullptr;
}

} // namespace

class TestInjectables : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { tvx_test::init_test_environment(); }
    // QtTest runs this before each test function and before each data row, so rows cannot see one
    // another's products. The expiry rows below are counted from the pinned day, 2026-03-10; a
    // different date here would shift all their texts.
    void init() {
        tvx_test::reset_database();
        tvx::pin_clock(QDateTime(QDate(2026, 3, 10), QTime(9, 0)));
    }

    void empty_grid_says_how_to_start() {
        InjectablesWidget widget;
        QVERIFY(widget.cards().isEmpty());
        const QStringList texts = tvx_test::texts(&widget);
        QVERIFY(texts.contains(QStringLiteral("No injectable medications yet. Click ➕ Add Injectable to enter your "
                                              "first product, or 📚 Browse Library to pick it from the library.")));
        QVERIFY(texts.contains(
            QStringLiteral("Every product you inject, single or blended: what it holds, its dose, stock and expiry.")));
        QCOMPARE(summary_value(widget.count_card()), QStringLiteral("0"));
        QCOMPARE(summary_value(widget.low_stock_card()), QStringLiteral("0"));
        // The header offers the library picker first, then the add dialog.
        auto* browse = tvx_test::field<QPushButton>(&widget, "browse_library");
        auto* add = tvx_test::field<QPushButton>(&widget, "add_injectable");
        QCOMPARE(browse->text(), QStringLiteral("📚 Browse Library"));
        QVERIFY(browse->minimumHeight() >= 42 && add->minimumHeight() >= 42);
        // The header is expected to be the first item of the widget's layout. The cast gives null
        // if that item is not a box layout, and the check on the next line then stops the test
        // before the pointer is used.
        auto* header = qobject_cast<QBoxLayout*>(widget.layout()->itemAt(0)->layout());
        QVERIFY(header);
        // indexOf returns -1 for a widget that is not in the layout. Without the first half, a
        // missing browse button would give -1 + 1 = 0 and match an add button in first place.
        QVERIFY(header->indexOf(browse) >= 0 && header->indexOf(browse) + 1 == header->indexOf(add));
    }

    void summary_counts_active_and_low_stock() {
        // The quantities lie around a level of 2: 1 is below it and 2 is exactly on it, so both
        // count as low, while 3 does not.
        add_injectable(QStringLiteral("Lipo C"), {{k("quantity"), 1}, {k("reorder_at"), 2}});
        add_injectable(QStringLiteral("B12"), {{k("quantity"), 2}, {k("reorder_at"), 2}});
        add_injectable(QStringLiteral("MIC"), {{k("quantity"), 3}, {k("reorder_at"), 2}});
        add_injectable(QStringLiteral("NAD+"), {{k("quantity"), 0}, {k("reorder_at"), 0}});
        // With 0 left and a level of 5 this product would be low on stock, but it is archived.
        // Were it still counted, the summaries below would read 5 and 3 instead of 4 and 2.
        archive_injectable_medication(
            add_injectable(QStringLiteral("Old"), {{k("quantity"), 0}, {k("reorder_at"), 5}}));

        InjectablesWidget widget;
        QCOMPARE(widget.cards().size(), 4);
        QCOMPARE(summary_value(widget.count_card()), QStringLiteral("4"));
        // At or below a positive reorder level; a level of 0 never counts.
        QCOMPARE(summary_value(widget.low_stock_card()), QStringLiteral("2"));
        // Name order, two per row.
        QCOMPARE(widget.cards().first()->injectable().value(k("name")).toString(), QStringLiteral("B12"));
    }

    // The warning covers the expiry day itself up to 30 days ahead. From 2026-03-10, 21 days
    // remain in March, so day 30 is 04/09 and still warns, while 04/10 does not. The expiry day
    // counts as not yet expired; the day after it does.
    void expiry_and_status_data() {
        QTest::addColumn<QString>("expiry");
        QTest::addColumn<QString>("expiry_text");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("colour"); // of the status line; the date line is never coloured
        // The date line gives the date, the status line its one warning.
        QTest::newRow("expired") << "2026-03-09"
                                 << "Expires: 03/09/26"
                                 << "⚠️ Expired"
                                 << "#ff6b6b";
        QTest::newRow("today") << "2026-03-10"
                               << "Expires: 03/10/26"
                               << "⚠️ Expires today"
                               << "#ffd166";
        QTest::newRow("tomorrow") << "2026-03-11"
                                  << "Expires: 03/11/26"
                                  << "⚠️ Expires in 1 day"
                                  << "#ffd166";
        QTest::newRow("30 days") << "2026-04-09"
                                 << "Expires: 04/09/26"
                                 << "⚠️ Expires in 30 days"
                                 << "#ffd166";
        QTest::newRow("31 days") << "2026-04-10"
                                 << "Expires: 04/10/26"
                                 << "✅ In stock"
                                 << "";
        // An empty date means the product has no expiry, so there is neither a date line nor a
        // warning.
        QTest::newRow("none") << ""
                              << ""
                              << "✅ In stock"
                              << "";
    }

    void expiry_and_status() {
        QFETCH(QString, expiry);
        QFETCH(QString, expiry_text);
        QFETCH(QString, status);
        QFETCH(QString, colour);
        add_injectable(QStringLiteral("Lipo C"), {{k("expiration_date"), expiry}});
        InjectablesWidget widget;
        // value(0) gives null for an empty list, so a missing card fails the check below instead
        // of crashing the test.
        InjectableCard* card = widget.cards().value(0);
        QVERIFY(card);
        // Without a date the card has no label at all, and the accessor returns null; an empty
        // label would fail here.
        if (expiry_text.isEmpty()) {
            QVERIFY(!card->expiry_label());
        } else {
            QVERIFY(card->expiry_label());
            QCOMPARE(card->expiry_label()->text(), expiry_text);
            QVERIFY(card->expiry_label()->styleSheet().isEmpty());
        }
        QCOMPARE(card->status_label()->text(), status);
        // The whole style text is compared, for example "color: #ff6b6b;". An empty colour column
        // stands for a status line without any style of its own.
        QCOMPARE(card->status_label()->styleSheet(), colour.isEmpty() ? QString() : k("color: %1;").arg(colour));
    }

    void card_details_and_dose_breakdown() {
        // The expected 500 mcg comes from 100 units to the millilitre: 50 units are 0.5 ml, and
        // 0.5 ml at 1000 mcg per ml holds 500 mcg.
        add_injectable(QStringLiteral("B12"), {{k("supply_type"), k("ready_liquid")},
                                               {k("dose"), k("50")},
                                               {k("dose_units"), k("units")},
                                               {k("benefit_tag"), k("Energy")},
                                               {k("components"), component(k("B12"), 1000, k("mcg"), k("per_ml"))}});
        // Two one-entry lists are joined into a blend of two, which the details line further down
        // reports as "2 components".
        QVariantList blend = component(k("BPC-157"), 5, k("mg"), k("per_vial"));
        blend += component(k("TB-500"), 5, k("mg"), k("per_vial"));
        add_injectable(QStringLiteral("Wolverine"), {{k("supply_type"), k("dry_powder")},
                                                     {k("category"), k("Multi-Ingredient")},
                                                     {k("vial_size"), k("10 mg")},
                                                     {k("dose"), k("10")},
                                                     {k("dose_units"), k("units")},
                                                     {k("notes"), k("Keep cold")},
                                                     {k("components"), blend}});
        // The amount per ml is known here but the dose is not, the opposite gap to the product
        // before it, so each missing half of the calculation is covered once.
        add_injectable(QStringLiteral("MIC"),
                       {{k("components"), component(k("Methionine"), 25, k("mg"), k("per_ml"))}});

        InjectablesWidget widget;
        InjectableCard* b12 = card_named(widget, k("B12"));
        QVERIFY(b12 && b12->breakdown_label());
        QCOMPARE(b12->breakdown_label()->text(), QStringLiteral("Dose contains: 500 mcg B12"));
        QCOMPARE(b12->benefit_label()->text(), QStringLiteral("✦ Energy"));
        QCOMPARE(b12->details_label()->text(),
                 QStringLiteral("Injectable • Ready mixed • 1 component\nVial Size: Not set • Concentration: Not set"));

        // Per-vial amounts need the liquid volume, which a card does not know.
        InjectableCard* wolverine = card_named(widget, k("Wolverine"));
        QVERIFY(wolverine);
        QVERIFY(!wolverine->breakdown_label());
        QVERIFY(!wolverine->benefit_label());
        QCOMPARE(wolverine->details_label()->text(),
                 QStringLiteral("Multi-Ingredient • Dry powder / reconstitute • 2 components\nVial Size: 10 mg • "
                                "Concentration: Not set"));
        QCOMPARE(wolverine->notes_label()->text(), QStringLiteral("Keep cold"));

        // No dose, no breakdown.
        InjectableCard* mic = card_named(widget, k("MIC"));
        QVERIFY(mic && !mic->breakdown_label());
    }

    // One line holds name, amount, unit and basis, parted by bars and trimmed. Blank lines and
    // lines with just a name are dropped, and fields after the fourth are ignored. The unit falls
    // back to mg, and the basis to per_vial for dry powder or per_ml for liquid. An amount that is
    // not a number keeps its line, with 0 as the amount.
    void parse_components_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("dry");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("liquid defaults per ml") << "B12 | 1000 | mcg" << false << QStringList{"B12|1000|mcg|per_ml"};
        QTest::newRow("dry defaults per vial and mg") << "TB-500 | 5" << true << QStringList{"TB-500|5|mg|per_vial"};
        QTest::newRow("name only is skipped")
            << "BPC-157\n\n  \nKPV|2|mg|per_vial|extra" << false << QStringList{"KPV|2|mg|per_vial"};
        QTest::newRow("amount not a number is 0")
            << "Carnitine | lots | mg | per_ml" << false << QStringList{"Carnitine|0|mg|per_ml"};
        QTest::newRow("empty unit and basis take defaults")
            << " Lipo |2.5| | " << true << QStringList{"Lipo|2.5|mg|per_vial"};
    }

    void parse_components() {
        QFETCH(QString, text);
        QFETCH(bool, dry);
        QFETCH(QStringList, expected);
        QStringList got;
        // Each component is flattened to "name|amount|unit|basis", so one list comparison covers
        // the number of components, their order and all four fields, and a failure prints readable
        // text.
        for (const Record& c : InjectableDialog::parse_components(text, dry))
            got << QStringLiteral("%1|%2|%3|%4")
                       .arg(c.value(k("component_name")).toString(), formats::fmt_num(c.value(k("amount"))),
                            c.value(k("unit")).toString(), c.value(k("basis")).toString());
        QCOMPARE(got, expected);
    }

    // In both boxes index 0 is the starting choice: ready liquid and a single ingredient. The
    // category follows the pair: liquid gives the pre-mixed one, while dry powder gives single or
    // multi depending on the count. The example text changes along with it, from per_ml to
    // per_vial amounts.
    void form_follows_the_setup_choices() {
        InjectableDialog dialog;
        auto* supply = dialog.findChild<QComboBox*>(k("injectable_supply"));
        auto* count = dialog.findChild<QComboBox*>(k("injectable_ingredient_count"));
        auto* category = dialog.findChild<QComboBox*>(k("injectable_category"));
        auto* ingredients = dialog.findChild<QTextEdit*>(k("injectable_ingredients"));
        QCOMPARE(category->currentText(), QStringLiteral("Pre-Mixed / No Reconstitution"));
        QVERIFY(ingredients->placeholderText().contains(k("B12 | 1000 | mcg | per_ml")));
        QVERIFY(ingredients->placeholderText().endsWith(
            QStringLiteral("For a single-ingredient item, you can enter one line or leave this blank for now.")));

        supply->setCurrentIndex(1);
        QCOMPARE(category->currentText(), QStringLiteral("Single Ingredient"));
        count->setCurrentIndex(1);
        QCOMPARE(category->currentText(), QStringLiteral("Multi-Ingredient"));
        QVERIFY(ingredients->placeholderText().contains(k("BPC-157 | 5 | mg | per_vial")));
        // The hint about leaving the field blank belongs to single products, so it has to go once
        // several ingredients are chosen.
        QVERIFY(!ingredients->placeholderText().contains(k("single-ingredient")));
    }

    // The stored category is one that the setup choices tested above do not produce. Filling in
    // the dry powder choice while loading must not overwrite it, or the field would read "Single
    // Ingredient" on opening and a save would lose the stored value.
    void loaded_category_stays_until_a_choice_changes() {
        const qint64 id = add_injectable(QStringLiteral("Semaglutide"),
                                         {{k("category"), k("Fat Loss / GLP-1")}, {k("supply_type"), k("dry_powder")}});
        InjectableDialog dialog(nullptr, stored_with_components(id));
        auto* category = dialog.findChild<QComboBox*>(k("injectable_category"));
        QCOMPARE(category->currentText(), QStringLiteral("Fat Loss / GLP-1"));
        QCOMPARE(dialog.findChild<QComboBox*>(k("injectable_supply"))->currentIndex(), 1);
        // A change made after loading does replace the category, even one that was loaded from the
        // store.
        dialog.findChild<QComboBox*>(k("injectable_ingredient_count"))->setCurrentIndex(1);
        QCOMPARE(category->currentText(), QStringLiteral("Multi-Ingredient"));
    }

    // Dose, route, frequency, site and stock have no part in what the test does in the dialog; it
    // changes the notes alone. A save that wrote just the fields of the form would blank the rest,
    // so they are given distinct values here and compared one by one afterwards.
    void edit_keeps_the_fields_the_dialog_does_not_show() {
        const qint64 id = add_injectable(QStringLiteral("B12"),
                                         {{k("dose"), k("50")},
                                          {k("dose_units"), k("units")},
                                          {k("route"), k("IM")},
                                          {k("frequency"), k("Weekly")},
                                          {k("injection_site"), k("Deltoid")},
                                          {k("quantity"), 4},
                                          {k("reorder_at"), 2},
                                          {k("expiration_date"), k("2027-01-31")},
                                          {k("components"), component(k("B12"), 1000, k("mcg"), k("per_ml"))}});
        InjectablesWidget widget;
        QPushButton* edit = card_named(widget, k("B12"))->findChild<QPushButton*>(k("injectable_edit"));
        tvx_test::ModalDriver driver;
        // The handler is set up before the click, because the click is what opens the dialog.
        // QCOMPARE and QVERIFY return from the function they stand in, which here is the lambda: a
        // failed check skips the remaining steps, the click on save included.
        driver.expect<InjectableDialog>([](InjectableDialog* d) {
            QCOMPARE(d->findChild<QLineEdit*>(k("injectable_name"))->text(), QStringLiteral("B12"));
            QVERIFY(!d->findChild<QCheckBox*>(k("injectable_no_expiry"))->isChecked());
            // The stored component is written back in the same four-part line form that the parser
            // reads, so saving the text unchanged gives the same component again.
            QCOMPARE(d->findChild<QTextEdit*>(k("injectable_ingredients"))->toPlainText(),
                     QStringLiteral("B12 | 1000 | mcg | per_ml"));
            d->findChild<QTextEdit*>(k("injectable_notes"))->setPlainText(k("New vial from March"));
            d->findChild<QPushButton*>(k("injectable_save"))->click();
        });
        edit->click();
        QVERIFY2(driver.finished(), qPrintable(driver.report()));

        const Record row = stored(id);
        QCOMPARE(row.value(k("notes")).toString(), QStringLiteral("New vial from March"));
        QCOMPARE(row.value(k("dose")).toString(), QStringLiteral("50"));
        QCOMPARE(row.value(k("dose_units")).toString(), QStringLiteral("units"));
        QCOMPARE(row.value(k("route")).toString(), QStringLiteral("IM"));
        QCOMPARE(row.value(k("frequency")).toString(), QStringLiteral("Weekly"));
        QCOMPARE(row.value(k("injection_site")).toString(), QStringLiteral("Deltoid"));
        QCOMPARE(row.value(k("quantity")).toDouble(), 4.0);
        QCOMPARE(row.value(k("reorder_at")).toDouble(), 2.0);
        QCOMPARE(row.value(k("expiration_date")).toString(), QStringLiteral("2027-01-31"));
        // The card's breakdown, which depends on the stored dose, survives the edit.
        QTRY_VERIFY(card_named(widget, k("B12")) && card_named(widget, k("B12"))->breakdown_label());
    }

    void duplicate_name_keeps_the_dialog_open_with_input() {
        add_injectable(QStringLiteral("Lipo C"));
        InjectableDialog dialog;
        // The dialog has to be shown first: the later check that it is still visible would fail
        // for a dialog that was never opened.
        dialog.show();
        dialog.findChild<QLineEdit*>(k("injectable_name"))->setText(k("Lipo C"));
        dialog.findChild<QTextEdit*>(k("injectable_ingredients"))->setPlainText(k("Methionine | 25 | mg"));
        dialog.findChild<QLineEdit*>(k("injectable_supplier"))->setText(k("Harbor Compounding"));
        dialog.save();
        QCOMPARE(prompts::last_shown().kind, QStringLiteral("warning"));
        QCOMPARE(prompts::last_shown().title, QStringLiteral("Could not save injectable"));
        // The database's own message reaches the user, so the text is searched for the word alone,
        // in any case, and not compared as a whole.
        QVERIFY2(prompts::last_shown().text.contains(k("UNIQUE"), Qt::CaseInsensitive),
                 qPrintable(prompts::last_shown().text));
        QVERIFY(dialog.isVisible());
        QVERIFY(dialog.result() != QDialog::Accepted);
        QCOMPARE(dialog.findChild<QLineEdit*>(k("injectable_name"))->text(), QStringLiteral("Lipo C"));
        QCOMPARE(dialog.findChild<QTextEdit*>(k("injectable_ingredients"))->toPlainText(),
                 QStringLiteral("Methionine | 25 | mg"));
        // One product and no components: the refused save leaves neither a second product nor
        // component rows without an owner, although an ingredient line had been entered.
        QCOMPARE(tvx_test::scalar(k("SELECT COUNT(*) FROM injectable_medications")).toInt(), 1);
        QCOMPARE(tvx_test::scalar(k("SELECT COUNT(*) FROM injectable_components")).toInt(), 0);
    }

    void empty_name_is_refused() {
        InjectableDialog dialog;
        dialog.show();
        // Blanks alone count as no name, since the name is trimmed; the later test of adding a
        // product shows the same trimming on a stored name.
        dialog.findChild<QLineEdit*>(k("injectable_name"))->setText(k("   "));
        dialog.save();
        QCOMPARE(prompts::last_shown().title, QStringLiteral("Missing name"));
        QCOMPARE(prompts::last_shown().text, QStringLiteral("Please enter the injectable name."));
        QVERIFY(dialog.isVisible());
        QCOMPARE(tvx_test::scalar(k("SELECT COUNT(*) FROM injectable_medications")).toInt(), 0);
    }

    void adding_saves_components_and_signals_once_the_list_grew() {
        InjectablesWidget widget;
        // The spy has to exist before the dialogs are opened, since it records just the signals
        // sent after it was connected.
        QSignalSpy added(&widget, &InjectablesWidget::inventory_item_added);

        // Cancelling adds nothing and says nothing.
        tvx_test::ModalDriver driver;
        driver.expect<InjectableDialog>([](InjectableDialog* d) { d->reject(); });
        widget.add_injectable();
        QVERIFY2(driver.finished(), qPrintable(driver.report()));
        QCOMPARE(added.count(), 0);

        driver.expect<InjectableDialog>([](InjectableDialog* d) {
            d->findChild<QLineEdit*>(k("injectable_name"))->setText(k("  Wolverine "));
            // Dry powder is chosen for its effect on the ingredient lines: "TB-500 | 5" names no
            // basis and has to be stored as per_vial.
            d->findChild<QComboBox*>(k("injectable_supply"))->setCurrentIndex(1);
            d->findChild<QComboBox*>(k("injectable_ingredient_count"))->setCurrentIndex(1);
            // The third line has no amount and is dropped, so three typed lines become two stored
            // components.
            d->findChild<QTextEdit*>(k("injectable_ingredients"))
                ->setPlainText(k("BPC-157 | 5 | mg\nTB-500 | 5\nnote without amount"));
            d->findChild<QCheckBox*>(k("injectable_no_expiry"))->setChecked(true);
            d->findChild<QPushButton*>(k("injectable_save"))->click();
        });
        widget.add_injectable();
        QVERIFY2(driver.finished(), qPrintable(driver.report()));
        // The count is the total since the spy was made, so 1 covers the cancelled dialog and the
        // saved one together.
        QCOMPARE(added.count(), 1);

        const Record row = tvx_test::query(k("SELECT * FROM injectable_medications")).value(0);
        QCOMPARE(row.value(k("name")).toString(), QStringLiteral("Wolverine"));
        QCOMPARE(row.value(k("category")).toString(), QStringLiteral("Multi-Ingredient"));
        QCOMPARE(row.value(k("supply_type")).toString(), QStringLiteral("dry_powder"));
        QCOMPARE(row.value(k("expiration_date")).toString(), QString());
        const Records comps = tvx_test::query(
            k("SELECT component_name, amount, basis FROM injectable_components ORDER BY display_order"));
        // The size is checked before comps[1] is read, because indexing past the end of the list
        // is not allowed.
        QCOMPARE(comps.size(), 2);
        QCOMPARE(comps[1].value(k("component_name")).toString(), QStringLiteral("TB-500"));
        QCOMPARE(comps[1].value(k("basis")).toString(), QStringLiteral("per_vial"));
        QCOMPARE(widget.cards().size(), 1);
    }

    void archive_and_delete_ask_first() {
        add_injectable(QStringLiteral("Lipo C"));
        add_injectable(QStringLiteral("MIC"));
        InjectablesWidget widget;

        // The answer is set before the click, because the question is asked and answered while the
        // click is being handled. A refusal must leave both products active.
        prompts::set_next_answer(false);
        card_named(widget, k("Lipo C"))->findChild<QPushButton*>(k("injectable_archive"))->click();
        QCOMPARE(prompts::last_shown().title, QStringLiteral("Archive injectable?"));
        QCOMPARE(prompts::last_shown().text, QStringLiteral("Archive Lipo C? It will be moved to Records → Archived "
                                                            "Vials and all data will be kept."));
        QCOMPARE(get_injectable_medications().size(), 2);

        prompts::set_next_answer(true);
        card_named(widget, k("Lipo C"))->findChild<QPushButton*>(k("injectable_archive"))->click();
        // Archiving moves the product from the active list to the archived one, and the row is
        // kept.
        QCOMPARE(get_injectable_medications().size(), 1);
        QCOMPARE(get_archived_injectable_medications().size(), 1);
        QCOMPARE(widget.cards().size(), 1);

        prompts::set_next_answer(true);
        card_named(widget, k("MIC"))->findChild<QPushButton*>(k("injectable_delete"))->click();
        QCOMPARE(prompts::last_shown().title, QStringLiteral("Delete injectable?"));
        QCOMPARE(prompts::last_shown().text, QStringLiteral("Delete MIC?"));
        // The table itself is counted here, because the active list would also be without MIC if
        // it had merely been archived.
        QCOMPARE(tvx_test::scalar(k("SELECT COUNT(*) FROM injectable_medications WHERE name = 'MIC'")).toInt(), 0);
        // No cards are left: one product was archived and the other deleted, and the widget has
        // followed both changes without being rebuilt by the test.
        QVERIFY(widget.cards().isEmpty());
    }

    // The signal is sent by hand, without a dialog or a stored product, so this tests the window's
    // reaction alone. Order matters: the earlier guide steps are completed and the guide is
    // started at 2 before the signal arrives. The stage then moves to 3, the main tab stays at 2,
    // and the tab inside it goes from the injectables screen at 0 to the next one at 1.
    void main_window_follows_the_added_signal() {
        MainWindow window;
        auto* screen = qobject_cast<InjectablesWidget*>(window.screen(Screen::Injectables));
        QVERIFY(screen);
        QCOMPARE(window.screen_at(2, 0), screen);
        tvx_test::complete_guide_steps_1_to_4();
        window.begin_guided_setup(2);
        Q_EMIT screen->inventory_item_added();
        QCOMPARE(get_app_setting(k("getting_started_stage")), QStringLiteral("3"));
        QCOMPARE(window.main_tabs()->currentIndex(), 2);
        QCOMPARE(window.workspace(2)->tabs()->currentIndex(), 1);
    }

private:
    // Takes the record from the store's list of active products, whereas stored() reads the
    // medications table alone. An archived or unknown id is not in that list and gives an empty
    // record.
    static Record stored_with_components(qint64 id) {
        for (const Record& row : get_injectable_medications()) {
            if (row.value(k("id")).toLongLong() == id)
                return row;
        }
        return {};
    }
};

// QTEST_MAIN sets up the application object that widgets need before the tests run. The generated
// file is included last because it refers to the class declared above it.
QTEST_MAIN(TestInjectables)
#include "test_injectables.moc"
