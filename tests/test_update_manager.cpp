/*
 * Runs the update code end to end on one machine: version comparison, manifest parsing, address
 * and redirect rules, file naming, downloading and the start of the installer. Most groups pair a
 * table of rows with a method that fetches one row and checks it. The network groups talk to a
 * local HTTP server that is rebuilt for each row, which lets a test count exactly the requests its
 * own transfer made. Downloads land in a shared sandbox folder, emptied before each row, whose
 * listing then shows what a transfer kept or left behind. Failures arrive as UpdateError and are
 * turned into text, so a row names the expected message, often only its beginning.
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

// A missing, a malformed and a mismatching digest share this one text, so rows that expect it tell
// the cases apart by the number of requests made.
const QString VERIFICATION_FAILED = QStringLiteral("The downloaded installer failed its security verification.");
const QString MISSING_FIELDS = QStringLiteral("The update manifest is missing version or installer_url.");

// Turns a throwing call into a value to compare: the message when an UpdateError is thrown, a null
// string when the action returns normally. A null string equals QString() in QCOMPARE, which is
// how tests state that nothing failed. Exceptions of other types pass through and are not
// swallowed here.
QString error_of(const std::function<void()>& action) {
    try {
        action();
    } catch (const UpdateError& error) {
        return error.message();
    }
    // Reached only when the action did not throw.
    return QString();
}

// An address of this machine that is not loopback, when it has one.
QHostAddress outside_address() {
    // Takes the first match in the order the system lists its addresses. IPv6 is passed over, so
    // the result can be put into a URL without brackets.
    for (const QHostAddress& address : QNetworkInterface::allAddresses()) {
        if (!address.isLoopback() && address.protocol() == QAbstractSocket::IPv4Protocol)
            return address;
    }
    // A default-built QHostAddress is null, and the caller tests for that to skip.
    return {};
}

} // namespace

// Qt Test calls the private slots itself: initTestCase and cleanupTestCase once around the whole
// run, init and cleanup around each row. A slot ending in _data fills the table for the slot of
// the same name without the ending, and its column names and types must match the QFETCH lines
// there.
class TestUpdateManager : public QObject {
    Q_OBJECT

    std::unique_ptr<tvx_test::TempSandbox> m_sandbox;
    // Replaced by init for each row, so routes, recorded requests and the port never carry over
    // from one row to the next.
    std::unique_ptr<HttpTestServer> m_server;
    // What set_process_starter handed back when the tests took over; it is put in place again when
    // the run ends.
    ProcessStarter m_previous_starter;

    // After a failed download: nothing at all in the temporary folder.
    void verify_nothing_left() {
        // QVERIFY2 returns only from this helper, not from the test that called it. That is why
        // callers make it their last step: nothing after it could rely on the folder being empty.
        const QStringList left = m_sandbox->entries();
        QVERIFY2(left.isEmpty(), qPrintable(left.join(u' ')));
    }

private Q_SLOTS:
    void initTestCase() {
        // Runs before the sandbox is made and before any server or transfer exists.
        tvx_test::init_test_environment();
        m_sandbox = std::make_unique<tvx_test::TempSandbox>();
        QVERIFY(m_sandbox->valid());
        // Nothing may ever be started by these tests.
        m_previous_starter = set_process_starter({});
    }

    void cleanupTestCase() { set_process_starter(m_previous_starter); }

    // The sandbox object outlives the rows, but its contents do not: without the clear, a file
    // kept by a successful download would show up as a leftover in a later row.
    void init() {
        m_sandbox->clear();
        m_server = std::make_unique<HttpTestServer>();
        QVERIFY(m_server->listening());
    }

    // Takes the server down before the next init builds another, also when the row failed
    // part-way.
    void cleanup() { m_server.reset(); }

    // ---- Version order ------------------------------------------------------

    void version_order_data() {
        // The order is 1 when the candidate is the higher version, -1 when it is the lower and 0
        // when both rank the same.
        QTest::addColumn<QString>("candidate");
        QTest::addColumn<QString>("current");
        QTest::addColumn<int>("order");
        // Parts compare as numbers: 10 is above 9, although as text "1.10" would sort before
        // "1.9".
        QTest::newRow("1.10 above 1.9") << "1.10"
                                        << "1.9" << 1;
        QTest::newRow("1.9 below 1.10") << "1.9"
                                        << "1.10" << -1;
        // Zeros at the end of the core are dropped, so "1.2.0" and "1.2" both come down to the
        // parts 1 and 2.
        QTest::newRow("1.2 equals 1.2.0") << "1.2"
                                          << "1.2.0" << 0;
        QTest::newRow("v1.2.1 above 1.2") << "v1.2.1"
                                          << "1.2" << 1;
        // Surrounding blanks go first, then every leading v in either case, which leaves 1.2.1 to
        // compare with 1.2.
        QTest::newRow("blanks, case, several v") << "  VV1.2.1 "
                                                 << "1.2" << 1;
        // "010" is read as 10, not as a decimal fraction, and so stands above 9.
        QTest::newRow("leading zeros") << "1.010"
                                       << "1.9" << 1;
        // An empty version has no parts, and "0.0" loses both of its zeros, so the two are equal.
        QTest::newRow("empty equals 0") << ""
                                        << "0.0" << 0;
        // These parts exceed what 64 bits can hold. Converting them to an integer would overflow
        // or fail and lose the difference in the last digit, so they have to be compared as digit
        // strings.
        QTest::newRow("longer than any integer") << "1.99999999999999999999999"
                                                 << "1.99999999999999999999998" << 1;
        // Pre-releases come before their release.
        QTest::newRow("1.1.7-rc1 below 1.1.7") << "1.1.7-rc1"
                                               << "1.1.7" << -1;
        QTest::newRow("1.1.8-rc1 below 1.1.8") << "1.1.8-rc1"
                                               << "1.1.8" << -1;
        QTest::newRow("1.1.8-rc1 above 1.1.7") << "1.1.8-rc1"
                                               << "1.1.7" << 1;
        QTest::newRow("pre-release above the release before") << "1.3-beta4"
                                                              << "1.2.9" << 1;
        // The digits after the hyphen must not run into the core. Here the second part is 3, below
        // 34; gluing "3" and "4" together would make the two versions equal.
        QTest::newRow("3-beta4 is no longer 34") << "1.3-beta4"
                                                 << "1.34" << -1;
        QTest::newRow("rc1 below rc2") << "1.2.0-rc1"
                                       << "1.2.0-rc2" << -1;
        // The pre-release splits at its dots, and identifiers made only of digits compare by
        // value: 2 is below 10, while character order would put "10" first.
        QTest::newRow("rc.2 below rc.10, numerically") << "1.2.0-rc.2"
                                                       << "1.2.0-rc.10" << -1;
        QTest::newRow("numeric below alphanumeric") << "1.0.0-1"
                                                    << "1.0.0-alpha" << -1;
        QTest::newRow("numeric below alphanumeric, inside") << "1.0.0-alpha.1"
                                                            << "1.0.0-alpha.beta" << -1;
        QTest::newRow("alphanumeric in character order") << "1.0.0-alpha"
                                                         << "1.0.0-beta" << -1;
        // With the shared identifiers equal, the set that has one more ranks higher: {alpha, 1} is
        // above {alpha}.
        QTest::newRow("longer set wins when all equal") << "1.0.0-alpha.1"
                                                        << "1.0.0-alpha" << 1;
        QTest::newRow("numeric identifiers ignore leading zeros") << "1.0.0-rc.01"
                                                                  << "1.0.0-rc.1" << 0;
        // Zero has to stay a numeric identifier after its leading zeros are removed. If it shrank
        // to nothing, it could be taken for text or for no pre-release at all.
        QTest::newRow("zero identifier is numeric") << "1.0.0-0"
                                                    << "1.0.0-a" << -1;
        QTest::newRow("pre-release case ignored") << "1.2.0-RC1"
                                                  << "1.2.0-rc1" << 0;
        QTest::newRow("pre-release of a padded core") << "1.2-rc1"
                                                      << "1.2.0-rc1" << 0;
        // The core ends at the first character that is neither digit nor dot, so "rc1" begins a
        // pre-release even without its hyphen.
        QTest::newRow("pre-release without a hyphen") << "1.2.0rc1"
                                                      << "1.2.0" << -1;
        // The core is just 1 and "x" is a pre-release of it, which puts "1.x" below the finished
        // 1.0.
        QTest::newRow("a word after the core is a pre-release") << "1.x"
                                                                << "1.0" << -1;
        // Once a word has begun the pre-release, later numbers belong to it as well: {x, 1} is
        // longer than {x} and so higher, while the core stays 1 in both.
        QTest::newRow("digits after such a word count in the pre-release") << "1.x.1"
                                                                           << "1.x" << 1;
        QTest::newRow("2.rc1 is a pre-release of 2") << "2.rc1"
                                                     << "2.0" << -1;
        // U+0663 is the Arabic-Indic digit three, which QChar::isDigit accepts. Counted as 3 it
        // would make this version the higher one; only 0 to 9 may count, so it is handled like a
        // word.
        QTest::newRow("non-ASCII digits are not digits") << "1.\u0663"
                                                         << "1.0" << -1;
        QTest::newRow("core decides before the pre-release") << "1.2.1-alpha"
                                                             << "1.2.0" << 1;
        // Build metadata never orders.
        QTest::newRow("build metadata ignored") << "1.2.0+build.5"
                                                << "1.2.0" << 0;
        QTest::newRow("build metadata of two builds") << "1.2.0+5"
                                                      << "1.2.0+4" << 0;
        QTest::newRow("build metadata after a pre-release") << "1.2.0-rc1+b7"
                                                            << "1.2.0-rc1" << 0;
        // What follows the plus sign is cut off before any pre-release is looked for. The
        // candidate is therefore the plain release 1.2.0, which stands above its own rc1.
        QTest::newRow("build metadata is no pre-release") << "1.2.0+rc1"
                                                          << "1.2.0-rc1" << 1;
    }

    void version_order() {
        QFETCH(QString, candidate);
        QFETCH(QString, current);
        QFETCH(int, order);
        // Each row is checked in both directions, so a comparison that is right one way and wrong
        // the other cannot pass.
        QCOMPARE(compare_versions(candidate, current), order);
        QCOMPARE(compare_versions(current, candidate), -order);
        QCOMPARE(is_newer_version(candidate, current), order > 0);
        // Two keys must be equal exactly when the order is 0. A key that kept a trailing zero, for
        // example, would break this for "1.2" and "1.2.0".
        QCOMPARE(version_key(candidate) == version_key(current), order == 0);
    }

    // The precedence example of semantic versioning, shuffled and sorted back.
    void semantic_versioning_chain() {
        // Written in ascending order, with one step for each rule: longer set, number before word,
        // numeric value, release after its candidates, and a pre-release of the next version.
        const QStringList chain{"1.0.0-alpha",  "1.0.0-alpha.1", "1.0.0-alpha.beta", "1.0.0-beta",
                                "1.0.0-beta.2", "1.0.0-beta.11", "1.0.0-rc.1",       "1.0.0",
                                "1.0.1-0",      "1.0.1"};
        // Uses each index from 0 to 9 once, so the sorted list can equal the chain only if the
        // comparison restores the whole order.
        QStringList sorted{chain.at(7), chain.at(3), chain.at(9), chain.at(0), chain.at(5),
                           chain.at(1), chain.at(8), chain.at(6), chain.at(2), chain.at(4)};
        // std::sort needs a strict weak ordering, so this also relies on compare_versions being
        // transitive across neighbours that are decided by different rules.
        std::sort(sorted.begin(), sorted.end(),
                  [](const QString& a, const QString& b) { return compare_versions(a, b) < 0; });
        QCOMPARE(sorted, chain);
    }

    void version_keys_and_default_current() {
        // The leading v is dropped and the core stops at the hyphen, leaving one part. The rest
        // splits at its dots, with "007" reduced to "7" and "beta4" kept whole.
        QCOMPARE(version_key(QStringLiteral("v3-beta4.x.007")).core, (QList<QString>{"3"}));
        QCOMPARE(version_key(QStringLiteral("v3-beta4.x.007")).pre_release, (QList<QString>{"beta4", "x", "7"}));
        // Traced through: "+meta" is cut, "01" becomes "1", the inner 0 becomes an empty string,
        // 20 stays, and the two zeros at the end disappear. The inner zero has to keep its place,
        // or 1.0.20 would read as 1.20.
        QCOMPARE(version_key(QStringLiteral("01.0.20.0.0+meta")).core, (QList<QString>{"1", "", "20"}));
        QCOMPARE(version_key(QStringLiteral("1.0.0")).pre_release, QList<QString>());
        // In a pre-release an all-zero identifier keeps a single "0", unlike in the core, where
        // zero is stored as an empty string.
        QCOMPARE(version_key(QStringLiteral("1-000")).pre_release, (QList<QString>{"0"}));
        // Without a second argument the candidate is measured against the running application's
        // own version, and an equal version is not an update.
        QVERIFY(!is_newer_version(APP_VERSION));
        QVERIFY(!is_newer_version(APP_VERSION + QStringLiteral("-rc1")));
        QVERIFY(is_newer_version(QStringLiteral("99.0")));
    }

    // ---- Manifest -----------------------------------------------------------

    void manifest_reading_data() {
        // A row fills either the expected fields or the error; an empty error marks a document
        // that must parse.
        QTest::addColumn<QByteArray>("document");
        QTest::addColumn<QStringList>("expected"); // version, installer_url, notes, sha256
        QTest::addColumn<QString>("error");
        // "ab" repeated 32 times gives 64 hexadecimal characters, the length of a SHA-256 digest.
        const QString digest = QStringLiteral("ab").repeated(32);
        QTest::newRow("trimmed, digest lower-cased")
            << QByteArray(
                   "{\"version\":\" 1.2.0 \",\"installer_url\":\" https://h/Setup.exe \",\"notes\":\" New things \","
                   "\"sha256\":\"" +
                   digest.toUpper().toLatin1() + "\",\"other\":1}")
            << QStringList{"1.2.0", "https://h/Setup.exe", "New things", digest} << QString();
        // The JSON reader keeps no written form of a number (1.10 would read as "1.1").
        QTest::newRow("a number as the version")
            << QByteArray("{\"version\":1.10,\"installer_url\":\"https://h/a.exe\"}") << QStringList()
            << "The update manifest could not be read: \"version\" is a number, not text.";
        // Even a whole number, which would survive conversion to text, is refused, so the rule
        // stays simple: the version must be quoted.
        QTest::newRow("a whole number as the version")
            << QByteArray("{\"version\":2,\"installer_url\":\"https://h/a.exe\"}") << QStringList()
            << "The update manifest could not be read: \"version\" is a number, not text.";
        // An unquoted 1e5 is a valid JSON number, so only a check of the value's type can notice
        // that the digest is not text.
        QTest::newRow("a number as the digest")
            << QByteArray("{\"version\":\"2\",\"installer_url\":\"https://h/a.exe\",\"sha256\":1e5}") << QStringList()
            << "The update manifest could not be read: \"sha256\" is a number, not text.";
        QTest::newRow("a number as the notes")
            << QByteArray("{\"version\":\"2\",\"installer_url\":\"https://h/a.exe\",\"notes\":0}") << QStringList()
            << "The update manifest could not be read: \"notes\" is a number, not text.";
        QTest::newRow("a lone surrogate")
            << QByteArray("{\"version\":\"2\",\"installer_url\":\"https://h/a.exe\",\"notes\":\"a\\ud800\"}")
            << QStringList() << "The update manifest could not be read: \"notes\" is not valid text.";
        QTest::newRow("escapes and other keys")
            << QByteArray("{\"version\":\"2\\u002e0\",\"installer_url\":\"u\",\"notes\":\"a\\nb\\u0000\",\"size\":12}")
            << QStringList{"2.0", "u", QStringLiteral("a\nb") + QChar(0), ""} << QString();
        // Byte order marks are trimmed from the ends of a field, raw or escaped, but one in the
        // middle of a field stays. The literal is split before "1.2" because a C++ hex escape
        // takes in every hex digit that follows, and \xBF1 would become one escape.
        QTest::newRow("byte order marks inside a text")
            << QByteArray("{\"version\":\"\xEF\xBB\xBF\xEF\xBB\xBF"
                          "1.2\\ufeff\",\"installer_url\":\"u\xEF\xBB\xBFv\"}")
            << QStringList{"1.2", QStringLiteral("u\uFEFFv"), "", ""} << QString();
        // A mark in front of the whole document is skipped as well; a strict JSON reader would
        // stop at it.
        QTest::newRow("byte order mark") << QByteArray("\xEF\xBB\xBF{\"version\":\"2\",\"installer_url\":\"u\"}")
                                         << QStringList{"2", "u", "", ""} << QString();
        QTest::newRow("missing installer_url")
            << QByteArray("{\"version\":\"1.2.0\"}") << QStringList() << MISSING_FIELDS;
        QTest::newRow("blank version") << QByteArray("{\"version\":\"  \",\"installer_url\":\"https://h/a.exe\"}")
                                       << QStringList() << MISSING_FIELDS;
        // An object is neither text nor a number, so it counts as a missing field rather than
        // getting the message for numbers.
        QTest::newRow("address as an object")
            << QByteArray("{\"version\":\"1\",\"installer_url\":{\"href\":\"x\"}}") << QStringList() << MISSING_FIELDS;
        // Only the start of the message is given, because what follows is the reader's own
        // description of the error.
        QTest::newRow("not JSON") << QByteArray("<html>Service unavailable</html>") << QStringList()
                                  << "The update manifest could not be read: ";
        // The byte 0xFF cannot occur in UTF-8, so the document has to be refused rather than read
        // with a replacement character.
        QTest::newRow("not UTF-8") << QByteArray("{\"version\":\"1\xff\",\"installer_url\":\"u\"}") << QStringList()
                                   << "The update manifest could not be read: ";
        QTest::newRow("an array") << QByteArray("[{\"version\":\"1\"}]") << QStringList()
                                  << "The update manifest could not be read: it is not a JSON object.";
        QTest::newRow("empty") << QByteArray() << QStringList() << "The update manifest could not be read: ";
    }

    // Follows one of two paths. A row with an error checks only how the message begins; a row
    // without one compares all four fields and then sends them through update_manifest_document
    // and the parser a second time.
    void manifest_reading() {
        QFETCH(QByteArray, document);
        QFETCH(QStringList, expected);
        QFETCH(QString, error);
        UpdateInfo info;
        const QString message = error_of([&] { info = parse_update_manifest(document); });
        if (!error.isEmpty()) {
            // An empty message cannot start with a non-empty error, so a document that parses by
            // mistake fails here too.
            QVERIFY2(message.startsWith(error), qPrintable(message));
            return;
        }
        QCOMPARE(message, QString());
        QCOMPARE((QStringList{info.version, info.installer_url, info.notes, info.sha256}), expected);
        // Written back in the manifest's form, what was read reads the same.
        UpdateInfo again;
        QCOMPARE(error_of([&] { again = parse_update_manifest(update_manifest_document(info)); }), QString());
        QCOMPARE((QStringList{again.version, again.installer_url, again.notes, again.sha256}), expected);
    }

    // ---- Addresses and names ------------------------------------------------

    void address_rules_data() {
        // The first address may be https to any host, or http when the host is a literal loopback
        // address.
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("https") << "https://updates.example/update.json" << true;
        QTest::newRow("HTTPS upper case") << "HTTPS://updates.example/update.json" << true;
        QTest::newRow("http to 127.0.0.1") << "http://127.0.0.1:8080/update.json" << true;
        QTest::newRow("http to 127.8.9.1") << "http://127.8.9.1/update.json" << true;
        QTest::newRow("http to ::1") << "http://[::1]:8080/update.json" << true;
        QTest::newRow("http to a name") << "http://updates.example/update.json" << false;
        // The host is judged as written. A name, even localhost, has to be resolved first and
        // could lead anywhere, so plain http to it is refused.
        QTest::newRow("http to localhost by name") << "http://localhost/update.json" << false;
        QTest::newRow("http to another address") << "http://192.0.2.7/update.json" << false;
        QTest::newRow("ftp to loopback") << "ftp://127.0.0.1/update.json" << false;
        QTest::newRow("file") << "file:///tmp/update.json" << false;
        QTest::newRow("no host") << "https:///update.json" << false;
        QTest::newRow("empty") << "" << false;
    }

    void address_rules() {
        QFETCH(QString, address);
        QFETCH(bool, allowed);
        // An empty refusal means the address may be used; the wording of a refusal is not compared
        // here.
        QCOMPARE(address_refusal(QUrl(address)).isEmpty(), allowed);
    }

    // Redirects follow a stricter table than first addresses, because the step also depends on
    // where it starts.
    void redirect_rules_data() {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("https to https") << "https://a.example/x"
                                        << "https://b.example/y" << true;
        // Loopback http is fine as a first address, but not as a step down from https: once a
        // transfer is encrypted it has to stay so.
        QTest::newRow("https to loopback http") << "https://a.example/x"
                                                << "http://127.0.0.1/y" << false;
        QTest::newRow("https to http") << "https://a.example/x"
                                       << "http://a.example/y" << false;
        // A move up from loopback http to https is allowed.
        QTest::newRow("loopback to https") << "http://127.0.0.1/x"
                                           << "https://a.example/y" << true;
        QTest::newRow("loopback to loopback") << "http://127.0.0.1/x"
                                              << "http://127.0.0.1:81/y" << true;
        QTest::newRow("loopback to plain http") << "http://127.0.0.1/x"
                                                << "http://192.0.2.7/y" << false;
        QTest::newRow("to a file") << "https://a.example/x"
                                   << "file:///etc/passwd" << false;
        QTest::newRow("to ftp") << "http://127.0.0.1/x"
                                << "ftp://127.0.0.1/y" << false;
    }

    void redirect_rules() {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(bool, allowed);
        const QString refusal = redirect_refusal(QUrl(from), QUrl(to));
        QCOMPARE(refusal.isEmpty(), allowed);
        // Anything but a web address is refused as such, not as "insecure".
        QCOMPARE(refusal == REDIRECT_NOT_WEB, !allowed && !QUrl(to).scheme().startsWith(QStringLiteral("http")));
    }

    // The address offers a name through its last path segment. When that is not a plain .exe name,
    // the name is built from the version instead, which is the fallback most rows expect.
    void installer_names_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("name");
        const QString fallback = QStringLiteral("Tressvane_Setup_v1.2.0.exe");
        QTest::newRow("plain") << "https://h/files/Tressvane_Setup_1.2.0.exe"
                               << "1.2.0"
                               << "Tressvane_Setup_1.2.0.exe";
        // The extension is matched without regard to case and kept as written; the query is not
        // part of the name.
        QTest::newRow("upper-case extension") << "https://h/Setup.EXE?x=1"
                                              << "1.2.0"
                                              << "Setup.EXE";
        QTest::newRow("decoded blank") << "https://h/My%20Setup.exe"
                                       << "1.2.0"
                                       << "My Setup.exe";
        // Only the last segment is used, so the ".." before it has no effect on where the file
        // goes.
        QTest::newRow("../evil.exe keeps its last segment") << "https://h/files/../evil.exe"
                                                            << "1.2.0"
                                                            << "evil.exe";
        // The segment is checked after percent-decoding: "..%2Fevil.exe" turns into "../evil.exe",
        // which contains a separator and would otherwise lead out of the download folder.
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
        QTest::newRow("download") << "https://h/download"
                                  << "1.2.0" << fallback;
        // %00 decodes to a NUL, at which many system calls would end the file name.
        QTest::newRow("control character") << "https://h/evil%00.exe"
                                           << "1.2.0" << fallback;
        // On NTFS a colon separates a file name from a stream name, so the bytes would not end up
        // in a file called "a:b.exe".
        QTest::newRow("colon (a stream name)") << "https://h/a%3Ab.exe"
                                               << "1.2.0" << fallback;
        // Windows reserves names such as NUL and COM1 for devices even when an extension follows.
        QTest::newRow("device name") << "https://h/NUL.exe"
                                     << "1.2.0" << fallback;
        QTest::newRow("device name, lower case") << "https://h/com1.exe"
                                                 << "1.2.0" << fallback;
        QTest::newRow("only the extension") << "https://h/.exe"
                                            << "1.2.0" << fallback;
        // The three bytes decode to U+202E, which reverses the display order of what follows, so
        // the name shown could differ from the real one.
        QTest::newRow("right-to-left mark") << "https://h/a%E2%80%AEexe.exe"
                                            << "1.2.0" << fallback;
        // The slashes and the blank are dropped, which leaves "1.2.0....xy"; the run of dots then
        // shrinks to one, giving "1.2.0.xy".
        QTest::newRow("version reduced") << "https://h/download"
                                         << "1.2.0/../../x y"
                                         << "Tressvane_Setup_v1.2.0.xy.exe";
        // The version is 39 digits, a dot and a 1, too long to keep whole. The shortened name must
        // not end in that dot, or the file would be called "...789..exe".
        QTest::newRow("long version cut just before a dot")
            << "https://h/download" << QStringLiteral("123456789012345678901234567890123456789.1")
            << "Tressvane_Setup_v123456789012345678901234567890123456789.exe";
        // Nothing of "../.." survives, yet the fixed text around the version still makes a usable
        // name.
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
        // Holds for names taken from the address and for built ones alike, so the fallback has to
        // pass the same check as the names it replaces.
        QVERIFY(is_plain_installer_name(chosen));
    }

    void progress_percentage_data() {
        QTest::addColumn<qint64>("received");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<int>("percent"); // -1: no value
        // A total of 0 means that the server announced no length, so there is no percentage to
        // give and value_or turns that into -1.
        QTest::newRow("no length") << qint64(5000) << qint64(0) << -1;
        QTest::newRow("start") << qint64(0) << qint64(200) << 0;
        QTest::newRow("quarter") << qint64(50) << qint64(200) << 25;
        // 199 of 200 is 99.5 per cent and is cut to 99, so 100 does not appear before the last
        // byte is in.
        QTest::newRow("whole part only") << qint64(199) << qint64(200) << 99;
        QTest::newRow("never above 100") << qint64(300) << qint64(200) << 100;
        // 500 of 512 MiB is 97.6 per cent. Multiplying such byte counts by 100 does not fit in 32
        // bits, which this row would show.
        QTest::newRow("large files") << qint64(500) * 1024 * 1024 << qint64(512) * 1024 * 1024 << 97;
    }

    void progress_percentage() {
        QFETCH(qint64, received);
        QFETCH(qint64, total);
        QFETCH(int, percent);
        QCOMPARE(download_percentage(received, total).value_or(-1), percent);
    }

    // The time allowed grows with the size at a slowest accepted rate of 50 kB/s and never falls
    // below a minimum, five minutes for installers.
    void transfer_deadline_data() {
        QTest::addColumn<qint64>("announced");
        QTest::addColumn<qint64>("received");
        QTest::addColumn<qint64>("deadline_ms");
        const qint64 five_minutes = 5 * 60 * 1000;
        QTest::newRow("nothing known yet") << qint64(0) << qint64(0) << five_minutes;
        // At 50 kB/s, 2 MB would get just 40 seconds, so the minimum applies.
        QTest::newRow("small file: the minimum") << qint64(2) * 1000 * 1000 << qint64(0) << five_minutes;
        // 15,000,000 bytes at 50,000 per second take 300 seconds, the point where the rate and the
        // minimum meet.
        QTest::newRow("exactly the minimum") << qint64(15) * 1000 * 1000 << qint64(0) << five_minutes;
        // 100,000,000 / 50,000 is 2,000 seconds. The announced size counts, not the 10 bytes
        // received so far.
        QTest::newRow("100 MB at 50 kB/s") << qint64(100) * 1000 * 1000 << qint64(10) << qint64(2000) * 1000;
        // Without an announced size the deadline moves with what has arrived: 30,000,000 bytes
        // earn 600 seconds.
        QTest::newRow("no length: what has come") << qint64(0) << qint64(30) * 1000 * 1000 << qint64(600) * 1000;
        QTest::newRow("largest allowed") << INSTALLER_LIMITS.max_bytes << qint64(0)
                                         << INSTALLER_LIMITS.max_bytes * 1000 / (50 * 1000);
    }

    void transfer_deadline() {
        QFETCH(qint64, announced);
        QFETCH(qint64, received);
        QFETCH(qint64, deadline_ms);
        QCOMPARE(transfer_deadline_ms(INSTALLER_LIMITS, announced, received), deadline_ms);
        // With no bytes announced or received, a manifest is left with its own minimum of two
        // minutes.
        QCOMPARE(transfer_deadline_ms(MANIFEST_LIMITS, 0, 0), qint64(2 * 60 * 1000));
    }

    // ---- Manifest over the wire ---------------------------------------------

    void fetch_reads_the_manifest_with_our_headers() {
        // The manifest is fetched through a real local connection, so the headers checked below
        // are those that went over the wire.
        m_server->set_route(
            "/update.json",
            HttpTestServer::ok("{\"version\":\"9.0.0\",\"installer_url\":\"https://h/Setup.exe\",\"notes\":\"n\"}"));
        const UpdateInfo info = fetch_update_info(m_server->url(QStringLiteral("/update.json")));
        QCOMPARE(info.version, QStringLiteral("9.0.0"));
        QCOMPARE(info.notes, QStringLiteral("n"));
        QCOMPARE(m_server->requests().size(), 1);
        // The header names are looked up in lower case.
        const auto headers = m_server->requests().first().headers;
        QCOMPARE(headers.value("user-agent"), QByteArray("Tressvane/") + APP_VERSION.toUtf8());
        QCOMPARE(headers.value("accept"), QByteArray("application/json, application/octet-stream, */*"));
    }

    // The request count shows how far a fetch got: 0 means it was refused before connecting, 1
    // that the first reply ended it.
    void fetch_failures_data() {
        QTest::addColumn<QString>("address"); // a path on the test server, or a whole address
        QTest::addColumn<QString>("error");
        QTest::addColumn<int>("requests");
        QTest::newRow("no address") << " "
                                    << "The update service has not been connected yet. Add the hosted update "
                                       "manifest URL to UPDATE_MANIFEST_URL in app_info."
                                    << 0;
        QTest::newRow("missing installer_url") << "/partial.json" << MISSING_FIELDS << 1;
        QTest::newRow("not JSON") << "/page.html"
                                  << "The update manifest could not be read: " << 1;
        QTest::newRow("not found") << "/nothing.json"
                                   << "The update server answered 404 Not Found." << 1;
        QTest::newRow("too large") << "/huge.json"
                                   << "The download is larger than the 1 MiB allowed" << 1;
        QTest::newRow("plain http elsewhere") << "http://updates.example/update.json"
                                              << "Refused to connect to http://updates.example/update.json" << 0;
        // One request, to the test server. The target of the redirect is refused by its address
        // alone.
        QTest::newRow("redirect to plain http") << "/moved.json"
                                                << "Refused a redirect to http://192.0.2.7/" << 1;
        // This row and the next fail by different clocks: here no data comes for too long, there
        // data keeps coming but the whole transfer takes too long.
        QTest::newRow("server silent") << "/silent.json"
                                       << "The update server did not answer in time." << 1;
        QTest::newRow("server drips") << "/drip.json" << CHECK_TOO_SLOW << 1;
        // The first request plus one for each redirect allowed; the redirect after those is
        // refused without another request.
        QTest::newRow("redirect loop") << "/loop.json" << TOO_MANY_REDIRECTS << 1 + MAX_REDIRECTS;
        QTest::newRow("redirect to a file") << "/file.json" << REDIRECT_NOT_WEB << 1;
        QTest::newRow("redirect to ftp") << "/ftp.json" << REDIRECT_NOT_WEB << 1;
    }

    void fetch_failures() {
        QFETCH(QString, address);
        QFETCH(QString, error);
        QFETCH(int, requests);
        // All routes are set up for every row, and the row's address picks the one that is used.
        m_server->set_route("/partial.json", HttpTestServer::ok("{\"version\":\"9.0.0\"}"));
        m_server->set_route("/page.html", HttpTestServer::ok("<html></html>"));
        // Ten bytes above 1 MiB, so the size limit is what refuses it. The body is only blanks and
        // would not parse either, but the message must be the one about size.
        m_server->set_route("/huge.json", HttpTestServer::ok(QByteArray(1024 * 1024 + 10, ' ')));
        m_server->set_route("/moved.json", HttpTestServer::redirect(QStringLiteral("http://192.0.2.7/update.json")));
        HttpResponse silent = HttpTestServer::ok("{\"version\"");
        silent.stall_after = 3;
        m_server->set_route("/silent.json", silent);
        // Never silent for long, never done: only the deadline ends it.
        HttpResponse drip = HttpTestServer::ok(QByteArray(4096, ' '));
        drip.piece_bytes = 1;
        // 4,096 bytes at one per 20 ms would take about 82 seconds. Each gap is far below the 300
        // ms set further down, so the limit on silence does not end it.
        drip.piece_interval_ms = 20;
        m_server->set_route("/drip.json", drip);
        m_server->set_route("/loop.json", HttpTestServer::redirect(m_server->url(QStringLiteral("/loop.json"))));
        m_server->set_route("/file.json", HttpTestServer::redirect(QStringLiteral("file:///etc/passwd")));
        m_server->set_route("/ftp.json", HttpTestServer::redirect(QStringLiteral("ftp://127.0.0.1/update.json")));
        // Paths get the address of the server built for this row; whole addresses and the blank
        // one go through unchanged.
        const QString url = address.startsWith(u'/') ? m_server->url(address) : address;
        TransferLimits limits{300, MANIFEST_LIMITS.max_bytes};
        if (address == QStringLiteral("/drip.json")) {
            // At the rate set on the next line, 4,096 bytes would be due in a fraction of a
            // millisecond, so these 400 ms decide the deadline.
            limits.min_total_ms = 400;
            limits.slowest_bytes_per_second = 1000 * 1000 * 1000;
        }
        const QString message = error_of([&] { fetch_update_info(url, limits); });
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
        // Built from the version 2.0.0 given in the manifest below; rows whose address offers no
        // usable name expect it.
        const QString fallback = QStringLiteral("Tressvane_Setup_v2.0.0.exe");
        QTest::newRow("with length") << "/files/Tressvane_Setup_2.0.0.exe"
                                     << "Tressvane_Setup_2.0.0.exe" << true << false << 0;
        QTest::newRow("upper-case digest") << "/files/Setup.exe"
                                           << "Setup.exe" << true << true << 0;
        QTest::newRow("no Content-Length") << "/files/Setup.exe"
                                           << "Setup.exe" << false << false << 0;
        // The body of 307,217 bytes goes out in 19 pieces of up to 16,384, enough for progress to
        // be reported several times.
        QTest::newRow("slow, in pieces") << "/files/Setup.exe"
                                         << "Setup.exe" << true << false << 16384;
        // The redirect ends at /blob, yet the file is called Setup.exe: the name comes from the
        // address in the manifest, not from where the redirect leads.
        QTest::newRow("redirected on loopback") << "/get/Setup.exe"
                                                << "Setup.exe" << true << false << 0;
        QTest::newRow("relative redirect") << "/rel/Setup.exe"
                                           << "Setup.exe" << true << false << 0;
        QTest::newRow("../evil.exe") << "/files/../evil.exe"
                                     << "evil.exe" << true << false << 0;
        QTest::newRow("..%2Fevil.exe") << "/files/..%2Fevil.exe" << fallback << true << false << 0;
        QTest::newRow("..%5Cevil.exe") << "/files/..%5Cevil.exe" << fallback << true << false << 0;
        QTest::newRow("..") << "/files/.." << fallback << true << false << 0;
        QTest::newRow("empty last segment") << "/files/" << fallback << true << false << 0;
        QTest::newRow("download") << "/download" << fallback << true << false << 0;
    }

    // Downloads one body in the way the row asks for, then checks the chosen name, the folder, its
    // permissions, the bytes on disk and the progress reports.
    void download_verifies_and_keeps_the_file() {
        QFETCH(QString, path);
        QFETCH(QString, name);
        QFETCH(bool, send_length);
        QFETCH(bool, upper_case_digest);
        QFETCH(int, piece_bytes);
        // The extra 17 bytes keep the size from being a multiple of 1 KiB, so losing a short last
        // block would show in the comparison.
        const QByteArray body = installer_bytes(300 * 1024 + 17);
        HttpResponse response = HttpTestServer::ok(body);
        response.send_length = send_length;
        response.piece_bytes = piece_bytes;
        response.piece_interval_ms = 5;
        // Answers every path that has no route of its own, which includes /blob, where both
        // redirects end.
        m_server->set_default(response);
        m_server->set_route("/get/Setup.exe", HttpTestServer::redirect(m_server->url(QStringLiteral("/blob"))));
        // Seen from /rel/Setup.exe, "../blob" resolves to /blob, so a Location without scheme and
        // host has to be completed from the current address.
        m_server->set_route("/rel/Setup.exe", HttpTestServer::redirect(QStringLiteral("../blob"), 307));
        // The computed digest is lower case here. An upper-case one in the UpdateInfo has not
        // passed through the manifest parser, so download_installer itself has to ignore case.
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
        // The new folder lies directly in the sandbox, not deeper down or elsewhere.
        QCOMPARE(QFileInfo(file.absolutePath()).absoluteFilePath(), QDir(m_sandbox->path()).absoluteFilePath(folder));
#ifndef Q_OS_WIN
        // Group and others must have no rights on the folder, so other users of the machine cannot
        // exchange the installer between its check and its start.
        QCOMPARE(QFile::permissions(file.absolutePath()) & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup |
                                                            QFile::WriteOther | QFile::ExeGroup | QFile::ExeOther),
                 QFileDevice::Permissions());
#endif
        QFile written(saved);
        QVERIFY(written.open(QIODevice::ReadOnly));
        // Read back from disk, so this covers what was written and not just what was received.
        QCOMPARE(written.readAll(), body);

        QVERIFY(!calls.isEmpty());
        // The last report has to cover the whole body, or a progress display would stop short of
        // the end.
        QCOMPARE(calls.last().first, qint64(body.size()));
        for (const auto& [received, total] : calls) {
            // Without a Content-Length the total stays 0 in every report, the value that
            // download_percentage treats as unknown.
            QCOMPARE(total, send_length ? qint64(body.size()) : qint64(0));
            QVERIFY(received <= body.size());
        }
        if (piece_bytes > 0)
            QVERIFY2(calls.size() > 2, "a slow body arrives in several reads");
    }

    void download_failures_leave_nothing_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("error");
        QTest::addColumn<int>("requests");
        // No request is made: without a well-formed digest the result could never be verified, so
        // the download is refused up front.
        QTest::newRow("no digest") << "no digest" << VERIFICATION_FAILED << 0;
        QTest::newRow("malformed digest") << "malformed digest" << VERIFICATION_FAILED << 0;
        QTest::newRow("wrong digest") << "wrong digest" << VERIFICATION_FAILED << 1;
        QTest::newRow("breaks off part-way") << "drop"
                                             << "The download broke off before it was complete." << 1;
        // Without a length, a connection that closes early looks like a normal end. Only the
        // digest shows that the file is incomplete, hence the different message from the row
        // above.
        QTest::newRow("breaks off, no length") << "drop without length" << VERIFICATION_FAILED << 1;
        QTest::newRow("more bytes than announced") << "more than announced" << VERIFICATION_FAILED << 1;
        // Nothing warns of the size beforehand, so the transfer is cut when the bytes received
        // pass the cap; in the next row the announced length is enough to refuse before the body
        // is taken.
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
        QTest::newRow("slow drip") << "drip" << DOWNLOAD_TOO_SLOW << 1;
        QTest::newRow("redirect loop") << "loop" << TOO_MANY_REDIRECTS << 1 + MAX_REDIRECTS;
        QTest::newRow("redirect to a file") << "file" << REDIRECT_NOT_WEB << 1;
    }

    // Starts from a download that would succeed and changes it by the row's kind, then checks the
    // message, the number of requests and that the sandbox is empty.
    void download_failures_leave_nothing() {
        QFETCH(QString, kind);
        QFETCH(QString, error);
        QFETCH(int, requests);
        const QByteArray body = installer_bytes(96 * 1024);
        HttpResponse response = HttpTestServer::ok(body);
        QString digest = sha256_of(body);
        QString address = m_server->url(QStringLiteral("/files/Setup.exe"));
        // "announced past cap" has no branch because it needs no change here: the ordinary
        // response announces its 96 KiB, and the smaller cap chosen below does the rest.
        if (kind == QStringLiteral("no digest"))
            digest.clear();
        else if (kind == QStringLiteral("malformed digest"))
            digest = digest.left(40);
        else if (kind == QStringLiteral("wrong digest"))
            digest = sha256_of("something else");
        else if (kind == QStringLiteral("drop"))
            response.drop_after = 40 * 1024;
        else if (kind == QStringLiteral("drop without length")) {
            // 40 of 96 KiB are sent and, with no length given, the early end goes unannounced.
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
        else if (kind == QStringLiteral("drip")) {
            // 96 KiB in pieces of 256 bytes makes 384 pieces; at 20 ms each that is more than
            // seven seconds, against a deadline of one.
            response.piece_bytes = 256;
            response.piece_interval_ms = 20;
        } else if (kind == QStringLiteral("loop"))
            response = HttpTestServer::redirect(address);
        else if (kind == QStringLiteral("file"))
            response = HttpTestServer::redirect(QStringLiteral("file:///tmp/Setup.exe"));
        // As the default answer it also serves the loop, where each redirect leads back to the
        // same address.
        m_server->set_default(response);
        // Kinds with "cap" in their name get 64 KiB, less than the 96 KiB body; the others keep
        // the normal limit, so size is not what stops them. The 400 ms bound the wait for a silent
        // server.
        TransferLimits limits{400, kind.contains(QStringLiteral("cap")) ? 64 * 1024 : INSTALLER_LIMITS.max_bytes};
        if (kind == QStringLiteral("drip")) {
            // The whole body would take seconds; the deadline comes first, with part of it written.
            limits.min_total_ms = 1000;
            // At this rate 96 KiB would be due in under a millisecond, so the minimum of one
            // second is the deadline.
            limits.slowest_bytes_per_second = 1000 * 1000 * 1000;
        }
        const UpdateInfo info{QStringLiteral("2.0.0"), address, QString(), digest};

        // Holds the last byte count reported, which shows afterwards whether the transfer had
        // begun and how far it came.
        qint64 written = 0;
        const QString message = error_of([&] {
            download_installer(
                info, [&written](qint64 received, qint64) { written = received; }, limits);
        });
        QVERIFY2(!message.isEmpty(), "the download did not fail");
        QVERIFY2(message.startsWith(error), qPrintable(message));
        QCOMPARE(m_server->requests().size(), requests);
        // The deadline stops a transfer that was still bringing data, and its part goes too.
        if (kind == QStringLiteral("drip"))
            QVERIFY2(written > 0 && written < body.size(), qPrintable(QString::number(written)));
        verify_nothing_left();
    }

    // The refusal comes before any connection: a listener on this machine's
    // own outside address sees nothing.
    void redirect_to_plain_http_is_refused_unvisited() {
        // The target must lie outside loopback, since a redirect from loopback to loopback is
        // allowed. A machine without such an address skips the test.
        const QHostAddress outside = outside_address();
        if (outside.isNull())
            QSKIP("this machine has no address besides loopback");
        HttpTestServer target(outside);
        QVERIFY(target.listening());
        // The digest given below matches this body, so a download that did follow the redirect
        // would succeed and leave the message empty.
        target.set_default(HttpTestServer::ok("MZ"));
        const QString plain = target.url_on(outside.toString(), QStringLiteral("/evil.exe"));
        m_server->set_route("/files/Setup.exe", HttpTestServer::redirect(plain));
        const UpdateInfo info{QStringLiteral("2.0.0"), m_server->url(QStringLiteral("/files/Setup.exe")), QString(),
                              sha256_of("MZ")};

        const QString message = error_of([&] { download_installer(info); });
        QVERIFY2(message.startsWith(QStringLiteral("Refused a redirect to ") + plain), qPrintable(message));
        // Gives the event loop time to accept a connection that was opened after all; counting at
        // once could miss it.
        QTest::qWait(50);
        QCOMPARE(target.connections(), 0);
        verify_nothing_left();
    }

    // A worker thread asked to stop ends its transfer and removes what it wrote.
    void interrupted_download_leaves_nothing() {
        HttpResponse response = HttpTestServer::ok(installer_bytes(64 * 1024));
        // The body stops after 1 KiB of 64, so the transfer is still open when the interruption
        // comes. The digest below matches nothing and is never reached.
        response.stall_after = 1024;
        m_server->set_default(response);
        const UpdateInfo info{QStringLiteral("2.0.0"), m_server->url(QStringLiteral("/Setup.exe")), QString(),
                              sha256_of("x")};
        // Written by the worker and read here only after isFinished, so the two threads do not
        // touch it at the same time.
        QString message;
        std::unique_ptr<QThread> thread(
            QThread::create([&] { message = error_of([&] { download_installer(info); }); }));
        thread->start();
        // The QTRY macros keep this thread's event loop running while they wait, unlike a blocking
        // wait on the worker.
        QTRY_COMPARE(m_server->requests().size(), 1);
        // Waits until the worker has created something in the sandbox. Interrupting earlier would
        // let the final check pass without any clean-up having happened.
        QTRY_VERIFY(!m_sandbox->entries().isEmpty());
        thread->requestInterruption();
        // The worker has to notice the request by itself; five seconds bound the wait in case it
        // does not.
        QTRY_VERIFY_WITH_TIMEOUT(thread->isFinished(), 5000);
        QCOMPARE(message, QStringLiteral("The transfer was cancelled."));
        verify_nothing_left();
    }

    // ---- Starting the installer ---------------------------------------------

    void launch_goes_through_the_platform_starter() {
        // An empty file is enough, because the starter is replaced by a function that only records
        // its arguments.
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("Setup.exe"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();

        // Off Windows there is no starter: the same call path refuses.
        const QString without = error_of([&] { launch_installer(path); });
#ifdef Q_OS_WIN
        // On Windows this first result is left unchecked, since the refusal text belongs to the
        // other platforms.
        Q_UNUSED(without);
#else
        QCOMPARE(without, QStringLiteral("The Tressvane installer can only run on Windows."));
#endif
        QStringList started;
        bool answer = true;
        // The function captures local variables by reference, so it must be taken out again before
        // this method returns.
        set_process_starter([&](const QString& program, const QString& working_folder) {
            started << program << working_folder;
            return answer;
        });
        QCOMPARE(error_of([&] { launch_installer(path); }), QString());
        // The starter is given the absolute path of the program and then its folder as the working
        // folder, both with the platform's own separators.
        QCOMPARE(started, (QStringList{QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()),
                                       QDir::toNativeSeparators(QFileInfo(path).absolutePath())}));
        // A starter that returns false must surface as an error rather than pass as a start.
        answer = false;
        QVERIFY(
            error_of([&] { launch_installer(path); }).startsWith(QStringLiteral("The installer could not be started")));
        // Emptied so that the check at the end sees only the call for the missing file: its
        // absence has to be found before the starter is asked.
        started.clear();
        QVERIFY(error_of([&] {
                    launch_installer(path + QStringLiteral(".gone"));
                }).startsWith(QStringLiteral("The installer file was not found")));
        QVERIFY(started.isEmpty());
        // Drops the function that refers to the locals above and returns to the state initTestCase
        // set up, in which nothing can be started.
        set_process_starter({});
    }
};

// Supplies a main with a QCoreApplication, so no display is needed. The .moc file is included
// below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestUpdateManager)
#include "test_update_manager.moc"
