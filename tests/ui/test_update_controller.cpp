/*
 * These tests drive the update controller from the check through the download to the start of the
 * installer, against a test HTTP server. publish() serves a manifest and points the controller at
 * it, serve_installer() serves the file the manifest names, and a test then waits for
 * check_finished or download_finished. Prompts are answered from values set beforehand and
 * recorded, a program start lands in m_started and a quit request adds to m_quits. Answers, routes
 * and limits therefore have to be set before the call that uses them.
 */
#include "support/http_test_server.h"
#include "support/test_support.h"

#include "app_info.h"
#include "main_window.h"
#include "startup.h"
#include "ui/common/prompts.h"
#include "ui/first_run/disclaimer_dialog.h"
#include "update_manager_controller.h"

#include <QAbstractButton>
#include <QAction>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

using namespace tvx;
using tvx_test::HttpResponse;
using tvx_test::HttpTestServer;
using tvx_test::sha256_of;
namespace prompts = ui::prompts;

namespace {

// Expected both for a digest that does not match and for a manifest that gives none.
const QString VERIFICATION_FAILED = QStringLiteral("The downloaded installer failed its security verification.");
const QString INSTALL_TEXT = QStringLiteral("The update is ready. Tressvane will close and the installer will open. "
                                            "Your saved data and settings will remain in place.\n\nInstall now?");

// An empty digest or empty notes leaves the key out altogether instead of writing an empty value,
// so a test can serve a manifest that lacks it.
QByteArray manifest(const QString& version, const QString& url, const QString& sha256, const QString& notes) {
    QJsonObject object{{QStringLiteral("version"), version}, {QStringLiteral("installer_url"), url}};
    if (!sha256.isEmpty())
        object.insert(QStringLiteral("sha256"), sha256);
    if (!notes.isEmpty())
        object.insert(QStringLiteral("notes"), notes);
    return QJsonDocument(object).toJson();
}

// What the prompts showed, one "kind|title|text|detail" line each.
QStringList shown_lines() {
    // An empty detail still leaves its separator, which is why many expected lines end in "|".
    QStringList lines;
    for (const prompts::Shown& shown : prompts::shown())
        lines.append(QStringList{shown.kind, shown.title, shown.text, shown.detail}.join(u'|'));
    return lines;
}

} // namespace

// One object serves all rows, so what a row changes in these members has to be put back by init().
class TestUpdateController : public QObject {
    Q_OBJECT

    std::unique_ptr<tvx_test::TempSandbox> m_sandbox;
    // Made anew for each row, which also drops the routes and the request log of the row before.
    std::unique_ptr<HttpTestServer> m_server;
    // Programs the controller asked to start, in order, as handed to the process starter.
    QStringList m_started;
    bool m_starts = true;
    int m_quits = 0;
    // 204,800 bytes, enough to be sent in many pieces so that progress can be watched.
    QByteArray m_installer = tvx_test::installer_bytes(200 * 1024);

    // A manifest at /update.json naming the installer at /files/Setup.exe.
    void publish(const QString& version, const QString& notes = QString(), const QString& sha256 = QString()) {
        // An empty digest argument means the true one here. A test that needs a wrong or missing
        // digest calls start_download() with its own values instead.
        m_server->set_route("/update.json",
                            HttpTestServer::ok(manifest(version, m_server->url(QStringLiteral("/files/Setup.exe")),
                                                        sha256.isEmpty() ? sha256_of(m_installer) : sha256, notes)));
        set_manifest_url_override(m_server->url(QStringLiteral("/update.json")));
    }

    // By default 200 KiB go out in 13 pieces of up to 16 KiB, 10 ms apart, so a download lasts a
    // little over 100 ms. Smaller pieces or longer gaps give a test more time to act in the middle
    // of it.
    void serve_installer(bool send_length = true, int piece_bytes = 16 * 1024, int interval_ms = 10) {
        HttpResponse response = HttpTestServer::ok(m_installer);
        // Without a length the receiver cannot work out a percentage; download_and_install() tests
        // that case.
        response.send_length = send_length;
        response.piece_bytes = piece_bytes;
        response.piece_interval_ms = interval_ms;
        m_server->set_route("/files/Setup.exe", response);
    }

    // Callers declare the window before the controller. Locals are destroyed in reverse order, so
    // the controller goes first and the window has not been deleted beneath it.
    std::unique_ptr<UpdateController> controller(QWidget* window) {
        auto updates = std::make_unique<UpdateController>(window);
        // Counts the request instead of ending the test process.
        updates->set_quit_function([this] { ++m_quits; });
        return updates;
    }

    // Counts on the current server only, so the number starts at 0 for each row.
    int requests_for(const QByteArray& path) const {
        int count = 0;
        for (const tvx_test::HttpRequestSeen& request : m_server->requests())
            count += request.path == path ? 1 : 0;
        return count;
    }

private Q_SLOTS:
    void initTestCase() {
        tvx_test::init_test_environment();
        // One sandbox for the whole run; init() empties it, so what a test finds there is its own.
        m_sandbox = std::make_unique<tvx_test::TempSandbox>();
        QVERIFY(m_sandbox->valid());
        // Nothing is ever started: the platform seam records instead.
        set_process_starter([this](const QString& program, const QString&) {
            m_started.append(program);
            return m_starts;
        });
    }

    // The starter holds a pointer to this object, so it is dropped before the object goes.
    void cleanupTestCase() { set_process_starter({}); }

    void init() {
        tvx_test::reset_database();
        m_sandbox->clear();
        m_server = std::make_unique<HttpTestServer>();
        QVERIFY(m_server->listening());
        // Rows with an empty version rely on this: they publish nothing and expect the answer for
        // a missing address.
        set_manifest_url_override(QString());
        m_started.clear();
        m_starts = true;
        m_quits = 0;
    }

    void cleanup() {
        // The server goes first, then the address that pointed at it.
        m_server.reset();
        set_manifest_url_override(QString());
    }

    // ---- The check ------------------------------------------------------------

    void check_answers_data() {
        QTest::addColumn<QString>("version"); // "" : no manifest address; "partial": no installer_url
        QTest::addColumn<QString>("notes");
        QTest::addColumn<bool>("silent");
        // The prompts in order, in the form shown_lines() gives; an empty list means the check
        // must stay silent.
        QTest::addColumn<QStringList>("expected");
        const QString up_to_date = QStringLiteral("information|You're Up to Date|You already have the latest version "
                                                  "of Tressvane (v%1).|")
                                       .arg(APP_VERSION);
        QTest::newRow("same version, manual") << APP_VERSION << "" << false << QStringList{up_to_date};
        QTest::newRow("same version, start-up") << APP_VERSION << "" << true << QStringList();
        // An older version on the server gets the same answer as an equal one, so no downgrade is
        // offered.
        QTest::newRow("older version, manual") << "1.0"
                                               << "" << false << QStringList{up_to_date};
        QTest::newRow("no address, manual")
            << ""
            << "" << false
            << QStringList{"warning|Update Check|The update service has not been connected yet. Add the hosted update "
                           "manifest URL to UPDATE_MANIFEST_URL in app_info.|"};
        QTest::newRow("no address, start-up") << ""
                                              << "" << true << QStringList();
        QTest::newRow("no installer_url, manual")
            << "partial"
            << "" << false
            << QStringList{"warning|Update Check|The update manifest is missing version or installer_url.|"};
        // At start-up a faulty manifest is passed over in silence; the same manifest gives a
        // warning in a manual check.
        QTest::newRow("no installer_url, start-up") << "partial"
                                                    << "" << true << QStringList();
        QTest::newRow("newer, start-up, with notes")
            << "9.0.0"
            << "Faster board." << true
            << QStringList{"choice|Update Available|Tressvane v9.0.0 is available.|Faster board."};
        // With no notes in the manifest, the detail falls back to a fixed sentence.
        QTest::newRow("newer, manual, no notes")
            << "9.0.0"
            << "" << false
            << QStringList{"choice|Update Available|Tressvane v9.0.0 is available.|A newer version is available."};
        // A candidate of the version we run is older than it; one of the next is newer.
        QTest::newRow("our release candidate, manual")
            << APP_VERSION + QStringLiteral("-rc1") << "" << false << QStringList{up_to_date};
        QTest::newRow("next release candidate, start-up")
            << "99.0.0-rc.1"
            << "" << true
            << QStringList{
                   "choice|Update Available|Tressvane v99.0.0-rc.1 is available.|A newer version is available."};
    }

    void check_answers() {
        QFETCH(QString, version);
        QFETCH(QString, notes);
        QFETCH(bool, silent);
        QFETCH(QStringList, expected);
        if (version == QStringLiteral("partial")) {
            // Written by hand because manifest() puts in an installer_url each time.
            m_server->set_route("/update.json", HttpTestServer::ok("{\"version\":\"9.0.0\"}"));
            set_manifest_url_override(m_server->url(QStringLiteral("/update.json")));
        } else if (!version.isEmpty()) {
            publish(version, notes);
        }
        QWidget window;
        auto updates = controller(&window);
        // Connected before the check starts, so the signal cannot be missed.
        QSignalSpy finished(updates.get(), &UpdateController::check_finished);
        prompts::set_next_choice(1); // "Later"

        updates->check_for_updates(silent);
        // Holds for the rows without an address too: their answer also comes later, through
        // check_finished, and not from inside the call.
        QVERIFY(updates->check_running());
        // The status window shows (without blocking) only for a manual check.
        QCOMPARE(updates->status_window() != nullptr, !silent);
        if (!silent) {
            QVERIFY(updates->status_window()->isVisible());
            QVERIFY(!updates->status_window()->isModal());
            QCOMPARE(updates->status_window()->windowTitle(), QStringLiteral("Check for Updates"));
            QCOMPARE(updates->status_window()->text(), QStringLiteral("Checking for a newer version of Tressvane…"));
            // The box has no buttons, so there is nothing to press while the check runs.
            QVERIFY(updates->status_window()->buttons().isEmpty());
        }
        // wait() runs the event loop, so the controller can work while the test stands here; 5000
        // ms is a limit, not a pause.
        QVERIFY(finished.wait(5000));

        QCOMPARE(shown_lines(), expected);
        QVERIFY(!updates->check_running());
        QVERIFY(!updates->status_window());
        // "Later" starts nothing.
        QVERIFY(!updates->download_running());
        QCOMPARE(requests_for("/files/Setup.exe"), 0);
    }

    void failed_check_says_one_thing_data() {
        QTest::addColumn<QString>("address"); // a path on the test server, or a full address
        QTest::addColumn<QString>("text");    // the start of the warning's text
        QTest::addColumn<bool>("details");    // whether the network's own words wait under the details
        // An address on this machine where no server is expected, so the connection fails without
        // leaving the computer.
        QTest::newRow("nothing listens") << "http://127.0.0.1:1/update.json" << UNREACHABLE_TEXT << true;
        QTest::newRow("server answers 404") << "/missing.json"
                                            << "The update server answered 404" << false;
    }

    // A failed manual check shows one window: the checking window is gone when the warning shows.
    void failed_check_says_one_thing() {
        QFETCH(QString, address);
        QFETCH(QString, text);
        QFETCH(bool, details);
        // A leading slash marks a path on the test server, whose address is known only at run
        // time.
        set_manifest_url_override(address.startsWith(u'/') ? m_server->url(address) : address);
        QWidget window;
        auto updates = controller(&window);
        QSignalSpy finished(updates.get(), &UpdateController::check_finished);
        // Starts as true, so the test also fails if the watcher below is never called.
        bool status_shown_with_warning = true;
        // Called while a prompt is on show, the one moment at which two windows could be seen
        // together.
        prompts::set_while_shown([&](const prompts::Shown&) {
            status_shown_with_warning = updates->status_window() && updates->status_window()->isVisible();
        });
        updates->check_for_updates(false);
        QVERIFY(updates->status_window()->isVisible());
        QVERIFY(finished.wait(10000));
        QCOMPARE(prompts::shown().size(), 1);
        const prompts::Shown shown = prompts::last_shown();
        QCOMPARE(shown.kind, QStringLiteral("warning"));
        QCOMPARE(shown.title, QStringLiteral("Update Check"));
        QVERIFY2(shown.text.startsWith(text), qPrintable(shown.text));
        QCOMPARE(!shown.detail.isEmpty(), details);
        // The network's own wording belongs in the details and not in the main text.
        QVERIFY(!shown.text.contains(QStringLiteral("refused")));
        prompts::clear_shown(); // drops the watcher, which refers to this test's locals
        QVERIFY(!status_shown_with_warning);
    }

    // The real box: labels as written (no mnemonic eats the "&"), notes as its detail, the index of the button.
    void choice_box_as_shown_data() {
        QTest::addColumn<int>("click"); // -1: closed with Escape
        QTest::newRow("Download & Install") << 0;
        QTest::newRow("Later") << 1;
        QTest::newRow("closed") << -1;
    }

    void choice_box_as_shown() {
        QFETCH(int, click);
        // Turns the recording off so that choose() opens a real QMessageBox.
        prompts::set_test_mode(false);
        QStringList labels;
        QString detail;
        // choose() blocks until the box is answered, so the answer is queued first; the timer
        // fires inside the box's own event loop.
        QTimer::singleShot(0, this, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            // Read before the click, while the box is still open.
            for (QAbstractButton* button : box->buttons())
                labels.append(button->text());
            detail = box->detailedText();
            if (click < 0)
                QTest::keyClick(box, Qt::Key_Escape);
            else
                box->buttons().at(click)->click();
        });
        const int chosen =
            prompts::choose(nullptr, QStringLiteral("Update Available"), QStringLiteral("New."),
                            QStringLiteral("Notes."), {QStringLiteral("Download & Install"), QStringLiteral("Later")});
        // Put back before the first check: a failing QVERIFY returns at once and would leave later
        // tests with real boxes that nobody answers.
        prompts::set_test_mode(true);
        // In a Qt button text a single "&" marks a shortcut letter and "&&" shows one "&", so the
        // label has to arrive doubled.
        QVERIFY(labels.contains(QStringLiteral("Download && Install")));
        QVERIFY(labels.contains(QStringLiteral("Later")));
        QCOMPARE(detail, QStringLiteral("Notes."));
        // Escape is "Later".
        QCOMPARE(chosen, click < 0 ? 1 : click);
    }

    // A second request while a check runs starts no second one; a manual
    // request takes over a silent check, so the user gets an answer.
    void one_check_at_a_time() {
        publish(APP_VERSION);
        // Replaces the quick answer publish() set up. At 8 bytes every 20 ms even a short manifest
        // takes many pieces, which keeps the first check running while the other requests are
        // made.
        HttpResponse slow = HttpTestServer::ok(manifest(APP_VERSION, QStringLiteral("https://h/a.exe"), {}, {}));
        slow.piece_bytes = 8;
        slow.piece_interval_ms = 20;
        m_server->set_route("/update.json", slow);
        QWidget window;
        auto updates = controller(&window);
        QSignalSpy finished(updates.get(), &UpdateController::check_finished);

        updates->check_for_updates_on_startup();
        updates->check_for_updates_on_startup();
        // Two silent requests so far, so no window yet; the manual one that follows brings it up.
        QVERIFY(!updates->status_window());
        updates->check_for_updates();
        QVERIFY(updates->status_window() && updates->status_window()->isVisible());
        QVERIFY(finished.wait(5000));
        // Gives a second check, had one been started, time to show itself before the counts are
        // read.
        QTest::qWait(50);

        QCOMPARE(finished.size(), 1);
        QCOMPARE(requests_for("/update.json"), 1);
        // Three requests, one answer: the silent check has to end with the prompt a manual one
        // shows.
        QCOMPARE(prompts::shown().size(), 1);
        QCOMPARE(prompts::last_shown().title, QStringLiteral("You're Up to Date"));
    }

    // ---- The download -----------------------------------------------------------

    void download_and_install_data() {
        QTest::addColumn<bool>("send_length");
        QTest::addColumn<bool>("install");
        QTest::newRow("with length, installed") << true << true;
        QTest::newRow("with length, not now") << true << false;
        // Without a length the download must still complete and be verified; only the progress
        // display differs.
        QTest::newRow("no length, installed") << false << true;
    }

    void download_and_install() {
        QFETCH(bool, send_length);
        QFETCH(bool, install);
        publish(QStringLiteral("9.0.0"));
        serve_installer(send_length);
        QWidget window;
        auto updates = controller(&window);
        QSignalSpy check_done(updates.get(), &UpdateController::check_finished);
        QSignalSpy download_done(updates.get(), &UpdateController::download_finished);
        // Two answers are set ahead: the choice for the "Update Available" box and the yes or no
        // for the install question after the download.
        prompts::set_next_choice(0); // "Download & Install"
        prompts::set_next_answer(install);

        // A silent check, yet choosing to download leads on in the same way.
        updates->check_for_updates(true);
        QVERIFY(check_done.wait(5000));
        QVERIFY(updates->download_running());
        QProgressDialog* progress = updates->progress_window();
        QVERIFY(progress);
        QVERIFY(progress->isVisible());
        QCOMPARE(progress->windowTitle(), QStringLiteral("Downloading Update"));
        QCOMPARE(progress->labelText(), QStringLiteral("Downloading Tressvane v9.0.0…"));
        QCOMPARE(progress->minimum(), 0);
        QCOMPARE(progress->maximum(), 100);
        QCOMPARE(progress->value(), 0);
        // By default a QProgressDialog resets and hides itself on reaching its maximum. With both
        // settings off, the controller decides when the window goes.
        QVERIFY(!progress->autoClose());
        QVERIFY(!progress->autoReset());
        QList<int> values;
        // valueChanged is sent only when the value really changes, so an empty list means the bar
        // did not move from 0.
        connect(progress->findChild<QProgressBar*>(), &QProgressBar::valueChanged, this,
                [&values](int value) { values.append(value); });

        QVERIFY(download_done.wait(10000));
        QVERIFY(!updates->download_running());
        QVERIFY(!updates->progress_window());
        if (send_length) {
            // With a length, the 13 pieces pass through several percentages before 100.
            QVERIFY2(values.size() > 2, "the bar moves while the file arrives");
            QVERIFY(std::is_sorted(values.begin(), values.end()));
            QCOMPARE(values.last(), 100);
        } else {
            // Without a length the bar stays at 0.
            QCOMPARE(values, QList<int>());
        }
        QCOMPARE(prompts::last_shown().kind, QStringLiteral("question"));
        QCOMPARE(prompts::last_shown().title, QStringLiteral("Install Update"));
        QCOMPARE(prompts::last_shown().text, INSTALL_TEXT);

        const QStringList files = m_sandbox->entries();
        // Two entries are expected, the last of them the installer, joined to the sandbox path to
        // compare it with what was started.
        QCOMPARE(files.size(), 2);
        const QString installer = QDir(m_sandbox->path()).filePath(files.last());
        QVERIFY(installer.endsWith(QStringLiteral("/Setup.exe")));
        if (install) {
            // Compared as a whole list, so a second start would fail too. The starter is given the
            // path with the platform's own separators.
            QCOMPARE(m_started, QStringList{QDir::toNativeSeparators(installer)});
            QCOMPARE(m_quits, 1);
        } else {
            // Not now: nothing started, the verified file stays for later.
            QVERIFY(m_started.isEmpty());
            QCOMPARE(m_quits, 0);
            QVERIFY(QFile::exists(installer));
        }
    }

    void cancel_only_hides_the_window() {
        publish(QStringLiteral("9.0.0"));
        // 25 pieces of 8 KiB, 15 ms apart, last more than a third of a second, which leaves time
        // to cancel and then see further progress.
        serve_installer(true, 8 * 1024, 15);
        QWidget window;
        auto updates = controller(&window);
        QSignalSpy download_done(updates.get(), &UpdateController::download_finished);
        prompts::set_next_answer(false);

        // Goes straight to the download with a parsed manifest, skipping the check and its choice
        // box.
        updates->start_download(parse_update_manifest(manifest(
            QStringLiteral("9.0.0"), m_server->url(QStringLiteral("/files/Setup.exe")), sha256_of(m_installer), {})));
        QProgressDialog* progress = updates->progress_window();
        // The bar has to be past 0 before the click, or a reset to 0 could not be told from a bar
        // that kept its place.
        QTRY_VERIFY(progress->value() > 0);
        const int before = progress->value();
        progress->findChild<QPushButton*>()->click();
        QVERIFY(!progress->isVisible());
        // Hidden, not reset: the bar keeps its place.
        QCOMPARE(progress->value(), before);
        QVERIFY(updates->download_running());
        const int at_cancel = progress->value();
        // Growth after the click shows that the transfer goes on behind the hidden window.
        QTRY_VERIFY(progress->value() > at_cancel);
        QVERIFY(!progress->isVisible());

        // The hidden download still ends with the install question, and the single request below
        // shows that it was not restarted.
        QVERIFY(download_done.wait(10000));
        QCOMPARE(prompts::last_shown().title, QStringLiteral("Install Update"));
        QCOMPARE(requests_for("/files/Setup.exe"), 1);
    }

    void one_download_at_a_time() {
        serve_installer(true, 8 * 1024, 10);
        QWidget window;
        auto updates = controller(&window);
        QSignalSpy download_done(updates.get(), &UpdateController::download_finished);
        const UpdateInfo info{QStringLiteral("9.0.0"), m_server->url(QStringLiteral("/files/Setup.exe")), QString(),
                              sha256_of(m_installer)};
        updates->start_download(info);
        QProgressDialog* first = updates->progress_window();
        // Hidden first, so that the second call has something to bring back.
        first->hide();
        updates->start_download(info);
        // The running one comes back instead.
        QCOMPARE(updates->progress_window(), first);
        QVERIFY(first->isVisible());
        QVERIFY(download_done.wait(10000));
        // Leaves time for a second download to finish, so that a count of 1 means something.
        QTest::qWait(50);
        QCOMPARE(download_done.size(), 1);
        QCOMPARE(requests_for("/files/Setup.exe"), 1);
    }

    void failures_are_reported_data() {
        QTest::addColumn<QString>("kind");
        // Compared as a beginning, because the launch error goes on with text that is not fixed
        // here.
        QTest::addColumn<QString>("expected"); // kind|title|text of the last prompt
        QTest::newRow("wrong digest") << "wrong digest"
                                      << "critical|Update Download Failed|" + VERIFICATION_FAILED;
        // A missing digest is treated like a wrong one: a file that cannot be verified is not
        // offered for installing.
        QTest::newRow("no digest") << "no digest"
                                   << "critical|Update Download Failed|" + VERIFICATION_FAILED;
        QTest::newRow("broken off") << "broken off"
                                    << "critical|Update Download Failed|The download broke off before it was "
                                       "complete.";
        QTest::newRow("installer refused to start") << "launch fails"
                                                    << "critical|Update Error|The installer could not be started: ";
        QTest::newRow("too slow") << "too slow"
                                  << "critical|Update Download Failed|The download took too long and was stopped.";
    }

    void failures_are_reported() {
        QFETCH(QString, kind);
        QFETCH(QString, expected);
        HttpResponse response = HttpTestServer::ok(m_installer);
        // The connection drops after 51,200 of 204,800 bytes, a quarter of the file.
        if (kind == QStringLiteral("broken off"))
            response.drop_after = 50 * 1024;
        if (kind == QStringLiteral("too slow")) {
            // Seconds for the whole file, far past the shortened deadline.
            response.piece_bytes = 512;
            // 204,800 bytes at 512 a piece are 400 pieces; 20 ms apart they take about 8 seconds.
            response.piece_interval_ms = 20;
        }
        m_server->set_route("/files/Setup.exe", response);
        QString digest = sha256_of(m_installer);
        if (kind == QStringLiteral("wrong digest"))
            digest = sha256_of("other");
        else if (kind == QStringLiteral("no digest"))
            digest.clear();
        // The download itself succeeds in the launch row; only the start is refused.
        m_starts = kind != QStringLiteral("launch fails");
        QWidget window;
        auto updates = controller(&window);
        QSignalSpy download_done(updates.get(), &UpdateController::download_finished);
        // Yes to installing, so the launch row gets as far as the starter. The other rows should
        // fail before the question is asked.
        prompts::set_next_answer(true);
        if (kind == QStringLiteral("too slow")) {
            // A changed copy; the shared limits stay as they are for the other tests.
            TransferLimits limits = INSTALLER_LIMITS;
            limits.min_total_ms = 500;
            // At a billion bytes a second the whole file would take about 0.2 ms, so the size adds
            // next to nothing and the 500 ms set above is what counts. The product still fits in a
            // 32-bit int.
            limits.slowest_bytes_per_second = 1000 * 1000 * 1000;
            updates->set_download_limits(limits);
        }

        updates->start_download(
            {QStringLiteral("9.0.0"), m_server->url(QStringLiteral("/files/Setup.exe")), {}, digest});
        QVERIFY(download_done.wait(10000));

        const prompts::Shown last = prompts::last_shown();
        QVERIFY2(QStringList({last.kind, last.title, last.text}).join(u'|').startsWith(expected),
                 qPrintable(shown_lines().join(u'\n')));
        // The application stays open after a failure, even when the installer had already been
        // asked to start.
        QCOMPARE(m_quits, 0);
        if (kind == QStringLiteral("launch fails")) {
            QCOMPARE(m_started.size(), 1);
        } else {
            QVERIFY(m_started.isEmpty());
            // A failed download leaves nothing in the sandbox. The launch row is not checked for
            // this, since its file arrived whole.
            QCOMPARE(m_sandbox->entries(), QStringList());
        }
    }

    // Closing the window mid-download stops the transfer and removes its partial file.
    void closing_mid_download_leaves_nothing() {
        HttpResponse response = HttpTestServer::ok(m_installer);
        // After 10,240 bytes the server goes quiet, so the transfer is still unfinished when the
        // window closes.
        response.stall_after = 10 * 1024;
        m_server->set_route("/files/Setup.exe", response);
        auto window = std::make_unique<QWidget>();
        // The window owns this one, so deleting the window deletes the controller; a smart pointer
        // here would be a second owner.
        auto* updates = new UpdateController(window.get());
        updates->start_download(
            {QStringLiteral("9.0.0"), m_server->url(QStringLiteral("/files/Setup.exe")), {}, sha256_of(m_installer)});
        // Waits until something is on disk, so there is a partial file to remove.
        QTRY_VERIFY(!m_sandbox->entries().isEmpty());
        QElapsedTimer timer;
        timer.start();
        window.reset();
        // The server sends nothing more, so a quick return shows that the transfer was stopped and
        // not waited for.
        QVERIFY2(timer.elapsed() < 3000, "the transfer did not stop when asked");
        QCOMPARE(m_sandbox->entries(), QStringList());
        // Closing the window is no failed download, so no message may appear.
        QVERIFY(prompts::shown().isEmpty());
    }

    // ---- The main window ------------------------------------------------------

    void help_menu_runs_the_manual_check() {
        publish(APP_VERSION);
        MainWindow window;
        UpdateController* updates = window.update_controller();
        QVERIFY(updates);
        QSignalSpy finished(updates, &UpdateController::check_finished);
        QAction* check = nullptr;
        // The action is found by the menu's object name and its exact text, so changing either
        // means changing this test.
        for (QAction* action : window.menuBar()->findChild<QMenu*>(QStringLiteral("HelpMenu"))->actions()) {
            if (action->text() == QStringLiteral("Check for Updates..."))
                check = action;
        }
        QVERIFY(check);
        check->trigger();
        QVERIFY(updates->status_window());
        // The status window belongs to the main window, as the check was started from its menu.
        QCOMPARE(updates->status_window()->parentWidget(), &window);
        QVERIFY(finished.wait(5000));
        QCOMPARE(prompts::last_shown().title, QStringLiteral("You're Up to Date"));
    }

    // The silent check starts only once the main window shows, after its delay.
    void startup_check_follows_the_window() {
        publish(QStringLiteral("9.0.0"), QStringLiteral("Notes."));
        // A saved person, an accepted disclaimer and a seen introduction let the sequence go
        // straight to the main window. The prompt list below must hold the update offer and
        // nothing else.
        db::add_person(QStringLiteral("Ann"));
        db::set_app_setting(QStringLiteral("disclaimer_accepted_revision"), ui::DISCLAIMER_REVISION);
        db::set_app_setting(QStringLiteral("getting_started_seen"), QStringLiteral("1"));
        tvx::StartupSequence sequence(false);
        tvx::StartupSequence::Timings timings;
        timings.update_check_ms = 300;
        sequence.set_timings(timings);
        sequence.build_window_early();
        // Longer than the 300 ms delay. The window is built but not shown, so a request by now
        // would mean the delay ran from building it.
        QTest::qWait(400);
        QCOMPARE(requests_for("/update.json"), 0);

        QElapsedTimer shown;
        sequence.after_splash();
        shown.start();
        QVERIFY(sequence.main_window()->isVisible());
        // Early enough: the check waits for its delay, and no events are processed between showing
        // the window and this line.
        QSignalSpy finished(sequence.main_window()->update_controller(), &UpdateController::check_finished);
        QVERIFY(finished.wait(5000));
        QVERIFY2(shown.elapsed() >= 300, "the check ran before its delay");
        QCOMPARE(requests_for("/update.json"), 1);
        // Silent, yet a newer version is offered.
        QCOMPARE(shown_lines(), QStringList{"choice|Update Available|Tressvane v9.0.0 is available.|Notes."});
        QVERIFY(!sequence.main_window()->update_controller()->status_window());
    }
};

// As in the theme tests, this provides main(), and the .moc file carries the generated code for
// the class above.
QTEST_MAIN(TestUpdateController)
#include "test_update_controller.moc"
