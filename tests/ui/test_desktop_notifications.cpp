/*
 * Runs the program's dose reminders over D-Bus from end to end, with a private bus daemon and a
 * fake notification server in place of the desktop's own. main() starts the bus and puts its
 * address in the environment before QApplication exists, then passes the bus to the test object. A
 * typical reminder test stores a schedule, starts the fake server, builds a window with its
 * reminders, moves the pinned clock to a slot and replans. It then reads the recorded Notify call
 * and emits the fake's signals to play the user's press. Clock, database and shown prompts are
 * shared, so init() sets them afresh, while cleanup() takes the server off the bus. Without
 * TVX_HAS_DBUS a single skipped test stands in for all of this.
 */
#include "support/modal_driver.h"
#include "support/test_support.h"

#include "app_info.h"
#include "autostart.h"
#include "clock.h"
#include "desktop_notifications.h"
#include "main_window.h"
#include "reminder_tray.h"
#include "rules/dose_reminders.h"
#include "startup.h"
#include "ui/common/prompts.h"
#include "ui/first_run/disclaimer_dialog.h"
#include "ui/home/dose_reminders.h"
#include "ui/home/home_dialogs.h"
#include "ui/home/home_widget.h"
#include "ui/records/settings_about_widget.h"

#include <QApplication>
#include <QCheckBox>
#if defined(TVX_HAS_DBUS)
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#endif
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

#if defined(TVX_HAS_DBUS)

using namespace ui;

namespace {

// The pinned day. Some expected texts spell it out, such as "Next dose: 03/10/26" and the key
// "2026-03-10|1|08:00", so a change here has to be made there too.
const QDate DAY(2026, 3, 10);
// The name, peptide and time repeat what twice_daily() stores; the dose is not set there.
const QString AT_8 = QStringLiteral("💉 Ana: BPC-157 250 mcg — due 8:00 AM");

// Days count from DAY, so at(0, 10, 0, 1) is ten past midnight on March 11.
QDateTime at(int hour, int minute = 0, int second = 0, int days = 0) {
    return QDateTime(DAY.addDays(days), QTime(hour, minute, second));
}

// A daily schedule at 8:00 AM and 8:00 PM, due today.
qint64 twice_daily() {
    const qint64 ana = db::add_person(QStringLiteral("Ana")).value(QStringLiteral("id")).toLongLong();
    // Both times sit in one schedule as a comma-separated list, so a single schedule id has two
    // slots a day. Taking the morning one leaves the evening one on the same date.
    return tvx_test::add_test_schedule(
        {{QStringLiteral("person_id"), ana},
         {QStringLiteral("peptide_id"), tvx_test::peptide_id(QStringLiteral("BPC-157"))}},
        {{QStringLiteral("dose_time"), QStringLiteral("8:00 AM, 8:00 PM")},
         {QStringLiteral("next_dose_date"), DAY.toString(Qt::ISODate)}});
}

// Counts the whole table, whatever the schedule. This works as a per-test count because init()
// resets the database first.
qint64 logged_doses() {
    return tvx_test::scalar(QStringLiteral("SELECT COUNT(*) FROM dose_logs")).toLongLong();
}

// A private session bus for the whole run: the program's session bus is this
// one (DBUS_SESSION_BUS_ADDRESS is set before the application object exists).
// Its own configuration has no service folders, so no real notification
// server can be started on it behind the test's back.
struct PrivateBus {
    // Holds the configuration and the bus socket. It is declared before daemon, so it is destroyed
    // after the process object that uses it.
    QTemporaryDir folder;
    std::unique_ptr<QProcess> daemon;
    QString address;
    // Empty while the bus is usable. Any text here makes initTestCase() skip the run and is shown
    // as the reason.
    QString problem;

    // A failed step is recorded in problem and ends the set-up early, so DBUS_SESSION_BUS_ADDRESS
    // is changed only once the daemon has given an address.
    PrivateBus() {
        const QString program = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (program.isEmpty()) {
            problem = QStringLiteral("dbus-daemon is not installed (Debian package dbus-daemon)");
            return;
        }
        QFile config(folder.filePath(QStringLiteral("session.conf")));
        if (!config.open(QIODevice::WriteOnly)) {
            problem = QStringLiteral("cannot write the bus configuration");
            return;
        }
        // unix:dir lets the daemon choose the socket name inside the folder, so the address can't
        // be known in advance and is read from its output. The own="*" rule is what lets the fake
        // claim the notification service's name.
        config.write(
            QStringLiteral("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\" "
                           "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                           "<busconfig><type>session</type><listen>unix:dir=%1</listen>"
                           "<auth>EXTERNAL</auth><policy context=\"default\">"
                           "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
                           "<allow own=\"*\"/></policy></busconfig>\n")
                .arg(folder.path())
                .toUtf8());
        // Closing flushes QFile's buffer. Without it the daemon could read an empty or partial
        // configuration.
        config.close();
        daemon = std::make_unique<QProcess>();
        // Its error output goes nowhere: a bus left behind must not hold the
        // test runner's pipe (the runner waits for every writer to close it).
        daemon->setStandardErrorFile(QProcess::nullDevice());
        // With --nofork the child process is the daemon itself, so stop() ends the bus by ending
        // that child. The address printed to standard output also serves as the sign that the bus
        // is up.
        daemon->start(program, {QStringLiteral("--config-file=") + config.fileName(), QStringLiteral("--print-address"),
                                QStringLiteral("--nofork")});
        if (!daemon->waitForStarted(10000) || !daemon->waitForReadyRead(10000)) {
            problem = QStringLiteral("dbus-daemon did not start");
            return;
        }
        address = QString::fromUtf8(daemon->readLine()).trimmed();
        if (address.isEmpty())
            problem = QStringLiteral("dbus-daemon printed no address");
        else
            qputenv("DBUS_SESSION_BUS_ADDRESS", address.toUtf8());
    }
    ~PrivateBus() { stop(); }
    // While the application still runs: QProcess waits through its event loop.
    void stop() {
        // May be called twice: main() stops the bus explicitly and the destructor then finds
        // nothing running. It also does nothing when the constructor gave up before creating the
        // process.
        if (daemon && daemon->state() != QProcess::NotRunning) {
            daemon->terminate();
            // Asks politely first and kills after five seconds. The second wait collects a killed
            // process and returns at once for one that has already ended, so a stubborn daemon
            // costs at most about ten seconds.
            if (!daemon->waitForFinished(5000))
                daemon->kill();
            daemon->waitForFinished(5000);
        }
    }
};

} // namespace

// The notification service the test plays: records every Notify, answers
// ids from 1 up and emits the signals a server sends when the user acts.
class FakeNotifications : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    // One Notify call as it arrived. The fields follow the argument order, without replaces_id,
    // and Notify() fills them by position, so reordering them would mix up values or stop the
    // build.
    struct Call {
        QString app_name;
        QString app_icon;
        QString summary;
        QString body;
        QStringList actions;
        QVariantMap hints;
        int expire_timeout = 0;
        uint id = 0;
    };
    // Nothing is removed from this list, so the call at index n has id n + 1 and the size tells
    // how many notifications were sent in all.
    QList<Call> calls;
    QList<uint> closed_ids; // asked to close by the program
    // What GetCapabilities() answers. It has to be set before the program asks, because the
    // buttons on a reminder depend on it.
    QStringList capabilities{QStringLiteral("actions"), QStringLiteral("body")};

    // Ids start at 1, so 0 matches no notification.
    uint last_id() const { return calls.isEmpty() ? 0 : calls.constLast().id; }

public Q_SLOTS:
    // Qt derives the D-Bus signature from these parameter types. Changing one, say uint to int,
    // would give the method another signature than the one notification clients call.
    uint Notify(const QString& app_name, uint replaces_id, const QString& app_icon, const QString& summary,
                const QString& body, const QStringList& actions, const QVariantMap& hints, int expire_timeout) {
        Q_UNUSED(replaces_id);
        // The size is read before the new entry is added: the first call gets 0 + 1 = 1, the
        // second 2.
        calls.append({app_name, app_icon, summary, body, actions, hints, expire_timeout, uint(calls.size() + 1)});
        return calls.constLast().id;
    }
    QStringList GetCapabilities() { return capabilities; }
    void CloseNotification(uint id) {
        closed_ids.append(id);
        // Reason 3 means closed through CloseNotification, as opposed to 2, dismissed by the user.
        // A real server reports the closing in the same way.
        Q_EMIT NotificationClosed(id, 3);
    }

Q_SIGNALS:
    // The tests emit these signals on the object directly, and the exported registration relays
    // them over the bus. The program therefore receives them later, through its event loop, which
    // is why checks after a press wait or retry.
    void ActionInvoked(uint id, const QString& action_key);
    void NotificationClosed(uint id, uint reason);
};

class TestDesktopNotifications : public QObject {
    Q_OBJECT
public:
    // Only a reference is kept, so the bus has to outlive the test object; main() declares it
    // first.
    explicit TestDesktopNotifications(const PrivateBus& bus) : m_bus(bus) {}

private:
    // Puts the fake service on the bus, with these capabilities.
    void start_service(const QStringList& capabilities = {QStringLiteral("actions"), QStringLiteral("body")}) {
        m_fake = std::make_unique<FakeNotifications>();
        m_fake->capabilities = capabilities;
        // A named connection of its own, separate from the program's session bus connection, so
        // calls and signals really travel through the daemon as between two programs.
        m_server = QDBusConnection::connectToBus(m_bus.address, QStringLiteral("tvx-fake-notifications"));
        // A failing QVERIFY here returns from this helper only; the calling test goes on, though
        // it is already marked as failed.
        QVERIFY(m_server.isConnected());
        // The object goes up before the service name is claimed, so a client that sees the name
        // can already reach the object behind it.
        QVERIFY(m_server.registerObject(tvx::DBusNotifier::PATH, m_fake.get(),
                                        QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals));
        QVERIFY(m_server.registerService(tvx::DBusNotifier::SERVICE));
    }
    // Undoes start_service() in reverse and destroys the fake last, once nothing on the bus leads
    // to it. Tests that started no service pass through the early return.
    void stop_service() {
        if (!m_fake)
            return;
        m_server.unregisterService(tvx::DBusNotifier::SERVICE);
        m_server.unregisterObject(tvx::DBusNotifier::PATH);
        QDBusConnection::disconnectFromBus(QStringLiteral("tvx-fake-notifications"));
        m_fake.reset();
    }
    // The reminders as the program's start puts them beside the window.
    static tvx::ReminderTray* reminders(MainWindow& window) {
        tvx::ReminderTray* tray = tvx::install_reminder_tray(&window);
        // The capabilities arrive by an asynchronous reply, and a reminder sent earlier could lack
        // its buttons. QTRY_VERIFY contains a bare return, which a function returning a pointer
        // can't hold, hence the lambda around it.
        if (tray && tray->notifier())
            [&] { QTRY_VERIFY(static_cast<tvx::DBusNotifier*>(tray->notifier())->capabilities_known()); }();
        return tray;
    }
    // The 8:00 reminder comes due; returns its Notify call.
    FakeNotifications::Call remind_at_8(tvx::ReminderTray* tray) {
        // Five seconds past the slot, so it is due when replan() looks.
        tvx::pin_clock(at(8, 0, 5));
        tray->scheduler()->replan();
        // Expects exactly one call since the service started, so this helper suits only the first
        // notification of a test. If none comes, the test is marked failed and value(0) yields an
        // empty Call with id 0.
        [&] { QTRY_COMPARE(m_fake->calls.size(), 1); }();
        return m_fake->calls.value(0);
    }

    const PrivateBus& m_bus;
    // QDBusConnection has no default constructor, so a placeholder is needed until start_service()
    // assigns the real connection.
    QDBusConnection m_server{QString()};
    std::unique_ptr<FakeNotifications> m_fake;

private Q_SLOTS:
    void initTestCase() {
        // A skip in initTestCase() skips the whole class, so a machine without dbus-daemon reports
        // a skip and not a row of failures.
        if (!m_bus.problem.isEmpty())
            QSKIP(qPrintable(QStringLiteral("no private session bus: ") + m_bus.problem));
        tvx_test::init_test_environment();
        QApplication::setWindowIcon(QIcon(tvx::resource_path(QStringLiteral("assets/tvx_icon.ico"))));
        QVERIFY(!QApplication::windowIcon().isNull());
        QVERIFY(QDBusConnection::sessionBus().isConnected());
    }
    void init() {
        tvx_test::reset_database();
        // 7:00 is an hour before the first slot, so nothing is due while a test builds its window,
        // unless it sets a lead time or moves the clock.
        tvx::pin_clock(at(7));
        prompts::clear_shown();
    }
    // Runs after failed tests too. The test's local window is already destroyed by then, so the
    // service disappears after its user.
    void cleanup() {
        stop_service();
        tvx::pin_clock(QDateTime());
        // Closing to the background turns this application-wide switch off, as
        // closing_without_a_tray_keeps_running() checks, and it would otherwise stay off for the
        // next test.
        QApplication::setQuitOnLastWindowClosed(true);
    }

    // The channel follows the desktop: the service wherever it runs, the tray
    // only without it; Settings says which.
    void channel_follows_the_desktop() {
        QCOMPARE(tvx::detect_notification_channel(), tvx::NotificationChannel::None);
        {
            // The block destroys this window before the service appears, so the second half starts
            // from a fresh detection.
            SettingsAboutWidget settings;
            QCOMPARE(settings.reminder_channel_line()->text(),
                     tvx::notification_channel_text(tvx::NotificationChannel::None));
            MainWindow window;
            tvx::ReminderTray* tray = reminders(window);
            QVERIFY(!tray->scheduler());
            QVERIFY(!tray->keeps_running_on_close());
        }
        start_service();
        QCOMPARE(tvx::detect_notification_channel(), tvx::NotificationChannel::DesktopService);
        SettingsAboutWidget settings;
        QCOMPARE(settings.reminder_channel_line()->text(), QStringLiteral("Reminders arrive as desktop notifications, "
                                                                          "with buttons to mark the dose taken or "
                                                                          "snooze it where the desktop shows them."));
    }

    void a_reminder_one_can_act_on_data() {
        QTest::addColumn<QStringList>("capabilities");
        QTest::addColumn<QStringList>("actions");
        // The protocol sends actions as one flat list of key and label pairs, so these six strings
        // are three actions. The key "default" stands for a click on the notification itself.
        QTest::newRow("a server with buttons")
            << QStringList{QStringLiteral("actions"), QStringLiteral("body")}
            << QStringList{QStringLiteral("default"), QStringLiteral("Show on Home"),
                           QStringLiteral("taken"),   QStringLiteral("✅ Taken"),
                           QStringLiteral("snooze"),  QStringLiteral("⏰ Snooze 10 min")};
        // A server that does not announce "actions" must be sent none; the summary, body and hints
        // are expected unchanged.
        QTest::newRow("a server without them") << QStringList{QStringLiteral("body")} << QStringList{};
    }
    void a_reminder_one_can_act_on() {
        QFETCH(QStringList, capabilities);
        QFETCH(QStringList, actions);
        twice_daily();
        start_service(capabilities);
        MainWindow window;
        tvx::ReminderTray* tray = reminders(window);
        QCOMPARE(tray->channel(), tvx::NotificationChannel::DesktopService);
        const FakeNotifications::Call call = remind_at_8(tray);
        QCOMPARE(call.app_name, tvx::APP_NAME);
        QCOMPARE(call.app_icon, tvx::APP_ID);
        QCOMPARE(call.summary, QStringLiteral("Dose reminder"));
        QCOMPARE(call.body, AT_8);
        QCOMPARE(call.actions, actions);
        // The notification standard defines urgency as a byte. Comparing the value alone would
        // also pass for an int, which goes over the bus as another type.
        QCOMPARE(call.hints.value(QStringLiteral("urgency")).metaType(), QMetaType::fromType<uchar>());
        QCOMPARE(call.hints.value(QStringLiteral("urgency")).toInt(), 1);
        QCOMPARE(call.hints.value(QStringLiteral("desktop-entry")).toString(), tvx::APP_ID);
        // A development run has no installed icon: its pixels go along.
        QVERIFY(!QIcon::hasThemeIcon(tvx::APP_ID));
        // A structure inside a variant arrives undecoded, so it is unpacked by hand. The order of
        // the reads below is the wire order of the fields and can't be changed freely.
        const QDBusArgument image = call.hints.value(QStringLiteral("image-data")).value<QDBusArgument>();
        int width = 0, height = 0, row_bytes = 0, bits = 0, channels = 0;
        bool alpha = false;
        QByteArray pixels;
        image.beginStructure();
        image >> width >> height >> row_bytes >> alpha >> bits >> channels >> pixels;
        image.endStructure();
        QCOMPARE(width, 64);
        QCOMPARE(channels, 4);
        // row_bytes is the full length of one row, padding included. With 64 pixels of 4 one-byte
        // channels and no padding, it is 256.
        QCOMPARE(pixels.size(), row_bytes * height);
        QCOMPARE(call.expire_timeout, 0); // a reminder stays until dealt with
    }

    // "✅ Taken" logs the slot exactly as the Home box does, once.
    void taken_logs_one_dose() {
        const qint64 schedule = twice_daily();
        start_service();
        MainWindow window;
        tvx::ReminderTray* tray = reminders(window);
        const uint id = remind_at_8(tray).id;

        tvx_test::ModalDriver driver;
        QString message;
        // Registered before the press, because the success dialog is modal and needs its answer
        // lined up. The second label found in it holds the message.
        driver.expect<SuccessDialog>([&](SuccessDialog* dialog) {
            message = dialog->findChildren<QLabel*>().value(1)->text();
            dialog->accept();
        });
        Q_EMIT m_fake->ActionInvoked(id, tvx::ReminderTray::TAKEN_ACTION);
        // A server commonly closes a notification once its button is pressed. This closing follows
        // directly on the action and must not make the program drop it.
        Q_EMIT m_fake->NotificationClosed(id, 2);
        QVERIFY2(driver.finished(), qPrintable(driver.report()));
        // The next dose is still on the same day because the 8:00 PM slot is open.
        QCOMPARE(message, QStringLiteral("BPC-157 was added to History.\n\nNext dose: 03/10/26"));
        const db::Records logs = tvx_test::query(QStringLiteral("SELECT * FROM dose_logs"));
        QCOMPARE(logs.size(), 1);
        QCOMPARE(logs[0].value(QStringLiteral("schedule_id")).toLongLong(), schedule);
        QCOMPARE(logs[0].value(QStringLiteral("notes")).toString(),
                 QStringLiteral("Taken from Home Today/Tomorrow checklist — 8:00 AM"));
        // The slot is stored in 24-hour form, while the note keeps the "8:00 AM" wording.
        QCOMPARE(logs[0].value(QStringLiteral("schedule_dose_time")).toString(), QStringLiteral("08:00"));

        QTRY_COMPARE(m_fake->closed_ids, QList<uint>{id});
        // A second press (a server that repeats itself) logs nothing more.
        Q_EMIT m_fake->ActionInvoked(id, tvx::ReminderTray::TAKEN_ACTION);
        // There is no event to wait for when nothing should happen, so a fixed wait gives a wrong
        // second log time to show up.
        QTest::qWait(100);
        QCOMPARE(logged_doses(), 1);
        // The board shows it taken, and the plan has only the evening left.
        QTRY_COMPARE(tray->scheduler()->plan().size(), 1);
    }

    // Taken on Home first: the reminder's button says so and logs nothing.
    void taken_after_the_home_box_logs_nothing() {
        const qint64 schedule = twice_daily();
        start_service();
        MainWindow window;
        tvx::ReminderTray* tray = reminders(window);
        const uint id = remind_at_8(tray).id;
        // Written straight to the store without refreshing Home, so the reminder is still up and
        // its button can still be pressed.
        db::mark_schedule_taken(schedule, DAY.toString(Qt::ISODate), QStringLiteral("test"), QStringLiteral("8:00 AM"));

        Q_EMIT m_fake->ActionInvoked(id, tvx::ReminderTray::TAKEN_ACTION);
        QTRY_COMPARE(prompts::shown().size(), 1);
        QCOMPARE(prompts::last_shown().kind, QStringLiteral("warning"));
        QCOMPARE(prompts::last_shown().title, QStringLiteral("Could not mark taken"));
        QVERIFY(prompts::last_shown().text.contains(QStringLiteral("no longer due")));
        // The one row comes from mark_schedule_taken() above; the press added none.
        QCOMPARE(logged_doses(), 1);
    }

    // A store that fails under a button press is said calmly; nothing leaves the slot.
    void actions_under_a_failing_store_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QStringList>("prompts");
        // Only "taken" has to write a dose, so only it has a failure to report. The other two
        // actions are expected to stay silent.
        QTest::newRow("taken") << tvx::ReminderTray::TAKEN_ACTION
                               << QStringList{QStringLiteral("Could not mark taken: disk I/O error")};
        QTest::newRow("snooze") << tvx::ReminderTray::SNOOZE_ACTION << QStringList{};
        QTest::newRow("default") << QStringLiteral("default") << QStringList{};
    }
    void actions_under_a_failing_store() {
        QFETCH(QString, action);
        // This local variable does not hide the namespace of the same name: before "::" the
        // compiler looks only for namespaces, types and templates.
        QFETCH(QStringList, prompts);
        twice_daily();
        start_service();
        MainWindow window;
        tvx::ReminderTray* tray = reminders(window);
        const uint id = remind_at_8(tray).id;
        // Set only after the reminder is out, so that the failure meets the button press and not
        // the planning before it.
        db::set_forced_failure(QStringLiteral("disk I/O error"));
        Q_EMIT m_fake->ActionInvoked(id, action);
        QTest::qWait(200);
        // Lifted before the checks, since logged_doses() reads from the same store.
        db::set_forced_failure(QString());
        QStringList said;
        for (const prompts::Shown& shown : prompts::shown())
            said.append(shown.title + QStringLiteral(": ") + shown.text);
        QCOMPARE(said, prompts);
        QCOMPARE(logged_doses(), 0);
    }

    // Ticked on Home: its reminder leaves the desktop.
    void taken_on_home_withdraws_the_reminder() {
        const qint64 schedule = twice_daily();
        start_service();
        MainWindow window;
        tvx::ReminderTray* tray = reminders(window);
        const uint id = remind_at_8(tray).id;
        auto* home = qobject_cast<HomeWidget*>(window.screen(Screen::Home));
        // A refresh while the slot is still due must not withdraw anything. The second refresh,
        // after the dose is stored, is the one that must.
        home->refresh();
        QTest::qWait(50);
        QVERIFY(m_fake->closed_ids.isEmpty()); // still due: it stays
        db::mark_schedule_taken(schedule, DAY.toString(Qt::ISODate), QStringLiteral("test"), QStringLiteral("8:00 AM"));
        home->refresh();
        QTRY_COMPARE(m_fake->closed_ids, QList<uint>{id});
        // A press on it that was on its way already does nothing.
        Q_EMIT m_fake->ActionInvoked(id, tvx::ReminderTray::TAKEN_ACTION);
        QTest::qWait(50);
        // Unlike in taken_after_the_home_box_logs_nothing(), no warning appears: this reminder was
        // already withdrawn, so its id no longer leads to an action.
        QVERIFY(prompts::shown().isEmpty());
        QCOMPARE(logged_doses(), 1);
    }

    void snooze_reminds_again_after_ten_minutes() {
        twice_daily();
        start_service();
        MainWindow window;
        tvx::ReminderTray* tray = reminders(window);
        const uint id = remind_at_8(tray).id;

        // The ten minutes run from the press and not from the slot: pressed at 8:02, the reminder
        // returns at 8:12, not 8:10.
        tvx::pin_clock(at(8, 2));
        Q_EMIT m_fake->ActionInvoked(id, tvx::ReminderTray::SNOOZE_ACTION);
        QTRY_COMPARE(tray->scheduler()->snoozed().size(), 1);
        // One second before 8:12, so nothing may be sent yet and the timer must be set to 1000 ms.
        tvx::pin_clock(at(8, 11, 59));
        tray->scheduler()->replan();
        QTest::qWait(50);
        QCOMPARE(m_fake->calls.size(), 1);
        // The wait is for the snoozed reminder, not the evening slot.
        QCOMPARE(tray->scheduler()->timer()->interval(), 1000);

        tvx::pin_clock(at(8, 12));
        tray->scheduler()->replan();
        QTRY_COMPARE(m_fake->calls.size(), 2);
        QCOMPARE(m_fake->calls[1].body, AT_8);
        // A snooze is spent once it has fired: planning again at the same moment sends no third
        // notification.
        tray->scheduler()->replan();
        QTest::qWait(50);
        QCOMPARE(m_fake->calls.size(), 2);
        QVERIFY(tray->scheduler()->snoozed().isEmpty());
    }

    void a_snoozed_slot_taken_meanwhile_stays_quiet() {
        const qint64 schedule = twice_daily();
        start_service();
        MainWindow window;
        tvx::ReminderTray* tray = reminders(window);
        const uint id = remind_at_8(tray).id;
        Q_EMIT m_fake->ActionInvoked(id, tvx::ReminderTray::SNOOZE_ACTION);
        QTRY_COMPARE(tray->scheduler()->snoozed().size(), 1);
        db::mark_schedule_taken(schedule, DAY.toString(Qt::ISODate), QStringLiteral("test"), QStringLiteral("8:00 AM"));
        // Snoozed at 8:00:05, the reminder would return at 8:10:05, so by 8:30 it is overdue. It
        // must be dropped without a call because the dose is already stored.
        tvx::pin_clock(at(8, 30));
        tray->scheduler()->replan();
        QTest::qWait(50);
        QCOMPARE(m_fake->calls.size(), 1);
        QVERIFY(tray->scheduler()->snoozed().isEmpty());
    }

    // A click on the reminder opens Home on the day it was for.
    void default_action_shows_home_on_the_day_data() {
        QTest::addColumn<QDateTime>("clicked_at");
        QTest::addColumn<QString>("mode");
        QTest::newRow("the same day") << at(8, 30) << QStringLiteral("today");
        // At 0:10 on March 11 the reminder's day has become yesterday. Home has to follow the
        // slot's date and not simply open on today.
        QTest::newRow("after midnight") << at(0, 10, 0, 1) << QStringLiteral("yesterday");
    }
    void default_action_shows_home_on_the_day() {
        QFETCH(QDateTime, clicked_at);
        QFETCH(QString, mode);
        twice_daily();
        start_service();
        MainWindow window;
        tvx::ReminderTray* tray = reminders(window);
        auto* home = qobject_cast<HomeWidget*>(window.screen(Screen::Home));
        const uint id = remind_at_8(tray).id;
        // Moves to another screen and another day first, so the checks below can't pass just
        // because Home was already in the expected state.
        window.navigate_to(4, 2);
        home->set_mode(QStringLiteral("tomorrow"));
        QVERIFY(!window.isVisible());

        tvx::pin_clock(clicked_at);
        Q_EMIT m_fake->ActionInvoked(id, QStringLiteral("default"));
        QTRY_VERIFY(window.isVisible());
        QCOMPARE(window.main_tabs()->currentIndex(), 0);
        QCOMPARE(home->mode(), mode);
        QCOMPARE(home->target_date(), DAY.toString(Qt::ISODate));
    }

    // One reminder per slot: also with a tray beside the service (no balloon
    // as well), and also after a restart the same day.
    void never_twice_for_one_slot() {
        twice_daily();
        // A lead of 15 minutes moves the reminder for the 8:00 slot to 7:45, which is the time
        // pinned below.
        db::set_app_setting(rules::DOSE_REMINDER_LEAD_SETTING, QStringLiteral("15"));
        start_service();
        {
            MainWindow window;
            // Built directly and not through reminders(), so that it has a tray icon and the
            // notification service together whatever the desktop offers. The service must win as
            // the channel.
            auto* tray = new tvx::ReminderTray(&window, true, new tvx::DBusNotifier(tvx::notification_bus()));
            QVERIFY(tray->icon());
            QCOMPARE(tray->channel(), tvx::NotificationChannel::DesktopService);
            QTRY_VERIFY(static_cast<tvx::DBusNotifier*>(tray->notifier())->capabilities_known());
            tvx::pin_clock(at(7, 45));
            tray->scheduler()->replan();
            QTRY_COMPARE(m_fake->calls.size(), 1);
            tray->scheduler()->replan();
        }
        // Started again at 7:50: the 8:00 slot was reminded already today.
        tvx::pin_clock(at(7, 50));
        // The new window and reminders play the restarted program. They share the store with the
        // first pair but none of its objects, so the sent slot has to be remembered in the store.
        MainWindow window;
        tvx::ReminderTray* tray = reminders(window);
        QTest::qWait(100);
        QCOMPARE(m_fake->calls.size(), 1);
        QCOMPARE(tray->scheduler()->plan().size(), 1); // the evening one
        // The next day starts afresh.
        QCOMPARE(rules::sent_dose_reminders(DAY.addDays(1)), QSet<QString>{});
        // The key contains the date and the 24-hour slot time, so the same slot on the next day
        // counts as not yet reminded.
        QCOMPARE(rules::sent_dose_reminders(DAY), QSet<QString>{QStringLiteral("2026-03-10|1|08:00")});
    }

    // Without a tray, closing keeps the program running for the reminders
    // (said once, with how to come back and how to quit); File ▸ Quit stays.
    void closing_without_a_tray_keeps_running() {
        start_service();
        MainWindow window;
        window.show();
        tvx::ReminderTray* tray = reminders(window);
        QVERIFY(!tray->icon());
        QVERIFY(tray->keeps_running_on_close());
        QMenu* file = window.menuBar()->findChild<QMenu*>(QStringLiteral("FileMenu"));
        QVERIFY(file);
        // With no tray icon there is no tray menu to quit from, so the File menu has to carry the
        // action.
        QVERIFY(file->actions().contains(tray->file_quit_action()));
        QCOMPARE(tray->file_quit_action()->shortcut(), QKeySequence(QKeySequence::Quit));

        // close() returns false because the window refuses the close event and hides instead.
        QVERIFY(!window.close());
        QVERIFY(window.isHidden());
        // Must be off by now, or hiding the last window could end the program together with its
        // reminders.
        QVERIFY(!QApplication::quitOnLastWindowClosed());
        // No schedule is stored in this test, so the single call can only be the notice about
        // running on.
        QTRY_COMPARE(m_fake->calls.size(), 1);
        QVERIFY(m_fake->calls[0].body.contains(QStringLiteral("Start Tressvane again")));
        QVERIFY(m_fake->calls[0].body.contains(QStringLiteral("File ▸ Quit Tressvane")));

        // Its click brings the window back; the notice is not said again.
        Q_EMIT m_fake->ActionInvoked(m_fake->last_id(), QStringLiteral("default"));
        QTRY_VERIFY(window.isVisible());
        QVERIFY(!window.close());
        QTest::qWait(100);
        QCOMPARE(m_fake->calls.size(), 1);

        // Reminders off: closing closes.
        tray->show_window();
        // Changed with the reminders already set up and no replan after it, so the close itself
        // has to look at the current setting.
        db::set_app_setting(rules::DOSE_REMINDERS_SETTING, QStringLiteral("0"));
        QVERIFY(window.close());
        QVERIFY(QApplication::quitOnLastWindowClosed());
    }

    // Started with the session: no splash, the window stays hidden while the
    // reminders run; without any way to remind, it only starts minimised.
    void starting_minimised_data() {
        QTest::addColumn<bool>("service");
        QTest::addColumn<bool>("hidden");
        QTest::newRow("notification service") << true << true;
        // With nothing to remind through, a hidden window would leave the user no way back to it,
        // so it is minimised and stays reachable.
        QTest::newRow("nothing to remind through") << false << false;
    }
    void starting_minimised() {
        QFETCH(bool, service);
        QFETCH(bool, hidden);
        QVERIFY(tvx::starts_minimized({QStringLiteral("tressvane"), QStringLiteral("--minimized")}));
        QVERIFY(!tvx::starts_minimized({QStringLiteral("tressvane")}));
        if (service)
            start_service();
        // Marks the first-run steps as done: disclaimer accepted, a person present and the
        // introduction seen. The start can then reach the main window without a question that
        // nobody here would answer.
        db::set_app_setting(QStringLiteral("disclaimer_accepted_revision"), ui::DISCLAIMER_REVISION);
        db::add_person(QStringLiteral("Ana"));
        db::set_app_setting(QStringLiteral("getting_started_seen"), QStringLiteral("1"));
        tvx::StartupSequence sequence(false);
        // Set before start(), which creates the window in the state checked below.
        sequence.set_start_minimized(true);
        sequence.start();
        QVERIFY(!sequence.splash());
        QVERIFY(sequence.main_window());
        QVERIFY(sequence.reminders());
        QCOMPARE(sequence.main_window()->isHidden(), hidden);
        // Hidden and minimised exclude each other here: each row expects exactly one of them.
        QCOMPARE(sequence.main_window()->isMinimized(), !hidden);
        QCOMPARE(sequence.main_window()->property("hidden_to_tray").toBool(), hidden);
    }

    // The expected values pass through two layers of the desktop entry format: quoting puts a
    // backslash before reserved characters, then string escaping doubles every backslash. Even a
    // plain path is put in quotes.
    void exec_arguments_are_quoted_data() {
        QTest::addColumn<QString>("argument");
        QTest::addColumn<QString>("written");
        QTest::newRow("plain") << QStringLiteral("/usr/bin/tressvane") << QStringLiteral("\"/usr/bin/tressvane\"");
        QTest::newRow("blank") << QStringLiteral("/opt/My Apps/tressvane")
                               << QStringLiteral("\"/opt/My Apps/tressvane\"");
        // $ becomes \$ by quoting and \\$ by escaping, so the file holds two backslashes before
        // each reserved character. The C++ literal doubles them once more.
        QTest::newRow("reserved") << QStringLiteral("/a/$HOME`x\"y") << QStringLiteral("\"/a/\\\\$HOME\\\\`x\\\\\"y\"");
        // One backslash becomes two by quoting and four by escaping, written as eight in this
        // literal.
        QTest::newRow("backslash") << QStringLiteral("/a\\b") << QStringLiteral("\"/a\\\\\\\\b\"");
        // In an Exec line % starts a field code, so a literal one is written twice.
        QTest::newRow("percent") << QStringLiteral("/a/100%/t") << QStringLiteral("\"/a/100%%/t\"");
    }
    void exec_arguments_are_quoted() {
        QFETCH(QString, argument);
        QFETCH(QString, written);
        QCOMPARE(tvx::autostart::quote_exec_argument(argument), written);
    }

    // The Settings box writes and removes the session's autostart entry,
    // which the desktop's own checker accepts.
    void start_with_the_session() {
        QTemporaryDir config;
        // QStandardPaths takes the configuration folder from this variable, so the entry lands in
        // the temporary folder and not in the user's real autostart folder.
        qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
        const QString entry = config.filePath(QStringLiteral("autostart/") + tvx::APP_ID + QStringLiteral(".desktop"));
        QCOMPARE(tvx::autostart::entry_path(), entry);
        SettingsAboutWidget settings;
        QCheckBox* box = settings.autostart_box();
        QVERIFY(box);
        QCOMPARE(box->text(), QStringLiteral("Start Tressvane when I log in (minimised to the tray)"));
        QVERIFY(!box->isChecked());

        // Ticking the box writes the entry within this call, so the file can be checked at once
        // without waiting.
        box->setChecked(true);
        QVERIFY(QFile::exists(entry));
        QFile file(entry);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        // The line breaks on both sides make this match the whole Exec line, so extra arguments
        // would fail it. The path is that of the running test program.
        QVERIFY2(text.contains(QStringLiteral("\nExec=\"") + QCoreApplication::applicationFilePath() +
                               QStringLiteral("\" --minimized\n")),
                 qPrintable(text));
        const QString validate = QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
        // The checker is optional: without it the test warns and goes on. When present it must
        // exit with 0 and also print nothing, so mere warnings count as failures.
        if (!validate.isEmpty()) {
            QProcess check;
            check.start(validate, {entry});
            QVERIFY(check.waitForFinished(30000));
            QVERIFY2(check.exitCode() == 0 && check.readAll().trimmed().isEmpty(),
                     qPrintable(QString::fromUtf8(check.readAllStandardOutput())));
        } else {
            qWarning("desktop-file-validate is not installed; the entry was not validated");
        }
        // A newly built widget has to find the entry on disk, which shows that the box reflects
        // the file and not a state kept by the first widget.
        QVERIFY(SettingsAboutWidget().autostart_box()->isChecked());

        box->setChecked(false);
        QVERIFY(!QFile::exists(entry));
        QVERIFY(prompts::shown().isEmpty());

        // A config folder that is a file: the box says so and stays off.
        QFile blocker(config.filePath(QStringLiteral("not-a-folder")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        qputenv("XDG_CONFIG_HOME", blocker.fileName().toUtf8());
        box->setChecked(true);
        QCOMPARE(prompts::last_shown().title, QStringLiteral("Could not turn on starting at log-in"));
        QVERIFY(prompts::last_shown().text.contains(QStringLiteral("could not be created")));
        // After the failure the box has to go back to unticked, so it does not claim an entry that
        // was not written.
        QVERIFY(!box->isChecked());
        qunsetenv("XDG_CONFIG_HOME");
    }
};

// Written by hand because QTEST_MAIN would create the application first, leaving no place to start
// the bus before it.
int main(int argc, char* argv[]) {
    // Before the application object, so the program's session bus is the private one.
    PrivateBus bus;
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestDesktopNotifications test(bus);
    QTEST_SET_MAIN_SOURCE_PATH
    const int failed = QTest::qExec(&test, argc, argv);
    // Locals are destroyed in reverse order, so the bus destructor runs after the application is
    // gone. Stopping here keeps the waiting inside the application's lifetime.
    bus.stop();
    // qExec() returns the number of failed tests, so the exit code is 0 only when none failed.
    return failed;
}

#else

// Windows reminders go through the tray balloon; there is no bus to test here.
class TestDesktopNotifications : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void no_notification_service_here() { QSKIP("reminders over D-Bus are built on Linux only"); }
};
// No bus has to exist before the application here, so the standard main function is enough.
QTEST_MAIN(TestDesktopNotifications)

#endif

#include "test_desktop_notifications.moc"
