#pragma once

#include <QFont>
#include <QString>
#include <Qt>

#include <memory>
#include <vector>

class QBrush;
class QPainter;
class QPaintDevice;
class QPointF;
class QRect;
class QTextLayout;

namespace ui {

// A line of text shaped once and kept, to be measured and painted again and
// again: colour emoji decode their bitmaps every time text holding them is
// shaped (Qt 6.4 keeps no metrics for colour glyphs). The runs of the font's
// own face and of its fallbacks are laid out apart, as Qt itself shapes them,
// each run kept on its own (so an emoji met in many texts is shaped once),
// then set side by side as QTextLayout sets them in one line.
class KeptLine {
public:
    // Null when QTextLayout would break the text.
    static std::shared_ptr<const KeptLine> make(const QString& text, const QFont& font, const QPaintDevice* device);

    qreal natural_width() const { return m_natural_width; }
    qreal advance() const { return m_advance; }
    qreal height() const { return m_ascent + m_descent; }
    const QFont& font() const { return m_font; }

    // Draws the line with its top left at `at`, in the painter's pen.
    void draw(QPainter& painter, const QPointF& at) const;

private:
    struct Run {
        std::shared_ptr<const QTextLayout> layout;
        qreal x = 0;
    };
    std::vector<Run> m_runs;
    QFont m_font;
    qreal m_natural_width = 0;
    qreal m_advance = 0;
    qreal m_ascent = 0;
    qreal m_descent = 0;
};

// `text` kept as one unbroken line in `font` at the device's resolution, or
// nothing when QTextLayout breaks it.
std::shared_ptr<const KeptLine> kept_line(const QString& text, const QFont& font, const QPaintDevice* device);

// Whether the text holds a line break or a tab, which QTextLayout lays out
// apart from the rest.
bool breaks_lines(const QString& text);
// One line as it stands: no line breaks or tabs, no spaces at the ends to
// align by (QPainter counts those its own way).
bool plain_line(const QString& text);

// Draws a kept line as QPainter::drawText() places a text it does not break
// in `area` (alignment visual, left to right).
void draw_kept_line(QPainter& painter, const KeptLine& line, const QRect& area, Qt::Alignment align,
                    const QBrush& brush);

// Text as QStyle::drawItemText() draws it when enabled, for the common case
// of one line that fits `rect`, from the kept line (the one the text was
// measured by, where it was); false, drawing nothing, for any other text,
// which the caller draws the usual way.
bool draw_item_text_kept(QPainter& painter, const QRect& rect, int flags, const QString& text, const QBrush& brush);

} // namespace ui
