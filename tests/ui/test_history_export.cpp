/*
 * Checks the CSV export of dose history in three stages: single cells, whole files written by
 * rules::write_history_csv, and the export button of HistoryWidget. Files are read back through an
 * independent strict parser here, so a quoting mistake in the writer shows up as a parse error or
 * a shifted column. Rows reach the writer through a source callback that pushes records into a
 * sink, fed either from a prepared list or straight from the store. The screen tests seed the
 * database, set the filters, queue an answer for the save dialog and only then click, because the
 * dialog takes its answer from that queue. Database, pinned clock, recorded prompts and session
 * choices are shared state, put back before each test.
 */
#include "support/test_support.h"

#include "clock.h"
#include "ui/common/prompts.h"
#include "rules/history_export.h"
#include "ui/records/history_column.h"
#include "ui/records/history_widget.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <stdexcept>

using namespace ui;

namespace {

// The clock is pinned to this day, so expected dates, day windows and the suggested file name all
// derive from it. Changing it means changing the literal dates in the expectations too.
const QDate TODAY(2026, 3, 10);

// A strict RFC 4180 reader: CRLF ends a record, quoted fields may hold
// anything with quotes doubled, and a bare CR or LF outside quotes is an error.
QList<QStringList> read_csv(const QString& text, QString* error) {
    QList<QStringList> records;
    QStringList record;
    QString cell;
    // Two flags are needed: in_quotes says the reader is between the quotes, while quoted
    // remembers that the current field had an opening quote even after it closed. The second is
    // what lets text after a closing quote be refused.
    bool quoted = false;
    bool in_quotes = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (in_quotes) {
            if (c == u'"') {
                // Looks one character ahead to tell a doubled quote from a closing one. For the
                // four characters """" the first opens, the second and third yield one quote, and
                // the fourth closes, leaving a cell with a single quote in it.
                if (i + 1 < text.size() && text.at(i + 1) == u'"') {
                    cell += u'"';
                    ++i;
                } else {
                    in_quotes = false;
                }
            } else {
                cell += c;
            }
            // Inside quotes commas, CR and LF are plain content, so the separator checks below
            // must not see them.
            continue;
        }
        if (c == u'"') {
            // A quote may only open a field. The quoted test also covers an empty quoted field,
            // where the cell is still empty although its quotes have already been closed.
            if (!cell.isEmpty() || quoted) {
                *error = QStringLiteral("quote inside an unquoted field at %1").arg(i);
                return {};
            }
            quoted = in_quotes = true;
        } else if (c == u',') {
            record << cell;
            cell.clear();
            quoted = false;
        } else if (c == u'\r') {
            if (i + 1 >= text.size() || text.at(i + 1) != u'\n') {
                *error = QStringLiteral("bare CR at %1").arg(i);
                return {};
            }
            // Steps over the LF of the pair; otherwise the next turn of the loop would report it
            // as a bare LF.
            ++i;
            record << cell;
            records << record;
            record.clear();
            cell.clear();
            quoted = false;
        } else if (c == u'\n') {
            *error = QStringLiteral("bare LF at %1").arg(i);
            return {};
        } else {
            // Catches input such as "a"b, where the field is closed but neither a comma nor CRLF
            // follows.
            if (quoted) {
                *error = QStringLiteral("text after a closing quote at %1").arg(i);
                return {};
            }
            cell += c;
        }
    }
    // After a proper CRLF both cell and record are empty, so anything left over means the text
    // stopped in the middle of a record. Unlike the errors above, this one still returns the
    // complete records read so far.
    if (in_quotes || !cell.isEmpty() || !record.isEmpty())
        *error = QStringLiteral("the last record has no CRLF");
    return records;
}

// The file's records after checking its byte order mark.
QList<QStringList> read_csv_file(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning("cannot open %s", qPrintable(path));
        // An empty list stands for an unreadable file or a missing mark. Callers compare the
        // record count, which includes the header, so the empty list fails there.
        return {};
    }
    const QByteArray bytes = file.readAll();
    if (!bytes.startsWith("\xEF\xBB\xBF")) {
        qWarning("no byte order mark");
        return {};
    }
    QString error;
    // The UTF-8 mark is three bytes long and is cut off before decoding, or it would become part
    // of the first header cell and break the comparison with the column names.
    const QList<QStringList> records = read_csv(QString::fromUtf8(bytes.mid(3)), &error);
    if (!error.isEmpty())
        qWarning("%s", qPrintable(error));
    return records;
}

rules::HistoryRowSource rows_of(const db::Records& logs) {
    // The list is captured by value, so the source stays usable after the argument has gone, for
    // instance when the caller passes a temporary list.
    return [logs](const auto& sink) {
        for (const db::Record& log : logs)
            sink(log);
    };
}

db::Record log_with(const QString& person, const QString& compound, const QString& notes) {
    // Only the three texts vary. The zero for units_drawn is deliberate input: the export is
    // expected to leave that cell empty instead of writing 0.
    return {{QStringLiteral("dose_date"), QStringLiteral("2026-03-09")},
            {QStringLiteral("person_name"), person},
            {QStringLiteral("peptide_name"), compound},
            {QStringLiteral("dose_amount"), 250.0},
            {QStringLiteral("dose_unit"), QStringLiteral("mcg")},
            {QStringLiteral("units_drawn"), 0.0},
            {QStringLiteral("notes"), notes}};
}

QStringList file_names_in(const QString& dir) {
    // Hidden files are listed as well, so that a leftover temporary file is noticed even when its
    // name starts with a dot.
    return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
}

qint64 person(const QString& name) {
    return db::add_person(name).value(QStringLiteral("id")).toLongLong();
}

qint64 compound(const QString& name) {
    // OR IGNORE skips an insert that would break a uniqueness rule, and the id is then looked up
    // by name instead of being taken from the insert, so it is right whether or not a row was
    // added.
    tvx_test::exec(QStringLiteral("INSERT OR IGNORE INTO peptides (name, category) VALUES (?, 'Repair')"), {name});
    return tvx_test::peptide_id(name);
}

void insert_logs(qint64 person_id, qint64 peptide_id, int count, const QString& date) {
    db::Connection conn;
    // A single transaction spares a commit for each of the hundreds of rows. The commit has to
    // come before a widget is built, since other connections do not see uncommitted rows.
    db::Transaction tx(conn);
    for (int i = 0; i < count; ++i)
        conn.exec(QStringLiteral("INSERT INTO dose_logs (person_id, peptide_id, dose_amount, dose_date, notes) "
                                 "VALUES (?, ?, 250, ?, ?)"),
                  {person_id, peptide_id, date, QStringLiteral("#%1").arg(i)});
    tx.commit();
}

QPushButton* export_button(HistoryWidget& w) {
    auto* button = w.findChild<QPushButton*>(QStringLiteral("ExportCsvButton"));
    // Stopping the whole run is better than returning null here, because callers click the result
    // at once and would crash without saying why.
    if (!button)
        qFatal("no export button");
    return button;
}

} // namespace

// QtTest runs initTestCase once and init before each test function and before each data row, so
// rows of the same table do not see one another's logs or prompts.
class TestHistoryExport : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { tvx_test::init_test_environment(); }
    void init() {
        tvx_test::reset_database();
        // Pinned before any widget is built, because the day window and the suggested file name of
        // the screen tests are expected to follow this date and not the real one.
        tvx::pin_clock(QDateTime(TODAY, QTime(9, 0)));
        prompts::clear_shown();
        HistoryWidget::forget_session_choices();
    }

    // --- Cells ------------------------------------------------------------------

    void text_cells_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("cell");
        QTest::newRow("plain") << "BPC-157"
                               << "BPC-157";
        // An empty text gives an empty cell, without a pair of quotes.
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("comma") << "a, b"
                               << "\"a, b\"";
        QTest::newRow("quotes doubled") << "say \"hi\""
                                        << "\"say \"\"hi\"\"\"";
        QTest::newRow("line feed") << "one\ntwo"
                                   << "\"one\ntwo\"";
        QTest::newRow("CRLF") << "one\r\ntwo"
                              << "\"one\r\ntwo\"";
        QTest::newRow("emoji as is") << "💉 ok 🧊"
                                     << "💉 ok 🧊";
        // A leading =, +, -, @, tab or carriage return gets an apostrophe in front, so that a
        // spreadsheet shows the text instead of calculating it.
        QTest::newRow("equals") << "=1+2"
                                << "'=1+2";
        QTest::newRow("plus") << "+1"
                              << "'+1";
        // The same characters stored as a number stay -5, as the number table below expects; only
        // text gets the apostrophe.
        QTest::newRow("minus text") << "-5"
                                    << "'-5";
        QTest::newRow("at") << "@SUM(A1)"
                            << "'@SUM(A1)";
        // A tab needs the guard but no quotes, as it is neither a separator nor a line break in
        // this format.
        QTest::newRow("tab") << "\t=1"
                             << "'\t=1";
        // This cell needs both treatments: the apostrophe because of its first character, and the
        // quotes because a CR outside them would be read as a broken line end.
        QTest::newRow("carriage return, then quoted") << "\r=1"
                                                      << "\"'\r=1\"";
        // The order matters. The apostrophe goes in first and the quotes are put around it, giving
        // "'=...". Done the other way round, the cell would start with an apostrophe and its
        // quotes would no longer open the field.
        QTest::newRow("guard, then quoting") << "=HYPERLINK(\"x\",\"y\")"
                                             << "\"'=HYPERLINK(\"\"x\"\",\"\"y\"\")\"";
        QTest::newRow("formula sign later is harmless") << "a=b"
                                                        << "a=b";
    }
    void text_cells() {
        QFETCH(QString, text);
        QFETCH(QString, cell);
        QCOMPARE(rules::csv_text_cell(text), cell);
    }

    // Numbers the program stored are written as numbers, a negative one too;
    // only a value that is text (an old file's "-2+3") is guarded as text.
    void number_cells_data() {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("cell");
        QTest::newRow("whole") << QVariant(250.0) << "250";
        QTest::newRow("fraction") << QVariant(0.25) << "0.25";
        // The sum in binary floating point is not exactly 0.3, and 17 significant digits are
        // needed to get the same value back. Rounding to fewer digits would change the stored
        // dose.
        QTest::newRow("shortest that reads back") << QVariant(0.1 + 0.2) << "0.30000000000000004";
        QTest::newRow("negative stored number") << QVariant(-5.0) << "-5";
        QTest::newRow("integer") << QVariant(qlonglong(3)) << "3";
        QTest::newRow("no group separator") << QVariant(1234567.5) << "1234567.5";
        // A missing value becomes an empty cell, which keeps it apart from a real 0.
        QTest::newRow("null") << QVariant() << "";
        QTest::newRow("text is guarded") << QVariant(QStringLiteral("-2+3+cmd|'/C calc'!A0"))
                                         << "'-2+3+cmd|'/C calc'!A0";
        // Infinity has no plain number form, so it takes the text path, where its leading minus
        // sign earns the apostrophe.
        QTest::newRow("infinity is no number of ours") << QVariant(-qInf()) << "'-inf";
    }
    void number_cells() {
        QFETCH(QVariant, value);
        QFETCH(QString, cell);
        // A desktop language with a decimal comma must not leak into the file.
        const QLocale before;
        // With this locale 0.25 could come out as 0,25, whose comma would also split the cell, and
        // 1234567.5 as 1.234.567,5.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        const QString written = rules::csv_number_cell(value);
        // The default locale belongs to the whole process and QCOMPARE leaves the function when it
        // fails, so the locale is restored before comparing.
        QLocale::setDefault(before);
        QCOMPARE(written, cell);
    }

    void file_name_of_the_day() {
        // Month and day are padded to two digits, which makes names sort by date: 5 January gives
        // 0105.
        QCOMPARE(rules::history_export_file_name(QDate(2026, 1, 5)), QStringLiteral("tressvane_history_20260105.csv"));
    }

    // --- The file ---------------------------------------------------------------

    // Every awkward text comes back from a strict reader exactly as it went in,
    // formula starts with their apostrophe.
    void texts_round_trip() {
        // Each entry strains a different rule. The text of two quotes has to be written as six,
        // four for the doubled pair and two around it, and the trailing CR would look like a
        // broken line end if its cell were not quoted.
        const QStringList nasty = {
            QStringLiteral("Ann \"Doc\" O'Neil"),
            QStringLiteral("Blend, 5 mg"),
            QStringLiteral("line one\nline two"),
            QStringLiteral("windows\r\nbreak"),
            QStringLiteral("💉🧊 ☕️ Ünïcødé"),
            QStringLiteral("\"\""),
            QStringLiteral(","),
            QStringLiteral("trailing CR\r"),
            QStringLiteral("=cmd|' /C calc'!A0"),
        };
        db::Records logs;
        for (const QString& text : nasty)
            logs << log_with(text, text, text);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("out.csv"));
        // The return value counts logs without the header, so nine texts give 9 here while the
        // reader finds 10 records.
        QCOMPARE(rules::write_history_csv(path, rows_of(logs)), qint64(nasty.size()));

        const QList<QStringList> records = read_csv_file(path);
        QCOMPARE(records.size(), nasty.size() + 1);
        QCOMPARE(records.first(), rules::HISTORY_CSV_COLUMNS);
        for (int i = 0; i < nasty.size(); ++i) {
            const QStringList& row = records.at(i + 1);
            // Checked before any cell is picked by position, because a wrongly split field would
            // shift all columns after it.
            QCOMPARE(row.size(), rules::HISTORY_CSV_COLUMNS.size());
            // Only = is looked for because it is the one guarded first character in this list. A
            // new entry starting with +, -, @, tab or CR would need this condition widened.
            const QString expected = nasty.at(i).startsWith(u'=') ? QLatin1Char('\'') + nasty.at(i) : nasty.at(i);
            QCOMPARE(row.at(2), expected); // person
            QCOMPARE(row.at(3), expected); // compound
            QCOMPARE(row.at(9), expected); // notes
            QCOMPARE(row.at(4), QStringLiteral("250"));
            QCOMPARE(row.at(6), QString()); // no syringe units noted
        }
    }

    // What the store holds for a scheduled check-off and for a manual log with a vial.
    void columns_from_the_store() {
        const qint64 ann = person(QStringLiteral("Ann"));
        const qint64 bpc = compound(QStringLiteral("BPC-157"));
        tvx_test::exec(QStringLiteral("INSERT INTO fridge_vials (peptide_id, label, original_strength_mg, "
                                      "remaining_mg, bac_ml) VALUES (?, 'Lot A', 5, 5, 2)"),
                       {bpc});
        // The database was reset before the test and holds just this one inserted vial, so the
        // highest id is the one wanted.
        const qint64 vial_id = tvx_test::scalar(QStringLiteral("SELECT MAX(id) FROM fridge_vials")).toLongLong();
        const qint64 schedule = tvx_test::add_test_schedule(
            {{QStringLiteral("person_id"), ann}, {QStringLiteral("peptide_id"), bpc}},
            {{QStringLiteral("next_dose_date"), TODAY.toString(Qt::ISODate)},
             {QStringLiteral("injection_sites"), QStringLiteral("Left abdomen, Right thigh")}});
        // No amount, unit or time is passed for the check-off. The 250 mcg and the 08:00 expected
        // below therefore come from defaults outside this test.
        db::mark_schedule_taken(schedule, TODAY.toString(Qt::ISODate), QStringLiteral("felt fine"));
        db::add_dose_log({{QStringLiteral("person_id"), ann},
                          {QStringLiteral("peptide_id"), bpc},
                          {QStringLiteral("fridge_vial_id"), vial_id},
                          {QStringLiteral("dose_amount"), 0.5},
                          {QStringLiteral("dose_unit"), QStringLiteral("mg")},
                          {QStringLiteral("units_drawn"), 20.0},
                          {QStringLiteral("dose_date"), TODAY.addDays(-1).toString(Qt::ISODate)},
                          {QStringLiteral("dose_time"), QStringLiteral("07:30 PM")}});

        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("out.csv"));
        // The store pushes each log directly into the writer's sink, with no list in between, in
        // the order in which the store hands them out.
        rules::write_history_csv(path, [](const auto& sink) { db::for_each_dose_log({}, sink); });
        const QList<QStringList> records = read_csv_file(path);
        QCOMPARE(records.size(), 3);
        // Newest first: today's check-off, then yesterday's manual log.
        const QStringList scheduled = records.at(1);
        // Covers columns 0 to 6: date, time, person, compound, amount, unit and syringe units. The
        // time is empty because a check-off records no time of its own; the planned time is in
        // column 10.
        QCOMPARE(scheduled.mid(0, 7),
                 (QStringList{QStringLiteral("2026-03-10"), QString(), QStringLiteral("Ann"), QStringLiteral("BPC-157"),
                              QStringLiteral("250"), QStringLiteral("mcg"), QString()}));
        // The schedule lists two sites, and its first check-off uses the first of them.
        QCOMPARE(scheduled.at(8), QStringLiteral("Left abdomen"));
        // Only the start is compared, so text that follows the user's note does not fail the test.
        QVERIFY2(scheduled.at(9).startsWith(QStringLiteral("felt fine")), qPrintable(scheduled.at(9)));
        QCOMPARE(scheduled.at(10), QStringLiteral("08:00"));
        // The entered 07:30 PM is exported in 24-hour form as 19:30, and the vial appears by its
        // label, not its id. The planned time stays empty for a manual log.
        QCOMPARE(records.at(2),
                 (QStringList{QStringLiteral("2026-03-09"), QStringLiteral("19:30"), QStringLiteral("Ann"),
                              QStringLiteral("BPC-157"), QStringLiteral("0.5"), QStringLiteral("mg"),
                              QStringLiteral("20"), QStringLiteral("Lot A"), QString(), QString(), QString()}));
    }

    // --- Failures ---------------------------------------------------------------

    void destination_that_cannot_be_created() {
        QTemporaryDir dir;
        // A plain file used as if it were a folder makes the path impossible to create without
        // depending on permissions, which differ between platforms and users.
        QFile blocker(dir.filePath(QStringLiteral("not_a_folder")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        const QString path = dir.filePath(QStringLiteral("not_a_folder/out.csv"));
        // Stays empty if nothing is thrown, so the prefix check below also fails when the export
        // wrongly succeeds.
        QString message;
        try {
            rules::write_history_csv(path,
                                     rows_of({log_with(QStringLiteral("Ann"), QStringLiteral("BPC"), QString())}));
        } catch (const std::runtime_error& error) {
            message = QString::fromUtf8(error.what());
        }
        // The file it could not write, then why.
        QVERIFY2(message.startsWith(QDir::toNativeSeparators(path) + QStringLiteral(": ")), qPrintable(message));
        // The 2 is the length of the colon and space, so at least one character of explanation has
        // to follow them.
        QVERIFY2(message.size() > QDir::toNativeSeparators(path).size() + 2, qPrintable(message));
        QCOMPARE(file_names_in(dir.path()), QStringList{QStringLiteral("not_a_folder")});
    }

    // A read that fails half-way replaces nothing and leaves no temporary file.
    void failure_half_way_keeps_the_old_file() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("history.csv"));
        {
            // The inner scope closes the file, which flushes it, before the export touches the
            // same path.
            QFile old(path);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("the earlier export");
        }
        bool thrown = false;
        try {
            rules::write_history_csv(path, [](const auto& sink) {
                // Thousands of rows pass through the sink before the throw, so the failure arrives
                // when output has already been produced and not before the first row.
                for (int i = 0; i < 5000; ++i)
                    sink(log_with(QStringLiteral("Ann"), QStringLiteral("BPC"), QStringLiteral("row %1").arg(i)));
                throw db::StoreError(QStringLiteral("database disk image is malformed"));
            });
        } catch (const db::StoreError&) {
            thrown = true;
        }
        QVERIFY(thrown);
        QFile old(path);
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), QByteArray("the earlier export"));
        QCOMPARE(file_names_in(dir.path()), QStringList{QStringLiteral("history.csv")});
    }

    // --- The screen -------------------------------------------------------------

    // The export holds every log of the window and compound, not the rows the lists hold.
    void screen_exports_the_whole_filter() {
        const qint64 ann = person(QStringLiteral("Ann"));
        const qint64 bob = person(QStringLiteral("Bob"));
        const qint64 bpc = compound(QStringLiteral("BPC-157"));
        const qint64 tb = compound(QStringLiteral("TB-500"));
        insert_logs(ann, bpc, 900, TODAY.toString(Qt::ISODate));
        // A 30-day window includes today, so its first day is 29 days back. The next call, one day
        // earlier, falls just outside.
        insert_logs(bob, bpc, 600, TODAY.addDays(-29).toString(Qt::ISODate));
        insert_logs(ann, bpc, 7, TODAY.addDays(-30).toString(Qt::ISODate)); // outside 30 days
        insert_logs(ann, tb, 11, TODAY.toString(Qt::ISODate));              // another compound

        HistoryWidget w;
        auto* peptide = w.findChild<QComboBox*>(QStringLiteral("PeptideFilter"));
        QVERIFY(peptide);
        peptide->setCurrentIndex(peptide->findText(QStringLiteral("BPC-157")));
        // Confirms that the list really holds fewer than Ann's 900 rows. Without this the test
        // could pass even if the export copied the rows already loaded.
        QVERIFY(w.columns().at(0)->model()->window_size() < 900);

        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("bpc.csv"));
        // Drops whatever was recorded while the widget was set up, so the two prompts counted
        // below belong to this click.
        prompts::clear_shown();
        prompts::set_next_file_name(path);
        export_button(w)->click();

        const QList<prompts::Shown> shown = prompts::shown();
        QCOMPARE(shown.size(), 2);
        QCOMPARE(shown.at(0).kind, QStringLiteral("save"));
        // The dialog starts in the Documents folder.
        QCOMPARE(shown.at(0).text, QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
                                       .filePath(QStringLiteral("tressvane_history_20260310.csv")));
        QCOMPARE(shown.at(1).kind, QStringLiteral("information"));
        QCOMPARE(shown.at(1).text, QStringLiteral("1,500 rows written to:\n\n") + QDir::toNativeSeparators(path));

        const QList<QStringList> records = read_csv_file(path);
        // 900 rows for Ann and 600 for Bob, plus the header.
        QCOMPARE(records.size(), 1501);
        int ann_rows = 0;
        for (int i = 1; i < records.size(); ++i) {
            QCOMPARE(records.at(i).at(3), QStringLiteral("BPC-157"));
            // ISO dates have fixed width and run from year to day, so comparing them as strings
            // gives calendar order.
            QVERIFY(records.at(i).at(0) >= TODAY.addDays(-29).toString(Qt::ISODate));
            if (i > 1)
                QVERIFY(records.at(i - 1).at(0) >= records.at(i).at(0)); // newest first
            ann_rows += records.at(i).at(2) == QStringLiteral("Ann");
        }
        QCOMPARE(ann_rows, 900);

        // Another window, the same file name again: replaced by the new set.
        w.set_filter(QStringLiteral("all"));
        prompts::set_next_file_name(path);
        export_button(w)->click();
        // The window now lets in the seven older logs: 1507 rows and the header. The eleven TB-500
        // logs stay out because the compound filter is still set.
        QCOMPARE(read_csv_file(path).size(), 1508);
    }

    // The file holds what the lists show: the chosen person, the range, the words.
    void screen_export_follows_the_filters_data() {
        QTest::addColumn<QString>("person");
        QTest::addColumn<QString>("search");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<QStringList>("rows"); // person and notes, in the lists' order
        // A from and to of 0 mean that no range is set; other values are offsets in days from
        // TODAY.
        QTest::newRow("everyone, every day")
            << ""
            << "" << 0 << 0 << QStringList{"Ann #0", "Bob #0", "Ann #1", "Bob #1", "Ann #2"};
        QTest::newRow("one person") << "Bob"
                                    << "" << 0 << 0 << QStringList{"Bob #0", "Bob #1"};
        QTest::newRow("a range") << ""
                                 << "" << -2 << -1 << QStringList{"Ann #1", "Bob #1", "Ann #2"};
        // The capital accented search word has to find both "echo" and "Écho", so the folding
        // applies to the search word and to the notes alike.
        QTest::newRow("words, without their accents") << ""
                                                      << "ÉCHO" << 0 << 0 << QStringList{"Ann #1", "Bob #1"};
        // Each condition removes something: the person drops Bob's echo, and the word drops Ann's
        // #2, which does lie within the range.
        QTest::newRow("all three") << "Ann"
                                   << "echo" << -3 << -1 << QStringList{"Ann #1"};
    }
    void screen_export_follows_the_filters() {
        QFETCH(QString, person);
        QFETCH(QString, search);
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(QStringList, rows);
        // The leading colons are needed because the fetched QString of the same name hides the
        // helper function inside this body.
        const qint64 ann = ::person(QStringLiteral("Ann"));
        const qint64 bob = ::person(QStringLiteral("Bob"));
        const qint64 bpc = compound(QStringLiteral("BPC-157"));
        auto add = [bpc](qint64 who, int offset, const QString& notes) {
            tvx_test::exec(
                QStringLiteral("INSERT INTO dose_logs (person_id, peptide_id, dose_amount, dose_date, notes) "
                               "VALUES (?, ?, 250, ?, ?)"),
                {who, bpc, TODAY.addDays(offset).toString(Qt::ISODate), notes});
        };
        add(ann, 0, QStringLiteral("#0"));
        add(bob, 0, QStringLiteral("#0"));
        add(ann, -1, QStringLiteral("#1 echo"));
        add(bob, -1, QStringLiteral("#1 Écho"));
        add(ann, -2, QStringLiteral("#2"));
        HistoryWidget w;
        w.set_filter(QStringLiteral("all"));
        if (!person.isEmpty()) {
            auto* people = w.findChild<QComboBox*>(QStringLiteral("PersonFilter"));
            people->setCurrentIndex(people->findText(person));
        }
        // Because two zeros stand for no range, this table cannot express a range of today alone.
        if (from != 0 || to != 0)
            w.set_date_range(TODAY.addDays(from), TODAY.addDays(to));
        // The click follows with no wait in between, so the export has to use the words as they
        // stand in the field at that moment.
        w.findChild<QLineEdit*>(QStringLiteral("HistorySearch"))->setText(search);

        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("filtered.csv"));
        prompts::set_next_file_name(path);
        export_button(w)->click();
        QStringList written;
        const QList<QStringList> records = read_csv_file(path);
        // Starts at 1 to skip the header. The first word of the notes is enough to name a log, so
        // "#1 echo" becomes "Ann #1".
        for (int i = 1; i < records.size(); ++i)
            written << records.at(i).at(2) + QLatin1Char(' ') + records.at(i).at(9).section(QLatin1Char(' '), 0, 0);
        QCOMPARE(written.size(), rows.size());
        // Within a day the order of two people's logs is the order they were written in, newest first.
        QStringList expected = rows;
        std::sort(expected.begin(), expected.end());
        QStringList got = written;
        std::sort(got.begin(), got.end());
        QCOMPARE(got, expected);
        for (int i = 1; i < records.size(); ++i)
            QVERIFY(i == 1 || records.at(i - 1).at(0) >= records.at(i).at(0));
        // What the file holds, the lists show.
        int listed = 0;
        // The widget is never shown, so isVisible would be false for all columns. isVisibleTo asks
        // whether the column would appear if the widget did, which leaves out columns hidden by
        // the person filter.
        for (PersonHistoryColumn* column : w.columns())
            listed += column->isVisibleTo(&w) ? column->model()->rowCount() : 0;
        QCOMPARE(listed, rows.size());
    }

    void screen_cancel_writes_nothing() {
        insert_logs(person(QStringLiteral("Ann")), compound(QStringLiteral("BPC-157")), 3, TODAY.toString(Qt::ISODate));
        HistoryWidget w;
        QTemporaryDir dir;
        prompts::clear_shown();
        export_button(w)->click(); // no file name queued: the dialog is cancelled
        // The save dialog is the only prompt: cancelling is neither a success to announce nor a
        // failure to warn about.
        QCOMPARE(prompts::shown().size(), 1);
        QCOMPARE(prompts::last_shown().kind, QStringLiteral("save"));
        QVERIFY(file_names_in(dir.path()).isEmpty());
    }

    void screen_reports_a_failed_write() {
        insert_logs(person(QStringLiteral("Ann")), compound(QStringLiteral("BPC-157")), 3, TODAY.toString(Qt::ISODate));
        HistoryWidget w;
        QTemporaryDir dir;
        QFile blocker(dir.filePath(QStringLiteral("file")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        prompts::clear_shown();
        const QString path = dir.filePath(QStringLiteral("file/history.csv"));
        prompts::set_next_file_name(path);
        export_button(w)->click();
        const prompts::Shown last = prompts::last_shown();
        QCOMPARE(last.kind, QStringLiteral("warning"));
        QCOMPARE(last.title, QStringLiteral("Could not export history"));
        // The warning has the same shape as the message of the exception tested above: native
        // path, colon, space, reason.
        QVERIFY2(last.text.startsWith(QDir::toNativeSeparators(path) + QStringLiteral(": ")), qPrintable(last.text));
        QVERIFY(last.text.size() > path.size() + 2); // and the reason
        QCOMPARE(prompts::shown().size(), 2);        // the dialog, then the warning; no success message
        QCOMPARE(file_names_in(dir.path()), QStringList{QStringLiteral("file")});
    }
};

// The include after this is needed because the Q_OBJECT class is defined in a source file, so its
// generated code has to be compiled in the same unit.
QTEST_MAIN(TestHistoryExport)
#include "test_history_export.moc"
