/*
 * Works the settings screen by its buttons and boxes, then checks the prompts shown, the store,
 * and the files in the backup folder. Manual backups and restores run as store jobs behind a modal
 * progress window; a test can take store_job_mutex() to stop a job before it starts and act on the
 * window from a timer. Daily backups go through AutoBackupRunner, whose signals the tests wait for
 * and whose state the card shows. File names and answers for prompts have to be set before the
 * click, because the click returns after the prompts and the job are over. The database, the
 * backup folder and the list of prompts are reset before each test.
 */
#include "support/test_support.h"

#include "clock.h"
#include "database/database.h"
#include "formats/numbers.h"
#include "main_window.h"
#include "ui/common/prompts.h"
#include "ui/common/read_failure.h"
#include "ui/common/refresh_hold.h"
#include "ui/records/auto_backup_runner.h"
#include "ui/records/settings_about_widget.h"
#include "ui/records/store_job.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <mutex>

using namespace ui;

namespace {

// The table name is pasted into the SQL because SQLite cannot bind a name as a value. The callers
// pass fixed names.
int count(const char* table) {
    return tvx_test::scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(table))).toInt();
}

QPushButton* button(QWidget* widget, const QString& text) {
    // Matches the whole text of the button. When there is none, qFatal ends the program, so
    // callers can use the result without checking it.
    for (QPushButton* candidate : widget->findChildren<QPushButton*>()) {
        if (candidate->text() == text)
            return candidate;
    }
    qFatal("no button %s", qPrintable(text));
}

// Rows of one table in a database file opened on its own.
int rows_in(const QString& file, const QString& table) {
    // The name is made from the address of the argument, to keep this connection apart from the
    // application's own.
    const QString name = QStringLiteral("check_%1").arg(quintptr(&file));
    // Stays -1 when the file cannot be opened, fails the integrity check or lacks the table, so
    // these cases cannot be mistaken for an empty table, which gives 0.
    int rows = -1;
    {
        // The handle and the queries live in an inner block because removeDatabase() needs them
        // gone; otherwise Qt warns that the connection is still in use.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(file);
        // Read-only, so that looking at a copy does not change it. It also keeps SQLite from
        // creating an empty database when the file is missing.
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (db.open()) {
            QSqlQuery integrity(db);
            // SQLite answers a sound database with the single row "ok". The rows are counted after
            // that, so a damaged copy gives -1 even if the table can still be read.
            if (integrity.exec(QStringLiteral("PRAGMA integrity_check")) && integrity.next() &&
                integrity.value(0).toString() == QStringLiteral("ok")) {
                QSqlQuery query(db);
                if (query.exec(QStringLiteral("SELECT COUNT(*) FROM ") + table) && query.next())
                    rows = query.value(0).toInt();
            }
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return rows;
}

// Runs `act` on the store job's progress window while the job waits for the
// test's hold on the store jobs, then lets it go; the job cannot end before.
void while_store_job_waits(std::unique_lock<std::mutex>& hold, std::function<void(StoreJobWindow*)> act) {
    // Has to be called before the click that starts the job. The click blocks in the event loop of
    // the progress window, and the timer fires in there.
    QTimer::singleShot(0, [&hold, act] {
        if (auto* window = qobject_cast<StoreJobWindow*>(QApplication::activeModalWidget()))
            act(window);
        else
            QTest::qFail("no progress window was shown", __FILE__, __LINE__);
        // Runs on both branches. If the mutex stayed locked after the missing window was reported,
        // the job would go on waiting and the click would not return. The timer fires on the
        // thread that took the lock, as std::mutex requires.
        hold.unlock();
    });
}

// Lists files of whatever name, so a partial file left under another name would be found too.
QStringList backup_files() {
    return QDir(db::backup_folder()).entryList(QDir::Files | QDir::NoDotAndDotDot);
}

} // namespace

class TestSettings : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { tvx_test::init_test_environment(); }
    void init() {
        tvx_test::reset_database();
        prompts::clear_shown();
        // The path can also be a plain file, since one of the tests puts one there to block the
        // folder. Each kind needs its own way of removal.
        if (QFileInfo(db::backup_folder()).isDir())
            QDir(db::backup_folder()).removeRecursively();
        else
            QFile::remove(db::backup_folder());
    }
    // QtTest also calls this after a failed check has left a test early, so a forced failure does
    // not carry over into the next test.
    void cleanup() { db::set_forced_failure(QString()); }

    void size_text() {
        QFETCH(qint64, bytes);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("file.db"));
        // A negative size stands for a file that does not exist: the path is used but nothing is
        // created there.
        if (bytes >= 0) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // resize() gives the file its length without any content being written.
            QVERIFY(file.resize(bytes));
        }
        QCOMPARE(database_size_text(path), expected);
    }
    void size_text_data() {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("expected");
        QTest::newRow("1023 bytes") << qint64(1023) << "1023 bytes";
        QTest::newRow("1024 bytes") << qint64(1024) << "1.0 KB";
        QTest::newRow("2048 bytes") << qint64(2048) << "2.0 KB";
        // The unit is chosen by the number of bytes and the value is rounded afterwards: 1048575 /
        // 1024 is 1023.999, which one decimal shows as 1024.0 while the unit is still KB.
        QTest::newRow("just below a megabyte") << qint64(1048575) << "1024.0 KB";
        // 5 * 1048576 bytes. Megabytes are shown with two decimals, kilobytes with one.
        QTest::newRow("5 MB") << qint64(5 * 1048576) << "5.00 MB";
        QTest::newRow("missing") << qint64(-1) << "Database not found yet";
    }

    void profiles_are_added_trimmed_and_duplicates_refused() {
        SettingsAboutWidget screen;
        QVERIFY(screen.listed_profiles().isEmpty());
        QCOMPARE(screen.primary_user_box()->count(), 0);

        // The blanks around the name must not be stored: the list shows "Ann", and the input is
        // emptied once the profile is added.
        screen.profile_input()->setText(QStringLiteral("  Ann  "));
        screen.add_profile();
        QCOMPARE(screen.listed_profiles(), QStringList{QStringLiteral("Ann")});
        QVERIFY(screen.profile_input()->text().isEmpty());
        QCOMPARE(screen.primary_user_box()->currentText(), QStringLiteral("Ann"));
        // Filling the choice stores nothing.
        QVERIFY(db::get_app_setting(QStringLiteral("primary_user")).isEmpty());

        // Differs from the stored name in case alone and is still refused. The typed text stays in
        // the input so that the user can correct it, and the table keeps its single row.
        screen.profile_input()->setText(QStringLiteral("ANN"));
        screen.add_profile();
        QCOMPARE(prompts::last_shown().title, QStringLiteral("Duplicate"));
        QCOMPARE(prompts::last_shown().text, QStringLiteral("A profile named 'ANN' already exists."));
        QCOMPARE(screen.profile_input()->text(), QStringLiteral("ANN"));
        QCOMPARE(count("people"), 1);
    }

    void primary_user_is_stored_when_picked() {
        db::add_person(QStringLiteral("Ann"));
        db::add_person(QStringLiteral("Bob"));
        db::set_app_setting(QStringLiteral("primary_user"), QStringLiteral("Bob"));
        SettingsAboutWidget screen;
        QCOMPARE(screen.primary_user_box()->currentText(), QStringLiteral("Bob"));
        // Bob is selected at first, so moving to index 0 is a real change, and this is what stores
        // the new choice.
        screen.primary_user_box()->setCurrentIndex(0);
        QCOMPARE(db::get_app_setting(QStringLiteral("primary_user")), QStringLiteral("Ann"));
    }

    void removing_a_profile_asks_first() {
        const qint64 ann = db::add_person(QStringLiteral("Ann")).value(QStringLiteral("id")).toLongLong();
        const qint64 peptide = tvx_test::peptide_id(QStringLiteral("BPC-157"));
        // Ann gets a schedule and a dose log, so the counts after the removal show that the rows
        // depending on her go with her.
        tvx_test::add_test_schedule({{QStringLiteral("person_id"), ann}, {QStringLiteral("peptide_id"), peptide}});
        db::add_dose_log({{QStringLiteral("person_id"), ann},
                          {QStringLiteral("peptide_id"), peptide},
                          {QStringLiteral("dose_amount"), 250.0},
                          {QStringLiteral("dose_unit"), QStringLiteral("mcg")}});
        SettingsAboutWidget screen;
        // Taken after the screen is built, so a difference found later can only come from the
        // click.
        const QList<db::Records> before = tvx_test::snapshot();

        prompts::set_next_answer(false);
        screen.remove_button(QStringLiteral("Ann"))->click();
        QCOMPARE(prompts::last_shown().title, QStringLiteral("Remove profile?"));
        QCOMPARE(prompts::last_shown().text,
                 QStringLiteral("Remove 'Ann'? Their dose history and schedules will also be removed. This cannot be "
                                "undone."));
        QCOMPARE(tvx_test::snapshot(), before);

        prompts::set_next_answer(true);
        screen.remove_button(QStringLiteral("Ann"))->click();
        QCOMPARE(count("people"), 0);
        QCOMPARE(count("schedules"), 0);
        QCOMPARE(count("dose_logs"), 0);
        // The tables are right as soon as the click returns, but the list may follow from the
        // event loop, so it is given time.
        QTRY_VERIFY(screen.listed_profiles().isEmpty());
    }

    void backup_now_holds_commits_still_in_the_write_ahead_log() {
        db::add_person(QStringLiteral("Ann"));
        // Another connection keeps the log from being folded back into the file.
        db::Connection reader(db::db_file());
        // BEGIN alone takes no snapshot in SQLite; the SELECT after it does. From then on the
        // reader holds the state with Ann alone, and Bob's commit has to stay in the log.
        reader.scalar(QStringLiteral("BEGIN"));
        reader.scalar(QStringLiteral("SELECT COUNT(*) FROM people"));
        db::add_person(QStringLiteral("Bob"));
        // Makes sure the situation was reached. With an empty log the test would pass without
        // testing anything.
        QVERIFY(QFileInfo(db::db_file() + QStringLiteral("-wal")).size() > 0);

        SettingsAboutWidget screen;
        button(&screen, QStringLiteral("Backup Now"))->click();
        QCOMPARE(prompts::last_shown().title, QStringLiteral("Backup Complete"));
        const QStringList files = QDir(db::backup_folder()).entryList({QStringLiteral("tressvane_backup_*.db")});
        QCOMPARE(files.size(), 1);
        // Eight digits for the date and six for the time, as in
        // tressvane_backup_20260315_142501.db.
        QVERIFY(QRegularExpression(QStringLiteral("^tressvane_backup_\\d{8}_\\d{6}\\.db$"))
                    .match(files.first())
                    .hasMatch());
        const QString copy = QDir(db::backup_folder()).filePath(files.first());
        QCOMPARE(prompts::last_shown().text, QStringLiteral("Backup saved to:\n\n") + QDir::toNativeSeparators(copy));
        // Two rows mean that Bob was copied although his row was still in the log. Copying the
        // main file alone would miss him.
        QCOMPARE(rows_in(copy, QStringLiteral("people")), 2);
        // The copy takes over the modification time of the database file, not the time at which it
        // was written.
        QCOMPARE(QFileInfo(copy).lastModified(), QFileInfo(db::db_file()).lastModified());
        // Ends the read transaction that pinned the log.
        reader.scalar(QStringLiteral("COMMIT"));
    }

    void save_backup_as_and_its_failures() {
        db::add_person(QStringLiteral("Ann"));
        SettingsAboutWidget screen;
        QTemporaryDir dir;

        // Cancelled: nothing written, nothing said.
        button(&screen, QStringLiteral("Save Backup As..."))->click();
        // No file name was set in this test, so the save prompt counts as cancelled. It is still
        // the last prompt, which shows that no message followed it.
        QCOMPARE(prompts::last_shown().kind, QStringLiteral("save"));
        QCOMPARE(prompts::last_shown().title, QStringLiteral("Save Database Backup As"));

        // An existing good file is replaced only by a complete copy.
        const QString target = dir.filePath(QStringLiteral("mine.db"));
        QFile old(target);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old backup");
        old.close();
        prompts::set_next_file_name(target);
        button(&screen, QStringLiteral("Save Backup As..."))->click();
        QCOMPARE(prompts::last_shown().title, QStringLiteral("Backup Complete"));
        // A readable database with one person means that the old bytes were replaced completely
        // and not just partly overwritten.
        QCOMPARE(rows_in(target, QStringLiteral("people")), 1);

        // A folder that cannot be written: the failure is told, no partial file is left.
        const QString blocked = dir.filePath(QStringLiteral("file_not_folder"));
        QFile blocker(blocked);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        // The path leads through a plain file, so it cannot be created whatever rights the user
        // running the tests has.
        prompts::set_next_file_name(blocked + QStringLiteral("/copy.db"));
        button(&screen, QStringLiteral("Save Backup As..."))->click();
        QCOMPARE(prompts::last_shown().title, QStringLiteral("Backup Failed"));
        QVERIFY(prompts::last_shown().text.startsWith(QStringLiteral("Could not save backup:\n\n")));
        // The two files are mine.db and file_not_folder. A leftover of the failed copy would make
        // three.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::NoDotAndDotDot).size(), 2);
    }

    void backup_without_a_database_file_warns() {
        SettingsAboutWidget screen;
        // The screen is built while there is still a database; the reset with false then leaves
        // none for the button to find.
        tvx_test::reset_database(false);
        button(&screen, QStringLiteral("Backup Now"))->click();
        QCOMPARE(prompts::last_shown().title, QStringLiteral("Backup"));
        QCOMPARE(prompts::last_shown().text, QStringLiteral("The database file could not be found yet."));
        // The warning has to come before the folder is created, so an attempt with nothing to save
        // leaves no trace.
        QVERIFY(!QDir(db::backup_folder()).exists());
    }

    void restore_brings_the_backup_back_after_a_safety_copy() {
        db::add_person(QStringLiteral("Ann"));
        SettingsAboutWidget screen;
        // Two restores follow, one refused and one accepted. The count of 1 at the end shows that
        // the refused one sent no signal.
        QSignalSpy replaced(&screen, &SettingsAboutWidget::database_replaced);
        button(&screen, QStringLiteral("Backup Now"))->click();
        const QString backup =
            QDir(db::backup_folder()).filePath(QDir(db::backup_folder()).entryList({QStringLiteral("*.db")}).first());
        // Added after the backup, so the backup with one person and the current data with two can
        // be told apart in the checks below.
        db::add_person(QStringLiteral("Bob"));

        prompts::set_next_file_name(backup);
        prompts::set_next_answer(false);
        button(&screen, QStringLiteral("Restore from Backup..."))->click();
        QCOMPARE(prompts::last_shown().text,
                 QStringLiteral("Replace all current data with this backup? A backup of the current data is made "
                                "first."));
        QCOMPARE(count("people"), 2); // No changes nothing

        // The file name is set again for the second attempt, as the first one has used its prompt.
        prompts::set_next_file_name(backup);
        prompts::set_next_answer(true);
        button(&screen, QStringLiteral("Restore from Backup..."))->click();
        QCOMPARE(prompts::last_shown().title, QStringLiteral("Restore Complete"));
        // If the data had not been replaced, or had been merged, the names would be "Ann,Bob".
        QCOMPARE(tvx_test::scalar(QStringLiteral("SELECT group_concat(name) FROM people")).toString(),
                 QStringLiteral("Ann"));
        QTRY_COMPARE(screen.listed_profiles(), QStringList{QStringLiteral("Ann")});
        QCOMPARE(replaced.count(), 1);
        const QStringList safety =
            QDir(db::backup_folder()).entryList({QStringLiteral("tressvane_backup_*_before_restore.db")});
        QCOMPARE(safety.size(), 1);
        // The safety copy holds two people, so it was made from the data as it was before the
        // replacement.
        QCOMPARE(rows_in(QDir(db::backup_folder()).filePath(safety.first()), QStringLiteral("people")), 2);
    }

    void a_failed_replace_leaves_the_current_data_as_it_was() {
        db::add_person(QStringLiteral("Ann"));
        SettingsAboutWidget screen;
        button(&screen, QStringLiteral("Backup Now"))->click();
        const QString backup =
            QDir(db::backup_folder()).filePath(QDir(db::backup_folder()).entryList({QStringLiteral("*.db")}).first());
        db::add_person(QStringLiteral("Bob"));
        const QList<db::Records> before = tvx_test::snapshot();

        // Another program holds the write lock past the busy timeout.
        const int timeout = db::busy_timeout_ms();
        // The restore waits this long for the lock before it gives up. A short time keeps the test
        // quick, and the old value is put back afterwards because the setting outlives the test.
        db::set_busy_timeout_ms(200);
        {
            db::Connection other(db::db_file());
            // BEGIN IMMEDIATE takes the write lock at once. Others can still read, so the safety
            // copy succeeds and the replacement is the step that fails.
            other.scalar(QStringLiteral("BEGIN IMMEDIATE"));
            prompts::set_next_file_name(backup);
            prompts::set_next_answer(true);
            button(&screen, QStringLiteral("Restore from Backup..."))->click();
            other.scalar(QStringLiteral("ROLLBACK"));
        }
        db::set_busy_timeout_ms(timeout);
        QCOMPARE(prompts::last_shown().title, QStringLiteral("Restore Failed"));
        QVERIFY(prompts::last_shown().text.endsWith(QStringLiteral("Your current data was not changed.")));
        // Compares the whole content, so a replacement that got halfway would show here.
        QCOMPARE(tvx_test::snapshot(), before);
        // The copy of the current data was made before anything was tried.
        QCOMPARE(QDir(db::backup_folder()).entryList({QStringLiteral("*_before_restore.db")}).size(), 1);
    }

    void restore_refuses_what_is_no_backup() {
        QFETCH(QByteArray, content);
        QFETCH(QString, message_start);
        db::add_person(QStringLiteral("Ann"));
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("chosen.db"));
        // `content` is either the bytes of the chosen file or one of two marks, "no tables" and
        // "damaged", for files that have to be built here.
        if (content == "no tables") {
            const QString name = QStringLiteral("other_program");
            {
                QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
                other.setDatabaseName(path);
                QVERIFY(other.open());
                QSqlQuery(other).exec(QStringLiteral("CREATE TABLE notes (id INTEGER PRIMARY KEY, body TEXT)"));
                other.close();
            }
            QSqlDatabase::removeDatabase(name);
        } else if (content == "damaged") {
            // A real backup is written first and then overwritten in part, so the file still
            // starts like a valid one.
            SettingsAboutWidget maker;
            prompts::set_next_file_name(path);
            button(&maker, QStringLiteral("Save Backup As..."))->click();
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadWrite));
            const qint64 size = file.size();
            // Leaves at least 4096 bytes to overwrite after the first 4096. Those first bytes stay
            // intact, so the file still opens with SQLite's header and the refusal has to come
            // from a closer look.
            QVERIFY(size > 8192);
            // Scribble over the pages after the header page.
            file.seek(4096);
            file.write(QByteArray(int(size - 4096), '\x5a'));
            file.close();
        } else {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
        }
        // Read before the screen touches the file, to be compared byte for byte afterwards. The
        // lambda is called on the spot so that the file is closed again.
        const QByteArray chosen_before = [&] {
            QFile file(path);
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        }();
        SettingsAboutWidget screen;
        const QList<db::Records> before = tvx_test::snapshot();
        prompts::set_next_file_name(path);
        // The answer is yes although no question should be reached. If the file were taken for a
        // backup, the restore would go ahead and the snapshot below would differ.
        prompts::set_next_answer(true);
        button(&screen, QStringLiteral("Restore from Backup..."))->click();
        QCOMPARE(prompts::last_shown().title, QStringLiteral("Restore"));
        QVERIFY2(prompts::last_shown().text.startsWith(message_start), qPrintable(prompts::last_shown().text));
        QCOMPARE(tvx_test::snapshot(), before);
        QFile after(path);
        QVERIFY(after.open(QIODevice::ReadOnly));
        QCOMPARE(after.readAll(), chosen_before); // the chosen file is only read
        // The refusal comes before the safety copy, so a wrong choice does not leave one in the
        // folder.
        QVERIFY(QDir(db::backup_folder()).entryList({QStringLiteral("*before_restore*")}).isEmpty());
    }
    void restore_refuses_what_is_no_backup_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("message_start");
        QTest::newRow("a text file") << QByteArray("name,dose\nAnn,250\n")
                                     << "This file is not a Tressvane backup: it is not a SQLite database.";
        QTest::newRow("an empty file") << QByteArray() << "This file is not a Tressvane backup";
        QTest::newRow("another program's database")
            << QByteArray("no tables") << "This database is not a Tressvane backup: it has no people";
        // Only the first word is compared, which leaves open which of the checks finds the damage.
        QTest::newRow("a damaged backup") << QByteArray("damaged") << "This";
    }

    void backup_runs_behind_a_progress_window() {
        db::add_person(QStringLiteral("Ann"));
        SettingsAboutWidget screen;
        // Taken before the click, so the job has to wait at the mutex and its window can be looked
        // at before anything is written.
        std::unique_lock hold(store_job_mutex());
        bool waited = false;
        bool can_cancel = false;
        while_store_job_waits(hold, [&](StoreJobWindow* window) {
            // A refresh asked for while the window is up has to wait, as it does for a dialog.
            // Here the request itself is what counts, so the postponed step does nothing.
            waited = refresh_must_wait() && postpone_refresh(&screen, [] {});
            can_cancel = window->can_cancel() && window->findChild<QPushButton*>() != nullptr;
            // Nothing is written while the job waits.
            QVERIFY(backup_files().isEmpty());
        });
        // Returns after the job has ended: the timer set above releases the mutex from within, and
        // the result can be checked on the next lines.
        button(&screen, QStringLiteral("Backup Now"))->click();
        QVERIFY(waited);
        QVERIFY(can_cancel);
        QVERIFY(!store_job_running());
        QCOMPARE(prompts::last_shown().title, QStringLiteral("Backup Complete"));
        const QStringList files = backup_files();
        QCOMPARE(files.size(), 1);
        QCOMPARE(prompts::last_shown().text,
                 QStringLiteral("Backup saved to:\n\n") +
                     QDir::toNativeSeparators(QDir(db::backup_folder()).filePath(files.first())));
        QCOMPARE(rows_in(QDir(db::backup_folder()).filePath(files.first()), QStringLiteral("people")), 1);
        // The refresh postponed from the timer may run a little after the click has returned, so
        // the count is waited for.
        QTRY_COMPARE(postponed_refresh_count(), 0);
    }

    void cancelling_a_backup_leaves_no_file_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("how");
        QTest::newRow("Backup Now, Cancel button") << "Backup Now"
                                                   << "button";
        QTest::newRow("Backup Now, Escape") << "Backup Now"
                                            << "escape";
        QTest::newRow("Save Backup As, window closed") << "Save Backup As..."
                                                       << "close";
    }
    void cancelling_a_backup_leaves_no_file() {
        QFETCH(QString, action);
        QFETCH(QString, how);
        db::add_person(QStringLiteral("Ann"));
        SettingsAboutWidget screen;
        QTemporaryDir dir;
        const QString chosen = dir.filePath(QStringLiteral("mine.db"));
        // Used by the "Save Backup As..." row. "Backup Now" asks for no name and writes to the
        // backup folder, so both places are checked afterwards.
        prompts::set_next_file_name(chosen);
        std::unique_lock hold(store_job_mutex());
        bool stayed = false;
        while_store_job_waits(hold, [&](StoreJobWindow* window) {
            // Three ways to cancel that must end the same: the window's one button, the Escape key
            // and closing the window.
            if (how == QStringLiteral("button"))
                window->findChild<QPushButton*>()->click();
            else if (how == QStringLiteral("escape"))
                QTest::keyClick(window, Qt::Key_Escape);
            else
                window->close();
            // It stays until the job has stopped.
            stayed = window->isVisible() && window->cancel_requested() &&
                     window->labelText() == QStringLiteral("Cancelling…");
        });
        button(&screen, action)->click();
        // The window was still visible right after the request, with its text changed. The job was
        // waiting at the mutex then and could not yet have stopped.
        QVERIFY(stayed);
        QVERIFY(!QFileInfo::exists(chosen));
        // The whole folder has to be empty, so a partial file under another name would be noticed
        // too.
        QVERIFY(QDir(dir.path()).isEmpty());
        QVERIFY(backup_files().isEmpty());
        // Nothing said about it.
        for (const prompts::Shown& shown : prompts::shown())
            QCOMPARE(shown.kind, QStringLiteral("save"));
    }

    void restore_window_cannot_be_closed_while_it_runs() {
        db::add_person(QStringLiteral("Ann"));
        SettingsAboutWidget screen;
        // This backup has to be finished before the mutex is taken below, or its job would wait
        // for a lock that nothing releases.
        button(&screen, QStringLiteral("Backup Now"))->click();
        const QString backup = QDir(db::backup_folder()).filePath(backup_files().first());
        db::add_person(QStringLiteral("Bob"));
        // Drops the messages of the first backup.
        prompts::clear_shown();

        std::unique_lock hold(store_job_mutex());
        bool stayed = false;
        while_store_job_waits(hold, [&](StoreJobWindow* window) {
            // Both ways of closing are tried while the restore waits. Neither may close the window
            // or count as a request to cancel, and there is no button to press.
            QTest::keyClick(window, Qt::Key_Escape);
            window->close();
            stayed = window->isVisible() && !window->can_cancel() && !window->cancel_requested() &&
                     window->findChild<QPushButton*>() == nullptr;
        });
        prompts::set_next_file_name(backup);
        prompts::set_next_answer(true);
        button(&screen, QStringLiteral("Restore from Backup..."))->click();
        QVERIFY(stayed);
        QCOMPARE(prompts::last_shown().title, QStringLiteral("Restore Complete"));
        // One person again: the restore ran to its end in spite of the attempts to close it, and
        // Bob, added after the backup, is gone.
        QCOMPARE(count("people"), 1);
    }

    void auto_backup_settings_are_stored_data() {
        QTest::addColumn<bool>("start_on");
        QTest::addColumn<bool>("turn_on");
        QTest::addColumn<int>("keep");
        QTest::addColumn<bool>("store_fails");
        // `start_on` is stored before the screen is built, then `turn_on` and `keep` are set
        // through the boxes. In the failing row both differ from what is stored, so both attempts
        // to save are made.
        QTest::newRow("turned off, keep 3") << true << false << 3 << false;
        QTest::newRow("kept on, keep 1") << true << true << 1 << false;
        QTest::newRow("turned on, keep 30") << false << true << 30 << false;
        QTest::newRow("the store fails") << true << false << 3 << true;
    }
    void auto_backup_settings_are_stored() {
        QFETCH(bool, start_on);
        QFETCH(bool, turn_on);
        QFETCH(int, keep);
        QFETCH(bool, store_fails);
        // Stored before the screen is built, which has to show it from the start. The number to
        // keep is still unset, so the default is expected, and its box can be used only while
        // backups are on.
        db::set_auto_backup_enabled(start_on);
        SettingsAboutWidget screen;
        QCOMPARE(screen.auto_backup_box()->isChecked(), start_on);
        QCOMPARE(screen.auto_backup_keep_box()->value(), db::AUTO_BACKUP_KEEP_DEFAULT);
        QCOMPARE(screen.auto_backup_keep_box()->isEnabled(), start_on);

        // Switched on after the constructor, so the screen has read its values once and the
        // failure hits the saving.
        if (store_fails)
            db::set_forced_failure(QStringLiteral("disk I/O error"));
        // The number is set before the check box. In the row that turns backups on its box is
        // still disabled at this moment, but a value set from code is taken all the same.
        screen.auto_backup_keep_box()->setValue(keep);
        screen.auto_backup_box()->setChecked(turn_on);
        if (store_fails) {
            // Two warnings, one for each of the two changes that could not be saved.
            QCOMPARE(prompts::shown().size(), 2);
            for (const prompts::Shown& shown : prompts::shown()) {
                QCOMPARE(shown.kind, QStringLiteral("warning"));
                QCOMPARE(shown.title, QStringLiteral("Could not save the setting"));
            }
            // The card shows what is stored, not the clicks that failed.
            QCOMPARE(screen.auto_backup_box()->isChecked(), start_on);
            QCOMPARE(screen.auto_backup_keep_box()->value(), db::AUTO_BACKUP_KEEP_DEFAULT);
            QCOMPARE(read_failure_line(&screen), READ_FAILURE_TEXT);
            screen.refresh(); // still failing: no error leaves it
            db::set_forced_failure(QString());
            QCOMPARE(db::get_app_setting(db::AUTO_BACKUP_KEEP_SETTING), QString());
            QCOMPARE(db::auto_backup_settings().enabled, start_on);
            // The store answers again, so this refresh reads the values and takes the failure line
            // away.
            screen.refresh();
            QVERIFY(read_failure_line(&screen).isEmpty());
            return;
        }
        QVERIFY(prompts::shown().isEmpty());
        const db::AutoBackupSettings stored = db::auto_backup_settings();
        QCOMPARE(stored.enabled, turn_on);
        QCOMPARE(stored.keep, keep);
        QCOMPARE(db::get_app_setting(db::AUTO_BACKUP_KEEP_SETTING), QString::number(keep));
        QCOMPARE(screen.auto_backup_keep_box()->isEnabled(), turn_on);
        // A new screen shows them as stored.
        SettingsAboutWidget again;
        QCOMPARE(again.auto_backup_box()->isChecked(), turn_on);
        QCOMPARE(again.auto_backup_keep_box()->value(), keep);
    }

    void the_card_shows_the_last_automatic_backup() {
        db::add_person(QStringLiteral("Ann"));
        // The pinned time appears twice below: as 20260315_142501 in the file name and as
        // "03/15/26, 2:25 PM" on the card.
        tvx::pin_clock(QDateTime(QDate(2026, 3, 15), QTime(14, 25, 1)));
        AutoBackupRunner runner;
        SettingsAboutWidget screen;
        // The screen is tied to the runner before the backup starts, so that it can follow the run
        // from its first line to the finished one.
        screen.set_auto_backup_runner(&runner);
        QCOMPARE(screen.last_auto_backup_line(), QStringLiteral("Last automatic backup: none yet"));
        QSignalSpy written(&runner, &AutoBackupRunner::backup_written);

        runner.run_if_due();
        // run_if_due() returns while the backup is still being written, which is what makes the
        // line in between visible. wait() then turns the event loop until the signal arrives.
        QVERIFY(runner.running());
        QCOMPARE(screen.last_auto_backup_line(), QStringLiteral("Writing today's automatic backup…"));
        QVERIFY(written.wait(30000));
        const QString path =
            QDir(db::backup_folder()).filePath(QStringLiteral("tressvane_backup_20260315_142501_auto.db"));
        QCOMPARE(written.first().first().toString(), QFileInfo(path).absoluteFilePath());
        QCOMPARE(rows_in(path, QStringLiteral("people")), 1);
        QCOMPARE(screen.last_auto_backup_line(), QStringLiteral("Last automatic backup: 03/15/26, 2:25 PM (%1)")
                                                     .arg(formats::file_size_text(QFileInfo(path).size())));
        QVERIFY(screen.auto_backup_failure_line().isEmpty());
        // A backup that worked is reported on the card alone: no line for Home and no prompt.
        QVERIFY(runner.take_home_alert_line().isEmpty());
        QVERIFY(prompts::shown().isEmpty());
        // A new screen reads it from the folder.
        SettingsAboutWidget later;
        QCOMPARE(later.last_auto_backup_line(), screen.last_auto_backup_line());
    }

    void the_automatic_backup_runs_once_a_day() {
        tvx::pin_clock(QDateTime(QDate(2026, 3, 15), QTime(8, 0)));
        AutoBackupRunner runner;
        QSignalSpy written(&runner, &AutoBackupRunner::backup_written);
        runner.run_if_due();
        QVERIFY(written.wait(30000));
        QCOMPARE(backup_files().size(), 1);

        // Later the same day: the day was checked, even with today's copy gone.
        QFile::remove(written.first().first().toString());
        // Nearly sixteen hours later but still 15 March. The runner goes by the day it has checked
        // and does not look whether the file is still there.
        tvx::pin_clock(QDateTime(QDate(2026, 3, 15), QTime(23, 59)));
        runner.run_if_due();
        QVERIFY(!runner.running());

        // Settings that cannot be read: skipped, and looked at again at the next call.
        tvx::pin_clock(QDateTime(QDate(2026, 3, 16), QTime(0, 1)));
        // A failed look at the settings must not count as the check of the day. Otherwise the
        // second call on 16 March would do nothing.
        db::set_forced_failure(QStringLiteral("database is locked"), true);
        runner.run_if_due();
        QVERIFY(!runner.running());
        db::set_forced_failure(QString());
        runner.run_if_due();
        QVERIFY(runner.running());
        QVERIFY(written.wait(30000));
        // One file, because the copy of the 15th was removed above. 000100 is the pinned time, one
        // minute past midnight.
        QCOMPARE(backup_files(), QStringList{QStringLiteral("tressvane_backup_20260316_000100_auto.db")});

        // Turned off: the next day writes nothing.
        db::set_auto_backup_enabled(false);
        tvx::pin_clock(QDateTime(QDate(2026, 3, 17), QTime(9, 0)));
        runner.run_if_due();
        QVERIFY(!runner.running());
        QCOMPARE(backup_files().size(), 1);
    }

    void turning_daily_backups_on_writes_todays_copy() {
        db::set_auto_backup_enabled(false);
        tvx::pin_clock(QDateTime(QDate(2026, 3, 15), QTime(10, 0)));
        AutoBackupRunner runner;
        SettingsAboutWidget screen;
        screen.set_auto_backup_runner(&runner);
        // Finds daily backups turned off and writes nothing. This must not use up the day, since
        // turning them on later the same day has to write a copy.
        runner.run_if_due();
        QVERIFY(!runner.running());

        QSignalSpy written(&runner, &AutoBackupRunner::backup_written);
        screen.auto_backup_box()->setChecked(true);
        // Checking the box starts the backup itself; the test makes no further call to
        // run_if_due().
        QVERIFY(runner.running());
        QVERIFY(written.wait(30000));
        QCOMPARE(backup_files(), QStringList{QStringLiteral("tressvane_backup_20260315_100000_auto.db")});
        // Off and on again the same day: today's copy is there, nothing more is written.
        screen.auto_backup_box()->setChecked(false);
        screen.auto_backup_box()->setChecked(true);
        QVERIFY(!runner.running());
    }

    void an_automatic_failure_shows_on_the_card_and_once_on_home() {
        tvx::pin_clock(QDateTime(QDate(2026, 3, 15), QTime(9, 30)));
        // With a plain file at its path the folder cannot be created, so the backup fails in the
        // same way on each run.
        QFile blocker(db::backup_folder()); // a file where the folder should be
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        AutoBackupRunner runner;
        SettingsAboutWidget screen;
        screen.set_auto_backup_runner(&runner);
        QSignalSpy failed(&runner, &AutoBackupRunner::backup_failed);
        runner.run_if_due();
        QVERIFY(failed.wait(30000));

        // The same reason is expected in four places: the signal, the runner, the card and the
        // line for Home, the last two with a text of their own before it.
        const QString reason = QStringLiteral("Could not create the folder %1.")
                                   .arg(QDir::toNativeSeparators(QFileInfo(db::backup_folder()).absoluteFilePath()));
        QCOMPARE(failed.first().first().toString(), reason);
        QCOMPARE(runner.last_failure(), reason);
        QCOMPARE(screen.auto_backup_failure_line(), QStringLiteral("⚠ The last automatic backup failed: ") + reason);
        QCOMPARE(screen.last_auto_backup_line(), QStringLiteral("Last automatic backup: none yet"));
        QCOMPARE(runner.take_home_alert_line(), QStringLiteral("⚠ The daily backup could not be written: ") + reason);
        // Taking the line also clears it, so the second call gives an empty text and Home shows
        // the failure once.
        QCOMPARE(runner.take_home_alert_line(), QString());
        // An automatic backup runs without the user having asked for it, so its failure must not
        // open a prompt.
        QVERIFY(prompts::shown().isEmpty());
        // Not tried again the same day, so not offered again either.
        runner.run_if_due();
        QVERIFY(!runner.running());
        QCOMPARE(failed.size(), 1);

        // The next day it works: the failure goes from the card.
        QVERIFY(QFile::remove(db::backup_folder()));
        tvx::pin_clock(QDateTime(QDate(2026, 3, 16), QTime(9, 30)));
        QSignalSpy written(&runner, &AutoBackupRunner::backup_written);
        runner.run_if_due();
        QVERIFY(written.wait(30000));
        QVERIFY(screen.auto_backup_failure_line().isEmpty());
        QVERIFY(runner.last_failure().isEmpty());
        // The line was taken the day before, and a success adds no new one.
        QCOMPARE(runner.take_home_alert_line(), QString());
        QVERIFY(
            screen.last_auto_backup_line().startsWith(QStringLiteral("Last automatic backup: 03/16/26, 9:30 AM (")));
        QVERIFY(prompts::shown().isEmpty());
    }

    // Backup and restore are what a user comes to this screen for: at the size the
    // window opens at they show without scrolling.
    void backup_and_restore_show_without_scrolling() {
        MainWindow window;
        window.resize(MainWindow::INITIAL_WIDTH, MainWindow::INITIAL_HEIGHT);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.navigate_to(4, 2);
        // Lets the layout run after the switch of screens; the positions read below would
        // otherwise be those from before it.
        QCoreApplication::processEvents();
        auto* screen = qobject_cast<SettingsAboutWidget*>(window.screen(Screen::SettingsAbout));
        QVERIFY(screen);
        QVERIFY(screen->isVisible());
        auto* scroll = screen->findChild<QScrollArea*>();
        QVERIFY(scroll);
        QCOMPARE(scroll->verticalScrollBar()->value(), 0);
        // Buttons and viewport have different parents, so both rectangles are moved to global
        // coordinates before they are compared.
        const QRect view(scroll->viewport()->mapToGlobal(QPoint(0, 0)), scroll->viewport()->size());
        for (const QString& text : {QStringLiteral("Backup Now"), QStringLiteral("Save Backup As..."),
                                    QStringLiteral("Restore from Backup...")}) {
            QPushButton* shown = button(screen, text);
            const QRect place(shown->mapToGlobal(QPoint(0, 0)), shown->size());
            // The whole button has to lie within the view, so one cut off at the lower edge fails.
            // The text in the message tells which one it was.
            QVERIFY2(view.contains(place), qPrintable(text));
        }
    }

    void open_backup_folder_creates_it_first() {
        SettingsAboutWidget screen;
        // Building the screen must not create the folder; the click does.
        QVERIFY(!QDir(screen.backup_folder()).exists());
        button(&screen, QStringLiteral("Open Backup Folder"))->click();
        QVERIFY(QDir(screen.backup_folder()).exists());
        // The request to open the folder is recorded as a prompt of kind "url", where the test can
        // read it. Its text is a URL and is turned back into a path for the comparison.
        QCOMPARE(prompts::last_shown().kind, QStringLiteral("url"));
        QCOMPARE(QUrl(prompts::last_shown().text).toLocalFile(), screen.backup_folder());
    }
};

// Supplies a main() with a QApplication, which the screens and the modal progress window need.
QTEST_MAIN(TestSettings)
#include "test_settings.moc"
