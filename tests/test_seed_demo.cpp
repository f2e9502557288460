/*
 * Runs the seeding program as a child process, once per table row, and checks its exit code, its
 * output and whether a database file appeared. The path reaches the child through TVX_TEST_DB, so
 * the test itself never opens a database.
 */
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

// The demo filler's command line: asking for help or mistyping an option
// must never fill a database, and only a plain run seeds one.
class TestSeedDemo : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void command_line_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exit_code");
        QTest::addColumn<QString>("output");
        QTest::addColumn<bool>("seeds");
        QTest::newRow("--help") << QStringList{QStringLiteral("--help")} << 0 << QStringLiteral("TVX_TEST_DB") << false;
        QTest::newRow("-h") << QStringList{QStringLiteral("-h")} << 0 << QStringLiteral("Usage:") << false;
        QTest::newRow("unknown option") << QStringList{QStringLiteral("--profiles=9")} << 2
                                        << QStringLiteral("Unknown option 'profiles'") << false;
        // The mistyped option wins over the later request for help: the exit code is 2, not 0.
        QTest::newRow("help after an unknown option")
            << QStringList{QStringLiteral("--bogus"), QStringLiteral("--help")} << 2
            << QStringLiteral("Unknown option 'bogus'") << false;
        QTest::newRow("stray argument") << QStringList{QStringLiteral("demo.db")} << 2
                                        << QStringLiteral("Unexpected argument: demo.db") << false;
        // An empty expected output is contained in whatever is printed, so this row really checks
        // the exit code and the new file.
        QTest::newRow("no arguments") << QStringList{} << 0 << QString() << true;
    }

    void command_line() {
        QFETCH(QStringList, arguments);
        QFETCH(int, exit_code);
        QFETCH(QString, output);
        QFETCH(bool, seeds);
        // Each row gets a file named after its tag, such as unknown_option.db, so a file seeded by
        // one row cannot satisfy or spoil the existence check of another.
        const QString db =
            m_dir.filePath(QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_')) +
                           QStringLiteral(".db"));
        QProcess seeder;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TVX_TEST_DB"), db);
        seeder.setProcessEnvironment(env);
        // With both streams merged, the expected text is found whether the program writes it to
        // standard output or to standard error.
        seeder.setProcessChannelMode(QProcess::MergedChannels);
        seeder.start(QStringLiteral(TVX_SEED_DEMO), arguments);
        // False when the program could not be started as well as when it runs longer than a
        // minute.
        QVERIFY(seeder.waitForFinished(60000));
        const QString printed = QString::fromUtf8(seeder.readAll());
        QCOMPARE(seeder.exitStatus(), QProcess::NormalExit);
        QVERIFY2(seeder.exitCode() == exit_code, qPrintable(printed));
        QVERIFY2(printed.contains(output), qPrintable(printed));
        QCOMPARE(QFile::exists(db), seeds);
    }
};

QTEST_GUILESS_MAIN(TestSeedDemo)
#include "test_seed_demo.moc"
