#include "styles.h"
#include "ui/common/button_row.h"
#include "ui/common/column_layout.h"
#include "ui/common/elided_label.h"
#include "ui/common/remembering_box.h"
#include "ui/common/text_measure.h"

#include <QApplication>
#include <QFrame>
#include <QPainter>
#include <QPushButton>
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
)");

struct Pair {
    std::unique_ptr<QFrame> card = std::make_unique<QFrame>();
    QLabel* plain = nullptr;
    QLabel* measured = nullptr;
};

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
    pair.card->ensurePolished();
    pair.plain->ensurePolished();
    pair.measured->ensurePolished();
    return pair;
}

void expect_same_sizes(const QLabel* plain, const QLabel* measured) {
    QCOMPARE(measured->sizeHint(), plain->sizeHint());
    QCOMPARE(measured->minimumSizeHint(), plain->minimumSizeHint());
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
    row->addWidget(detail, 1);
    layout->addLayout(row);
    return note;
}

} // namespace

class TestTextMeasure : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { qApp->setStyleSheet(application_style_sheet()); }

    void label_sizes_match_qlabel_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("object_name");
        QTest::addColumn<bool>("wrap");
        QTest::addColumn<int>("align");
        const int left = int(Qt::AlignLeft | Qt::AlignVCenter);
        QTest::newRow("emoji title") << QStringLiteral("💉 BPC-157") << QStringLiteral("SectionTitle") << true << left;
        QTest::newRow("long wrapped note")
            << QStringLiteral("📝 Nothing is due for this peptide today because it's currently on a scheduled "
                              "washout break, not because anything is wrong. Dosing resumes in 3 day(s).")
            << QStringLiteral("MutedText") << true << left;
        QTest::newRow("centred, not wrapped")
            << QStringLiteral("2.5 mg") << QStringLiteral("CardTitle") << false << int(Qt::AlignCenter);
        QTest::newRow("two lines") << QStringLiteral(
                                          "🧊 Freezer — A: 1 vial remaining\n🌡️ Room Temp — B: out of stock")
                                   << QStringLiteral("MutedText") << true << left;
        QTest::newRow("padded and bordered by the sheet")
            << QStringLiteral("📍 Injection site: Left abdomen") << QStringLiteral("Padded") << true << left;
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
            pair.plain->resize(size);
            pair.measured->resize(size);
            QCOMPARE(pair.measured->grab().toImage(), pair.plain->grab().toImage());
        }
    }

    // Text drawn from the kept layouts is pixel for pixel what QPainter draws:
    // wrapped or not, in every alignment, at widths around the text's own, in
    // rectangles too short for it (drawing stops at the bottom), and for texts
    // left to Qt (spaces at the ends, tabs, mnemonics).
    void draw_text_matches_qpainter_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("flags");
        const int wrap = Qt::TextWordWrap;
        const int ltr = Qt::TextForceLeftToRight;
        QTest::newRow("emoji, left") << QStringLiteral("📅 Due: 12/21/26")
                                     << int(Qt::AlignLeft | Qt::AlignVCenter | ltr);
        QTest::newRow("long, wrapped") << QStringLiteral("⏳ Lasts about 5 days at current schedules (until 12/26/26)")
                                       << int(Qt::AlignLeft | Qt::AlignVCenter | wrap | ltr);
        QTest::newRow("centred, wrapped")
            << QStringLiteral("11.5 mg remaining of 15 mg, mixed Monday 💧") << int(Qt::AlignCenter | wrap | ltr);
        QTest::newRow("right and bottom") << QStringLiteral("🎉 All doses done for the day! Staff of life")
                                          << int(Qt::AlignRight | Qt::AlignBottom | wrap | ltr);
        QTest::newRow("direction from the text (Qt's own)") << QStringLiteral("Centred 💧") << int(Qt::AlignCenter);
        QTest::newRow("lines of their own")
            << QStringLiteral("Two\nlines here 🧊\r and more") << int(Qt::AlignLeft | Qt::AlignTop | wrap | ltr);
        QTest::newRow("one line asked for")
            << QStringLiteral("Two\nlines 🧊") << int(Qt::AlignLeft | Qt::TextSingleLine | ltr);
        QTest::newRow("unclipped") << QStringLiteral("ff ff ff ff ff ff ff ff ff f")
                                   << int(Qt::AlignHCenter | Qt::AlignBottom | wrap | ltr | Qt::TextDontClip);
        QTest::newRow("trailing spaces (Qt's own)") << QStringLiteral("⏳ Washout   ") << int(Qt::AlignRight | wrap);
        QTest::newRow("tab (Qt's own)") << QStringLiteral("Dose\t2 mg") << int(Qt::AlignLeft);
        QTest::newRow("mnemonic (Qt's own)")
            << QStringLiteral("&Log Dose 💉") << int(Qt::AlignCenter | Qt::TextShowMnemonic);
    }

    void draw_text_matches_qpainter() {
        QFETCH(QString, text);
        QFETCH(int, flags);
        QList<QFont> fonts;
        for (const qreal points : {9.5, 11.25, 17.0}) {
            QFont font = qApp->font();
            font.setPointSizeF(points);
            fonts << font;
            font.setBold(true);
            font.setItalic(true);
            fonts << font;
        }
        QFont pixels = qApp->font();
        pixels.setPixelSize(13);
        fonts << pixels;
        const auto render = [&](const QFont& font, const QRect& rect, bool kept) {
            QImage image(480, 240, QImage::Format_ARGB32_Premultiplied);
            image.fill(QColor(16, 21, 48));
            QPainter painter(&image);
            painter.setFont(font);
            painter.setPen(QColor(200, 220, 255));
            painter.setClipRect(rect);
            if (kept)
                draw_text(painter, rect, flags, text);
            else
                painter.drawText(rect, flags, text);
            return image;
        };
        for (const QFont& font : fonts) {
            const int natural = QFontMetrics(font).boundingRect(QRect(0, 0, 1 << 24, 2000), flags, text).width();
            for (const int width : {40, natural - 1, natural, natural + 1, 460}) {
                for (const int height : {12, 40, 200}) {
                    const QRect rect(9, 7, width, height);
                    if (render(font, rect, true) != render(font, rect, false))
                        QFAIL(qPrintable(
                            QStringLiteral("differs at %1 x %2 in %3").arg(width).arg(height).arg(font.toString())));
                }
            }
        }
    }

    // The cache is keyed by what the size depends on, so changes made after the
    // first measurement are seen without telling the label.
    void label_follows_changes() {
        const Pair pair =
            label_pair(QStringLiteral("💉 Short"), QStringLiteral("MutedText"), true, Qt::AlignLeft | Qt::AlignVCenter);
        expect_same_sizes(pair.plain, pair.measured);
        const QList<std::function<void(QLabel*)>> changes = {
            [](QLabel* l) { l->setText(QStringLiteral("💉 A much longer text that now has to wrap over lines")); },
            [](QLabel* l) { l->setWordWrap(false); },
            [](QLabel* l) { l->setAlignment(Qt::AlignRight); },
            [](QLabel* l) { l->setIndent(12); },
            [](QLabel* l) { l->setMargin(5); },
            [](QLabel* l) { l->setStyleSheet(QStringLiteral("font-size: 22px; font-weight: bold;")); },
            [](QLabel* l) {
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
            pair.plain->ensurePolished();
            pair.measured->ensurePolished();
            expect_same_sizes(pair.plain, pair.measured);
        }
    }

    // A second card with the same texts is measured from the cache.
    void rebuilt_label_is_measured_once() {
        const QString text =
            QStringLiteral("🔄 Rotation: Left arm  →  Right arm (%1)").arg(QDateTime::currentMSecsSinceEpoch());
        {
            const Pair first = label_pair(text, QStringLiteral("MutedText"), true, Qt::AlignLeft);
            (void)first.measured->heightForWidth(250);
            (void)first.measured->sizeHint();
        }
        const int misses = TextLabel::cache_misses();
        const int hits = TextLabel::cache_hits();
        const Pair second = label_pair(text, QStringLiteral("MutedText"), true, Qt::AlignLeft);
        QCOMPARE(second.measured->heightForWidth(250), second.plain->heightForWidth(250));
        QCOMPARE(second.measured->sizeHint(), second.plain->sizeHint());
        QCOMPARE(TextLabel::cache_misses(), misses);
        QVERIFY(TextLabel::cache_hits() >= hits + 2);
    }

    void button_sizes_match_qpushbutton_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("object_name");
        QTest::newRow("emoji") << QStringLiteral("💉 Log Dose") << QString();
        QTest::newRow("own rule") << QStringLiteral("⏭ Skip") << QStringLiteral("SkipButton");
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
        for (QPushButton* button : {plain, measured})
            button->setText(text + QStringLiteral(" and more"));
        QCOMPARE(measured->sizeHint(), plain->sizeHint());
        for (QPushButton* button : {plain, measured})
            button->setStyleSheet(QStringLiteral("padding: 1px 30px; font-size: 20px;"));
        QCOMPARE(measured->sizeHint(), plain->sizeHint());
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
            for (const int width : {300, 120, 300, 80, 120, 400}) {
                QCOMPARE(kept->heightForWidth(width), plain->heightForWidth(width));
                QCOMPARE(kept->minimumHeightForWidth(width), plain->minimumHeightForWidth(width));
                QCOMPARE(kept_card.heightForWidth(width), plain_card.heightForWidth(width));
                QCOMPARE(kept_card.sizeHint(), plain_card.sizeHint());
            }
        }
    }

    // A column that is shorter than its items need lays them out at their own
    // heights, one below the other, instead of squeezing them.
    void column_lays_items_out_at_their_heights() {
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
        QVERIFY(layout->heightForWidth(160) > 50);
        for (int i = 0; i < items.size(); ++i) {
            QCOMPARE(items.at(i)->height(), items.at(i)->heightForWidth(items.at(i)->width()));
            if (i > 0)
                QVERIFY(items.at(i)->y() > items.at(i - 1)->geometry().bottom());
        }
        // Given the room it needs, nothing in it moves.
        const QRect last = items.last()->geometry();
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
        const int one_line = plain->minimumSize().width();
        QVERIFY(row->minimumSize().width() < one_line);
        for (const int width : {one_line + 60, one_line}) {
            row_host.resize(width, plain->sizeHint().height());
            plain_host.resize(width, plain->sizeHint().height());
            QCoreApplication::processEvents();
            QCOMPARE(row_host.width(), width);
            QCOMPARE(row->heightForWidth(width), plain->sizeHint().height());
            for (int i = 0; i < in_row.size(); ++i)
                QCOMPARE(in_row.at(i)->geometry(), in_plain.at(i)->geometry());
        }
        const int narrow = one_line - 1;
        const int stacked = row->heightForWidth(narrow);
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

    void elided_label_width_follows_text() {
        QFrame card;
        auto* layout = new QVBoxLayout(&card);
        auto* label = new ElidedLabel(QStringLiteral("📍 Injection site: Left abdomen, two inches from the navel"));
        layout->addWidget(label);
        card.resize(140, 60);
        card.show();
        QVERIFY(QTest::qWaitForWindowExposed(&card));
        QVERIFY(label->is_elided());
        QCOMPARE(label->toolTip(), label->text());
        label->setText(QStringLiteral("OK"));
        QVERIFY(!label->is_elided());
    }
};

QTEST_MAIN(TestTextMeasure)
#include "test_text_measure.moc"
