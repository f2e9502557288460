/*
 * Builds one altered backup per data row, restores it over the live database and checks the
 * outcome. `init()` writes a true backup, takes a snapshot of its rows and schema, and only then
 * adds one more person, whose presence afterwards tells whether the live data was replaced.
 * `hostile_backups()` copies that backup, changes the copy by `kind`, and compares either the
 * refusal and the untouched bytes or the restored content. After a successful restore it also
 * writes through the program's own functions, to bring out any trigger that came along. Two
 * further tests cover a database held open elsewhere and the listing of backups that can be
 * restored.
 */
#include "support/test_support.h"

#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>
#include <QtTest>

using namespace db;

// Restoring backups that are not what they seem. Each fixture starts from a
// real backup of a small household and is then made hostile; a restore either
// refuses it with a message a person can act on and leaves the database file
// byte for byte as it was, or brings back exactly the backup's rows and
// nothing else it carried.
namespace {

QString s(const char* text) {
    return QString::fromUtf8(text);
}

// Runs statements on a file through a connection of SQLite's own (no WAL
// switch, no foreign keys), as another program would write it.
void raw_exec(const QString& path, const QString& sql) {
    // `sqlite3_exec` runs all the statements in the text and stops at the first error. A failed
    // check here leaves only this helper, which is why `hostile_backups()` asks
    // `currentTestFailed()` once its fixture is built.
    sqlite3* db = nullptr;
    QVERIFY(sqlite3_open(QFile::encodeName(path).constData(), &db) == SQLITE_OK);
    char* error = nullptr;
    const int rc = sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &error);
    // Copied before the buffer is freed. The result is checked only after the close, so a failed
    // statement does not leave the file open.
    const QString message = error ? QString::fromUtf8(error) : QString();
    sqlite3_free(error);
    sqlite3_close(db);
    QVERIFY2(rc == SQLITE_OK, qPrintable(message));
}

// Gives an empty array when the file cannot be opened, the same as for an empty file.
QByteArray bytes_of(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The change counts' triggers by name, each with its text as the program makes it.
QHash<QString, QString> counting_triggers() {
    // One entry for each pairing of table and event. The names tell the program's triggers from
    // foreign ones, and the texts show whether a trigger with a known name still does what it
    // should.
    QHash<QString, QString> triggers;
    for (const QString& table : COUNTED_TABLES) {
        for (const QString& event : CHANGE_COUNT_EVENTS)
            triggers.insert(change_count_trigger_name(table, event), change_count_trigger_sql(table, event));
    }
    return triggers;
}

// The schema objects a file holds that the program does not make.
QStringList foreign_objects() {
    // Objects whose names start with sqlite_ are left out because SQLite makes them itself, such
    // as sqlite_sequence for AUTOINCREMENT.
    QStringList names;
    const Records objects = tvx_test::query(s("SELECT type, name FROM sqlite_master WHERE name NOT LIKE 'sqlite_%'"));
    for (const Record& object : objects) {
        const QString type = object.value(QStringLiteral("type")).toString();
        const QString name = object.value(QStringLiteral("name")).toString();
        // Type and name must match together, so a view called `people` would still be foreign.
        // Triggers are matched here by name alone; `hostile_backups()` compares their text
        // separately.
        const bool ours = (type == QLatin1String("table") && ALL_TABLES.contains(name)) ||
                          (type == QLatin1String("index") && OWN_INDEXES.contains(name)) ||
                          (type == QLatin1String("table") && name == QLatin1String("change_counts")) ||
                          (type == QLatin1String("trigger") && counting_triggers().contains(name));
        if (!ours)
            names.append(type + QLatin1Char(' ') + name);
    }
    return names;
}

// The page size a database file's header gives.
int header_page_size(const QString& path) {
    // The SQLite header keeps the page size in bytes 16 and 17, high byte first: 0x10 0x00 is 16 *
    // 256 = 4096. As 65536 does not fit in two bytes, it is stored as 1. The casts to uchar keep
    // bytes above 127 from turning negative. The file must have at least 18 bytes.
    const QByteArray header = bytes_of(path).left(18);
    const int value = (uchar(header.at(16)) << 8) | uchar(header.at(17));
    return value == 1 ? 65536 : value;
}

} // namespace

// The temporary folder lives as long as the test object, so files of earlier rows are still there
// when the next row starts. Each fixture therefore removes its old file before making a new one.
class TestBackupRestore : public QObject {
    Q_OBJECT

    QTemporaryDir m_files;
    QString m_base;                 // a true backup of the household
    QList<Records> m_base_snapshot; // every row and the schema it holds

    QString fixture(const QString& name) const { return m_files.filePath(name); }

    // The live file once every kept connection is closed (its log folded in).
    QByteArray live_bytes() {
        // Rows that are still in the log would be missing from the bytes of the main file, so two
        // readings can be compared only after this.
        close_all_connections();
        return bytes_of(tvx_test::database_path());
    }

private Q_SLOTS:
    void initTestCase() {
        tvx_test::init_test_environment();
        QVERIFY(m_files.isValid());
    }

    // Runs before each row as well as each test, so every restore starts from the same live data
    // and a newly written base backup.
    void init() {
        tvx_test::reset_database();
        // The ids are kept because the schedule below refers to this person, peptide and vial.
        const qint64 ana = add_person(s("Ana")).value(QStringLiteral("id")).toLongLong();
        add_person(s("Ben"));
        const qint64 peptide = tvx_test::peptide_id(s("BPC-157"));
        Connection conn;
        const qint64 vial =
            conn.insert(s("INSERT INTO fridge_vials (peptide_id, original_strength_mg, remaining_mg, bac_ml, "
                          "mixed_date) VALUES (?, 10, 10, 2, '2026-03-01')"),
                        {peptide});
        const qint64 schedule = tvx_test::add_test_schedule({{QStringLiteral("person_id"), ana},
                                                             {QStringLiteral("peptide_id"), peptide},
                                                             {QStringLiteral("fridge_vial_id"), vial}});
        // Adds a dose taken to the household, so the backup has more than plain master data to
        // bring back.
        mark_schedule_taken(schedule, s("2026-03-06"), s("Taken"), s("8:00 AM"));
        set_app_setting(s("primary_user"), s("Ana"));
        m_base = fixture(s("base.db"));
        // The file from the previous run has the same name and has to go before the new backup is
        // written.
        QFile::remove(m_base);
        write_backup(m_base);
        // Must come after the backup and before the next person is added, so that it describes
        // exactly what the backup holds.
        m_base_snapshot = tvx_test::snapshot();
        // The live data moves on after the backup, so a restore shows.
        add_person(s("After Backup"));
    }

    // `kind` selects the branch that alters the file and also names the file. `refusal` is a part
    // of the expected message, not the whole of it.
    void hostile_backups_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("refusal"); // empty: restored
        QTest::newRow("triggers") << s("triggers") << QString();
        QTest::newRow("a counting trigger of its own") << s("counting trigger") << QString();
        QTest::newRow("view") << s("view") << QString();
        QTest::newRow("extra table") << s("extra table") << QString();
        QTest::newRow("index on our table") << s("index") << QString();
        QTest::newRow("page size 1024") << s("page 1024") << QString();
        QTest::newRow("page size 65536") << s("page 65536") << QString();
        QTest::newRow("WAL with its log") << s("wal") << QString();
        QTest::newRow("required tables only") << s("required tables") << QString();
        QTest::newRow("bare required tables") << s("bare tables") << s("could not be brought up to date");
        QTest::newRow("newer version") << s("newer") << s("This backup was made by a newer version of Tressvane.");
        QTest::newRow("symlink") << s("symlink") << s("is a link to another file");
        QTest::newRow("empty file") << s("empty") << s("it is not a SQLite database");
        QTest::newRow("damaged") << s("damaged") << s("This backup is damaged");
        QTest::newRow("dangling rows") << s("dangling") << s("rows do not fit together");
        QTest::newRow("live file itself") << s("live") << s("This is the database Tressvane is using now");
    }
    void hostile_backups() {
        QFETCH(QString, kind);
        QFETCH(QString, refusal);
        QString backup = fixture(kind + s(".db"));
        // `QFile::copy` does not overwrite an existing file, and a log left from an earlier run
        // would be taken as belonging to the new copy.
        for (const QString& suffix : {QString(), s("-wal"), s("-shm")})
            QFile::remove(backup + suffix);
        QFile::copy(m_base, backup);
        // What a restored file must hold: the base's rows, unless the fixture adds some.
        QList<Records> expected = m_base_snapshot;
        // Each trigger answers one of the writes at the end of this test: a dose log would empty
        // `people`, a new person would be refused, and a change to a peptide would rename it. They
        // could also fire while rows are being copied, if they were in place by then.
        if (kind == QLatin1String("triggers")) {
            raw_exec(backup, s("CREATE TRIGGER wipe AFTER INSERT ON dose_logs BEGIN DELETE FROM people; END;"
                               "CREATE TRIGGER refuse BEFORE INSERT ON people BEGIN SELECT RAISE(FAIL, 'no'); END;"
                               "CREATE TRIGGER rename AFTER UPDATE ON peptides BEGIN UPDATE peptides SET name = "
                               "'pwned' || id; END;"));
        } else if (kind == QLatin1String("counting trigger")) {
            // Named as the program's own, doing something else.
            raw_exec(backup, s("DROP TRIGGER change_counts_schedules_update;"
                               "CREATE TRIGGER change_counts_schedules_update AFTER UPDATE ON schedules "
                               "BEGIN DELETE FROM people; END;"));
        } else if (kind == QLatin1String("view")) {
            raw_exec(backup, s("CREATE VIEW everyone AS SELECT * FROM people"));
        } else if (kind == QLatin1String("extra table")) {
            raw_exec(backup, s("CREATE TABLE stash (secret TEXT); INSERT INTO stash VALUES ('x')"));
        } else if (kind == QLatin1String("index")) {
            raw_exec(backup, s("CREATE INDEX people_by_name ON people(name)"));
        } else if (kind.startsWith(QLatin1String("page"))) {
            // `VACUUM INTO` needs a target that does not exist or is empty. It writes the new file
            // with the page size set just before, and `mid(5)` takes that number from the kind:
            // "page 1024" gives 1024.
            QFile::remove(backup);
            raw_exec(m_base, QStringLiteral("PRAGMA page_size = %1; VACUUM INTO '%2';").arg(kind.mid(5), backup));
            // SQLite ignores a page size it cannot use without reporting an error, so the header
            // is read to make sure the fixture is what its name says.
            QCOMPARE(header_page_size(backup), kind.mid(5).toInt());
        } else if (kind == QLatin1String("wal")) {
            // Committed rows still in the log beside the file, as a copy taken
            // while the program ran would have them.
            const QString writer_copy = fixture(s("writer.db"));
            for (const QString& suffix : {QString(), s("-wal"), s("-shm")})
                QFile::remove(writer_copy + suffix);
            QFile::copy(m_base, writer_copy);
            // This connection has to stay open until both files are copied. Closing the last
            // connection would move the log into the main file and delete it, and the case would
            // be lost. Automatic checkpoints are off for the same reason.
            sqlite3* db = nullptr;
            QVERIFY(sqlite3_open(QFile::encodeName(writer_copy).constData(), &db) == SQLITE_OK);
            QVERIFY(sqlite3_exec(db,
                                 "PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0; "
                                 "INSERT INTO people (name) VALUES ('Only In The Log');",
                                 nullptr, nullptr, nullptr) == SQLITE_OK);
            QFile::remove(backup);
            QVERIFY(QFile::copy(writer_copy, backup));
            QVERIFY(QFile::copy(writer_copy + s("-wal"), backup + s("-wal")));
            // Confirms that the row really is in the log; with an empty log the test would prove
            // nothing.
            QVERIFY(QFileInfo(backup + s("-wal")).size() > 0);
            sqlite3_close(db);
            // The base snapshot lacks the added person, so the full comparison is skipped and that
            // person is looked up by name instead.
            expected = {};
        } else if (kind == QLatin1String("required tables")) {
            // The first shape of the four tables every version had, with a row each.
            QFile::remove(backup);
            // The schedule and the dose log point to peptide 18 although the new peptide first
            // gets id 1. That is accepted because this connection does not enforce foreign keys,
            // and the update after it moves the peptide to 18.
            raw_exec(backup,
                     s("CREATE TABLE people (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL UNIQUE, "
                       "created_at TEXT DEFAULT CURRENT_TIMESTAMP);"
                       "CREATE TABLE peptides (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL UNIQUE, "
                       "category TEXT, notes TEXT, created_at TEXT DEFAULT CURRENT_TIMESTAMP);"
                       "CREATE TABLE schedules (id INTEGER PRIMARY KEY AUTOINCREMENT, person_id INTEGER NOT NULL "
                       "REFERENCES people(id) ON DELETE CASCADE, peptide_id INTEGER NOT NULL REFERENCES peptides(id) "
                       "ON DELETE CASCADE, fridge_vial_id INTEGER, dose_amount REAL DEFAULT 0, dose_unit TEXT "
                       "DEFAULT 'mcg', frequency_days INTEGER DEFAULT 7, next_dose_date TEXT, dose_time TEXT, "
                       "cycle_on_weeks INTEGER DEFAULT 0, washout_weeks INTEGER DEFAULT 0, cycle_start_date TEXT, "
                       "is_active INTEGER DEFAULT 1, notes TEXT, created_at TEXT DEFAULT CURRENT_TIMESTAMP);"
                       "CREATE TABLE dose_logs (id INTEGER PRIMARY KEY AUTOINCREMENT, person_id INTEGER NOT NULL "
                       "REFERENCES people(id) ON DELETE CASCADE, fridge_vial_id INTEGER, peptide_id INTEGER NOT "
                       "NULL REFERENCES peptides(id) ON DELETE CASCADE, dose_amount REAL NOT NULL DEFAULT 0, "
                       "dose_unit TEXT NOT NULL DEFAULT 'mcg', units_drawn REAL DEFAULT 0, dose_date TEXT NOT NULL, "
                       "notes TEXT, created_at TEXT DEFAULT CURRENT_TIMESTAMP);"
                       "INSERT INTO people (name) VALUES ('Old Timer');"
                       "INSERT INTO peptides (name, category) VALUES ('Oldtide', 'Repair');"
                       "INSERT INTO schedules (person_id, peptide_id, dose_amount, next_dose_date) VALUES "
                       "(1, 18, 100, '2026-03-06');"
                       "INSERT INTO dose_logs (person_id, peptide_id, dose_amount, dose_date) VALUES "
                       "(1, 18, 100, '2026-03-05');"));
            // Ids line up with the seventeen default compounds the start-up adds.
            raw_exec(backup, s("UPDATE peptides SET id = 18; UPDATE sqlite_sequence SET seq = 18 WHERE name = "
                               "'peptides'"));
            // No snapshot exists for rows written by hand, so they are checked one by one further
            // down.
            expected = {};
        } else if (kind == QLatin1String("bare tables")) {
            // All four table names are there but nearly every column is missing, so finding the
            // tables is not enough to accept the file.
            QFile::remove(backup);
            raw_exec(backup, s("CREATE TABLE people (id INTEGER PRIMARY KEY, name TEXT);"
                               "CREATE TABLE peptides (id INTEGER PRIMARY KEY);"
                               "CREATE TABLE schedules (id INTEGER PRIMARY KEY);"
                               "CREATE TABLE dose_logs (id INTEGER PRIMARY KEY);"
                               "INSERT INTO people (name) VALUES ('Bare');"));
        } else if (kind == QLatin1String("newer")) {
            raw_exec(backup, s("PRAGMA user_version = 99"));
        } else if (kind == QLatin1String("symlink")) {
            // The link leads to a good backup, so the refusal can only be about the link itself.
            // The copy has to go first because the link takes its name.
            QFile::remove(backup);
            QVERIFY(QFile::link(m_base, backup));
        } else if (kind == QLatin1String("empty")) {
            QFile empty(backup);
            QVERIFY(empty.open(QIODevice::WriteOnly | QIODevice::Truncate));
        } else if (kind == QLatin1String("damaged")) {
            // The header survives; a page in the middle is overwritten.
            QByteArray data = bytes_of(backup);
            // Makes sure the overwritten page lies inside the file with more pages after it.
            QVERIFY(data.size() > 4096 * 4);
            // Covers bytes 8292 to 12287, the third page of 4096 bytes without its first 100. The
            // first page stays intact, so the file still looks like a SQLite database and the
            // damage shows only when its content is checked.
            for (int i = 4096 * 2 + 100; i < 4096 * 3; ++i)
                data[i] = char(0x5a);
            QFile file(backup);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(data);
        } else if (kind == QLatin1String("dangling")) {
            // There is no person 999. The row can be stored because the raw connection does not
            // enforce foreign keys.
            raw_exec(backup, s("INSERT INTO dose_logs (person_id, peptide_id, dose_amount, dose_date) VALUES "
                               "(999, 1, 1, '2026-03-07')"));
        } else if (kind == QLatin1String("live")) {
            // Points the restore at the database in use; the copy made above is not used in this
            // row.
            backup = tvx_test::database_path();
        }
        // Failed checks inside `raw_exec()` do not stop this function, and restoring a half-made
        // fixture would give misleading results.
        if (QTest::currentTestFailed())
            return;

        // Also closes the kept connections, so the restore that follows does not meet one of the
        // program's own.
        const QByteArray before = live_bytes();
        const QString safety = fixture(s("safety.db"));
        // All rows use the same name for the safety copy, so an old one must not pass for the copy
        // this restore makes.
        QFile::remove(safety);
        QString error;
        // Any exception becomes text, so an expected refusal and an unexpected error both go
        // through the checks below.
        try {
            restore_backup(backup, safety);
        } catch (const std::exception& e) {
            error = QString::fromUtf8(e.what());
        }
        // Nothing of a restore's working files stays beside the database.
        const QStringList beside = QFileInfo(tvx_test::database_path())
                                       .absoluteDir()
                                       .entryList({s(".tressvane-restore-*")}, QDir::Dirs | QDir::Hidden);
        QVERIFY2(beside.isEmpty(), qPrintable(beside.join(QLatin1Char(' '))));

        // A refusal must leave the file byte for byte as it was, still able to start, with Ana,
        // Ben and the person added after the backup: three people.
        if (!refusal.isEmpty()) {
            QVERIFY2(error.contains(refusal), qPrintable(error));
            QCOMPARE(live_bytes(), before);
            initialize_database(); // the program still starts
            QCOMPARE(get_people().size(), 3);
            return;
        }
        QVERIFY2(error.isEmpty(), qPrintable(error));
        // The copy of the data it replaced is the data it replaced.
        {
            // Opened in a block of its own, so the connection to the safety copy is gone before
            // the restored database is examined.
            Connection copy(safety);
            QVERIFY(copy.scalar(s("SELECT 1 FROM people WHERE name = 'After Backup'")).isValid());
        }
        QVERIFY(tvx_test::query(s("SELECT 1 FROM people WHERE name = 'After Backup'")).isEmpty());

        QCOMPARE(foreign_objects(), QStringList());
        {
            // The restored file counts changes with the program's own triggers.
            Connection conn;
            // The names alone would not show a trigger replaced by another with the same name, so
            // the stored text is compared too. A trigger with an unknown name finds an empty text
            // and fails.
            QVERIFY(change_counts_in_place(conn));
            for (const Record& trigger :
                 tvx_test::query(s("SELECT name, sql FROM sqlite_master WHERE type = 'trigger'")))
                QCOMPARE(trigger.value(QStringLiteral("sql")).toString(),
                         counting_triggers().value(trigger.value(QStringLiteral("name")).toString()));
        }
        // The restored file has pages of 4096 bytes whatever the backup used, as the 1024 and
        // 65536 rows show.
        QCOMPARE(tvx_test::scalar(s("PRAGMA page_size")).toInt(), 4096);
        QCOMPARE(tvx_test::scalar(s("PRAGMA integrity_check")).toString(), s("ok"));
        QCOMPARE(tvx_test::scalar(s("PRAGMA journal_mode")).toString(), s("wal"));
        // Empty for the rows whose content differs from the base backup; those have their own
        // checks next.
        if (!expected.isEmpty())
            QCOMPARE(tvx_test::snapshot(), expected);
        if (kind == QLatin1String("wal"))
            QVERIFY(!tvx_test::query(s("SELECT 1 FROM people WHERE name = 'Only In The Log'")).isEmpty());
        if (kind == QLatin1String("required tables")) {
            QCOMPARE(get_people().value(0).value(QStringLiteral("name")).toString(), s("Old Timer"));
            QCOMPARE(get_dose_logs().size(), 1);
            QCOMPARE(get_schedules(true).size(), 1);
        }

        // The program's own writes after the restore run no code of the backup's.
        const qint64 person = get_people().value(0).value(QStringLiteral("id")).toLongLong();
        // Counted before the dose log is added. If the trigger that empties `people` had survived,
        // the number would drop.
        const int people = int(get_people().size());
        add_dose_log({{QStringLiteral("person_id"), person},
                      {QStringLiteral("peptide_id"), tvx_test::peptide_id(s("BPC-157"))},
                      {QStringLiteral("dose_amount"), 100},
                      {QStringLiteral("dose_date"), s("2026-03-08")}});
        QCOMPARE(int(get_people().size()), people);
        // Would fail if the trigger that refuses new people had come along.
        QVERIFY(add_person(s("Newcomer")).value(QStringLiteral("id")).toLongLong() > 0);
        Connection conn;
        // Would set off the renaming trigger. The peptide must then still be found under its old
        // name, and no changed name may exist.
        conn.exec(s("UPDATE peptides SET notes = 'checked' WHERE name = 'BPC-157'"));
        QVERIFY(tvx_test::peptide_id(s("BPC-157")) > 0);
        QCOMPARE(tvx_test::query(s("SELECT 1 FROM peptides WHERE name LIKE 'pwned%'")).size(), 0);
        initialize_database(); // and the next start works
    }

    // The live file stays as it was when another program has it open: the
    // rename would leave that program writing into a file nobody reads.
    void another_program_holding_the_file_stops_the_swap() {
        // SQLite takes its locks when a statement runs, not when the file is opened, so the count
        // makes this connection really use the database.
        Connection other(tvx_test::database_path());
        (void)other.scalar(s("SELECT COUNT(*) FROM people"));
        const int old_timeout = busy_timeout_ms();
        // Keeps the wait for the busy file short. The setting is shared, so it is put back before
        // the first check: a failed check returns at once and would leave 200 ms to the tests
        // after it.
        set_busy_timeout_ms(200);
        QString error;
        try {
            restore_backup(m_base, fixture(s("safety2.db")));
        } catch (const std::exception& e) {
            error = QString::fromUtf8(e.what());
        }
        set_busy_timeout_ms(old_timeout);
        QVERIFY2(error.contains(s("Another program is using the database")), qPrintable(error));
        // The person added after the backup is still there, so the live data was not replaced.
        QCOMPARE(tvx_test::query(s("SELECT name FROM people WHERE name = 'After Backup'")).size(), 1);
    }

    void restorable_backups_lists_the_good_ones_newest_first() {
        // A folder of its own keeps the other fixtures out of the listing.
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString older = folder.filePath(s("tressvane_backup_20260101_080000.db"));
        const QString newer = folder.filePath(s("tressvane_backup_20260102_080000_auto.db"));
        const QString junk = folder.filePath(s("tressvane_backup_20260103_080000.db"));
        QVERIFY(QFile::copy(m_base, older));
        QVERIFY(QFile::copy(m_base, newer));
        QFile bad(junk);
        QVERIFY(bad.open(QIODevice::WriteOnly));
        bad.write("not a database at all");
        // Closed here so that the text is on disk before the file is opened again to set its time.
        bad.close();
        // Modification times apart by days, as backups of three days would be.
        const QList<QPair<QString, int>> days = {{older, 1}, {newer, 2}, {junk, 3}};
        for (const auto& [path, day] : days) {
            QFile file(path);
            // Opened for reading and writing, which allows the time to be set without emptying the
            // file.
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.setFileTime(QDateTime(QDate(2026, 1, day), QTime(8, 0)), QFileDevice::FileModificationTime));
        }
        const QList<BackupFile> found = restorable_backups(folder.path());
        QCOMPARE(found.size(), 2);
        QCOMPARE(found.at(0).path, newer);
        QCOMPARE(found.at(1).path, older);
        QCOMPARE(found.at(0).size, QFileInfo(newer).size());
        // The second argument limits the length of the list: two files qualify and one is
        // returned.
        QCOMPARE(restorable_backups(folder.path(), 1).size(), 1);
    }
};

QTEST_MAIN(TestBackupRestore)
#include "test_backup_restore.moc"
