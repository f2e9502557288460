/*
 * Checks the splash screen's messages, label placement, picture or text fallback and fade-out,
 * then loads the artwork files by themselves. Each splash case builds its own SplashScreen and
 * never shows it, so no message position or timer state passes from one case to another. Child
 * labels are looked up by object name, which makes those names part of what the tests rely on.
 * Messages are stepped by hand with next_message(); the fade case is the one that waits on the
 * event loop.
 */
#include "support/test_support.h"

#include "app_info.h"
#include "splash_screen.h"

#include <QIcon>
#include <QImageReader>
#include <QLabel>
#include <QTimer>
#include <QtTest>

// The splash screen shown while the main window is built, and the artwork it and the window use.
class TestSplash : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { tvx_test::init_test_environment(); }

    void splash_messages_cycle() {
        SplashScreen splash;
        QCOMPARE(splash.windowTitle(), QStringLiteral("Tressvane v1.1.7"));
        QCOMPARE(splash.size(), QSize(960, 600));
        QVERIFY(splash.windowFlags() & Qt::FramelessWindowHint);
        QVERIFY(splash.windowFlags() & Qt::WindowStaysOnTopHint);
        QVERIFY(splash.message_timer()->isActive());
        QCOMPARE(splash.message_timer()->interval(), 850);
        // Eight entries for a cycle of six: the last two repeat the first two, which proves that
        // the list wraps round.
        const QStringList expected = {
            QStringLiteral("Loading Tressvane..."), QStringLiteral("Initializing database..."),
            QStringLiteral("Loading profiles..."),  QStringLiteral("Preparing inventory..."),
            QStringLiteral("Loading schedules..."), QStringLiteral("Starting dashboard..."),
            QStringLiteral("Loading Tressvane..."), QStringLiteral("Initializing database..."),
        };
        // The first message is current before any step, so the loop starts at 1 and makes seven
        // steps for the eight entries. It does not wait on the event loop, so the running timer
        // does not add steps of its own.
        QStringList shown = {splash.current_message()};
        for (int i = 1; i < expected.size(); ++i) {
            splash.next_message();
            shown.append(splash.current_message());
        }
        QCOMPARE(shown, expected);
    }

    void splash_labels_are_placed() {
        SplashScreen splash;
        auto* message = splash.findChild<QLabel*>(QStringLiteral("SplashMessage"));
        auto* badge = splash.findChild<QLabel*>(QStringLiteral("SplashBadge"));
        QVERIFY(message && badge);
        QCOMPARE(badge->text(), QStringLiteral("Household Edition  •  Version 1.1.7"));
        // The literal above pins the wording, and this ties it to the constants. A new version
        // number means changing the literals here and in the window title check.
        QCOMPARE(badge->text(), tvx::APP_EDITION + QStringLiteral("  •  Version ") + tvx::APP_VERSION);
        // QRect::right() is left + width - 1, so adding 1 gives the real edge: 940, which leaves a
        // 20 px margin.
        QCOMPARE(badge->geometry().right() + 1, 960 - 20);
        QCOMPARE(badge->y(), 18);
        // Six passes measure the label once for each message, as its width may follow the text.
        for (int i = 0; i < 6; ++i) {
            QCOMPARE(message->height(), 40);
            QVERIFY(message->width() >= 380);
            QCOMPARE(message->y(), 600 - 62);
            // QRect::center() works in whole pixels, so a centred label can come out one pixel off
            // 480.
            QVERIFY(qAbs(message->geometry().center().x() - 480) <= 1);
            splash.next_message();
        }
    }

    void splash_picture_and_fallback() {
        SplashScreen with_picture;
        QVERIFY(with_picture.has_picture());
        auto* picture = with_picture.findChild<QLabel*>(QStringLiteral("SplashPicture"));
        QCOMPARE(picture->pixmap().size(), QSize(960, 600));
        QVERIFY(picture->text().isEmpty());

        // A path that cannot be opened forces the text fallback, which has to fill the whole
        // window.
        SplashScreen missing(QStringLiteral("/nonexistent/splash_screen.png"));
        QVERIFY(!missing.has_picture());
        auto* fallback = missing.findChild<QLabel*>(QStringLiteral("SplashPicture"));
        QCOMPARE(fallback->text(), QStringLiteral("Tressvane\nMulti User Platform"));
        QCOMPARE(fallback->geometry(), QRect(0, 0, 960, 600));
        QVERIFY(fallback->pixmap().isNull());
    }

    void splash_fade_runs_the_callback() {
        // Not shown: the offscreen platform cannot fade a real window.
        SplashScreen splash;
        int calls = 0;
        splash.fade_out([&] { ++calls; });
        QVERIFY(!splash.message_timer()->isActive());
        // Runs the event loop until the callback has been counted, or fails on timeout.
        QTRY_COMPARE(calls, 1);
        QCOMPARE(splash.windowOpacity(), 0.0);
        // Leaves time for a second, unwanted callback to show up before the count is checked
        // again.
        QTest::qWait(20);
        QCOMPARE(calls, 1);
    }

    void artwork_files_load() {
        QImageReader splash(tvx::resource_path(QStringLiteral("assets/splash_screen.png")));
        QCOMPARE(splash.size(), QSize(960, 600));
        QVERIFY(!splash.read().isNull());
        const QIcon icon(tvx::resource_path(QStringLiteral("assets/tvx_icon.ico")));
        QVERIFY(!icon.isNull());
        const QList<QSize> sizes = icon.availableSizes();
        QVERIFY2(sizes.contains(QSize(16, 16)) && sizes.contains(QSize(256, 256)), "icon lacks its sizes");
        QVERIFY(!icon.pixmap(32, 32).isNull());
    }
};

// The Q_OBJECT class lives in this .cpp, so its moc output has to be included after it.
QTEST_MAIN(TestSplash)
#include "test_splash.moc"
