/*
 * Exercises an updater from start to finish: ordering versions, reading a manifest, judging
 * addresses and redirects, naming the installer file, downloading and checking it, and handing it
 * to a process starter. The rules that need no network run as tables, where a method ending in
 * _data fills the rows for the test it is named after. Network behaviour runs against a local HTTP
 * server whose recorded requests show whether a refusal came before or after connecting. Server
 * and sandbox folder start afresh for each row, so request counts and leftover files belong to
 * that row. Failures are compared by the start of their message.
 */
#include "support/http_test_server.h"
#include "support/test_support.h"

#include "app_info.h"
#include "update_manager.h"

#include <QFile>
#include <QFileInfo>
#include <QNetworkInterface>
#include <QThread>
#include <QtTest>

using namespace tvx;
using tvx_test::HttpResponse;
using tvx_test::HttpTestServer;
using tvx_test::installer_bytes;
using tvx_test::sha256_of;

namespace {

// Shared by several failure rows: a missing, malformed or wrong digest all give this same text, so
// the request count is what tells an early refusal from a late one.
const QString VERIFICATION_FAILED = QStringLiteral("The downloaded installer failed its security verification.");
const QString MISSING_FIELDS = QStringLiteral("The update manifest is missing version or installer_url.");

// Returns the message of the UpdateError that the action throws. An empty result stands for
// success, so tests that expect a failure first check that the text is not empty. Exceptions of
// other types pass through and fail the test.
QString error_of(const std::function<void()>& action) {
    try {
        action();
    } catch (const UpdateError& error) {
        return error.message();
    }
    return QString();
}

// An address of this machine that is not loopback, when it has one.
QHostAddress outside_address() {
    // Takes the first match in the order the system lists its addresses. With none, or with IPv6
    // addresses alone, the result is a null address and the caller skips its test.
    for (const QHostAddress& address : QNetworkInterface::allAddresses()) {
        if (!address.isLoopback() && address.protocol() == QAbstractSocket::IPv4Protocol)
            return address;
    }
    return {};
}

} // namespace

// Qt Test runs the private slots: initTestCase once, then init and cleanup around each test
// function, and around each row when the function has data, and cleanupTestCase at the end.
// Helpers stay outside the slots section so that they are not run as tests.
class TestUpdateManager : public QObject {
    Q_OBJECT

    std::unique_ptr<tvx_test::TempSandbox> m_sandbox;
    // Rebuilt in init, so routes, the default response and the recorded requests of one row cannot
    // leak into the next.
    std::unique_ptr<HttpTestServer> m_server;
    // What set_process_starter returned when the starter was taken out; handed back after the last
    // test.
    ProcessStarter m_previous_starter;

    // After a failed download: nothing at all in the temporary folder.
    void verify_nothing_left() {
        // The listing includes folders as well as files, so even an empty download folder left
        // behind fails here. A failed QVERIFY2 leaves just this helper and not its caller, which
        // is why callers make it their last step.
        const QStringList left = m_sandbox->entries();
        QVERIFY2(left.isEmpty(), qPrintable(left.join(u' ')));
    }

private Q_SLOTS:
    void initTestCase() {
        tvx_test::init_test_environment();
        m_sandbox = std::make_unique<tvx_test::TempSandbox>();
        QVERIFY(m_sandbox->valid());
        // Nothing may ever be started by these tests.
        m_previous_starter = set_process_starter({});
    }

    void cleanupTestCase() { set_process_starter(m_previous_starter); }

    void init() {
        // The sandbox object is made once and emptied here, so its path stays the same through the
        // run while its contents do not carry over.
        m_sandbox->clear();
        m_server = std::make_unique<HttpTestServer>();
        // A failure in init makes Qt Test skip the test function for this row, so no test runs
        // against a server that is not listening.
        QVERIFY(m_server->listening());
    }

    // Qt Test calls this after a failed row too, so the server is gone before the next init builds
    // another.
    void cleanup() { m_server.reset(); }

    // ---- Version order ------------------------------------------------------

    void version_order_data() {
        QTest::addColumn<QString>("candidate");
        QTest::addColumn<QString>("current");
        // Exactly 1, 0 or -1, since the test compares the result itself and not just its sign.
        QTest::addColumn<int>("order");
        // Parts compare as numbers: 10 is above 9, although as text "1.10" would sort below "1.9".
        QTest::newRow("1.10 above 1.9") << "1.10"
                                        << "1.9" << 1;
        QTest::newRow("1.9 below 1.10") << "1.9"
                                        << "1.10" << -1;
        // Parts missing at the end count as 0, so the shorter version is not the lower one.
        QTest::newRow("1.2 equals 1.2.0") << "1.2"
                                          << "1.2.0" << 0;
        QTest::newRow("v1.2.1 above 1.2") << "v1.2.1"
                                          << "1.2" << 1;
        // Surrounding blanks and leading letters v, repeated and in either case, are dropped: this
        // reads as 1.2.1.
        QTest::newRow("blanks, case, several v") << "  VV1.2.1 "
                                                 << "1.2" << 1;
        // The digits of a part are joined across whatever stands between them, so "3-beta4"
        // becomes 34. That makes it equal to 1.34 and higher than 1.33, as the next row checks.
        QTest::newRow("3-beta4 reads 34") << "1.3-beta4"
                                          << "1.34" << 0;
        QTest::newRow("3-beta4 above 33") << "1.3-beta4"
                                          << "1.33" << 1;
        // A part without digits keeps its place and counts as 0. Were it dropped, 1.x.1 in the
        // next row would read as 1.1 and not as 1.0.1; both lie above 1.0, so
        // version_parts_and_default_current checks the place itself.
        QTest::newRow("part without digits is 0") << "1.x"
                                                  << "1.0" << 0;
        QTest::newRow("digits after such a part count") << "1.x.1"
                                                        << "1.0" << 1;
        // Leading zeros carry no weight: 010 is 10, which is above 9.
        QTest::newRow("leading zeros") << "1.010"
                                       << "1.9" << 1;
        QTest::newRow("empty equals 0") << ""
                                        << "0.0" << 0;
        // The second parts do not fit in 64 bits and differ in their last digit alone. Converting
        // them to an integer would overflow and a double would round them to the same value, so
        // the comparison has to work on the digits.
        QTest::newRow("longer than any integer") << "1.99999999999999999999999"
                                                 << "1.99999999999999999999998" << 1;
        // "rc1" gives 1, so the candidate reads as 2.1 and ranks above 2.0.
        QTest::newRow("only the digits of a part") << "2.rc1"
                                                   << "2.0" << 1;
        // U+0663 is a digit to Unicode, and QChar::isDigit accepts it. Here it must count as no
        // digit at all, which leaves the part at 0.
        QTest::newRow("non-ASCII digits are not digits") << "1.\u0663"
                                                         << "1.0" << 0;
    }

    void version_order() {
        QFETCH(QString, candidate);
        QFETCH(QString, current);
        QFETCH(int, order);
        QCOMPARE(compare_versions(candidate, current), order);
        // Swapping the arguments must flip the sign, so each row also covers the opposite
        // direction.
        QCOMPARE(compare_versions(current, candidate), -order);
        // Newer means strictly above: a version equal to the current one offers no update.
        QCOMPARE(is_newer_version(candidate, current), order > 0);
    }

    void version_parts_and_default_current() {
        // Parts stay text: "3-beta4" gives "34", "x" stays as an empty entry that holds its place,
        // and "007" loses its zeros.
        QCOMPARE(version_parts(QStringLiteral("v3-beta4.x.007")), (QList<QString>{"34", "", "7"}));
        // With one argument the comparison uses the default current version, and APP_VERSION must
        // not count as newer than that. The next check holds as long as the default stays below
        // 99.0.
        QVERIFY(!is_newer_version(APP_VERSION));
        QVERIFY(is_newer_version(QStringLiteral("99.0")));
    }

    // ---- Manifest -----------------------------------------------------------

    void manifest_reading_data() {
        QTest::addColumn<QByteArray>("document");
        // Left empty in rows that expect an error, because the test returns before it looks at
        // this column.
        QTest::addColumn<QStringList>("expected"); // version, installer_url, notes, sha256
        QTest::addColumn<QString>("error");
        // 64 hexadecimal characters, the length of a SHA-256 digest written as text. The first row
        // sends it in upper case and expects this lower-case form back.
        const QString digest = QStringLiteral("ab").repeated(32);
        QTest::newRow("trimmed, digest lower-cased")
            << QByteArray(
                   "{\"version\":\" 1.2.0 \",\"installer_url\":\" https://h/Setup.exe \",\"notes\":\" New things \","
                   "\"sha256\":\"" +
                   digest.toUpper().toLatin1() + "\",\"other\":1}")
            << QStringList{"1.2.0", "https://h/Setup.exe", "New things", digest} << QString();
        // A JSON number is accepted as a version and becomes the text "1.2". Missing notes and
        // sha256 come back empty and are no error here; a missing digest is refused later, by
        // download_installer.
        QTest::newRow("numbers become text") << QByteArray("{\"version\":1.2,\"installer_url\":\"https://h/a.exe\"}")
                                             << QStringList{"1.2", "https://h/a.exe", "", ""} << QString();
        // The three bytes of a UTF-8 byte order mark must not stop the JSON from being read.
        QTest::newRow("byte order mark") << QByteArray("\xEF\xBB\xBF{\"version\":\"2\",\"installer_url\":\"u\"}")
                                         << QStringList{"2", "u", "", ""} << QString();
        QTest::newRow("missing installer_url")
            << QByteArray("{\"version\":\"1.2.0\"}") << QStringList() << MISSING_FIELDS;
        // Fields are trimmed before the check, so a version of blanks counts as missing.
        QTest::newRow("blank version") << QByteArray("{\"version\":\"  \",\"installer_url\":\"https://h/a.exe\"}")
                                       << QStringList() << MISSING_FIELDS;
        // Unlike a number, an object is not turned into text; the field counts as missing.
        QTest::newRow("address as an object")
            << QByteArray("{\"version\":\"1\",\"installer_url\":{\"href\":\"x\"}}") << QStringList() << MISSING_FIELDS;
        // The text ends at the colon because what follows is not fixed by this test; the
        // comparison looks at the start of the message.
        QTest::newRow("not JSON") << QByteArray("<html>Service unavailable</html>") << QStringList()
                                  << "The update manifest could not be read: ";
        // The byte 0xFF cannot occur in UTF-8, so the document is refused as a whole and the
        // character is not replaced.
        QTest::newRow("not UTF-8") << QByteArray("{\"version\":\"1\xff\",\"installer_url\":\"u\"}") << QStringList()
                                   << "The update manifest could not be read: ";
        // This is well-formed JSON, so the refusal comes from the check on the outermost value and
        // carries a fixed text of its own.
        QTest::newRow("an array") << QByteArray("[{\"version\":\"1\"}]") << QStringList()
                                  << "The update manifest could not be read: it is not a JSON object.";
        QTest::newRow("empty") << QByteArray() << QStringList() << "The update manifest could not be read: ";
    }

    void manifest_reading() {
        QFETCH(QByteArray, document);
        QFETCH(QStringList, expected);
        QFETCH(QString, error);
        UpdateInfo info;
        const QString message = error_of([&] { info = parse_update_manifest(document); });
        // An empty expected error marks a row that must succeed; the fields of info are compared
        // in that case only.
        if (!error.isEmpty()) {
            QVERIFY2(message.startsWith(error), qPrintable(message));
            return;
        }
        QCOMPARE(message, QString());
        QCOMPARE((QStringList{info.version, info.installer_url, info.notes, info.sha256}), expected);
    }

    // ---- Addresses and names ------------------------------------------------

    void address_rules_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("https") << "https://updates.example/update.json" << true;
        QTest::newRow("HTTPS upper case") << "HTTPS://updates.example/update.json" << true;
        QTest::newRow("http to 127.0.0.1") << "http://127.0.0.1:8080/update.json" << true;
        QTest::newRow("http to 127.8.9.1") << "http://127.8.9.1/update.json" << true;
        QTest::newRow("http to ::1") << "http://[::1]:8080/update.json" << true;
        QTest::newRow("http to a name") << "http://updates.example/update.json" << false;
        // The host is judged as written and not by what it resolves to, so localhost is refused
        // like other names.
        QTest::newRow("http to localhost by name") << "http://localhost/update.json" << false;
        QTest::newRow("http to another address") << "http://192.0.2.7/update.json" << false;
        // A loopback host does not help other schemes; the exception is for http alone.
        QTest::newRow("ftp to loopback") << "ftp://127.0.0.1/update.json" << false;
        QTest::newRow("file") << "file:///tmp/update.json" << false;
        QTest::newRow("no host") << "https:///update.json" << false;
        QTest::newRow("empty") << "" << false;
    }

    void address_rules() {
        QFETCH(QString, address);
        QFETCH(bool, allowed);
        // address_refusal returns the reason for refusing, and empty text means allowed. The
        // wording is checked in fetch_failures.
        QCOMPARE(address_refusal(QUrl(address)).isEmpty(), allowed);
    }

    void redirect_rules_data() {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("https to https") << "https://a.example/x"
                                        << "https://b.example/y" << true;
        // A redirect is held to a stricter rule than a first address: loopback http may be a
        // starting point, but a chain that began with https must stay on https.
        QTest::newRow("https to loopback http") << "https://a.example/x"
                                                << "http://127.0.0.1/y" << false;
        QTest::newRow("https to http") << "https://a.example/x"
                                       << "http://a.example/y" << false;
        // Moving up from loopback http to https is allowed; the rule stops steps down, not changes
        // of scheme as such.
        QTest::newRow("loopback to https") << "http://127.0.0.1/x"
                                           << "https://a.example/y" << true;
        QTest::newRow("loopback to loopback") << "http://127.0.0.1/x"
                                              << "http://127.0.0.1:81/y" << true;
        QTest::newRow("loopback to plain http") << "http://127.0.0.1/x"
                                                << "http://192.0.2.7/y" << false;
    }

    void redirect_rules() {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(bool, allowed);
        QCOMPARE(redirect_refusal(QUrl(from), QUrl(to)).isEmpty(), allowed);
    }

    void installer_names_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("name");
        // The name built from the version 1.2.0, expected wherever the last segment of the address
        // is unfit as a file name.
        const QString fallback = QStringLiteral("Tressvane_Setup_v1.2.0.exe");
        QTest::newRow("plain") << "https://h/files/Tressvane_Setup_1.2.0.exe"
                               << "1.2.0"
                               << "Tressvane_Setup_1.2.0.exe";
        // The query is not part of the name, and the extension matches in any case while keeping
        // the spelling it came with.
        QTest::newRow("upper-case extension") << "https://h/Setup.EXE?x=1"
                                              << "1.2.0"
                                              << "Setup.EXE";
        QTest::newRow("decoded blank") << "https://h/My%20Setup.exe"
                                       << "1.2.0"
                                       << "My Setup.exe";
        QTest::newRow("../evil.exe keeps its last segment") << "https://h/files/../evil.exe"
                                                            << "1.2.0"
                                                            << "evil.exe";
        // Decoding turns %2F into a slash inside the last segment. Such a name is given up for the
        // fallback and not cut down to "evil.exe", unlike the row above, where the slash was a
        // real separator.
        QTest::newRow("encoded slash") << "https://h/files/..%2Fevil.exe"
                                       << "1.2.0" << fallback;
        QTest::newRow("encoded backslash") << "https://h/files/..%5Cevil.exe"
                                           << "1.2.0" << fallback;
        QTest::newRow("encoded backslash, lower case") << "https://h/files/..%5cevil.exe"
                                                       << "1.2.0" << fallback;
        QTest::newRow("..") << "https://h/files/.."
                            << "1.2.0" << fallback;
        QTest::newRow("empty last segment") << "https://h/files/"
                                            << "1.2.0" << fallback;
        QTest::newRow("no path") << "https://h"
                                 << "1.2.0" << fallback;
        // A segment without the .exe extension is not completed; the fallback takes its place.
        QTest::newRow("download") << "https://h/download"
                                  << "1.2.0" << fallback;
        QTest::newRow("control character") << "https://h/evil%00.exe"
                                           << "1.2.0" << fallback;
        // %3A decodes to a colon, which on NTFS separates a file name from a stream name.
        QTest::newRow("colon (a stream name)") << "https://h/a%3Ab.exe"
                                               << "1.2.0" << fallback;
        // Windows reserves names such as NUL and COM1 in either case, even when an extension
        // follows.
        QTest::newRow("device name") << "https://h/NUL.exe"
                                     << "1.2.0" << fallback;
        QTest::newRow("device name, lower case") << "https://h/com1.exe"
                                                 << "1.2.0" << fallback;
        QTest::newRow("only the extension") << "https://h/.exe"
                                            << "1.2.0" << fallback;
        // The escaped bytes are a character that reverses the direction of the text after it, so
        // the name on screen would differ from the name on disk.
        QTest::newRow("right-to-left mark") << "https://h/a%E2%80%AEexe.exe"
                                            << "1.2.0" << fallback;
        // Slashes and the blank are dropped from the version and the run of dots left behind
        // shrinks to one: "1.2.0/../../x y" becomes "1.2.0.xy".
        QTest::newRow("version reduced") << "https://h/download"
                                         << "1.2.0/../../x y"
                                         << "Tressvane_Setup_v1.2.0.xy.exe";
        // The version is 39 digits, a dot and a 1. The shortened form keeps the 39 digits and must
        // not end in the dot, which would give two dots before "exe".
        QTest::newRow("long version cut just before a dot")
            << "https://h/download" << QStringLiteral("123456789012345678901234567890123456789.1")
            << "Tressvane_Setup_v123456789012345678901234567890123456789.exe";
        // Nothing usable remains of "../..", and the name is still complete, with an empty
        // version.
        QTest::newRow("version without usable characters") << "https://h/download"
                                                           << "../.."
                                                           << "Tressvane_Setup_v.exe";
    }

    void installer_names() {
        QFETCH(QString, address);
        QFETCH(QString, version);
        QFETCH(QString, name);
        const QString chosen = installer_file_name(QUrl(address), version);
        QCOMPARE(chosen, name);
        // Whatever was chosen, fallback names included, must also pass the separate check for
        // plain names.
        QVERIFY(is_plain_installer_name(chosen));
    }

    void progress_percentage_data() {
        QTest::addColumn<qint64>("received");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<int>("percent"); // -1: no value
        // A total of 0 means the server gave no length, so there is no percentage and nothing is
        // divided by zero.
        QTest::newRow("no length") << qint64(5000) << qint64(0) << -1;
        QTest::newRow("start") << qint64(0) << qint64(200) << 0;
        QTest::newRow("quarter") << qint64(50) << qint64(200) << 25;
        // 199 of 200 is 99.5 percent and gives 99. Rounding up would show 100 before the last byte
        // is in.
        QTest::newRow("whole part only") << qint64(199) << qint64(200) << 99;
        QTest::newRow("never above 100") << qint64(300) << qint64(200) << 100;
        // 500 MiB of 512 MiB is 97.65 percent, cut to 97. The byte count times 100 is about 52
        // billion, so the calculation needs more than 32 bits.
        QTest::newRow("large files") << qint64(500) * 1024 * 1024 << qint64(512) * 1024 * 1024 << 97;
    }

    void progress_percentage() {
        QFETCH(qint64, received);
        QFETCH(qint64, total);
        QFETCH(int, percent);
        QCOMPARE(download_percentage(received, total).value_or(-1), percent);
    }

    // ---- Manifest over the wire ---------------------------------------------

    void fetch_reads_the_manifest_with_our_headers() {
        m_server->set_route(
            "/update.json",
            HttpTestServer::ok("{\"version\":\"9.0.0\",\"installer_url\":\"https://h/Setup.exe\",\"notes\":\"n\"}"));
        const UpdateInfo info = fetch_update_info(m_server->url(QStringLiteral("/update.json")));
        QCOMPARE(info.version, QStringLiteral("9.0.0"));
        QCOMPARE(info.notes, QStringLiteral("n"));
        // One fetch is one request: no probe beforehand and no second try.
        QCOMPARE(m_server->requests().size(), 1);
        const auto headers = m_server->requests().first().headers;
        QCOMPARE(headers.value("user-agent"), QByteArray("Tressvane/") + APP_VERSION.toUtf8());
        QCOMPARE(headers.value("accept"), QByteArray("application/json, application/octet-stream, */*"));
    }

    void fetch_failures_data() {
        QTest::addColumn<QString>("address"); // a path on the test server, or a whole address
        QTest::addColumn<QString>("error");
        // How many requests reach the test server; 0 shows that the refusal came before any
        // connection to it.
        QTest::addColumn<int>("requests");
        // The blank does not start with a slash, so it is passed on unchanged and has to count as
        // no address.
        QTest::newRow("no address") << " "
                                    << "The update service has not been connected yet. Add the hosted update "
                                       "manifest URL to UPDATE_MANIFEST_URL in app_info."
                                    << 0;
        QTest::newRow("missing installer_url") << "/partial.json" << MISSING_FIELDS << 1;
        QTest::newRow("not JSON") << "/page.html"
                                  << "The update manifest could not be read: " << 1;
        QTest::newRow("not found") << "/nothing.json"
                                   << "The update server answered 404 Not Found." << 1;
        // The text stops at "allowed" because the full message goes on differently depending on
        // whether the length was announced.
        QTest::newRow("too large") << "/huge.json"
                                   << "The download is larger than the 1 MiB allowed" << 1;
        QTest::newRow("plain http elsewhere") << "http://updates.example/update.json"
                                              << "Refused to connect to http://updates.example/update.json" << 0;
        // The one request is the fetch of /moved.json itself; the refusal follows from reading
        // where it points.
        QTest::newRow("redirect to plain http") << "/moved.json"
                                                << "Refused a redirect to http://192.0.2.7/" << 1;
        QTest::newRow("server silent") << "/silent.json"
                                       << "The update server did not answer in time." << 1;
    }

    void fetch_failures() {
        QFETCH(QString, address);
        QFETCH(QString, error);
        QFETCH(int, requests);
        m_server->set_route("/partial.json", HttpTestServer::ok("{\"version\":\"9.0.0\"}"));
        m_server->set_route("/page.html", HttpTestServer::ok("<html></html>"));
        // Ten bytes over 1 MiB, just enough to cross the real manifest limit, which the call below
        // keeps.
        m_server->set_route("/huge.json", HttpTestServer::ok(QByteArray(1024 * 1024 + 10, ' ')));
        m_server->set_route("/moved.json", HttpTestServer::redirect(QStringLiteral("http://192.0.2.7/update.json")));
        HttpResponse silent = HttpTestServer::ok("{\"version\"");
        // The server sends the first 3 bytes of the body and then nothing more, with the
        // connection left open, so the client's own time limit has to end the wait.
        silent.stall_after = 3;
        m_server->set_route("/silent.json", silent);
        const QString url = address.startsWith(u'/') ? m_server->url(address) : address;
        // Shortens the time limit so that the silent row ends quickly; the size limit remains the
        // one normally used for manifests.
        const QString message = error_of([&] { fetch_update_info(url, {300, MANIFEST_LIMITS.max_bytes}); });
        QVERIFY2(!message.isEmpty(), "the fetch did not fail");
        QVERIFY2(message.startsWith(error), qPrintable(message));
        QCOMPARE(m_server->requests().size(), requests);
    }

    // ---- Installer download ---------------------------------------------------

    void download_verifies_and_keeps_the_file_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("send_length");
        QTest::addColumn<bool>("upper_case_digest");
        QTest::addColumn<int>("piece_bytes");
        // Built from the version 2.0.0 that the test puts in its UpdateInfo, not from the address.
        const QString fallback = QStringLiteral("Tressvane_Setup_v2.0.0.exe");
        QTest::newRow("with length") << "/files/Tressvane_Setup_2.0.0.exe"
                                     << "Tressvane_Setup_2.0.0.exe" << true << false << 0;
        QTest::newRow("upper-case digest") << "/files/Setup.exe"
                                           << "Setup.exe" << true << true << 0;
        QTest::newRow("no Content-Length") << "/files/Setup.exe"
                                           << "Setup.exe" << false << false << 0;
        QTest::newRow("slow, in pieces") << "/files/Setup.exe"
                                         << "Setup.exe" << true << false << 16384;
        // This path redirects to /blob. The file is still called Setup.exe, so the name comes from
        // the address in the manifest; taken from the final address it would be the fallback.
        QTest::newRow("redirected on loopback") << "/get/Setup.exe"
                                                << "Setup.exe" << true << false << 0;
        QTest::newRow("../evil.exe") << "/files/../evil.exe"
                                     << "evil.exe" << true << false << 0;
        QTest::newRow("..%2Fevil.exe") << "/files/..%2Fevil.exe" << fallback << true << false << 0;
        QTest::newRow("..%5Cevil.exe") << "/files/..%5Cevil.exe" << fallback << true << false << 0;
        QTest::newRow("..") << "/files/.." << fallback << true << false << 0;
        QTest::newRow("empty last segment") << "/files/" << fallback << true << false << 0;
        QTest::newRow("download") << "/download" << fallback << true << false << 0;
    }

    void download_verifies_and_keeps_the_file() {
        QFETCH(QString, path);
        QFETCH(QString, name);
        QFETCH(bool, send_length);
        QFETCH(bool, upper_case_digest);
        QFETCH(int, piece_bytes);
        // The odd 17 bytes keep the size off block boundaries, so the last read or write is a
        // partial one.
        const QByteArray body = installer_bytes(300 * 1024 + 17);
        HttpResponse response = HttpTestServer::ok(body);
        response.send_length = send_length;
        response.piece_bytes = piece_bytes;
        response.piece_interval_ms = 5;
        // The default response answers paths that have no route, so the odd paths in the table
        // need none of their own.
        m_server->set_default(response);
        m_server->set_route("/get/Setup.exe", HttpTestServer::redirect(m_server->url(QStringLiteral("/blob"))));
        // The UpdateInfo is built by hand and skips the lower-casing done by
        // parse_update_manifest, so download_installer itself has to accept an upper-case digest.
        const QString digest = upper_case_digest ? sha256_of(body).toUpper() : sha256_of(body);
        const UpdateInfo info{QStringLiteral("2.0.0"), m_server->url(path), QString(), digest};

        QList<QPair<qint64, qint64>> calls;
        const QString saved = download_installer(info, [&calls](qint64 received, qint64 total) {
            calls.append({received, total});
        });

        const QFileInfo file(saved);
        QCOMPARE(file.fileName(), name);
        const QString folder = file.dir().dirName();
        QVERIFY2(folder.startsWith(QString::fromLatin1(DOWNLOAD_FOLDER_PREFIX)), qPrintable(folder));
        // The private folder and the installer in it, nothing else anywhere.
        QCOMPARE(m_sandbox->entries(), (QStringList{folder + u'/', folder + u'/' + name}));
        // The private folder must sit directly in the sandbox, not in some deeper folder that
        // happens to have the right name.
        QCOMPARE(QFileInfo(file.absolutePath()).absoluteFilePath(), QDir(m_sandbox->path()).absoluteFilePath(folder));
#ifndef Q_OS_WIN
        // Nobody but the owner may read, write or enter the folder. This is checked off Windows,
        // where Qt's flags mirror the Unix mode bits.
        QCOMPARE(QFile::permissions(file.absolutePath()) & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup |
                                                            QFile::WriteOther | QFile::ExeGroup | QFile::ExeOther),
                 QFileDevice::Permissions());
#endif
        QFile written(saved);
        QVERIFY(written.open(QIODevice::ReadOnly));
        QCOMPARE(written.readAll(), body);

        QVERIFY(!calls.isEmpty());
        // The last progress call has to report the full size, or a progress display would stop
        // short of the end.
        QCOMPARE(calls.last().first, qint64(body.size()));
        for (const auto& [received, total] : calls) {
            // Without a Content-Length the total is reported as 0, the value for which
            // download_percentage gives no percentage.
            QCOMPARE(total, send_length ? qint64(body.size()) : qint64(0));
            QVERIFY(received <= body.size());
        }
        // 307217 bytes in pieces of 16384 make 19 pieces, 5 ms apart. Some may arrive together, so
        // the test asks for just more than two calls.
        if (piece_bytes > 0)
            QVERIFY2(calls.size() > 2, "a slow body arrives in several reads");
    }

    void download_failures_leave_nothing_data() {
        // Selects a branch in the test below. A kind containing "cap" also lowers the size limit
        // to 64 KiB, so a new name must not contain those letters by chance.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("error");
        QTest::addColumn<int>("requests");
        // No request is made: without a well-formed digest there is nothing to check a download
        // against, so it is refused before connecting. A digest that is well-formed but wrong
        // shows up after the download, hence its 1.
        QTest::newRow("no digest") << "no digest" << VERIFICATION_FAILED << 0;
        QTest::newRow("malformed digest") << "malformed digest" << VERIFICATION_FAILED << 0;
        QTest::newRow("wrong digest") << "wrong digest" << VERIFICATION_FAILED << 1;
        QTest::newRow("breaks off part-way") << "drop"
                                             << "The download broke off before it was complete." << 1;
        // With no announced length, a dropped connection looks like a normal end. The digest is
        // what reveals that 40 KiB arrived and not 96.
        QTest::newRow("breaks off, no length") << "drop without length" << VERIFICATION_FAILED << 1;
        // The header announces 1000 bytes for a body of 98304, so the data taken under that length
        // cannot match the digest of the whole.
        QTest::newRow("more bytes than announced") << "more than announced" << VERIFICATION_FAILED << 1;
        // With no length to judge beforehand, the limit is noticed while reading, and the message
        // says stopped. The next row announces 96 KiB and is turned down from the headers, so its
        // message says not started.
        QTest::newRow("no length, past the cap")
            << "past cap"
            << "The download is larger than the 64 KiB allowed and was stopped." << 1;
        QTest::newRow("announced past the cap")
            << "announced past cap"
            << "The download is larger than the 64 KiB allowed and was not started." << 1;
        QTest::newRow("server goes silent") << "stall"
                                            << "The update server did not answer in time." << 1;
        QTest::newRow("not found") << "not found"
                                   << "The update server answered 404 Not Found." << 1;
        QTest::newRow("plain http elsewhere") << "plain http"
                                              << "Refused to connect to http://192.0.2.7/" << 0;
    }

    void download_failures_leave_nothing() {
        QFETCH(QString, kind);
        QFETCH(QString, error);
        QFETCH(int, requests);
        // 96 KiB lies above the lowered limit of 64 KiB and above the points where the server
        // drops (40 KiB) or stalls (20 KiB), so each of these cuts falls inside the body.
        const QByteArray body = installer_bytes(96 * 1024);
        HttpResponse response = HttpTestServer::ok(body);
        QString digest = sha256_of(body);
        QString address = m_server->url(QStringLiteral("/files/Setup.exe"));
        if (kind == QStringLiteral("no digest"))
            digest.clear();
        else if (kind == QStringLiteral("malformed digest"))
            digest = digest.left(40);
        else if (kind == QStringLiteral("wrong digest"))
            digest = sha256_of("something else");
        else if (kind == QStringLiteral("drop"))
            response.drop_after = 40 * 1024;
        else if (kind == QStringLiteral("drop without length")) {
            // Both settings are needed: with the length still sent, the missing bytes would be
            // noticed and reported as a download that broke off.
            response.drop_after = 40 * 1024;
            response.send_length = false;
        } else if (kind == QStringLiteral("more than announced"))
            response.announced_length = 1000;
        else if (kind == QStringLiteral("past cap"))
            response.send_length = false;
        else if (kind == QStringLiteral("stall"))
            response.stall_after = 20 * 1024;
        else if (kind == QStringLiteral("not found"))
            response = HttpResponse{404, "Not Found", {}, "no such file"};
        else if (kind == QStringLiteral("plain http"))
            address = QStringLiteral("http://192.0.2.7/files/Setup.exe");
        // Set after the branches above, since they change or replace the response.
        m_server->set_default(response);
        const TransferLimits limits{400, kind.contains(QStringLiteral("cap")) ? 64 * 1024 : INSTALLER_LIMITS.max_bytes};
        const UpdateInfo info{QStringLiteral("2.0.0"), address, QString(), digest};

        const QString message = error_of([&] { download_installer(info, {}, limits); });
        QVERIFY2(!message.isEmpty(), "the download did not fail");
        QVERIFY2(message.startsWith(error), qPrintable(message));
        // Also confirms that a failed download is not tried again.
        QCOMPARE(m_server->requests().size(), requests);
        verify_nothing_left();
    }

    // The refusal comes before any connection: a listener on this machine's
    // own outside address sees nothing.
    void redirect_to_plain_http_is_refused_unvisited() {
        // A second listener cannot use loopback for this test, because redirects to loopback http
        // are allowed.
        const QHostAddress outside = outside_address();
        if (outside.isNull())
            QSKIP("this machine has no address besides loopback");
        HttpTestServer target(outside);
        QVERIFY(target.listening());
        target.set_default(HttpTestServer::ok("MZ"));
        const QString plain = target.url_on(outside.toString(), QStringLiteral("/evil.exe"));
        m_server->set_route("/files/Setup.exe", HttpTestServer::redirect(plain));
        // The digest matches what the target would serve, so following the redirect would lead to
        // a successful download. That leaves the redirect rule as the reason for the failure.
        const UpdateInfo info{QStringLiteral("2.0.0"), m_server->url(QStringLiteral("/files/Setup.exe")), QString(),
                              sha256_of("MZ")};

        const QString message = error_of([&] { download_installer(info); });
        QVERIFY2(message.startsWith(QStringLiteral("Refused a redirect to ") + plain), qPrintable(message));
        // Keeps the event loop running for a moment, so that a connection already on its way would
        // be counted before the check for 0.
        QTest::qWait(50);
        QCOMPARE(target.connections(), 0);
        verify_nothing_left();
    }

    // A worker thread asked to stop ends its transfer and removes what it wrote.
    void interrupted_download_leaves_nothing() {
        HttpResponse response = HttpTestServer::ok(installer_bytes(64 * 1024));
        // Stalling after 1024 bytes holds the transfer open with part of the body received, so it
        // cannot complete before the interruption.
        response.stall_after = 1024;
        m_server->set_default(response);
        // The digest belongs to other data, which does not matter because the transfer never gets
        // as far as the comparison. It must be well-formed, though, or the download would be
        // refused without a request.
        const UpdateInfo info{QStringLiteral("2.0.0"), m_server->url(QStringLiteral("/Setup.exe")), QString(),
                              sha256_of("x")};
        // Written by the worker and read here once the thread has finished, so it needs no lock.
        QString message;
        // Declared after the objects its function captures by reference, so the thread object is
        // destroyed before them.
        std::unique_ptr<QThread> thread(
            QThread::create([&] { message = error_of([&] { download_installer(info); }); }));
        thread->start();
        QTRY_COMPARE(m_server->requests().size(), 1);
        // Waits until something is on disk. Interrupting earlier could let the final check pass
        // without anything having needed removal.
        QTRY_VERIFY(!m_sandbox->entries().isEmpty());
        thread->requestInterruption();
        QTRY_VERIFY_WITH_TIMEOUT(thread->isFinished(), 5000);
        // The exact text tells an interruption from a time limit, which would report that the
        // server did not answer in time.
        QCOMPARE(message, QStringLiteral("The transfer was cancelled."));
        verify_nothing_left();
    }

    // ---- Starting the installer ---------------------------------------------

    void launch_goes_through_the_platform_starter() {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("Setup.exe"));
        QFile file(path);
        // An empty file is enough: the launch needs the file to exist, and the starter below
        // records the call without running anything.
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();

        // Off Windows there is no starter: the same call path refuses.
        const QString without = error_of([&] { launch_installer(path); });
#ifdef Q_OS_WIN
        Q_UNUSED(without);
#else
        QCOMPARE(without, QStringLiteral("The Tressvane installer can only run on Windows."));
#endif
        // Collects program and working folder in turn, two entries for each call of the starter.
        QStringList started;
        bool answer = true;
        set_process_starter([&](const QString& program, const QString& working_folder) {
            started << program << working_folder;
            return answer;
        });
        QCOMPARE(error_of([&] { launch_installer(path); }), QString());
        // The starter receives absolute paths with the platform's own separators, and the
        // installer's folder as the working folder.
        QCOMPARE(started, (QStringList{QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()),
                                       QDir::toNativeSeparators(QFileInfo(path).absolutePath())}));
        // The starter returning false is how a failed start is reported; launch_installer has to
        // turn it into an error.
        answer = false;
        QVERIFY(
            error_of([&] { launch_installer(path); }).startsWith(QStringLiteral("The installer could not be started")));
        // Emptied so that the last check proves the starter is not called at all when the file is
        // missing.
        started.clear();
        QVERIFY(error_of([&] {
                    launch_installer(path + QStringLiteral(".gone"));
                }).startsWith(QStringLiteral("The installer file was not found")));
        QVERIFY(started.isEmpty());
        // The starter refers to locals of this function, so it must be removed before they go out
        // of scope.
        set_process_starter({});
    }
};

// Runs the tests under QCoreApplication, which gives the event loop that networking and timers
// need without a display. The include after it brings in the moc output, needed because the
// Q_OBJECT class is defined in a source file and not in a header.
QTEST_GUILESS_MAIN(TestUpdateManager)
#include "test_update_manager.moc"
