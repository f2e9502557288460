/*
 * Checks the calculator screen: the arithmetic and wording of its tabs, the saving of results to
 * calc_logs, the list of saved calculations, and the picker that copies a stored vial into the
 * form. Tests type into fields found by object name and read the result labels, which follow each
 * change with no button press. Saving writes a row that the saved list shows when it is next read,
 * so tests either seed rows before building that tab or make it read again. Failures are provoked
 * by dropping the table or adding a trigger, then looked for in ui::prompts or on the tab.
 */
#include "support/test_support.h"
#include "support/ui_support.h"

#include "ui/common/prompts.h"
#include "ui/common/read_failure.h"
#include "ui/tools/calculator_reference.h"
#include "ui/tools/calculator_saved.h"
#include "ui/tools/calculator_tabs.h"
#include "ui/tools/calculator_widget.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QtTest>

using namespace ui;
using tvx_test::field;
using tvx_test::texts;

namespace {

// Stands in the result label whenever there is no valid result, so the tests use it to tell "not
// computed" from a computed zero.
const QString PROMPT = QStringLiteral("Enter values above");
// The entry the picker shows when there is no vial to offer. It is a real combo box item, so the
// box is not empty in that state.
const QString NO_VIALS = QStringLiteral("No active reconstituted vials");

// QLineEdit::setText() emits textChanged but not textEdited, so the tabs must listen to the former
// for these tests, and for values filled in by code, to recalculate.
void type(QWidget* tab, const char* name, const QString& text) {
    field<QLineEdit>(tab, name)->setText(text);
}

// 10 mg in 2 ml is 5 mg/ml. A dose of 250 mcg is 0.25 mg, so 0.05 ml, which is 5 units on a
// syringe of 100 units per ml. Several tests expect this "Draw 5 units".
void fill_worked_example(DoseToUnitsTab& tab) {
    type(&tab, "VialStrength", QStringLiteral("10"));
    type(&tab, "ReconVolume", QStringLiteral("2"));
    type(&tab, "DesiredDose", QStringLiteral("250"));
}

// The compound's requires_reconstitution as stored: 1, 0 or empty.
qint64 peptide(const QString& name, const QVariant& recon) {
    // Does nothing if the name is already there, so the update after it sets the flag for new and
    // existing compounds alike.
    tvx_test::exec(QStringLiteral("INSERT OR IGNORE INTO peptides (name) VALUES (?)"), {name});
    tvx_test::exec(QStringLiteral("UPDATE peptides SET requires_reconstitution = ? WHERE name = ?"), {recon, name});
    return tvx_test::peptide_id(name);
}

// Water and acid are separate volumes that the picker adds up; passing 0 for both stands for a
// vial with no recorded volume. The discard date lies far ahead so that it has no part in the
// results.
qint64 mixed_vial(qint64 peptide_id, double strength, double remaining, double water, double acid,
                  const QString& mixed_date, const QString& label = QString()) {
    return db::add_fridge_vial({{QStringLiteral("peptide_id"), peptide_id},
                                {QStringLiteral("original_strength_mg"), strength},
                                {QStringLiteral("remaining_mg"), remaining},
                                {QStringLiteral("bac_ml"), water},
                                {QStringLiteral("acetic_ml"), acid},
                                {QStringLiteral("label"), label},
                                {QStringLiteral("mixed_date"), mixed_date},
                                {QStringLiteral("discard_date"), QStringLiteral("2099-01-01")}});
}

// Reads the entries in display order, so a comparison covers the sorting as well as the wording.
QStringList combo_items(QComboBox* combo) {
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items << combo->itemText(i);
    return items;
}

// Inserts past the save button so that a test can set the time, which decides the order in the
// list, and can store inputs in a form the calculators don't write.
qint64 save_row(const QString& result, const QString& inputs = QStringLiteral("{}"),
                const QString& saved_at = QStringLiteral("2026-03-05 14:07:33")) {
    db::Connection conn;
    return conn.insert(QStringLiteral("INSERT INTO calc_logs (calc_type, label, inputs, result, saved_at) "
                                      "VALUES ('Units → Dose', '', ?, ?, ?)"),
                       {inputs, result, saved_at});
}

// The result line of each listed card, top to bottom.
QStringList listed_results(const SavedCalcsTab& tab) {
    // The result is recognised by its leading arrow and two spaces, three characters that mid(3)
    // cuts off again. If the card's prefix changes, this returns an empty list and the list tests
    // fail.
    QStringList results;
    for (QFrame* card : tab.cards()) {
        for (const QString& text : texts(card)) {
            if (text.startsWith(QStringLiteral("→  ")))
                results << text.mid(3);
        }
    }
    return results;
}

// Finds the button by object name and gives null when the card has none; callers click it without
// a check.
QPushButton* delete_button(QFrame* card) {
    return card->findChild<QPushButton*>(QStringLiteral("DangerBtn"));
}

} // namespace

// Tests of the calculator tabs, alone or inside the whole CalculatorWidget. The store is reset
// before each test, but a tab reads it when built, so the order of seeding and building matters in
// the tests below.
class TestCalculator : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { tvx_test::init_test_environment(); }
    void init() { tvx_test::reset_database(); }

    void recomputes_on_every_change() {
        DoseToUnitsTab tab;
        QCOMPARE(tab.big_label()->text(), PROMPT);
        QVERIFY(!tab.save_button()->isEnabled());
        fill_worked_example(tab);
        QCOMPARE(tab.big_label()->text(), QStringLiteral("Draw 5 units"));
        QCOMPARE(tab.detail_label()->text(),
                 QStringLiteral("0.05 ml   •   Concentration: 5 mg/ml   •   Each unit = 50 mcg"));
        QVERIFY(tab.save_button()->isEnabled());
        // isHidden() looks at the label's own state. The tab is never shown here, so isVisible()
        // would be false whether or not there was a warning.
        QVERIFY(tab.warning_label()->isHidden());

        // Switching the unit recalculates at once; 5000 units is more than one syringe.
        field<QComboBox>(&tab, "DoseUnit")->setCurrentText(QStringLiteral("mg"));
        // 250 mg at 5 mg/ml is 50 ml, or 5000 units at 100 units per ml, so the warning must
        // appear.
        QCOMPARE(tab.big_label()->text(), QStringLiteral("Draw 5000 units"));
        QVERIFY(!tab.warning_label()->isHidden());
        QCOMPARE(tab.warning_label()->text(),
                 QStringLiteral("⚠ More than one full syringe (1 ml) — check the numbers."));
        // The text meant for saving carries the volume in brackets, which the big label leaves
        // out.
        QCOMPARE(tab.last_result().result, QStringLiteral("Draw 5000 units (50 ml)"));

        field<QComboBox>(&tab, "DoseUnit")->setCurrentText(QStringLiteral("mcg"));
        QVERIFY(tab.warning_label()->isHidden());
        type(&tab, "SyringeUnits", QString()); // empty counts as 100
        QCOMPARE(tab.big_label()->text(), QStringLiteral("Draw 5 units"));
        QVERIFY(tab.save_button()->isEnabled());
        for (const QString& bad : {QStringLiteral("0"), QStringLiteral("-100"), QStringLiteral("inf")}) {
            type(&tab, "SyringeUnits", bad);
            QCOMPARE(tab.big_label()->text(), PROMPT);
            // The old details and the stored result must go along with the big label, or a stale
            // result could still be saved.
            QCOMPARE(tab.detail_label()->text(), QString());
            QVERIFY(!tab.save_button()->isEnabled());
            QVERIFY(!tab.last_result().valid);
        }
    }

    // One or two inputs per tab, enough to show that its fields, unit boxes and result label are
    // connected and that a change in any of those used here reaches the result.
    void every_calculator_is_wired() {
        UnitsToDosetab units;
        type(&units, "VialStrength", QStringLiteral("10"));
        type(&units, "ReconVolume", QStringLiteral("2"));
        type(&units, "UnitsDrawn", QStringLiteral("25"));
        // 25 units of 100 per ml is 0.25 ml, and at 5 mg/ml that holds 1.25 mg.
        QCOMPARE(units.big_label()->text(), QStringLiteral("1250 mcg  (1.25 mg)"));
        // With 50 units to the ml, the same 25 units are 0.5 ml, so the dose doubles.
        type(&units, "SyringeUnits", QStringLiteral("50"));
        QCOMPARE(units.big_label()->text(), QStringLiteral("2500 mcg  (2.5 mg)"));

        DaysSupplyTab days;
        type(&days, "VialStrength", QStringLiteral("10"));
        type(&days, "DosePerInjection", QStringLiteral("250"));
        // 10 mg holds 40 doses of 250 mcg. At the starting frequency of 3 a week they last 40 / 3
        // weeks, that is 13.3 weeks or 93.3 days.
        QCOMPARE(days.big_label()->text(), QStringLiteral("93.3 days  (13.3 weeks)"));
        // Seven a week is one a day, so 40 doses last 40 days.
        field<QSpinBox>(&days, "FrequencyCount")->setValue(7);
        QCOMPARE(days.big_label()->text(), QStringLiteral("40 days  (5.7 weeks)"));
        // The count stays at 7 and now applies per day: 40 / 7 = 5.7 days.
        field<QComboBox>(&days, "FrequencyUnit")->setCurrentText(QStringLiteral("times per day"));
        QCOMPARE(days.big_label()->text(), QStringLiteral("5.7 days  (0.8 weeks)"));
        // An empty remaining amount was taken as the full vial above, but text that isn't a number
        // counts as 0 mg, which is still a valid result and gives 0 days instead of the prompt.
        type(&days, "RemainingMg", QStringLiteral("abc"));
        QCOMPARE(days.big_label()->text(), QStringLiteral("0 days  (0 weeks)"));

        ReconVolumeTab recon;
        type(&recon, "VialStrength", QStringLiteral("10"));
        type(&recon, "TargetDose", QStringLiteral("50"));
        // 10 mg at 50 mcg per unit fills 200 units, which is 2 ml at 100 units per ml.
        QCOMPARE(recon.big_label()->text(), QStringLiteral("Add 2 ml BAC water"));
        field<QComboBox>(&recon, "TargetUnit")->setCurrentText(QStringLiteral("mg per unit"));
        // At 50 mg per unit the vial fills a fifth of a unit, hence 0.002 ml.
        QCOMPARE(recon.big_label()->text(), QStringLiteral("Add 0.002 ml BAC water"));

        ConversionRefTab converter;
        QCOMPARE(converter.result_label()->text(), QStringLiteral("—"));
        converter.value_field()->setText(QStringLiteral("250"));
        QCOMPARE(converter.result_label()->text(), QStringLiteral("0.25"));
        // The source is still a mass here, and a mass has no volume without a concentration, so
        // the converter says so instead of giving a number.
        converter.to_combo()->setCurrentText(QStringLiteral("ml"));
        QCOMPARE(converter.result_label()->text(), QStringLiteral("Can't convert between these units"));
        converter.from_combo()->setCurrentText(QStringLiteral("units (100u/ml)"));
        // With units as the source, both sides are volumes: 250 / 100 = 2.5 ml.
        QCOMPARE(converter.result_label()->text(), QStringLiteral("2.5"));
    }

    // Clearing empties the typed amounts and puts fields with a default back to it, but keeps the
    // chosen unit. Each value is first moved off its default so that a clear that did nothing
    // would be noticed.
    void clear_keeps_units_and_restores_defaults() {
        DoseToUnitsTab dose;
        fill_worked_example(dose);
        field<QComboBox>(&dose, "DoseUnit")->setCurrentText(QStringLiteral("mg"));
        type(&dose, "SyringeUnits", QStringLiteral("50"));
        dose.clear_button()->click();
        QCOMPARE(field<QComboBox>(&dose, "DoseUnit")->currentText(), QStringLiteral("mg"));
        QCOMPARE(field<QLineEdit>(&dose, "SyringeUnits")->text(), QStringLiteral("100"));
        QCOMPARE(field<QLineEdit>(&dose, "VialStrength")->text(), QString());
        QCOMPARE(field<QLineEdit>(&dose, "DesiredDose")->text(), QString());
        QCOMPARE(dose.big_label()->text(), PROMPT);
        // The warning was up before the clear, since 250 mg from this vial needs 50 ml, so it has
        // to be taken down together with the result.
        QVERIFY(dose.warning_label()->isHidden());
        QVERIFY(!dose.save_button()->isEnabled());
        QVERIFY(!dose.last_result().valid);

        DaysSupplyTab days;
        type(&days, "VialStrength", QStringLiteral("10"));
        type(&days, "DosePerInjection", QStringLiteral("1"));
        field<QSpinBox>(&days, "FrequencyCount")->setValue(9);
        field<QComboBox>(&days, "FrequencyUnit")->setCurrentText(QStringLiteral("times per day"));
        days.clear_button()->click();
        // The spin box goes back to its starting 3, while the unit beside it stays on "times per
        // day".
        QCOMPARE(field<QSpinBox>(&days, "FrequencyCount")->value(), 3);
        QCOMPARE(field<QComboBox>(&days, "FrequencyUnit")->currentText(), QStringLiteral("times per day"));
        QCOMPARE(days.big_label()->text(), PROMPT);
        QVERIFY(!days.save_button()->isEnabled());
    }

    // Follows one result from the form through the save button and the calc_logs row to its card
    // in the saved list.
    void saves_and_lists_the_calculation() {
        CalculatorWidget screen;
        DoseToUnitsTab& tab = *screen.dose_to_units();
        fill_worked_example(tab);
        tab.save_button()->click();
        QCOMPARE(prompts::last_shown().kind, QStringLiteral("information"));
        QCOMPARE(prompts::last_shown().title, QStringLiteral("Saved"));
        QCOMPARE(prompts::last_shown().text, QStringLiteral("Calculation saved to Saved Calcs tab."));
        const db::Records rows = tvx_test::query(QStringLiteral("SELECT * FROM calc_logs"));
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().value(QStringLiteral("calc_type")).toString(), QStringLiteral("Dose → Units"));
        // Compared as exact text, so the order of the inputs, the spacing and the ".0" on whole
        // numbers are all fixed. The card shows these pairs as they are stored.
        QCOMPARE(rows.first().value(QStringLiteral("inputs")).toString(),
                 QStringLiteral("{\"Vial strength\": \"10.0 mg\", \"Recon volume\": \"2.0 ml\", "
                                "\"Desired dose\": \"250.0 mcg\"}"));
        QCOMPARE(rows.first().value(QStringLiteral("result")).toString(), QStringLiteral("Draw 5 units (0.05 ml)"));
        // The form stays as it was; the same result can be saved again.
        QCOMPARE(tab.big_label()->text(), QStringLiteral("Draw 5 units"));
        // Saving twice gives two rows; equal calculations are not merged.
        tab.save_button()->click();
        QCOMPARE(tvx_test::scalar(QStringLiteral("SELECT COUNT(*) FROM calc_logs")).toInt(), 2);

        // The list read when the screen was built is empty; becoming current reads again.
        SavedCalcsTab& saved = *screen.saved_calcs();
        QVERIFY(saved.cards().isEmpty());
        // Changing the current tab is what triggers the read here; the test doesn't call
        // refresh().
        screen.tabs()->setCurrentWidget(&saved);
        QCOMPARE(saved.cards().size(), 2);
        // The local name hides the texts() function brought in at the top, so the call has to be
        // qualified. Both saved rows are alike, so it doesn't matter which of them comes first.
        const QStringList texts = tvx_test::texts(saved.cards().first());
        QVERIFY2(texts.contains(QStringLiteral("🧮 Dose → Units")), qPrintable(texts.join(QLatin1Char('|'))));
        QVERIFY(texts.contains(QStringLiteral("Vial strength: 10.0 mg  •  Recon volume: 2.0 ml  •  Desired dose: "
                                              "250.0 mcg")));
        QVERIFY(texts.contains(QStringLiteral("→  Draw 5 units (0.05 ml)")));
    }

    void save_failure_is_reported() {
        DoseToUnitsTab tab;
        fill_worked_example(tab);
        // Dropped after the form is filled, so the result is valid and the failure comes from the
        // insert. The database's message names the table, which the text check looks for.
        tvx_test::exec(QStringLiteral("DROP TABLE calc_logs"));
        tab.save_button()->click();
        const prompts::Shown shown = prompts::last_shown();
        QCOMPARE(shown.kind, QStringLiteral("warning"));
        QCOMPARE(shown.title, QStringLiteral("Could not save calculation"));
        QVERIFY2(shown.text.contains(QStringLiteral("calc_logs")), qPrintable(shown.text));
        // Looks through the whole record of prompts, since last_shown() alone would miss a "Saved"
        // message shown before the warning.
        for (const prompts::Shown& any : prompts::shown())
            QVERIFY(any.title != QStringLiteral("Saved"));
        QVERIFY(tab.save_button()->isEnabled()); // the result stands; saving can be tried again
    }

    void screen_refresh_reads_only_the_current_saved_list() {
        CalculatorWidget screen;
        // Added after the screen was built, so the saved list doesn't know of it until something
        // makes it read.
        save_row(QStringLiteral("first"));
        screen.refresh(); // a calculator tab is current: nothing is read
        QVERIFY(screen.saved_calcs()->cards().isEmpty());
        screen.tabs()->setCurrentWidget(screen.saved_calcs());
        QCOMPARE(listed_results(*screen.saved_calcs()), QStringList{QStringLiteral("first")});
        save_row(QStringLiteral("second"), QStringLiteral("{}"), QStringLiteral("2026-03-06 09:00:00"));
        // The saved list is now the current tab, so the same call that read nothing before picks
        // up the second row and puts it on top.
        screen.refresh();
        QCOMPARE(listed_results(*screen.saved_calcs()),
                 (QStringList{QStringLiteral("second"), QStringLiteral("first")}));
    }

    void lists_the_newest_fifty() {
        // Rows r0 to r54 are one minute apart. The minute is padded to two digits, so 5 becomes
        // "05" and the times sort the same as text. With 50 shown, r54 comes first, r5 last, and
        // r0 to r4 are left out.
        for (int i = 0; i < 55; ++i)
            save_row(QStringLiteral("r%1").arg(i), QStringLiteral("{}"),
                     QStringLiteral("2026-03-05 14:%1:00").arg(i, 2, 10, QLatin1Char('0')));
        SavedCalcsTab tab;
        const QStringList results = listed_results(tab);
        QCOMPARE(results.size(), 50);
        QCOMPARE(results.first(), QStringLiteral("r54"));
        QCOMPARE(results.last(), QStringLiteral("r5"));
    }

    // Inputs are normally a JSON object, shown as pairs. Anything else must still be listed, with
    // its stored text as the inputs line, rather than be dropped.
    void shows_inputs_as_stored_when_not_an_object() {
        save_row(QStringLiteral("array"), QStringLiteral("[1, 2]"), QStringLiteral("2026-03-05 10:00:00"));
        save_row(QStringLiteral("text"), QStringLiteral("10 mg in 2 ml"), QStringLiteral("2026-03-05 11:00:00"));
        save_row(QStringLiteral("empty"), QString(""), QStringLiteral("2026-03-05 12:00:00"));
        SavedCalcsTab tab;
        const QList<QFrame*> cards = tab.cards();
        QCOMPARE(cards.size(), 3);
        // The newest is on top, so the cards come in the reverse of the order in which the rows
        // were saved: the array from 10:00 is last.
        QVERIFY(texts(cards.at(2)).contains(QStringLiteral("[1, 2]")));
        QVERIFY(texts(cards.at(1)).contains(QStringLiteral("10 mg in 2 ml")));
        // Type, result and time, no inputs line.
        QCOMPARE(texts(cards.at(0)).size(), 3);
    }

    void empty_list_says_how_to_fill_it() {
        SavedCalcsTab tab;
        QVERIFY(tab.cards().isEmpty());
        QVERIFY(tab.message_label());
        QCOMPARE(tab.message_label()->text(),
                 QStringLiteral("No saved calculations yet. Use the 💾 Save Calc button on any calculator tab."));
    }

    void delete_removes_the_card_at_once() {
        save_row(QStringLiteral("a"), QStringLiteral("{}"), QStringLiteral("2026-03-05 10:00:00"));
        save_row(QStringLiteral("b"), QStringLiteral("{}"), QStringLiteral("2026-03-05 10:00:01"));
        save_row(QStringLiteral("c"), QStringLiteral("{}"), QStringLiteral("2026-03-05 10:00:02"));
        SavedCalcsTab tab;
        QCOMPARE(listed_results(tab), (QStringList{QStringLiteral("c"), QStringLiteral("b"), QStringLiteral("a")}));
        // The middle card is taken so that both its neighbours can be seen to stay, in their
        // order.
        delete_button(tab.cards().at(1))->click();
        QVERIFY(prompts::shown().isEmpty()); // no question first
        QCOMPARE(listed_results(tab), (QStringList{QStringLiteral("c"), QStringLiteral("a")}));
        QCOMPARE(tvx_test::scalar(QStringLiteral("SELECT COUNT(*) FROM calc_logs WHERE result = 'b'")).toInt(), 0);
        delete_button(tab.cards().at(0))->click();
        // The same index again: after the click above, the remaining card has moved to position 0,
        // so the list must be asked for afresh and not kept from before.
        delete_button(tab.cards().at(0))->click();
        QVERIFY(tab.cards().isEmpty());
        QVERIFY(tab.message_label());
    }

    void delete_failure_is_reported_and_keeps_the_list() {
        save_row(QStringLiteral("kept"));
        SavedCalcsTab tab;
        // Lets the row be read but makes SQLite refuse its deletion with this message, which the
        // warning has to pass on.
        tvx_test::exec(QStringLiteral("CREATE TRIGGER keep_calcs BEFORE DELETE ON calc_logs "
                                      "BEGIN SELECT RAISE(ABORT, 'calculations are locked'); END"));
        delete_button(tab.cards().at(0))->click();
        const prompts::Shown shown = prompts::last_shown();
        QCOMPARE(shown.kind, QStringLiteral("warning"));
        QCOMPARE(shown.title, QStringLiteral("Could not delete calculation"));
        QVERIFY2(shown.text.contains(QStringLiteral("calculations are locked")), qPrintable(shown.text));
        QCOMPARE(listed_results(tab), QStringList{QStringLiteral("kept")});
    }

    // A read that finds the same rows must reuse the card widgets, so the pointers themselves are
    // compared and not just the texts.
    void unchanged_list_keeps_its_cards() {
        save_row(QStringLiteral("one"));
        SavedCalcsTab tab;
        const QList<QFrame*> before = tab.cards();
        tab.refresh();
        QCOMPARE(tab.cards(), before);
        // Nothing was scheduled for deletion either.
        const QPointer<QFrame> card = before.first();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!card.isNull());
    }

    // The list stays as it was and the tab says so in its line, not in a box.
    void failed_read_shows_on_the_tab() {
        // The test ends by checking that no prompt was shown, so prompts from earlier tests must
        // not be left in the record.
        prompts::clear_shown();
        save_row(QStringLiteral("kept"));
        SavedCalcsTab tab;
        QVERIFY(read_failure_line(&tab).isEmpty());
        tvx_test::exec(QStringLiteral("DROP TABLE calc_logs"));
        tab.refresh();
        QCOMPARE(listed_results(tab), QStringList{QStringLiteral("kept")});
        QCOMPARE(read_failure_line(&tab), READ_FAILURE_TEXT);
        // The line on the tab is a fixed text; the database's own message, which names the table,
        // is in its tooltip.
        QVERIFY2(read_failure_label(&tab)->toolTip().contains(QStringLiteral("calc_logs")),
                 qPrintable(read_failure_label(&tab)->toolTip()));
        QVERIFY(prompts::shown().isEmpty());
    }

    void picker_offers_mixed_vials_that_need_mixing() {
        const qint64 bpc = peptide(QStringLiteral("BPC-157"), 1);
        const qint64 tb = peptide(QStringLiteral("TB-500"), 1);
        const qint64 water = peptide(QStringLiteral("Bacteriostatic Water"), 0);
        // An empty flag is the column's default: a vial that was mixed, counted in mg.
        const qint64 old = peptide(QStringLiteral("Old Blend"), QVariant());
        mixed_vial(bpc, 10, 7.5, 2, 0, QStringLiteral("2026-03-01"));
        mixed_vial(tb, 5, 4.25, 1.5, 0.5, QStringLiteral("2026-03-04"), QStringLiteral("Second lot"));
        mixed_vial(bpc, 10, 10, 0, 0, QStringLiteral("2026-02-01"), QStringLiteral("BPC-157"));
        // Has the latest mixing date of the five, so it would lead the list if it were offered.
        // Its flag of 0 keeps it out.
        mixed_vial(water, 30, 28, 0, 0, QStringLiteral("2026-03-05"));
        mixed_vial(old, 5, 3, 1, 0, QStringLiteral("2026-01-01"));

        // Entries run from the latest mixing date to the earliest. A label is added in brackets,
        // except where it merely repeats the compound's name, as with the second BPC-157 vial.
        DoseToUnitsTab tab;
        QCOMPARE(
            combo_items(tab.vial_combo()),
            (QStringList{QStringLiteral("TB-500  —  4.25 mg remaining  (Second lot)"),
                         QStringLiteral("BPC-157  —  7.5 mg remaining"), QStringLiteral("BPC-157  —  10 mg remaining"),
                         QStringLiteral("Old Blend  —  3 mg remaining")}));
        // The first vial is selected from the start, and its volume is the sum of both liquids,
        // 1.5 + 0.5 = 2 ml. The hint shows the original strength of 5 mg, not the 4.25 mg
        // remaining.
        QCOMPARE(tab.vial_hint()->text(), QStringLiteral("Strength: 5 mg  •  Recon volume: 2 ml (BAC 1.5 + AA 0.5)"));
        tab.vial_combo()->setCurrentIndex(2);
        QCOMPARE(tab.vial_hint()->text(), QStringLiteral("Strength: 10 mg"));

        tab.vial_combo()->setCurrentIndex(1);
        type(&tab, "DesiredDose", QStringLiteral("250"));
        // A wrong volume is typed on purpose, to see that the button replaces it with the vial's 2
        // ml but leaves the desired dose alone.
        type(&tab, "ReconVolume", QStringLiteral("9"));
        field<QPushButton>(&tab, "AccentBtn")->click(); // ↩ Use This Vial
        QCOMPARE(field<QLineEdit>(&tab, "VialStrength")->text(), QStringLiteral("10"));
        QCOMPARE(field<QLineEdit>(&tab, "ReconVolume")->text(), QStringLiteral("2"));
        QCOMPARE(field<QLineEdit>(&tab, "DesiredDose")->text(), QStringLiteral("250"));
        QCOMPARE(tab.big_label()->text(), QStringLiteral("Draw 5 units"));

        // A vial without a recorded volume leaves the volume field alone.
        tab.vial_combo()->setCurrentIndex(2);
        // Changed so that the 10 afterwards must come from the vial. The 2 in the volume field is
        // left over from the vial used before.
        type(&tab, "VialStrength", QStringLiteral("3"));
        tab.use_selected_vial();
        QCOMPARE(field<QLineEdit>(&tab, "VialStrength")->text(), QStringLiteral("10"));
        QCOMPARE(field<QLineEdit>(&tab, "ReconVolume")->text(), QStringLiteral("2"));
    }

    // The picker doesn't watch the store: a vial added while the tab is open appears after its
    // refresh button is pressed.
    void picker_reads_again_only_on_refresh() {
        DoseToUnitsTab tab;
        QCOMPARE(combo_items(tab.vial_combo()), QStringList{NO_VIALS});
        QCOMPARE(tab.vial_hint()->text(), QString());
        type(&tab, "VialStrength", QStringLiteral("4"));
        tab.use_selected_vial(); // the placeholder has no vial behind it
        QCOMPARE(field<QLineEdit>(&tab, "VialStrength")->text(), QStringLiteral("4"));

        mixed_vial(peptide(QStringLiteral("BPC-157"), 1), 10, 10, 2, 0, QStringLiteral("2026-03-01"));
        // Still the placeholder, although the vial is already stored.
        QCOMPARE(combo_items(tab.vial_combo()), QStringList{NO_VIALS});
        field<QPushButton>(&tab, "RefreshVials")->click();
        QCOMPARE(combo_items(tab.vial_combo()), QStringList{QStringLiteral("BPC-157  —  10 mg remaining")});
        QCOMPARE(tab.vial_hint()->text(), QStringLiteral("Strength: 10 mg  •  Recon volume: 2 ml (BAC 2 + AA 0)"));
    }
};

// Creates the application object before running the tests, which the widgets built in them depend
// on.
QTEST_MAIN(TestCalculator)
#include "test_calculator.moc"
