/*
 * Drives the settings screen through its own buttons and then checks three places for the outcome:
 * the database rows, the backup folder and the last prompt that was recorded. Prompt answers and
 * file names are queued before a click, because the click runs the whole action and its prompts
 * before it returns. Every test starts from a reset database, an empty prompt record and no backup
 * folder, so exact file and row counts can be asserted. Backup files are judged by opening them
 * separately with SQLite, not by what the screen reports.
 */
#include "support/test_support.h"

#include "database/database.h"
#include "ui/common/display.h"
#include "ui/common/prompts.h"
#include "ui/records/settings_about_widget.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

using namespace ui;

namespace {

// The table name is pasted into the SQL because SQLite cannot bind an identifier as a parameter,
// so pass nothing but literal names.
int count(const char* table) {
    return tvx_test::scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(table))).toInt();
}

// Matches the exact visible label, so renaming a button in the screen breaks the tests here. A
// miss ends the whole test program through qFatal, which is why callers click the result without a
// null check.
QPushButton* button(QWidget* widget, const QString& text) {
    for (QPushButton* candidate : widget->findChildren<QPushButton*>()) {
        if (candidate->text() == text)
            return candidate;
    }
    qFatal("no button %s", qPrintable(text));
}

// Rows of one table in a database file opened on its own.
int rows_in(const QString& file, const QString& table) {
    // The address of the argument gives the connection a name of its own, which keeps it apart
    // from the application's connections. The name is released again before returning, so a later
    // call may reuse it.
    const QString name = QStringLiteral("check_%1").arg(quintptr(&file));
    // Stays -1 when the file cannot be opened, fails the integrity check or lacks the table, so no
    // expected row count can match by accident.
    int rows = -1;
    {
        // The inner block destroys the database handle and its queries before removeDatabase runs.
        // Qt warns that the connection is still in use if a handle outlives it.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(file);
        // Has to be set before open() to take effect. Read-only also means that a missing file
        // fails to open, where the default mode would create an empty one.
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (db.open()) {
            QSqlQuery integrity(db);
            // SQLite answers a sound file with a single row holding "ok"; anything else describes
            // damage, and the rows are then not counted.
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

} // namespace

// Qt Test runs each private slot as a test, apart from the setup slots and those ending in _data,
// which feed rows to the slot of the same name.
class TestSettings : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { tvx_test::init_test_environment(); }
    // Runs before each test and again before each data row. Removing the backup folder matters as
    // much as the database reset: several tests expect exactly one file in it, and others expect
    // that it does not exist yet.
    void init() {
        tvx_test::reset_database();
        prompts::clear_shown();
        QDir(db::backup_folder()).removeRecursively();
    }

    // A negative size stands for "no file": the path is then handed over without ever being
    // created.
    void size_text() {
        QFETCH(qint64, bytes);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("file.db"));
        if (bytes >= 0) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // Sets the length without writing any content. The file object closes at the end of
            // the block, before the size is read.
            QVERIFY(file.resize(bytes));
        }
        QCOMPARE(database_size_text(path), expected);
    }
    // The rows sit on the unit borders. 1023 is still shown in bytes and 1024 becomes 1.0 KB.
    // 1048575 / 1024 is 1023.999, which one decimal rounds to "1024.0 KB", since the unit is
    // chosen before rounding. Megabytes carry two decimals.
    void size_text_data() {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("expected");
        QTest::newRow("1023 bytes") << qint64(1023) << "1023 bytes";
        QTest::newRow("1024 bytes") << qint64(1024) << "1.0 KB";
        QTest::newRow("2048 bytes") << qint64(2048) << "2.0 KB";
        QTest::newRow("just below a megabyte") << qint64(1048575) << "1024.0 KB";
        QTest::newRow("5 MB") << qint64(5 * 1048576) << "5.00 MB";
        QTest::newRow("missing") << qint64(-1) << "Database not found yet";
    }

    // Shows that the stored name loses its outer blanks and that the duplicate check ignores case:
    // "  Ann  " is kept as "Ann", and "ANN" is then refused.
    void profiles_are_added_trimmed_and_duplicates_refused() {
        SettingsAboutWidget screen;
        QVERIFY(screen.listed_profiles().isEmpty());
        QCOMPARE(screen.primary_user_box()->count(), 0);

        screen.profile_input()->setText(QStringLiteral("  Ann  "));
        screen.add_profile();
        QCOMPARE(screen.listed_profiles(), QStringList{QStringLiteral("Ann")});
        QVERIFY(screen.profile_input()->text().isEmpty());
        QCOMPARE(screen.primary_user_box()->currentText(), QStringLiteral("Ann"));
        // Filling the choice stores nothing.
        QVERIFY(db::get_app_setting(QStringLiteral("primary_user")).isEmpty());

        screen.profile_input()->setText(QStringLiteral("ANN"));
        screen.add_profile();
        QCOMPARE(prompts::last_shown().title, QStringLiteral("Duplicate"));
        QCOMPARE(prompts::last_shown().text, QStringLiteral("A profile named 'ANN' already exists."));
        // Refused text stays in the field, whereas an accepted name clears it.
        QCOMPARE(screen.profile_input()->text(), QStringLiteral("ANN"));
        QCOMPARE(count("people"), 1);
    }

    // The setting is written before the screen is built, because the screen picks its selection up
    // from there. Starting on Bob makes index 0 a real change; selecting the entry that is already
    // current would emit no change signal and store nothing.
    void primary_user_is_stored_when_picked() {
        db::add_person(QStringLiteral("Ann"));
        db::add_person(QStringLiteral("Bob"));
        db::set_app_setting(QStringLiteral("primary_user"), QStringLiteral("Bob"));
        SettingsAboutWidget screen;
        QCOMPARE(screen.primary_user_box()->currentText(), QStringLiteral("Bob"));
        screen.primary_user_box()->setCurrentIndex(0);
        QCOMPARE(db::get_app_setting(QStringLiteral("primary_user")), QStringLiteral("Ann"));
    }

    void removing_a_profile_asks_first() {
        const qint64 ann = db::add_person(QStringLiteral("Ann")).value(QStringLiteral("id")).toLongLong();
        const qint64 peptide = tvx_test::peptide_id(QStringLiteral("BPC-157"));
        // The schedule and the dose log give the profile dependent rows, so the test can see that
        // removal takes them along.
        tvx_test::add_test_schedule({{QStringLiteral("person_id"), ann}, {QStringLiteral("peptide_id"), peptide}});
        db::add_dose_log({{QStringLiteral("person_id"), ann},
                          {QStringLiteral("peptide_id"), peptide},
                          {QStringLiteral("dose_amount"), 250.0},
                          {QStringLiteral("dose_unit"), QStringLiteral("mcg")}});
        SettingsAboutWidget screen;
        // Taken after the screen is built, so that a difference found later can come from nothing
        // but the refused click.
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
        // Polls while running the event loop, so the list may be rebuilt after the click has
        // returned.
        QTRY_VERIFY(screen.listed_profiles().isEmpty());
    }

    // A plain copy of the main file would miss Bob here, as his row is still in the log. Finding 2
    // people in the backup proves that the log's content was included.
    void backup_now_holds_commits_still_in_the_write_ahead_log() {
        db::add_person(QStringLiteral("Ann"));
        // Another connection keeps the log from being folded back into the file.
        db::Connection reader(db::db_file());
        reader.scalar(QStringLiteral("BEGIN"));
        // BEGIN alone takes no lock in SQLite; this first read is what pins the reader's view of
        // the database and holds the log in place.
        reader.scalar(QStringLiteral("SELECT COUNT(*) FROM people"));
        db::add_person(QStringLiteral("Bob"));
        // Guards the setup: with an empty log the rest would pass without testing anything.
        QVERIFY(QFileInfo(db::db_file() + QStringLiteral("-wal")).size() > 0);

        SettingsAboutWidget screen;
        button(&screen, QStringLiteral("Backup Now"))->click();
        QCOMPARE(prompts::last_shown().title, QStringLiteral("Backup Complete"));
        const QStringList files = QDir(db::backup_folder()).entryList({QStringLiteral("tressvane_backup_*.db")});
        QCOMPARE(files.size(), 1);
        // The wildcard above accepts anything between prefix and suffix. This pins eight digits,
        // an underscore and six digits, so a name ending in _before_restore.db would not match.
        QVERIFY(QRegularExpression(QStringLiteral("^tressvane_backup_\\d{8}_\\d{6}\\.db$"))
                    .match(files.first())
                    .hasMatch());
        const QString copy = QDir(db::backup_folder()).filePath(files.first());
        QCOMPARE(prompts::last_shown().text, QStringLiteral("Backup saved to:\n\n") + QDir::toNativeSeparators(copy));
        QCOMPARE(rows_in(copy, QStringLiteral("people")), 2);
        // The backup carries the modification time of the database, not the moment of copying.
        QCOMPARE(QFileInfo(copy).lastModified(), QFileInfo(db::db_file()).lastModified());
        reader.scalar(QStringLiteral("COMMIT"));
    }

    void save_backup_as_and_its_failures() {
        db::add_person(QStringLiteral("Ann"));
        SettingsAboutWidget screen;
        QTemporaryDir dir;

        // Cancelled: nothing written, nothing said.
        button(&screen, QStringLiteral("Save Backup As..."))->click();
        // No file name was queued, so the dialog counts as cancelled. It is still the last prompt
        // on record, which shows that no message followed it.
        QCOMPARE(prompts::last_shown().kind, QStringLiteral("save"));
        QCOMPARE(prompts::last_shown().title, QStringLiteral("Save Database Backup As"));

        // An existing good file is replaced only by a complete copy.
        const QString target = dir.filePath(QStringLiteral("mine.db"));
        QFile old(target);
        QVERIFY(old.open(QIODevice::WriteOnly));
        // This text is no SQLite file, so the row count of 1 below can come from nothing but a
        // full replacement.
        old.write("old backup");
        old.close();
        prompts::set_next_file_name(target);
        button(&screen, QStringLiteral("Save Backup As..."))->click();
        QCOMPARE(prompts::last_shown().title, QStringLiteral("Backup Complete"));
        QCOMPARE(rows_in(target, QStringLiteral("people")), 1);

        // A folder that cannot be written: the failure is told, no partial file is left.
        const QString blocked = dir.filePath(QStringLiteral("file_not_folder"));
        // An ordinary file standing where a folder is needed makes the write fail on every
        // platform, without touching permissions.
        QFile blocker(blocked);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        prompts::set_next_file_name(blocked + QStringLiteral("/copy.db"));
        button(&screen, QStringLiteral("Save Backup As..."))->click();
        QCOMPARE(prompts::last_shown().title, QStringLiteral("Backup Failed"));
        QVERIFY(prompts::last_shown().text.startsWith(QStringLiteral("Could not save backup:\n\n")));
        // The two files are mine.db and file_not_folder; a leftover partial copy would make three.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::NoDotAndDotDot).size(), 2);
    }

    void backup_without_a_database_file_warns() {
        SettingsAboutWidget screen;
        // The screen is built first, while the database still exists, and the file goes away
        // underneath it. The backup must notice this at click time and must not create the folder
        // either.
        tvx_test::reset_database(false);
        button(&screen, QStringLiteral("Backup Now"))->click();
        QCOMPARE(prompts::last_shown().title, QStringLiteral("Backup"));
        QCOMPARE(prompts::last_shown().text, QStringLiteral("The database file could not be found yet."));
        QVERIFY(!QDir(db::backup_folder()).exists());
    }

    // The backup holds Ann alone, while the current data holds Ann and Bob. The two states
    // therefore differ by one person, and each check below can tell which one it is looking at.
    void restore_brings_the_backup_back_after_a_safety_copy() {
        db::add_person(QStringLiteral("Ann"));
        SettingsAboutWidget screen;
        QSignalSpy replaced(&screen, &SettingsAboutWidget::database_replaced);
        button(&screen, QStringLiteral("Backup Now"))->click();
        // Taking the first entry is enough, as the folder was removed before the test and has
        // received one backup since.
        const QString backup =
            QDir(db::backup_folder()).filePath(QDir(db::backup_folder()).entryList({QStringLiteral("*.db")}).first());
        db::add_person(QStringLiteral("Bob"));

        prompts::set_next_file_name(backup);
        prompts::set_next_answer(false);
        button(&screen, QStringLiteral("Restore from Backup..."))->click();
        QCOMPARE(prompts::last_shown().text,
                 QStringLiteral("Replace all current data with this backup? A backup of the current data is made "
                                "first."));
        QCOMPARE(count("people"), 2); // No changes nothing

        prompts::set_next_file_name(backup);
        prompts::set_next_answer(true);
        button(&screen, QStringLiteral("Restore from Backup..."))->click();
        QCOMPARE(prompts::last_shown().title, QStringLiteral("Restore Complete"));
        // A merge would give both names; the single name shows that the old rows were replaced.
        QCOMPARE(tvx_test::scalar(QStringLiteral("SELECT group_concat(name) FROM people")).toString(),
                 QStringLiteral("Ann"));
        QTRY_COMPARE(screen.listed_profiles(), QStringList{QStringLiteral("Ann")});
        // One signal after two attempts: the declined one announced nothing.
        QCOMPARE(replaced.count(), 1);
        const QStringList safety =
            QDir(db::backup_folder()).entryList({QStringLiteral("tressvane_backup_*_before_restore.db")});
        QCOMPARE(safety.size(), 1);
        // The safety copy has 2 people, so it was taken before the backup replaced them.
        QCOMPARE(rows_in(QDir(db::backup_folder()).filePath(safety.first()), QStringLiteral("people")), 2);
    }

    void a_failed_replace_leaves_the_current_data_as_it_was() {
        db::add_person(QStringLiteral("Ann"));
        SettingsAboutWidget screen;
        button(&screen, QStringLiteral("Backup Now"))->click();
        const QString backup = QDir(db::backup_folder())
                                   .filePath(QDir(db::backup_folder()).entryList({QStringLiteral("*.db")}).first());
        db::add_person(QStringLiteral("Bob"));
        const QList<db::Records> before = tvx_test::snapshot();

        // Another program holds the write lock past the busy timeout.
        const int timeout = db::busy_timeout_ms();
        // The timeout is shared by the whole program. It is shortened so the locked attempt gives
        // up quickly, and put back before the checks, because a failing QCOMPARE returns from the
        // function at once.
        db::set_busy_timeout_ms(200);
        {
            db::Connection other(db::db_file());
            // IMMEDIATE takes the write lock right away instead of at the first write. Reading
            // remains possible, so the safety copy can still be made while the replacement cannot.
            other.scalar(QStringLiteral("BEGIN IMMEDIATE"));
            prompts::set_next_file_name(backup);
            prompts::set_next_answer(true);
            button(&screen, QStringLiteral("Restore from Backup..."))->click();
            // Releases the lock before the data is compared.
            other.scalar(QStringLiteral("ROLLBACK"));
        }
        db::set_busy_timeout_ms(timeout);
        QCOMPARE(prompts::last_shown().title, QStringLiteral("Restore Failed"));
        QVERIFY(prompts::last_shown().text.endsWith(QStringLiteral("Your current data was not changed.")));
        QCOMPARE(tvx_test::snapshot(), before);
        // The copy of the current data was made before anything was tried.
        QCOMPARE(QDir(db::backup_folder()).entryList({QStringLiteral("*_before_restore.db")}).size(), 1);
    }

    // The content column doubles as a selector: "no tables" and "damaged" each build a special
    // file, and any other value is written to the file as it is.
    void restore_refuses_what_is_no_backup() {
        QFETCH(QByteArray, content);
        QFETCH(QString, message_start);
        db::add_person(QStringLiteral("Ann"));
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("chosen.db"));
        if (content == "no tables") {
            const QString name = QStringLiteral("other_program");
            {
                QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
                other.setDatabaseName(path);
                QVERIFY(other.open());
                // Gives a valid SQLite database that lacks the people table, so a check of the
                // file format alone would accept it.
                QSqlQuery(other).exec(QStringLiteral("CREATE TABLE notes (id INTEGER PRIMARY KEY, body TEXT)"));
                other.close();
            }
            QSqlDatabase::removeDatabase(name);
        } else if (content == "damaged") {
            // Starts from a real backup saved through the screen, so the damage is the one thing
            // wrong with it.
            SettingsAboutWidget maker;
            prompts::set_next_file_name(path);
            button(&maker, QStringLiteral("Save Backup As..."))->click();
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadWrite));
            const qint64 size = file.size();
            QVERIFY(size > 8192);
            // Scribble over the pages after the header page.
            file.seek(4096);
            // The first 4096 bytes, including the SQLite header, stay intact and the length is
            // unchanged. A file of 20480 bytes gets 16384 of them overwritten, so the damage does
            // not show in its opening bytes.
            file.write(QByteArray(int(size - 4096), '\x5a'));
            file.close();
        } else {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
        }
        // Keeps the exact bytes from before the attempt. The file is closed again when the lambda
        // returns, ahead of the restore.
        const QByteArray chosen_before = [&] {
            QFile file(path);
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        }();
        SettingsAboutWidget screen;
        const QList<db::Records> before = tvx_test::snapshot();
        prompts::set_next_file_name(path);
        prompts::set_next_answer(true);
        button(&screen, QStringLiteral("Restore from Backup..."))->click();
        QCOMPARE(prompts::last_shown().title, QStringLiteral("Restore"));
        QVERIFY2(prompts::last_shown().text.startsWith(message_start), qPrintable(prompts::last_shown().text));
        QCOMPARE(tvx_test::snapshot(), before);
        QFile after(path);
        QVERIFY(after.open(QIODevice::ReadOnly));
        QCOMPARE(after.readAll(), chosen_before); // the chosen file is only read
        // No safety copy exists, so the refusal came before any step of the replacement.
        QVERIFY(QDir(db::backup_folder()).entryList({QStringLiteral("*before_restore*")}).isEmpty());
    }
    // The damaged row checks no more than the first word of the message, which leaves open which
    // check reports the damage.
    void restore_refuses_what_is_no_backup_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("message_start");
        QTest::newRow("a text file") << QByteArray("name,dose\nAnn,250\n")
                                     << "This file is not a Tressvane backup: it is not a SQLite database.";
        QTest::newRow("an empty file") << QByteArray() << "This file is not a Tressvane backup";
        QTest::newRow("another program's database")
            << QByteArray("no tables") << "This database is not a Tressvane backup: it has no people";
        QTest::newRow("a damaged backup") << QByteArray("damaged") << "This";
    }

    void open_backup_folder_creates_it_first() {
        SettingsAboutWidget screen;
        QVERIFY(!QDir(screen.backup_folder()).exists());
        button(&screen, QStringLiteral("Open Backup Folder"))->click();
        QVERIFY(QDir(screen.backup_folder()).exists());
        QCOMPARE(prompts::last_shown().kind, QStringLiteral("url"));
        // The prompt record holds a URL, so it is turned back into a local path before comparing.
        QCOMPARE(QUrl(prompts::last_shown().text).toLocalFile(), screen.backup_folder());
    }
};

// Supplies main() with an application object, which widgets need. The .moc include after it is
// required because the Q_OBJECT class is defined in this .cpp.
QTEST_MAIN(TestSettings)
#include "test_settings.moc"
