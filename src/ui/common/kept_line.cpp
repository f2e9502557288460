#include "ui/common/kept_line.h"

#include <QCache>
#include <QHash>
#include <QPainter>
#include <QRawFont>
#include <QStyle>
#include <QTextLayout>

#include <algorithm>
#include <utility>

namespace ui {

namespace {

// Wider than any line is laid out.
constexpr int UNBOUNDED = 0x01000000;

// Lines shaped lately, by text, font and the device's resolution. Each line
// keeps its own share, so a line dropped from here stays drawable.
struct ShapedKey {
    QString text;
    QFont font;
    int dpi_x = 0;
    int dpi_y = 0;
    bool operator==(const ShapedKey&) const = default;
};

size_t qHash(const ShapedKey& key, size_t seed = 0) {
    return qHashMulti(seed, key.text, key.font, key.dpi_x, key.dpi_y);
}

constexpr int SHAPED_LINES_KEPT = 512;

// One piece of a kept line, laid out unbroken at the origin (nothing when
// QTextLayout breaks it), kept by text, font and resolution.
std::shared_ptr<const QTextLayout> shaped_piece(const QString& text, const QFont& font, const QPaintDevice* device) {
    // The least lately drawn go first, one at a time: a long list scrolled
    // through meets new texts on every card, and dropping them all at once
    // would cost one frame the lot.
    static QCache<ShapedKey, std::shared_ptr<const QTextLayout>> kept(SHAPED_LINES_KEPT);
    ShapedKey key{text, font, device ? device->logicalDpiX() : 0, device ? device->logicalDpiY() : 0};
    if (const std::shared_ptr<const QTextLayout>* found = kept.object(key))
        return *found;
    auto layout = std::make_shared<QTextLayout>(text, font, const_cast<QPaintDevice*>(device));
    QTextOption option;
    option.setTextDirection(Qt::LeftToRight);
    layout->setTextOption(option);
    layout->setCacheEnabled(true);
    layout->beginLayout();
    QTextLine line = layout->createLine();
    bool one_line = line.isValid();
    if (one_line) {
        line.setLineWidth(UNBOUNDED);
        line.setPosition(QPointF(0, 0));
        one_line = !layout->createLine().isValid();
    }
    layout->endLayout();
    std::shared_ptr<const QTextLayout> shaped;
    if (one_line)
        shaped = std::move(layout);
    kept.insert(key, new std::shared_ptr<const QTextLayout>(shaped));
    return shaped;
}

// Whether the font's own face (not a fallback) has the character: what
// QFontEngineMulti asks first for each character, the primary face by the
// one font it names. Kept per font.
bool own_face_has(const QFont& font, char32_t ucs4) {
    static QHash<QFont, QRawFont> faces;
    auto face = faces.constFind(font);
    if (face == faces.cend()) {
        if (faces.size() > 64)
            faces.clear();
        face = faces.insert(font, QRawFont::fromFont(font));
    }
    return face->supportsCharacter(uint(ucs4));
}

// Where a text changes between the font's own face and a fallback (colour
// emoji, mostly): Qt shapes each such run on its own, so runs laid out apart
// and set side by side are the line laid out whole. A joiner after a
// fallback character stays with it, as Qt keeps it. Empty when the text
// needs no fallback, has right-to-left text, or a run other than the last
// ends in a space (the run's own layout would not count it).
QList<qsizetype> fallback_breaks(const QString& text, const QFont& font) {
    QList<qsizetype> breaks;
    int previous = -1; // 1: own face, 0: fallback
    bool any_fallback = false;
    for (qsizetype i = 0; i < text.size();) {
        const QChar c = text.at(i);
        char32_t ucs4 = c.unicode();
        qsizetype length = 1;
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            ucs4 = QChar::surrogateToUcs4(c, text.at(i + 1));
            length = 2;
        }
        if (QChar::direction(ucs4) == QChar::DirR || QChar::direction(ucs4) == QChar::DirAL)
            return {};
        const bool joiner = ucs4 == 0x200d || ucs4 == 0x200c;
        const int face = joiner && previous == 0 ? 0 : (own_face_has(font, ucs4) ? 1 : 0);
        any_fallback = any_fallback || face == 0;
        if (previous >= 0 && face != previous) {
            if (text.at(i - 1).isSpace())
                return {};
            breaks << i;
        }
        previous = face;
        i += length;
    }
    return any_fallback ? breaks : QList<qsizetype>();
}

} // namespace

std::shared_ptr<const KeptLine> KeptLine::make(const QString& text, const QFont& font, const QPaintDevice* device) {
    auto line = std::make_shared<KeptLine>();
    line->m_font = font;
    QList<qsizetype> breaks = fallback_breaks(text, font);
    breaks << text.size();
    qsizetype start = 0;
    qreal x = 0;
    for (const qsizetype end : std::as_const(breaks)) {
        std::shared_ptr<const QTextLayout> piece = shaped_piece(text.mid(start, end - start), font, device);
        if (!piece)
            return nullptr;
        const QTextLine one = piece->lineAt(0);
        line->m_ascent = std::max(line->m_ascent, one.ascent());
        line->m_descent = std::max(line->m_descent, one.descent());
        // Only the last run's trailing spaces and overhang count as the
        // line's own; the runs before it end where the next begins.
        line->m_natural_width = x + one.naturalTextWidth();
        line->m_advance = x + one.horizontalAdvance();
        line->m_runs.push_back({std::move(piece), x});
        x += one.horizontalAdvance();
        start = end;
    }
    return line;
}

void KeptLine::draw(QPainter& painter, const QPointF& at) const {
    for (const Run& run : m_runs) {
        const QTextLine one = run.layout->lineAt(0);
        one.draw(&painter, QPointF(at.x() + run.x, at.y() + m_ascent - one.ascent()));
    }
}

bool breaks_lines(const QString& text) {
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) {
        return c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QLatin1Char('\t') ||
               c == QChar::LineSeparator || c == QChar(ushort(0x9c));
    });
}

bool plain_line(const QString& text) {
    return !text.isEmpty() && !text.front().isSpace() && !text.back().isSpace() && !breaks_lines(text);
}

void draw_kept_line(QPainter& painter, const KeptLine& line, const QRect& area, Qt::Alignment align,
                    const QBrush& brush) {
    qreal x = area.x();
    if (align & Qt::AlignRight)
        x += area.width() - line.advance();
    else if (align & Qt::AlignHCenter)
        x += (area.width() - line.advance()) / 2;
    qreal y = area.y();
    if (align & Qt::AlignBottom)
        y += area.height() - line.height();
    else if (align & Qt::AlignVCenter)
        y += (area.height() - line.height()) / 2;
    painter.save();
    painter.setFont(line.font());
    painter.setPen(QPen(brush, painter.pen().widthF()));
    line.draw(painter, QPointF(x, y));
    painter.restore();
}

std::shared_ptr<const KeptLine> kept_line(const QString& text, const QFont& font, const QPaintDevice* device) {
    static QCache<ShapedKey, std::shared_ptr<const KeptLine>> kept(SHAPED_LINES_KEPT);
    ShapedKey key{text, font, device ? device->logicalDpiX() : 0, device ? device->logicalDpiY() : 0};
    if (const std::shared_ptr<const KeptLine>* found = kept.object(key))
        return *found;
    std::shared_ptr<const KeptLine> line = KeptLine::make(text, font, device);
    kept.insert(key, new std::shared_ptr<const KeptLine>(line));
    return line;
}

bool draw_item_text_kept(QPainter& painter, const QRect& rect, int flags, const QString& text, const QBrush& brush) {
    // What QPainter::drawText() does beyond placing one line (mnemonics,
    // justification, tabs, a direction of its own) is left to it.
    constexpr int OWN_WAYS = Qt::TextJustificationForced | Qt::AlignJustify | Qt::TextForceLeftToRight |
                             Qt::TextForceRightToLeft | Qt::TextLongestVariant;
    if (text.isEmpty() || (flags & OWN_WAYS) || painter.layoutDirection() == Qt::RightToLeft || text.isRightToLeft() ||
        !plain_line(text) ||
        ((flags & (Qt::TextShowMnemonic | Qt::TextHideMnemonic)) && text.contains(QLatin1Char('&'))))
        return false;
    const std::shared_ptr<const KeptLine> line = kept_line(text, painter.font(), painter.device());
    // A text larger than the rectangle is broken or clipped by QPainter.
    if (!line || line->natural_width() > rect.width() || line->height() > rect.height())
        return false;
    Qt::Alignment align = Qt::Alignment(flags & (Qt::AlignHorizontal_Mask | Qt::AlignVertical_Mask));
    if (!(align & Qt::AlignHorizontal_Mask))
        align |= Qt::AlignLeft;
    draw_kept_line(painter, *line, rect, QStyle::visualAlignment(Qt::LeftToRight, align), brush);
    return true;
}

} // namespace ui
