#include "support/test_support.h"

#include "single_instance.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

// Two processes on one database file: the second start hands over to the
// running copy and ends; a copy that was killed leaves nothing that blocks the next.
class TestSingleInstance : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    QString db_path(const QString& name) const { return m_dir.filePath(name); }

    static QProcess* start_program(const QString& db, QObject* parent) {
        auto* process = new QProcess(parent);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TVX_TEST_DB"), db);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        process->setProcessEnvironment(env);
        process->setProcessChannelMode(QProcess::MergedChannels);
        process->start(QStringLiteral(TVX_APP_EXECUTABLE), {});
        return process;
    }

private Q_SLOTS:
    void initTestCase() {
        tvx_test::init_test_environment();
        QVERIFY(m_dir.isValid());
    }

    void second_start_raises_the_running_copy_and_exits() {
        const QString db = db_path(QStringLiteral("shared.db"));
        tvx::SingleInstance running(db);
        QVERIFY(running.claim());
        QSignalSpy raised(&running, &tvx::SingleInstance::raise_requested);

        QProcess* second = start_program(db, this);
        QVERIFY(second->waitForStarted(5000));
        // The running copy answers from this event loop while the second waits.
        QTRY_COMPARE_WITH_TIMEOUT(second->state(), QProcess::NotRunning, 15000);
        QCOMPARE(second->exitStatus(), QProcess::NormalExit);
        QCOMPARE(second->exitCode(), 0);
        QTRY_COMPARE(raised.count(), 1);
        // It ended before opening the database: no file was created for it.
        QVERIFY(!QFile::exists(db));
    }

    void other_files_do_not_meet() {
        tvx::SingleInstance first(db_path(QStringLiteral("one.db")));
        tvx::SingleInstance second(db_path(QStringLiteral("two.db")));
        QVERIFY(first.claim());
        QVERIFY(second.claim());
        QVERIFY(first.server_name() != second.server_name());
    }

    void released_when_the_running_copy_ends() {
        const QString db = db_path(QStringLiteral("again.db"));
        {
            tvx::SingleInstance running(db);
            QVERIFY(running.claim());
        }
        tvx::SingleInstance next(db);
        QVERIFY(next.claim());
    }

    void a_killed_copy_does_not_block_the_next_start() {
        const QString db = db_path(QStringLiteral("crashed.db"));
        const tvx::SingleInstance probe(db);
        QProcess* crashed = start_program(db, this);
        QVERIFY(crashed->waitForStarted(5000));
        // Wait until it holds the lock and its socket is up, then kill it hard.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(probe.lock_file_path()), 15000);
        QTest::qWait(300);
        crashed->kill();
        QVERIFY(crashed->waitForFinished(5000));
        QVERIFY(QFile::exists(probe.lock_file_path())); // left behind, as after a crash

        tvx::SingleInstance next(db);
        QVERIFY(next.claim());
        QSignalSpy raised(&next, &tvx::SingleInstance::raise_requested);
        // The stale socket was replaced: a later start reaches this copy.
        QProcess* later = start_program(db, this);
        QTRY_COMPARE_WITH_TIMEOUT(later->state(), QProcess::NotRunning, 15000);
        QCOMPARE(later->exitCode(), 0);
        QTRY_COMPARE(raised.count(), 1);
    }
};

QTEST_MAIN(TestSingleInstance)
#include "test_single_instance.moc"
