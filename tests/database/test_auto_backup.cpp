/*
 * Checks automatic backups end to end: reading the moment out of a file name, loading the two
 * settings, deciding whether a backup is due, pruning, and writing. Tests with a matching `_data`
 * slot run once per row, and `init()` gives every run a fresh database and no backup folder, so a
 * test plants just the files it needs through `put()`. Expectations are then set against the
 * sorted folder listing. Dates come from the file names and a fixed `TODAY`, which keeps the
 * results independent of the day the tests run. A forced database failure is shared state that has
 * to be cleared between runs.
 */
#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtTest>

using namespace db;

namespace {

// Passed in wherever the code under test needs the current day, so file names with fixed dates
// stay today's or yesterday's however late the tests run.
const QDate TODAY(2026, 3, 15);

QString in_folder(const QString& name) {
    return QDir(backup_folder()).filePath(name);
}

// A file in the backup folder; its modification time runs against the names'
// order when `age_days` is given, so nothing can pass by sorting on it.
void put(const QString& name, int size = 16, int age_days = 0) {
    // `init()` removes the folder, so the first file of a test has to create it again; for later
    // files this changes nothing.
    QDir().mkpath(backup_folder());
    QFile file(in_folder(name));
    // A failed QVERIFY returns from this helper only. The calling test runs on, though it is
    // already marked as failed.
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(size, 'x'));
    file.setFileTime(QDateTime::currentDateTime().addDays(-age_days), QFileDevice::FileModificationTime);
}

// Sorted so that it can be compared directly with `sorted()` lists. A missing folder gives an
// empty list, the same as an empty one.
QStringList folder_files() {
    QStringList names = QDir(backup_folder()).entryList(QDir::Files | QDir::NoDotAndDotDot);
    names.sort();
    return names;
}

// Works on its own copy, so the row's list keeps the order in which it was written.
QStringList sorted(QStringList names) {
    names.sort();
    return names;
}

// The stamp is date and time as digits, so "20260314_235959" gives
// tressvane_backup_20260314_235959_auto.db. Fixed width makes the order of names the order of
// time.
QString auto_name(const QString& stamp) {
    return QStringLiteral("tressvane_backup_%1_auto.db").arg(stamp);
}

// Opens the given file itself instead of the live database, which shows that a backup can be read
// on its own and holds the rows.
int people_in(const QString& file) {
    Connection own(file);
    return own.scalar(QStringLiteral("SELECT COUNT(*) FROM people")).toInt();
}

} // namespace

class TestAutoBackup : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { tvx_test::init_test_environment(); }
    // Runs before every test and every data row, so nothing written by one row can be counted in
    // the next.
    void init() {
        tvx_test::reset_database();
        set_forced_failure(QString());
        // The path can hold a plain file, because one row of the failed write test puts one there.
        // `removeRecursively()` is for folders, so that case needs `QFile::remove()`.
        const QFileInfo folder(backup_folder());
        if (folder.isDir())
            QDir(backup_folder()).removeRecursively();
        else
            QFile::remove(backup_folder());
    }
    // Runs even when a test stops early at a failed check, so a forced failure does not outlive
    // the test that set it.
    void cleanup() { set_forced_failure(QString()); }

    void names_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QDateTime>("time"); // invalid: not an automatic backup
        const QDateTime moment(QDate(2026, 3, 15), QTime(14, 25, 1));
        QTest::newRow("automatic") << "tressvane_backup_20260315_142501_auto.db" << moment;
        QTest::newRow("midnight") << "tressvane_backup_20260101_000000_auto.db"
                                  << QDateTime(QDate(2026, 1, 1), QTime(0, 0));
        QTest::newRow("manual") << "tressvane_backup_20260315_142501.db" << QDateTime();
        QTest::newRow("safety copy") << "tressvane_backup_20260315_142501_before_restore.db" << QDateTime();
        QTest::newRow("half written") << "tressvane_backup_20260315_142501_auto.db.partial" << QDateTime();
        // Has the right number of digits but month 13, so matching the shape of the name is not
        // enough: the date must exist as well.
        QTest::newRow("no such month") << "tressvane_backup_20261315_142501_auto.db" << QDateTime();
        // Seven digits in the date where eight are needed.
        QTest::newRow("short date") << "tressvane_backup_2026031_142501_auto.db" << QDateTime();
        QTest::newRow("other case") << "tressvane_backup_20260315_142501_AUTO.db" << QDateTime();
        QTest::newRow("prefixed") << "old_tressvane_backup_20260315_142501_auto.db" << QDateTime();
        QTest::newRow("copy of one") << "tressvane_backup_20260315_142501_auto (1).db" << QDateTime();
    }
    void names() {
        QFETCH(QString, name);
        QFETCH(QDateTime, time);
        QCOMPARE(auto_backup_time(name), time);
        // For names that are accepted, building a name from the time must give the same name back,
        // so reading and writing agree on the format down to the second.
        if (time.isValid())
            QCOMPARE(auto_backup_file_name(time), name);
    }

    void settings_data() {
        QTest::addColumn<QVariant>("enabled"); // stored text, or null for no row
        QTest::addColumn<QVariant>("keep");
        QTest::addColumn<bool>("reads_enabled");
        QTest::addColumn<int>("reads_keep");
        const QVariant none;
        QTest::newRow("nothing stored") << none << none << true << 7;
        QTest::newRow("off") << QVariant("0") << QVariant("3") << false << 3;
        QTest::newRow("on") << QVariant("1") << QVariant("12") << true << 12;
        QTest::newRow("blanks around") << QVariant(" 0 ") << QVariant(" 2 ") << false << 2;
        // Numbers below one are raised to 1, while text that is no number falls back to the
        // default of 7, as in the "many" row below.
        QTest::newRow("keep zero") << none << QVariant("0") << true << 1;
        QTest::newRow("keep negative") << none << QVariant("-4") << true << 1;
        QTest::newRow("keep no number") << none << QVariant("many") << true << 7;
        QTest::newRow("keep empty") << none << QVariant("") << true << 7;
    }
    void settings() {
        QFETCH(QVariant, enabled);
        QFETCH(QVariant, keep);
        QFETCH(bool, reads_enabled);
        QFETCH(int, reads_keep);
        // A null leaves the row out of the settings altogether, which is how the defaults for a
        // setting that was not stored get tested.
        if (!enabled.isNull())
            set_app_setting(AUTO_BACKUP_SETTING, enabled);
        if (!keep.isNull())
            set_app_setting(AUTO_BACKUP_KEEP_SETTING, keep);
        const AutoBackupSettings read = auto_backup_settings();
        QCOMPARE(read.enabled, reads_enabled);
        QCOMPARE(read.keep, reads_keep);

        // Written back as read, they read the same.
        set_auto_backup_enabled(read.enabled);
        // What gets stored is the value as understood, not the original text: "-4" was read as 1
        // and goes back as "1", and " 0 " for enabled goes back as "0".
        set_auto_backup_keep(read.keep);
        QCOMPARE(get_app_setting(AUTO_BACKUP_SETTING), reads_enabled ? QStringLiteral("1") : QStringLiteral("0"));
        QCOMPARE(get_app_setting(AUTO_BACKUP_KEEP_SETTING), QString::number(reads_keep));
    }

    // Backups are switched off first because the default is on. If a read error were taken for a
    // missing row, backups would silently come back on for someone who had turned them off.
    void unreadable_settings_are_an_error_not_a_default() {
        set_auto_backup_enabled(false);
        set_forced_failure(QStringLiteral("disk I/O error"));
        QVERIFY_THROWS_EXCEPTION(StoreError, auto_backup_settings());
    }

    void due_data() {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<bool>("due");
        // These two stamps lie just over five minutes apart on either side of midnight. What
        // counts is the calendar day, not the hours passed, so only the first one covers `TODAY`.
        const QString today_auto = auto_name(QStringLiteral("20260315_000501"));
        const QString yesterday_auto = auto_name(QStringLiteral("20260314_235959"));
        QTest::newRow("enabled, no backups yet") << true << QStringList() << true;
        QTest::newRow("disabled, no backups yet") << false << QStringList() << false;
        QTest::newRow("automatic backup of today") << true << QStringList{yesterday_auto, today_auto} << false;
        QTest::newRow("automatic backup of today, disabled") << false << QStringList{today_auto} << false;
        QTest::newRow("only yesterday's") << true << QStringList{yesterday_auto} << true;
        QTest::newRow("only a manual backup today")
            << true << QStringList{QStringLiteral("tressvane_backup_20260315_080000.db")} << true;
        QTest::newRow("only a safety copy today")
            << true << QStringList{QStringLiteral("tressvane_backup_20260315_080000_before_restore.db")} << true;
        QTest::newRow("today's only half written")
            << true << QStringList{today_auto + QStringLiteral(".partial")} << true;
        // A backup dated after today does not count as today's. Otherwise a clock that once ran
        // ahead would hold up backups until that date had gone by.
        QTest::newRow("tomorrow's (clock was ahead)")
            << true << QStringList{auto_name(QStringLiteral("20260316_090000"))} << true;
    }
    void due() {
        QFETCH(bool, enabled);
        QFETCH(QStringList, files);
        QFETCH(bool, due);
        set_auto_backup_enabled(enabled);
        // The files are created now, whatever date their names carry, so the answer has to come
        // from the names.
        for (const QString& name : files)
            put(name);
        QCOMPARE(auto_backup_due(auto_backup_settings(), TODAY), due);
    }

    void pruning_data() {
        QTest::addColumn<int>("keep");
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QStringList>("left");
        QStringList autos; // oldest first, ten days
        // The day is padded to two digits: 1 becomes "01", giving 20260301_120000. Without the
        // padding the name would not have the automatic form.
        for (int day = 1; day <= 10; ++day)
            autos.append(auto_name(QStringLiteral("202603%1_120000").arg(day, 2, 10, QLatin1Char('0'))));
        // None of these has the exact automatic name, so they must survive every pruning and must
        // not use up any of the places to keep.
        const QStringList others = {
            QStringLiteral("tressvane_backup_20260101_120000.db"),
            QStringLiteral("tressvane_backup_20260102_120000_before_restore.db"),
            QStringLiteral("tressvane_backup_20260103_120000_auto.db.partial"),
            QStringLiteral("tressvane_backup_20260104_120000_AUTO.db"),
            QStringLiteral("notes.txt"),
        };
        // `mid(3)` leaves out the three oldest of the ten, so 4 to 10 March remain.
        QTest::newRow("keep 7 of 10") << 7 << autos + others << autos.mid(3) + others;
        QTest::newRow("keep 1 of 10") << 1 << autos + others << autos.mid(9) + others;
        QTest::newRow("keep 3 of 2") << 3 << autos.mid(8) + others << autos.mid(8) + others;
        QTest::newRow("keep 2 of 2") << 2 << autos.mid(8) << autos.mid(8);
        // Zero is treated as one: of the three files for 8 to 10 March the last stays, so pruning
        // cannot remove the newest backup.
        QTest::newRow("keep 0 keeps one") << 0 << autos.mid(7) << autos.mid(9);
        QTest::newRow("only manual ones") << 1 << others << others;
        const QStringList same_day = {auto_name(QStringLiteral("20260310_080000")),
                                      auto_name(QStringLiteral("20260310_120000")),
                                      auto_name(QStringLiteral("20260310_235959"))};
        // The limit counts files, not days: of three backups on one day, the 08:00 one goes.
        QTest::newRow("several of one day") << 2 << same_day << same_day.mid(1);
        // The newest by name, across a change of year.
        const QStringList years = {auto_name(QStringLiteral("20251231_230000")),
                                   auto_name(QStringLiteral("20260101_010000"))};
        QTest::newRow("across new year") << 1 << years << years.mid(1);
    }
    void pruning() {
        QFETCH(int, keep);
        QFETCH(QStringList, files);
        QFETCH(QStringList, left);
        // The oldest names get the newest modification times.
        for (int i = 0; i < files.size(); ++i)
            put(files.at(i), 16, int(files.size()) - i);
        // The returned paths are checked against the folder in number and by name, so the list has
        // to match what was really deleted.
        const QStringList removed = prune_auto_backups(keep);
        QCOMPARE(folder_files(), sorted(left));
        QCOMPARE(removed.size(), files.size() - left.size());
        for (const QString& path : removed)
            QVERIFY2(!left.contains(QFileInfo(path).fileName()), qPrintable(path));
    }

    void last_backup_info() {
        QVERIFY(!last_auto_backup().exists());
        put(QStringLiteral("tressvane_backup_20260315_090000.db"), 10); // manual, newer than every automatic one
        QVERIFY(!last_auto_backup().exists());
        // Each file has a different size, so the size checked below also shows which file was
        // picked.
        put(auto_name(QStringLiteral("20260313_080000")), 100, 0);
        put(auto_name(QStringLiteral("20260314_071502")), 2048, 5); // older file, newer name
        put(auto_name(QStringLiteral("20260315_100000")) + QStringLiteral(".partial"), 50);
        const AutoBackupInfo last = last_auto_backup();
        QVERIFY(last.exists());
        QCOMPARE(last.path, QFileInfo(in_folder(auto_name(QStringLiteral("20260314_071502")))).absoluteFilePath());
        QCOMPARE(last.time, QDateTime(QDate(2026, 3, 14), QTime(7, 15, 2)));
        QCOMPARE(last.size, qint64(2048));
        QCOMPARE(auto_backups().size(), 2);
    }

    void write_then_prune() {
        add_person(QStringLiteral("Ann"));
        add_person(QStringLiteral("Bob"));
        // Five automatic backups from 10 to 14 March, more than the limit of three used below.
        for (int day = 10; day <= 14; ++day)
            put(auto_name(QStringLiteral("202603%1_120000").arg(day)));
        const QString manual = QStringLiteral("tressvane_backup_20260301_120000.db");
        put(manual);
        const QDateTime now(TODAY, QTime(8, 30, 5));
        // The new file counts towards the limit. With six automatic backups and a limit of 3,
        // those of 10, 11 and 12 March go, and 13, 14 and 15 March stay beside the manual one.
        const QString written = write_auto_backup(now, 3);

        const QString expected =
            QFileInfo(in_folder(QStringLiteral("tressvane_backup_20260315_083005_auto.db"))).absoluteFilePath();
        QCOMPARE(written, expected);
        QCOMPARE(people_in(written), 2);
        QCOMPARE(folder_files(),
                 sorted({manual, auto_name(QStringLiteral("20260313_120000")),
                         auto_name(QStringLiteral("20260314_120000")), QFileInfo(expected).fileName()}));
        QCOMPARE(last_auto_backup().path, expected);
        // Ties the parts together: the name just written is one that the due check recognises as
        // today's.
        QVERIFY(!auto_backup_due(auto_backup_settings(), TODAY));
    }

    void a_failed_write_leaves_nothing_and_prunes_nothing_data() {
        QTest::addColumn<QString>("cause");
        QTest::addColumn<QString>("message_start");
        QTest::newRow("backup folder is a file") << "folder is a file"
                                                 << "Could not create the folder";
        QTest::newRow("no database file") << "no database"
                                          << "The database file could not be found yet.";
    }
    void a_failed_write_leaves_nothing_and_prunes_nothing() {
        QFETCH(QString, cause);
        QFETCH(QString, message_start);
        const QString parent = QFileInfo(backup_folder()).absolutePath();
        QStringList before_autos;
        // A plain file sits where the folder should be, so the folder cannot be created.
        if (cause == QStringLiteral("folder is a file")) {
            QFile blocker(backup_folder());
            QVERIFY(blocker.open(QIODevice::WriteOnly));
        } else {
            // Three backups with a limit of 1 below: if pruning ran despite the failed write, two
            // of them would disappear.
            for (int day = 10; day <= 12; ++day)
                put(auto_name(QStringLiteral("202603%1_120000").arg(day)));
            before_autos = folder_files();
            tvx_test::reset_database(false);
        }
        // Taken after the fixture is set up, so the blocking file or the absent database is
        // already part of the picture and any difference comes from the write.
        const QStringList parent_before = QDir(parent).entryList(QDir::Files | QDir::NoDotAndDotDot);

        try {
            write_auto_backup(QDateTime(TODAY, QTime(9, 0)), 1);
            QFAIL("the backup was written");
        } catch (const StoreError& error) {
            QVERIFY2(error.message().startsWith(message_start), qPrintable(error.message()));
        }
        QCOMPARE(QDir(parent).entryList(QDir::Files | QDir::NoDotAndDotDot), parent_before);
        // In the row where a file blocks the path there is no folder to list.
        if (QFileInfo(backup_folder()).isDir())
            QCOMPARE(folder_files(), before_autos); // nothing new, nothing pruned
        for (const QString& name : QDir(parent).entryList(QDir::Files | QDir::NoDotAndDotDot))
            QVERIFY2(!name.contains(QStringLiteral("_auto.db")), qPrintable(name));
    }
};

// The moc output is included below because the Q_OBJECT class is defined in this source file and
// not in a header.
QTEST_MAIN(TestAutoBackup)
#include "test_auto_backup.moc"
