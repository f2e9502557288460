// Draws the program's artwork: assets/splash_screen.png (960 x 600),
// assets/tvx_icon.ico (16 to 256 px) and the desktop icons
// assets/icons/tressvane_{48,128,256}.png. Run it after changing the drawing and
// commit the files it writes:  build/tools/tvx_draw_artwork assets
//
// Everything is drawn from code with a fixed random seed, so a run on the
// same Qt and fonts reproduces the same pictures.

#include <QColor>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QRandomGenerator>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

namespace {

// The splash and the icon share this palette. The entries are opaque, and translucent shades are
// derived from them through with_alpha().
const QColor BACKGROUND(0x05, 0x06, 0x0a);
const QColor DEEP(0x0a, 0x0d, 0x22);
const QColor MAGENTA(0xff, 0x3d, 0xf2);
const QColor CYAN(0x00, 0xea, 0xff);
const QColor GREEN(0x39, 0xff, 0x88);
const QColor WHITE(0xf5, 0xf7, 0xff);

// Takes the colour by value, so a palette constant passed in keeps its own alpha. The alpha runs
// from 0 (invisible) to 255 (opaque).
QColor with_alpha(QColor color, int alpha) {
    color.setAlpha(alpha);
    return color;
}

// Separable box blur, run three times: close enough to a Gaussian for a glow.
QImage blurred(const QImage& source, int radius) {
    // Averaging channel by channel is right only for premultiplied pixels. With straight alpha,
    // the colour stored in fully transparent pixels would leak into the edges of the glow.
    QImage image = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int w = image.width();
    const int h = image.height();
    // Left unfilled on purpose: the horizontal pass writes each pixel of it before the vertical
    // pass reads any.
    QImage scratch(w, h, QImage::Format_ARGB32_Premultiplied);
    // Blurs along one direction with a running sum, so the cost per pixel does not grow with the
    // radius. `from` and `to` must be different images, because the window still reads pixels
    // behind the one being written.
    auto pass = [&](const QImage& from, QImage& to, bool horizontal) {
        const int length = horizontal ? w : h;
        const int lines = horizontal ? h : w;
        for (int line = 0; line < lines; ++line) {
            auto at = [&](const QImage& img, int i) -> QRgb {
                // Positions outside the image repeat the edge pixel, which keeps the divisor
                // constant and the borders from darkening.
                i = std::clamp(i, 0, length - 1);
                return horizontal ? reinterpret_cast<const QRgb*>(img.constScanLine(line))[i]
                                  : reinterpret_cast<const QRgb*>(img.constScanLine(i))[line];
            };
            // Fill the window for pixel 0 first. With radius 2 it covers -2..2, which after
            // clamping is pixel 0 three times, then pixels 1 and 2.
            int sum[4] = {0, 0, 0, 0};
            for (int i = -radius; i <= radius; ++i) {
                const QRgb p = at(from, i);
                sum[0] += qAlpha(p);
                sum[1] += qRed(p);
                sum[2] += qGreen(p);
                sum[3] += qBlue(p);
            }
            const int span = 2 * radius + 1;
            for (int i = 0; i < length; ++i) {
                // The division rounds down, but no colour sum can exceed the alpha sum, so the
                // result stays a valid premultiplied pixel. Alpha is summed first and passed last,
                // as qRgba() expects.
                const QRgb value = qRgba(sum[1] / span, sum[2] / span, sum[3] / span, sum[0] / span);
                if (horizontal)
                    reinterpret_cast<QRgb*>(to.scanLine(line))[i] = value;
                else
                    reinterpret_cast<QRgb*>(to.scanLine(i))[line] = value;
                // Slide the window one pixel on. With radius 2 at i = 0, position -2 leaves and 3
                // enters, giving -1..3 for the next pixel.
                const QRgb out = at(from, i - radius);
                const QRgb in = at(from, i + radius + 1);
                sum[0] += qAlpha(in) - qAlpha(out);
                sum[1] += qRed(in) - qRed(out);
                sum[2] += qGreen(in) - qGreen(out);
                sum[3] += qBlue(in) - qBlue(out);
            }
        }
    };
    // A round goes image to scratch and back again, so the finished result is in `image` after any
    // number of rounds.
    for (int round = 0; round < 3; ++round) {
        pass(image, scratch, true);
        pass(scratch, image, false);
    }
    return image;
}

// Paints `draw` twice: once blurred and added as light, once sharp on top.
template <typename Draw> void glowing(QPainter& target, const QSize& size, int radius, double strength, Draw draw) {
    // The layer has the size of the whole canvas, so `draw` uses the same coordinates as the
    // target. A new QImage holds undefined pixels and has to be cleared first.
    QImage layer(size, QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    {
        // This painter ends with the block, so the drawing is complete before the layer is
        // blurred.
        QPainter p(&layer);
        p.setRenderHint(QPainter::Antialiasing);
        draw(p);
    }
    const QImage glow = blurred(layer, radius);
    // Without save and restore, the additive mode and the opacity would also apply to the sharp
    // copy below and to whatever the caller paints next.
    target.save();
    target.setCompositionMode(QPainter::CompositionMode_Plus);
    target.setOpacity(strength);
    target.drawImage(0, 0, glow);
    // Opacity stops at 1.0, so a second copy is what makes the light stronger: a strength of 0.9
    // adds 1.8 times the blurred layer, with channels saturating at full.
    target.drawImage(0, 0, glow);
    target.restore();
    target.drawImage(0, 0, layer);
}

// One sample along the helix. The strands mirror each other across the axis, so the depth of `b`
// is simply -depth_a and is not stored.
struct HelixPoint {
    QPointF a;
    QPointF b;
    double depth_a; // -1 (behind) .. 1 (in front)
};

// A double helix along the segment from `start` to `end`.
QList<HelixPoint> helix(QPointF start, QPointF end, double amplitude, double turns, int steps, double phase) {
    // Returns steps + 1 points, both ends included. `start` and `end` must differ and `steps` must
    // be above zero, since both the length and the step count are divisors.
    QList<HelixPoint> points;
    const QPointF axis = end - start;
    const double length = std::hypot(axis.x(), axis.y());
    const QPointF normal(-axis.y() / length, axis.x() / length);
    for (int i = 0; i <= steps; ++i) {
        const double t = double(i) / steps;
        // The sine gives the sideways offset and the cosine the depth of the same angle. The
        // strands therefore cross where the depth is 1 or -1 and are widest apart where it is 0.
        const double angle = phase + t * turns * 2 * std::numbers::pi;
        const QPointF centre = start + axis * t;
        // Narrower towards both ends, as if seen slightly from above.
        const double taper = 0.55 + 0.45 * std::sin(t * std::numbers::pi);
        points.append({centre + normal * (amplitude * taper * std::sin(angle)),
                       centre - normal * (amplitude * taper * std::sin(angle)), std::cos(angle)});
    }
    return points;
}

// Draws one half per call. Call it with front = false and then with true, so the near strand
// covers the far one. `rung_every` counts points, not pixels: 241 points with 10 give 25 rungs.
void draw_helix(QPainter& p, const QList<HelixPoint>& points, double width, int rung_every, bool front) {
    // Rungs first, then the two strands, back half or front half.
    for (int i = 0; i < points.size(); i += rung_every) {
        const HelixPoint& h = points.at(i);
        // A rung joins a near strand to a far one, so the sign of the depth cannot place it. Rungs
        // seen nearly broadside, with a depth within 0.35 of zero, go bright into the front half
        // and the others go dim into the back.
        if ((std::abs(h.depth_a) < 0.35) != front)
            continue;
        QLinearGradient g(h.a, h.b);
        g.setColorAt(0, with_alpha(MAGENTA, front ? 200 : 90));
        g.setColorAt(1, with_alpha(CYAN, front ? 200 : 90));
        p.setPen(QPen(QBrush(g), width * 0.45, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(h.a, h.b);
        p.setPen(Qt::NoPen);
        p.setBrush(with_alpha(GREEN, front ? 230 : 110));
        p.drawEllipse(h.a, width * 0.55, width * 0.55);
        p.drawEllipse(h.b, width * 0.55, width * 0.55);
    }
    for (int strand = 0; strand < 2; ++strand) {
        for (int i = 1; i < points.size(); ++i) {
            // A segment is sorted by the depth of its end point alone, so it is drawn in exactly
            // one of the two calls even where it crosses zero.
            const double depth = strand == 0 ? points.at(i).depth_a : -points.at(i).depth_a;
            if ((depth >= 0) != front)
                continue;
            const QPointF from = strand == 0 ? points.at(i - 1).a : points.at(i - 1).b;
            const QPointF to = strand == 0 ? points.at(i).a : points.at(i).b;
            const QColor base = strand == 0 ? MAGENTA : CYAN;
            // Maps depth -1..1 to 0.45..1.0. At depth 0 this is 0.725, which gives alpha 184 and
            // about 0.92 of the width, so strands fade and thin as they turn away.
            const double light = 0.45 + 0.55 * (depth + 1) / 2;
            p.setPen(
                QPen(with_alpha(base, int(255 * light)), width * (0.7 + 0.3 * light), Qt::SolidLine, Qt::RoundCap));
            p.drawLine(from, to);
        }
    }
}

// Layers are painted from back to front: sky, specks, floor, helix, lettering, vignette. Moving a
// block changes what covers what.
QImage draw_splash() {
    const QSize size(960, 600);
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);

    // Night sky: near-black with a deep blue haze behind the helix.
    p.fillRect(image.rect(), BACKGROUND);
    // Past the 520 pixel radius the last stop carries on, so the far corners end in plain
    // BACKGROUND.
    QRadialGradient haze(QPointF(700, 250), 520);
    haze.setColorAt(0, DEEP.lighter(130));
    haze.setColorAt(0.6, DEEP);
    haze.setColorAt(1, BACKGROUND);
    p.fillRect(image.rect(), haze);
    QRadialGradient bloom(QPointF(720, 270), 250);
    bloom.setColorAt(0, with_alpha(MAGENTA, 60));
    bloom.setColorAt(0.5, with_alpha(MAGENTA, 18));
    bloom.setColorAt(1, with_alpha(MAGENTA, 0));
    p.fillRect(image.rect(), bloom);

    // Specks of light.
    QRandomGenerator rng(20240611);
    // The position, size and colour are drawn even for a speck that is then skipped, while the
    // alpha is drawn just for those kept. Adding, removing or moving a draw, or changing the
    // skipped rectangle, rearranges the specks that follow.
    for (int i = 0; i < 170; ++i) {
        const QPointF at(rng.bounded(960.0), rng.bounded(400.0));
        const double r = 0.4 + rng.bounded(1.4);
        const int pick = rng.bounded(10);
        if (QRectF(60, 180, 600, 210).contains(at))
            continue; // keep the lettering clean
        // Out of ten values, 0-4 give white, 5-6 cyan, 7-8 magenta and 9 green.
        const QColor c = pick < 5 ? WHITE : pick < 7 ? CYAN : pick < 9 ? MAGENTA : GREEN;
        p.setPen(Qt::NoPen);
        p.setBrush(with_alpha(c, 40 + rng.bounded(130)));
        p.drawEllipse(at, r, r);
    }

    // A perspective grid floor fading into the horizon.
    const double horizon = 412;
    const QPointF vanish(640, horizon);
    QImage floor(size, QImage::Format_ARGB32_Premultiplied);
    floor.fill(Qt::transparent);
    {
        QPainter f(&floor);
        f.setRenderHint(QPainter::Antialiasing);
        f.setPen(QPen(with_alpha(MAGENTA, 150), 1.2));
        // The rays end 40 pixels below the picture. The outermost land thousands of pixels to the
        // side, which is what fills the floor near the horizon out to both edges.
        for (int i = -70; i <= 70; ++i) {
            const QPointF bottom(vanish.x() + i * 95.0, 640);
            f.drawLine(vanish, bottom);
        }
        for (int k = 1; k <= 16; ++k) {
            // The power crowds the lines towards the horizon: k = 1 lies half a pixel below it, k
            // = 8 at about y = 462 and k = 16 at 640, just out of view.
            const double y = horizon + std::pow(k / 16.0, 2.2) * (600 - horizon + 40);
            f.setPen(QPen(with_alpha(CYAN, int(60 + 120 * k / 16.0)), 1.1));
            f.drawLine(QPointF(0, y), QPointF(960, y));
        }
        // Fade towards the horizon.
        f.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        // DestinationIn multiplies what is already drawn by the alpha of the fill, so the black
        // itself never shows. The transparent fill further down uses the same mode to erase
        // whatever strayed above the horizon.
        QLinearGradient fade(QPointF(0, horizon), QPointF(0, 600));
        fade.setColorAt(0, with_alpha(Qt::black, 0));
        fade.setColorAt(0.35, with_alpha(Qt::black, 120));
        fade.setColorAt(1, with_alpha(Qt::black, 200));
        f.fillRect(QRectF(0, horizon, 960, 600 - horizon), fade);
        f.fillRect(QRectF(0, 0, 960, horizon), Qt::transparent);
    }
    p.drawImage(0, 0, blurred(floor, 3));
    p.drawImage(0, 0, floor);
    QLinearGradient horizon_line(QPointF(0, 0), QPointF(960, 0));
    horizon_line.setColorAt(0, with_alpha(CYAN, 0));
    horizon_line.setColorAt(0.5, with_alpha(CYAN, 200));
    horizon_line.setColorAt(1, with_alpha(CYAN, 0));
    glowing(p, size, 6, 0.9, [&](QPainter& g) { g.fillRect(QRectF(0, horizon - 1, 960, 2), horizon_line); });

    // The helix, leaning a little, with its back half behind and front half in front.
    const QList<HelixPoint> strand = helix(QPointF(730, 70), QPointF(850, 470), 74, 2.4, 240, 0.3);
    // The halves get separate layers, so the glow of the back half also lies beneath the front
    // half. The back is thinner and glows less, which adds depth.
    glowing(p, size, 5, 0.6, [&](QPainter& g) { draw_helix(g, strand, 5.0, 10, false); });
    glowing(p, size, 9, 1.0, [&](QPainter& g) { draw_helix(g, strand, 6.5, 10, true); });

    // The name and the tagline.
    QFont title_font(QStringLiteral("DejaVu Sans"));
    // Sizes are set in pixels, not points, so the lettering does not depend on the screen
    // resolution Qt reports.
    title_font.setPixelSize(70);
    title_font.setWeight(QFont::Black);
    title_font.setLetterSpacing(QFont::AbsoluteSpacing, 5);
    QPainterPath title;
    title.addText(QPointF(72, 272), title_font, QStringLiteral("TRESSVANE"));
    QLinearGradient title_fill(QPointF(72, 200), QPointF(560, 290));
    title_fill.setColorAt(0, QColor(0xff, 0xff, 0xff));
    title_fill.setColorAt(0.55, QColor(0xff, 0xd6, 0xfc));
    title_fill.setColorAt(1, MAGENTA.lighter(120));
    // As a path, the title can take an outline and a gradient fill in one call.
    glowing(p, size, 10, 0.85, [&](QPainter& g) {
        g.setPen(QPen(with_alpha(MAGENTA, 230), 2.0));
        g.setBrush(title_fill);
        g.drawPath(title);
    });

    QFont tag_font(QStringLiteral("DejaVu Sans"));
    tag_font.setPixelSize(19);
    tag_font.setWeight(QFont::Bold);
    tag_font.setLetterSpacing(QFont::AbsoluteSpacing, 7);
    glowing(p, size, 4, 0.8, [&](QPainter& g) {
        g.setFont(tag_font);
        g.setPen(CYAN);
        g.drawText(QPointF(76, 318), QStringLiteral("MULTI USER PLATFORM"));
        QLinearGradient rule(QPointF(76, 0), QPointF(470, 0));
        rule.setColorAt(0, GREEN);
        rule.setColorAt(1, with_alpha(GREEN, 0));
        g.fillRect(QRectF(76, 338, 394, 3), rule);
    });

    QFont line_font(QStringLiteral("DejaVu Sans"));
    line_font.setPixelSize(14);
    p.setFont(line_font);
    p.setPen(with_alpha(WHITE, 150));
    p.drawText(QPointF(76, 372), QStringLiteral("Inventory  ·  Schedules  ·  Dose records"));

    // A soft vignette keeps the corners dark under the rounded window edge.
    QRadialGradient vignette(QPointF(480, 300), 640);
    // The corners are about 566 pixels from the centre, or 0.88 of the radius, so they get an
    // alpha near 121 and not the full 170. Within 384 pixels nothing is darkened.
    vignette.setColorAt(0.6, with_alpha(Qt::black, 0));
    vignette.setColorAt(1, with_alpha(Qt::black, 170));
    p.fillRect(image.rect(), vignette);
    p.end();
    return image.convertToFormat(QImage::Format_RGB32);
}

// The icon: a helix in a rounded neon tile. Small sizes get bolder strokes and fewer rungs.
QImage draw_icon(int px) {
    // The icon is laid out on a 256 unit square, and `s` scales those units to pixels.
    const double s = px / 256.0;
    const QSize size(px, px);
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);

    const QRectF tile(6 * s, 6 * s, 244 * s, 244 * s);
    const double radius = 56 * s;
    QLinearGradient fill(tile.topLeft(), tile.bottomRight());
    fill.setColorAt(0, QColor(0x10, 0x13, 0x2a));
    fill.setColorAt(1, BACKGROUND);
    QLinearGradient edge(tile.topLeft(), tile.bottomRight());
    edge.setColorAt(0, MAGENTA);
    edge.setColorAt(1, CYAN);
    p.setPen(QPen(QBrush(edge), std::max(1.0, 9 * s)));
    p.setBrush(fill);
    // The border straddles this rectangle. Insets of 6 and 4 units minus half of the 9 unit pen
    // leave 5.5 units free, so the border is not clipped.
    p.drawRoundedRect(tile.adjusted(4 * s, 4 * s, -4 * s, -4 * s), radius, radius);

    const bool tiny = px <= 32;
    const double stroke = tiny ? std::max(1.6, 26 * s) : 15 * s;
    const QList<HelixPoint> strand =
        helix(QPointF(128 * s, 44 * s), QPointF(128 * s, 212 * s), 50 * s, tiny ? 1.0 : 1.5, 120, 0.0);
    // The helix has 121 points. A spacing of 30 gives five rungs: with a single turn, two sit
    // where the strands are widest and three where they cross, where they shrink to dots.
    const int rungs = tiny ? 30 : 12;
    // Sizes below 48 are drawn straight onto the tile without a glow. At 48 the scaled radius is
    // 1, which the lower bound raises to 2.
    if (px >= 48) {
        glowing(p, size, std::max(2, int(8 * s)), 0.9, [&](QPainter& g) {
            draw_helix(g, strand, stroke, rungs, false);
            draw_helix(g, strand, stroke, rungs, true);
        });
    } else {
        draw_helix(p, strand, stroke, rungs, false);
        draw_helix(p, strand, stroke, rungs, true);
    }
    p.end();
    return image;
}

// ICO fields are little-endian, so the bytes are swapped where the host needs it before they are
// copied out.
void put16(QByteArray& out, quint16 v) {
    const quint16 le = qToLittleEndian(v);
    out.append(reinterpret_cast<const char*>(&le), 2);
}

void put32(QByteArray& out, quint32 v) {
    const quint32 le = qToLittleEndian(v);
    out.append(reinterpret_cast<const char*>(&le), 4);
}

// One icon image as a 32-bit DIB with its AND mask: read by every ICO reader.
QByteArray dib_entry(const QImage& source) {
    // The icon's pixels are stored with straight alpha. Premultiplied values would darken the soft
    // edges.
    const QImage image = source.convertToFormat(QImage::Format_ARGB32);
    const int w = image.width();
    const int h = image.height();
    // Mask rows hold one bit per pixel, padded to a multiple of four bytes: 48 pixels need 6 bytes
    // and take 8.
    const int mask_stride = ((w + 31) / 32) * 4;
    QByteArray out;
    put32(out, 40);
    put32(out, quint32(w));
    // An icon's DIB header counts the colour rows and the mask rows together, hence twice the
    // height.
    put32(out, quint32(h * 2));
    put16(out, 1);
    put16(out, 32);
    put32(out, 0);
    put32(out, quint32(w * h * 4 + mask_stride * h));
    put32(out, 0);
    put32(out, 0);
    put32(out, 0);
    put32(out, 0);
    // DIB rows run from bottom to top, and the pixels are stored as blue, green, red, alpha.
    for (int y = h - 1; y >= 0; --y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            const QRgb c = line[x];
            out.append(char(qBlue(c)));
            out.append(char(qGreen(c)));
            out.append(char(qRed(c)));
            out.append(char(qAlpha(c)));
        }
    }
    // A set mask bit marks a fully transparent pixel, with the leftmost pixel in the highest bit:
    // x = 10 sets 0x20 in byte 1. Partly transparent pixels stay unmasked and rely on their alpha.
    for (int y = h - 1; y >= 0; --y) {
        QByteArray row(mask_stride, '\0');
        const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            if (qAlpha(line[x]) == 0)
                row[x / 8] = char(row[x / 8] | (0x80 >> (x % 8)));
        }
        out.append(row);
    }
    return out;
}

// The directory comes before the pixels but states their sizes, so the entries are built first.
QByteArray ico_file(const QList<QImage>& images) {
    QList<QByteArray> entries;
    for (const QImage& image : images)
        entries.append(dib_entry(image));
    QByteArray out;
    put16(out, 0);
    put16(out, 1);
    put16(out, quint16(images.size()));
    // The data starts after the 6 byte header and one 16 byte record per image: for seven images,
    // at byte 118. The entries must be appended in directory order for these offsets to hold.
    quint32 offset = 6 + 16 * quint32(images.size());
    for (int i = 0; i < images.size(); ++i) {
        const int px = images.at(i).width();
        // Width and height have one byte each, and the format writes 256 as 0.
        out.append(char(px >= 256 ? 0 : px));
        out.append(char(px >= 256 ? 0 : px));
        out.append(char(0));
        out.append(char(0));
        put16(out, 1);
        put16(out, 32);
        put32(out, quint32(entries.at(i).size()));
        put32(out, offset);
        offset += quint32(entries.at(i).size());
    }
    for (const QByteArray& entry : entries)
        out.append(entry);
    return out;
}

} // namespace

int main(int argc, char* argv[]) {
    // Must be set before the application object is created, since that is when Qt picks its
    // platform plugin. The run then needs no display, yet text can still be drawn.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("assets");
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "cannot create %s\n", qPrintable(folder));
        return 1;
    }
    const QString splash_path = QDir(folder).filePath(QStringLiteral("splash_screen.png"));
    if (!draw_splash().save(splash_path, "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(splash_path));
        return 1;
    }
    QList<QImage> icons;
    for (const int px : {16, 24, 32, 48, 64, 128, 256})
        icons.append(draw_icon(px));
    const QString icon_path = QDir(folder).filePath(QStringLiteral("tvx_icon.ico"));
    QFile icon(icon_path);
    if (!icon.open(QIODevice::WriteOnly) || icon.write(ico_file(icons)) < 0) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(icon_path));
        return 1;
    }
    // The desktop menus of Linux take plain PNG files at the usual sizes.
    const QString icons_folder = QDir(folder).filePath(QStringLiteral("icons"));
    // The result is not checked here: if the folder is missing, the first save below fails and
    // reports its path.
    QDir().mkpath(icons_folder);
    for (const int px : {48, 128, 256}) {
        const QString path = QDir(icons_folder).filePath(QStringLiteral("tressvane_%1.png").arg(px));
        if (!draw_icon(px).save(path, "PNG")) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    std::printf("wrote %s, %s and %s\n", qPrintable(splash_path), qPrintable(icon_path), qPrintable(icons_folder));
    return 0;
}
