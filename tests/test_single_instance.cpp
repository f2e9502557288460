/*
 * Checks that one database file has one running copy, mostly by letting a tvx::SingleInstance in
 * this process play the running copy while the real program is started against the same file. The
 * child finds the claim taken, sends a raise request over the socket and exits; the instance here
 * reports it through raise_requested. Other cases call the request parser, the activation steps
 * and the X11 message cutter directly, without a second process. The claim has to come before the
 * child starts, and this event loop has to keep turning while the child waits for its answer.
 */
#include "support/test_support.h"

#include "desktop_activation.h"
#include "single_instance.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

// Two processes on one database file: the second start hands over to the
// running copy and ends, passing on the desktop's launch tokens; a copy that
// was killed leaves nothing that blocks the next.
class TestSingleInstance : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    QString db_path(const QString& name) const { return m_dir.filePath(name); }

    // Starts the real program on the given file and returns without waiting, so callers must wait
    // for the state they need. The process belongs to the parent object, which keeps it alive
    // after the test method returns.
    static QProcess* start_program(const QString& db, QObject* parent, const tvx::LaunchTokens& launch = {}) {
        auto* process = new QProcess(parent);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TVX_TEST_DB"), db);
        // Only the tokens of the row: none inherited from the desktop running the tests.
        env.remove(QStringLiteral("DESKTOP_STARTUP_ID"));
        env.remove(QStringLiteral("XDG_ACTIVATION_TOKEN"));
        // An empty token leaves its variable unset rather than set to nothing, as with a start
        // that came from no launcher.
        if (!launch.startup_id.isEmpty())
            env.insert(QStringLiteral("DESKTOP_STARTUP_ID"), launch.startup_id);
        if (!launch.activation_token.isEmpty())
            env.insert(QStringLiteral("XDG_ACTIVATION_TOKEN"), launch.activation_token);
        // The offscreen platform lets the program run on a machine without a display.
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
        // Claimed before the child exists, so the child can only be the second one.
        QVERIFY(running.claim());
        QSignalSpy raised(&running, &tvx::SingleInstance::raise_requested);

        QProcess* second = start_program(db, this);
        QVERIFY(second->waitForStarted(5000));
        // The running copy answers from this event loop while the second waits.
        QTRY_COMPARE_WITH_TIMEOUT(second->state(), QProcess::NotRunning, 15000);
        QCOMPARE(second->exitStatus(), QProcess::NormalExit);
        QCOMPARE(second->exitCode(), 0);
        // The child's exit and the signal here are separate events, so the signal gets its own
        // wait; exactly one request may arrive.
        QTRY_COMPARE(raised.count(), 1);
        // It ended before opening the database: no file was created for it.
        QVERIFY(!QFile::exists(db));
    }

    // A start from the menu carries the launcher's token; the running copy
    // gets the sane ones with the raise, and on Wayland finds the activation
    // token where Qt takes it from while it raises, and no longer afterwards.
    void second_start_hands_over_its_launch_tokens_data() {
        QTest::addColumn<QString>("startup_id");
        QTest::addColumn<QString>("activation_token");
        QTest::addColumn<QString>("expected_startup_id");
        QTest::addColumn<QString>("expected_activation_token");
        const QString x11 = QStringLiteral("panel-4242-host-tressvane-0_TIME81234");
        const QString wayland = QStringLiteral("3f2a9c1e-77b0-4d5e-9a41-0c6e2b8d1f55");
        // Exactly as long as a token may be; the row after next but one adds a single character to
        // cross the limit.
        const QString longest(tvx::MAX_LAUNCH_TOKEN_LENGTH, QLatin1Char('t'));
        QTest::newRow("X11 startup id") << x11 << QString() << x11 << QString();
        QTest::newRow("Wayland activation token") << QString() << wayland << QString() << wayland;
        QTest::newRow("both") << x11 << wayland << x11 << wayland;
        QTest::newRow("none") << QString() << QString() << QString() << QString();
        QTest::newRow("longest token") << longest << QString() << longest << QString();
        // A token over the limit is dropped whole, not shortened, and the other token still gets
        // through.
        QTest::newRow("one character too long") << longest + QLatin1Char('t') << wayland << QString() << wayland;
        // A refused token does not cost the raise: the running copy still receives the request
        // with the remaining startup id.
        QTest::newRow("blank inside") << x11 << QStringLiteral("two words") << x11 << QString();
        QTest::newRow("quote inside") << QStringLiteral("id\"x") << wayland << QString() << wayland;
        QTest::newRow("not ASCII") << QStringLiteral("t\u00f6ken") << QString() << QString() << QString();
    }

    void second_start_hands_over_its_launch_tokens() {
        QFETCH(QString, startup_id);
        QFETCH(QString, activation_token);
        QFETCH(QString, expected_startup_id);
        QFETCH(QString, expected_activation_token);
        // A token inherited from the desktop would show up in the reading taken during the raise
        // and break the final check that none is left.
        qunsetenv("XDG_ACTIVATION_TOKEN");
        const QString db = db_path(QStringLiteral("tokens.db"));
        tvx::SingleInstance running(db);
        // The raise has to follow the Wayland path whatever platform the tests run on, since that
        // is the one that puts the token into the environment.
        running.set_platform(QStringLiteral("wayland"));
        QVERIFY(running.claim());
        QList<tvx::LaunchTokens> received;
        QStringList offered_while_raising;
        // Sender and receiver live in the same thread, so the lambda runs inside the emit and
        // reads the variable while the raise is still going on. A reading taken after the wait
        // below would come too late.
        connect(&running, &tvx::SingleInstance::raise_requested, this, [&](const tvx::LaunchTokens& launch) {
            received.append(launch);
            offered_while_raising.append(qEnvironmentVariable("XDG_ACTIVATION_TOKEN"));
        });

        QProcess* second = start_program(db, this, {startup_id, activation_token});
        QVERIFY(second->waitForStarted(5000));
        QTRY_COMPARE_WITH_TIMEOUT(second->state(), QProcess::NotRunning, 15000);
        QCOMPARE(second->exitCode(), 0);
        QTRY_COMPARE(received.size(), 1);
        QCOMPARE(received.constFirst().startup_id, expected_startup_id);
        QCOMPARE(received.constFirst().activation_token, expected_activation_token);
        // An unset variable reads as an empty string, so this also holds for the rows in which no
        // activation token is expected.
        QCOMPARE(offered_while_raising.constFirst(), expected_activation_token);
        // Reading an empty value would not tell unset from empty; the variable itself has to be
        // gone.
        QVERIFY(!qEnvironmentVariableIsSet("XDG_ACTIVATION_TOKEN"));
    }

    // What arrives on the socket is outside input: from an older start (a
    // plain "raise"), a newer one (lines this copy does not know) or anything else.
    void requests_are_read_with_care_data() {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<bool>("raises");
        QTest::addColumn<QString>("startup_id");
        QTest::addColumn<QString>("activation_token");
        // One byte over the limit, the shortest length that must be refused.
        const QByteArray too_long(tvx::MAX_LAUNCH_TOKEN_LENGTH + 1, 'x');
        QTest::newRow("older start") << QByteArray("raise\n") << true << QString() << QString();
        QTest::newRow("without line end") << QByteArray("raise") << true << QString() << QString();
        QTest::newRow("tokens") << QByteArray("raise\nstartup-id=s_TIME1\nactivation-token=a-1\n") << true
                                << QStringLiteral("s_TIME1") << QStringLiteral("a-1");
        // The value is what follows the first equals sign, so "activation-token=a=b" gives "a=b".
        // A line with an unknown key or without any equals sign is skipped and does not stop the
        // lines after it.
        QTest::newRow("unknown lines") << QByteArray("raise\nlater-key=1\nno equals sign\nactivation-token=a=b\n")
                                       << true << QString() << QStringLiteral("a=b");
        // Lines end at the newline alone, so the carriage return stays in the second value and
        // counts as a control character. Both tokens are dropped, yet the request still raises.
        QTest::newRow("control character")
            << QByteArray("raise\nstartup-id=s\x01t\nactivation-token=a\r\n") << true << QString() << QString();
        QTest::newRow("not ASCII") << QByteArray("raise\nstartup-id=t\xc3\xb6ken\n") << true << QString() << QString();
        QTest::newRow("token too long") << QByteArray("raise\nstartup-id=" + too_long + "\n") << true << QString()
                                        << QString();
        QTest::newRow("empty token") << QByteArray("raise\nstartup-id=\n") << true << QString() << QString();
        QTest::newRow("something else") << QByteArray("hello\n") << false << QString() << QString();
        // The raise line counts only at the start, even when the rest of the request is well
        // formed.
        QTest::newRow("raise not first") << QByteArray("startup-id=s\nraise\n") << false << QString() << QString();
        QTest::newRow("nothing") << QByteArray() << false << QString() << QString();
        // These 5006 bytes begin with a proper raise line and are refused all the same: the size
        // of the whole request is limited, not just that of a token.
        QTest::newRow("far too long") << QByteArray("raise\n" + QByteArray(5000, 'x')) << false << QString()
                                      << QString();
    }

    void requests_are_read_with_care() {
        QFETCH(QByteArray, request);
        QFETCH(bool, raises);
        QFETCH(QString, startup_id);
        QFETCH(QString, activation_token);
        const std::optional<tvx::LaunchTokens> read = tvx::SingleInstance::parse_raise_request(request);
        QCOMPARE(read.has_value(), raises);
        // A refused request has no tokens to compare; the check above has already settled that the
        // refusal was expected.
        if (read) {
            QCOMPARE(read->startup_id, startup_id);
            QCOMPARE(read->activation_token, activation_token);
        }
    }

    // An older running copy raises on a request that contains "raise"; ours
    // begins with that line, whatever follows.
    void a_request_reads_back_and_still_raises_an_older_copy_data() {
        QTest::addColumn<QString>("startup_id");
        QTest::addColumn<QString>("activation_token");
        QTest::newRow("none") << QString() << QString();
        QTest::newRow("startup id") << QStringLiteral("launcher-1_TIME7") << QString();
        QTest::newRow("both") << QStringLiteral("launcher-1_TIME7") << QStringLiteral("tok-9");
    }

    void a_request_reads_back_and_still_raises_an_older_copy() {
        QFETCH(QString, startup_id);
        QFETCH(QString, activation_token);
        const tvx::LaunchTokens launch{startup_id, activation_token};
        // Writer and parser are tested against each other here, so a change to the format on one
        // side alone fails.
        const QByteArray request = tvx::SingleInstance::raise_request(launch);
        QVERIFY(request.startsWith("raise\n"));
        const std::optional<tvx::LaunchTokens> read = tvx::SingleInstance::parse_raise_request(request);
        QVERIFY(read.has_value());
        QCOMPARE(read->startup_id, startup_id);
        QCOMPARE(read->activation_token, activation_token);
    }

    // Only a Wayland raise takes the activation token from the environment,
    // and the token is gone afterwards (it is good for one activation).
    void activation_token_is_offered_on_wayland_only_data() {
        QTest::addColumn<QString>("platform");
        QTest::addColumn<bool>("offered");
        QTest::newRow("wayland") << QStringLiteral("wayland") << true;
        // A platform name with a suffix counts as Wayland too, so a comparison with "wayland"
        // alone would not do.
        QTest::newRow("wayland-egl") << QStringLiteral("wayland-egl") << true;
        QTest::newRow("xcb") << QStringLiteral("xcb") << false;
        QTest::newRow("windows") << QStringLiteral("windows") << false;
    }

    void activation_token_is_offered_on_wayland_only() {
        QFETCH(QString, platform);
        QFETCH(bool, offered);
        qunsetenv("XDG_ACTIVATION_TOKEN");
        const tvx::LaunchTokens launch{QStringLiteral("x11-id_TIME5"), QStringLiteral("wl-token-5")};
        // begin_activation() and finish_activation() work as a pair with the same arguments: the
        // first sets the variable where the platform calls for it, the second clears it.
        tvx::begin_activation(launch, platform);
        // On the other platforms the variable must read as empty although the launch does carry an
        // activation token.
        QCOMPARE(qEnvironmentVariable("XDG_ACTIVATION_TOKEN"), offered ? launch.activation_token : QString());
        tvx::finish_activation(launch, platform);
        QVERIFY(!qEnvironmentVariableIsSet("XDG_ACTIVATION_TOKEN"));
    }

    // The X11 "remove" message travels in 20-byte client messages, NUL-terminated.
    void startup_message_is_cut_into_client_messages_data() {
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<int>("pieces");
        // 12 bytes and the closing NUL make 13, which fit into one piece of 20.
        QTest::newRow("short") << QByteArray("remove: ID=a") << 1;
        QTest::newRow("19 bytes: the NUL fills the piece") << QByteArray("remove: ID=abcdefgh") << 1;
        QTest::newRow("20 bytes: the NUL starts a piece") << QByteArray("remove: ID=abcdefghi") << 2;
        // 48 bytes and the NUL make 49, so two pieces (40) are too few and the third is partly
        // padding.
        QTest::newRow("long") << QByteArray("remove: ID=panel-4242-host-tressvane-0_TIME81234") << 3;
    }

    void startup_message_is_cut_into_client_messages() {
        QFETCH(QByteArray, message);
        QFETCH(int, pieces);
        const QList<QByteArray> cut = tvx::startup_info_pieces(message);
        QCOMPARE(cut.size(), pieces);
        QByteArray joined;
        for (const QByteArray& piece : cut) {
            QCOMPARE(piece.size(), 20);
            joined += piece;
        }
        // The padding is part of the contract. The 12-byte message is followed by 8 NULs, the
        // 19-byte one by a single NUL, and the 20-byte one by a whole piece of 20, so the receiver
        // finds an end in each case.
        QCOMPARE(joined, message + QByteArray(20 * pieces - message.size(), '\0'));
    }

    // The claim is tied to the database path: two files give two server names, and both copies may
    // run side by side.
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
            // The inner scope ends the first instance, and its destructor has to give up the claim
            // before the next one asks for the same file.
            tvx::SingleInstance running(db);
            QVERIFY(running.claim());
        }
        tvx::SingleInstance next(db);
        QVERIFY(next.claim());
    }

    void a_killed_copy_does_not_block_the_next_start() {
        const QString db = db_path(QStringLiteral("crashed.db"));
        // Never claims anything; it only tells where the lock file for this database lies.
        const tvx::SingleInstance probe(db);
        QProcess* crashed = start_program(db, this);
        QVERIFY(crashed->waitForStarted(5000));
        // Wait until it holds the lock and its socket is up, then kill it hard.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(probe.lock_file_path()), 15000);
        // The lock file says nothing about the socket, so the child gets a little more time to
        // start listening before it is killed.
        QTest::qWait(300);
        // kill() ends the process without running its destructors, which is what leaves the lock
        // file behind.
        crashed->kill();
        QVERIFY(crashed->waitForFinished(5000));
        QVERIFY(QFile::exists(probe.lock_file_path())); // left behind, as after a crash

        tvx::SingleInstance next(db);
        // The file alone must not count as a running copy: the claim has to succeed although the
        // lock file is still in place.
        QVERIFY(next.claim());
        QSignalSpy raised(&next, &tvx::SingleInstance::raise_requested);
        // The stale socket was replaced: a later start reaches this copy.
        QProcess* later = start_program(db, this);
        QTRY_COMPARE_WITH_TIMEOUT(later->state(), QProcess::NotRunning, 15000);
        // Exit code 0 and the single signal together show that the later start reached this copy
        // instead of taking the file for itself.
        QCOMPARE(later->exitCode(), 0);
        QTRY_COMPARE(raised.count(), 1);
    }
};

QTEST_MAIN(TestSingleInstance)
#include "test_single_instance.moc"
