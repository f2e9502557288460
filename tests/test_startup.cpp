/*
 * Tests the program from its command line to the open main window: argument handling, opening the
 * database with its failure and recovery paths, and the startup sequence. Most cases call these
 * parts in this process. Modal dialogs are answered by a ModalDriver whose expectations must be in
 * place before the call that opens them, since that call blocks until the dialog closes; message
 * boxes are recorded by the prompts in test mode instead. Stored settings and profiles decide
 * which questions a sequence asks, so cases write them first. One case starts the real executable
 * to check its exit code.
 */
#include "support/test_support.h"
#include "support/modal_driver.h"

#include "main_window.h"
#include "splash_screen.h"
#include "startup.h"
#include "ui/first_run/disclaimer_dialog.h"
#include "ui/first_run/recovery_dialog.h"
#include "ui/first_run/initial_setup_wizard.h"
#include "ui/common/prompts.h"
#include "ui/first_run/welcome_screen.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTextStream>
#include <QWindow>
#include <QtTest>

using namespace ui;

using namespace db;

namespace {

// A main window that records the guide requests and what it saw when built.
class RecordingWindow : public MainWindow {
public:
    // Counts the profiles at the moment of construction, which tells whether the window was built
    // before or after the setup stored them.
    RecordingWindow() : profiles_at_build(int(get_people().size())) {}
    int profiles_at_build;
    QList<QPair<bool, int>> guide_requests;
    // Only notes the request. The real guide would open over the test, and the arguments are what
    // the cases want to compare.
    void open_setup_wizard(bool automatic, int start_page) override { guide_requests.append({automatic, start_page}); }
};

// The boxes are ticked before the click, because click() does nothing on a disabled button.
void agree_to_disclaimer(DisclaimerDialog* dialog) {
    for (QCheckBox* check : dialog->acknowledgements())
        check->setChecked(true);
    dialog->continue_button()->click();
}

void decline_disclaimer(DisclaimerDialog* dialog) {
    dialog->findChild<QPushButton*>("ExitButton")->click();
}

void get_started(WelcomeScreen* welcome) {
    welcome->findChild<QPushButton*>("StartBtn")->click();
}

// Walks the wizard to its end: one step to the page for profiles, two names added there, then
// three more steps to finish. A page added to or taken from the wizard changes the number of
// clicks needed here.
void set_up_profiles(InitialSetupWizard* setup) {
    setup->next_button()->click();
    for (const QString& name : {QStringLiteral("Ann"), QStringLiteral("Bob")}) {
        setup->name_edit()->setText(name);
        setup->add_profile();
    }
    setup->next_button()->click();
    setup->next_button()->click();
    setup->next_button()->click();
}

// 8 KiB of random bytes where a database file belongs; what was written, or
// nothing when the file could not be written.
QByteArray write_noise(const QString& path, quint32 seed) {
    QByteArray noise(8192, '\0');
    // A fixed seed gives the same bytes on each run, so a failure can be repeated.
    QRandomGenerator rng(seed);
    for (char& c : noise)
        c = char(rng.bounded(256));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(noise) != noise.size())
        return {};
    return noise;
}

// A missing or unreadable file and a folder both give an empty array, so a comparison of bytes
// before and after says nothing about a folder's contents.
QByteArray file_bytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The offscreen platform cannot fade the splash; its complaint about every
// opacity step says nothing about the program.
QtMessageHandler chained_handler = nullptr;
// Drops that one message and hands the rest to the handler installed before it, which is the
// shared guard against leaked connections. Without the forwarding, that guard would no longer see
// a warning.
void quiet_opacity(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (message.contains(QStringLiteral("does not support setting window opacity")))
        return;
    chained_handler(type, context, message);
}

// Stores the revision the program currently asks for, so a sequence goes past the disclaimer
// without a dialog.
void accept_current_disclaimer() {
    set_app_setting(QStringLiteral("disclaimer_accepted_revision"), DISCLAIMER_REVISION);
}

} // namespace

// Each case starts on a freshly initialized database; those that need a missing, broken or
// replaced file reset or overwrite it themselves.
class TestStartup : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        tvx_test::init_test_environment();
        // Installed after the shared setup, so that the handler returned here is the shared guard
        // and not the one before it.
        chained_handler = qInstallMessageHandler(quiet_opacity);
    }
    void init() { tvx_test::reset_database(); }

    void cleanup() {
        // rmdir() removes only an empty folder, so an ordinary database file at this path is left
        // alone. The reset before the next case removes files only and would leave the folder
        // standing.
        QDir().rmdir(tvx_test::database_path()); // left by the directory case
    }

    void command_line_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("code"); // -1: the program goes on
        QTest::addColumn<QString>("printed");
        QTest::newRow("--version") << QStringList{"tressvane", "--version"} << 0 << "Tressvane 1.1.7\n";
        QTest::newRow("-v") << QStringList{"tressvane", "-v"} << 0 << "Tressvane 1.1.7\n";
        QTest::newRow("--help") << QStringList{"tressvane", "--help"} << 0 << "--version";
        QTest::newRow("-h") << QStringList{"tressvane", "-h"} << 0 << "Usage:";
        QTest::newRow("nothing") << QStringList{"tressvane"} << -1 << "";
        // Qt's own options: "-reverse" holds a v, "-style" an s; neither is a short option of ours.
        QTest::newRow("-reverse") << QStringList{"tressvane", "-reverse"} << -1 << "";
        QTest::newRow("-style fusion") << QStringList{"tressvane", "-style", "fusion"} << -1 << "";
        QTest::newRow("unknown option") << QStringList{"tressvane", "--frobnicate"} << -1 << "";
    }

    void command_line() {
        QFETCH(QStringList, arguments);
        QFETCH(int, code);
        QFETCH(QString, printed);
        QString output;
        QTextStream out(&output);
        // As on a real command line, the first argument is the program's own name. An empty result
        // means that startup continues.
        const std::optional<int> result = tvx::handle_command_line(arguments, out);
        // No row expects a real exit code of -1, so that value can stand for "no code" in the
        // comparison.
        QCOMPARE(result.value_or(-1), code);
        // A start that goes on must print nothing at all, not even a remark about an option it
        // does not know.
        if (printed.isEmpty())
            QVERIFY(output.isEmpty());
        else
            QVERIFY2(output.contains(printed), qPrintable(output));
    }

    void database_failure_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("not a SQLite file") << "random";
        QTest::newRow("a folder in its place") << "folder";
        QTest::newRow("locked beyond the busy timeout") << "locked";
    }

    // The program ends with a message and an exit code instead of an abort,
    // and the file is left exactly as it was.
    void database_failure() {
        QFETCH(QString, kind);
        const QString path = tvx_test::database_path();
        // Only the locked case needs a real database. The other two need the path free, to put
        // noise or a folder there.
        tvx_test::reset_database(kind == QStringLiteral("locked"));
        QSqlDatabase locker;
        if (kind == QStringLiteral("random")) {
            QVERIFY(!write_noise(path, 7).isEmpty());
        } else if (kind == QStringLiteral("folder")) {
            QVERIFY(QDir().mkpath(path));
        } else {
            // A connection under its own name keeps the lock apart from the store's connection, as
            // another program would. The exclusive transaction stays open until the rollback at
            // the end of the case.
            locker = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("locker"));
            locker.setDatabaseName(path);
            QVERIFY(locker.open());
            QSqlQuery(locker).exec(QStringLiteral("BEGIN EXCLUSIVE"));
        }
        const QByteArray before = file_bytes(path);
        // A failed opening must not leave a new write-ahead file beside the database, nor remove
        // one that was there.
        const bool wal_before = QFile::exists(path + QStringLiteral("-wal"));

        QString printed;
        QTextStream errors(&printed);
        // The report asks for a message box although the tests run offscreen; in test mode the box
        // is recorded, not shown.
        const std::optional<bool> first_run = tvx::open_database({true, &errors});

        QVERIFY(!first_run.has_value());
        QCOMPARE(prompts::shown().size(), 1);
        const prompts::Shown shown = prompts::last_shown();
        // Closed without choosing "Restore from Backup…".
        QCOMPARE(shown.kind, QStringLiteral("choice"));
        QCOMPARE(shown.title, QStringLiteral("Could not open the database"));
        QVERIFY2(shown.text.contains(QDir::toNativeSeparators(path)), qPrintable(shown.text));
        // The second half makes sure that a reason follows the label: a text that ends in "Error:
        // " would tell the user nothing.
        QVERIFY2(shown.text.contains(QStringLiteral("Error: ")) && !shown.text.endsWith(QStringLiteral("Error: ")),
                 qPrintable(shown.text));
        // The same report goes to the error stream, for a run nobody watches.
        QVERIFY2(printed.contains(shown.text), qPrintable(printed));
        QCOMPARE(file_bytes(path), before);
        QCOMPARE(QFile::exists(path + QStringLiteral("-wal")), wal_before);

        if (locker.isValid()) {
            QSqlQuery(locker).exec(QStringLiteral("ROLLBACK"));
            locker.close();
            // removeDatabase() warns that a connection is still in use as long as a QSqlDatabase
            // refers to it, and the message guard turns that warning into an abort. Assigning an
            // empty object drops the last reference first.
            locker = QSqlDatabase();
            QSqlDatabase::removeDatabase(QStringLiteral("locker"));
        }
    }

    // A file that no longer opens, and backups beside it: the failure message
    // offers the ones that can be restored, and the chosen one brings the
    // program back; the broken file is kept as it was.
    void recovery_at_start_data() {
        QTest::addColumn<bool>("choose_one");
        QTest::newRow("a backup chosen") << true;
        QTest::newRow("the list cancelled") << false;
    }
    void recovery_at_start() {
        QFETCH(bool, choose_one);
        const QString path = tvx_test::database_path();
        // Backups from earlier cases would add to the number of rows in the dialog and to the
        // safety copies counted below.
        QDir(db::backup_folder()).removeRecursively();
        add_person(QStringLiteral("Ann"));
        const QString good = QDir(db::backup_folder()).filePath(QStringLiteral("tressvane_backup_20260101_080000.db"));
        db::write_backup(good);
        // By its name this one is a day newer than the good backup, so offering simply the latest
        // file would pick the wrong one.
        QFile junk(QDir(db::backup_folder()).filePath(QStringLiteral("tressvane_backup_20260102_080000_auto.db")));
        QVERIFY(junk.open(QIODevice::WriteOnly));
        junk.write("half a backup");
        junk.close();
        // Removes the database without creating a new one; the noise written next takes its place
        // while the backups stay.
        tvx_test::reset_database(false);
        const QByteArray noise = write_noise(path, 11);
        QVERIFY(!noise.isEmpty());

        // The answer has to be queued first: open_database() shows the failure message and acts on
        // the choice before it returns.
        prompts::set_next_choice(0); // "Restore from Backup…"
        tvx_test::ModalDriver driver;
        // Stays at -1 when the recovery dialog never opens, which the comparison with 1 below then
        // reports.
        int listed = -1;
        driver.expect<RecoveryDialog>([&](RecoveryDialog* dialog) {
            listed = dialog->list()->count();
            if (choose_one)
                dialog->accept();
            else
                dialog->reject();
        });
        QString printed;
        QTextStream errors(&printed);
        const std::optional<bool> first_run = tvx::open_database({true, &errors});
        QVERIFY2(driver.unexpected().isEmpty(), qPrintable(driver.unexpected().join(QLatin1Char(' '))));
        QCOMPARE(listed, 1); // the half-written one is not offered
        QCOMPARE(prompts::shown().first().kind, QStringLiteral("choice"));
        QVERIFY(prompts::shown().first().text.contains(QDir::toNativeSeparators(path)));
        // Cancelling must change nothing: no database is opened and the noise is still in the
        // file, byte for byte.
        if (!choose_one) {
            // Back at the failure message, which the test then closes.
            QVERIFY(!first_run.has_value());
            QCOMPARE(file_bytes(path), noise);
            return;
        }
        // The restored file already holds a profile, so the program carries on as an ordinary
        // start and not as a first run.
        QCOMPARE(first_run, std::optional<bool>(false));
        QCOMPARE(get_people().value(0).value(QStringLiteral("name")).toString(), QStringLiteral("Ann"));
        // Before the restore replaces the broken file, it is copied into the backup folder under a
        // name that ends in _before_restore. Exactly one such copy must exist, and it must hold
        // the original noise.
        const QStringList safety =
            QDir(db::backup_folder()).entryList({QStringLiteral("tressvane_backup_*_before_restore.db")});
        QCOMPARE(safety.size(), 1);
        QCOMPARE(file_bytes(QDir(db::backup_folder()).filePath(safety.first())), noise);
    }

    // Without a screen nobody can answer a message box: the report goes to the
    // error stream only and open_database returns at once.
    void database_failure_without_a_screen() {
        // These two checks are the ground for the rest: without a usable screen, the default
        // report must not ask for a message box.
        QVERIFY(!tvx::screen_available()); // the tests run offscreen
        QVERIFY(!tvx::default_failure_report().show_message);
        tvx_test::reset_database(false);
        QVERIFY(QDir().mkpath(tvx_test::database_path()));
        QString printed;
        QTextStream errors(&printed);
        QVERIFY(!tvx::open_database({false, &errors}).has_value());
        QVERIFY(prompts::shown().isEmpty());
        // The stream output has to begin with the message itself, so that the reason is the first
        // thing a log shows.
        QVERIFY2(printed.startsWith(QStringLiteral("Could not open the database: ")), qPrintable(printed));
        QVERIFY2(printed.contains(QDir::toNativeSeparators(tvx_test::database_path())), qPrintable(printed));
        QVERIFY2(printed.contains(QStringLiteral("Error: ")), qPrintable(printed));
    }

    // The program itself, offscreen, with a folder where its file belongs: it
    // prints why and ends with code 1 instead of waiting on a box forever.
    void program_without_a_screen_exits_with_the_error() {
        tvx_test::reset_database(false);
        // SQLite cannot open a folder as a database, which makes the failure certain without
        // relying on file permissions.
        QVERIFY(QDir().mkpath(tvx_test::database_path()));
        QProcess program;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("TVX_TEST_DB"), tvx_test::database_path());
        program.setProcessEnvironment(environment);
        program.start(QStringLiteral(TVX_APP_EXECUTABLE), {});
        QVERIFY(program.waitForStarted());
        const bool ended = program.waitForFinished(60000);
        // The child is ended before the check below, because a failed QVERIFY2 returns from the
        // method at once.
        if (!ended) {
            program.kill();
            program.waitForFinished();
        }
        QVERIFY2(ended, "the program waited instead of ending");
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 1);
        // Reads standard error alone: the same text on standard output would not satisfy the
        // checks.
        const QString printed = QString::fromUtf8(program.readAllStandardError());
        QVERIFY2(printed.contains(QStringLiteral("Could not open the database: ")), qPrintable(printed));
        QVERIFY2(printed.contains(QDir::toNativeSeparators(tvx_test::database_path())), qPrintable(printed));
    }

    void database_first_run_flag() {
        // The freshly initialized database has no profile and no finished setup, which makes it a
        // first run; one added profile is enough to change the answer to false.
        QCOMPARE(tvx::open_database(), std::optional<bool>(true));
        add_person(QStringLiteral("Ann"));
        QCOMPARE(tvx::open_database(), std::optional<bool>(false));
        // Completed setup stays completed even with every profile deleted.
        set_app_setting(QStringLiteral("setup_complete"), QStringLiteral("1"));
        tvx_test::exec(QStringLiteral("DELETE FROM people"));
        QCOMPARE(tvx::open_database(), std::optional<bool>(false));
        QVERIFY(prompts::shown().isEmpty());
    }

    // Splash straight to the main window, which was built behind the splash.
    void second_start_shows_no_dialog() {
        // A profile, the accepted disclaimer and the guide marked as seen: with these three
        // stored, nothing is left to ask.
        add_person(QStringLiteral("Ann"));
        accept_current_disclaimer();
        set_app_setting(QStringLiteral("getting_started_seen"), QStringLiteral("1"));
        tvx::StartupSequence sequence(false);
        sequence.set_window_factory([] { return new RecordingWindow; });
        QSignalSpy quit(&sequence, &tvx::StartupSequence::quit_requested);
        QSignalSpy opened(&sequence, &tvx::StartupSequence::dashboard_opened);
        tvx_test::ModalDriver driver;

        // Called by hand in place of the timers, so the case can look at the window between being
        // built and being shown.
        sequence.build_window_early();
        MainWindow* built = sequence.main_window();
        QVERIFY(built);
        QVERIFY(!built->isVisible());
        sequence.after_splash();

        QVERIFY2(driver.seen().isEmpty(), qPrintable(driver.seen().join(", ")));
        // The same pointer shows that the window built early is the one opened, and that no second
        // one was made.
        QCOMPARE(sequence.main_window(), built);
        QVERIFY(built->isVisible());
        QCOMPARE(opened.size(), 1);
        QVERIFY(quit.isEmpty());
        // A guide request could still come from a timer after the window opens, so its absence is
        // checked only after a short wait.
        QTest::qWait(300);
        QVERIFY(static_cast<RecordingWindow*>(built)->guide_requests.isEmpty());
    }

    // The whole run on its timers: splash, window built while it shows, fade, window.
    void sequence_runs_on_its_timers() {
        add_person(QStringLiteral("Ann"));
        accept_current_disclaimer();
        tvx::StartupSequence sequence(false);
        // Short timings let the sequence run through on its own timers without holding up the
        // suite.
        sequence.set_timings({0, 10, 0, 0});
        bool splash_up_at_build = false;
        // Runs at the moment the sequence builds its window, so it can note whether the splash was
        // on screen then. The null check comes first because there may be no splash.
        sequence.set_window_factory([&] {
            splash_up_at_build = sequence.splash() && sequence.splash()->isVisible();
            return new RecordingWindow;
        });
        tvx_test::ModalDriver driver;
        sequence.start();
        QVERIFY(sequence.splash());
        QVERIFY(sequence.splash()->isVisible());
        QTRY_VERIFY(sequence.main_window() && sequence.main_window()->isVisible());
        QVERIFY(splash_up_at_build);
        // The window is shown and painted under the splash, which fades over it
        // only then: no moment with neither on screen.
        QVERIFY(sequence.splash() && sequence.splash()->isVisible());
        QTRY_VERIFY(sequence.main_window()->windowHandle()->isExposed());
        // The fade can be over between two looks, with the splash already gone, so a missing
        // splash counts as faded too. Only its opacity tells a fade in progress from a splash that
        // merely stands there.
        QTRY_VERIFY(!sequence.splash() || sequence.splash()->windowOpacity() < 1.0);
        QVERIFY(sequence.main_window()->windowHandle()->isExposed());
        QTRY_VERIFY(!sequence.splash());
        QVERIFY(driver.seen().isEmpty());
        // The guide has not been seen yet: it opens by itself, automatic, at the first page.
        auto* window = static_cast<RecordingWindow*>(sequence.main_window());
        // The request comes after the window opens, so it is waited for. Comparing the whole list
        // also rules out a second request.
        QTRY_COMPARE(window->guide_requests, (QList<QPair<bool, int>>{{true, 0}}));
    }

    // With a question to ask first, the window stays hidden while the splash fades.
    void window_waits_for_the_disclaimer() {
        add_person(QStringLiteral("Ann"));
        set_app_setting(QStringLiteral("disclaimer_accepted_revision"), QStringLiteral("0"));
        tvx::StartupSequence sequence(false);
        // The second value is far longer than the case runs, so that step does not come due by
        // itself and the test calls fade_splash() at the moment it chooses.
        sequence.set_timings({0, 3600 * 1000, 0, 0});
        QSignalSpy quit(&sequence, &tvx::StartupSequence::quit_requested);
        tvx_test::ModalDriver driver;
        driver.expect<DisclaimerDialog>(decline_disclaimer);
        sequence.start();
        QTRY_VERIFY(sequence.main_window());
        sequence.fade_splash();
        // The window already exists here, but it must not appear behind a question that may still
        // end the program.
        QVERIFY(!sequence.main_window()->isVisible());
        QTRY_COMPARE(quit.size(), 1);
        QVERIFY2(driver.finished(), qPrintable(driver.report()));
        QVERIFY(!sequence.main_window()->isVisible());
    }

    // On a first run the window comes only after the setup, so it sees the new profiles.
    void first_run_asks_everything_then_opens() {
        // The constructor's argument is the first-run flag, the value that open_database() returns
        // in the real program.
        tvx::StartupSequence sequence(true);
        sequence.set_window_factory([] { return new RecordingWindow; });
        QSignalSpy quit(&sequence, &tvx::StartupSequence::quit_requested);
        tvx_test::ModalDriver driver;
        // The three expectations stand in the order in which a first run asks: disclaimer, welcome
        // screen, then setup.
        driver.expect<DisclaimerDialog>(agree_to_disclaimer);
        driver.expect<WelcomeScreen>(get_started);
        driver.expect<InitialSetupWizard>(set_up_profiles);

        // On a first run this call must leave the window unbuilt, since one made now would have
        // been constructed without any profiles.
        sequence.build_window_early();
        QVERIFY(!sequence.main_window());
        sequence.after_splash();

        QVERIFY2(driver.unexpected().isEmpty(), qPrintable(driver.unexpected().join(", ")));
        QCOMPARE(driver.pending(), 0);
        QVERIFY(quit.isEmpty());
        auto* window = static_cast<RecordingWindow*>(sequence.main_window());
        QVERIFY(window && window->isVisible());
        // Ann and Bob from the setup: a window built before the wizard had finished would have
        // counted 0.
        QCOMPARE(window->profiles_at_build, 2);
        QCOMPARE(get_app_setting(QStringLiteral("disclaimer_accepted_revision")), QStringLiteral("1"));
        QCOMPARE(get_app_setting(QStringLiteral("setup_complete")), QStringLiteral("1"));
    }

    void declining_quits_data() {
        QTest::addColumn<QString>("declined");
        QTest::addColumn<QString>("revision_stored");
        QTest::newRow("disclaimer") << "disclaimer"
                                    << "";
        // The agreement is stored as soon as it is given, so leaving at a later step keeps
        // revision 1 and the next start need not ask again.
        QTest::newRow("welcome") << "welcome"
                                 << "1";
        QTest::newRow("setup") << "setup"
                               << "1";
    }

    void declining_quits() {
        QFETCH(QString, declined);
        QFETCH(QString, revision_stored);
        tvx::StartupSequence sequence(true);
        QSignalSpy quit(&sequence, &tvx::StartupSequence::quit_requested);
        QSignalSpy opened(&sequence, &tvx::StartupSequence::dashboard_opened);
        tvx_test::ModalDriver driver;
        // Each row answers the earlier dialogs and leaves at the named one, so the number of
        // expectations grows from one to three. An expectation left over would show that a dialog
        // never came.
        if (declined == QStringLiteral("disclaimer")) {
            driver.expect<DisclaimerDialog>(decline_disclaimer);
        } else {
            driver.expect<DisclaimerDialog>(agree_to_disclaimer);
            if (declined == QStringLiteral("welcome")) {
                driver.expect<WelcomeScreen>([](WelcomeScreen* w) { QTest::keyClick(w, Qt::Key_Escape); });
            } else {
                driver.expect<WelcomeScreen>(get_started);
                // Profiles typed, then closed: none of them may be stored.
                driver.expect<InitialSetupWizard>([](InitialSetupWizard* setup) {
                    setup->next_button()->click();
                    setup->name_edit()->setText(QStringLiteral("Ann"));
                    setup->next_button()->click();
                    setup->close();
                });
            }
        }
        sequence.after_splash();

        QVERIFY2(driver.unexpected().isEmpty(), qPrintable(driver.unexpected().join(", ")));
        QCOMPARE(driver.pending(), 0);
        QCOMPARE(quit.size(), 1);
        // Declining is the user's choice and not an error, so the program ends with code 0.
        QCOMPARE(quit.first().first().toInt(), 0);
        QVERIFY(opened.isEmpty());
        QVERIFY(!sequence.main_window());
        QCOMPARE(get_app_setting(QStringLiteral("disclaimer_accepted_revision")), revision_stored);
        QVERIFY(get_people().isEmpty());
        // The default text tells a setting that was never written from one that was stored empty.
        QCOMPARE(get_app_setting(QStringLiteral("setup_complete"), QStringLiteral("(absent)")),
                 QStringLiteral("(absent)"));
        // With no profile and no completed setup stored, the next start has to ask for the setup
        // again.
        QVERIFY(needs_initial_setup());
    }

    void new_disclaimer_revision_asks_again() {
        add_person(QStringLiteral("Ann"));
        set_app_setting(QStringLiteral("disclaimer_accepted_revision"), QStringLiteral("0"));
        {
            // Each start has its own scope, so the first sequence and its window are gone before
            // the second begins on the same database.
            tvx::StartupSequence sequence(false);
            QSignalSpy quit(&sequence, &tvx::StartupSequence::quit_requested);
            tvx_test::ModalDriver driver;
            driver.expect<DisclaimerDialog>(decline_disclaimer);
            sequence.build_window_early();
            sequence.after_splash();
            QCOMPARE(driver.pending(), 0);
            QCOMPARE(quit.size(), 1);
            QVERIFY(!sequence.main_window()->isVisible());
            // Declining must not store the new revision, or the second start below would no longer
            // ask.
            QCOMPARE(get_app_setting(QStringLiteral("disclaimer_accepted_revision")), QStringLiteral("0"));
        }
        {
            tvx::StartupSequence sequence(false);
            tvx_test::ModalDriver driver;
            bool acceptance_mode = false;
            driver.expect<DisclaimerDialog>([&](DisclaimerDialog* dialog) {
                // Noted while the dialog is open, since the dialog may be gone once after_splash()
                // returns.
                acceptance_mode = dialog->requires_acceptance();
                agree_to_disclaimer(dialog);
            });
            // build_window_early() was not called for this sequence, so after_splash() has to
            // build the window itself before it can show it.
            sequence.after_splash();
            QVERIFY2(driver.finished(), qPrintable(driver.report()));
            QVERIFY(acceptance_mode);
            QVERIFY(sequence.main_window()->isVisible());
            QCOMPARE(get_app_setting(QStringLiteral("disclaimer_accepted_revision")), DISCLAIMER_REVISION);
        }
    }

    void store_failure_during_startup_data() {
        QTest::addColumn<bool>("screen");
        QTest::newRow("with a screen") << true;
        QTest::newRow("without a screen") << false;
    }
    // The store failing after start-up checks still ends in a message, not a
    // crash: a box where a screen shows it, the error stream always.
    void store_failure_during_startup() {
        QFETCH(bool, screen);
        add_person(QStringLiteral("Ann"));
        tvx::StartupSequence sequence(false);
        QString printed;
        QTextStream errors(&printed);
        // Puts the report under the test's control, so both rows can run on the same offscreen
        // platform.
        sequence.set_failure_report({screen, &errors});
        QSignalSpy quit(&sequence, &tvx::StartupSequence::quit_requested);
        tvx_test::ModalDriver driver;
        // The file is overwritten in place, as a restore would do: the kept
        // connection is closed first, or it would go on reading its cached pages.
        db::close_all_connections();
        {
            QFile file(tvx_test::database_path());
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            // A block of the letter x has no SQLite header, so the next attempt to read the file
            // fails.
            file.write(QByteArray(4096, 'x'));
        }
        // The write-ahead files belong to the database that was overwritten and must not be left
        // beside the new content.
        QFile::remove(tvx_test::database_path() + QStringLiteral("-wal"));
        QFile::remove(tvx_test::database_path() + QStringLiteral("-shm"));
        sequence.after_splash();
        // The failure has to be noticed before a first question is asked. The driver sees no
        // dialog even with a screen, as the critical box is recorded by the prompts.
        QVERIFY(driver.seen().isEmpty());
        QCOMPARE(quit.size(), 1);
        // Code 1 sets a failure apart from a user who declines, which ends with 0.
        QCOMPARE(quit.first().first().toInt(), 1);
        QVERIFY2(printed.contains(QDir::toNativeSeparators(tvx_test::database_path())), qPrintable(printed));
        if (screen) {
            QCOMPARE(prompts::last_shown().kind, QStringLiteral("critical"));
            QVERIFY(prompts::last_shown().text.contains(QDir::toNativeSeparators(tvx_test::database_path())));
        } else {
            QVERIFY(prompts::shown().isEmpty());
        }
        // No window may be built on a store that cannot be read.
        QVERIFY(!sequence.main_window());
    }
};

QTEST_MAIN(TestStartup)
#include "test_startup.moc"
