#include "support/test_support.h"

#include "crash/crash_protocol.h"

#include <sqlite3.h>

#include <QDir>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QSet>
#include <QThread>
#include <QtTest>

using namespace db;

namespace {

QString s(const char* text) {
    return QString::fromUtf8(text);
}

constexpr double VIAL_MG = 1000000.0; // never runs empty: every draw shows
constexpr int RUNS = 12;

// The note a log of the tag carries: mark_schedule_taken adds its slot.
QString note_of(const QString& tag) {
    if (tag.startsWith(QLatin1Char('A')))
        return tag + s(" — 8:00 AM");
    if (tag.startsWith(QLatin1Char('P')))
        return tag + s(" — 8:00 PM");
    return tag;
}

// Complete lines only: a line cut by the kill acknowledges nothing.
QStringList acknowledged(const QByteArray& output) {
    QStringList lines = QString::fromUtf8(output).split(QLatin1Char('\n'));
    lines.removeLast();
    return lines;
}

// The result of integrity_check on a file, read without changing it.
QString integrity_of(const QString& path) {
    sqlite3* db = nullptr;
    QString result;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW)
            result = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
        else
            result = QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_finalize(statement);
    } else {
        result = QStringLiteral("cannot open");
    }
    sqlite3_close(db);
    return result;
}

// Every file with a backup's name in the folder is a whole database.
void check_backup_names(const QString& folder) {
    for (const QString& name : QDir(folder).entryList({QStringLiteral("*.db")}, QDir::Files))
        QVERIFY2(integrity_of(QDir(folder).filePath(name)) == QLatin1String("ok"), qPrintable(name));
}

QStringList people_names() {
    QStringList names;
    for (const Record& person : tvx_test::query(s("SELECT name FROM people ORDER BY name")))
        names.append(person.value(QStringLiteral("name")).toString());
    return names;
}

// Starts the driver with these arguments, kills it after a random while and
// returns the lines it acknowledged.
QStringList run_and_kill(const QStringList& arguments, QRandomGenerator& rng, int run) {
    // A restore replaces the file only while no other program has it open.
    close_all_connections();
    QProcess driver;
    driver.setProcessChannelMode(QProcess::SeparateChannels);
    driver.start(QStringLiteral(TVX_CRASH_DRIVER), arguments);
    if (!driver.waitForStarted())
        return {QStringLiteral("not started")};
    QThread::msleep(rng.bounded(run % 4 == 0 ? 5 : 60, 450));
    if (driver.state() != QProcess::Running) {
        qWarning("%s", driver.readAllStandardError().constData());
        return {QStringLiteral("ended before the kill")};
    }
    driver.kill(); // SIGKILL
    driver.waitForFinished(10000);
    return acknowledged(driver.readAllStandardOutput());
}

} // namespace

// The store under SIGKILL at random moments: a driver process writes doses and
// marks slots in a loop, the test kills it, then checks the file.
class TestCrashConsistency : public QObject {
    Q_OBJECT

    qint64 m_person = 0;
    qint64 m_peptide = 0;
    qint64 m_vial = 0;
    qint64 m_schedule = 0;

    void check_file(const QSet<QString>& acked, int runs_done) {
        QCOMPARE(tvx_test::scalar(s("PRAGMA integrity_check")).toString(), s("ok"));
        QCOMPARE(tvx_test::scalar(s("PRAGMA foreign_key_check")), QVariant());

        // Every acknowledged operation is there, once; beyond them at most the
        // one call in flight at each kill.
        const Records logs = tvx_test::query(s("SELECT notes, fridge_vial_id, schedule_id, dose_date FROM dose_logs"));
        QHash<QString, int> by_note;
        for (const Record& log : logs)
            ++by_note[log.value(QStringLiteral("notes")).toString()];
        for (const QString& tag : acked)
            QVERIFY2(by_note.value(note_of(tag)) == 1, qPrintable(tag));
        for (auto it = by_note.cbegin(); it != by_note.cend(); ++it)
            QVERIFY2(it.value() == 1, qPrintable(it.key()));
        QVERIFY2(logs.size() <= acked.size() + runs_done,
                 qPrintable(QStringLiteral("%1 logs, %2 acknowledged").arg(logs.size()).arg(acked.size())));

        // No log without its draw and no draw without its log: each log took 1 mg.
        const double remaining =
            tvx_test::scalar(s("SELECT remaining_mg FROM fridge_vials WHERE id = ?"), {m_vial}).toDouble();
        QCOMPARE(remaining, VIAL_MG - double(logs.size()));

        // The schedule moved with its logs: the day after the last evening slot
        // logged, and one site step per slot logged.
        const Record schedule =
            tvx_test::query(s("SELECT next_dose_date, injection_site_index FROM schedules WHERE id = ?"), {m_schedule})
                .value(0);
        const QVariant last_evening = tvx_test::scalar(
            s("SELECT MAX(dose_date) FROM dose_logs WHERE schedule_id = ? AND schedule_dose_time = '20:00'"),
            {m_schedule});
        const QString expected_next = last_evening.isNull()
                                          ? tvx_crash::date_of(0, 0).toString(Qt::ISODate)
                                          : _parse_iso_date(last_evening).addDays(1).toString(Qt::ISODate);
        QCOMPARE(schedule.value(QStringLiteral("next_dose_date")).toString(), expected_next);
        const int slot_logs =
            tvx_test::scalar(s("SELECT COUNT(*) FROM dose_logs WHERE schedule_id = ?"), {m_schedule}).toInt();
        QCOMPARE(schedule.value(QStringLiteral("injection_site_index")).toInt(), slot_logs % 2);

        // The next start succeeds and the board reads.
        initialize_database();
        (void)get_home_board_items_for_date(tvx_crash::date_of(0, 0).toString(Qt::ISODate));
    }

private Q_SLOTS:
    void initTestCase() { tvx_test::init_test_environment(); }

    void init() {
        tvx_test::reset_database();
        m_person = add_person(QStringLiteral("Ana")).value(QStringLiteral("id")).toLongLong();
        Connection conn;
        m_peptide = conn.insert(s("INSERT INTO peptides (name, category) VALUES ('Crashtide', 'Repair')"));
        m_vial = conn.insert(s("INSERT INTO fridge_vials (peptide_id, original_strength_mg, remaining_mg, bac_ml, "
                               "mixed_date) VALUES (?, ?, ?, 2, '2029-12-01')"),
                             {m_peptide, VIAL_MG, VIAL_MG});
        m_schedule = add_schedule({{QStringLiteral("person_id"), m_person},
                                   {QStringLiteral("peptide_id"), m_peptide},
                                   {QStringLiteral("fridge_vial_id"), m_vial},
                                   {QStringLiteral("dose_amount"), 1},
                                   {QStringLiteral("dose_unit"), s("mg")},
                                   {QStringLiteral("frequency_days"), 1},
                                   {QStringLiteral("dose_time"), s("8:00 AM, 8:00 PM")},
                                   {QStringLiteral("injection_sites"), s("Left, Right")},
                                   {QStringLiteral("next_dose_date"), tvx_crash::date_of(0, 0).toString(Qt::ISODate)}});
    }

    // Killed while it restores a backup over and over: the file is always
    // whole and holds the data before a restore or the backup's (with at most
    // the one person added after it), and the next start works.
    void killed_during_a_restore() {
        QTemporaryDir files;
        QVERIFY(files.isValid());
        const QString backup = files.filePath(s("backup.db"));
        write_backup(backup);
        {
            Connection conn(backup);
            conn.exec(s("INSERT INTO people (name) VALUES ('From Backup')"));
        }
        const QStringList restored = {s("Ana"), s("From Backup")};
        QRandomGenerator rng(2727);
        QStringList before = people_names();
        int restores = 0;
        for (int run = 0; run < RUNS; ++run) {
            const QStringList lines = run_and_kill({s("restore"), backup, files.path()}, rng, run);
            QVERIFY2(!lines.contains(s("not started")) && !lines.contains(s("ended before the kill")),
                     qPrintable(lines.join(QLatin1Char(' '))));
            for (const QString& line : lines)
                restores += line.startsWith(QLatin1String("restored")) ? 1 : 0;
            QCOMPARE(integrity_of(tvx_test::database_path()), s("ok"));
            QCOMPARE(tvx_test::scalar(s("PRAGMA foreign_key_check")), QVariant());
            const QStringList now = people_names();
            QStringList extra = now;
            for (const QString& name : restored)
                extra.removeOne(name);
            const bool is_backup =
                extra.size() + restored.size() == now.size() &&
                (extra.isEmpty() || (extra.size() == 1 && extra.first().startsWith(s("Generation"))));
            QVERIFY2(now == before || is_backup, qPrintable(now.join(QLatin1String(", "))));
            check_backup_names(files.path());
            initialize_database();
            QVERIFY(!get_people().isEmpty());
            before = people_names();
            if (QTest::currentTestFailed())
                return;
        }
        QVERIFY2(restores > 0, "no restore ever finished before a kill");
    }

    // Killed while it writes automatic backups: no half-written backup ever
    // carries a .db name, and every acknowledged dose is in the file.
    void killed_during_an_automatic_backup() {
        QTemporaryDir files;
        QVERIFY(files.isValid());
        QRandomGenerator rng(3131);
        int acked = 0;
        for (int run = 0; run < RUNS / 2; ++run) {
            const QStringList lines = run_and_kill(
                {s("backup"), files.path(), QString::number(m_person), QString::number(m_peptide)}, rng, run);
            QVERIFY2(!lines.contains(s("not started")) && !lines.contains(s("ended before the kill")),
                     qPrintable(lines.join(QLatin1Char(' '))));
            acked += int(lines.size());
            QCOMPARE(integrity_of(tvx_test::database_path()), s("ok"));
            for (const QString& tag : lines)
                QVERIFY2(tvx_test::scalar(s("SELECT COUNT(*) FROM dose_logs WHERE notes = ?"), {tag}).toInt() >= 1,
                         qPrintable(tag));
            check_backup_names(files.path());
            initialize_database();
            if (QTest::currentTestFailed())
                return;
        }
        QVERIFY2(acked > 0, "no backup was ever finished before a kill");
    }

    void killed_at_random_moments() {
        QRandomGenerator rng(1919);
        QSet<QString> acked;
        int runs_with_acks = 0;
        for (int run = 0; run < RUNS; ++run) {
            QProcess driver;
            driver.setProcessChannelMode(QProcess::SeparateChannels);
            driver.start(QStringLiteral(TVX_CRASH_DRIVER),
                         {QString::number(run), QString::number(m_person), QString::number(m_peptide),
                          QString::number(m_vial), QString::number(m_schedule)});
            QVERIFY(driver.waitForStarted());
            // Mostly inside the loop, now and then while it still opens the file.
            QThread::msleep(rng.bounded(run % 4 == 0 ? 5 : 80, 450));
            QVERIFY2(driver.state() == QProcess::Running, driver.readAllStandardError().constData());
            driver.kill(); // SIGKILL
            QVERIFY(driver.waitForFinished(10000));
            QCOMPARE(driver.exitStatus(), QProcess::CrashExit);
            const QStringList lines = acknowledged(driver.readAllStandardOutput());
            runs_with_acks += lines.isEmpty() ? 0 : 1;
            for (const QString& line : lines)
                acked.insert(line);
            check_file(acked, run + 1);
            if (QTest::currentTestFailed()) {
                qWarning("run %d of %d failed", run + 1, RUNS);
                return;
            }
        }
        qInfo("%d runs, %d of them killed inside the loop, %d operations acknowledged", RUNS, runs_with_acks,
              int(acked.size()));
        // The kills did land inside the loop, not only around it.
        QVERIFY2(runs_with_acks >= RUNS / 2, qPrintable(QString::number(runs_with_acks)));
        QVERIFY2(acked.size() >= 50, qPrintable(QString::number(acked.size())));
    }
};

QTEST_MAIN(TestCrashConsistency)
#include "test_crash_consistency.moc"
