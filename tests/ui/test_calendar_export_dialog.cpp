/*
 * Drives the calendar export dialog and the CalendarSync object against a test database, with real
 * files in temporary folders. The two classes meet in the app settings: an export with the keep
 * box ticked stores a flag and a path, and a later check() reads them to decide whether that file
 * must be written again. The database is reset and the clock pinned before each test, because file
 * contents are compared byte for byte. Message boxes are read back from the recorded prompts.
 */
#include "support/modal_driver.h"
#include "support/test_support.h"

#include "clock.h"
#include "rules/calendar_export.h"
#include "ui/common/prompts.h"
#include "ui/tools/calendar_export_dialog.h"
#include "ui/tools/cycles_widget.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using ui::CalendarExportDialog;
using ui::CalendarSync;
namespace prompts = ui::prompts;

namespace {

// A file that cannot be opened gives the same empty array as an empty file, so a "does not
// contain" check on the result also passes when nothing was written.
QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Leaves the dose to the support helper's defaults; the tests below rely on it coming out as 250
// mcg.
qint64 add_schedule() {
    const qint64 person = db::add_person(QStringLiteral("Ana")).value(QStringLiteral("id")).toLongLong();
    return tvx_test::add_test_schedule(
        {{QStringLiteral("person_id"), person}, {QStringLiteral("peptide_id"), tvx_test::peptide_id("BPC-157")}});
}

// Reads the full row and changes one field, so the update is handed the other columns with their
// present values.
void set_dose(qint64 id, double dose) {
    db::Record row = tvx_test::query(QStringLiteral("SELECT * FROM schedules WHERE id = ?"), {id}).value(0);
    row.insert(QStringLiteral("dose_amount"), dose);
    db::update_schedule(id, row);
}

// Fills the dialog and presses Export.
void fill_and_export(CalendarExportDialog* dialog, const QString& path, bool keep) {
    // The widgets are found by object name, and a renamed one would give a null pointer here.
    // click() runs the export before it returns, so callers can look at the file and the prompts
    // straight away.
    dialog->findChild<QLineEdit*>(QStringLiteral("CalendarPathField"))->setText(path);
    dialog->findChild<QCheckBox*>(QStringLiteral("CalendarKeepCheck"))->setChecked(keep);
    dialog->findChild<QPushButton*>(QStringLiteral("CalendarSaveButton"))->click();
}

int count_shown(const QString& title) {
    int n = 0;
    for (const prompts::Shown& shown : prompts::shown())
        n += shown.title == title;
    return n;
}

} // namespace

class TestCalendarExportUi : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { tvx_test::init_test_environment(); }
    void init() {
        tvx_test::reset_database();
        prompts::clear_shown();
        tvx::pin_clock(QDateTime(QDate(2026, 3, 2), QTime(8, 30)));
    }
    // Runs after a failed test as well, so the time pinned in init() is not carried past the test.
    void cleanup() { tvx::pin_clock(QDateTime()); }

    void the_board_opens_the_dialog_and_it_writes_the_file() {
        add_schedule();
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("mine.ics"));
        ui::CyclesWidget board;
        tvx_test::ModalDriver driver;
        QString offered;
        // Must be registered before the click below, which does not return until the modal dialog
        // has closed. The offered path is copied out here, while the dialog is still open and
        // before the field is overwritten.
        driver.expect<CalendarExportDialog>([&](CalendarExportDialog* dialog) {
            offered = dialog->path();
            fill_and_export(dialog, path, true);
        });
        board.findChild<QPushButton*>(QStringLiteral("ExportCalendarButton"))->click();
        QVERIFY2(driver.finished(), qPrintable(driver.report()));

        // Takes the part after the last slash, so the folder offered does not matter here; the
        // next test covers that.
        QCOMPARE(offered.section(QLatin1Char('/'), -1), rules::CALENDAR_FILE_NAME);
        const QByteArray file = contents(path);
        QVERIFY(file.startsWith("BEGIN:VCALENDAR\r\n"));
        QCOMPARE(file.count("BEGIN:VEVENT"), 1);
        QVERIFY(file.contains(QStringLiteral("💉 BPC-157 250 mcg — Ana").toUtf8()));
        QCOMPARE(prompts::last_shown().title, QStringLiteral("Calendar Exported"));
        QVERIFY(prompts::last_shown().text.contains(QDir::toNativeSeparators(path)));
        // These two settings are all that links this export to later syncing: "1" for keep, and
        // the path exactly as typed.
        QCOMPARE(db::get_app_setting(rules::CALENDAR_SYNC_SETTING), QStringLiteral("1"));
        QCOMPARE(db::get_app_setting(rules::CALENDAR_SYNC_PATH_SETTING), path);
    }

    void offers_the_documents_folder_data() {
        QTest::addColumn<bool>("documents");
        QTest::newRow("Documents folder") << true;
        QTest::newRow("no Documents folder: the home folder") << false;
    }
    void offers_the_documents_folder() {
        QFETCH(bool, documents);
        QTemporaryDir home;
        if (documents)
            QVERIFY(QDir(home.path()).mkdir(QStringLiteral("Documents")));
        // HOME is put back before the comparison, because a failing QCOMPARE returns from the
        // function at once and would leave later tests with a deleted home folder. The dialog is a
        // temporary whose path is read while the changed HOME is in force.
        const QByteArray saved = qgetenv("HOME");
        qputenv("HOME", home.path().toUtf8());
        const QString offered = CalendarExportDialog().path();
        qputenv("HOME", saved);
        QCOMPARE(offered,
                 QDir(home.path())
                     .filePath((documents ? QStringLiteral("Documents/") : QString()) + rules::CALENDAR_FILE_NAME));
    }

    // The prepared answer stands in for the user's choice in the save prompt. It has no extension,
    // and the dialog must add one: "phone" becomes "phone.ics".
    void choose_names_an_ics_file() {
        QTemporaryDir dir;
        prompts::set_next_file_name(dir.filePath(QStringLiteral("phone")));
        CalendarExportDialog dialog;
        dialog.findChild<QPushButton*>(QStringLiteral("CalendarChooseButton"))->click();
        QCOMPARE(prompts::last_shown().kind, QStringLiteral("save"));
        QCOMPARE(dialog.path(), dir.filePath(QStringLiteral("phone.ics")));
    }

    void bad_places_are_refused_and_nothing_is_stored_data() {
        QTest::addColumn<QString>("where"); // "" empty, "dir" a folder, "missing" a folder that is not there
        QTest::addColumn<QString>("title");
        QTest::newRow("no file") << ""
                                 << "Choose a File";
        QTest::newRow("a folder") << "dir"
                                  << "Choose a File";
        QTest::newRow("a folder that does not exist") << "missing"
                                                      << "Could not export calendar";
    }
    void bad_places_are_refused_and_nothing_is_stored() {
        QFETCH(QString, where);
        QFETCH(QString, title);
        add_schedule();
        QTemporaryDir dir;
        // The data rows hold keywords because the temporary folder does not exist until the test
        // runs; any other keyword, such as the empty one, gives an empty path.
        const QString path = where == QLatin1String("dir")       ? dir.path()
                             : where == QLatin1String("missing") ? dir.filePath(QStringLiteral("no/such/cal.ics"))
                                                                 : QString();
        CalendarExportDialog dialog;
        fill_and_export(&dialog, path, true);
        QCOMPARE(prompts::last_shown().kind, QStringLiteral("warning"));
        QCOMPARE(prompts::last_shown().title, title);
        // Rejected is also the result of a dialog that was never closed, so this shows that the
        // refused export did not accept it.
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        // A setting that was never stored reads as an empty string, so the ticked box left no
        // trace after the refusal.
        QCOMPARE(db::get_app_setting(rules::CALENDAR_SYNC_SETTING), QString());
        // Neither a partial file nor the missing "no/such" folders may have been created.
        QCOMPARE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
    }

    void the_kept_file_follows_schedule_changes_only() {
        const qint64 id = add_schedule();
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("kept.ics"));
        {
            CalendarExportDialog dialog;
            fill_and_export(&dialog, path, true);
        }
        const QByteArray exported = contents(path);
        QVERIFY(!exported.isEmpty());

        // Created after the export, so it has no memory of its own of that write; its first check
        // must still find the file up to date.
        CalendarSync sync;
        QSignalSpy written(&sync, &CalendarSync::written);
        // Minutes later nothing changed: the file is not touched (its DTSTAMP would differ).
        tvx::pin_clock(QDateTime(QDate(2026, 3, 2), QTime(8, 32)));
        QVERIFY(!sync.check());
        QCOMPARE(contents(path), exported);
        QCOMPARE(written.count(), 0);

        // The dose goes from 250 to 300, so one check writes and emits once. The check after it
        // must return false, or the file would be rewritten on each tick.
        set_dose(id, 300);
        QVERIFY(sync.check());
        QCOMPARE(written.count(), 1);
        const QByteArray rewritten = contents(path);
        QVERIFY(rewritten.contains(QStringLiteral("300 mcg").toUtf8()));
        QVERIFY(!rewritten.contains(QStringLiteral("250 mcg").toUtf8()));
        QVERIFY(!sync.check());

        // Unticked on the next export: the program stops writing there.
        {
            CalendarExportDialog dialog;
            // A new dialog starts from the stored setting, so the box is ticked because of the
            // first export.
            QVERIFY(dialog.findChild<QCheckBox*>(QStringLiteral("CalendarKeepCheck"))->isChecked());
            fill_and_export(&dialog, dir.filePath(QStringLiteral("once.ics")), false);
        }
        // With keeping switched off, neither the old kept file nor the one-time export may pick up
        // the 400 mcg dose.
        set_dose(id, 400);
        QVERIFY(!sync.check());
        QVERIFY(!contents(path).contains(QStringLiteral("400 mcg").toUtf8()));
        QVERIFY(!contents(dir.filePath(QStringLiteral("once.ics"))).contains(QStringLiteral("400 mcg").toUtf8()));
    }

    void a_failing_kept_file_is_told_once() {
        add_schedule();
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("gone/kept.ics"));
        // The settings are stored directly because the dialog refuses a path in a folder that does
        // not exist, so it could not set up this state.
        db::set_app_setting(rules::CALENDAR_SYNC_SETTING, QStringLiteral("1"));
        db::set_app_setting(rules::CALENDAR_SYNC_PATH_SETTING, path);
        CalendarSync sync;
        QSignalSpy failed(&sync, &CalendarSync::failed);
        for (int tick = 0; tick < 3; ++tick) {
            QVERIFY(!sync.check());
            // Runs pending events, so that a warning raised from the event loop is counted too.
            QCoreApplication::processEvents();
        }
        // The signal comes on each of the three ticks, while the user sees a single warning.
        QCOMPARE(failed.count(), 3);
        QVERIFY(sync.last_failure().contains(path));
        QCOMPARE(count_shown(QStringLiteral("Could not update calendar")), 1);

        // The folder is back: the next tick writes and the failure is gone.
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("gone")));
        // No schedule has changed since the failed ticks, so a failure must not count as a
        // finished write.
        QVERIFY(sync.check());
        QVERIFY(sync.last_failure().isEmpty());
        QVERIFY(contents(path).contains("BEGIN:VEVENT"));
    }

    void an_unreadable_store_is_not_told_as_a_calendar_failure() {
        // Whether a file is kept cannot be read: the screens say the store
        // failed; the calendar adds no warning of its own.
        db::close_all_connections();
        {
            // The inner block closes the file, which puts the 4096 filler bytes on disk before the
            // store is read again.
            QFile file(tvx_test::database_path());
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(QByteArray(4096, 'x'));
        }
        // Confirms the premise: reading the setting throws here, and check() below must catch that
        // and return false.
        QVERIFY_THROWS_EXCEPTION(std::exception, db::get_app_setting(rules::CALENDAR_SYNC_SETTING));
        CalendarSync sync;
        QVERIFY(!sync.check());
        QCoreApplication::processEvents();
        QCOMPARE(prompts::shown().size(), 0);
        QVERIFY(sync.last_failure().isEmpty());
    }
};

QTEST_MAIN(TestCalendarExportUi)
#include "test_calendar_export_dialog.moc"
