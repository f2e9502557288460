#include "support/test_support.h"
#include "support/modal_driver.h"
#include "support/ui_support.h"

#include "clock.h"
#include "rules/history_export.h"
#include "ui/common/layout_helpers.h"
#include "ui/common/summary_card.h"
#include "ui/common/prompts.h"
#include "ui/common/read_failure.h"
#include "ui/records/history_card.h"
#include "ui/records/history_dialog.h"
#include "rules/history_filter.h"
#include "ui/records/history_widget.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>

using namespace ui;
using tvx_test::field;
using tvx_test::texts;

namespace {

const QDate TODAY(2026, 3, 10);

QString day(int offset) {
    return TODAY.addDays(offset).toString(Qt::ISODate);
}

db::Record log_row(const QString& peptide, const QString& date, const QString& created) {
    return {{QStringLiteral("peptide_name"), peptide},
            {QStringLiteral("dose_date"), date},
            {QStringLiteral("created_at"), created}};
}

QStringList order_of(const db::Records& logs) {
    QStringList out;
    for (const db::Record& log : logs)
        out << log.value(QStringLiteral("peptide_name")).toString() + QLatin1Char('@') +
                   log.value(QStringLiteral("dose_date")).toString();
    return out;
}

qint64 person(const QString& name) {
    return db::add_person(name).value(QStringLiteral("id")).toLongLong();
}

qint64 compound(const QString& name) {
    tvx_test::exec(QStringLiteral("INSERT OR IGNORE INTO peptides (name, category) VALUES (?, 'Repair')"), {name});
    return tvx_test::peptide_id(name);
}

void insert_logs(qint64 person_id, qint64 peptide_id, int count, int first_offset = 0, int step = -1) {
    db::Connection conn;
    db::Transaction tx(conn);
    for (int i = 0; i < count; ++i)
        conn.exec(QStringLiteral("INSERT INTO dose_logs (person_id, peptide_id, dose_amount, dose_date) "
                                 "VALUES (?, ?, 250, ?)"),
                  {person_id, peptide_id, day(first_offset + i * step)});
    tx.commit();
}

QList<SummaryCard*> counters(HistoryWidget& w) {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // the cards a refresh replaced
    return w.findChildren<SummaryCard*>();
}

QString counter(HistoryWidget& w, const QString& title) {
    for (SummaryCard* card : counters(w)) {
        if (texts(card).contains(title))
            return tvx_test::summary_value(card);
    }
    return QStringLiteral("<none>");
}

QPushButton* filter_button(HistoryWidget& w, const QString& text) {
    for (QPushButton* button : w.findChildren<QPushButton*>()) {
        if (button->text() == text)
            return button;
    }
    qFatal("no button");
}

int card_count(HistoryWidget& w) {
    int n = 0;
    for (PersonHistoryColumn* column : w.columns())
        n += int(column->cards().size());
    return n;
}

} // namespace

class TestHistoryScreen : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { tvx_test::init_test_environment(); }
    void init() {
        tvx_test::reset_database();
        tvx::pin_clock(QDateTime(TODAY, QTime(9, 0)));
    }

    // --- Filtering and sorting --------------------------------------------------

    void date_windows_data() {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("date");
        QTest::addColumn<bool>("kept");
        QTest::newRow("7 days keeps six days ago") << "7" << day(-6) << true;
        QTest::newRow("7 days drops seven days ago") << "7" << day(-7) << false;
        QTest::newRow("30 days keeps 29 days ago") << "30" << day(-29) << true;
        QTest::newRow("30 days drops 30 days ago") << "30" << day(-30) << false;
        QTest::newRow("today keeps today") << "today" << day(0) << true;
        QTest::newRow("today drops yesterday") << "today" << day(-1) << false;
        QTest::newRow("tomorrow not in 30 days") << "30" << day(1) << false;
        QTest::newRow("tomorrow under all") << "all" << day(1) << true;
        QTest::newRow("unreadable date dropped in a window") << "30"
                                                             << "03/05/2026" << false;
        QTest::newRow("unreadable date kept under all") << "all"
                                                        << "03/05/2026" << true;
    }
    void date_windows() {
        QFETCH(QString, mode);
        QFETCH(QString, date);
        QFETCH(bool, kept);
        const db::Records kept_logs = rules::filter_logs({log_row(QStringLiteral("A"), date, QString())}, mode,
                                                         rules::ALL_PEPTIDES, rules::SORT_OPTIONS.first(), TODAY);
        QCOMPARE(kept_logs.size(), kept ? 1 : 0);
    }

    void sort_orders_data() {
        QTest::addColumn<QString>("sort");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("newest first") << "Newest First"
                                      << QStringList{"beta@2026-03-09", "Alpha@2026-03-08", "beta@2026-03-07",
                                                     "Alpha@2026-03-06"};
        QTest::newRow("oldest first") << "Oldest First"
                                      << QStringList{"Alpha@2026-03-06", "beta@2026-03-07", "Alpha@2026-03-08",
                                                     "beta@2026-03-09"};
        QTest::newRow("peptide A-Z ignores case")
            << "Peptide A-Z"
            << QStringList{"Alpha@2026-03-06", "Alpha@2026-03-08", "beta@2026-03-07", "beta@2026-03-09"};
        QTest::newRow("peptide Z-A, newest first within one")
            << "Peptide Z-A"
            << QStringList{"beta@2026-03-09", "beta@2026-03-07", "Alpha@2026-03-08", "Alpha@2026-03-06"};
    }
    void sort_orders() {
        QFETCH(QString, sort);
        QFETCH(QStringList, expected);
        const db::Records logs{
            log_row(QStringLiteral("Alpha"), day(-4), QString()), log_row(QStringLiteral("beta"), day(-1), QString()),
            log_row(QStringLiteral("Alpha"), day(-2), QString()), log_row(QStringLiteral("beta"), day(-3), QString())};
        QCOMPARE(order_of(rules::filter_logs(logs, QStringLiteral("all"), rules::ALL_PEPTIDES, sort, TODAY)), expected);
        // One peptide only.
        QCOMPARE(rules::filter_logs(logs, QStringLiteral("all"), QStringLiteral("Alpha"), sort, TODAY).size(), 2);
    }

    // --- The screen ---------------------------------------------------------------

    void counters_and_columns() {
        const qint64 ann = person(QStringLiteral("Ann"));
        const qint64 bob = person(QStringLiteral("Bob"));
        const qint64 alpha = compound(QStringLiteral("Alpha"));
        insert_logs(ann, alpha, 3);
        insert_logs(bob, alpha, 5);
        insert_logs(bob, alpha, 2, -40); // outside the 30 days
        HistoryWidget w;
        QCOMPARE(filter_button(w, QStringLiteral("30 Days"))->objectName(), QStringLiteral("SelectedToggle"));
        QCOMPARE(counter(w, QStringLiteral("Today")), QStringLiteral("2"));
        QCOMPARE(counter(w, QStringLiteral("Showing")), QStringLiteral("8"));
        QCOMPARE(counter(w, QStringLiteral("Total Logs")), QStringLiteral("10"));
        QCOMPARE(counter(w, QStringLiteral("Ann / Bob")), QStringLiteral("3 / 5"));
        QCOMPARE(w.columns().size(), 2);
        QVERIFY(texts(w.columns().at(0)).contains(QStringLiteral("3 history entries")));
        QVERIFY(!field<QPushButton>(&w, "ShowMoreButton")->isVisibleTo(&w));

        filter_button(w, QStringLiteral("Today"))->click();
        QCOMPARE(w.filter_mode(), QStringLiteral("today"));
        QCOMPARE(filter_button(w, QStringLiteral("Today"))->objectName(), QStringLiteral("SelectedToggle"));
        QVERIFY(filter_button(w, QStringLiteral("30 Days"))->objectName().isEmpty());
        QCOMPARE(counter(w, QStringLiteral("Ann / Bob")), QStringLiteral("1 / 1"));
        QVERIFY(texts(w.columns().at(0)).contains(QStringLiteral("1 history entry")));
    }

    void person_without_logs_and_no_profiles() {
        {
            HistoryWidget w;
            QCOMPARE(counters(w).size(), 3);
            QVERIFY(w.columns().isEmpty());
        }
        person(QStringLiteral("Ann"));
        HistoryWidget w;
        QCOMPARE(counters(w).size(), 4);
        const QStringList texts = tvx_test::texts(w.columns().value(0));
        QVERIFY(texts.contains(QStringLiteral("0 history entries")));
        QVERIFY(texts.contains(QStringLiteral("No history for this filter.")));
    }

    // The screen keeps what it showed and says so in its line, not in a box;
    // the next refresh that reads takes the line away.
    void failed_read_is_shown_in_place_data() {
        QTest::addColumn<bool>("with_profile");
        QTest::newRow("no profile") << false;
        QTest::newRow("a profile with a log") << true;
    }
    void failed_read_is_shown_in_place() {
        QFETCH(bool, with_profile);
        if (with_profile)
            insert_logs(person(QStringLiteral("Ann")), compound(QStringLiteral("BPC-157")), 1);
        const QString total = with_profile ? QStringLiteral("1") : QStringLiteral("0");
        HistoryWidget w;
        const QList<PersonHistoryColumn*> columns = w.columns();
        QCOMPARE(columns.size(), with_profile ? 1 : 0);
        QCOMPARE(counter(w, QStringLiteral("Total Logs")), total);
        tvx_test::exec(QStringLiteral("ALTER TABLE dose_logs RENAME TO dose_logs_away"));
        w.refresh();
        QCOMPARE(read_failure_line(&w), READ_FAILURE_TEXT);
        QVERIFY2(read_failure_label(&w)->toolTip().contains(QStringLiteral("dose_logs")),
                 qPrintable(read_failure_label(&w)->toolTip()));
        QCOMPARE(w.columns(), columns);
        QCOMPARE(counter(w, QStringLiteral("Total Logs")), total);
        QVERIFY(prompts::shown().isEmpty());
        // Back again: the line gives way.
        tvx_test::exec(QStringLiteral("ALTER TABLE dose_logs_away RENAME TO dose_logs"));
        w.refresh();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(read_failure_line(&w).isEmpty());
        QCOMPARE(counter(w, QStringLiteral("Total Logs")), total);
    }

    // More matches than one page: said so, and the rest one page at a time.
    void long_history_is_paged() {
        const int page = HistoryWidget::PAGE_SIZE;
        const qint64 ann = person(QStringLiteral("Ann"));
        insert_logs(ann, compound(QStringLiteral("Alpha")), 1200);
        HistoryWidget w;
        filter_button(w, QStringLiteral("All"))->click();
        QCOMPARE(w.shown_logs().size(), page);
        QCOMPARE(card_count(w), page);
        QCOMPARE(counter(w, QStringLiteral("Total Logs")), QStringLiteral("1200"));
        QCOMPARE(field<QLabel>(&w, "MoreNote")->text(), QStringLiteral("Showing the newest %1 of 1,200").arg(page));
        QVERIFY(field<QPushButton>(&w, "ShowMoreButton")->isVisibleTo(&w));
        QCOMPARE(w.shown_logs().first().value(QStringLiteral("dose_date")).toString(), day(0));
        field<QPushButton>(&w, "ShowMoreButton")->click();
        QCOMPARE(w.shown_logs().size(), 2 * page);
        QCOMPARE(w.shown_logs().last().value(QStringLiteral("dose_date")).toString(), day(1 - 2 * page));
        // A new window starts from one page again; one that fits needs no button.
        filter_button(w, QStringLiteral("30 Days"))->click();
        QCOMPARE(w.shown_logs().size(), 30);
        QVERIFY(!field<QPushButton>(&w, "ShowMoreButton")->isVisibleTo(&w));
    }

    void peptide_choice_follows_the_store() {
        const qint64 ann = person(QStringLiteral("Ann"));
        insert_logs(ann, compound(QStringLiteral("Alpha")), 2);
        insert_logs(ann, compound(QStringLiteral("Beta")), 3);
        HistoryWidget w;
        auto* peptides = field<QComboBox>(&w, "PeptideFilter");
        QCOMPARE(peptides->findText(QStringLiteral("Gamma")), -1);
        peptides->setCurrentIndex(peptides->findText(QStringLiteral("Beta")));
        QCOMPARE(w.shown_logs().size(), 3);

        // A compound added later is offered at the next refresh; the choice stays.
        compound(QStringLiteral("Gamma"));
        w.refresh();
        QVERIFY(peptides->findText(QStringLiteral("Gamma")) >= 0);
        QCOMPARE(peptides->currentText(), QStringLiteral("Beta"));
        QCOMPARE(w.shown_logs().size(), 3);

        // A chosen compound that is gone falls back to every peptide.
        tvx_test::exec(QStringLiteral("DELETE FROM peptides WHERE name = 'Beta'"));
        w.refresh();
        QCOMPARE(peptides->currentText(), rules::ALL_PEPTIDES);
        QCOMPARE(w.shown_logs().size(), 2);
    }

    void unchanged_data_keeps_the_widgets() {
        const qint64 ann = person(QStringLiteral("Ann"));
        insert_logs(ann, compound(QStringLiteral("Alpha")), 20, -1);
        HistoryWidget w;
        w.resize(900, 500);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        const QPointer<PersonHistoryColumn> column = w.columns().first();
        const QPointer<HistoryCard> kept = column->cards().first();
        const QPointer<HistoryCard> edited = column->cards().at(1);
        QScrollBar* bar = field<QScrollArea>(&w, "HistoryScroll")->verticalScrollBar();
        QVERIFY(bar->maximum() > 200);
        bar->setValue(200);
        w.refresh();
        QCOMPARE(column->cards().first(), kept.data());

        // A new log and an edited one: only their cards are built, the reader stays put.
        insert_logs(ann, tvx_test::peptide_id(QStringLiteral("Alpha")), 1);
        tvx_test::exec(QStringLiteral("UPDATE dose_logs SET notes = 'edited' WHERE id = ?"),
                       {edited->log().value(QStringLiteral("id"))});
        w.refresh();
        QCOMPARE(bar->value(), 200);
        QCOMPARE(w.columns().first(), column.data());
        QCOMPARE(column->cards().size(), 21);
        QCOMPARE(column->cards().at(1), kept.data()); // below today's new log
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(edited.isNull());
        QVERIFY(texts(column->cards().at(2)).contains(QStringLiteral("📝 edited")));
    }

    void delete_asks_first() {
        const qint64 ann = person(QStringLiteral("Ann"));
        insert_logs(ann, compound(QStringLiteral("Alpha")), 1);
        HistoryWidget w;
        prompts::set_next_answer(false);
        w.columns().first()->cards().first()->delete_log();
        QCOMPARE(prompts::last_shown().title, QStringLiteral("Delete dose log?"));
        QCOMPARE(card_count(w), 1);
        prompts::set_next_answer(true);
        w.columns().first()->cards().first()->delete_log();
        QCOMPARE(tvx_test::scalar(QStringLiteral("SELECT COUNT(*) FROM dose_logs")).toInt(), 0);
        QCOMPARE(card_count(w), 0);

        // A store failure is reported, and the log stays.
        insert_logs(ann, tvx_test::peptide_id(QStringLiteral("Alpha")), 1);
        w.refresh();
        tvx_test::exec(QStringLiteral(
            "CREATE TRIGGER no_delete BEFORE DELETE ON dose_logs BEGIN SELECT RAISE(ABORT, 'disk says no'); END"));
        prompts::set_next_answer(true);
        w.columns().first()->cards().first()->delete_log();
        QCOMPARE(prompts::last_shown().title, QStringLiteral("Could not delete dose"));
        QVERIFY(prompts::last_shown().text.contains(QStringLiteral("disk says no")));
        QCOMPARE(card_count(w), 1);
    }

    // A refresh asked for while a dialog is open waits, so the card under it lives on.
    void refresh_waits_for_an_open_dialog() {
        const qint64 ann = person(QStringLiteral("Ann"));
        const qint64 alpha = compound(QStringLiteral("Alpha"));
        insert_logs(ann, alpha, 1);
        HistoryWidget w;
        QPointer<HistoryCard> card = w.columns().first()->cards().first();
        bool card_alive = false;
        tvx_test::ModalDriver driver;
        driver.expect<DoseLogDialog>([&](DoseLogDialog* dialog) {
            insert_logs(ann, alpha, 1);
            w.refresh();
            card_alive = !card.isNull() && card_count(w) == 1;
            dialog->reject();
        });
        card->edit_log();
        QVERIFY2(driver.finished(), qPrintable(driver.report()));
        QVERIFY(card_alive);
        QCOMPARE(card_count(w), 2); // the waiting refresh ran once the dialog closed
    }

    // An edit that changes the date moves the card; the vial keeps what it had.
    void edited_date_moves_the_card() {
        const qint64 ann = person(QStringLiteral("Ann"));
        const qint64 alpha = compound(QStringLiteral("Alpha"));
        const qint64 vial = db::add_fridge_vial({{QStringLiteral("peptide_id"), alpha},
                                                 {QStringLiteral("original_strength_mg"), 5.0},
                                                 {QStringLiteral("remaining_mg"), 4.0}});
        insert_logs(ann, alpha, 3, -1);
        tvx_test::exec(QStringLiteral("UPDATE dose_logs SET fridge_vial_id = ?"), {vial});
        HistoryWidget w;
        HistoryCard* oldest = w.columns().first()->cards().last();
        const qint64 id = oldest->log().value(QStringLiteral("id")).toLongLong();
        tvx_test::ModalDriver driver;
        driver.expect<DoseLogDialog>([](DoseLogDialog* dialog) {
            field<QDateEdit>(dialog, "DoseDateEdit")->setDate(TODAY);
            dialog->save();
        });
        oldest->edit_log();
        QVERIFY2(driver.finished(), qPrintable(driver.report()));
        QCOMPARE(w.columns().first()->cards().first()->log().value(QStringLiteral("id")).toLongLong(), id);
        QCOMPARE(w.shown_logs().first().value(QStringLiteral("dose_date")).toString(), day(0));
        QCOMPARE(
            tvx_test::scalar(QStringLiteral("SELECT remaining_mg FROM fridge_vials WHERE id = ?"), {vial}).toDouble(),
            4.0);
    }

    // --- The dose dialog ------------------------------------------------------------

    // A ready-made bottle counts in ml, a mixed vial in mg, as on every other screen.
    void dialog_lists_vials_in_their_own_unit() {
        person(QStringLiteral("Ann"));
        const qint64 water = compound(QStringLiteral("Water"));
        const qint64 alpha = compound(QStringLiteral("Alpha"));
        tvx_test::exec(QStringLiteral("UPDATE peptides SET requires_reconstitution = 0 WHERE id = ?"), {water});
        tvx_test::exec(QStringLiteral("UPDATE peptides SET requires_reconstitution = 1 WHERE id = ?"), {alpha});
        db::add_fridge_vial({{QStringLiteral("peptide_id"), water},
                             {QStringLiteral("original_strength_mg"), 30.0},
                             {QStringLiteral("remaining_mg"), 18.0}});
        db::add_fridge_vial({{QStringLiteral("peptide_id"), alpha},
                             {QStringLiteral("original_strength_mg"), 5.0},
                             {QStringLiteral("remaining_mg"), 4.0}});
        DoseLogDialog dialog;
        auto* vials = field<QComboBox>(&dialog, "VialCombo");
        QStringList texts;
        for (int i = 0; i < vials->count(); ++i)
            texts.append(vials->itemText(i));
        QVERIFY2(texts.contains(QStringLiteral("Water 30 ml  —  remaining 18 ml")), qPrintable(texts.join(" | ")));
        QVERIFY2(texts.contains(QStringLiteral("Alpha 5 mg  —  remaining 4 mg")), qPrintable(texts.join(" | ")));
    }

    void dialog_refuses_bad_syringe_units() {
        person(QStringLiteral("Ann"));
        compound(QStringLiteral("Alpha"));
        DoseLogDialog dialog;
        field<QLineEdit>(&dialog, "DoseAmountEdit")->setText(QStringLiteral("250"));
        for (const QString& bad : {QStringLiteral("ten"), QStringLiteral("-2"), QStringLiteral("inf")}) {
            field<QLineEdit>(&dialog, "SyringeUnitsEdit")->setText(bad);
            dialog.save();
            QCOMPARE(prompts::last_shown().title, QStringLiteral("Invalid syringe units"));
            QCOMPARE(dialog.result(), int(QDialog::Rejected));
        }
        field<QLineEdit>(&dialog, "DoseAmountEdit")->setText(QStringLiteral("inf"));
        dialog.save();
        QCOMPARE(prompts::last_shown().title, QStringLiteral("Missing dose"));
        QCOMPARE(tvx_test::scalar(QStringLiteral("SELECT COUNT(*) FROM dose_logs")).toInt(), 0);

        field<QLineEdit>(&dialog, "DoseAmountEdit")->setText(QStringLiteral("250"));
        field<QLineEdit>(&dialog, "SyringeUnitsEdit")->setText(QStringLiteral("12.5"));
        dialog.save();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(tvx_test::scalar(QStringLiteral("SELECT units_drawn FROM dose_logs")).toDouble(), 12.5);
    }

    void add_draws_from_the_vial_and_edit_does_not() {
        const qint64 ann = person(QStringLiteral("Ann"));
        const qint64 alpha = compound(QStringLiteral("Alpha"));
        compound(QStringLiteral("Beta"));
        const qint64 vial = db::add_fridge_vial({{QStringLiteral("peptide_id"), alpha},
                                                 {QStringLiteral("original_strength_mg"), 5.0},
                                                 {QStringLiteral("remaining_mg"), 5.0}});
        auto remaining = [vial] {
            return tvx_test::scalar(QStringLiteral("SELECT remaining_mg FROM fridge_vials WHERE id = ?"), {vial})
                .toDouble();
        };
        {
            DoseLogDialog dialog;
            auto* peptide = field<QComboBox>(&dialog, "PeptideCombo");
            peptide->setCurrentIndex(peptide->findText(QStringLiteral("Beta")));
            auto* vials = field<QComboBox>(&dialog, "VialCombo");
            vials->setCurrentIndex(vials->findData(vial));
            QCOMPARE(peptide->currentText(), QStringLiteral("Alpha")); // follows the vial
            field<QLineEdit>(&dialog, "DoseAmountEdit")->setText(QStringLiteral("500"));
            dialog.save();
            QCOMPARE(dialog.result(), int(QDialog::Accepted));
        }
        QCOMPARE(remaining(), 4.5);
        const db::Record log = db::get_dose_logs(1).first();
        QCOMPARE(log.value(QStringLiteral("person_id")).toLongLong(), ann);

        DoseLogDialog edit(nullptr, log);
        QCOMPARE(edit.windowTitle(), QStringLiteral("Edit Dose"));
        QCOMPARE(field<QLineEdit>(&edit, "DoseAmountEdit")->text(), QStringLiteral("500"));
        field<QLineEdit>(&edit, "DoseAmountEdit")->setText(QStringLiteral("750"));
        edit.save();
        QCOMPARE(tvx_test::scalar(QStringLiteral("SELECT dose_amount FROM dose_logs")).toDouble(), 750.0);
        QCOMPARE(remaining(), 4.5);
    }

    void edit_keeps_an_archived_vial_and_an_unlisted_unit() {
        const qint64 ann = person(QStringLiteral("Ann"));
        const qint64 alpha = compound(QStringLiteral("Alpha"));
        tvx_test::exec(
            QStringLiteral("INSERT INTO fridge_vials (peptide_id, label, original_strength_mg, remaining_mg, "
                           "is_archived) VALUES (?, 'Spring vial', 5, 0, 1)"),
            {alpha});
        const qint64 vial = tvx_test::scalar(QStringLiteral("SELECT MAX(id) FROM fridge_vials")).toLongLong();
        tvx_test::exec(QStringLiteral("INSERT INTO dose_logs (person_id, peptide_id, fridge_vial_id, dose_amount, "
                                      "dose_unit, dose_date) VALUES (?, ?, ?, 0.5, 'ml', ?)"),
                       {ann, alpha, vial, day(-1)});
        const db::Record log = db::get_dose_log_page({}).logs.first();
        DoseLogDialog dialog(nullptr, log);
        auto* vials = field<QComboBox>(&dialog, "VialCombo");
        QCOMPARE(vials->currentText(), QStringLiteral("Spring vial  —  remaining 0 mg (archived)"));
        // A ready-to-use bottle's entry counts in ml, its own stock unit.
        {
            tvx_test::exec(QStringLiteral("UPDATE peptides SET requires_reconstitution = 0 WHERE id = ?"), {alpha});
            DoseLogDialog bottle(nullptr, db::get_dose_log_page({}).logs.first());
            QCOMPARE(field<QComboBox>(&bottle, "VialCombo")->currentText(),
                     QStringLiteral("Spring vial  —  remaining 0 ml (archived)"));
            tvx_test::exec(QStringLiteral("UPDATE peptides SET requires_reconstitution = 1 WHERE id = ?"), {alpha});
        }
        QCOMPARE(field<QComboBox>(&dialog, "DoseUnitCombo")->currentText(), QStringLiteral("ml"));
        field<QLineEdit>(&dialog, "DoseAmountEdit")->setText(QStringLiteral("0.75"));
        dialog.save();
        const db::Record saved = tvx_test::query(QStringLiteral("SELECT * FROM dose_logs")).first();
        QCOMPARE(saved.value(QStringLiteral("fridge_vial_id")).toLongLong(), vial);
        QCOMPARE(saved.value(QStringLiteral("dose_unit")).toString(), QStringLiteral("ml"));
        QCOMPARE(saved.value(QStringLiteral("dose_amount")).toDouble(), 0.75);

        // Picking "no vial" clears the link.
        DoseLogDialog again(nullptr, db::get_dose_log_page({}).logs.first());
        field<QComboBox>(&again, "VialCombo")->setCurrentIndex(0);
        again.save();
        QVERIFY(tvx_test::scalar(QStringLiteral("SELECT fridge_vial_id FROM dose_logs")).isNull());
    }

    void save_failure_keeps_the_dialog_open() {
        const qint64 ann = person(QStringLiteral("Ann"));
        insert_logs(ann, compound(QStringLiteral("Alpha")), 1);
        tvx_test::exec(QStringLiteral(
            "CREATE TRIGGER no_update BEFORE UPDATE ON dose_logs BEGIN SELECT RAISE(ABORT, 'disk says no'); END"));
        DoseLogDialog dialog(nullptr, db::get_dose_logs(1).first());
        field<QLineEdit>(&dialog, "DoseAmountEdit")->setText(QStringLiteral("300"));
        dialog.save();
        QCOMPARE(prompts::last_shown().title, QStringLiteral("Could not save dose"));
        QVERIFY(prompts::last_shown().text.contains(QStringLiteral("disk says no")));
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QCOMPARE(tvx_test::scalar(QStringLiteral("SELECT dose_amount FROM dose_logs")).toDouble(), 250.0);
    }

    void card_lines_data() {
        QTest::addColumn<db::Record>("log");
        QTest::addColumn<QString>("stock");
        QTest::newRow("vial label") << db::Record{{"fridge_vial_id", 3}, {"vial_label", "Vial A"}}
                                    << QStringLiteral("🧊 Vial A");
        QTest::newRow("vial without label")
            << db::Record{{"fridge_vial_id", 3}, {"peptide_name", "Alpha"}} << QStringLiteral("🧊 Alpha vial");
        QTest::newRow("room temp item") << db::Record{{"room_temp_item_id", 4}, {"room_temp_name", "B12"}}
                                        << QStringLiteral("🌡️ B12");
        QTest::newRow("room temp without name")
            << db::Record{{"room_temp_item_id", 4}} << QStringLiteral("🌡️ Room temp item");
        QTest::newRow("manual") << db::Record{} << QStringLiteral("🧊 Manual log / no vial linked");
    }
    void card_lines() {
        QFETCH(db::Record, log);
        QFETCH(QString, stock);
        QCOMPARE(rules::history_stock_line(log), stock);
        log.insert(QStringLiteral("dose_amount"), 2.5);
        log.insert(QStringLiteral("dose_unit"), QStringLiteral("mg"));
        log.insert(QStringLiteral("units_drawn"), 25);
        log.insert(QStringLiteral("notes"), QStringLiteral("after run"));
        const HistoryCard card(log);
        const QStringList texts = tvx_test::texts(&card);
        QVERIFY(texts.contains(QStringLiteral("💉 2.5 mg  •  25 units")));
        QVERIFY(texts.contains(QStringLiteral("📝 after run")));
    }
};

QTEST_MAIN(TestHistoryScreen)
#include "test_history_screen.moc"
