/*
 * Checks how the store settles on the path of its database file, first through the process's own
 * environment and then through hand-built inputs. initTestCase sets up a fake home and a path with
 * a tilde before the store resolves anything, and the first two tests read back what came of that.
 * The remaining tests fill a DbFileInputs and pass it to resolve_db_file, with folders rooted in a
 * temporary directory of their own. Fixtures block a candidate folder on purpose, and the checks
 * then compare the returned path, the folders that now exist and any probe files left over.
 */
#include "support/test_support.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace db;

namespace {

const QString DB_NAME = QStringLiteral("peptide_tressvane.db");

// Creates the missing parent folders first, then the file. QVERIFY in a helper only returns from
// the helper, so after a failed open the calling test runs on, already marked as failed.
void make_file(const QString& path) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The content does not matter. What counts is that a regular file holds the name, so no folder
    // can be made at or below it.
    file.write("not a folder");
}

// Every .write_test probe below the folder (files only: a probe path that is
// a folder belongs to the fixture).
QStringList leftover_probes(const QString& root) {
    QStringList found;
    // QDir::Hidden is needed because a name that starts with a dot counts as hidden on Unix.
    // Without it the search would find nothing and the checks for leftovers would pass for the
    // wrong reason.
    QDirIterator it(root, {QStringLiteral(".write_test")}, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        found << it.next();
    return found;
}

} // namespace

class TestDbFile : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;
    // Lies inside m_home, so a search of the fake home for leftover probes covers the working
    // folder too.
    QString m_cwd;

private Q_SLOTS:
    void initTestCase() {
        tvx_test::init_test_environment();
        QVERIFY(m_home.isValid());
        // The process's own file: given with ~, before the store first resolves it.
        qputenv("HOME", m_home.path().toUtf8());
        // With both variables unset, the machine's own settings cannot lead the search to a real
        // folder, and the per-user folder falls back to its default under the fake home.
        qunsetenv("XDG_DATA_HOME");
        qunsetenv("LOCALAPPDATA");
        // Nothing here creates nested or deeper, so finding the file later also proves that
        // missing parent folders get made.
        qputenv("TVX_TEST_DB", "~/nested/deeper/tressvane.db");
        m_cwd = m_home.filePath(QStringLiteral("cwd"));
        QVERIFY(QDir().mkpath(m_cwd));
        // Relative paths resolve against the working folder. Moving it into the fake home gives
        // them a known base and makes a stray folder created there visible.
        QVERIFY(QDir::setCurrent(m_cwd));
    }
    void init() { tvx_test::reset_database(); }

    void test_db_with_tilde_is_expanded_and_no_folder_searched() {
        const QString expected = QDir(m_home.path()).filePath(QStringLiteral("nested/deeper/tressvane.db"));
        QCOMPARE(db_file(), expected);
        QVERIFY(QFileInfo(db_file()).isAbsolute());
        QVERIFY(QFileInfo::exists(expected));
        // No test inserts these 17 compounds, so reading them shows that the file at the expanded
        // path is the database in use and not just a name.
        QCOMPARE(tvx_test::scalar(QStringLiteral("SELECT COUNT(*) FROM peptides")).toInt(), 17);
        // These are the places a search for a folder could leave traces. With an explicit path,
        // none of them may be created.
        for (const QString& folder :
             {m_home.filePath(QStringLiteral("Tressvane")), m_home.filePath(QStringLiteral("Documents/Tressvane")),
              m_home.filePath(QStringLiteral(".local/share/Tressvane")),
              QDir(m_cwd).filePath(QStringLiteral("Tressvane")), QDir(m_cwd).filePath(QStringLiteral("data"))})
            QVERIFY2(!QFileInfo::exists(folder), qPrintable(folder));
        QVERIFY(leftover_probes(m_home.path()).isEmpty());
    }

    // Without LOCALAPPDATA the platform's per-user data folder stands first.
    void environment_gives_per_user_data_folder() {
        const DbFileInputs in = current_db_file_inputs();
        // The text is still as given here. Expanding the tilde is left to resolve_db_file, as the
        // rows of test_db_forms show.
        QCOMPARE(in.test_db, QStringLiteral("~/nested/deeper/tressvane.db"));
        QVERIFY(in.local_app_data.isEmpty());
        QCOMPARE(in.home, m_home.path());
        QCOMPARE(in.per_user_data, m_home.filePath(QStringLiteral(".local/share")));
    }

    void test_db_forms_data() {
        QTest::addColumn<QString>("test_db");
        QTest::addColumn<QString>("expected"); // relative to the fake home; "@" is the working folder
        QTest::newRow("tilde") << QStringLiteral("~/a/b.db") << QStringLiteral("a/b.db");
        // Blanks have to be trimmed before the tilde is looked for, because the untrimmed text
        // does not start with it.
        QTest::newRow("blanks around") << QStringLiteral("  ~/a/b.db \t") << QStringLiteral("a/b.db");
        QTest::newRow("relative") << QStringLiteral("rel/x.db") << QStringLiteral("@/rel/x.db");
        QTest::newRow("only blanks, development run")
            << QStringLiteral("  \t ") << QStringLiteral("dev/data/peptide_tressvane.db");
        QTest::newRow("empty, development run") << QString() << QStringLiteral("dev/data/peptide_tressvane.db");
    }
    void test_db_forms() {
        QFETCH(QString, test_db);
        QFETCH(QString, expected);
        QTemporaryDir root;
        // The packaged flag keeps its default, and the two fallback rows rely on that meaning a
        // development run.
        DbFileInputs in;
        in.test_db = test_db;
        in.home = root.path();
        // The development and executable folders differ, so choosing the wrong one would give a
        // different path.
        in.development_dir = root.filePath(QStringLiteral("dev"));
        in.executable_dir = root.filePath(QStringLiteral("exe"));
        // Dropping two characters removes the "@/", so "@/rel/x.db" becomes rel/x.db below the
        // working folder.
        const QString want =
            expected.startsWith(QLatin1Char('@')) ? QDir(m_cwd).filePath(expected.mid(2)) : root.filePath(expected);
        QCOMPARE(resolve_db_file(in), want);
        QVERIFY(!QFileInfo::exists(root.filePath(QStringLiteral("Tressvane"))));
    }

    void development_run_creates_data_folder() {
        QTemporaryDir root;
        DbFileInputs in;
        in.home = root.path();
        in.development_dir = root.filePath(QStringLiteral("source"));
        // Set only as a lure: a development run has to pass over it even though it is known.
        in.local_app_data = root.filePath(QStringLiteral("local"));
        const QString path = resolve_db_file(in);
        QCOMPARE(path, root.filePath(QStringLiteral("source/data/peptide_tressvane.db")));
        // The source folder did not exist before the call, so resolving the path must have created
        // both levels.
        QVERIFY(QFileInfo(root.filePath(QStringLiteral("source/data"))).isDir());
        // A development run never searches the installed folders.
        QVERIFY(!QFileInfo::exists(root.filePath(QStringLiteral("local/Tressvane"))));
        QVERIFY(!QFileInfo::exists(root.filePath(QStringLiteral("Tressvane"))));
    }

    // Installed build: the first folder that can be created and written to wins.
    // "file" stands a regular file where the folder would go; "probe" makes the
    // probe path a folder, so the folder exists but cannot be written to.
    void packaged_folder_search_data() {
        QTest::addColumn<QString>("local");    // "", "ok", "file", "probe"
        QTest::addColumn<QString>("per_user"); // "", "ok", "file"
        QTest::addColumn<bool>("home_ok");
        QTest::addColumn<bool>("documents_ok");
        QTest::addColumn<QString>("expected"); // folder relative to the fixture root

        QTest::newRow("local app data") << "ok"
                                        << "ok" << true << true << "local/Tressvane";
        QTest::newRow("no local app data: per-user data") << ""
                                                          << "ok" << true << true << "share/Tressvane";
        QTest::newRow("local app data not a folder") << "file"
                                                     << "ok" << true << true << "home/Tressvane";
        // Here local/Tressvane does exist. Only opening .write_test for writing fails, so this row
        // needs the probe and not merely a successful mkpath.
        QTest::newRow("local app data not writable") << "probe"
                                                     << "ok" << true << true << "home/Tressvane";
        QTest::newRow("per-user data not a folder") << ""
                                                    << "file" << true << true << "home/Tressvane";
        QTest::newRow("neither known") << ""
                                       << "" << true << true << "home/Tressvane";
        QTest::newRow("home blocked") << "file"
                                      << "" << false << true << "home/Documents/Tressvane";
        // A regular file at home/Documents blocks the Tressvane folder below it, which leaves the
        // executable's folder as the last resort.
        QTest::newRow("all blocked") << "probe"
                                     << "" << false << false << "exe";
    }
    void packaged_folder_search() {
        QFETCH(QString, local);
        QFETCH(QString, per_user);
        QFETCH(bool, home_ok);
        QFETCH(bool, documents_ok);
        QFETCH(QString, expected);

        QTemporaryDir root;
        const QString home = root.filePath(QStringLiteral("home"));
        QVERIFY(QDir().mkpath(home));
        DbFileInputs in;
        in.packaged = true;
        in.home = home;
        in.executable_dir = root.filePath(QStringLiteral("exe"));
        // A lure as well: no row expects a packaged run to end up here.
        in.development_dir = root.filePath(QStringLiteral("dev"));
        if (!local.isEmpty())
            in.local_app_data = root.filePath(QStringLiteral("local"));
        if (local == QStringLiteral("file"))
            make_file(in.local_app_data);
        if (local == QStringLiteral("probe"))
            QVERIFY(QDir().mkpath(root.filePath(QStringLiteral("local/Tressvane/.write_test"))));
        if (!per_user.isEmpty())
            in.per_user_data = root.filePath(QStringLiteral("share"));
        if (per_user == QStringLiteral("file"))
            make_file(in.per_user_data);
        if (!home_ok)
            make_file(root.filePath(QStringLiteral("home/Tressvane")));
        if (!documents_ok)
            make_file(root.filePath(QStringLiteral("home/Documents")));

        const QString path = resolve_db_file(in);
        QCOMPARE(path, QDir(root.filePath(expected)).filePath(DB_NAME));
        // The fixture does not create the exe folder, so its existence is checked for the searched
        // folders only.
        if (expected != QStringLiteral("exe"))
            QVERIFY(QFileInfo(root.filePath(expected)).isDir());
        // Choosing a folder does not create the database yet, and no probe stays behind.
        QVERIFY(!QFileInfo::exists(path));
        QCOMPARE(leftover_probes(root.path()), QStringList());
        // Never a folder relative to where the program was started.
        QVERIFY(!QFileInfo::exists(QDir(m_cwd).filePath(QStringLiteral("Tressvane"))));
        QVERIFY(!QFileInfo::exists(QDir(m_cwd).filePath(QStringLiteral("data"))));
    }

    void packaged_search_ignores_development_folder() {
        QTemporaryDir root;
        DbFileInputs in;
        in.packaged = true;
        in.home = root.filePath(QStringLiteral("home"));
        // With no local folder given, this is the first candidate. The home folder is named but
        // not created, and the search does not need it.
        in.per_user_data = root.filePath(QStringLiteral("share"));
        in.development_dir = root.filePath(QStringLiteral("dev"));
        QCOMPARE(resolve_db_file(in), root.filePath(QStringLiteral("share/Tressvane/peptide_tressvane.db")));
        QVERIFY(!QFileInfo::exists(root.filePath(QStringLiteral("dev"))));
    }
};

// Runs under a QCoreApplication, so no display is needed. The moc include must follow because the
// Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TestDbFile)
#include "test_db_file.moc"
