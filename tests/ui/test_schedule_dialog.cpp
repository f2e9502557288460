/*
 * Drives the schedule editor, its list of dose times and the text functions behind it the way a
 * user would, then reads the tables to see what was stored. Helpers find widgets by object name,
 * type or click into them and press Save; the store is then queried with plain SQL, so a check
 * does not rest on what the dialog believes it saved. Before each test and each data row the
 * database is reset and the clock pinned to 5 March 2026, which the expected dates rely on.
 * Questions the dialog asks are answered by an answer queued before the click, and the prompts
 * shown are counted afterwards.
 */
#include "support/test_support.h"
#include "support/ui_support.h"

#include "clock.h"
#include "rules/schedule_texts.h"
#include "ui/common/prompts.h"
#include "ui/tools/schedule_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTextEdit>
#include <QTimeEdit>
#include <QWheelEvent>
#include <QtTest>

using namespace ui;

using namespace db;
using rules::WeekRange;
using tvx_test::field;
using tvx_test::peptide_id;
using ui::MultiTimeEdit;
using ui::ScheduleDialog;

// QTest keeps data columns by meta type, so the optional range has to be known to it before
// addColumn and QFETCH can carry it. The macro must stand outside a namespace.
Q_DECLARE_METATYPE(std::optional<rules::WeekRange>)

namespace {

// Selects by exact, case-sensitive text instead of by index, so a test does not depend on the
// order of the entries. The change is made in code: currentIndexChanged is emitted, activated is
// not.
void choose(QComboBox* combo, const QString& text) {
    const int index = combo->findText(text);
    // A failed check leaves this helper, not the calling test: the failure is recorded, but the
    // test runs on with the old selection.
    QVERIFY2(index >= 0, qPrintable(text));
    combo->setCurrentIndex(index);
}

// Clears first and then sends key events, so what the user would see is what the dialog reads, and
// a validator or input mask would have its say. An empty text leaves the field blank.
void type_into(QLineEdit* edit, const QString& text) {
    edit->clear();
    QTest::keyClicks(edit, text);
}

// The seven buttons share one object name, so the day is told by the "code" property, for example
// "MON".
QPushButton* day_button(QWidget* dialog, const QString& code) {
    for (QPushButton* button : dialog->findChildren<QPushButton*>(QStringLiteral("DayButton"))) {
        if (button->property("code").toString() == code)
            return button;
    }
    // qFatal ends the whole run and does not return, which is why no return statement follows the
    // loop.
    qFatal("no day button");
}

// The codes come in the order findChildren meets the buttons. Callers compare with lists such as
// MON, WED, so the buttons have to be created in week order.
QStringList checked_days(QWidget* dialog) {
    QStringList codes;
    for (QPushButton* button : dialog->findChildren<QPushButton*>(QStringLiteral("DayButton"))) {
        if (button->isChecked())
            codes.append(button->property("code").toString());
    }
    return codes;
}

// Site boxes share one object name and are told apart by their label. The free "Other" box has its
// own name and is reached through field() instead.
QCheckBox* site_box(QWidget* dialog, const QString& name) {
    for (QCheckBox* box : dialog->findChildren<QCheckBox*>(QStringLiteral("SiteCheck"))) {
        if (box->text() == name)
            return box;
    }
    qFatal("no site box");
}

// The click is handled before mouseClick returns, so result(), the prompts shown and the table
// rows can be checked on the next line. An answer to an expected question must be queued
// beforehand.
void click_save(ScheduleDialog& dialog) {
    QTest::mouseClick(field<QPushButton>(&dialog, "SaveButton"), Qt::LeftButton);
}

// Looks the row up through get_schedules, because the dialog is opened with such a record, while
// all_schedules below reads the bare table for checking. An unknown id gives an empty record.
Record schedule_row(qint64 id) {
    for (const Record& row : get_schedules(true)) {
        if (row.value(QStringLiteral("id")).toLongLong() == id)
            return row;
    }
    return {};
}

// Sorted by id, so the row made first comes first. Tests that read value(0) after making a
// duplicate still get the original schedule.
Records all_schedules() {
    return tvx_test::query(QStringLiteral("SELECT * FROM schedules ORDER BY id"));
}

// Sorted by id, which is the order the steps were written in. Tests compare them by position with
// the rows of the form.
Records steps_of(qint64 schedule_id) {
    return tvx_test::query(QStringLiteral("SELECT * FROM titration_steps WHERE schedule_id = ? ORDER BY id"),
                           {schedule_id});
}

// A schedule of Ana for BPC-157 as the editor would write it; overrides replace single fields.
qint64 make_schedule(const Record& overrides = {}) {
    // Ana is added here, so a test that uses this helper does not add her itself.
    const Record ana = add_person(QStringLiteral("Ana"));
    // Fields set neither here nor in the overrides take the values of add_test_schedule. With the
    // overrides applied, {"schedule_days": "TUE"} replaces MON,WED,FRI and leaves person and
    // peptide as they are.
    return tvx_test::add_test_schedule({{QStringLiteral("person_id"), ana.value(QStringLiteral("id"))},
                                        {QStringLiteral("peptide_id"), peptide_id(QStringLiteral("BPC-157"))},
                                        {QStringLiteral("schedule_days"), QStringLiteral("MON,WED,FRI")}},
                                       overrides);
}

// A titration step as it is stored. A last week of 0 stands for a step of a single week: step(3,
// 0, 1.5) is shown in the editor as "3".
Record step(int first, int last, double dose, const QString& unit = QStringLiteral("mcg")) {
    return {{QStringLiteral("weeks_from_start"), first},
            {QStringLiteral("week_end"), last},
            {QStringLiteral("dose_amount"), dose},
            {QStringLiteral("dose_unit"), unit},
            {QStringLiteral("notes"), QString()}};
}

// A new-schedule dialog with Ana, BPC-157 and a dose filled in: the smallest form that saves.
void fill_minimal(ScheduleDialog& dialog, const QString& dose = QStringLiteral("250")) {
    // Ana must have been added before the dialog was opened, otherwise there is no such entry to
    // choose.
    choose(field<QComboBox>(&dialog, "PersonCombo"), QStringLiteral("Ana"));
    choose(field<QComboBox>(&dialog, "PeptideCombo"), QStringLiteral("BPC-157"));
    type_into(field<QLineEdit>(&dialog, "DoseEdit"), dose);
    // The click toggles the button, so a second call on the same dialog would take Monday away
    // again and the save would stop for want of a day.
    QTest::mouseClick(day_button(&dialog, QStringLiteral("MON")), Qt::LeftButton);
}

} // namespace

// QTest runs the private slots as tests. A slot ending in _data fills the table for the slot of
// the same name, which then runs once per row with its values taken out by QFETCH. Tests share no
// fields; what they have in common is the database, the clock and the prompt record, all of them
// global state.
class TestScheduleDialog : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs once, before the first test, so the environment stands before the first reset_database.
    void initTestCase() { tvx_test::init_test_environment(); }
    // Runs before each test and again before each data row, so a row may count schedules from zero
    // and add Ana without meeting the one of the row before.
    void init() {
        tvx_test::reset_database();
        // A Thursday. Expected texts such as "in 4 days" for 9 March and default dates in new
        // forms follow from this date, so changing it means recalculating them.
        tvx::pin_clock(QDateTime(QDate(2026, 3, 5), QTime(9, 0)));
    }

    // --- Text functions ---------------------------------------------------

    // The interval box reads as a count: "1 day", "5 days".
    void interval_suffix_follows_the_number_data() {
        // The singular at 1 is the special case; 90 also shows that the box accepts a value that
        // large, since setValue would cut it to the maximum.
        QTest::addColumn<int>("days");
        QTest::addColumn<QString>("shown");
        QTest::newRow("one") << 1 << "1 day";
        QTest::newRow("two") << 2 << "2 days";
        QTest::newRow("many") << 90 << "90 days";
    }
    void interval_suffix_follows_the_number() {
        QFETCH(int, days);
        QFETCH(QString, shown);
        ScheduleDialog dialog(nullptr);
        QSpinBox* interval = field<QSpinBox>(&dialog, "IntervalSpin");
        // The suffix has to be right before the first change too, not just after a value change
        // has set it. 5 is the starting value of a new form.
        QCOMPARE(interval->text(), QStringLiteral("5 days"));
        interval->setValue(days);
        QCOMPARE(interval->text(), shown);
    }

    // Both inputs are QVariant because stored fields may be null, text or a number. Day codes
    // decide first; the interval counts when no code remains.
    void schedule_days_text_data() {
        QTest::addColumn<QVariant>("codes");
        QTest::addColumn<QVariant>("interval");
        QTest::addColumn<QString>("expected");
        QTest::newRow("no codes, 1") << QVariant(QString()) << QVariant(1) << "Every day";
        QTest::newRow("no codes, empty interval") << QVariant(QString()) << QVariant() << "Every day";
        // Both null codes and an interval below 2 end in "Every day", so a half-filled record
        // still gives a readable text.
        QTest::newRow("no codes, 0") << QVariant() << QVariant(0) << "Every day";
        QTest::newRow("no codes, 3") << QVariant(QString()) << QVariant(3) << "Every 3 days";
        // A number stored as text is read as a number; text that is no number, as in the next row,
        // falls back to daily.
        QTest::newRow("interval as text") << QVariant(QString()) << QVariant(QStringLiteral("14")) << "Every 14 days";
        QTest::newRow("interval no number") << QVariant(QString()) << QVariant(QStringLiteral("x")) << "Every day";
        QTest::newRow("M W F") << QVariant(QStringLiteral("MON,WED,FRI")) << QVariant(1) << "Mo We Fr";
        QTest::newRow("weekend") << QVariant(QStringLiteral("SAT,SUN")) << QVariant(1) << "Sa Su";
        // The codes are trimmed, matched without regard to case and put in week order: " fri ,
        // mon,thu" becomes Mo Th Fr. The interval of 5 plays no part, since there are codes.
        QTest::newRow("table order, blanks, case")
            << QVariant(QStringLiteral(" fri , mon,thu")) << QVariant(5) << "Mo Th Fr";
        QTest::newRow("unknown codes ignored") << QVariant(QStringLiteral("TUE,XYZ")) << QVariant(1) << "Tu";
        // Commas and blanks yield no code at all, so the interval of 2 decides, just as it would
        // for an empty text.
        QTest::newRow("only commas") << QVariant(QStringLiteral(" , ,")) << QVariant(2) << "Every 2 days";
    }
    void schedule_days_text() {
        QFETCH(QVariant, codes);
        QFETCH(QVariant, interval);
        QFETCH(QString, expected);
        QCOMPARE(rules::format_schedule_days(codes, interval), expected);
    }

    // One pair of stored weeks is turned into two texts: "range" is the sentence form for reading,
    // "input" the short form that goes back into the editor's weeks field. Both must settle odd
    // values in the same way.
    void week_texts_data() {
        QTest::addColumn<QVariant>("first");
        QTest::addColumn<QVariant>("last");
        QTest::addColumn<QString>("range");
        QTest::addColumn<QString>("input");
        QTest::newRow("single") << QVariant(3) << QVariant(3) << "Week 3"
                                << "3";
        // Two neighbouring weeks are joined by "and"; from three weeks on, as in 3 to 6, the text
        // says "through".
        QTest::newRow("pair") << QVariant(3) << QVariant(4) << "Weeks 3 and 4"
                              << "3-4";
        QTest::newRow("span") << QVariant(3) << QVariant(6) << "Weeks 3 through 6"
                              << "3-6";
        // A last week that is 0, empty or below the first makes the range a single week. Stored
        // ranges are mended for display here, whereas a typed 6-3 is refused by the parser.
        QTest::newRow("last 0") << QVariant(2) << QVariant(0) << "Week 2"
                                << "2";
        QTest::newRow("last empty") << QVariant(5) << QVariant() << "Week 5"
                                    << "5";
        QTest::newRow("last below first") << QVariant(6) << QVariant(3) << "Week 6"
                                          << "6";
        // A first week that is 0, empty or no number counts as week 1.
        QTest::newRow("first 0") << QVariant(0) << QVariant(0) << "Week 1"
                                 << "1";
        // The first week is mended before the two are compared: empty becomes 1, and 1 with 2 is
        // then a proper pair.
        QTest::newRow("first empty, last 2") << QVariant() << QVariant(2) << "Weeks 1 and 2"
                                             << "1-2";
        QTest::newRow("first no number") << QVariant(QStringLiteral("x")) << QVariant(4) << "Weeks 1 through 4"
                                         << "1-4";
        // Whole numbers may come back from the database as reals; they must not show up as "2.0".
        QTest::newRow("stored reals") << QVariant(2.0) << QVariant(4.0) << "Weeks 2 through 4"
                                      << "2-4";
        // Wild stored weeks stay positive instead of wrapping round below zero.
        QTest::newRow("first beyond int") << QVariant(qlonglong(222222222222)) << QVariant() << "Week 2147483647"
                                          << "2147483647";
        // 4294967299 is 2^32 + 3, so cutting it to 32 bits would give 3 and the text would wrongly
        // read "Week 3". The value is held at the largest int, 2147483647, instead.
        QTest::newRow("last beyond int") << QVariant(3) << QVariant(qlonglong(4294967299))
                                         << "Weeks 3 through 2147483647"
                                         << "3-2147483647";
    }
    // Checks both texts for the same input, so the reading form and the editing form cannot drift
    // apart unnoticed.
    void week_texts() {
        QFETCH(QVariant, first);
        QFETCH(QVariant, last);
        QFETCH(QString, range);
        QFETCH(QString, input);
        QCOMPARE(rules::format_week_range(first, last), range);
        QCOMPARE(rules::format_week_input(first, last), input);
    }

    // What a person may type as weeks. A single number gives a range with equal ends, and refused
    // input gives an empty optional, not a mended range.
    void parse_week_range_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<std::optional<rules::WeekRange>>("expected");
        // Has the exact type of the column, which a bare std::nullopt does not; QTest checks the
        // type of each value streamed into a row.
        const std::optional<rules::WeekRange> none;
        QTest::newRow("3") << "3" << std::optional(rules::WeekRange{3, 3});
        QTest::newRow("3-6") << "3-6" << std::optional(rules::WeekRange{3, 6});
        QTest::newRow("3 to 6") << "3 to 6" << std::optional(rules::WeekRange{3, 6});
        QTest::newRow("weeks 3 through 6") << "weeks 3 through 6" << std::optional(rules::WeekRange{3, 6});
        // Blanks around the text and the word "week" in either case are ignored.
        QTest::newRow("Week 2") << " Week 2 " << std::optional(rules::WeekRange{2, 2});
        QTest::newRow("3 thru 6") << "3 thru 6" << std::optional(rules::WeekRange{3, 6});
        // Dashes that a word processor or a phone keyboard puts in must work as the plain hyphen
        // does. The literals are UTF-8, so the source has to stay in that encoding.
        QTest::newRow("en dash") << "3–6" << std::optional(rules::WeekRange{3, 6});
        QTest::newRow("em dash") << "3 — 6" << std::optional(rules::WeekRange{3, 6});
        QTest::newRow("3--6") << "3--6" << std::optional(rules::WeekRange{3, 6});
        QTest::newRow("1 to 4") << "1 TO 4" << std::optional(rules::WeekRange{1, 4});
        QTest::newRow("5 through 8") << "5 through 8" << std::optional(rules::WeekRange{5, 8});
        // A reversed range is refused and not swapped, since it may well be a slip of the keyboard
        // that the user should see.
        QTest::newRow("6-3") << "6-3" << none;
        // Weeks count from 1, so 0 is refused both alone and as the start of a range.
        QTest::newRow("0") << "0" << none;
        QTest::newRow("0-2") << "0-2" << none;
        QTest::newRow("1-2-3") << "1-2-3" << none;
        QTest::newRow("two") << "two" << none;
        QTest::newRow("empty") << "" << none;
        QTest::newRow("blanks") << "   " << none;
        QTest::newRow("only a dash") << "-" << none;
        // Digits alone make a week: "2.5" is not cut to 2 and "+3" is not read as 3.
        QTest::newRow("decimal") << "2.5" << none;
        QTest::newRow("signed") << "+3" << none;
    }
    void parse_week_range() {
        QFETCH(QString, text);
        QFETCH(std::optional<rules::WeekRange>, expected);
        const std::optional<rules::WeekRange> got = rules::parse_week_range_text(text);
        // Must come first. A mismatch leaves the test here, so got is dereferenced below only when
        // it holds a value.
        QCOMPARE(got.has_value(), expected.has_value());
        if (expected) {
            QCOMPARE(got->first, expected->first);
            QCOMPARE(got->last, expected->last);
        }
    }

    // A step begins at the cycle start plus (first week - 1) times 7 days. The text tells of the
    // step in force today or, failing that, of the next one to come.
    void next_titration_text_data() {
        QTest::addColumn<QString>("cycle_start");
        QTest::addColumn<bool>("with_steps");
        QTest::addColumn<QString>("expected");
        // Today is 2026-03-05; steps: week 1 (250 mcg), weeks 3-6 (1.5 mg).
        QTest::newRow("step active now") << "2026-02-16" << true
                                         << "03/02/26 (active now) • Weeks 3 through 6 → 1.5 mg";
        // Week 3 begins 14 days after 23 February, on 9 March, four days from the pinned 5 March.
        // Week 1 ended on 1 March and is passed over.
        QTest::newRow("starts in 4 days")
            << "2026-02-23" << true << "03/09/26 (in 4 days) • Weeks 3 through 6 → 1.5 mg";
        // 20 February plus 14 days is 6 March, tomorrow; here the singular "day" is checked.
        QTest::newRow("starts in 1 day") << "2026-02-20" << true << "03/06/26 (in 1 day) • Weeks 3 through 6 → 1.5 mg";
        // A step that begins today reads "today" and not "active now", although it is already in
        // force.
        QTest::newRow("starts today") << "2026-03-05" << true << "03/05/26 (today) • Week 1 → 250 mcg";
        // The last step, week 6, ended in July 2025. With steps present but all of them over, the
        // text speaks of maintenance and not of a missing plan.
        QTest::newRow("all ended") << "2025-06-01" << true << "Maintenance Dose ✓";
        QTest::newRow("no steps") << "2026-03-05" << false << "No titration schedule yet";
    }
    void next_titration_text() {
        QFETCH(QString, cycle_start);
        QFETCH(bool, with_steps);
        QFETCH(QString, expected);
        const qint64 id = make_schedule({{QStringLiteral("cycle_start_date"), cycle_start}});
        // Without this call the schedule exists but has no steps, which must read the same as
        // having no schedule id.
        if (with_steps)
            replace_titration_steps(id, {step(1, 1, 250), step(3, 6, 1.5, QStringLiteral("mg"))});
        QCOMPARE(rules::format_next_titration_text(id), expected);
        // A new form has no id yet, so the function has to accept an empty optional. It does not
        // depend on the row and is simply repeated for each.
        QCOMPARE(rules::format_next_titration_text(std::nullopt), QStringLiteral("No titration schedule yet"));
    }

    // --- MultiTimeEdit ----------------------------------------------------

    void parse_time_data() {
        // An invalid QTime() in the expected column stands for "not readable"; parse_time itself
        // answers with an empty optional.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QTime>("expected");
        QTest::newRow("8:00 AM") << "8:00 AM" << QTime(8, 0);
        QTest::newRow("8 AM") << "8 AM" << QTime(8, 0);
        QTest::newRow("20:00") << "20:00" << QTime(20, 0);
        QTest::newRow("20:00:00") << "20:00:00" << QTime(20, 0);
        QTest::newRow("8:00AM") << "8:00AM" << QTime(8, 0);
        QTest::newRow("8AM") << "8AM" << QTime(8, 0);
        QTest::newRow("7am") << "7am" << QTime(7, 0);
        // Dots and outer blanks are dropped before reading, so "a.m." equals "am".
        QTest::newRow("7 a.m.") << " 7 a.m. " << QTime(7, 0);
        QTest::newRow("7:30 pm") << "7:30 pm" << QTime(19, 30);
        QTest::newRow("07:05 pm, two blanks") << "07:05  pm" << QTime(19, 5);
        // On the twelve-hour clock 12 AM is 0:00 and 12 PM is 12:00; adding 12 to each PM hour
        // would turn noon into 24.
        QTest::newRow("12:00 AM") << "12:00 AM" << QTime(0, 0);
        QTest::newRow("12 PM") << "12 PM" << QTime(12, 0);
        QTest::newRow("0:15") << "0:15" << QTime(0, 15);
        // With AM or PM the hour must lie between 1 and 12, so 13 PM and 0 AM are refused, while
        // 0:15 without a suffix is fine.
        QTest::newRow("13 PM") << "13 PM" << QTime();
        QTest::newRow("0 AM") << "0 AM" << QTime();
        QTest::newRow("24:00") << "24:00" << QTime();
        QTest::newRow("8:60 AM") << "8:60 AM" << QTime();
        QTest::newRow("later") << "later" << QTime();
        QTest::newRow("empty") << "" << QTime();
        // Once the dot and the blanks are gone nothing is left, and that counts as unreadable, not
        // as midnight.
        QTest::newRow("only dots") << " . " << QTime();
        // A lone 8 could be morning or evening, so an hour needs either minutes or AM/PM.
        QTest::newRow("bare hour") << "8" << QTime();
    }
    void parse_time() {
        QFETCH(QString, text);
        QFETCH(QTime, expected);
        const std::optional<QTime> got = MultiTimeEdit::parse_time(text);
        // Compares presence first, so that *got below is read just when there is a value.
        QCOMPARE(got.has_value(), expected.isValid());
        if (expected.isValid())
            QCOMPARE(*got, expected);
    }

    // The stored text is split at commas. A part that cannot be read keeps its row but leaves it
    // empty, so the user sees that something was there; text() then skips that row.
    void set_times_fills_rows_and_keeps_unreadable_parts_empty() {
        MultiTimeEdit edit;
        edit.set_times(QStringLiteral("7am, 19:00, later"));
        const QList<QTimeEdit*> rows = edit.time_edits();
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows[0]->time(), QTime(7, 0));
        QCOMPARE(rows[1]->time(), QTime(19, 0));
        // An empty row holds 0:00 inside, the same value as real midnight. That is why
        // is_explicitly_set exists: the time alone cannot tell the two apart.
        QCOMPARE(rows[2]->time(), QTime(0, 0));
        QVERIFY(MultiTimeEdit::is_explicitly_set(rows[0]));
        QVERIFY(!MultiTimeEdit::is_explicitly_set(rows[2]));
        QCOMPARE(rows[2]->text(), QStringLiteral("No time"));
        QCOMPARE(edit.text(), QStringLiteral("7:00 AM, 7:00 PM"));

        // Blank parts make no rows, unlike unreadable ones, yet one empty row remains for the user
        // to type into.
        edit.set_times(QStringLiteral(" , ,"));
        QCOMPARE(edit.time_edits().size(), 1);
        QCOMPARE(edit.text(), QString());
    }

    // A time is typed as people write it, as the editor's tip says; Enter (or leaving the field) reads it.
    void typed_times_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("times");
        QTest::addColumn<bool>("leave_with_tab"); // else Enter
        QTest::newRow("8:00 AM") << "8:00 AM" << QStringList{"8:00 AM"} << false;
        QTest::newRow("20:00") << "20:00" << QStringList{"8:00 PM"} << false;
        QTest::newRow("8pm") << "8pm" << QStringList{"8:00 PM"} << false;
        QTest::newRow("8pm, then Tab") << "8pm" << QStringList{"8:00 PM"} << true;
        QTest::newRow("7:30 pm") << "7:30 pm" << QStringList{"7:30 PM"} << false;
        // Typing midnight gives the value the empty row already holds, so it has to be marked as
        // set by the typing and not by a change of value.
        QTest::newRow("midnight typed is a time") << "12:00 AM" << QStringList{"12:00 AM"} << false;
        // Input that is no time leaves the row empty and is not bent to the nearest valid time.
        QTest::newRow("no time of any form") << "25:00" << QStringList() << false;
        QTest::newRow("letters are refused") << "later" << QStringList() << false;
    }
    void typed_times() {
        QFETCH(QString, typed);
        QFETCH(QStringList, times);
        QFETCH(bool, leave_with_tab);
        MultiTimeEdit edit;
        // The widget has to be on screen and active, since keyboard focus, and with it the
        // selection of the old text, depends on it.
        edit.show();
        QVERIFY(QTest::qWaitForWindowExposed(&edit));
        // This local name hides the field() helper for the rest of the test.
        QTimeEdit* field = edit.time_edits().first();
        QCOMPARE(field->text(), QStringLiteral("No time"));
        edit.activateWindow();
        field->setFocus();
        // The window system may grant focus later, so this waits; keys sent too early would miss
        // the selected text.
        QTRY_VERIFY(field->hasFocus());
        // Typing replaces "No time" whole.
        QCOMPARE(field->findChild<QLineEdit*>()->selectedText(), QStringLiteral("No time"));
        // Goes to the time edit and not to its inner line edit, as real keys do, so the widget's
        // own key handling takes part.
        QTest::keyClicks(field, typed);
        QTest::keyClick(field, leave_with_tab ? Qt::Key_Tab : Qt::Key_Return);
        // A date or time edit can use Tab to step between its hour and minute parts. Waiting for
        // the focus to go shows that one Tab leaves the field; Enter keeps the focus, so nothing
        // is checked for it.
        if (leave_with_tab)
            QTRY_VERIFY(!field->hasFocus());
        // The stored form is the same however the time was typed: 20:00 and 8pm both become 8:00
        // PM.
        QCOMPARE(edit.times(), times);
        if (!times.isEmpty())
            QCOMPARE(field->text(), times.first());
        else
            QCOMPARE(field->text(), QStringLiteral("No time"));
    }

    // Walks one list through adding, clearing and removing. The steps build on each other, so the
    // rows hold 8:00 AM, midnight and 8:00 PM before the clearing begins.
    void time_rows_clear_remove_and_midnight() {
        MultiTimeEdit edit;
        QCOMPARE(edit.time_edits().size(), 1);
        QPushButton* remove = edit.findChild<QPushButton*>(QStringLiteral("RemoveTimeButton"));
        // With a single row there is nothing to remove, so the button is off from the start.
        QVERIFY(!remove->isEnabled());

        edit.time_edits()[0]->setTime(QTime(8, 0));
        QTest::mouseClick(edit.findChild<QPushButton*>(QStringLiteral("AddTimeButton")), Qt::LeftButton);
        QTest::mouseClick(edit.findChild<QPushButton*>(QStringLiteral("AddTimeButton")), Qt::LeftButton);
        // Read again after adding, because the list returned earlier holds just the rows of that
        // moment.
        QList<QTimeEdit*> rows = edit.time_edits();
        QCOMPARE(rows.size(), 3);
        rows[2]->setTime(QTime(20, 0));
        // The middle row was added but not set, so it gives neither a time nor an empty place
        // between the commas.
        QCOMPARE(edit.text(), QStringLiteral("8:00 AM, 8:00 PM"));

        // Midnight chosen by the user is a time; Clear makes the row empty again.
        rows[1]->setTime(QTime(0, 1));
        // An empty row already stands at 0:00, so setting midnight straight away would change no
        // value and emit no signal. Going by 0:01 makes it a real change, as a user's would be.
        rows[1]->setTime(QTime(0, 0));
        QCOMPARE(edit.times(), QStringList({"8:00 AM", "12:00 AM", "8:00 PM"}));
        // Each row is a widget of its own holding the time edit and its buttons. Going up to the
        // parent and down again finds the button of this row and not the first one in the list.
        QTest::mouseClick(rows[1]->parentWidget()->findChild<QPushButton*>(QStringLiteral("ClearTimeButton")),
                          Qt::LeftButton);
        QCOMPARE(edit.times(), QStringList({"8:00 AM", "8:00 PM"}));
        QTest::mouseClick(rows[0]->parentWidget()->findChild<QPushButton*>(QStringLiteral("ClearTimeButton")),
                          Qt::LeftButton);
        QCOMPARE(edit.times(), QStringList({"8:00 PM"}));

        // Rows go until one is left; its Remove button is then disabled.
        for (int i = 0; i < 3; ++i) {
            // Fetched anew in each round, as the row removed in the round before is gone. Two
            // clicks take the list from 3 rows to 1; the third falls on a disabled button and
            // changes nothing, so the 8:00 PM row stays.
            QTimeEdit* first = edit.time_edits().first();
            QTest::mouseClick(first->parentWidget()->findChild<QPushButton*>(QStringLiteral("RemoveTimeButton")),
                              Qt::LeftButton);
        }
        QCOMPARE(edit.time_edits().size(), 1);
        QCOMPARE(edit.text(), QStringLiteral("8:00 PM"));
        QVERIFY(!edit.time_edits()
                     .first()
                     ->parentWidget()
                     ->findChild<QPushButton*>(QStringLiteral("RemoveTimeButton"))
                     ->isEnabled());
    }

    // --- The dialog -------------------------------------------------------

    void modes_have_their_titles() {
        // The mode follows from the constructor arguments: no record means add, a record means
        // edit, a record with true means duplicate. All three dialogs can exist side by side.
        const qint64 id = make_schedule();
        const Record row = schedule_row(id);
        ScheduleDialog add(nullptr);
        QCOMPARE(add.windowTitle(), QStringLiteral("Add Schedule"));
        QCOMPARE(add.findChild<QLabel*>(QStringLiteral("SectionTitle"))->text(), QStringLiteral("📅 Add Schedule"));
        ScheduleDialog edit(nullptr, row);
        QCOMPARE(edit.windowTitle(), QStringLiteral("Edit Schedule"));
        QCOMPARE(edit.findChild<QLabel*>(QStringLiteral("SectionTitle"))->text(), QStringLiteral("📅 Edit Schedule"));
        ScheduleDialog copy(nullptr, row, true);
        QCOMPARE(copy.windowTitle(), QStringLiteral("Duplicate Schedule"));
        QCOMPARE(copy.findChild<QLabel*>(QStringLiteral("SectionTitle"))->text(),
                 QStringLiteral("📋 Duplicate Schedule"));
    }

    // Sets each kind of field to something other than its default, so a field that is not carried
    // into the record shows up as a wrong value in the row.
    void new_form_saves_every_field() {
        add_person(QStringLiteral("Ana"));
        ScheduleDialog dialog(nullptr);
        // The starting state of a new form is checked before it is touched: no inventory linked,
        // the vial list off, today's pinned date as the next dose.
        QCOMPARE(field<QComboBox>(&dialog, "SourceCombo")->currentText(), QStringLiteral("No linked inventory"));
        QVERIFY(!field<QComboBox>(&dialog, "FridgeVialCombo")->isEnabled());
        QCOMPARE(field<QDateEdit>(&dialog, "NextDoseDate")->date(), QDate(2026, 3, 5));
        QVERIFY(field<QCheckBox>(&dialog, "ActiveCheck")->isChecked());

        fill_minimal(dialog, QStringLiteral("0.5"));
        // The starting unit is left at mcg, so the two units now differ and the save will ask
        // about it.
        choose(field<QComboBox>(&dialog, "DoseUnitCombo"), QStringLiteral("mg"));
        QTest::mouseClick(day_button(&dialog, QStringLiteral("FRI")), Qt::LeftButton);
        field<MultiTimeEdit>(&dialog, "DoseTimes")->time_edits()[0]->setTime(QTime(21, 30));
        field<QDateEdit>(&dialog, "NextDoseDate")->setDate(QDate(2026, 3, 9));
        field<QDateEdit>(&dialog, "CycleStartDate")->setDate(QDate(2026, 3, 2));
        field<QSpinBox>(&dialog, "WeeksOnSpin")->setValue(8);
        field<QSpinBox>(&dialog, "WashoutSpin")->setValue(4);
        field<QCheckBox>(&dialog, "FastingCheck")->setChecked(true);
        field<QCheckBox>(&dialog, "ActiveCheck")->setChecked(false);
        field<QTextEdit>(&dialog, "NotesEdit")->setPlainText(QStringLiteral("  after breakfast \n"));
        prompts::set_next_answer(true); // mcg to start, mg now: asked once, and yes
        click_save(dialog);

        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        // One prompt and no more: the question about the units. A warning beside it would raise
        // the count.
        QCOMPARE(prompts::shown().size(), 1);
        QCOMPARE(prompts::last_shown().title, QStringLiteral("Different dose units"));
        const Records rows = all_schedules();
        QCOMPARE(rows.size(), 1);
        const Record saved = rows[0];
        QCOMPARE(saved.value(QStringLiteral("peptide_id")).toLongLong(), peptide_id(QStringLiteral("BPC-157")));
        QCOMPARE(saved.value(QStringLiteral("dose_amount")).toDouble(), 0.5);
        QCOMPARE(saved.value(QStringLiteral("dose_unit")).toString(), QStringLiteral("mg"));
        QCOMPARE(saved.value(QStringLiteral("starting_dose_unit")).toString(), QStringLiteral("mcg"));
        // Codes are joined by commas without blanks, the form that the editor reads back when the
        // schedule is opened again.
        QCOMPARE(saved.value(QStringLiteral("schedule_days")).toString(), QStringLiteral("MON,FRI"));
        // With weekdays chosen the interval is stored as 1, not as the 5 that still stands in the
        // hidden interval box.
        QCOMPARE(saved.value(QStringLiteral("frequency_days")).toInt(), 1);
        QCOMPARE(saved.value(QStringLiteral("dose_time")).toString(), QStringLiteral("9:30 PM"));
        QCOMPARE(saved.value(QStringLiteral("next_dose_date")).toString(), QStringLiteral("2026-03-09"));
        QCOMPARE(saved.value(QStringLiteral("cycle_start_date")).toString(), QStringLiteral("2026-03-02"));
        QCOMPARE(saved.value(QStringLiteral("cycle_on_weeks")).toInt(), 8);
        QCOMPARE(saved.value(QStringLiteral("washout_weeks")).toInt(), 4);
        QCOMPARE(saved.value(QStringLiteral("fasting_required")).toInt(), 1);
        QCOMPARE(saved.value(QStringLiteral("is_active")).toInt(), 0);
        // Outer blanks and line ends are trimmed from the notes.
        QCOMPARE(saved.value(QStringLiteral("notes")).toString(), QStringLiteral("after breakfast"));
        QCOMPARE(saved.value(QStringLiteral("injection_sites")).toString(), QString());
        // No link is stored as null, not as 0, which would be an id that points at nothing.
        QVERIFY(saved.value(QStringLiteral("fridge_vial_id")).isNull());
        QVERIFY(saved.value(QStringLiteral("room_temp_item_id")).isNull());
        // The caller of the dialog learns the id of the row through saved_id, so it has to be the
        // new row's own id.
        QCOMPARE(dialog.saved_id(), std::optional<qint64>(saved.value(QStringLiteral("id")).toLongLong()));
    }

    // The current unit follows the starting unit until it is chosen by hand, and again once they agree.
    void current_unit_follows_the_starting_unit_data() {
        // A small script per row: the steps are played in order on one dialog and the current unit
        // is checked at the end.
        QTest::addColumn<QStringList>("steps"); // "start=X": starting unit set; "now=X": current unit chosen
        QTest::addColumn<QString>("current");
        QTest::newRow("follows") << QStringList{"start=mg"} << "mg";
        QTest::newRow("follows every change") << QStringList{"start=mg", "start=units"} << "units";
        QTest::newRow("chosen by hand stays") << QStringList{"now=units", "start=mg"} << "units";
        QTest::newRow("follows again once equal") << QStringList{"now=units", "start=units", "start=mg"} << "mg";
        // Choosing mg parts the two units, choosing mcg makes them equal again, and from then on
        // the current unit follows: start=units moves both.
        QTest::newRow("chosen back to the starting unit") << QStringList{"now=mg", "now=mcg", "start=units"} << "units";
    }
    void current_unit_follows_the_starting_unit() {
        QFETCH(QStringList, steps);
        QFETCH(QString, current);
        ScheduleDialog dialog(nullptr);
        auto* starting = field<QComboBox>(&dialog, "StartingUnitCombo");
        auto* now = field<QComboBox>(&dialog, "DoseUnitCombo");
        // The two units start out equal, which is the state in which the current one follows.
        QCOMPARE(now->currentText(), starting->currentText());
        for (const QString& step : steps) {
            // Takes what stands after the equals sign: "start=mg" gives mg.
            const QString unit = step.section(u'=', 1);
            choose(step.startsWith(QStringLiteral("start")) ? starting : now, unit);
        }
        QCOMPARE(now->currentText(), current);
    }

    // Saving with two different units asks once: No keeps the dialog open, Yes is not asked again.
    void different_units_are_asked_about_once() {
        add_person(QStringLiteral("Ana"));
        ScheduleDialog dialog(nullptr);
        fill_minimal(dialog, QStringLiteral("0.5"));
        choose(field<QComboBox>(&dialog, "DoseUnitCombo"), QStringLiteral("mg"));
        // The answer has to be queued before the click, since the question is asked and answered
        // inside it.
        prompts::set_next_answer(false);
        click_save(dialog);
        QCOMPARE(prompts::shown().size(), 1);
        QCOMPARE(prompts::last_shown().kind, QStringLiteral("question"));
        QCOMPARE(prompts::last_shown().text,
                 QStringLiteral("The starting dose is in mcg but the current dose is in mg. Save the schedule with "
                                "these two different units?"));
        // No means that nothing was written, and the dialog stays open with its input.
        QVERIFY(all_schedules().isEmpty());
        QVERIFY(dialog.result() != int(QDialog::Accepted));

        // Yes, but the store refuses: the retry does not ask again.
        prompts::set_next_answer(true);
        // Makes the store refuse the write, so the save fails after the question has been
        // answered. The failure is lifted right after the click, before the table is read or the
        // save tried again.
        db::set_forced_failure(QStringLiteral("disk I/O error"));
        click_save(dialog);
        db::set_forced_failure(QString());
        // The count runs on through the test: one question from the first click, then a question
        // and a warning from the second.
        QCOMPARE(prompts::shown().size(), 3); // the question, then "Could not save schedule"
        QCOMPARE(prompts::last_shown().kind, QStringLiteral("warning"));
        click_save(dialog);
        // Still 3: the third click neither asks nor warns, so the Yes given before the failed
        // write is remembered.
        QCOMPARE(prompts::shown().size(), 3);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(all_schedules().size(), 1);
    }

    // Just the starting unit is changed; the current one follows it to mg. The units agree, so no
    // question comes, although neither is the default any more.
    void same_units_save_without_a_question() {
        add_person(QStringLiteral("Ana"));
        ScheduleDialog dialog(nullptr);
        fill_minimal(dialog);
        choose(field<QComboBox>(&dialog, "StartingUnitCombo"), QStringLiteral("mg"));
        click_save(dialog);
        QVERIFY(prompts::shown().isEmpty());
        QCOMPARE(all_schedules().value(0).value(QStringLiteral("dose_unit")).toString(), QStringLiteral("mg"));
    }

    // Switching to an interval hides the day buttons without unchecking them, so switching back
    // restores the choice. The record must go by the mode and not by which buttons are checked.
    void interval_mode_keeps_the_day_buttons() {
        add_person(QStringLiteral("Ana"));
        ScheduleDialog dialog(nullptr);
        choose(field<QComboBox>(&dialog, "PersonCombo"), QStringLiteral("Ana"));
        type_into(field<QLineEdit>(&dialog, "DoseEdit"), QStringLiteral("250"));
        QFormLayout* form = dialog.findChild<QFormLayout*>();
        QWidget* days = field<QWidget>(&dialog, "DaysBox");
        QSpinBox* interval = field<QSpinBox>(&dialog, "IntervalSpin");
        // Asks the layout whether the row is hidden. isVisible() would be false for each widget
        // here, since the dialog is not shown.
        QVERIFY(form->isRowVisible(days));
        QVERIFY(!form->isRowVisible(interval));
        QCOMPARE(interval->value(), 5);

        QTest::mouseClick(day_button(&dialog, QStringLiteral("MON")), Qt::LeftButton);
        QTest::mouseClick(day_button(&dialog, QStringLiteral("WED")), Qt::LeftButton);
        choose(field<QComboBox>(&dialog, "RepeatCombo"), QStringLiteral("Every X days"));
        QVERIFY(!form->isRowVisible(days));
        QVERIFY(form->isRowVisible(interval));
        // Builds the record from the form without writing it, so the test can look at it and then
        // go on using the dialog.
        const std::optional<Record> record = dialog.collect_record();
        QVERIFY(record);
        // Monday and Wednesday are still checked at this point, yet the codes are empty: in
        // interval mode the hidden buttons do not count.
        QCOMPARE(record->value(QStringLiteral("schedule_days")).toString(), QString());
        QCOMPARE(record->value(QStringLiteral("frequency_days")).toInt(), 5);

        choose(field<QComboBox>(&dialog, "RepeatCombo"), QStringLiteral("Specific days of the week"));
        QVERIFY(form->isRowVisible(days));
        QCOMPARE(checked_days(&dialog), QStringList({"MON", "WED"}));
    }

    void interval_mode_saves_without_days() {
        add_person(QStringLiteral("Ana"));
        ScheduleDialog dialog(nullptr);
        // Person and peptide are left alone, so this also shows that their lists open on an entry
        // that can be saved.
        type_into(field<QLineEdit>(&dialog, "DoseEdit"), QStringLiteral("250"));
        choose(field<QComboBox>(&dialog, "RepeatCombo"), QStringLiteral("Every X days"));
        click_save(dialog);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        const Record saved = all_schedules().value(0);
        QCOMPARE(saved.value(QStringLiteral("schedule_days")).toString(), QString());
        QCOMPARE(saved.value(QStringLiteral("frequency_days")).toInt(), 5);
        // The time list has its one empty row, and an empty row gives an empty text and no
        // warning: a dose time is optional.
        QCOMPARE(saved.value(QStringLiteral("dose_time")).toString(), QString());
    }

    // What a stored pair of codes and interval looks like when opened, and what an untouched save
    // makes of it.
    void stored_repeat_opens_in_its_mode_data() {
        QTest::addColumn<QString>("codes");
        QTest::addColumn<int>("interval");
        QTest::addColumn<bool>("interval_mode");
        QTest::addColumn<QStringList>("checked");
        QTest::addColumn<QString>("saved_codes");
        QTest::addColumn<int>("saved_interval");
        const QStringList all = {"MON", "TUE", "WED", "THU", "FRI", "SAT", "SUN"};
        // No codes with interval 1 means daily. It opens as seven checked days and is saved as
        // seven codes, so the stored form changes though the rhythm stays the same.
        QTest::newRow("interval 1, no codes") << "" << 1 << false << all << "MON,TUE,WED,THU,FRI,SAT,SUN" << 1;
        // Interval mode keeps its stored form. The empty "checked" list is a filler, since the day
        // buttons are not compared in this mode.
        QTest::newRow("interval 3") << "" << 3 << true << QStringList() << "" << 3;
        QTest::newRow("weekdays") << "MON,WED,FRI" << 1 << false << QStringList({"MON", "WED", "FRI"}) << "MON,WED,FRI"
                                  << 1;
        // As in the text functions, codes outrank the interval: the stored 4 is ignored and
        // written back as 1.
        QTest::newRow("codes win over interval") << "TUE" << 4 << false << QStringList({"TUE"}) << "TUE" << 1;
    }
    void stored_repeat_opens_in_its_mode() {
        QFETCH(QString, codes);
        QFETCH(int, interval);
        QFETCH(bool, interval_mode);
        QFETCH(QStringList, checked);
        QFETCH(QString, saved_codes);
        QFETCH(int, saved_interval);
        const qint64 id =
            make_schedule({{QStringLiteral("schedule_days"), codes}, {QStringLiteral("frequency_days"), interval}});
        ScheduleDialog dialog(nullptr, schedule_row(id));
        // Index 0 is the choice by weekday, index 1 the one by interval.
        QCOMPARE(field<QComboBox>(&dialog, "RepeatCombo")->currentIndex(), interval_mode ? 1 : 0);
        if (interval_mode)
            QCOMPARE(field<QSpinBox>(&dialog, "IntervalSpin")->value(), interval);
        else
            QCOMPARE(checked_days(&dialog), checked);
        click_save(dialog);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        const Records rows = all_schedules();
        // The save has to update the row it was opened with; a second row would mean it had been
        // stored as a new schedule.
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0].value(QStringLiteral("schedule_days")).toString(), saved_codes);
        QCOMPARE(rows[0].value(QStringLiteral("frequency_days")).toInt(), saved_interval);
    }

    void time_rows_save_only_set_times() {
        add_person(QStringLiteral("Ana"));
        ScheduleDialog dialog(nullptr);
        fill_minimal(dialog);
        auto* times = field<MultiTimeEdit>(&dialog, "DoseTimes");
        QPushButton* add = times->findChild<QPushButton*>(QStringLiteral("AddTimeButton"));
        times->time_edits()[0]->setTime(QTime(8, 0));
        QTest::mouseClick(add, Qt::LeftButton);
        QTest::mouseClick(add, Qt::LeftButton);
        // The row between the two set times is left empty on purpose; it must vanish from the
        // saved text.
        times->time_edits()[2]->setTime(QTime(20, 0));
        click_save(dialog);
        QCOMPARE(all_schedules().value(0).value(QStringLiteral("dose_time")).toString(),
                 QStringLiteral("8:00 AM, 8:00 PM"));
    }

    // Opening and saving tidies the stored text: 7am and 19:00 get the common form, and the part
    // that cannot be read is dropped.
    void unreadable_stored_time_loads_empty() {
        const qint64 id = make_schedule({{QStringLiteral("dose_time"), QStringLiteral("7am, 19:00, later")}});
        ScheduleDialog dialog(nullptr, schedule_row(id));
        const QList<QTimeEdit*> rows = field<MultiTimeEdit>(&dialog, "DoseTimes")->time_edits();
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows[2]->text(), QStringLiteral("No time"));
        click_save(dialog);
        QCOMPARE(all_schedules().value(0).value(QStringLiteral("dose_time")).toString(),
                 QStringLiteral("7:00 AM, 7:00 PM"));
    }

    // Empty and unreadable are different things here: a blank starting dose takes the current dose
    // of 250, while text that is no number is stored as 0 and raises no warning.
    void starting_dose_data() {
        QTest::addColumn<QString>("starting");
        QTest::addColumn<double>("saved");
        QTest::newRow("blank takes the current dose") << "" << 250.0;
        QTest::newRow("blanks only") << "   " << 250.0;
        QTest::newRow("own value") << "100" << 100.0;
        QTest::newRow("no number saves 0") << "abc" << 0.0;
        QTest::newRow("nan saves 0") << "nan" << 0.0;
    }
    void starting_dose() {
        QFETCH(QString, starting);
        QFETCH(double, saved);
        add_person(QStringLiteral("Ana"));
        ScheduleDialog dialog(nullptr);
        fill_minimal(dialog, QStringLiteral("250"));
        type_into(field<QLineEdit>(&dialog, "StartingDoseEdit"), starting);
        click_save(dialog);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(all_schedules().value(0).value(QStringLiteral("starting_dose_amount")).toDouble(), saved);
    }

    // One fault per row, the rest of the form being valid, so the title shows which check stopped
    // the save. The order of the checks is not settled here.
    void invalid_form_warns_and_saves_nothing_data() {
        QTest::addColumn<bool>("with_person");
        QTest::addColumn<QString>("dose");
        QTest::addColumn<bool>("with_day");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("message");
        QTest::newRow("no person") << false << "250" << true << "Missing info"
                                   << "Please choose a person and peptide.";
        QTest::newRow("dose empty") << true << "" << true << "Missing dose"
                                    << "Please enter a dose amount.";
        QTest::newRow("dose 0") << true << "0" << true << "Missing dose"
                                << "Please enter a dose amount.";
        QTest::newRow("dose negative") << true << "-5" << true << "Missing dose"
                                       << "Please enter a dose amount.";
        QTest::newRow("dose nan") << true << "nan" << true << "Missing dose"
                                  << "Please enter a dose amount.";
        QTest::newRow("dose inf") << true << "inf" << true << "Missing dose"
                                  << "Please enter a dose amount.";
        QTest::newRow("dose words") << true << "lots" << true << "Missing dose"
                                    << "Please enter a dose amount.";
        QTest::newRow("no day") << true << "250" << false << "Missing days"
                                << "Please select at least one day of the week.";
    }
    void invalid_form_warns_and_saves_nothing() {
        QFETCH(bool, with_person);
        QFETCH(QString, dose);
        QFETCH(bool, with_day);
        QFETCH(QString, title);
        QFETCH(QString, message);
        // Without a person the list has no one to choose, which is the one way this test reaches
        // the "Missing info" warning.
        if (with_person)
            add_person(QStringLiteral("Ana"));
        ScheduleDialog dialog(nullptr);
        type_into(field<QLineEdit>(&dialog, "DoseEdit"), dose);
        if (with_day)
            QTest::mouseClick(day_button(&dialog, QStringLiteral("TUE")), Qt::LeftButton);
        click_save(dialog);
        // One warning, then the save stops: further faults are not reported on top.
        QCOMPARE(prompts::shown().size(), 1);
        QCOMPARE(prompts::last_shown().kind, QStringLiteral("warning"));
        QCOMPARE(prompts::last_shown().title, title);
        QCOMPARE(prompts::last_shown().text, message);
        QVERIFY(dialog.result() != int(QDialog::Accepted));
        QVERIFY(all_schedules().isEmpty());
        // The form is unchanged and can be fixed and saved.
        QCOMPARE(field<QLineEdit>(&dialog, "DoseEdit")->text(), dose);
    }

    // Builds a plan row by row with the button, lets an incomplete row stop the save, removes it
    // and saves again. The row list is fetched anew after each change.
    void titration_rows_become_steps() {
        add_person(QStringLiteral("Ana"));
        ScheduleDialog dialog(nullptr);
        fill_minimal(dialog);
        QPushButton* add_step = field<QPushButton>(&dialog, "AddStepButton");
        QTest::mouseClick(add_step, Qt::LeftButton);
        QCOMPARE(dialog.titration_rows().size(), 1);
        // A new row is filled in with the week after the last one planned; in an empty plan that
        // is 1.
        QCOMPARE(dialog.titration_rows()[0].weeks->text(), QStringLiteral("1"));
        QCOMPARE(dialog.titration_rows()[0].dose->text(), QString());
        QCOMPARE(dialog.titration_rows()[0].unit->currentText(), QStringLiteral("mcg"));
        type_into(dialog.titration_rows()[0].dose, QStringLiteral("2.5"));
        QTest::mouseClick(add_step, Qt::LeftButton);
        type_into(dialog.titration_rows()[1].weeks, QStringLiteral("2-4"));
        type_into(dialog.titration_rows()[1].dose, QStringLiteral("5"));
        choose(dialog.titration_rows()[1].unit, QStringLiteral("mg"));
        type_into(dialog.titration_rows()[1].note, QStringLiteral("  step up "));
        QTest::mouseClick(add_step, Qt::LeftButton);
        type_into(dialog.titration_rows()[2].weeks, QStringLiteral("5 through 8"));
        type_into(dialog.titration_rows()[2].dose, QStringLiteral("7.5"));
        QTest::mouseClick(add_step, Qt::LeftButton);
        // The row before it reads "5 through 8", so the suggestion is 8 + 1 = 9.
        QCOMPARE(dialog.titration_rows()[3].weeks->text(), QStringLiteral("9"));
        // The suggested row without a dose stops the save; removing it lets the save go on.
        click_save(dialog);
        QCOMPARE(prompts::last_shown().title, QStringLiteral("Missing dose"));
        QCOMPARE(prompts::last_shown().text, QStringLiteral("Please enter a dose for each titration step."));
        // The steps are checked before the schedule is written, so a faulty step does not leave a
        // schedule without its plan behind.
        QVERIFY(all_schedules().isEmpty());
        QTest::mouseClick(dialog.titration_rows()[3].remove, Qt::LeftButton);
        QCOMPARE(dialog.titration_rows().size(), 3);
        click_save(dialog);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));

        const Records steps = steps_of(*dialog.saved_id());
        QCOMPARE(steps.size(), 3);
        // First week, last week and dose of each step. The inner lists hold doubles for the sake
        // of the dose, hence the casts to int for the weeks.
        const QList<QList<double>> expected = {{1, 1, 2.5}, {2, 4, 5}, {5, 8, 7.5}};
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(steps[i].value(QStringLiteral("weeks_from_start")).toInt(), int(expected[i][0]));
            QCOMPARE(steps[i].value(QStringLiteral("week_end")).toInt(), int(expected[i][1]));
            QCOMPARE(steps[i].value(QStringLiteral("dose_amount")).toDouble(), expected[i][2]);
        }
        QCOMPARE(steps[1].value(QStringLiteral("dose_unit")).toString(), QStringLiteral("mg"));
        QCOMPARE(steps[1].value(QStringLiteral("notes")).toString(), QStringLiteral("step up"));
    }

    // The suggestion is the highest last week among the readable rows plus 1, or 1 if there is
    // none.
    void suggested_next_week_data() {
        QTest::addColumn<QStringList>("weeks");
        QTest::addColumn<int>("expected");
        QTest::newRow("no rows") << QStringList() << 1;
        QTest::newRow("1-2 and 3-6") << QStringList({"1-2", "3-6"}) << 7;
        QTest::newRow("abc") << QStringList({"abc"}) << 1;
        // The highest week counts, not the last row: 5 to 8 followed by 2 gives 9, not 3.
        QTest::newRow("out of order") << QStringList({"5 to 8", "2"}) << 9;
        // 6-3 cannot be read and adds nothing, so week 3 decides and the answer is 4.
        QTest::newRow("unreadable ignored") << QStringList({"3", "6-3"}) << 4;
    }
    void suggested_next_week() {
        QFETCH(QStringList, weeks);
        QFETCH(int, expected);
        ScheduleDialog dialog(nullptr);
        for (const QString& text : weeks)
            dialog.add_titration_row(text);
        QCOMPARE(dialog.suggested_next_week(), expected);
    }

    // An empty title means that the save goes through. The -1 in the other rows is a filler, as
    // steps are counted only after a save.
    void titration_row_checks_data() {
        QTest::addColumn<QString>("weeks");
        QTest::addColumn<QString>("dose");
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("saved_steps");
        // A row with neither weeks nor dose is skipped, so a row added by mistake does not block
        // the save.
        QTest::newRow("empty row is ignored") << ""
                                              << ""
                                              << "" << 0;
        // Half a row is a mistake and not an empty one: whichever of weeks and dose is missing
        // names the warning.
        QTest::newRow("week without dose") << "3"
                                           << ""
                                           << "Missing dose" << -1;
        QTest::newRow("dose without week") << ""
                                           << "5"
                                           << "Invalid weeks" << -1;
        QTest::newRow("unreadable weeks") << "6-3"
                                          << "5"
                                          << "Invalid weeks" << -1;
        QTest::newRow("1 to 4") << "1 to 4"
                                << "5"
                                << "" << 1;
    }
    void titration_row_checks() {
        QFETCH(QString, weeks);
        QFETCH(QString, dose);
        QFETCH(QString, title);
        QFETCH(int, saved_steps);
        add_person(QStringLiteral("Ana"));
        ScheduleDialog dialog(nullptr);
        fill_minimal(dialog);
        dialog.add_titration_row(weeks, dose);
        click_save(dialog);
        if (title.isEmpty()) {
            QVERIFY(prompts::shown().isEmpty());
            // saved_id holds a value because the save went through; after a warning there would be
            // none to dereference.
            QCOMPARE(steps_of(*dialog.saved_id()).size(), saved_steps);
        } else {
            QCOMPARE(prompts::last_shown().title, title);
            // The full text is compared just for the weeks warning, since it lists the accepted
            // ways of writing them.
            if (title == QStringLiteral("Invalid weeks"))
                QCOMPARE(prompts::last_shown().text,
                         QStringLiteral("Please enter titration weeks like 1, 2, 3-6, 1 to 4, or 1 through 4."));
            QVERIFY(all_schedules().isEmpty());
        }
    }

    // Sites are stored in one text, with the ticked boxes first and the free text behind them. On
    // loading, a name that matches no box goes to the free field, as "Calf" does.
    void other_site_round_trips() {
        add_person(QStringLiteral("Ana"));
        ScheduleDialog dialog(nullptr);
        fill_minimal(dialog);
        QTest::mouseClick(site_box(&dialog, QStringLiteral("Left Arm")), Qt::LeftButton);
        field<QCheckBox>(&dialog, "OtherSiteCheck")->setChecked(true);
        type_into(field<QLineEdit>(&dialog, "OtherSiteEdit"), QStringLiteral("  Calf "));
        click_save(dialog);
        const qint64 id = *dialog.saved_id();
        // The free text is trimmed before it is joined, so "  Calf " does not bring extra blanks
        // into the list.
        QCOMPARE(all_schedules().value(0).value(QStringLiteral("injection_sites")).toString(),
                 QStringLiteral("Left Arm, Calf"));

        ScheduleDialog again(nullptr, schedule_row(id));
        QVERIFY(site_box(&again, QStringLiteral("Left Arm"))->isChecked());
        QVERIFY(!site_box(&again, QStringLiteral("Right Arm"))->isChecked());
        QVERIFY(field<QCheckBox>(&again, "OtherSiteCheck")->isChecked());
        QCOMPARE(field<QLineEdit>(&again, "OtherSiteEdit")->text(), QStringLiteral("Calf"));
        // Text in the field without the box ticked is not a site.
        field<QCheckBox>(&again, "OtherSiteCheck")->setChecked(false);
        // The same schedule is saved a second time, so row 0 is the updated one.
        click_save(again);
        QCOMPARE(all_schedules().value(0).value(QStringLiteral("injection_sites")).toString(),
                 QStringLiteral("Left Arm"));
    }

    void edit_loads_and_updates_in_place() {
        // The plan starts next Monday, so no step is in force yet and the stored dose stays.
        const qint64 id =
            make_schedule({{QStringLiteral("starting_dose_amount"), 100.0},
                           {QStringLiteral("cycle_start_date"), QStringLiteral("2026-03-09")},
                           {QStringLiteral("starting_dose_unit"), QStringLiteral("mcg")},
                           {QStringLiteral("dose_amount"), 1.5},
                           {QStringLiteral("dose_unit"), QStringLiteral("mg")},
                           {QStringLiteral("dose_time"), QStringLiteral("8:00 AM, 8:00 PM")},
                           {QStringLiteral("fasting_required"), 1},
                           {QStringLiteral("cycle_on_weeks"), 8},
                           {QStringLiteral("washout_weeks"), 4},
                           {QStringLiteral("notes"), QStringLiteral("with food")},
                           {QStringLiteral("injection_sites"), QStringLiteral("Right Thigh, Left Glute, Neck, Calf")}});
        // The second step has 0 as its last week, so it should appear as "3" and not as "3-0".
        replace_titration_steps(id, {step(1, 2, 100), step(3, 0, 1.5, QStringLiteral("mg"))});
        ScheduleDialog dialog(nullptr, schedule_row(id));
        QCOMPARE(field<QComboBox>(&dialog, "PersonCombo")->currentText(), QStringLiteral("Ana"));
        QCOMPARE(field<QComboBox>(&dialog, "PeptideCombo")->currentText(), QStringLiteral("BPC-157"));
        QCOMPARE(field<QLineEdit>(&dialog, "StartingDoseEdit")->text(), QStringLiteral("100"));
        QCOMPARE(field<QLineEdit>(&dialog, "DoseEdit")->text(), QStringLiteral("1.5"));
        QCOMPARE(field<QComboBox>(&dialog, "DoseUnitCombo")->currentText(), QStringLiteral("mg"));
        QCOMPARE(field<MultiTimeEdit>(&dialog, "DoseTimes")->text(), QStringLiteral("8:00 AM, 8:00 PM"));
        // 6 March 2026 is a Friday, the first of the schedule's MON,WED,FRI days after the pinned
        // Thursday.
        QCOMPARE(field<QDateEdit>(&dialog, "NextDoseDate")->date(), QDate(2026, 3, 6));
        QCOMPARE(field<QDateEdit>(&dialog, "CycleStartDate")->date(), QDate(2026, 3, 9));
        QCOMPARE(field<QSpinBox>(&dialog, "WeeksOnSpin")->value(), 8);
        QCOMPARE(field<QSpinBox>(&dialog, "WashoutSpin")->value(), 4);
        QVERIFY(field<QCheckBox>(&dialog, "FastingCheck")->isChecked());
        QCOMPARE(field<QTextEdit>(&dialog, "NotesEdit")->toPlainText(), QStringLiteral("with food"));
        // Neck and Calf have no box of their own; they share the free field, joined as they were
        // stored.
        QCOMPARE(field<QLineEdit>(&dialog, "OtherSiteEdit")->text(), QStringLiteral("Neck, Calf"));
        QCOMPARE(dialog.titration_rows().size(), 2);
        QCOMPARE(dialog.titration_rows()[0].weeks->text(), QStringLiteral("1-2"));
        QCOMPARE(dialog.titration_rows()[1].weeks->text(), QStringLiteral("3"));
        QCOMPARE(dialog.titration_rows()[1].unit->currentText(), QStringLiteral("mg"));
        QLabel* next = nullptr;
        for (QLabel* label : dialog.findChildren<QLabel*>()) {
            // The label is told by its "role" property, as several labels exist in the dialog and
            // this one is not looked up by name.
            if (label->property("role").toString() == QStringLiteral("NextTitration"))
                next = label;
        }
        QVERIFY(next);
        // The cycle starts on 9 March, so step 1 covers weeks 1 and 2 and begins in four days. The
        // dialog shows the same text that format_next_titration_text gives.
        QCOMPARE(next->text(), QStringLiteral("03/09/26 (in 4 days) • Weeks 1 and 2 → 100 mcg"));

        type_into(field<QLineEdit>(&dialog, "DoseEdit"), QStringLiteral("2"));
        click_save(dialog);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        const Records rows = all_schedules();
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0].value(QStringLiteral("id")).toLongLong(), id);
        QCOMPARE(rows[0].value(QStringLiteral("dose_amount")).toDouble(), 2.0);
        // The current dose was changed to 2 and the starting dose must not follow it, because its
        // field is filled in.
        QCOMPARE(rows[0].value(QStringLiteral("starting_dose_amount")).toDouble(), 100.0);
        QCOMPARE(rows[0].value(QStringLiteral("injection_sites")).toString(),
                 QStringLiteral("Right Thigh, Left Glute, Neck, Calf"));
        // Saving replaces the steps; adding them to the old ones would leave 4.
        QCOMPARE(steps_of(id).size(), 2);
    }

    // 0.125, 0.0625 and 0.375 need three or four decimals. If the fields showed two, as in 0.13,
    // saving an untouched form would quietly change the doses. The cycle starts in April, so no
    // step is in force that could touch the current dose.
    void unchanged_save_keeps_fine_amounts() {
        const qint64 id = make_schedule({{QStringLiteral("dose_amount"), 0.125},
                                         {QStringLiteral("dose_unit"), QStringLiteral("mg")},
                                         {QStringLiteral("starting_dose_amount"), 0.0625},
                                         {QStringLiteral("cycle_start_date"), QStringLiteral("2026-04-06")}});
        replace_titration_steps(id, {step(1, 2, 0.375, QStringLiteral("mg"))});
        ScheduleDialog dialog(nullptr, schedule_row(id));
        QCOMPARE(field<QLineEdit>(&dialog, "DoseEdit")->text(), QStringLiteral("0.125"));
        QCOMPARE(field<QLineEdit>(&dialog, "StartingDoseEdit")->text(), QStringLiteral("0.0625"));
        QCOMPARE(dialog.titration_rows()[0].dose->text(), QStringLiteral("0.375"));
        click_save(dialog);
        const Record saved = all_schedules().value(0);
        QCOMPARE(saved.value(QStringLiteral("dose_amount")).toDouble(), 0.125);
        QCOMPARE(saved.value(QStringLiteral("starting_dose_amount")).toDouble(), 0.0625);
        QCOMPARE(steps_of(id).value(0).value(QStringLiteral("dose_amount")).toDouble(), 0.375);
    }

    // A copy gets rows of its own. Removing a step from the form must act on the copy's plan and
    // leave the three steps of the source in place.
    void duplicate_leaves_the_source_alone() {
        const qint64 source = make_schedule();
        replace_titration_steps(source, {step(1, 1, 100), step(2, 4, 250), step(5, 8, 500)});
        ScheduleDialog dialog(nullptr, schedule_row(source), true);
        QCOMPARE(dialog.titration_rows().size(), 3);
        QTest::mouseClick(dialog.titration_rows()[1].remove, Qt::LeftButton);
        click_save(dialog);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        const qint64 copy = *dialog.saved_id();
        QVERIFY(copy != source);
        QCOMPARE(all_schedules().size(), 2);
        QCOMPARE(steps_of(source).size(), 3);
        const Records copied = steps_of(copy);
        QCOMPARE(copied.size(), 2);
        // The middle step, weeks 2 to 4, was removed, so the second step of the copy is the one
        // from week 5.
        QCOMPARE(copied[1].value(QStringLiteral("weeks_from_start")).toInt(), 5);
        QCOMPARE(schedule_row(copy).value(QStringLiteral("schedule_days")).toString(), QStringLiteral("MON,WED,FRI"));
    }

    void cancel_writes_nothing() {
        const qint64 id = make_schedule();
        replace_titration_steps(id, {step(1, 1, 100)});
        // Taken before the dialog opens, so the stored dose can be compared without knowing its
        // default.
        const Record before = schedule_row(id);
        ScheduleDialog dialog(nullptr, before);
        // Removing a row takes it out of the form; the stored step goes only with a save, so
        // cancelling keeps it.
        QTest::mouseClick(dialog.titration_rows()[0].remove, Qt::LeftButton);
        type_into(field<QLineEdit>(&dialog, "DoseEdit"), QStringLiteral("999"));
        QTest::mouseClick(field<QPushButton>(&dialog, "CancelButton"), Qt::LeftButton);
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QCOMPARE(steps_of(id).size(), 1);
        QCOMPARE(all_schedules().value(0).value(QStringLiteral("dose_amount")),
                 before.value(QStringLiteral("dose_amount")));
    }

    // The source decides which inventory list is open for choosing. Picking a vial also sets the
    // peptide, but the user may change the peptide afterwards and keep the vial.
    void inventory_source_rules() {
        add_person(QStringLiteral("Ana"));
        const qint64 vial = add_fridge_vial({{QStringLiteral("peptide_id"), peptide_id(QStringLiteral("KPV"))},
                                             {QStringLiteral("original_strength_mg"), 5.0},
                                             {QStringLiteral("remaining_mg"), 3.2},
                                             {QStringLiteral("mixed_date"), QStringLiteral("2026-03-01")}});
        // Has a label and no remaining amount: the label replaces name and strength in the list,
        // and the full 10 mg counts as left.
        add_fridge_vial({{QStringLiteral("peptide_id"), peptide_id(QStringLiteral("BPC-157"))},
                         {QStringLiteral("label"), QStringLiteral("Morning BPC")},
                         {QStringLiteral("original_strength_mg"), 10.0},
                         {QStringLiteral("mixed_date"), QStringLiteral("2026-02-01")}});
        ScheduleDialog dialog(nullptr);
        QComboBox* source = field<QComboBox>(&dialog, "SourceCombo");
        QComboBox* vials = field<QComboBox>(&dialog, "FridgeVialCombo");
        QComboBox* items = field<QComboBox>(&dialog, "RoomTempCombo");
        QComboBox* peptide = field<QComboBox>(&dialog, "PeptideCombo");
        // Entry 0 stands for no link, so the vials begin at index 1.
        QCOMPARE(vials->itemText(0), QStringLiteral("No active vial linked"));
        QCOMPARE(vials->itemText(1), QStringLiteral("KPV 5 mg — 3.2 mg left"));
        QCOMPARE(vials->itemText(2), QStringLiteral("Morning BPC — 10 mg left"));
        QCOMPARE(items->itemText(0), QStringLiteral("No room-temp item linked"));

        choose(source, QStringLiteral("Refrigerator vial"));
        QVERIFY(vials->isEnabled());
        QVERIFY(!items->isEnabled());
        vials->setCurrentIndex(1);
        QCOMPARE(peptide->currentText(), QStringLiteral("KPV"));
        fill_minimal(dialog); // picks BPC-157 again by hand
        const std::optional<Record> record = dialog.collect_record();
        QVERIFY(record);
        // The peptide is BPC-157 by now while the vial holds KPV. Changing the peptide by hand
        // does not drop the link.
        QCOMPARE(record->value(QStringLiteral("fridge_vial_id")).toLongLong(), vial);

        // Leaving the fridge source lets go of the vial.
        choose(source, QStringLiteral("No linked inventory"));
        QCOMPARE(vials->currentIndex(), 0);
        QVERIFY(!vials->isEnabled());
        // The list being back at entry 0 is not enough; the record must carry null as well.
        QVERIFY(dialog.collect_record()->value(QStringLiteral("fridge_vial_id")).isNull());
    }

    // A ready-to-use bottle's entries count in ml, its own stock unit, in the
    // list and as the archived vial a schedule still points at.
    void bottle_entries_count_in_ml() {
        // Inserted by SQL because the test needs a peptide with requires_reconstitution at 0,
        // which is what makes the unit ml instead of mg.
        tvx_test::exec(QStringLiteral("INSERT INTO peptides (name, category, requires_reconstitution) "
                                      "VALUES ('Bac water', 'Supply', 0)"));
        const qint64 water = peptide_id(QStringLiteral("Bac water"));
        // The columns are named for mg, but for this kind of product the same numbers are
        // millilitres: 30 is shown as 30 ml.
        const qint64 bottle = add_fridge_vial({{QStringLiteral("peptide_id"), water},
                                               {QStringLiteral("original_strength_mg"), 30.0},
                                               {QStringLiteral("remaining_mg"), 12.5}});
        {
            ScheduleDialog dialog(nullptr);
            QComboBox* vials = field<QComboBox>(&dialog, "FridgeVialCombo");
            // findText gives -1 when there is no match and 0 is the entry for no link, so a real
            // vial has to be above 0.
            QVERIFY(vials->findText(QStringLiteral("Bac water 30 ml — 12.5 ml left")) > 0);
        }
        const qint64 id =
            make_schedule({{QStringLiteral("peptide_id"), water}, {QStringLiteral("fridge_vial_id"), bottle}});
        // An archived vial is no longer offered as such; it appears because this schedule still
        // refers to it, and it is marked "(archived)".
        tvx_test::exec(QStringLiteral("UPDATE fridge_vials SET is_archived = 1 WHERE id = ?"), {bottle});
        ScheduleDialog dialog(nullptr, schedule_row(id));
        QCOMPARE(field<QComboBox>(&dialog, "FridgeVialCombo")->currentText(),
                 QStringLiteral("Bac water 30 ml — 12.5 ml left (archived)"));
    }

    // Three ways to open a schedule whose vial has been archived: editing keeps the link,
    // duplicating drops it, and choosing another vial replaces it. Each block has a dialog of its
    // own, so it reads what the block before has saved.
    void archived_vial_link_is_kept() {
        const qint64 old_vial = add_fridge_vial({{QStringLiteral("peptide_id"), peptide_id(QStringLiteral("BPC-157"))},
                                                 {QStringLiteral("label"), QStringLiteral("Old BPC")},
                                                 {QStringLiteral("original_strength_mg"), 5.0},
                                                 {QStringLiteral("remaining_mg"), 0.0}});
        const qint64 new_vial = add_fridge_vial({{QStringLiteral("peptide_id"), peptide_id(QStringLiteral("BPC-157"))},
                                                 {QStringLiteral("label"), QStringLiteral("New BPC")},
                                                 {QStringLiteral("original_strength_mg"), 10.0}});
        const qint64 id = make_schedule({{QStringLiteral("fridge_vial_id"), old_vial}});
        // Emptied by a dose: archived, the schedule still points at it.
        tvx_test::exec(QStringLiteral("UPDATE fridge_vials SET is_archived = 1, archived_date = '2026-03-04' "
                                      "WHERE id = ?"),
                       {old_vial});

        {
            ScheduleDialog dialog(nullptr, schedule_row(id));
            QComboBox* vials = field<QComboBox>(&dialog, "FridgeVialCombo");
            QCOMPARE(field<QComboBox>(&dialog, "SourceCombo")->currentText(), QStringLiteral("Refrigerator vial"));
            // The archived vial is added to the list for this dialog. Without the entry the list
            // would fall back to no link and an unrelated change of the dose would lose it.
            QCOMPARE(vials->currentText(), QStringLiteral("Old BPC — 0 mg left (archived)"));
            type_into(field<QLineEdit>(&dialog, "DoseEdit"), QStringLiteral("300"));
            // Nothing but the dose was changed, so the link to the old vial must come through the
            // save.
            click_save(dialog);
            QCOMPARE(dialog.result(), int(QDialog::Accepted));
            QCOMPARE(all_schedules().value(0).value(QStringLiteral("fridge_vial_id")).toLongLong(), old_vial);
        }
        {
            ScheduleDialog copy(nullptr, schedule_row(id), true);
            // A new schedule should not start on a used-up vial, so the copy opens without a link,
            // though its source still has one.
            QCOMPARE(field<QComboBox>(&copy, "FridgeVialCombo")->currentText(),
                     QStringLiteral("No active vial linked"));
            click_save(copy);
            QVERIFY(schedule_row(*copy.saved_id()).value(QStringLiteral("fridge_vial_id")).isNull());
        }
        {
            ScheduleDialog dialog(nullptr, schedule_row(id));
            QComboBox* vials = field<QComboBox>(&dialog, "FridgeVialCombo");
            choose(vials, QStringLiteral("New BPC — 10 mg left"));
            click_save(dialog);
            // Looked up by id, because the copy saved above means that there are two schedules by
            // now.
            QCOMPARE(schedule_row(id).value(QStringLiteral("fridge_vial_id")).toLongLong(), new_vial);
        }
    }

    // Turning the wheel to scroll the form must not change a value that happens to lie under the
    // pointer. The table holds object names, one row per widget.
    void fields_ignore_the_wheel_data() {
        QTest::addColumn<QString>("name");
        for (const char* name : {"PersonCombo", "SourceCombo", "PeptideCombo", "DoseUnitCombo", "RepeatCombo",
                                 "IntervalSpin", "NextDoseDate", "CycleStartDate", "WeeksOnSpin", "WashoutSpin"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }
    void fields_ignore_the_wheel() {
        QFETCH(QString, name);
        add_person(QStringLiteral("Ana"));
        // A second person gives the list somewhere to go; with a single entry the wheel could
        // change nothing and the test would prove nothing.
        add_person(QStringLiteral("Ben"));
        ScheduleDialog dialog(nullptr);
        // Shown so that the layout gives the widgets their sizes and the point used below lies
        // inside them.
        dialog.show();
        QWidget* widget = dialog.findChild<QWidget*>(name);
        QVERIFY(widget);
        // Reads the value by the kind of widget, as index, number or date. A kind other than combo
        // or spin box is taken for a date edit, so a new name in the table of another kind needs a
        // branch here.
        const auto value = [widget]() -> QVariant {
            if (auto* combo = qobject_cast<QComboBox*>(widget))
                return combo->currentIndex();
            if (auto* spin = qobject_cast<QSpinBox*>(widget))
                return spin->value();
            return qobject_cast<QDateEdit*>(widget)->date();
        };
        const QVariant before = value();
        const QPointF centre(widget->width() / 2.0, widget->height() / 2.0);
        // One turn each way, checked after each, so that a field at either end of its range still shows a change.
        for (const int delta : {-120, 120}) {
            // 120 is one notch of a common mouse wheel. A list standing at entry 0 could move on
            // -120 alone, a field at its maximum in the other direction alone.
            QWheelEvent wheel(centre, widget->mapToGlobal(centre), QPoint(), QPoint(0, delta), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            // Sent directly, so the event has been handled when the value is compared.
            QApplication::sendEvent(widget, &wheel);
            QCOMPARE(value(), before);
        }
    }
};

// Supplies main() with an application object and runs the slots. As the class with Q_OBJECT lives
// in a .cpp file, the moc output has to be included after it.
QTEST_MAIN(TestScheduleDialog)
#include "test_schedule_dialog.moc"
