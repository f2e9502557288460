/*
 * Builds a small, fully known dose history and checks what the History report and the adherence
 * panel make of it. Each test starts from a reset store and a pinned clock, and most call
 * make_fixture to load two people, one schedule, six doses and three weigh-ins. Some then go
 * through save_history_report with scripted prompts, others call read_history_report and
 * write_history_report_pdf directly, and the panel tests drive AdherencePanel alone. PDFs are read
 * back through the external pdftotext and pdfinfo programs, and the checks that need them are left
 * out where they are not installed. The expected percentages, counts and streak are literals
 * worked out from DOSES, so a change to that table has to be carried into them.
 */
#include "support/test_support.h"

#include "clock.h"
#include "formats/dates.h"
#include "ui/common/prompts.h"
#include "ui/common/read_failure.h"
#include "ui/records/history_adherence.h"
#include "ui/records/history_report.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

using namespace db;
namespace prompts = ui::prompts;

// The PDF report read back as text, its atomic write and the adherence panel,
// on a fixed calendar (Wednesday 2026-03-11, noon).
namespace {

// A Wednesday, so it is itself a dose day of the fixture's schedule. With the clock at noon the 8
// AM dose is due and the 8 PM one is not yet.
const QDate TODAY(2026, 3, 11);
// The Monday that opens the report window. The dose of 2026-02-20 and the first two weigh-ins fall
// before it.
const QDate FIRST(2026, 3, 2);

// One logged dose of the fixture, kept as plain text so that the same row can feed both the insert
// and the later search in the PDF.
struct Dose {
    const char* date;
    const char* slot;   // as the Home board stores it
    // Becomes created_at. Its distance from slot is what decides on time or late: 08:00 ticked at
    // 10:30 is the one late dose, while 20:00 ticked at 21:00 still counts as on time.
    const char* moment; // local time it was ticked
    const char* site;
    const char* notes;
};

// Monday, Wednesday, Friday at 8 AM and 8 PM; Friday skipped, one evening missed.
const Dose DOSES[] = {
    {"2026-03-02", "08:00", "08:10", "Left abdomen", "Taken from Home tracker — 8:00 AM"},
    {"2026-03-02", "20:00", "20:30", "Right abdomen", "After dinner <with> A&B"},
    {"2026-03-04", "08:00", "10:30", "Left thigh", "Late: overslept"},
    {"2026-03-09", "08:00", "07:45", "Right thigh", ""},
    {"2026-03-09", "20:00", "21:00", "Left abdomen", "Sting at the site"},
    {"2026-03-11", "08:00", "08:05", "Right abdomen", ""},
};

struct Fixture {
    qint64 person = 0;
    qint64 schedule = 0;
};

// Loads the whole scenario and returns the ids. Due by noon on the 11th are 2+2+2+2+1 = 9 doses
// (the 2nd, 4th, 6th and 9th in full, the 11th only in the morning). Of these 6 are taken, 2
// skipped and 1 missed, the evening of the 4th. Every expected figure in the tests below comes
// from that sum.
Fixture make_fixture() {
    Fixture f;
    _ensure_home_checklist_columns();
    f.person = add_person(QStringLiteral("Ana Lee")).value(QStringLiteral("id")).toLongLong();
    const qint64 other = add_person(QStringLiteral("Bo")).value(QStringLiteral("id")).toLongLong();
    const qint64 peptide = tvx_test::peptide_id(QStringLiteral("BPC-157"));
    f.schedule = tvx_test::add_test_schedule({{QStringLiteral("person_id"), f.person},
                                              {QStringLiteral("peptide_id"), peptide},
                                              {QStringLiteral("schedule_days"), QStringLiteral("MON,WED,FRI")},
                                              {QStringLiteral("dose_time"), QStringLiteral("8:00 AM, 8:00 PM")},
                                              {QStringLiteral("next_dose_date"), QStringLiteral("2026-03-11")}});
    for (const Dose& d : DOSES) {
        const QDate day = QDate::fromString(QString::fromLatin1(d.date), Qt::ISODate);
        // The moment is local time but created_at holds UTC text, so it is converted here. Stored
        // unconverted, every dose would shift by the machine's UTC offset and the on-time share
        // would depend on where the test runs.
        const QString created =
            QDateTime(day, QTime::fromString(QString::fromLatin1(d.moment), QStringLiteral("HH:mm")))
                .toUTC()
                .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        // Inserted by SQL rather than through the program's logging call, because created_at has
        // to be chosen. Site and notes are decoded as UTF-8, since one note holds a long dash that
        // Latin-1 decoding would garble.
        tvx_test::exec(
            QStringLiteral("INSERT INTO dose_logs (person_id, peptide_id, dose_amount, dose_unit, dose_date, "
                           "schedule_id, schedule_dose_time, injection_site_used, notes, created_at) "
                           "VALUES (?, ?, 250, 'mcg', ?, ?, ?, ?, ?, ?)"),
            {f.person, peptide, day.toString(Qt::ISODate), f.schedule, QString::fromLatin1(d.slot),
             QString::fromUtf8(d.site), QString::fromUtf8(d.notes), created});
    }
    // The one call takes out both slots of that Friday, which is why the panel's table later shows
    // 2 skipped.
    skip_schedule_once(f.schedule, QStringLiteral("2026-03-06"));
    // Someone else's dose in the window, and one of Ana's before it: neither is in the report.
    tvx_test::exec(QStringLiteral("INSERT INTO dose_logs (person_id, peptide_id, dose_amount, dose_unit, dose_date, "
                                  "notes) VALUES (?, ?, 2, 'mg', '2026-03-05', 'Bo only')"),
                   {other, peptide});
    tvx_test::exec(QStringLiteral("INSERT INTO dose_logs (person_id, peptide_id, dose_amount, dose_unit, dose_date, "
                                  "notes) VALUES (?, ?, 1, 'mg', '2026-02-20', 'Before the window')"),
                   {f.person, peptide});
    // Only the last weigh-in, 178.6, should reach the report as the latest one. The first pair
    // spells out its type so that the two braced ones after it can be converted to it.
    for (const auto& [date, weight] : {std::pair{"2026-02-20", 182.4}, {"2026-03-01", 180.0}, {"2026-03-10", 178.6}})
        add_metric_entry({{QStringLiteral("person_id"), f.person},
                          {QStringLiteral("entry_date"), QString::fromLatin1(date)},
                          {QStringLiteral("weight"), weight},
                          {QStringLiteral("body_fat"), 24.5},
                          {QStringLiteral("notes"), QStringLiteral("Morning weigh-in")}});
    return f;
}

// The PDF's text in reading order, or a null string when pdftotext is missing.
QString pdf_text(const QString& path) {
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        return {};
    // The -layout option keeps table cells of one row on one line with runs of spaces between the
    // columns, and the row search relies on both. The closing dash sends the text to standard
    // output instead of a file.
    QProcess process;
    process.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    // A failed run comes back as text, not as an empty string, so the caller's next check fails
    // and prints the reason.
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return QStringLiteral("pdftotext failed: ") + QString::fromUtf8(process.readAllStandardError());
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Returns pdfinfo's line with its padding squeezed, for example "Page size: 612 x 792 pts
// (letter)", or a null string when no such line came out. The caller compares just the name in
// brackets at the end.
QString pdf_page_size(const QString& path) {
    QProcess process;
    process.start(QStringLiteral("pdfinfo"), {path});
    process.waitForFinished(30000);
    for (const QString& line : QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\n')))
        if (line.startsWith(QStringLiteral("Page size:")))
            return line.simplified();
    return {};
}

// A file that cannot be opened and an empty file both give an empty array, so callers compare with
// content that is not empty.
QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// Holds one temporary folder for all its tests. Those that write into it use different file names,
// so no test finds a file another one left there.
class TestHistoryReport : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    QString path(const QString& name) const { return QDir(m_dir.path()).filePath(name); }

private Q_SLOTS:
    // If the folder cannot be made, the check fails here and Qt Test runs none of the test
    // functions.
    void initTestCase() {
        tvx_test::init_test_environment();
        QVERIFY(m_dir.isValid());
    }
    // Runs before every test and before every data row, so rows do not see each other's people,
    // doses or prompts.
    void init() {
        tvx_test::reset_database();
        tvx::pin_clock(QDateTime(TODAY, QTime(12, 0)));
        prompts::clear_shown();
    }
    // Also runs after a test that stopped at a failed check, so a forced store failure cannot leak
    // into the next one.
    void cleanup() { db::set_forced_failure(QString()); }
    void cleanupTestCase() { tvx::pin_clock({}); }

    // Follows the path a user takes: choose a file, save, see the confirmation, then open the
    // result. QFile::copy does not overwrite, so a copy kept earlier under TVX_KEEP_REPORT has to
    // be removed before a new one can appear.
    void report_holds_person_window_adherence_and_every_dose() {
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            QSKIP("pdftotext (poppler-utils) is not installed: the PDF cannot be read back");
        const Fixture f = make_fixture();
        const QString file = path(QStringLiteral("report.pdf"));
        // Has to be set before the save call, which asks for its file name while it runs.
        prompts::set_next_file_name(file);
        ui::save_history_report(nullptr, f.person, FIRST, TODAY, QStringLiteral("Custom range"));

        const prompts::Shown saved = prompts::last_shown();
        QCOMPARE(saved.kind, QStringLiteral("information"));
        QCOMPARE(saved.title, QStringLiteral("Report Saved"));
        QVERIFY2(saved.text.contains(QDir::toNativeSeparators(file)), qPrintable(saved.text));

        // TVX_KEEP_REPORT=/some/file.pdf keeps a copy to look at (pdftoppm -png).
        if (qEnvironmentVariableIsSet("TVX_KEEP_REPORT"))
            QFile::copy(file, qEnvironmentVariable("TVX_KEEP_REPORT"));
        const QString text = pdf_text(file);
        QVERIFY2(text.contains(QStringLiteral("Dose report for Ana Lee")), qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("Custom range · 03/02/26 – 03/11/26")));
        // The panel's summary, without the emoji paper cannot show.
        QVERIFY2(text.contains(QStringLiteral("67% taken · 83% on time · 2-day streak")), qPrintable(text));
        // Six is the length of DOSES. Bo's dose, or the one from February, would raise it to
        // seven.
        QVERIFY(text.contains(QStringLiteral("Doses (6 doses)")));

        // Every dose as one row: date, time, compound, dose, site, notes.
        const QStringList lines = text.split(QLatin1Char('\n'));
        // Each dose has to be found whole on a single line. Matching its parts anywhere in the
        // text would also accept values mixed from different rows.
        for (const Dose& d : DOSES) {
            const QString date = formats::pretty_date(QString::fromLatin1(d.date));
            const QString time = QString::fromLatin1(d.slot) == QStringLiteral("08:00") ? QStringLiteral("8:00 AM")
                                                                                        : QStringLiteral("8:00 PM");
            const QString site = QString::fromUtf8(d.site);
            // The two spaces after the time ask for a column gap. The first dose's notes also end
            // in "8:00 AM", and a match there would say nothing about the time column.
            const auto row = std::find_if(lines.cbegin(), lines.cend(), [&](const QString& line) {
                return line.contains(date) && line.contains(time + QStringLiteral("  ")) &&
                       line.contains(QStringLiteral("BPC-157")) && line.contains(QStringLiteral("250 mcg")) &&
                       line.contains(site);
            });
            QVERIFY2(row != lines.cend(), qPrintable(date + QLatin1Char(' ') + site + QLatin1Char('\n') + text));
            const QString notes = QString::fromUtf8(d.notes);
            // Notes may wrap inside their cell, so they are looked for in the whole text with line
            // breaks and padding reduced to single spaces. Empty notes match trivially. The note
            // with angle brackets and an ampersand must come back exactly as typed.
            QVERIFY2(text.simplified().contains(notes.simplified()), qPrintable(notes));
        }
        QVERIFY(!text.contains(QStringLiteral("Bo only")));
        QVERIFY(!text.contains(QStringLiteral("Before the window")));
        // The latest body metrics.
        QVERIFY(text.contains(QStringLiteral("178.6 lbs")));
        QVERIFY(text.contains(QStringLiteral("24.5%")));
    }

    void save_dialog_starts_in_documents_with_a_safe_name() {
        const Fixture f = make_fixture();
        // No file name was scripted, so the dialog counts as cancelled. The single prompt recorded
        // shows that no confirmation or warning follows a cancel.
        ui::save_history_report(nullptr, f.person, FIRST, TODAY, QStringLiteral("30 Days")); // cancelled
        QCOMPARE(prompts::shown().size(), 1);
        const prompts::Shown dialog = prompts::shown().first();
        QCOMPARE(dialog.kind, QStringLiteral("save"));
        QCOMPARE(dialog.text, QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
                                  .filePath(QStringLiteral("Tressvane report – Ana Lee – 2026-03-11.pdf")));
    }

    // Each row gives a person's name and the whole file name expected from it.
    void file_name_is_safe_data() {
        QTest::addColumn<QString>("person");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << QStringLiteral("Ana") << QStringLiteral("Tressvane report – Ana – 2026-03-11.pdf");
        // Each forbidden character becomes one underscore, so the seven after C give seven
        // underscores.
        QTest::newRow("folders and wildcards")
            << QStringLiteral("A/B\\C:*?\"<>|") << QStringLiteral("Tressvane report – A_B_C_______ – 2026-03-11.pdf");
        // Dots at the end are dropped, while the one inside "Dr. Ana" stays.
        QTest::newRow("trailing dots") << QStringLiteral("Dr. Ana...")
                                       << QStringLiteral("Tressvane report – Dr. Ana – 2026-03-11.pdf");
        // A name of nothing but spaces falls back to the word Person, so the file name never has a
        // gap in the middle.
        QTest::newRow("blank") << QStringLiteral("  ") << QStringLiteral("Tressvane report – Person – 2026-03-11.pdf");
    }
    void file_name_is_safe() {
        QFETCH(QString, person);
        QFETCH(QString, expected);
        QCOMPARE(ui::history_report_file_name(person, TODAY), expected);
    }

    // Pairs each locale with the page size expected and with the name pdfinfo prints for it.
    // French Canada shows that the country decides, not the language.
    void page_size_follows_the_locale_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("pdfinfo");
        QTest::newRow("United States") << QStringLiteral("en_US") << int(QPageSize::Letter) << QStringLiteral("letter");
        QTest::newRow("Canada, French") << QStringLiteral("fr_CA") << int(QPageSize::Letter)
                                        << QStringLiteral("letter");
        QTest::newRow("Germany") << QStringLiteral("de_DE") << int(QPageSize::A4) << QStringLiteral("A4");
        QTest::newRow("United Kingdom") << QStringLiteral("en_GB") << int(QPageSize::A4) << QStringLiteral("A4");
    }
    void page_size_follows_the_locale() {
        QFETCH(QString, locale);
        QFETCH(int, page);
        QFETCH(QString, pdfinfo);
        const QPageSize::PageSizeId id = ui::report_page_size(QLocale(locale));
        QCOMPARE(int(id), page);
        // Without pdfinfo the row still passes on the page size id checked above. Just the look at
        // the written file is left out.
        if (QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty())
            return;
        const Fixture f = make_fixture();
        // Named after the locale so that the rows do not write over each other in the shared
        // folder.
        const QString file = path(locale + QStringLiteral(".pdf"));
        ui::write_history_report_pdf(file, ui::read_history_report(f.person, FIRST, TODAY, QStringLiteral("All")), id);
        QVERIFY2(pdf_page_size(file).endsWith(QStringLiteral("(") + pdfinfo + QStringLiteral(")")),
                 qPrintable(pdf_page_size(file)));
    }

    // A failure keeps the old file as it was and leaves nothing beside it.
    void failed_save_keeps_the_old_file_data() {
        QTest::addColumn<bool>("store_fails");
        QTest::newRow("store cannot be read") << true;
        QTest::newRow("folder is gone") << false;
    }
    // Covers a failure while reading and one while writing. In the first the target already holds
    // last month's report, in the second its parent folder was never created.
    void failed_save_keeps_the_old_file() {
        QFETCH(bool, store_fails);
        const Fixture f = make_fixture();
        QTemporaryDir folder;
        const QString file = store_fails ? QDir(folder.path()).filePath(QStringLiteral("report.pdf"))
                                         : QDir(folder.path()).filePath(QStringLiteral("gone/report.pdf"));
        // The block closes the file on leaving it, so its bytes are on disk before the save is
        // tried.
        if (store_fails) {
            QFile old(file);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("the report of last month");
        }
        // Listing the folder before and after also catches a half-written or temporary file left
        // under another name.
        const QStringList before = QDir(folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        // Switched on only now, because make_fixture needs a working store.
        if (store_fails)
            db::set_forced_failure(QStringLiteral("disk I/O error"));
        prompts::set_next_file_name(file);
        ui::save_history_report(nullptr, f.person, FIRST, TODAY, QStringLiteral("30 Days"));
        db::set_forced_failure(QString());

        const prompts::Shown shown = prompts::last_shown();
        QCOMPARE(shown.kind, QStringLiteral("warning"));
        QCOMPARE(shown.title, QStringLiteral("Could not save report"));
        // The warning names the cause when the store failed and the chosen path when the file
        // could not be written.
        QVERIFY2(shown.text.contains(store_fails ? QStringLiteral("disk I/O error") : QDir::toNativeSeparators(file)),
                 qPrintable(shown.text));
        QCOMPARE(QDir(folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
        if (store_fails)
            QCOMPARE(contents(file), QByteArray("the report of last month"));
        else
            QVERIFY(!QFile::exists(file));
    }

    void a_new_report_replaces_the_old_one() {
        const Fixture f = make_fixture();
        const QString file = path(QStringLiteral("again.pdf"));
        QFile old(file);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old");
        // Closed before the report is written, so the old text is on disk and no open handle
        // stands in the way of replacing the file.
        old.close();
        // The null first date asks for a window without a start.
        ui::write_history_report_pdf(file, ui::read_history_report(f.person, QDate(), TODAY, QStringLiteral("All")));
        QVERIFY(contents(file).startsWith("%PDF-"));
    }

    // The text builder on its own: escaped, and saying so when there is nothing.
    void html_escapes_and_says_when_empty() {
        // Filled in by hand and left without doses, schedules or metrics, so each section has to
        // print its own sentence for nothing to show.
        ui::HistoryReport report;
        report.person_name = QStringLiteral("<Ana & Bo>");
        report.window_label = QStringLiteral("Today");
        report.first = TODAY;
        report.last = TODAY;
        report.made = QDateTime(TODAY, QTime(12, 0));
        const QString html = ui::history_report_html(report);
        QVERIFY(html.contains(QStringLiteral("Dose report for &lt;Ana &amp; Bo&gt;")));
        QVERIFY(html.contains(rules::NO_SCHEDULED_DOSES));
        QVERIFY(html.contains(QStringLiteral("No doses logged in this window.")));
        QVERIFY(html.contains(QStringLiteral("No body metrics recorded.")));
        QVERIFY(!html.contains(QStringLiteral("<img")));
    }

    // Checks the summary, then the table behind the toggle. 6 of 9 due doses is 67%, 5 of 6 taken
    // on time is 83%, and the streak is the 9th and the 11th, since the 4th has a missed evening.
    void panel_shows_the_summary_and_the_table_on_demand() {
        const Fixture f = make_fixture();
        ui::AdherencePanel panel;
        panel.show_for(f.person, FIRST, TODAY.addDays(30)); // the end is held to today
        const QString summary = QStringLiteral("💯 67% taken · 83% on time · 🔥 2-day streak");
        QCOMPARE(panel.summary_text(), summary);
        QCOMPARE(panel.accessibleName(), summary);

        auto* toggle = panel.findChild<QPushButton*>(QStringLiteral("AdherenceToggle"));
        auto* table = panel.findChild<QTableWidget*>(QStringLiteral("AdherenceTable"));
        QVERIFY(toggle && table);
        QVERIFY(toggle->isEnabled());
        // The panel is never shown, so isVisible would be false whatever the toggle did. isHidden
        // reads the table's own flag instead.
        QVERIFY(table->isHidden());
        toggle->click();
        QVERIFY(!table->isHidden());
        QCOMPARE(toggle->text(), QStringLiteral("Per schedule ▴"));
        QCOMPARE(table->rowCount(), 1);
        QStringList cells;
        for (int column = 0; column < table->columnCount(); ++column)
            cells << table->item(0, column)->text();
        // In order: the schedule, 9 due, 6 taken, 2 skipped, 1 missed and the on-time share.
        // Skipped doses stay among the due ones, which is why taken is 67% and not 6 of 7.
        QCOMPARE(cells,
                 (QStringList{QStringLiteral("BPC-157 · Mo We Fr · 8:00 AM, 8:00 PM"), QStringLiteral("9"),
                              QStringLiteral("6"), QStringLiteral("2"), QStringLiteral("1"), QStringLiteral("83%")}));

        // The same numbers again: no cell is rebuilt.
        QTableWidgetItem* first_cell = table->item(0, 0);
        // The end was thirty days later in the first call, but both are held to today and so give
        // the same window. An unchanged item pointer shows that the cell was left alone.
        panel.show_for(f.person, FIRST, TODAY);
        QCOMPARE(table->item(0, 0), first_cell);

        // A window without due doses says so plainly.
        panel.show_for(f.person, QDate(2026, 3, 10), QDate(2026, 3, 10));
        // The 10th is a Tuesday, and the schedule has doses on Monday, Wednesday and Friday only.
        QCOMPARE(panel.summary_text(), rules::NO_SCHEDULED_DOSES);
        QCOMPARE(panel.accessibleName(), rules::NO_SCHEDULED_DOSES);
    }

    // A failed read must leave the last good summary in place, with the note beside it as the only
    // sign. The next read that works takes the note away.
    void panel_keeps_its_numbers_when_the_store_fails() {
        const Fixture f = make_fixture();
        ui::AdherencePanel panel;
        panel.show_for(f.person, FIRST, TODAY);
        const QString summary = panel.summary_text();
        auto* note = panel.findChild<QLabel*>(QStringLiteral("AdherenceNote"));
        QVERIFY(note && note->isHidden());

        db::set_forced_failure(QStringLiteral("database is locked"), true);
        // Asks for a different window than before, so the summary that stays is the one already
        // held and not a fresh answer.
        panel.show_for(f.person, QDate(), TODAY);
        QCOMPARE(panel.summary_text(), summary);
        QVERIFY(!note->isHidden());
        QCOMPARE(note->text(), ui::READ_FAILURE_TEXT);
        QVERIFY(note->toolTip().contains(QStringLiteral("database is locked")));
        QCOMPARE(panel.accessibleName(), summary + QLatin1Char(' ') + ui::READ_FAILURE_TEXT);
        // The panel reports in its own line, so no message box may have been raised.
        QVERIFY(prompts::shown().isEmpty());

        db::set_forced_failure(QString());
        panel.show_for(f.person, FIRST, TODAY);
        QVERIFY(note->isHidden());
        QCOMPARE(panel.accessibleName(), summary);
    }
};

// The macro supplies main. The class uses Q_OBJECT inside a .cpp file, so the moc output has to be
// included below it, where the class is already defined.
QTEST_MAIN(TestHistoryReport)
#include "test_history_report.moc"
