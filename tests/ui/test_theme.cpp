/*
 * These Qt tests pin down how the application looks. They photograph real scroll bars, search the
 * source tree for colour literals, read the theme's pictures pixel by pixel and check how themed()
 * fills {name} placeholders. Most tests are table driven: a slot ending in _data adds rows, and
 * the slot of the same name runs once per row and reads them with QFETCH. initTestCase() styles
 * the one shared QApplication before the first row, and init() resets the database and the clock
 * before each. Rows name screens as text, which make_screen() turns into widgets.
 */
#include "support/test_support.h"

#include "clock.h"
#include "main_window.h"
#include "startup.h"
#include "styles.h"
#include "ui/tools/cycles_widget.h"
#include "ui/inventory/freezer_dialogs.h"
#include "ui/inventory/freezer_widget.h"
#include "ui/inventory/fridge_dialogs.h"
#include "ui/inventory/fridge_widget.h"
#include "ui/library/injectables_dialog.h"
#include "ui/inventory/injectables_widget.h"
#include "ui/tools/schedule_dialog.h"
#include "ui/first_run/welcome_screen.h"

#include <QApplication>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QTextEdit>
#include <QtTest>

#include <memory>
#include <stdexcept>

using namespace ui;

namespace {

// The caller owns the result, which has no parent. A name that matches no branch builds the
// welcome screen, so a new screen needs a branch here before a row can name it.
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

// What a placeholder looks like; a built style sheet holds none.
const QRegularExpression PLACEHOLDER(QStringLiteral("\\{[a-z0-9_]"));

// Every style sheet set on the widget and on everything inside it.
QStringList sheets_in(const QWidget* root) {
    // The root goes in first because findChildren() returns descendants and not the widget it is
    // called on.
    QStringList sheets{root->styleSheet()};
    for (const QWidget* child : root->findChildren<QWidget*>())
        sheets << child->styleSheet();
    return sheets;
}

// The scroll area under test: the named one, or the screen's first QScrollArea.
QAbstractScrollArea* scroll_area(QWidget* screen, const QString& name) {
    // findChild() returns null when nothing fits, so callers check the result before using it.
    if (!name.isEmpty())
        return screen->findChild<QAbstractScrollArea*>(name);
    // A text edit is a QAbstractScrollArea but not a QScrollArea, so notes fields are passed over
    // here and have to be named.
    return screen->findChild<QScrollArea*>();
}

// Gives the area more content than it can show, so that its vertical bar has a
// handle at the top and bare track below it.
void overflow(QAbstractScrollArea* area) {
    // With this policy the bar is on show whatever the content, so its visibility does not hang on
    // the layout of one screen.
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The two kinds scroll different things: a text edit scrolls its own document, a QScrollArea
    // the widget placed inside it. Any other kind keeps the content it has.
    if (auto* text = qobject_cast<QTextEdit*>(area)) {
        QStringList lines;
        for (int i = 0; i < 300; ++i)
            lines << QStringLiteral("line %1").arg(i);
        text->setPlainText(lines.join(QLatin1Char('\n')));
    } else if (auto* scroll = qobject_cast<QScrollArea*>(area)) {
        // A minimum height holds even where the area resizes its widget to fit the view, which
        // would undo a plain resize. 6000 is far beyond the 700 pixel high window the test uses.
        scroll->widget()->setMinimumHeight(6000);
    }
}

} // namespace

// Qt Test runs the private slots in the order they are declared and knows initTestCase(), init()
// and the _data suffix by name, so renaming one of those changes when it runs, or whether it runs
// at all.
class TestTheme : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        tvx_test::init_test_environment();
        // The style sheet set here stays on qApp for the whole run; later tests read it back or
        // see it in the pixels they grab.
        tvx::configure_application(*qApp);
    }
    void init() {
        tvx_test::reset_database();
        // Fixed, so that code reading the pinned clock gets the same answer on every run.
        tvx::pin_clock(QDateTime(QDate(2026, 3, 10), QTime(9, 0)));
    }

    void application_gets_the_theme_then_the_scroll_bars() {
        // The order counts as well as the content: in a Qt style sheet the later of two equally
        // specific rules wins.
        QCOMPARE(qApp->styleSheet(), NEON_THEME + SCROLL_BAR_STYLE + COMBO_POPUP_STYLE);
        QVERIFY(!NEON_THEME.contains(QStringLiteral("QScrollBar")));
    }

    void scroll_bars_are_dark_everywhere_data() {
        QTest::addColumn<QString>("screen");
        // The object name of the area to test; an empty one takes the screen's first QScrollArea.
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
        // Filled before the window shows, so the first layout already has too much content to fit.
        overflow(scroll);
        widget->resize(900, 700);
        widget->show();
        QVERIFY(QTest::qWaitForWindowExposed(widget.get()));
        // Lets layout and paint events still in the queue run, so the bar has its final range and
        // size when it is photographed.
        QCoreApplication::processEvents();

        QScrollBar* bar = scroll->verticalScrollBar();
        QVERIFY(bar->isVisible());
        // With a range of 0 there would be nothing to scroll and no free track below the handle,
        // and the lower sample would prove nothing.
        QVERIFY(bar->maximum() > 0);
        QCOMPARE(bar->width(), 10);
        const QImage image = bar->grab().toImage();
        // The middle column, 5 for a 10 pixel wide bar at normal scale, keeps both samples away
        // from the side edges.
        const int x = image.width() / 2;
        // Handle at the top (value 0), bare track at the bottom; no arrow buttons.
        QCOMPARE(image.pixelColor(x, 12).name(), QStringLiteral("#2d3565"));
        QCOMPARE(image.pixelColor(x, image.height() - 3).name(), track);
    }

    // Colours live in the palette only; a literal anywhere else in src/ is a
    // colour that will drift from its neighbours.
    void no_colour_literal_outside_the_palette_data() {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("sample"); // proves the pattern catches what it should
        // The word boundary at the end keeps preprocessor lines out: in "#define" the letters d, e
        // and f are hex digits, but an i follows, so there is no match.
        QTest::newRow("hex") << QStringLiteral("#[0-9a-fA-F]{3,8}\\b") << QStringLiteral("color: #00eaff;");
        QTest::newRow("rgb function") << QStringLiteral("\\brgba?\\s*\\(") << QStringLiteral("rgba(0, 234, 255, 20)");
        // Looks for a digit straight after the bracket, so QColor(0xae, ...) is caught while a
        // QColor made from a variable passes.
        QTest::newRow("numeric QColor") << QStringLiteral(
                                               "QColor\\s*[({]\\s*(\\d|0x)|QColor::from(Rgb|Hs|Cmyk)|\\bqRgba?\\(")
                                        << QStringLiteral("QColor(0xae, 0xb6, 0xd9)");
        // A closed list of names, so other Qt values such as Qt::transparent pass.
        QTest::newRow("Qt colour")
            << QStringLiteral("\\bQt::(white|black|red|green|blue|cyan|magenta|yellow|gray|darkGray|lightGray|"
                              "dark(Red|Green|Blue|Cyan|Magenta|Yellow))\\b")
            << QStringLiteral("painter.setPen(Qt::white);");
        // The class [^;{}"] keeps the match inside one declaration. "border: 1px solid red" is
        // caught because only " 1px solid " lies between the colon and the name; a colour word
        // after the next semicolon is not.
        QTest::newRow("style sheet colour name")
            << QStringLiteral("\\b(color|background(-color)?|border(-[a-z]+)?)\\s*:[^;{}\"]*\\b(white|black|red|green|"
                              "blue|yellow|orange|gray|grey|cyan|magenta|pink|purple)\\b")
            << QStringLiteral("QLabel { color: white; }");
    }
    void no_colour_literal_outside_the_palette() {
        QFETCH(QString, pattern);
        QFETCH(QString, sample);
        const QRegularExpression literal(pattern);
        // An invalid pattern matches nothing, which would make the scan below pass without
        // looking.
        QVERIFY(literal.isValid());
        QVERIFY(literal.match(sample).hasMatch());

        const QString root = QStringLiteral(TVX_SOURCE_DIR "/src");
        // Compared as whole strings with what the iterator returns, so these must be spelled the
        // same way: the root, a slash, the file name.
        const QSet<QString> palette_files{root + QStringLiteral("/styles.h"), root + QStringLiteral("/styles.cpp")};
        QStringList found;
        int files = 0;
        QDirIterator it(root, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            if (palette_files.contains(path))
                continue;
            QFile file(path);
            QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
            ++files;
            const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
            for (qsizetype i = 0; i < lines.size(); ++i)
                if (literal.match(lines[i]).hasMatch())
                    found << QStringLiteral("%1:%2: %3")
                                 .arg(path.mid(root.size() + 1))
                                 .arg(i + 1)
                                 .arg(lines[i].trimmed());
        }
        // A wrong root would give the iterator no files and leave the list of finds empty, which
        // looks like success.
        QVERIFY(files > 50);
        QVERIFY2(found.isEmpty(), qPrintable(QStringLiteral("colour outside the palette (name it in src/styles.h):\n") +
                                             found.join(QLatin1Char('\n'))));
    }

    // The tick and the arrows are pictures the build draws from the palette: each
    // is there at both scales, and every opaque pixel is its palette colour.
    void theme_marks_are_drawn_in_the_palette_data() {
        QTest::addColumn<QString>("mark");
        QTest::addColumn<QString>("colour");
        QTest::newRow("tick") << QStringLiteral("check") << palette::BACKGROUND.css();
        QTest::newRow("disabled tick") << QStringLiteral("check_disabled") << themed("{accent_disabled_text}");
        // Two rows per arrow: "arrow_up" tests the picture arrow_up, and "arrow_up disabled" tests
        // arrow_up_disabled.
        for (const char* arrow : {"arrow_up", "arrow_down"}) {
            QTest::newRow(arrow) << QString::fromLatin1(arrow) << palette::MUTED.css();
            QTest::newRow(qPrintable(QString::fromLatin1(arrow) + QStringLiteral(" disabled")))
                << QString::fromLatin1(arrow) + QStringLiteral("_disabled") << themed("{disabled}");
        }
    }
    void theme_marks_are_drawn_in_the_palette() {
        QFETCH(QString, mark);
        QFETCH(QString, colour);
        // Ties the picture to its use in a sheet. Since ".png)" is part of the text sought,
        // "check" is not satisfied by check_disabled.png.
        QVERIFY(NEON_THEME.contains(QStringLiteral("url(:/theme/%1.png)").arg(mark)) ||
                COMBO_POPUP_STYLE.contains(QStringLiteral("url(:/theme/%1.png)").arg(mark)));
        for (const QString& suffix : {QString(), QStringLiteral("@2x")}) {
            // A missing picture stays null through the conversion, so the check below still sees
            // it.
            const QImage image =
                QImage(QStringLiteral(":/theme/%1%2.png").arg(mark, suffix)).convertToFormat(QImage::Format_ARGB32);
            QVERIFY2(!image.isNull(), qPrintable(mark + suffix));
            int opaque = 0;
            for (int y = 0; y < image.height(); ++y) {
                for (int x = 0; x < image.width(); ++x) {
                    const QColor pixel = image.pixelColor(x, y);
                    // Softened edge pixels are partly transparent and blend with what lies behind
                    // them, so they are left out of the comparison.
                    if (pixel.alpha() < 255)
                        continue;
                    ++opaque;
                    QCOMPARE(pixel.name(), colour);
                }
            }
            // A fully transparent picture would reach this point with nothing compared.
            QVERIFY2(opaque > 0, qPrintable(mark + suffix));
        }
    }

    void themed_fills_palette_names_data() {
        QTest::addColumn<QString>("sheet");
        QTest::addColumn<QString>("expected");
        QTest::newRow("one") << QStringLiteral("QLabel { color: {accent}; }")
                             << QStringLiteral("QLabel { color: #00eaff; }");
        // Covers placeholders that touch as well as ones with text between them.
        QTest::newRow("several") << QStringLiteral("{danger}{warning} {border_raised}")
                                 << QStringLiteral("#ff6b6b#ffd166 #30385f");
        // A colour with an alpha below 255 is written as rgba(), the alpha last: 20 here.
        QTest::newRow("translucent") << QStringLiteral("background: {accent_wash};")
                                     << QStringLiteral("background: rgba(0, 234, 255, 20);");
        QTest::newRow("short form kept as its value") << QStringLiteral("{faint}") << QStringLiteral("#555555");
        // A brace followed by a space or a line break opens a rule, not a name, and %1 is left for
        // a later arg().
        QTest::newRow("rule braces untouched")
            << QStringLiteral("QFrame#%1 {\n}\nQLabel { }") << QStringLiteral("QFrame#%1 {\n}\nQLabel { }");
    }
    void themed_fills_palette_names() {
        QFETCH(QString, sheet);
        QFETCH(QString, expected);
        QCOMPARE(themed(sheet), expected);
    }

    // Each row breaks differently: a well-formed name the palette lacks, a name that runs into ";"
    // before any closing brace, and a sheet that ends inside a name.
    void themed_refuses_what_it_cannot_fill_data() {
        QTest::addColumn<QString>("sheet");
        QTest::newRow("unknown name") << QStringLiteral("QLabel { color: {no_such_colour}; }");
        QTest::newRow("unclosed name") << QStringLiteral("QLabel { color: {accent; }");
        QTest::newRow("name at the end") << QStringLiteral("QLabel { color: {accent");
    }
    void themed_refuses_what_it_cannot_fill() {
        QFETCH(QString, sheet);
        // Throwing makes a misspelt name fail loudly instead of leaving raw placeholder text in a
        // sheet.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, themed(sheet));
    }

    void palette_names_are_unique_placeholders() {
        // Names of this form start with a character PLACEHOLDER looks for after "{", so one left
        // unfilled is found by built_style_sheets_are_filled().
        const QRegularExpression name(QStringLiteral("^[a-z][a-z0-9_]*$"));
        QSet<QString> seen;
        for (const palette::Colour& colour : palette::ALL) {
            // Built from pointer and length, so the name need not end in a null character.
            const QString text = QString::fromLatin1(colour.name.data(), qsizetype(colour.name.size()));
            QVERIFY2(name.match(text).hasMatch(), qPrintable(text));
            // With two entries of one name, a placeholder could not say which of them it means.
            QVERIFY2(!seen.contains(text), qPrintable(text));
            seen.insert(text);
            QCOMPARE(themed(QLatin1Char('{') + text + QLatin1Char('}')), colour.css());
            if (colour.alpha == 255) // QColor reads no rgba() text
                QCOMPARE(QColor::fromString(colour.css()).rgba(), colour.color().rgba());
        }
    }

    void built_style_sheets_are_filled_data() {
        QTest::addColumn<QString>("dialog"); // empty: the application and every screen of the window
        QTest::newRow("window") << QString();
        for (const char* name :
             {"InjectableDialog", "FreezerVialDialog", "FridgeVialDialog", "ScheduleDialog", "WelcomeScreen"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }
    void built_style_sheets_are_filled() {
        QFETCH(QString, dialog);
        QStringList sheets;
        if (dialog.isEmpty()) {
            sheets << qApp->styleSheet() << NEON_THEME << SCROLL_BAR_STYLE << COMBO_POPUP_STYLE;
            MainWindow window;
            // Walks the enum by number, so the values from Home to SettingsAbout must have no
            // gaps. Asking for the screens before collecting the sheets also brings in any that
            // are built on request.
            for (int s = int(Screen::Home); s <= int(Screen::SettingsAbout); ++s)
                QVERIFY(window.screen(Screen(s)));
            sheets << sheets_in(&window);
            // Guards against a walk that reached hardly any widgets and so found nothing wrong.
            QVERIFY(sheets.size() > 100);
        } else {
            // The temporary screen lives until the end of this statement; the sheets are copied
            // out as strings before it goes.
            sheets << sheets_in(make_screen(dialog).get());
        }
        int set = 0;
        for (const QString& sheet : sheets) {
            QVERIFY2(!PLACEHOLDER.match(sheet).hasMatch(), qPrintable(sheet));
            // Empty sheets pass the check above trivially, so the test also asks for at least one
            // that has content.
            set += sheet.isEmpty() ? 0 : 1;
        }
        QVERIFY(set > 0);
    }
};

// Supplies main() with the QApplication that qApp refers to. The .moc file is included because the
// Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestTheme)
#include "test_theme.moc"
