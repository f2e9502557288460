// Draws the small marks the application style sheet shows and cannot draw by
// itself: the tick of a ticked check box and the arrows of spin boxes, date
// fields and drop-down lists. The build runs it (the marks are not committed),
// so they always have the colours of the palette in src/styles.h:
//     tvx_draw_theme_marks <folder>
// writes <name>.png and <name>@2x.png for every mark into the folder, which
// the build compiles in as the resources :/theme/<name>.png.

#include "styles.h"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QPolygonF>

#include <cstdio>
#include <functional>

namespace {

// Draws in a 1 × 1 unit square scaled to the picture.
using Shape = std::function<void(QPainter&)>;

QImage drawn(int width, int height, int scale, const Shape& shape) {
    QImage image(width * scale, height * scale, QImage::Format_ARGB32_Premultiplied);
    image.fill(0);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(width * scale, height * scale);
    shape(painter);
    painter.end();
    return image;
}

// A tick from the left middle down to the lower third and up to the top right.
Shape tick(palette::Colour colour) {
    return [colour](QPainter& painter) {
        QPen pen(colour.color(), 0.17);
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
        painter.setPen(pen);
        QPainterPath path;
        path.moveTo(0.12, 0.52);
        path.lineTo(0.40, 0.80);
        path.lineTo(0.88, 0.20);
        painter.drawPath(path);
    };
}

// A filled triangle pointing up or down.
Shape arrow(palette::Colour colour, bool up) {
    return [colour, up](QPainter& painter) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour.color());
        QPolygonF shape;
        if (up)
            shape << QPointF(0, 1) << QPointF(1, 1) << QPointF(0.5, 0);
        else
            shape << QPointF(0, 0) << QPointF(1, 0) << QPointF(0.5, 1);
        painter.drawPolygon(shape);
    };
}

struct Mark {
    const char* name;
    int width;
    int height;
    Shape shape;
};

} // namespace

int main(int argc, char* argv[]) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    if (!QDir().mkpath(folder.path())) {
        std::fprintf(stderr, "cannot make %s\n", argv[1]);
        return 1;
    }
    const Mark marks[] = {
        // Dark on the cyan of a ticked box; grey-blue on a ticked box that is disabled.
        {"check", 12, 12, tick(palette::named("background"))},
        {"check_disabled", 12, 12, tick(palette::named("accent_disabled_text"))},
        {"arrow_up", 10, 6, arrow(palette::named("muted"), true)},
        {"arrow_down", 10, 6, arrow(palette::named("muted"), false)},
        {"arrow_up_disabled", 10, 6, arrow(palette::named("disabled"), true)},
        {"arrow_down_disabled", 10, 6, arrow(palette::named("disabled"), false)},
    };
    for (const Mark& mark : marks) {
        for (int scale : {1, 2}) {
            const QString name = QString::fromLatin1(mark.name) + (scale == 1 ? QString() : QStringLiteral("@2x"));
            const QString path = folder.filePath(name + QStringLiteral(".png"));
            if (!drawn(mark.width, mark.height, scale, mark.shape).save(path, "PNG")) {
                std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
                return 1;
            }
        }
    }
    return 0;
}
