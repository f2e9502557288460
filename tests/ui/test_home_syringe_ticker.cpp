#include "support/test_support.h"
#include "ui/home/home_syringe_ticker.h"

#include <QImage>
#include <QtTest>

using namespace ui;

namespace {

constexpr int WIDTH = 336; // barrel 300 px wide between the 18 px margins
constexpr int BARREL_WIDTH = WIDTH - 36;

QImage paint(SyringeTicker& ticker, int width = WIDTH) {
    ticker.resize(width, ticker.height());
    QImage image(ticker.size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    ticker.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

bool near(QRgb pixel, const QColor& want, int tolerance = 6) {
    return qAlpha(pixel) > 200 && std::abs(qRed(pixel) - want.red()) <= tolerance &&
           std::abs(qGreen(pixel) - want.green()) <= tolerance && std::abs(qBlue(pixel) - want.blue()) <= tolerance;
}

// A stroke pixel: partly covered by an anti-aliased line of that colour.
bool stroke(QRgb pixel, const QColor& want) {
    return qAlpha(pixel) > 60 && std::abs(qRed(pixel) - want.red()) <= 12 &&
           std::abs(qGreen(pixel) - want.green()) <= 12 && std::abs(qBlue(pixel) - want.blue()) <= 12;
}

int tick_x(int value, int capacity) {
    return 18 + static_cast<int>(static_cast<double>(value) / capacity * BARREL_WIDTH);
}

const QColor BARREL(QStringLiteral("#111426"));
const QColor OUTLINE(QStringLiteral("#30385f"));
const QColor FILL(QStringLiteral("#1d2444"));
const QColor TICK(QStringLiteral("#5a6390"));
const QColor CYAN(QStringLiteral("#00eaff"));

} // namespace

class TestHomeSyringeTicker : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { tvx_test::init_test_environment(); }

    void capacity_and_fill_data() {
        QTest::addColumn<double>("units");
        QTest::addColumn<int>("capacity");
        QTest::addColumn<int>("fill");
        QTest::addColumn<QString>("label");
        QTest::newRow("5 units: 30 syringe, a sixth") << 5.0 << 30 << 50 << QStringLiteral("5u");
        QTest::newRow("30 units fill the 30 syringe") << 30.0 << 30 << 300 << QStringLiteral("30u");
        QTest::newRow("35 units: 50 syringe") << 35.0 << 50 << 210 << QStringLiteral("35u");
        QTest::newRow("100 units: 100 syringe") << 100.0 << 100 << 300 << QStringLiteral("100u");
        QTest::newRow("120 units: 300 syringe") << 120.0 << 300 << 120 << QStringLiteral("120u");
        QTest::newRow("400 units: 300 syringe, full") << 400.0 << 300 << 300 << QStringLiteral("400u");
        QTest::newRow("2.5 units") << 2.5 << 30 << 25 << QStringLiteral("2.5u");
        QTest::newRow("negative counts as 0") << -3.0 << 30 << 0 << QStringLiteral("0u");
    }
    void capacity_and_fill() {
        QFETCH(double, units);
        QFETCH(int, capacity);
        QFETCH(int, fill);
        QFETCH(QString, label);
        SyringeTicker ticker(units);
        QCOMPARE(ticker.capacity(), capacity);
        QCOMPARE(ticker.label_text(), label);
        QCOMPARE(ticker.height(), 64);
        const QImage image = paint(ticker);

        // The filled part of the barrel, then the empty rest of it.
        if (fill > 8)
            QVERIFY2(near(image.pixel(18 + fill / 2, 23), FILL), "filled part");
        if (fill < BARREL_WIDTH - 8)
            QVERIFY2(near(image.pixel(18 + fill + (BARREL_WIDTH - fill) / 2, 23), BARREL), "empty part");
        // The 2 px outline straddles the barrel's top edge; the fill covers its inner half.
        QVERIFY2(near(image.pixel(150, 13), OUTLINE), "outline above the barrel");
        QVERIFY2(near(image.pixel(150, 14), fill > 132 ? FILL : OUTLINE), "outline's inner half");
        // Nothing above the marker's reach or left of the barrel besides the label row.
        QCOMPARE(qAlpha(image.pixel(5, 23)), 0);

        // Marker: 3 px wide at the fill's end, 6 px beyond the barrel on each side.
        const int marker = 18 + fill;
        QVERIFY2(near(image.pixel(marker, 10), CYAN, 10), "marker above the barrel");
        QVERIFY2(near(image.pixel(marker, 36), CYAN, 10), "marker below the barrel");
        QVERIFY2(near(image.pixel(marker, 23), CYAN, 10), "marker across the barrel");
        QCOMPARE(qAlpha(image.pixel(marker, 40)) > 0 && near(image.pixel(marker, 40), CYAN, 40), false);

        // The marker label sits beside the marker, clear of its line, all on one side, inside the widget.
        int cyan_pixels = 0;
        int left = 0;
        int right = 0;
        for (int y = 0; y < 13; ++y) {
            for (int x = 0; x < WIDTH; ++x) {
                if (std::abs(x - marker) <= 2 && y >= 6)
                    continue; // the marker line itself
                if (!stroke(image.pixel(x, y), CYAN))
                    continue;
                ++cyan_pixels;
                QVERIFY2(std::abs(x - marker) >= 3, qPrintable(QStringLiteral("label on the marker at x=%1").arg(x)));
                (x < marker ? left : right) += 1;
            }
        }
        QVERIFY(left == 0 || right == 0);
        QVERIFY(cyan_pixels > 10);
    }

    void ticks_data() {
        QTest::addColumn<double>("units");
        QTest::addColumn<int>("capacity");
        QTest::addColumn<int>("major");
        QTest::newRow("30 syringe") << 1.0 << 30 << 10;
        QTest::newRow("50 syringe") << 40.0 << 50 << 10;
        QTest::newRow("100 syringe") << 60.0 << 100 << 10;
        QTest::newRow("300 syringe") << 150.0 << 300 << 50;
    }
    void ticks() {
        QFETCH(double, units);
        QFETCH(int, capacity);
        QFETCH(int, major);
        SyringeTicker ticker(units);
        QCOMPARE(ticker.capacity(), capacity);
        const QImage image = paint(ticker);
        const int marker = 18 + static_cast<int>(std::min(units / capacity, 1.0) * BARREL_WIDTH);
        const int minor = major / 2;
        int majors = 0;
        for (int value = 0; value <= capacity; value += minor) {
            const int x = tick_x(value, capacity);
            if (std::abs(x - marker) <= 3)
                continue;
            const bool is_major = value % major == 0;
            // Both kinds start at the barrel's bottom edge...
            QVERIFY2(stroke(image.pixel(x, 35), TICK), qPrintable(QStringLiteral("tick %1").arg(value)));
            // ...a major tick runs 10 px, a minor one 6 px.
            QCOMPARE(stroke(image.pixel(x, 40), TICK), is_major);
            // Only major ticks carry a label, in the row below them.
            bool labelled = false;
            for (int y = 54; y < 66 && y < image.height(); ++y)
                for (int dx = -3; dx <= 3; ++dx)
                    labelled = labelled || qAlpha(image.pixel(std::clamp(x + dx, 0, WIDTH - 1), y)) > 0;
            if (is_major) {
                QVERIFY2(labelled, qPrintable(QStringLiteral("label of %1").arg(value)));
                ++majors;
            } else if (minor >= 5 && BARREL_WIDTH * minor / capacity > 20) {
                QVERIFY2(!labelled, qPrintable(QStringLiteral("no label at %1").arg(value)));
            }
        }
        QVERIFY(majors >= capacity / major - 1);
        // Between two ticks there is nothing below the barrel.
        const int gap = (tick_x(0, capacity) + tick_x(minor, capacity)) / 2;
        QCOMPARE(qAlpha(image.pixel(gap, 36)), 0);
    }

    void fill_and_marker_are_cut_not_rounded() {
        // 10.08 of 30 units over 300 px is 100.8 px: the fill and the marker stop at 100.
        SyringeTicker ticker(10.08);
        const QImage image = paint(ticker);
        QVERIFY(near(image.pixel(114, 23), FILL));
        QVERIFY(near(image.pixel(118, 36), CYAN, 10));
        QCOMPARE(qAlpha(image.pixel(120, 36)), 0);
        QVERIFY(near(image.pixel(122, 23), BARREL));
    }

    void too_narrow_draws_nothing() {
        SyringeTicker ticker(10.0);
        ticker.setMinimumWidth(0);
        const QImage image = paint(ticker, 36);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                QCOMPARE(qAlpha(image.pixel(x, y)), 0);
    }
};

QTEST_MAIN(TestHomeSyringeTicker)
#include "test_home_syringe_ticker.moc"
