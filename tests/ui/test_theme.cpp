/*
 * Checks the program's theme by drawing real scroll bars and reading their pixels. For each table
 * row, a screen is built by name, its scroll area is found and overfilled, the window is shown,
 * and two points of the vertical bar are compared with the expected colours. The theme is applied
 * once for the whole run, while the database is reset and the clock pinned before each test and
 * each table row, so a row does not depend on what an earlier one left. A further test fixes the
 * order in which the style sheets are joined.
 */
#include "support/test_support.h"

#include "clock.h"
#include "startup.h"
#include "styles.h"
#include "ui/tools/cycles_widget.h"
#include "ui/inventory/freezer_dialogs.h"
#include "ui/inventory/freezer_widget.h"
#include "ui/inventory/fridge_dialogs.h"
#include "ui/inventory/fridge_widget.h"
#include "ui/inventory/injectables_dialog.h"
#include "ui/inventory/injectables_widget.h"
#include "ui/tools/schedule_dialog.h"
#include "ui/first_run/welcome_screen.h"

#include <QApplication>
#include <QImage>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextEdit>
#include <QtTest>

#include <memory>

using namespace ui;

namespace {

// The names are those in the table of the scroll bar test. A name without a branch ends up as the
// welcome screen, so a new table row for another screen needs its own branch here. The caller owns
// the result.
std::unique_ptr<QWidget> make_screen(const QString& name) {
    if (name == QStringLiteral("FridgeWidget"))
        return std::make_unique<FridgeWidget>();
    if (name == QStringLiteral("FreezerWidget"))
        return std::make_unique<FreezerWidget>();
    if (name == QStringLiteral("InjectablesWidget"))
        return std::make_unique<InjectablesWidget>();
    if (name == QStringLiteral("CyclesWidget"))
        return std::make_unique<ui::CyclesWidget>();
    if (name == QStringLiteral("InjectableDialog"))
        return std::make_unique<InjectableDialog>();
    if (name == QStringLiteral("FreezerVialDialog"))
        return std::make_unique<FreezerVialDialog>();
    if (name == QStringLiteral("FridgeVialDialog"))
        return std::make_unique<FridgeVialDialog>();
    if (name == QStringLiteral("ScheduleDialog"))
        return std::make_unique<ui::ScheduleDialog>();
    return std::make_unique<WelcomeScreen>();
}

// The scroll area under test: the named one, or the screen's first QScrollArea.
QAbstractScrollArea* scroll_area(QWidget* screen, const QString& name) {
    // The search uses the common base class, so a name can refer to a text editor as well as to a
    // QScrollArea. The result is null if nothing matches, which the test checks before going on.
    if (!name.isEmpty())
        return screen->findChild<QAbstractScrollArea*>(name);
    return screen->findChild<QScrollArea*>();
}

// Gives the area more content than it can show, so that its vertical bar has a
// handle at the top and bare track below it.
void overflow(QAbstractScrollArea* area) {
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // A text editor has no inner widget to stretch, so it is filled with 300 lines instead.
    if (auto* text = qobject_cast<QTextEdit*>(area)) {
        QStringList lines;
        for (int i = 0; i < 300; ++i)
            lines << QStringLiteral("line %1").arg(i);
        text->setPlainText(lines.join(QLatin1Char('\n')));
    } else if (auto* scroll = qobject_cast<QScrollArea*>(area)) {
        // At 6000 pixels against a window 700 high, the handle covers roughly an eighth of the
        // track at most, which leaves the lower end bare.
        scroll->widget()->setMinimumHeight(6000);
    }
}

} // namespace

class TestTheme : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        tvx_test::init_test_environment();
        tvx::configure_application(*qApp);
    }
    void init() {
        tvx_test::reset_database();
        tvx::pin_clock(QDateTime(QDate(2026, 3, 10), QTime(9, 0)));
    }

    // In a Qt style sheet the later of two equally specific rules wins, so the order of the parts
    // decides which look applies. The second check keeps rules for scroll bars out of the theme
    // itself.
    void application_gets_the_theme_then_the_scroll_bars() {
        QCOMPARE(qApp->styleSheet(), NEON_THEME + SCROLL_BAR_STYLE + COMBO_POPUP_STYLE);
        QVERIFY(!NEON_THEME.contains(QStringLiteral("QScrollBar")));
    }

    // An empty area name selects the screen's first QScrollArea; the other rows name the area they
    // mean.
    void scroll_bars_are_dark_everywhere_data() {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QString>("area");
        QTest::addColumn<QString>("track");
        const QString track = QStringLiteral("#0b0d18");
        QTest::newRow("fridge") << QStringLiteral("FridgeWidget") << QStringLiteral("FridgeScroll") << track;
        QTest::newRow("freezer") << QStringLiteral("FreezerWidget") << QString() << track;
        QTest::newRow("injectables") << QStringLiteral("InjectablesWidget") << QString() << track;
        QTest::newRow("schedule board") << QStringLiteral("CyclesWidget") << QStringLiteral("ScheduleScroll") << track;
        QTest::newRow("injectable dialog") << QStringLiteral("InjectableDialog") << QString() << track;
        QTest::newRow("freezer dialog notes")
            << QStringLiteral("FreezerVialDialog") << QStringLiteral("freezer_notes") << track;
        QTest::newRow("fridge dialog notes")
            << QStringLiteral("FridgeVialDialog") << QStringLiteral("NotesEdit") << track;
        QTest::newRow("schedule dialog") << QStringLiteral("ScheduleDialog") << QStringLiteral("ScheduleFormScroll")
                                         << track;
        // The welcome screen keeps its track in the dialog's own black.
        QTest::newRow("welcome") << QStringLiteral("WelcomeScreen") << QStringLiteral("FeatureScroll")
                                 << QStringLiteral("#05060a");
    }
    void scroll_bars_are_dark_everywhere() {
        QFETCH(QString, screen);
        QFETCH(QString, area);
        QFETCH(QString, track);

        const std::unique_ptr<QWidget> widget = make_screen(screen);
        QAbstractScrollArea* scroll = scroll_area(widget.get(), area);
        QVERIFY(scroll);
        // The area is filled before the window is shown, so the first layout already sees the long
        // content.
        overflow(scroll);
        widget->resize(900, 700);
        widget->show();
        QVERIFY(QTest::qWaitForWindowExposed(widget.get()));
        // Lets pending layout and paint events run, so the bar has its final range and size before
        // it is read.
        QCoreApplication::processEvents();

        QScrollBar* bar = scroll->verticalScrollBar();
        QVERIFY(bar->isVisible());
        // A maximum above 0 proves that there is something to scroll. Without it the handle would
        // fill the track and no bare part would be left to sample.
        QVERIFY(bar->maximum() > 0);
        QCOMPARE(bar->width(), 10);
        const QImage image = bar->grab().toImage();
        // The middle column keeps clear of the side edges; for a 10 pixel wide image it is column
        // 5.
        const int x = image.width() / 2;
        // Handle at the top (value 0), bare track at the bottom; no arrow buttons.
        QCOMPARE(image.pixelColor(x, 12).name(), QStringLiteral("#2d3565"));
        // Three pixels up from the end avoids the outermost edge while staying far below the
        // handle.
        QCOMPARE(image.pixelColor(x, image.height() - 3).name(), track);
    }
};

// The program's configuration works on the QApplication that this macro's main creates before the
// slots run.
QTEST_MAIN(TestTheme)
#include "test_theme.moc"
