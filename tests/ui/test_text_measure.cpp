/*
 * Puts custom labels, buttons, tabs, layouts and text drawing next to Qt's own, gives both sides
 * the same content and looks, and compares sizes, geometry or rendered pixels. Qt's answer is
 * usually the expected value, so few tests depend on the font metrics of the machine. Tests that
 * change a widget apply one change to both sides and compare again, and those changes pile up from
 * step to step. The tests share one process, so they also share the application style sheet set at
 * the start and the label cache with its hit and miss counters.
 */
#include "styles.h"
#include "ui/common/button_row.h"
#include "ui/common/column_layout.h"
#include "ui/common/elided_label.h"
#include "ui/common/kept_line.h"
#include "ui/common/kept_text_style.h"
#include "ui/common/measured_tabs.h"
#include "ui/common/remembering_box.h"
#include "ui/common/text_measure.h"

#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QPainter>
#include <QPushButton>
#include <QStyleFactory>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QtTest>

#include <functional>
#include <memory>

using namespace ui;

// Labels and buttons that measure through the shared cache give exactly the
// sizes Qt's own widgets give, under the program's theme, and keep doing so
// when their text or looks change.
namespace {

// A card like the Home board's: its own sheet on top of the application's.
const QString CARD_STYLE = QStringLiteral(R"(
QFrame#Card QLabel#Padded { padding: 6px 10px; border: 1px solid #30385f; }
QFrame#Card QPushButton { padding: 8px 8px; }
QPushButton#SkipButton { border: 3px solid #d3b122; padding: 2px 20px; font-size: 17px; }
QFrame#Card QLabel#Tinted { color: #d3b122; font-size: 15px; }
)");

// Two labels that should differ only in class, plus the card that holds them. The card owns both
// labels, so the raw pointers are valid just as long as this Pair lives. Returning a Pair moves
// the unique_ptr and leaves the card at its heap address, so the pointers survive the move.
struct Pair {
    std::unique_ptr<QFrame> card = std::make_unique<QFrame>();
    QLabel* plain = nullptr;
    QLabel* measured = nullptr;
};

// Builds the card, gives both labels the same name, wrap and alignment, and adds them to the
// layout, which makes them children of the card. The object name picks the style sheet rules that
// apply, so it decides font and padding as much as the text decides the width.
Pair label_pair(const QString& text, const QString& object_name, bool wrap, Qt::Alignment align) {
    Pair pair;
    pair.card->setObjectName(QStringLiteral("Card"));
    pair.card->setStyleSheet(CARD_STYLE);
    auto* layout = new QVBoxLayout(pair.card.get());
    pair.plain = new QLabel(text);
    pair.measured = new TextLabel(text);
    for (QLabel* label : {pair.plain, pair.measured}) {
        label->setObjectName(object_name);
        label->setWordWrap(wrap);
        label->setAlignment(align);
        layout->addWidget(label);
    }
    // The card is not shown here, so the sheets are applied by hand. Without this a label could be
    // measured with the font and padding it had before its rules took effect. The card goes first
    // because its sheet reaches down to the labels.
    pair.card->ensurePolished();
    pair.plain->ensurePolished();
    pair.measured->ensurePolished();
    return pair;
}

// A failed QCOMPARE returns from the function it stands in, which is this helper. The test is
// marked as failed, but the caller carries on with its next statement.
void expect_same_sizes(const QLabel* plain, const QLabel* measured) {
    QCOMPARE(measured->sizeHint(), plain->sizeHint());
    QCOMPARE(measured->minimumSizeHint(), plain->minimumSizeHint());
    // Width 0 is the edge case of no room at all; the others run from a few words per line to more
    // than most of the texts here need.
    for (const int width : {0, 60, 150, 333, 900})
        QCOMPARE(measured->heightForWidth(width), plain->heightForWidth(width));
}

// A card's content: a wrapped line, then a row of a fixed and a wrapped label.
QLabel* fill_card(QWidget* card, QBoxLayout* layout) {
    auto* note = new QLabel(QStringLiteral("💉 A dose note long enough to wrap over a few lines when narrow"), card);
    note->setWordWrap(true);
    layout->addWidget(note);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("Remaining"), card));
    auto* detail = new QLabel(QStringLiteral("4.5 mg of 5 mg, mixed on Monday"), card);
    detail->setWordWrap(true);
    // Stretch 1 gives the spare width of the row to the wrapped label. The height of the row
    // therefore depends on the card's width, and the box above has to pass a width down through a
    // nested layout to get its own height.
    row->addWidget(detail, 1);
    layout->addLayout(row);
    return note;
}

} // namespace

// Qt Test runs the private slots as tests. A slot whose name ends in _data is not a test itself:
// it fills the table for the slot of the same name, which then runs once per row and reads its
// values with QFETCH. Column names and types must match between the two.
class TestTextMeasure : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this once before the first test. The sheet is set on the application, so
    // widgets built later in any test start from it, and a card's own sheet adds to it.
    void initTestCase() { qApp->setStyleSheet(application_style_sheet()); }

    void label_sizes_match_qlabel_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("object_name");
        QTest::addColumn<bool>("wrap");
        // The alignment travels as a plain int and is turned back into Qt::Alignment where the
        // labels are built.
        QTest::addColumn<int>("align");
        const int left = int(Qt::AlignLeft | Qt::AlignVCenter);
        QTest::newRow("emoji title") << QStringLiteral("💉 BPC-157") << QStringLiteral("SectionTitle") << true << left;
        QTest::newRow("long wrapped note")
            << QStringLiteral("📝 Nothing is due for this peptide today because it's currently on a scheduled "
                              "washout break, not because anything is wrong. Dosing resumes in 3 days.")
            << QStringLiteral("MutedText") << true << left;
        QTest::newRow("centred, not wrapped")
            << QStringLiteral("2.5 mg") << QStringLiteral("CardTitle") << false << int(Qt::AlignCenter);
        QTest::newRow("two lines") << QStringLiteral(
                                          "🧊 Freezer — A: 1 vial remaining\n🌡️ Room Temp — B: out of stock")
                                   << QStringLiteral("MutedText") << true << left;
        QTest::newRow("padded and bordered by the sheet")
            << QStringLiteral("📍 Injection site: Left abdomen") << QStringLiteral("Padded") << true << left;
        QTest::newRow("coloured by the sheet, bottom right")
            << QStringLiteral("⚠️ Low stock — 2 vials left") << QStringLiteral("Tinted") << false
            << int(Qt::AlignRight | Qt::AlignBottom);
        QTest::newRow("empty") << QString() << QStringLiteral("MutedText") << true << left;
        QTest::newRow("right and bottom, wrapped")
            << QStringLiteral("🎉 Congratulations — all scheduled doses are completed for the day!")
            << QStringLiteral("CardTitle") << true << int(Qt::AlignRight | Qt::AlignBottom);
        QTest::newRow("centred, wrapped")
            << QStringLiteral("Welcome — let’s build your first schedule. It takes a minute or two.")
            << QStringLiteral("SectionTitle") << true << int(Qt::AlignCenter);
        QTest::newRow("trailing spaces, one line")
            << QStringLiteral("⏳ Washout   ") << QStringLiteral("MutedText") << false << left;
        QTest::newRow("a word longer than the line")
            << QStringLiteral("Supercalifragilisticexpialidocious-peptide-blend-number-seven 💊")
            << QStringLiteral("MutedText") << true << left;
        QTest::newRow("tab") << QStringLiteral("Dose\t2 mg") << QStringLiteral("MutedText") << false << left;
        QTest::newRow("blank lines") << QStringLiteral("First\n\n\nLast 🌙") << QStringLiteral("MutedText") << true
                                     << left;
        // QLabel's default text format recognises the tags, so this row is laid out as a rich text
        // document and not as a plain string.
        QTest::newRow("rich text") << QStringLiteral("<b>Bold</b> and <i>more</i> words to wrap around")
                                   << QStringLiteral("MutedText") << true << left;
    }

    void label_sizes_match_qlabel() {
        QFETCH(QString, text);
        QFETCH(QString, object_name);
        QFETCH(bool, wrap);
        QFETCH(int, align);
        const Pair pair = label_pair(text, object_name, wrap, Qt::Alignment(align));
        expect_same_sizes(pair.plain, pair.measured);
        // And they look the same, roomy or cramped.
        for (const QSize size : {QSize(333, 120), QSize(90, 30)}) {
            // Equal size hints do not prove equal drawing, so both labels are forced to one size
            // and their pictures compared. 90 by 30 is too small for the longer rows, which brings
            // clipped and overflowing text into the comparison.
            pair.plain->resize(size);
            pair.measured->resize(size);
            QCOMPARE(pair.measured->grab().toImage(), pair.plain->grab().toImage());
        }
    }

    // The cache is keyed by what the size depends on, so changes made after the
    // first measurement are seen without telling the label.
    void label_follows_changes() {
        const Pair pair =
            label_pair(QStringLiteral("💉 Short"), QStringLiteral("MutedText"), true, Qt::AlignLeft | Qt::AlignVCenter);
        expect_same_sizes(pair.plain, pair.measured);
        // Each change acts on what the earlier ones left behind. Turning word wrap off, for
        // example, meets the long text set just before it and not the short one the labels began
        // with. Reordering or removing an entry therefore changes what the later ones test.
        const QList<std::function<void(QLabel*)>> changes = {
            [](QLabel* l) { l->setText(QStringLiteral("💉 A much longer text that now has to wrap over lines")); },
            [](QLabel* l) { l->setWordWrap(false); },
            [](QLabel* l) { l->setAlignment(Qt::AlignRight); },
            [](QLabel* l) { l->setIndent(12); },
            [](QLabel* l) { l->setMargin(5); },
            [](QLabel* l) { l->setStyleSheet(QStringLiteral("font-size: 22px; font-weight: bold;")); },
            [](QLabel* l) {
                // Renaming a label does not by itself make the style look up the rules for the new
                // name. Setting the sheet afterwards makes it match the rules again.
                l->setObjectName(QStringLiteral("SectionTitle"));
                l->setStyleSheet(QString());
            },
            [](QLabel* l) { l->setContentsMargins(3, 4, 9, 2); },
            // (QLabel keeps its own size hint past a new minimum size until something else changes.)
            [](QLabel* l) {
                l->setMinimumSize(420, 90);
                l->setContentsMargins(2, 2, 2, 2);
            },
            [](QLabel* l) {
                l->setFrameStyle(QFrame::Box | QFrame::Plain);
                l->setLineWidth(3);
            },
        };
        for (const auto& change : changes) {
            change(pair.plain);
            change(pair.measured);
            // Polishing brings the font and box of a changed sheet up to date before the sizes are
            // asked for, as in label_pair().
            pair.plain->ensurePolished();
            pair.measured->ensurePolished();
            expect_same_sizes(pair.plain, pair.measured);
        }
    }

    // A text set twice between two size questions may land in the buffer the
    // first one freed; the label must still answer for the text it shows.
    void label_follows_text_in_a_reused_buffer_data() {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("between");
        QTest::addColumn<QString>("last");
        // The first and last texts of the two letter rows have the same length, 8 characters, so
        // their buffers need the same amount of memory and the allocator can easily hand out the
        // same address again. Address and length would then match while the width differs. The
        // text between them has another length and serves to release the first buffer.
        QTest::newRow("wide, then narrow")
            << QStringLiteral("mmmmmmmm") << QStringLiteral("ii") << QStringLiteral("iiiiiiii");
        QTest::newRow("narrow, then wide")
            << QStringLiteral("iiiiiiii") << QStringLiteral("mm") << QStringLiteral("mmmmmmmm");
        QTest::newRow("emoji, then words") << QStringLiteral("💉💉💉💉") << QStringLiteral("x") << QStringLiteral("a bc");
    }
    void label_follows_text_in_a_reused_buffer() {
        QFETCH(QString, first);
        QFETCH(QString, between);
        QFETCH(QString, last);
        // No wrapping, so the width of the text shows directly in the size hint and a stale answer
        // cannot hide behind a line break.
        const Pair pair = label_pair(QString(), QStringLiteral("MutedText"), false, Qt::AlignLeft | Qt::AlignVCenter);
        // Texts of their own on the heap, so that each setText() frees the one before.
        const auto fresh = [](const QString& text) { return QString(text.constData(), text.size()); };
        // Whether a freed buffer is used again is up to the allocator, so one round proves little.
        // Many rounds make it likely that reuse happens at least once.
        for (int round = 0; round < 200; ++round) {
            for (QLabel* label : {pair.plain, pair.measured}) {
                // The order matters: set the first text, ask for its sizes so that they are
                // remembered, then set two more texts without asking. A size question after the
                // middle text would renew what the label remembers and remove the situation under
                // test.
                label->setText(fresh(first));
                (void)label->sizeHint();
                (void)label->minimumSizeHint();
                (void)label->heightForWidth(300);
                label->setText(fresh(between));
                label->setText(fresh(last));
            }
            // Compared by hand so that the message can name the round and both sizes; a plain
            // QCOMPARE would not tell in which of the 200 rounds it failed.
            if (pair.measured->sizeHint() != pair.plain->sizeHint() ||
                pair.measured->minimumSizeHint() != pair.plain->minimumSizeHint())
                QFAIL(qPrintable(QStringLiteral("round %1: TextLabel %2x%3, QLabel %4x%5 for '%6'")
                                     .arg(round)
                                     .arg(pair.measured->sizeHint().width())
                                     .arg(pair.measured->sizeHint().height())
                                     .arg(pair.plain->sizeHint().width())
                                     .arg(pair.plain->sizeHint().height())
                                     .arg(last)));
        }
    }

    // Heights at every width up to past the natural one, asked in a scrambled
    // order: each width breaks the lines anew from the text shaped once.
    void heights_match_qlabel_at_every_width_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("object_name");
        QTest::newRow("emoji and words") << QStringLiteral("💉 BPC-157 — 250 mcg · ⏰ 8:00 AM · 📍 Left abdomen")
                                         << QStringLiteral("MutedText");
        QTest::newRow("family sequence and flags")
            << QStringLiteral("👨‍👩‍👧 shared 🇺🇸 vial ❄️ frozen 🌡️ warm")
            << QStringLiteral("SectionTitle");
        QTest::newRow("no-break and soft hyphen")
            << QStringLiteral("Tirzepatide\u00a02.5\u00a0mg re\u00adcon\u00adsti\u00adtu\u00adted today")
            << QStringLiteral("MutedText");
        QTest::newRow("runs of spaces") << QStringLiteral("Dose   taken    at    noon      ")
                                        << QStringLiteral("CardTitle");
        QTest::newRow("line breaks and blank lines")
            << QStringLiteral("First line 🌙\n\nThird line that wraps a little\n") << QStringLiteral("MutedText");
        QTest::newRow("accents and CJK") << QStringLiteral("Crème brûlée 日本語のテキスト Ångström")
                                         << QStringLiteral("MutedText");
        QTest::newRow("one long word") << QStringLiteral("Supercalifragilisticexpialidocious💊")
                                       << QStringLiteral("Subtitle");
    }
    void heights_match_qlabel_at_every_width() {
        QFETCH(QString, text);
        QFETCH(QString, object_name);
        const Pair pair = label_pair(text, object_name, true, Qt::AlignLeft | Qt::AlignTop);
        // The size hints are asked for first, so the heights below come from a label that has
        // already measured its text at other widths.
        QCOMPARE(pair.measured->sizeHint(), pair.plain->sizeHint());
        QCOMPARE(pair.measured->minimumSizeHint(), pair.plain->minimumSizeHint());
        // Twelve pixels past the natural width, so the range also covers widths with room to
        // spare. With a natural width of 200 the list holds 0 to 212, which makes 213 widths.
        const int widest = pair.plain->sizeHint().width() + 12;
        QList<int> widths;
        for (int width = 0; width <= widest; ++width)
            widths.append(width);
        // A fixed scramble: wide and narrow widths alternate.
        for (qsizetype i = 0; i < widths.size(); ++i)
            widths.swapItemsAt(i, (i * 7919) % widths.size());
        // The scramble only swaps entries, so each width is still asked for exactly once, whatever
        // the length of the list. With 213 widths, 7919 % 213 is 38, so entry 1 swaps with entry
        // 38 and entry 2 with entry 76. An answer wrongly carried over from the previous width
        // shows up here, where a steady climb could hide it.
        for (const int width : std::as_const(widths)) {
            const int expected = pair.plain->heightForWidth(width);
            if (pair.measured->heightForWidth(width) != expected)
                QFAIL(qPrintable(QStringLiteral("width %1: TextLabel %2, QLabel %3")
                                     .arg(width)
                                     .arg(pair.measured->heightForWidth(width))
                                     .arg(expected)));
        }
    }

    // A tab bar that measures each tab once lays its tabs out exactly as
    // QTabBar does, through every change that moves or restyles a tab.
    void tabs_match_qtabwidget_data() {
        QTest::addColumn<QString>("sheet");
        QTest::newRow("the program's theme") << QString();
        // Here the size of a tab depends on more than its title: on being chosen, on being first
        // and on standing next to the chosen one. Choosing another tab changes several sizes at
        // once, so a size remembered by title alone would be wrong.
        QTest::newRow("a chosen tab in bold, wider")
            << QStringLiteral("QTabBar::tab { padding: 6px 10px; } QTabBar::tab:selected { font-weight: bold; "
                              "padding: 8px 18px; } QTabBar::tab:first { margin-left: 7px; } "
                              "QTabBar::tab:next-selected { padding-right: 3px; }");
    }
    void tabs_match_qtabwidget() {
        QFETCH(QString, sheet);
        QWidget host;
        host.setStyleSheet(sheet);
        auto* layout = new QVBoxLayout(&host);
        // Both are held as QTabWidget pointers so that the same loop and the same change functions
        // serve either one. The host's layout makes them its children, and the host on the stack
        // deletes them.
        QTabWidget* plain = new QTabWidget;
        QTabWidget* measured = new TabWidget;
        for (QTabWidget* tabs : {plain, measured}) {
            layout->addWidget(tabs);
            for (const QString& title : {QStringLiteral("🧮 Calculator"), QStringLiteral("📅 Schedule"),
                                         QStringLiteral("📊 Metrics"), QStringLiteral("⚙️ Settings / About")})
                tabs->addTab(new QWidget, title);
        }
        host.resize(900, 400);
        host.show();
        // Makes sure the measuring tab bar is really in place. If TabWidget used a plain QTabBar,
        // the comparisons below would pass without testing anything.
        QVERIFY(qobject_cast<MeasuredTabBar*>(measured->tabBar()));
        // Compares the two tab widgets in their present state; the step name goes into the failure
        // message. A failed check returns from this lambda alone, so the remaining changes are
        // still applied and compared.
        const auto same = [&](const char* step) {
            // Changes to tabs post layout requests instead of acting at once. Delivering them here
            // settles the geometry on both sides before it is read.
            QCoreApplication::sendPostedEvents();
            QVERIFY2(measured->tabBar()->sizeHint() == plain->tabBar()->sizeHint(), step);
            QVERIFY2(measured->tabBar()->minimumSizeHint() == plain->tabBar()->minimumSizeHint(), step);
            QVERIFY2(measured->sizeHint() == plain->sizeHint(), step);
            // The counts are compared first because the loop below uses the indexes of one bar on
            // both.
            QCOMPARE(measured->count(), plain->count());
            for (int i = 0; i < plain->count(); ++i)
                QVERIFY2(measured->tabBar()->tabRect(i) == plain->tabBar()->tabRect(i), step);
            // And they look the same.
            QVERIFY2(measured->tabBar()->grab().toImage() == plain->tabBar()->grab().toImage(), step);
        };
        // The indexes hold for this order only. Schedule is chosen at index 1; putting Home in
        // front moves it to 2, so taking out tab 2 removes the chosen tab and the bar has to
        // choose another. Index 1 is then Calculator, which gets disabled, and removing from the
        // front until one is left keeps Settings / About.
        const QList<std::pair<const char*, std::function<void(QTabWidget*)>>> changes = {
            {"as built", [](QTabWidget*) {}},
            {"last chosen", [](QTabWidget* t) { t->setCurrentIndex(3); }},
            {"middle chosen", [](QTabWidget* t) { t->setCurrentIndex(1); }},
            {"title changed", [](QTabWidget* t) { t->setTabText(2, QStringLiteral("📊 Body Metrics and Goals")); }},
            {"tab put in front", [](QTabWidget* t) { t->insertTab(0, new QWidget, QStringLiteral("🏠 Home")); }},
            {"tab taken out", [](QTabWidget* t) { t->removeTab(2); }},
            {"tab disabled", [](QTabWidget* t) { t->setTabEnabled(1, false); }},
            {"bigger font", [](QTabWidget* t) { t->setStyleSheet(QStringLiteral("QTabBar { font-size: 19px; }")); }},
            {"one tab left",
             [](QTabWidget* t) {
                 while (t->count() > 1)
                     t->removeTab(0);
             }},
        };
        for (const auto& [step, change] : changes) {
            change(plain);
            change(measured);
            same(step);
        }
    }

    // A second card with the same texts is measured from the cache.
    void rebuilt_label_is_measured_once() {
        // The time in milliseconds makes the text new to this process, so no earlier test can have
        // put it in the cache and the first card really has to measure it.
        const QString text =
            QStringLiteral("🔄 Rotation: Left arm  →  Right arm (%1)").arg(QDateTime::currentMSecsSinceEpoch());
        {
            // The inner scope destroys the first card before the second is built, so what the
            // second one finds cannot live in the first label. It has to come from storage that
            // outlasts the widgets.
            const Pair first = label_pair(text, QStringLiteral("MutedText"), true, Qt::AlignLeft);
            (void)first.measured->heightForWidth(250);
            (void)first.measured->sizeHint();
        }
        // Read after the first card is done, so its own misses are not counted against the second.
        const int misses = TextLabel::cache_misses();
        const int hits = TextLabel::cache_hits();
        const Pair second = label_pair(text, QStringLiteral("MutedText"), true, Qt::AlignLeft);
        QCOMPARE(second.measured->heightForWidth(250), second.plain->heightForWidth(250));
        QCOMPARE(second.measured->sizeHint(), second.plain->sizeHint());
        QCOMPARE(TextLabel::cache_misses(), misses);
        // The second label asks the same two questions as the first, the height at 250 and the
        // size hint, and each must be a hit. More than two is accepted because one question may
        // look in the cache more than once. The plain QLabel does not touch the counters.
        QVERIFY(TextLabel::cache_hits() >= hits + 2);
    }

    void button_sizes_match_qpushbutton_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("object_name");
        QTest::newRow("emoji") << QStringLiteral("💉 Log Dose") << QString();
        QTest::newRow("own rule") << QStringLiteral("⏭ Skip") << QStringLiteral("SkipButton");
        // A single & marks the next letter as the shortcut and takes no room, while && stands for
        // one visible &. The button shows "Save & close", so measuring the raw string would give
        // too wide a button.
        QTest::newRow("mnemonic") << QStringLiteral("&Save && close") << QString();
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("two lines") << QStringLiteral("🚀 Open\nSetup Wizard") << QString();
        QTest::newRow("trailing blank") << QStringLiteral("↩ Undo ") << QStringLiteral("SkipButton");
    }

    void button_sizes_match_qpushbutton() {
        QFETCH(QString, text);
        QFETCH(QString, object_name);
        QFrame card;
        card.setObjectName(QStringLiteral("Card"));
        card.setStyleSheet(CARD_STYLE);
        auto* layout = new QVBoxLayout(&card);
        QPushButton* plain = new QPushButton(text);
        QPushButton* measured = new TextButton(text);
        for (QPushButton* button : {plain, measured}) {
            button->setObjectName(object_name);
            layout->addWidget(button);
        }
        QCOMPARE(measured->sizeHint(), plain->sizeHint());
        QCOMPARE(measured->minimumSizeHint(), plain->minimumSizeHint());
        // From here on the buttons have been measured already, so each comparison checks that a
        // new text, sheet or icon replaces the remembered size. The changes add up: the icon is
        // measured together with the longer text and the bigger font.
        for (QPushButton* button : {plain, measured})
            button->setText(text + QStringLiteral(" and more"));
        QCOMPARE(measured->sizeHint(), plain->sizeHint());
        for (QPushButton* button : {plain, measured})
            button->setStyleSheet(QStringLiteral("padding: 1px 30px; font-size: 20px;"));
        QCOMPARE(measured->sizeHint(), plain->sizeHint());
        // The pixels of a new QPixmap are undefined, which does not matter here because the sizes
        // are compared and not the pictures.
        for (QPushButton* button : {plain, measured})
            button->setIcon(QIcon(QPixmap(16, 16)));
        QCOMPARE(measured->sizeHint(), plain->sizeHint());
    }

    // A box that remembers its heights answers as Qt's own box does, for widths
    // asked in turn and right after each kind of change of its content.
    void remembering_box_answers_as_qt_box() {
        QFrame plain_card;
        QFrame kept_card;
        auto* plain = new QVBoxLayout(&plain_card);
        auto* kept = new RememberingVBox(&kept_card);
        QLabel* plain_note = fill_card(&plain_card, plain);
        QLabel* kept_note = fill_card(&kept_card, kept);
        // The first entry changes nothing and so checks the content as built. The cards are not
        // shown in this test, yet hide() still counts: a layout leaves out a child that was
        // explicitly hidden, whether or not its window is visible.
        const QList<std::function<void(QWidget*, QBoxLayout*, QLabel*)>> changes = {
            [](QWidget*, QBoxLayout*, QLabel*) {},
            [](QWidget*, QBoxLayout*, QLabel* note) {
                note->setText(note->text() + QStringLiteral(", and then some more words to wrap"));
            },
            [](QWidget*, QBoxLayout* layout, QLabel*) { layout->setContentsMargins(20, 4, 20, 4); },
            [](QWidget*, QBoxLayout* layout, QLabel*) { layout->setSpacing(17); },
            [](QWidget*, QBoxLayout*, QLabel* note) { note->hide(); },
            [](QWidget* card, QBoxLayout* layout, QLabel*) {
                auto* more = new QLabel(QStringLiteral("⏳ Lasts about 12 more days at this pace"), card);
                more->setWordWrap(true);
                layout->addWidget(more);
            },
            [](QWidget*, QBoxLayout*, QLabel* note) { note->setStyleSheet(QStringLiteral("font-size: 21px;")); },
        };
        for (int step = 0; step < changes.size(); ++step) {
            changes.at(step)(&plain_card, plain, plain_note);
            changes.at(step)(&kept_card, kept, kept_note);
            // 300 and 120 each come back after other widths, so both a fresh answer and a
            // remembered one are compared. The first width after a change is one already asked for
            // before it, which exposes a height kept too long.
            for (const int width : {300, 120, 300, 80, 120, 400}) {
                QCOMPARE(kept->heightForWidth(width), plain->heightForWidth(width));
                QCOMPARE(kept->minimumHeightForWidth(width), plain->minimumHeightForWidth(width));
                // The same question through the widget, which passes it on to its layout. This is
                // the way a surrounding layout would ask.
                QCOMPARE(kept_card.heightForWidth(width), plain_card.heightForWidth(width));
                QCOMPARE(kept_card.sizeHint(), plain_card.sizeHint());
            }
        }
    }

    // A column that is shorter than its items need lays them out at their own
    // heights, one below the other, instead of squeezing them.
    void column_lays_items_out_at_their_heights() {
        // The column has to be a child and not a window. A layout by default keeps a window from
        // getting smaller than its minimum size, while a child can be set to 50 pixels in height
        // however much its layout asks for.
        QWidget parent;
        auto* column = new QWidget(&parent);
        auto* layout = new ColumnLayout(column);
        QList<QLabel*> items;
        for (int i = 0; i < 4; ++i) {
            auto* item = new QLabel(QStringLiteral("Card %1: a line of text that wraps at this width").arg(i), column);
            item->setWordWrap(true);
            layout->addWidget(item);
            items.append(item);
        }
        layout->addStretch(1);
        column->setGeometry(0, 0, 160, 50);
        parent.resize(200, 50);
        parent.show();
        QVERIFY(QTest::qWaitForWindowExposed(&parent));
        // Checks the premise: if the items fitted into 50 pixels, the rest would prove nothing
        // about a column that is too short.
        QVERIFY(layout->heightForWidth(160) > 50);
        for (int i = 0; i < items.size(); ++i) {
            // Each height is checked against the item's own width, since margins can make that
            // less than 160.
            QCOMPARE(items.at(i)->height(), items.at(i)->heightForWidth(items.at(i)->width()));
            // QRect::bottom() is the last row inside the rectangle. An item at y 10 with height 20
            // has bottom 29, so the next may start at 30: touching is fine, overlapping is not.
            if (i > 0)
                QVERIFY(items.at(i)->y() > items.at(i - 1)->geometry().bottom());
        }
        // Given the room it needs, nothing in it moves.
        const QRect last = items.last()->geometry();
        // A visible widget gets its resize event during the call, so the items can be compared
        // right away. The height is exactly what the layout asks for, which leaves the stretch at
        // the end nothing to spread.
        column->resize(160, layout->heightForWidth(160));
        QCOMPARE(items.last()->geometry(), last);
    }

    // Buttons side by side exactly as a QHBoxLayout places them while they
    // fit, stacked at full width when they do not, never narrower than they need.
    void button_row_stacks_when_narrow() {
        QWidget row_host;
        QWidget plain_host;
        auto* row = new ButtonRow(&row_host);
        auto* plain = new QHBoxLayout(&plain_host);
        QList<QPushButton*> in_row;
        QList<QPushButton*> in_plain;
        for (const QString& text :
             {QStringLiteral("💉 Log Dose"), QStringLiteral("⏭ Skip"), QStringLiteral("🗑 Delete")}) {
            in_row << new QPushButton(text, &row_host);
            in_plain << new QPushButton(text, &plain_host);
            row->addWidget(in_row.last());
            plain->addWidget(in_plain.last());
        }
        row->setSpacing(8);
        plain->setSpacing(8);
        row_host.show();
        plain_host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&row_host) && QTest::qWaitForWindowExposed(&plain_host));
        // The narrowest width at which Qt's own row holds the three buttons. It is the boundary at
        // which ButtonRow has to switch to stacking.
        const int one_line = plain->minimumSize().width();
        // The hosts are windows and cannot shrink below the minimum of their layouts. If ButtonRow
        // asked for the whole line as its minimum, the window could never become narrow enough to
        // stack.
        QVERIFY(row->minimumSize().width() < one_line);
        // One width with room to spare and one that fits exactly, so the boundary itself must
        // still count as fitting.
        for (const int width : {one_line + 60, one_line}) {
            row_host.resize(width, plain->sizeHint().height());
            plain_host.resize(width, plain->sizeHint().height());
            QCoreApplication::processEvents();
            // The platform may give a window another size than the one asked for. Checking this
            // first keeps such a case from looking like a layout error.
            QCOMPARE(row_host.width(), width);
            QCOMPARE(row->heightForWidth(width), plain->sizeHint().height());
            for (int i = 0; i < in_row.size(); ++i)
                QCOMPARE(in_row.at(i)->geometry(), in_plain.at(i)->geometry());
        }
        // One pixel too little must be enough to stack the buttons.
        const int narrow = one_line - 1;
        const int stacked = row->heightForWidth(narrow);
        // More than twice the height of one line rules out a row that merely wraps once. With
        // buttons 24 high, margins of 9 and spacing 8, one line is 42, two lines are 74 and three
        // are 106; just the last exceeds 84.
        QVERIFY(stacked > 2 * plain->sizeHint().height());
        row_host.resize(narrow, stacked);
        QCoreApplication::processEvents();
        QCOMPARE(row_host.width(), narrow);
        for (int i = 0; i < in_row.size(); ++i) {
            QPushButton* button = in_row.at(i);
            QCOMPARE(button->width(), narrow - row->contentsMargins().left() - row->contentsMargins().right());
            QVERIFY(button->width() >= button->minimumSizeHint().width());
            if (i > 0)
                QVERIFY(button->y() > in_row.at(i - 1)->geometry().bottom());
        }
        QVERIFY(in_row.last()->geometry().bottom() < stacked);
    }

    // Item text drawn from the kept line is the text QPainter draws, pixel for
    // pixel; what the kept line cannot draw as QPainter would is left to it.
    void item_text_from_the_kept_line_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("flags");
        QTest::addColumn<QSize>("size");
        // Tells whether draw_item_text_kept() is expected to draw the text itself (true) or to
        // decline and return false.
        QTest::addColumn<bool>("kept");
        const int centred = Qt::AlignCenter | Qt::TextShowMnemonic;
        QTest::newRow("a button's emoji label, centred")
            << QStringLiteral("✏️ Edit") << centred << QSize(121, 31) << true;
        QTest::newRow("left, centred down")
            << QStringLiteral("🗑️ Delete") << int(Qt::AlignLeft | Qt::AlignVCenter) << QSize(140, 30) << true;
        QTest::newRow("right and bottom")
            << QStringLiteral("Plain text") << int(Qt::AlignRight | Qt::AlignBottom) << QSize(150, 40) << true;
        QTest::newRow("centred across, at the top, odd width")
            << QStringLiteral("💉 0.25 mg  •  25 units") << int(Qt::AlignHCenter | Qt::AlignTop) << QSize(251, 30)
            << true;
        QTest::newRow("no alignment given") << QStringLiteral("📅 Tab") << 0 << QSize(90, 25) << true;
        QTest::newRow("a wrapping label that fits")
            << QStringLiteral("🔥 3-day streak") << int(Qt::AlignLeft | Qt::TextWordWrap) << QSize(200, 30) << true;
        QTest::newRow("a mnemonic") << QStringLiteral("&Save") << centred << QSize(120, 30) << false;
        QTest::newRow("wider than the rectangle")
            << QStringLiteral("A label much wider than its room") << int(Qt::AlignLeft) << QSize(40, 30) << false;
        QTest::newRow("taller than the rectangle")
            << QStringLiteral("Squeezed") << int(Qt::AlignLeft) << QSize(120, 6) << false;
        QTest::newRow("a space to align by")
            << QStringLiteral(" padded") << int(Qt::AlignRight) << QSize(120, 30) << false;
        QTest::newRow("two lines") << QStringLiteral("two\nlines") << int(Qt::AlignLeft) << QSize(120, 60) << false;
        QTest::newRow("justified") << QStringLiteral("just so") << int(Qt::AlignJustify) << QSize(120, 30) << false;
    }
    void item_text_from_the_kept_line() {
        QFETCH(QString, text);
        QFETCH(int, flags);
        QFETCH(QSize, size);
        QFETCH(bool, kept);
        // The image is 8 wider and 6 taller than the text rectangle, which starts at (3, 2). That
        // leaves a border of 3 and 5 pixels at the sides and 2 and 4 above and below, so ink that
        // strays outside the rectangle is compared too.
        const QRect rect(QPoint(3, 2), size);
        // Draws the text on a fresh image, by the kept line or by QPainter, and returns whether
        // the kept line drew it together with the image. For QPainter the flag stays false and is
        // not used.
        const auto draw = [&](bool from_kept) {
            QImage image(size + QSize(8, 6), QImage::Format_ARGB32_Premultiplied);
            image.fill(QColor(0x20, 0x24, 0x3a));
            QPainter painter(&image);
            QFont font = painter.font();
            font.setPixelSize(15);
            painter.setFont(font);
            // Deliberately another colour than the text. The kept line gets its colour as an
            // argument, so text drawn with the painter's pen instead would show up as a
            // difference.
            painter.setPen(QColor(0xe8, 0xea, 0xf6));
            bool drawn = false;
            if (from_kept)
                drawn = draw_item_text_kept(painter, rect, flags, text, QColor(0xd3, 0xb1, 0x22));
            else {
                painter.setPen(QColor(0xd3, 0xb1, 0x22));
                painter.drawText(rect, flags, text);
            }
            // The painter has to let go of the image before the image is copied into the result.
            painter.end();
            return std::make_pair(drawn, image);
        };
        const auto [drawn, from_kept] = draw(true);
        QCOMPARE(drawn, kept);
        // When the kept line declines, there is nothing of its own to compare, and the return
        // value checked above is the whole result.
        if (kept)
            QVERIFY(from_kept == draw(false).second);
    }

    // Under the style that draws item text from kept lines, buttons, tabs and
    // check boxes look exactly as under the style it wraps.
    void kept_text_style_draws_as_its_base() {
        // Builds the same small window under the given style and returns its picture. setStyle()
        // does not take ownership, so the style must outlive the widgets; they are gone when the
        // lambda returns, before either style is destroyed.
        const auto render = [](QStyle* style) {
            QWidget host;
            host.setStyleSheet(CARD_STYLE);
            auto* layout = new QVBoxLayout(&host);
            auto* edit = new QPushButton(QStringLiteral("✏️ Edit"));
            auto* off = new QPushButton(QStringLiteral("⏭ Skip"));
            off->setEnabled(false);
            auto* narrow = new QPushButton(QStringLiteral("🗑 Delete this log for good"));
            // Too narrow for its text, which brings in the case where the kept line has to leave
            // the drawing to QPainter.
            narrow->setFixedWidth(60);
            auto* tabs = new QTabBar;
            tabs->addTab(QStringLiteral("🏠 Home"));
            tabs->addTab(QStringLiteral("📜 History"));
            auto* check = new QCheckBox(QStringLiteral("✅ Taken"));
            check->setChecked(true);
            // The list type is spelled out because the pointers have different classes and could
            // not be deduced as one type. The style is set on each widget because a style set on
            // the parent does not pass to its children.
            for (QWidget* widget : std::initializer_list<QWidget*>{edit, off, narrow, tabs, check}) {
                widget->setStyle(style);
                layout->addWidget(widget);
            }
            host.resize(260, 220);
            return host.grab().toImage();
        };
        std::unique_ptr<QStyle> base(QStyleFactory::create(QStringLiteral("Fusion")));
        KeptTextStyle kept(QStyleFactory::create(QStringLiteral("Fusion")));
        QVERIFY(render(&kept) == render(base.get()));
    }

    void elided_label_width_follows_text() {
        QFrame card;
        auto* layout = new QVBoxLayout(&card);
        auto* label = new ElidedLabel(QStringLiteral("📍 Injection site: Left abdomen, two inches from the navel"));
        layout->addWidget(label);
        card.resize(140, 60);
        card.show();
        // The label gets its width from the layout of the shown window. Before that, whether the
        // text is cut short would say nothing about the 140 pixels.
        QVERIFY(QTest::qWaitForWindowExposed(&card));
        QVERIFY(label->is_elided());
        QCOMPARE(label->toolTip(), label->text());
        // No events are processed between the new text and the check, so the label has to update
        // its state within setText() or when asked.
        label->setText(QStringLiteral("OK"));
        QVERIFY(!label->is_elided());
    }
};

// Creates the QApplication that the widgets and qApp need, then runs the tests. The moc include
// below belongs after the class, because the Q_OBJECT class is defined in this source file and the
// generated code needs its full definition.
QTEST_MAIN(TestTextMeasure)
#include "test_text_measure.moc"
