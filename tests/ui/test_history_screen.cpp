/*
 * Exercises the History screen from its filter rules up to its painted cards and its dose dialog.
 * Each test starts from a reset store, a clock pinned to 09:00 on TODAY and forgotten session
 * choices, fills the store mostly by direct SQL, builds a HistoryWidget or DoseLogDialog and acts
 * on it. Results are read back through the column models, the counter cards, the recorded prompts
 * and the store itself. Three things depend on order: a dialog's handler is registered with
 * ModalDriver before the action that opens it, replaced widgets are flushed before they are
 * counted, and a row is read into the model's window before its log is taken.
 */
#include "support/test_support.h"
#include "support/modal_driver.h"
#include "support/ui_support.h"

#include "clock.h"
#include "rules/history_export.h"
#include "styles.h"
#include "ui/common/card_parts.h"
#include "ui/common/layout_helpers.h"
#include "ui/common/summary_card.h"
#include "ui/common/prompts.h"
#include "ui/common/read_failure.h"
#include "ui/records/history_adherence.h"
#include "ui/records/history_column.h"
#include "ui/records/history_dialog.h"
#include "rules/history_filter.h"
#include "ui/records/history_widget.h"

#include <QAccessible>
#include <QComboBox>
#include <QDateEdit>
#include <QMenu>
#include <QPainter>
#include <QSignalSpy>
#include <QVBoxLayout>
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

// Dates in the tests are mostly offsets from this day, but a few expected texts spell them out,
// such as beta@2026-03-09 and 03/10/26. Moving the day means changing those as well.
const QDate TODAY(2026, 3, 10);

// Gives the ISO date a number of days from TODAY, negative for the past: day(-6) is 2026-03-04.
QString day(int offset) {
    return TODAY.addDays(offset).toString(Qt::ISODate);
}

// Builds a log in memory with just the three fields the filter tests need, so those tests touch no
// store.
db::Record log_row(const QString& peptide, const QString& date, const QString& created) {
    return {{QStringLiteral("peptide_name"), peptide},
            {QStringLiteral("dose_date"), date},
            {QStringLiteral("created_at"), created}};
}

// Reduces each log to peptide@date, so that a wrong order shows up readably in the failure
// message.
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

// OR IGNORE lets a name the store already holds pass without an error. The id is then looked up by
// name, not taken from the insert, so it is right in both cases.
qint64 compound(const QString& name) {
    tvx_test::exec(QStringLiteral("INSERT OR IGNORE INTO peptides (name, category) VALUES (?, 'Repair')"), {name});
    return tvx_test::peptide_id(name);
}

// Adds count logs of 250, the first at first_offset and each next one step days on: 3 logs from -1
// land on days -1, -2 and -3. One transaction covers them all, which keeps 1200 inserts quick. The
// unit and the creation time are left to the table's defaults.
void insert_logs(qint64 person_id, qint64 peptide_id, int count, int first_offset = 0, int step = -1) {
    db::Connection conn;
    db::Transaction tx(conn);
    for (int i = 0; i < count; ++i)
        conn.exec(QStringLiteral("INSERT INTO dose_logs (person_id, peptide_id, dose_amount, dose_date) "
                                 "VALUES (?, ?, 250, ?)"),
                  {person_id, peptide_id, day(first_offset + i * step)});
    tx.commit();
}

// A card replaced by a refresh stays a child of the screen until its deferred delete is delivered.
// Sending those events first keeps old cards from being found beside the new ones.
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

// Matches the visible text, because the object name changes with the selection. A missing button
// ends the whole test program through qFatal, so callers need no null check.
QPushButton* filter_button(HistoryWidget& w, const QString& text) {
    for (QPushButton* button : w.findChildren<QPushButton*>()) {
        if (button->text() == text)
            return button;
    }
    qFatal("no button");
}

// How many logs the lists hold rows for (every one of them, read or not).
int row_count(HistoryWidget& w) {
    int n = 0;
    // Columns hidden by the person filter are counted too, so tests that choose one person ask
    // that column's model instead.
    for (PersonHistoryColumn* column : w.columns())
        n += column->model()->rowCount();
    return n;
}

HistoryListView* list(HistoryWidget& w, int column = 0) {
    return w.columns().at(column)->list();
}

// The log of a row, read into the window first.
db::Record log_at(HistoryWidget& w, int row, int column = 0) {
    HistoryListModel* model = w.columns().at(column)->model();
    // The model holds only a window of the rows, and log_at gives null outside it, so the row is
    // brought in first. The log is returned as a copy, which stays valid when the window moves on.
    model->ensure_rows(row, row);
    const db::Record* log = model->log_at(row);
    return log ? *log : db::Record();
}

// Gives an empty string when the row has no log.
QString date_at(HistoryWidget& w, int row, int column = 0) {
    return log_at(w, row, column).value(QStringLiteral("dose_date")).toString();
}

// The program's theme for one test.
struct Theme {
    // Taken by the member initialiser, which runs before the constructor body replaces the style
    // sheet. The destructor puts it back even when a failed check leaves the test early.
    QString before = qApp->styleSheet();
    Theme() { qApp->setStyleSheet(application_style_sheet()); }
    ~Theme() { qApp->setStyleSheet(before); }
};

// A card of widgets as History showed each log before its lists were painted:
// the reference the painted card must match pixel for pixel.
QFrame* widget_card(const db::Record& log, QWidget* parent) {
    // Takes its texts from the delegate's own card_texts, so a mismatch points at the painting and
    // not at the wording. The order of labels, spacings and buttons here is the layout that the
    // delegate has to reproduce.
    auto* card = new QFrame(parent);
    auto* layout = card_layout(card, QStringLiteral("HistoryCard"), 165, 8);
    const QStringList lines = HistoryCardDelegate::card_texts(log);
    layout->addWidget(text_label(lines.at(0), QStringLiteral("SectionTitle"), card));
    layout->addWidget(text_label(lines.at(1), QStringLiteral("MutedText"), card, false));
    layout->addWidget(text_label(lines.at(2), QStringLiteral("CardTitle"), card, false));
    layout->addWidget(text_label(lines.at(3), QStringLiteral("MutedText"), card));
    // The fifth line is there only for a log that has one, as with notes, so a card without it has
    // four labels.
    if (lines.size() > 4)
        layout->addWidget(text_label(lines.at(4), QStringLiteral("MutedText"), card));
    // Takes up the spare height, so the buttons sit at the bottom when the card is taller than its
    // text.
    layout->addStretch(1);
    auto* row = new QHBoxLayout();
    row->setSpacing(8);
    row->addStretch(1);
    row->addWidget(card_button(QStringLiteral("✏️ Edit"), QStringLiteral("EditButton"), card));
    row->addWidget(card_button(QStringLiteral("🗑️ Delete"), QStringLiteral("DeleteButton"), card));
    layout->addLayout(row);
    return card;
}

// The centre of a row's Edit or Delete button on the list's viewport.
QPoint button_centre(HistoryListView* view, int row, HistoryCardDelegate::Button which) {
    // The position is worked out from the delegate's own geometry, in viewport coordinates. The
    // row must already be read, since the height of its card depends on its log.
    const QModelIndex index = view->model()->index(row, 0);
    const QRect item = view->visualRect(index);
    const db::Record* log = view->history_model()->log_at(row);
    if (!log)
        qFatal("row %d not read", row);
    // A row's rectangle includes the gap below the card. It is cut off so that card_at gets the
    // same frame the card is painted in.
    const HistoryCardDelegate::Card card =
        view->card_delegate()->card_at(*log, item.adjusted(0, 0, 0, -HistoryCardDelegate::GAP));
    return (which == HistoryCardDelegate::Button::edit ? card.edit : card.remove).center();
}

// Acts on the first card the way the user chose: its button, its key or its menu.
void act_on_first(HistoryWidget& w, const QString& how, bool edit) {
    // An action that opens a dialog returns only once the dialog is closed, so callers prepare the
    // driver or the scripted answer first. A failed check in here leaves just this helper, and the
    // calling test goes on to its own checks.
    HistoryListView* view = list(w);
    // The keys act on the current row, so it is set before the way of acting is chosen.
    view->setCurrentIndex(view->model()->index(0, 0));
    if (how == QLatin1String("button")) {
        const QPoint at =
            button_centre(view, 0, edit ? HistoryCardDelegate::Button::edit : HistoryCardDelegate::Button::remove);
        // Moves the pointer there before the click, as a real user would, so the list sees the
        // pointer over the button first.
        QTest::mouseMove(view->viewport(), at);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
    } else if (how == QLatin1String("key")) {
        QTest::keyClick(view, edit ? Qt::Key_Return : Qt::Key_Delete);
    } else {
        // The menu is run by triggering its actions and is never opened, so nothing blocks. The
        // pointer deletes it at the end of the block, which also takes it off its parent view.
        std::unique_ptr<QMenu> menu(view->row_menu(view->model()->index(0, 0), view));
        QVERIFY(menu);
        // The order counts, since the next line picks by position: Edit first, Delete second.
        QCOMPARE(menu->actions().size(), 2);
        menu->actions().at(edit ? 0 : 1)->trigger();
    }
}

} // namespace

class TestHistoryScreen : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { tvx_test::init_test_environment(); }
    // Runs before each test and each data row.
    void init() {
        tvx_test::reset_database();
        tvx::pin_clock(QDateTime(TODAY, QTime(9, 0)));
        // The filters outlive a HistoryWidget within the session, so without this a test would
        // start with the person, range or words an earlier one chose.
        HistoryWidget::forget_session_choices();
        prompts::clear_shown();
    }

    // --- Filtering and sorting --------------------------------------------------

    void date_windows_data() {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("date");
        QTest::addColumn<bool>("kept");
        // Today is one of the seven days, so the window runs from 2026-03-04 to 2026-03-10 and
        // day(-7) is the first one outside.
        QTest::newRow("7 days keeps six days ago") << "7" << day(-6) << true;
        QTest::newRow("7 days drops seven days ago") << "7" << day(-7) << false;
        // Counted the same way: day(-29) is 2026-02-09, the first of thirty days that end today.
        QTest::newRow("30 days keeps 29 days ago") << "30" << day(-29) << true;
        QTest::newRow("30 days drops 30 days ago") << "30" << day(-30) << false;
        QTest::newRow("today keeps today") << "today" << day(0) << true;
        QTest::newRow("today drops yesterday") << "today" << day(-1) << false;
        // A window ends today, so a log dated ahead is left out of it and appears only under all.
        QTest::newRow("tomorrow not in 30 days") << "30" << day(1) << false;
        QTest::newRow("tomorrow under all") << "all" << day(1) << true;
        // Read as a date this one would fall inside the thirty days. It is not in ISO form, so it
        // cannot be placed in a window and is dropped from it.
        QTest::newRow("unreadable date dropped in a window") << "30"
                                                             << "03/05/2026" << false;
        QTest::newRow("unreadable date kept under all") << "all"
                                                        << "03/05/2026" << true;
    }
    void date_windows() {
        QFETCH(QString, mode);
        QFETCH(QString, date);
        QFETCH(bool, kept);
        // With a single log and no limit on the peptide, the size of the result is the answer for
        // that date alone.
        const db::Records kept_logs = rules::filter_logs({log_row(QStringLiteral("A"), date, QString())}, mode,
                                                         rules::ALL_PEPTIDES, rules::SORT_OPTIONS.first(), TODAY);
        QCOMPARE(kept_logs.size(), kept ? 1 : 0);
    }

    // The four logs go in as Alpha 6th, beta 9th, Alpha 8th and beta 7th, which is none of the
    // expected orders, so a sort that did nothing fails every row.
    void sort_orders_data() {
        QTest::addColumn<QString>("sort");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("newest first") << "Newest First"
                                      << QStringList{"beta@2026-03-09", "Alpha@2026-03-08", "beta@2026-03-07",
                                                     "Alpha@2026-03-06"};
        QTest::newRow("oldest first") << "Oldest First"
                                      << QStringList{"Alpha@2026-03-06", "beta@2026-03-07", "Alpha@2026-03-08",
                                                     "beta@2026-03-09"};
        // Within one peptide the older dose comes first here, while Z-A puts the newer one first.
        // For these logs the two orders are exact mirrors.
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
        // Ann has days 0 to -2 and Bob days 0 to -4, so today counts 2 and the thirty days count 3
        // + 5 = 8. The two from day -40 on raise only the total, to 10.
        insert_logs(ann, alpha, 3);
        insert_logs(bob, alpha, 5);
        insert_logs(bob, alpha, 2, -40); // outside the 30 days
        HistoryWidget w;
        // The selected filter is marked by its object name. Thirty days is the choice a session
        // starts with.
        QCOMPARE(filter_button(w, QStringLiteral("30 Days"))->objectName(), QStringLiteral("SelectedToggle"));
        QCOMPARE(counter(w, QStringLiteral("Today")), QStringLiteral("2"));
        QCOMPARE(counter(w, QStringLiteral("Showing")), QStringLiteral("8"));
        // The whole history is counted once the first frame is out.
        QCOMPARE(counter(w, QStringLiteral("Total Logs")), QStringLiteral("…"));
        // Has to come after the check for the dots. Reading a counter delivers only deferred
        // deletes, so the count cannot arrive before this waiting check lets the event loop run.
        QTRY_COMPARE(counter(w, QStringLiteral("Total Logs")), QStringLiteral("10"));
        QCOMPARE(counter(w, QStringLiteral("Ann / Bob")), QStringLiteral("3 / 5"));
        QCOMPARE(w.columns().size(), 2);
        QVERIFY(texts(w.columns().at(0)).contains(QStringLiteral("3 history entries")));
        QCOMPARE(row_count(w), 8);

        filter_button(w, QStringLiteral("Today"))->click();
        QCOMPARE(w.filter_mode(), QStringLiteral("today"));
        QCOMPARE(filter_button(w, QStringLiteral("Today"))->objectName(), QStringLiteral("SelectedToggle"));
        // A filter that is no longer selected goes back to an empty object name.
        QVERIFY(filter_button(w, QStringLiteral("30 Days"))->objectName().isEmpty());
        QCOMPARE(counter(w, QStringLiteral("Ann / Bob")), QStringLiteral("1 / 1"));
        // One log left for Ann, and the line switches to the singular.
        QVERIFY(texts(w.columns().at(0)).contains(QStringLiteral("1 history entry")));
    }

    void person_without_logs_and_no_profiles() {
        {
            // The inner block destroys this screen before the first profile is added, so the
            // second one starts on its own.
            HistoryWidget w;
            QCOMPARE(counters(w).size(), 3);
            QVERIFY(w.columns().isEmpty());
        }
        person(QStringLiteral("Ann"));
        HistoryWidget w;
        // With a first profile there is one counter more than without any.
        QCOMPARE(counters(w).size(), 4);
        // The local name hides the helper of the same name already within its own initialiser,
        // hence the full tvx_test::texts. value(0) gives null instead of asserting when there is
        // no column.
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
    // Runs once with no column and once with one, since both screens must show the failure line
    // and keep the figures they had.
    void failed_read_is_shown_in_place() {
        QFETCH(bool, with_profile);
        if (with_profile)
            insert_logs(person(QStringLiteral("Ann")), compound(QStringLiteral("BPC-157")), 1);
        const QString total = with_profile ? QStringLiteral("1") : QStringLiteral("0");
        HistoryWidget w;
        const QList<PersonHistoryColumn*> columns = w.columns();
        QCOMPARE(columns.size(), with_profile ? 1 : 0);
        // Waits for the total to arrive before the table goes away. Otherwise the later comparison
        // could meet the dots that stand in for a count still to come.
        QTRY_COMPARE(counter(w, QStringLiteral("Total Logs")), total);
        // Renaming the table makes the next read fail with a genuine database error that names
        // dose_logs, which the tooltip has to pass on.
        tvx_test::exec(QStringLiteral("ALTER TABLE dose_logs RENAME TO dose_logs_away"));
        w.refresh();
        QCOMPARE(read_failure_line(&w), READ_FAILURE_TEXT);
        QVERIFY2(read_failure_label(&w)->toolTip().contains(QStringLiteral("dose_logs")),
                 qPrintable(read_failure_label(&w)->toolTip()));
        // Compares pointers, so a column that was torn down and rebuilt fails even when it looks
        // the same.
        QCOMPARE(w.columns(), columns);
        QCOMPARE(row_count(w), with_profile ? 1 : 0);
        QCOMPARE(counter(w, QStringLiteral("Total Logs")), total);
        QVERIFY(prompts::shown().isEmpty());
        // Back again: the line gives way.
        tvx_test::exec(QStringLiteral("ALTER TABLE dose_logs_away RENAME TO dose_logs"));
        w.refresh();
        // The line that was taken away may still be waiting for its deferred delete. It is flushed
        // so that the search below does not find it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(read_failure_line(&w).isEmpty());
        // The count may be on its way again after the refresh, so this waits as well.
        QTRY_COMPARE(counter(w, QStringLiteral("Total Logs")), total);
    }

    // Every log of the window is a row to scroll to; only a window of them is held.
    void long_history_reaches_every_log() {
        // The logs run one a day from today back to day(-1199), so a row's number is also its age
        // in days.
        const qint64 ann = person(QStringLiteral("Ann"));
        insert_logs(ann, compound(QStringLiteral("Alpha")), 1200);
        HistoryWidget w;
        w.resize(1000, 800);
        w.show();
        // The view lays out its rows and decides what to read by what is on show, so the window
        // must really be up.
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        filter_button(w, QStringLiteral("All"))->click();
        QCOMPARE(counter(w, QStringLiteral("Total Logs")), QStringLiteral("1200"));
        QCOMPARE(counter(w, QStringLiteral("Showing")), QStringLiteral("1200"));
        QCOMPARE(row_count(w), 1200);
        QVERIFY(w.findChild<QPushButton*>(QStringLiteral("ShowMoreButton")) == nullptr);
        HistoryListView* view = list(w);
        QCOMPARE(date_at(w, 0), day(0));
        view->scrollToBottom();
        // Lets the scroll take effect, so the view reads the rows it has arrived at.
        QCoreApplication::processEvents();
        const auto [first, last] = view->rows_on_show();
        QCOMPARE(last, 1199);
        // Asks the model directly and not through the log_at helper, which would read the row
        // itself and hide a view that had not.
        QVERIFY(view->history_model()->log_at(last)); // read as the view came to it
        QCOMPARE(view->history_model()->log_at(last)->value(QStringLiteral("dose_date")).toString(), day(-1199));
        QVERIFY(view->history_model()->window_size() <= HistoryListModel::MAX_ROWS);
        // At the end of the list the window has left row 0, so the early rows were let go and not
        // merely added to.
        QVERIFY(view->history_model()->window_first() > 0);
        QVERIFY(first <= last);
    }

    void peptide_choice_follows_the_store() {
        const qint64 ann = person(QStringLiteral("Ann"));
        insert_logs(ann, compound(QStringLiteral("Alpha")), 2);
        insert_logs(ann, compound(QStringLiteral("Beta")), 3);
        HistoryWidget w;
        auto* peptides = field<QComboBox>(&w, "PeptideFilter");
        // Establishes that Gamma is not on offer yet, so finding it later shows that the refresh
        // brought it in.
        QCOMPARE(peptides->findText(QStringLiteral("Gamma")), -1);
        peptides->setCurrentIndex(peptides->findText(QStringLiteral("Beta")));
        // Choosing a peptide filters at once: 3 is Beta's logs without Alpha's 2.
        QCOMPARE(row_count(w), 3);

        // A compound added later is offered at the next refresh; the choice stays.
        compound(QStringLiteral("Gamma"));
        w.refresh();
        QVERIFY(peptides->findText(QStringLiteral("Gamma")) >= 0);
        QCOMPARE(peptides->currentText(), QStringLiteral("Beta"));
        QCOMPARE(row_count(w), 3);

        // A chosen compound that is gone falls back to every peptide.
        tvx_test::exec(QStringLiteral("DELETE FROM peptides WHERE name = 'Beta'"));
        w.refresh();
        QCOMPARE(peptides->currentText(), rules::ALL_PEPTIDES);
        // Under every peptide only Alpha's 2 remain, so the logs of the deleted compound are no
        // longer listed either.
        QCOMPARE(row_count(w), 2);
    }

    // Each column's adherence panel counts its own person's schedule, after
    // the lists are on screen, and follows a refresh once more was logged.
    void each_column_shows_its_own_adherence() {
        // Both have the same daily schedule from day -4 on and differ in their next dose date and
        // in whether the doses were logged. A panel that read the other person's data would show
        // the opposite figure.
        const qint64 ann = person(QStringLiteral("Ann"));
        const qint64 bob = person(QStringLiteral("Bob"));
        const qint64 alpha = compound(QStringLiteral("Alpha"));
        QHash<qint64, qint64> schedule;
        for (const qint64 who : {ann, bob}) {
            tvx_test::exec(QStringLiteral("INSERT INTO schedules (person_id, peptide_id, dose_amount, dose_unit, "
                                          "frequency_days, next_dose_date, dose_time, cycle_start_date, is_active) "
                                          "VALUES (?, ?, 250, 'mcg', 1, ?, '', ?, 1)"),
                           {who, alpha, day(who == ann ? 0 : -4), day(-4)});
            // The highest id belongs to the schedule just inserted.
            schedule[who] = tvx_test::scalar(QStringLiteral("SELECT MAX(id) FROM schedules")).toLongLong();
        }
        auto log_days = [&](qint64 who) {
            // Four logs, for days -4 to -1. Today stays unlogged, and the expected 100% shows that
            // this does not count against the person yet.
            for (int offset = -4; offset <= -1; ++offset)
                tvx_test::exec(QStringLiteral("INSERT INTO dose_logs (person_id, peptide_id, dose_amount, dose_date, "
                                              "schedule_id) VALUES (?, ?, 250, ?, ?)"),
                               {who, alpha, day(offset), schedule.value(who)});
        };
        log_days(ann);

        HistoryWidget w;
        w.resize(1100, 800);
        w.show();
        QCOMPARE(w.columns().size(), 2);
        AdherencePanel* ann_panel = w.columns().at(0)->adherence();
        AdherencePanel* bob_panel = w.columns().at(1)->adherence();
        // The panels are filled after the lists, so the text needs the event loop to run and
        // cannot be compared straight away.
        QTRY_VERIFY(ann_panel->summary_text().contains(QStringLiteral("100% taken")));
        // Bob's doses are due since then (his next dose date stayed there).
        QTRY_VERIFY(bob_panel->summary_text().contains(QStringLiteral("0% taken")));
        // "100% taken" also contains "0% taken", so the check above would accept it. This one
        // rules it out.
        QVERIFY(!bob_panel->summary_text().contains(QStringLiteral("100%")));

        log_days(bob);
        // The logs were written behind the screen's back, so it has to be told to read again.
        w.refresh();
        QTRY_VERIFY(bob_panel->summary_text().contains(QStringLiteral("100% taken")));
    }

    // The person, range and words hold over refreshes and for the next screen
    // of the session; one person chosen hides the other columns.
    void filters_hold_for_the_session() {
        const qint64 ann = person(QStringLiteral("Ann"));
        const qint64 bob = person(QStringLiteral("Bob"));
        const qint64 alpha = compound(QStringLiteral("Alpha"));
        // Ten logs each, for days 0 to -9. The note goes on day -2 of both people, so each has
        // exactly one log that the words can find.
        insert_logs(ann, alpha, 10);
        insert_logs(bob, alpha, 10);
        tvx_test::exec(QStringLiteral("UPDATE dose_logs SET notes = 'Crème left' WHERE dose_date = ?"), {day(-2)});
        {
            HistoryWidget w;
            auto* people = field<QComboBox>(&w, "PersonFilter");
            QCOMPARE(people->currentText(), rules::EVERYONE);
            people->setCurrentIndex(people->findText(QStringLiteral("Bob")));
            // Ann's column stays in the list and is only hidden, so Bob's keeps index 1.
            // isVisibleTo is used because the screen itself has not been shown yet.
            QVERIFY(!w.columns().at(0)->isVisibleTo(&w));
            QVERIFY(w.columns().at(1)->isVisibleTo(&w));
            QCOMPARE(counter(w, QStringLiteral("Showing")), QStringLiteral("10"));
            // "📅 Range" opens the dates on the window chosen so far.
            w.show();
            // From here on plain isVisible is used, which is true only once the window itself is
            // on screen.
            QVERIFY(!field<QDateEdit>(&w, "HistoryFrom")->isVisible());
            field<QPushButton>(&w, "RangeButton")->click();
            QCOMPARE(w.filter_mode(), rules::CUSTOM_FILTER_MODE);
            QVERIFY(field<QDateEdit>(&w, "HistoryFrom")->isVisible());
            QVERIFY(field<QDateEdit>(&w, "HistoryTo")->isVisible());
            // Both ends belong to the range, so -5 to -1 gives 5 rows.
            w.set_date_range(TODAY.addDays(-5), TODAY.addDays(-1));
            QCOMPARE(w.filter_mode(), rules::CUSTOM_FILTER_MODE);
            // The chosen button carries the name SelectedToggle in place of its own, so it can no
            // longer be found as RangeButton.
            QCOMPARE(field<QPushButton>(&w, "SelectedToggle")->text(), QStringLiteral("📅 Range"));
            QCOMPARE(w.columns().at(1)->model()->rowCount(), 5);
            // Finds "Crème" although the case and the accent both differ. The filter is applied as
            // the text is set, so no wait is needed.
            field<QLineEdit>(&w, "HistorySearch")->setText(QStringLiteral("CREME"));
            QCOMPARE(w.columns().at(1)->model()->rowCount(), 1);
            w.refresh();
            QCOMPARE(w.columns().at(1)->model()->rowCount(), 1);
        }
        // The first screen is gone by now, so what this one shows can only come from the choices
        // kept for the session.
        HistoryWidget again;
        QCOMPARE(field<QComboBox>(&again, "PersonFilter")->currentText(), QStringLiteral("Bob"));
        QCOMPARE(field<QLineEdit>(&again, "HistorySearch")->text(), QStringLiteral("CREME"));
        QCOMPARE(field<QDateEdit>(&again, "HistoryFrom")->date(), TODAY.addDays(-5));
        QCOMPARE(field<QDateEdit>(&again, "HistoryTo")->date(), TODAY.addDays(-1));
        QCOMPARE(again.columns().at(1)->model()->rowCount(), 1);
        // Column 1 is Bob, and the remaining row is his log with the note.
        QCOMPARE(date_at(again, 0, 1), day(-2));
        // Words nothing holds: the column says so.
        field<QLineEdit>(&again, "HistorySearch")->setText(QStringLiteral("nowhere"));
        QVERIFY(texts(again.columns().at(1)).contains(QStringLiteral("No history for this filter.")));
        // A range whose first day comes after its last is the same range.
        field<QDateEdit>(&again, "HistoryFrom")->setDate(TODAY);
        // The last day was the 9th and the first has just been set to the 10th. Whichever way the
        // screen sorts this out, the fields must not end up in reverse order.
        QVERIFY(field<QDateEdit>(&again, "HistoryTo")->date() >= field<QDateEdit>(&again, "HistoryFrom")->date());
    }

    // A refresh with nothing new touches no row and keeps the list where it
    // was; a new log and an edited one change just their rows.
    void unchanged_data_keeps_the_rows() {
        const qint64 ann = person(QStringLiteral("Ann"));
        // Starts at yesterday and leaves today free, so the log added later sorts to the very top.
        insert_logs(ann, compound(QStringLiteral("Alpha")), 20, -1);
        HistoryWidget w;
        w.resize(900, 900);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        HistoryListView* view = list(w);
        // A QPointer turns null if its column is deleted, so the comparison further down also
        // catches a column that was replaced.
        const QPointer<PersonHistoryColumn> column = w.columns().first();
        QSignalSpy reset(view->model(), &QAbstractItemModel::modelReset);
        QSignalSpy changed(view->model(), &QAbstractItemModel::dataChanged);
        QSignalSpy inserted(view->model(), &QAbstractItemModel::rowsInserted);
        QScrollBar* bar = view->verticalScrollBar();
        // Makes sure there is room to scroll. A shorter list would hold the bar below 200 and make
        // the later position checks meaningless.
        QVERIFY(bar->maximum() > 200);
        bar->setValue(200);
        // Scrolling may make the model read rows and announce them, so the spy starts again from
        // zero before the refreshes under test.
        changed.clear();
        // Only the number of widgets is compared later. It would rise if a refresh that changed
        // nothing added children to the screen.
        const QList<QPointer<QWidget>> before = [&] {
            QList<QPointer<QWidget>> all;
            for (QWidget* child : w.findChildren<QWidget*>())
                all << child;
            return all;
        }();
        // Two refreshes, one with the store untouched and one after a write that changes no log.
        // Neither may emit a signal from the model.
        w.refresh();
        tvx_test::exec(QStringLiteral("UPDATE people SET name = name")); // the store moves, the logs do not
        w.refresh();
        QCOMPARE(reset.size() + changed.size() + inserted.size(), 0);
        QCOMPARE(bar->value(), 200);
        QCOMPARE(w.findChildren<QWidget*>().size(), before.size());

        // Row 1 is the log of day -2. Once today's log goes in at row 0 it becomes row 2, where
        // the change is expected.
        const qint64 edited = log_at(w, 1).value(QStringLiteral("id")).toLongLong();
        insert_logs(ann, tvx_test::peptide_id(QStringLiteral("Alpha")), 1);
        tvx_test::exec(QStringLiteral("UPDATE dose_logs SET notes = 'edited' WHERE id = ?"), {edited});
        w.refresh();
        // The new row went in above the visible part, and the position must not jump because of
        // it.
        QCOMPARE(bar->value(), 200);
        QCOMPARE(w.columns().first(), column.data());
        QCOMPARE(reset.size(), 0);
        QCOMPARE(inserted.size(), 1);
        // The arguments of rowsInserted are the parent, the first row and the last row, so index 1
        // is where the insertion began.
        QCOMPARE(inserted.first().at(1).toInt(), 0); // today's new log, at the top
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed.first().at(0).toModelIndex().row(), 2); // the edited one, below it
        // 20 logs and the new one.
        QCOMPARE(view->model()->rowCount(), 21);
        QVERIFY(texts(column).contains(QStringLiteral("📝 edited")));
    }

    // Edit and Delete from the card's buttons, the keys and the context menu.
    void card_actions_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("buttons") << "button";
        QTest::newRow("keys") << "key";
        QTest::newRow("context menu") << "menu";
    }
    // Each way of acting goes through the same sequence: edit and cancel, delete and refuse,
    // delete and confirm.
    void card_actions() {
        QFETCH(QString, how);
        const qint64 ann = person(QStringLiteral("Ann"));
        insert_logs(ann, compound(QStringLiteral("Alpha")), 2);
        HistoryWidget w;
        w.resize(900, 900);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // Row 0 is today's log, the newer of the two. Its id is kept to prove at the end that
        // exactly this one was deleted.
        const qint64 first = log_at(w, 0).value(QStringLiteral("id")).toLongLong();

        // Edit opens the form on that log.
        qint64 edited = 0;
        tvx_test::ModalDriver driver;
        // Registered before the action, because the dialog blocks until this handler closes it. It
        // rejects, so nothing is saved and both logs are there for the deletes.
        driver.expect<DoseLogDialog>([&](DoseLogDialog* dialog) {
            edited = dialog->is_edit() ? first : -1;
            QCOMPARE(field<QLineEdit>(dialog, "DoseAmountEdit")->text(), QStringLiteral("250"));
            dialog->reject();
        });
        act_on_first(w, how, true);
        // Also fails when the dialog never opened, which the handler's own checks could not
        // notice.
        QVERIFY2(driver.finished(), qPrintable(driver.report()));
        QCOMPARE(edited, first);

        // Delete asks first; No keeps the log, Yes deletes that one.
        prompts::clear_shown();
        prompts::set_next_answer(false);
        act_on_first(w, how, false);
        QCOMPARE(prompts::last_shown().title, QStringLiteral("Delete dose log?"));
        QCOMPARE(row_count(w), 2);
        prompts::set_next_answer(true);
        act_on_first(w, how, false);
        QCOMPARE(row_count(w), 1);
        // The row count alone would accept the deletion of the other log, so the store is asked
        // for this id.
        QCOMPARE(tvx_test::scalar(QStringLiteral("SELECT COUNT(*) FROM dose_logs WHERE id = ?"), {first}).toInt(), 0);
    }

    void delete_failure_is_reported() {
        const qint64 ann = person(QStringLiteral("Ann"));
        insert_logs(ann, compound(QStringLiteral("Alpha")), 1);
        HistoryWidget w;
        // SQLite aborts the delete with this message, which has to reach the user unchanged.
        tvx_test::exec(QStringLiteral(
            "CREATE TRIGGER no_delete BEFORE DELETE ON dose_logs BEGIN SELECT RAISE(ABORT, 'disk says no'); END"));
        prompts::set_next_answer(true);
        // The screen is not shown here. The key event goes straight to the list, so the key path
        // works without a window.
        act_on_first(w, QStringLiteral("key"), false);
        QCOMPARE(prompts::last_shown().title, QStringLiteral("Could not delete dose"));
        QVERIFY(prompts::last_shown().text.contains(QStringLiteral("disk says no")));
        QCOMPARE(row_count(w), 1);
    }

    // A refresh asked for while a dialog is open waits, so the list under it stays.
    void refresh_waits_for_an_open_dialog() {
        const qint64 ann = person(QStringLiteral("Ann"));
        const qint64 alpha = compound(QStringLiteral("Alpha"));
        insert_logs(ann, alpha, 1);
        HistoryWidget w;
        QPointer<HistoryListView> view = list(w);
        // Starts as false, so the test also fails when the handler never runs.
        bool unchanged = false;
        tvx_test::ModalDriver driver;
        driver.expect<DoseLogDialog>([&](DoseLogDialog* dialog) {
            insert_logs(ann, alpha, 1);
            w.refresh();
            // Checked while the dialog is still open: the store already holds two logs, but the
            // list must be the same object with its one row.
            unchanged = !view.isNull() && row_count(w) == 1;
            dialog->reject();
        });
        act_on_first(w, QStringLiteral("key"), true);
        QVERIFY2(driver.finished(), qPrintable(driver.report()));
        QVERIFY(unchanged);
        QCOMPARE(row_count(w), 2); // the waiting refresh ran once the dialog closed
    }

    // An edit that changes the date moves the row; the vial keeps what it had.
    void edited_date_moves_the_card() {
        const qint64 ann = person(QStringLiteral("Ann"));
        const qint64 alpha = compound(QStringLiteral("Alpha"));
        const qint64 vial = db::add_fridge_vial({{QStringLiteral("peptide_id"), alpha},
                                                 {QStringLiteral("original_strength_mg"), 5.0},
                                                 {QStringLiteral("remaining_mg"), 4.0}});
        insert_logs(ann, alpha, 3, -1);
        tvx_test::exec(QStringLiteral("UPDATE dose_logs SET fridge_vial_id = ?"), {vial});
        HistoryWidget w;
        // The id is noted before the edit, since the row number is just what changes.
        const qint64 id = log_at(w, 2).value(QStringLiteral("id")).toLongLong();
        tvx_test::ModalDriver driver;
        driver.expect<DoseLogDialog>([](DoseLogDialog* dialog) {
            field<QDateEdit>(dialog, "DoseDateEdit")->setDate(TODAY);
            dialog->save();
        });
        HistoryListView* view = list(w);
        view->setCurrentIndex(view->model()->index(2, 0));
        // The keypad's Enter, which has to open the editor just as Return does.
        QTest::keyClick(view, Qt::Key_Enter);
        QVERIFY2(driver.finished(), qPrintable(driver.report()));
        QCOMPARE(log_at(w, 0).value(QStringLiteral("id")).toLongLong(), id);
        QCOMPARE(date_at(w, 0), day(0));
        QCOMPARE(
            tvx_test::scalar(QStringLiteral("SELECT remaining_mg FROM fridge_vials WHERE id = ?"), {vial}).toDouble(),
            4.0);
    }

    // Each card tells assistive technology its date, compound, dose and person.
    void cards_have_accessible_names() {
        const qint64 ann = person(QStringLiteral("Ann"));
        insert_logs(ann, compound(QStringLiteral("Alpha")), 2);
        HistoryWidget w;
        w.resize(900, 900);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        HistoryListView* view = list(w);
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(view);
        QVERIFY(face);
        // Qt may present the list as a table or as plain children, so the first card is reached by
        // whichever of the two is offered.
        QAccessibleInterface* table = face->tableInterface() ? face : nullptr;
        QVERIFY(face->childCount() >= 2);
        QAccessibleInterface* first = table ? face->tableInterface()->cellAt(0, 0) : face->child(0);
        QVERIFY(first);
        // The log was inserted without a unit, so mcg here comes from the default.
        QCOMPARE(first->text(QAccessible::Name), QStringLiteral("03/10/26, Alpha, 250 mcg, Ann"));
    }

    // The painted card is today's card of widgets, pixel for pixel, plain and
    // under the pointer.
    void card_paints_as_the_card_of_widgets_data() {
        // Each row gives a log, whether the pointer is over it and a card width. Between them they
        // cover a card with and without notes, a wrapped title, the three kinds of stock line and
        // both hover states.
        QTest::addColumn<db::Record>("log");
        QTest::addColumn<bool>("hovered");
        QTest::addColumn<int>("width");
        const db::Record vial{{"id", 1},
                              {"peptide_name", "BPC-157"},
                              {"category", "Healing / Repair"},
                              {"dose_date", "2026-03-09"},
                              {"dose_amount", 250.0},
                              {"dose_unit", "mcg"},
                              {"units_drawn", 12.5},
                              {"fridge_vial_id", 3},
                              {"vial_label", "Spring lot"},
                              {"notes", "Left abdomen after the morning run, a little sore in the evening and fine "
                                        "the next day"}};
        const db::Record room{{"id", 2},
                              {"peptide_name", "Vitamin B12 with a long compound name that wraps"},
                              {"category", "Energy / Wellness"},
                              {"dose_date", "2026-03-10"},
                              {"dose_amount", 0.5},
                              {"dose_unit", "ml"},
                              {"room_temp_item_id", 4},
                              {"room_temp_name", "B12 bottle"}};
        const db::Record manual{{"id", 3},
                                {"peptide_name", "TB-500"},
                                {"category", "Repair"},
                                {"dose_date", "2026-02-01"},
                                {"dose_amount", 2.0},
                                {"dose_unit", "mg"}};
        QTest::newRow("vial, units and wrapped notes") << vial << false << 320;
        QTest::newRow("room temperature, wrapped title, hovered") << room << true << 300;
        QTest::newRow("manual log, wide") << manual << false << 520;
        QTest::newRow("manual log, hovered") << manual << true << 360;
    }
    void card_paints_as_the_card_of_widgets() {
        QFETCH(db::Record, log);
        QFETCH(bool, hovered);
        QFETCH(int, width);
        // Set before any widget is made, since the style sheet decides fonts, margins and
        // therefore heights.
        const Theme theme;
        // A screen has a column, and with it a list and a delegate, only when there is a person.
        person(QStringLiteral("Ann"));
        HistoryWidget w;
        HistoryCardDelegate* delegate = list(w)->card_delegate();
        // A child of the same screen, so both cards take their style and palette from one place.
        QFrame* reference = widget_card(log, &w);
        // Switches on the hover look by attribute, which spares the test from moving a real
        // pointer.
        reference->setAttribute(Qt::WA_UnderMouse, hovered);
        // The style sheet's fonts must be applied before the height is asked for, or the text
        // would be measured in the wrong one.
        reference->ensurePolished();
        // 165 is the same least height that the reference card is built with. A longer text makes
        // the card taller than that.
        const int height = std::max(165, reference->heightForWidth(width));
        QCOMPARE(delegate->card_height(log, width), height);
        reference->setGeometry(0, 0, width, height);
        // The reference is never shown, so its layout would not run by itself before the grab.
        reference->layout()->activate();
        const QImage expected = reference->grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        // Sized in device pixels, as the grab is: at a ratio of 2 a card 320 wide gives an image
        // 640 wide. The ratio set next lets the painter go on using the card's own units.
        QImage drawn(QSize(width, height) * expected.devicePixelRatio(), QImage::Format_ARGB32_Premultiplied);
        drawn.setDevicePixelRatio(expected.devicePixelRatio());
        // The widget's grab lays its rounded corners on the window's ground; the list lays them on its own.
        drawn.fill(QColor::fromRgba(expected.pixel(0, 0)));
        {
            // The block ends the painter before the image is compared.
            QPainter painter(&drawn);
            delegate->paint_card(painter, QRect(0, 0, width, height), &log, hovered, HistoryCardDelegate::Button::none,
                                 HistoryCardDelegate::Button::none);
        }
        QCOMPARE(drawn.size(), expected.size());
        // QImage compares the pixels themselves, so one wrong pixel anywhere is enough to fail.
        QVERIFY(drawn == expected);
    }

    // In the list a card at rest is painted once and kept: what it keeps is the card.
    void list_shows_the_painted_card() {
        const Theme theme;
        const qint64 ann = person(QStringLiteral("Ann"));
        insert_logs(ann, compound(QStringLiteral("Alpha")), 1);
        // The long note makes the card grow past its least height, so wrapping is part of the
        // comparison.
        tvx_test::exec(QStringLiteral("UPDATE dose_logs SET notes = 'a note long enough to wrap at this width, more "
                                      "than once in the narrow column of this test window'"));
        HistoryWidget w;
        w.resize(1000, 900);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        HistoryListView* view = list(w);
        // Nothing under the pointer, nothing selected: the card at rest.
        QHoverEvent leave(QEvent::HoverLeave, QPointF(-1, -1), QPointF(-1, -1), QPointF(-1, -1));
        // The pointer may happen to rest where the window opens. The leave event and the clears
        // after it make sure that neither hover, focus nor selection alters the look of the card.
        QCoreApplication::sendEvent(view->viewport(), &leave);
        view->card_delegate()->clear_hover();
        view->clearFocus();
        view->clearSelection();
        const db::Record log = log_at(w, 0);
        // The gap belongs to the row but not to the card, so it is taken off before sizes and
        // pixels are compared.
        const QRect frame = view->visualRect(view->model()->index(0, 0)).adjusted(0, 0, 0, -HistoryCardDelegate::GAP);
        QCOMPARE(frame.height(), view->card_delegate()->card_height(log, frame.width()));
        for (int pass = 0; pass < 2; ++pass) { // painted, then from what was kept
            // Repaints at once instead of queuing an update, so each pass really goes through the
            // list's painting.
            view->viewport()->repaint();
            const QImage shown =
                view->viewport()->grab(frame).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
            QImage drawn(shown.size(), QImage::Format_ARGB32_Premultiplied);
            drawn.setDevicePixelRatio(shown.devicePixelRatio());
            // The corner pixel of what was shown gives the ground behind the rounded corners, so
            // these do not count as differences.
            drawn.fill(QColor::fromRgba(shown.pixel(0, 0)));
            {
                QPainter painter(&drawn);
                view->card_delegate()->paint_card(painter, QRect(QPoint(0, 0), frame.size()), &log, false,
                                                  HistoryCardDelegate::Button::none, HistoryCardDelegate::Button::none);
            }
            QCOMPARE(drawn.size(), shown.size());
            // Counts the pixels one by one, so a failure can say how many differ and in which
            // pass, the first painting or the kept one.
            int differing = 0;
            for (int y = 0; y < drawn.height(); ++y) {
                for (int x = 0; x < drawn.width(); ++x)
                    differing += drawn.pixel(x, y) != shown.pixel(x, y);
            }
            QVERIFY2(differing == 0, qPrintable(QStringLiteral("pass %1: %2 pixels").arg(pass).arg(differing)));
        }
    }

    void card_lines_data() {
        QTest::addColumn<db::Record>("log");
        QTest::addColumn<QString>("stock");
        // A vial's own label comes first. Without one, the peptide's name followed by the word
        // vial takes its place.
        QTest::newRow("vial label") << db::Record{{"fridge_vial_id", 3}, {"vial_label", "Vial A"}}
                                    << QStringLiteral("🧊 Vial A");
        QTest::newRow("vial without label")
            << db::Record{{"fridge_vial_id", 3}, {"peptide_name", "Alpha"}} << QStringLiteral("🧊 Alpha vial");
        // Room temperature stock follows the same pattern, with a general wording when the item
        // has no name.
        QTest::newRow("room temp item") << db::Record{{"room_temp_item_id", 4}, {"room_temp_name", "B12"}}
                                        << QStringLiteral("🌡️ B12");
        QTest::newRow("room temp without name")
            << db::Record{{"room_temp_item_id", 4}} << QStringLiteral("🌡️ Room temp item");
        // An empty log has no link to any stock and is described as a manual one.
        QTest::newRow("manual") << db::Record{} << QStringLiteral("🧊 Manual log / no vial linked");
    }
    void card_lines() {
        QFETCH(db::Record, log);
        QFETCH(QString, stock);
        QCOMPARE(rules::history_stock_line(log), stock);
        // Filled in only after the stock line was checked, so that check sees the log with nothing
        // but its link. The whole card must then carry the dose, the notes and that same stock
        // line together.
        log.insert(QStringLiteral("dose_amount"), 2.5);
        log.insert(QStringLiteral("dose_unit"), QStringLiteral("mg"));
        log.insert(QStringLiteral("units_drawn"), 25);
        log.insert(QStringLiteral("notes"), QStringLiteral("after run"));
        const QStringList texts = HistoryCardDelegate::card_texts(log);
        QVERIFY(texts.contains(QStringLiteral("💉 2.5 mg  •  25 units")));
        QVERIFY(texts.contains(QStringLiteral("📝 after run")));
        QVERIFY(texts.contains(stock));
    }

    // --- The dose dialog ------------------------------------------------------------

    // A ready-made bottle counts in ml, a mixed vial in mg, as on every other screen.
    void dialog_lists_vials_in_their_own_unit() {
        person(QStringLiteral("Ann"));
        const qint64 water = compound(QStringLiteral("Water"));
        const qint64 alpha = compound(QStringLiteral("Alpha"));
        // This flag decides the unit. The amounts lie in the same two columns for both kinds, so
        // 30 reads as 30 ml for Water and 5 as 5 mg for Alpha.
        tvx_test::exec(QStringLiteral("UPDATE peptides SET requires_reconstitution = 0 WHERE id = ?"), {water});
        tvx_test::exec(QStringLiteral("UPDATE peptides SET requires_reconstitution = 1 WHERE id = ?"), {alpha});
        db::add_fridge_vial({{QStringLiteral("peptide_id"), water},
                             {QStringLiteral("original_strength_mg"), 30.0},
                             {QStringLiteral("remaining_mg"), 18.0}});
        db::add_fridge_vial({{QStringLiteral("peptide_id"), alpha},
                             {QStringLiteral("original_strength_mg"), 5.0},
                             {QStringLiteral("remaining_mg"), 4.0}});
        // Made last, so both vials and both flags are in the store when the dialog fills its
        // lists.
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
            // Rejected is also a dialog's result before it is closed, so this shows that save did
            // not accept it.
            QCOMPARE(dialog.result(), int(QDialog::Rejected));
        }
        // The syringe field still holds "inf" from the loop, so both fields are wrong now. The
        // title shows that the dose is checked first.
        field<QLineEdit>(&dialog, "DoseAmountEdit")->setText(QStringLiteral("inf"));
        dialog.save();
        QCOMPARE(prompts::last_shown().title, QStringLiteral("Missing dose"));
        // None of the four refused saves may have written a row.
        QCOMPARE(tvx_test::scalar(QStringLiteral("SELECT COUNT(*) FROM dose_logs")).toInt(), 0);

        field<QLineEdit>(&dialog, "DoseAmountEdit")->setText(QStringLiteral("250"));
        // The same dialog takes corrected values, and a fraction of a unit is allowed.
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
        // Reads the store again at each call, so the same line can be used before and after the
        // edit.
        auto remaining = [vial] {
            return tvx_test::scalar(QStringLiteral("SELECT remaining_mg FROM fridge_vials WHERE id = ?"), {vial})
                .toDouble();
        };
        {
            DoseLogDialog dialog;
            auto* peptide = field<QComboBox>(&dialog, "PeptideCombo");
            // Beta is chosen first so that the switch to Alpha below is a visible effect of
            // picking the vial.
            peptide->setCurrentIndex(peptide->findText(QStringLiteral("Beta")));
            auto* vials = field<QComboBox>(&dialog, "VialCombo");
            vials->setCurrentIndex(vials->findData(vial));
            QCOMPARE(peptide->currentText(), QStringLiteral("Alpha")); // follows the vial
            field<QLineEdit>(&dialog, "DoseAmountEdit")->setText(QStringLiteral("500"));
            dialog.save();
            QCOMPARE(dialog.result(), int(QDialog::Accepted));
        }
        // 500 mcg is 0.5 mg, and 5 mg less that leaves 4.5.
        QCOMPARE(remaining(), 4.5);
        const db::Record log = db::get_dose_logs(1).first();
        QCOMPARE(log.value(QStringLiteral("person_id")).toLongLong(), ann);

        DoseLogDialog edit(nullptr, log);
        QCOMPARE(edit.windowTitle(), QStringLiteral("Edit Dose"));
        QCOMPARE(field<QLineEdit>(&edit, "DoseAmountEdit")->text(), QStringLiteral("500"));
        field<QLineEdit>(&edit, "DoseAmountEdit")->setText(QStringLiteral("750"));
        edit.save();
        QCOMPARE(tvx_test::scalar(QStringLiteral("SELECT dose_amount FROM dose_logs")).toDouble(), 750.0);
        // The dose went up from 500 to 750, yet the vial keeps its 4.5 mg. Only adding a log takes
        // from the stock.
        QCOMPARE(remaining(), 4.5);
    }

    void edit_keeps_an_archived_vial_and_an_unlisted_unit() {
        const qint64 ann = person(QStringLiteral("Ann"));
        const qint64 alpha = compound(QStringLiteral("Alpha"));
        // Inserted by SQL so that the vial is empty and archived from the start. The label is what
        // the dialog has to show for it.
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
        // An archived vial is still offered when the log being edited is linked to it. Otherwise
        // saving would have nothing to keep the link with.
        QCOMPARE(vials->currentText(), QStringLiteral("Spring vial  —  remaining 0 mg (archived)"));
        // A ready-to-use bottle's entry counts in ml, its own stock unit.
        {
            // The flag is changed just for this second dialog and set back afterwards, so the
            // first one is later saved under the setting it was opened with.
            tvx_test::exec(QStringLiteral("UPDATE peptides SET requires_reconstitution = 0 WHERE id = ?"), {alpha});
            DoseLogDialog bottle(nullptr, db::get_dose_log_page({}).logs.first());
            QCOMPARE(field<QComboBox>(&bottle, "VialCombo")->currentText(),
                     QStringLiteral("Spring vial  —  remaining 0 ml (archived)"));
            tvx_test::exec(QStringLiteral("UPDATE peptides SET requires_reconstitution = 1 WHERE id = ?"), {alpha});
        }
        // The log's own unit is shown and not replaced by a default, so changing just the amount
        // leaves the unit as it was.
        QCOMPARE(field<QComboBox>(&dialog, "DoseUnitCombo")->currentText(), QStringLiteral("ml"));
        field<QLineEdit>(&dialog, "DoseAmountEdit")->setText(QStringLiteral("0.75"));
        dialog.save();
        const db::Record saved = tvx_test::query(QStringLiteral("SELECT * FROM dose_logs")).first();
        QCOMPARE(saved.value(QStringLiteral("fridge_vial_id")).toLongLong(), vial);
        QCOMPARE(saved.value(QStringLiteral("dose_unit")).toString(), QStringLiteral("ml"));
        QCOMPARE(saved.value(QStringLiteral("dose_amount")).toDouble(), 0.75);

        // Picking "no vial" clears the link.
        DoseLogDialog again(nullptr, db::get_dose_log_page({}).logs.first());
        // Index 0 is the entry for no vial. Saving it has to write null, which the next line asks
        // for, and not keep the earlier link.
        field<QComboBox>(&again, "VialCombo")->setCurrentIndex(0);
        again.save();
        QVERIFY(tvx_test::scalar(QStringLiteral("SELECT fridge_vial_id FROM dose_logs")).isNull());
    }

    void save_failure_keeps_the_dialog_open() {
        const qint64 ann = person(QStringLiteral("Ann"));
        insert_logs(ann, compound(QStringLiteral("Alpha")), 1);
        // Stops updates only, so the log can be read into the dialog and just the save fails.
        tvx_test::exec(QStringLiteral(
            "CREATE TRIGGER no_update BEFORE UPDATE ON dose_logs BEGIN SELECT RAISE(ABORT, 'disk says no'); END"));
        DoseLogDialog dialog(nullptr, db::get_dose_logs(1).first());
        field<QLineEdit>(&dialog, "DoseAmountEdit")->setText(QStringLiteral("300"));
        dialog.save();
        QCOMPARE(prompts::last_shown().title, QStringLiteral("Could not save dose"));
        QVERIFY(prompts::last_shown().text.contains(QStringLiteral("disk says no")));
        // The dialog was not accepted, so what was typed is still there to try again, and the
        // store keeps the old 250.
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QCOMPARE(tvx_test::scalar(QStringLiteral("SELECT dose_amount FROM dose_logs")).toDouble(), 250.0);
    }
};

// Creates the application object that the widgets and the style sheet helper need, then runs the
// tests. The include below brings in the moc code that makes the private slots known to Qt Test.
QTEST_MAIN(TestHistoryScreen)
#include "test_history_screen.moc"
