#include "ui/common/text_measure.h"

#include "ui/common/kept_line.h"

#include <QCache>
#include <QDialogButtonBox>
#include <QEvent>
#include <QHash>
#include <QPainter>
#include <QPaintEvent>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTextLayout>

#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace ui {

// --- Measuring through a cache ----------------------------------------------------

namespace {

// Everything a measured size depends on besides the widget's own numbers.
struct MeasureKey {
    char what = 0;
    QFont font;
    QString text;
    std::array<int, 1 + std::tuple_size_v<TextLabel::SizeNumbers>> numbers{};

    bool operator==(const MeasureKey& other) const {
        return what == other.what && numbers == other.numbers && text == other.text && font == other.font;
    }
};

size_t qHash(const MeasureKey& key, size_t seed = 0) {
    size_t h = qHashMulti(seed, key.what, key.text, key.font);
    for (const int number : key.numbers)
        h = qHashMulti(h, number);
    return h;
}

struct MeasureCache {
    QHash<MeasureKey, QSize> sizes;
    int hits = 0;
    int misses = 0;
};

MeasureCache& measure_cache() {
    static MeasureCache cache;
    return cache;
}

// A household's texts in a few widths each; past that the cache starts over.
constexpr qsizetype MEASURE_CACHE_LIMIT = 40000;

template <typename Measure> QSize cached_size(const MeasureKey& key, Measure measure) {
    MeasureCache& cache = measure_cache();
    const auto found = cache.sizes.constFind(key);
    if (found != cache.sizes.constEnd()) {
        ++cache.hits;
        return *found;
    }
    ++cache.misses;
    const QSize size = measure();
    if (cache.sizes.size() >= MEASURE_CACHE_LIMIT)
        cache.sizes.clear();
    cache.sizes.insert(key, size);
    return size;
}

MeasureKey text_key(char what, const QWidget* widget, int flags, const QString& text) {
    MeasureKey key{what, widget->font(), text, {}};
    key.numbers[0] = flags;
    key.numbers[1] = widget->logicalDpiY();
    return key;
}

// --- Text measured once per font ----------------------------------------------
//
// Laid out on one unbounded line per paragraph a text gives its natural size;
// any wrapping width wider than that breaks no line, so the answer is the same
// and needs no new layout. Only narrower widths are measured again.

// The line width QPainter gives text it does not wrap.
constexpr int UNBOUNDED = 0x01000000;

// QFontMetrics::boundingRect(rect, flags, text) for the widget's font.
QRect text_bounds(const QWidget* widget, const QRect& rect, int flags, const QString& text) {
    return widget->fontMetrics().boundingRect(rect, flags, text);
}

// A text shaped once in a font and broken into lines again for each width
// asked. Shaping is what costs (colour emoji decode their bitmaps every
// time); breaking lines reuses the glyphs. A layout cleared of its lines keeps
// its shaped glyphs, so the layout stays open between widths.
class ShapedText {
public:
    ShapedText(QString text, const QFont& font, bool single_line, bool anywhere) {
        for (QChar& c : text) {
            if (c == QLatin1Char('\n'))
                c = single_line ? QChar(QLatin1Char(' ')) : QChar(QChar::LineSeparator);
        }
        m_layout.setText(text);
        m_layout.setFont(font);
        QTextOption option;
        option.setTextDirection(Qt::LeftToRight);
        option.setAlignment(Qt::AlignLeft);
        option.setWrapMode(anywhere ? QTextOption::WrapAnywhere : QTextOption::WordWrap);
        m_layout.setTextOption(option);
        m_layout.setCacheEnabled(true);
        m_leading = QFontMetricsF(font).leading();
        m_layout.beginLayout();
    }
    ShapedText(const ShapedText&) = delete;
    ShapedText& operator=(const ShapedText&) = delete;

    // QFontMetrics::boundingRect()'s size for a left- and top-aligned text in
    // lines of this width: lines on whole pixels, the font's leading between
    // them, as wide as the widest line.
    QSize size(qreal line_width) {
        m_layout.clearLayout();
        qreal height = -m_leading;
        qreal width = 0;
        for (QTextLine line = m_layout.createLine(); line.isValid(); line = m_layout.createLine()) {
            line.setLineWidth(line_width);
            height = qCeil(height + m_leading);
            height += line.ascent() + line.descent();
            width = qMax(width, line.naturalTextWidth());
        }
        return QRectF(0, 0, width, height).toAlignedRect().size();
    }

    // Draws the text as QPainter::drawText() draws it in `area` with
    // `alignment`, broken into lines of the area's width: lines on whole
    // pixels as size() measures them, each aligned on its own, clipped to the
    // area when they overflow it.
    void draw(QPainter& painter, const QRect& area, Qt::Alignment alignment, const QBrush& brush) {
        m_layout.clearLayout();
        qreal height = -m_leading;
        qreal width = 0;
        for (QTextLine line = m_layout.createLine(); line.isValid(); line = m_layout.createLine()) {
            line.setLineWidth(qMax(0, area.width()));
            height = qCeil(height + m_leading);
            line.setPosition(QPointF(0, height));
            height += line.ascent() + line.descent();
            width = qMax(width, line.naturalTextWidth());
            // QPainter lays out no further than the first line reaching the
            // bottom, and aligns what it laid out.
            if (height >= area.height())
                break;
        }
        qreal y = area.y();
        if (alignment & Qt::AlignBottom)
            y += area.height() - height;
        else if (alignment & Qt::AlignVCenter)
            y += (area.height() - height) / 2;
        qreal left = area.x();
        if (alignment & Qt::AlignRight)
            left += area.width() - width;
        else if (alignment & Qt::AlignHCenter)
            left += (area.width() - width) / 2;
        painter.save();
        if (!QRectF(area).contains(QRectF(left, y, width, height)))
            painter.setClipRect(area, Qt::IntersectClip);
        painter.setFont(m_layout.font());
        painter.setPen(QPen(brush, painter.pen().widthF()));
        for (int i = 0; i < m_layout.lineCount(); ++i) {
            const QTextLine line = m_layout.lineAt(i);
            qreal x = area.x();
            if (alignment & Qt::AlignRight)
                x += area.width() - line.horizontalAdvance();
            else if (alignment & Qt::AlignHCenter)
                x += (area.width() - line.horizontalAdvance()) / 2;
            line.draw(&painter, QPointF(x, y));
        }
        painter.restore();
    }

    // Texts measured this way: what QFontMetrics lays out as it stands (no
    // tabs, mnemonics, length variants or justification).
    static bool handles(int flags, const QString& text) {
        if (text.isEmpty() || (flags & (Qt::TextShowMnemonic | Qt::TextHideMnemonic | Qt::TextExpandTabs |
                                        Qt::TextJustificationForced | Qt::AlignJustify | Qt::TextForceRightToLeft)))
            return false;
        for (const QChar c : text) {
            if (c == QLatin1Char('\t') || c == QLatin1Char('\r') || c == QChar(0x9c))
                return false;
        }
        return true;
    }

private:
    QTextLayout m_layout;
    qreal m_leading = 0;
};

// The texts shaped lately: a layout pass asks about the same text at a few
// widths within moments, then seldom again.
constexpr int SHAPED_TEXTS_KEPT = 256;

QCache<MeasureKey, ShapedText>& shaped_texts() {
    static QCache<MeasureKey, ShapedText> cache(SHAPED_TEXTS_KEPT);
    return cache;
}

MeasureKey shaped_text_key(const QWidget* widget, int flags, const QString& text) {
    MeasureKey key{'l', widget->font(), text, {}};
    key.numbers[0] = ((flags & Qt::TextSingleLine) ? 1 : 0) | ((flags & Qt::TextWrapAnywhere) ? 2 : 0);
    key.numbers[1] = widget->logicalDpiY();
    return key;
}

// The text as shaped_text() keeps it, when it is kept.
ShapedText* kept_shaped_text(const QWidget* widget, int flags, const QString& text) {
    return shaped_texts().object(shaped_text_key(widget, flags, text));
}

// The text shaped once in the widget's font, for the flags' wrapping.
ShapedText& shaped_text(const QWidget* widget, int flags, const QString& text) {
    const MeasureKey key = shaped_text_key(widget, flags, text);
    QCache<MeasureKey, ShapedText>& cache = shaped_texts();
    ShapedText* shaped = cache.object(key);
    if (!shaped) {
        shaped = new ShapedText(text, widget->font(), flags & Qt::TextSingleLine, flags & Qt::TextWrapAnywhere);
        cache.insert(key, shaped);
    }
    return *shaped;
}

// boundingRect(QRect(0, 0, width, 2000), flags, text).size() for the widget's
// font, from the text shaped once.
QSize shaped_size(const QWidget* widget, int width, int flags, const QString& text) {
    if (!ShapedText::handles(flags, text))
        return text_bounds(widget, QRect(0, 0, width, 2000), flags, text).size();
    const bool wraps = flags & (Qt::TextWordWrap | Qt::TextWrapAnywhere);
    // A text that does not wrap is the line its painting draws from
    // (draw_kept_text, draw_item_text_kept), its emoji shaped once for every
    // text holding them. One that wraps is shaped whole for its lines, which
    // its painting draws from.
    if (!wraps && !breaks_lines(text)) {
        if (const std::shared_ptr<const KeptLine> line = kept_line(text, widget->font(), widget))
            return QRectF(0, 0, line->natural_width(), line->height()).toAlignedRect().size();
    }
    return shaped_text(widget, flags, text).size(wraps ? qMax(0, width) : UNBOUNDED);
}

QSize text_size_for_width(const QWidget* widget, int width, int flags, const QString& text) {
    // Centring moves the rectangle by half pixels, and forced justification
    // stretches every line to the width: measured as asked.
    if (flags & (Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextJustificationForced))
        return text_bounds(widget, QRect(0, 0, width, 2000), flags, text).size();
    const QSize natural =
        cached_size(text_key('n', widget, flags, text), [&] { return shaped_size(widget, UNBOUNDED, flags, text); });
    const bool wraps = flags & (Qt::TextWordWrap | Qt::TextWrapAnywhere);
    if (!wraps || width > natural.width())
        return natural;
    MeasureKey key = text_key('w', widget, flags, text);
    key.numbers[2] = width;
    return cached_size(key, [&] { return shaped_size(widget, width, flags, text); });
}

// What QLabel works out for a plain-text label at `width` (-1: the width it
// would like), with each text measured once.
QSize label_size_for_width(const QLabel* label, int width, const QString& text) {
    if (label->minimumWidth() > 0)
        width = qMax(width, label->minimumWidth());
    const QMargins margins = label->contentsMargins();
    const QSize contents_margin(margins.left() + margins.right(), margins.top() + margins.bottom());
    int h_extra = 2 * label->margin();
    int v_extra = h_extra;
    const QFontMetrics metrics = label->fontMetrics();
    int align = int(QStyle::visualAlignment(Qt::LeftToRight, label->alignment()));
    if (label->wordWrap())
        align |= Qt::TextWordWrap;
    int indent = label->indent();
    if (indent < 0 && label->frameWidth())
        indent = metrics.horizontalAdvance(QLatin1Char('x')) - label->margin() * 2;
    if (indent > 0) {
        if ((align & Qt::AlignLeft) || (align & Qt::AlignRight))
            h_extra += indent;
        if ((align & Qt::AlignTop) || (align & Qt::AlignBottom))
            v_extra += indent;
    }
    // Centring is left out: all that is wanted is the size.
    const int flags = align & ~(Qt::AlignVCenter | Qt::AlignHCenter);
    const bool try_width = width < 0 && (align & Qt::TextWordWrap);
    if (try_width)
        width = qMin(metrics.averageCharWidth() * 80, label->maximumSize().width());
    else if (width < 0)
        width = 2000;
    width -= h_extra + contents_margin.width();
    QSize bounds = text_size_for_width(label, width, flags, text);
    if (try_width && bounds.height() < 4 * metrics.lineSpacing() && bounds.width() > width / 2)
        bounds = text_size_for_width(label, width / 2, flags, text);
    if (try_width && bounds.height() < 2 * metrics.lineSpacing() && bounds.width() > width / 4)
        bounds = text_size_for_width(label, width / 4, flags, text);
    const QSize contents(bounds.width() + h_extra, bounds.height() + v_extra);
    return (contents + contents_margin).expandedTo(label->minimumSize());
}

} // namespace

QSize cached_text_size(const QWidget* widget, int flags, const QString& text) {
    return cached_size(text_key('t', widget, flags, text),
                       [&] { return text_size_for_width(widget, 0, flags | Qt::TextLongestVariant, text); });
}

int cached_text_advance(const QWidget* widget, const QString& text) {
    return cached_size(text_key('a', widget, 0, text),
                       [&] { return QSize(widget->fontMetrics().horizontalAdvance(text), 0); })
        .width();
}

// --- TextLabel ------------------------------------------------------------------

namespace {

MeasureKey label_key(char what, const TextLabel* label, int width, const QString& text) {
    MeasureKey key{what, label->font(), text, {}};
    key.numbers[0] = width;
    const TextLabel::SizeNumbers numbers = label->size_numbers();
    std::copy(numbers.begin(), numbers.end(), key.numbers.begin() + 1);
    return key;
}

// Before polishing, the style sheet's font and padding are not applied yet;
// a label showing a picture or a film measures that instead of text.
bool measured_by_text(const QLabel* label) {
    return label->testAttribute(Qt::WA_WState_Polished) && label->pixmap().isNull() && !label->movie();
}

// Plain text QLabel lays out itself, without a text document: no rich text,
// no selectable text, no mnemonic for a buddy (and an empty label is left to it).
bool plain_text_label(const QLabel* label, const QString& text) {
    if (text.isEmpty() || label->textFormat() == Qt::RichText ||
        (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text)))
        return false;
    if (label->textInteractionFlags() & (Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard))
        return false;
    if (label->buddy() && text.contains(QLatin1Char('&')))
        return false;
    // QLabel expands tabs its own way.
    if (text.contains(QLatin1Char('\t')))
        return false;
    return label->layoutDirection() == Qt::LeftToRight;
}

} // namespace

TextLabel::TextLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {}

int TextLabel::cache_hits() {
    return measure_cache().hits;
}

int TextLabel::cache_misses() {
    return measure_cache().misses;
}

TextLabel::SizeNumbers TextLabel::size_numbers() const {
    const QMargins m = contentsMargins();
    return {static_cast<int>(alignment()),
            static_cast<int>(textFormat()),
            wordWrap() ? 1 : 0,
            margin(),
            indent(),
            frameWidth(),
            m.left(),
            m.top(),
            m.right(),
            m.bottom(),
            maximumWidth(),
            static_cast<int>(textInteractionFlags()),
            minimumWidth(),
            minimumHeight(),
            logicalDpiY(),
            static_cast<int>(layoutDirection())};
}

void TextLabel::check_memo() const {
    State now{text(), true, size_numbers()};
    if (now == m_state)
        return;
    m_state = std::move(now);
    m_memo_hint = QSize();
    m_memo_minimum = QSize();
    m_memo_heights.fill({-1, -1});
}

bool draw_kept_text(const QPaintDevice* device, const std::function<QPainter&()>& begin, const QWidget* measured_by,
                    const QRect& area, Qt::Alignment alignment, bool wraps, const QString& text, const QBrush& brush) {
    if (text.isEmpty() || text.isRightToLeft())
        return false;
    const Qt::Alignment align = QStyle::visualAlignment(Qt::LeftToRight, alignment);
    const QFont& font = measured_by->font();
    const int flags = int(align) | Qt::TextWordWrap;
    const bool measured_dpi = device->logicalDpiY() == measured_by->logicalDpiY();
    // A wrapping text measured lately: drawn from the layout it was measured by.
    if (wraps && measured_dpi && ShapedText::handles(flags, text)) {
        if (ShapedText* lines = kept_shaped_text(measured_by, flags, text)) {
            lines->draw(begin(), area, align, brush);
            return true;
        }
    }
    // One line as it stands, kept per device resolution: the common case, on every card.
    const bool one_line = plain_line(text);
    if (one_line) {
        const std::shared_ptr<const KeptLine> line = kept_line(text, font, device);
        if (line && (!wraps || line->natural_width() <= area.width())) {
            draw_kept_line(begin(), *line, area, align, brush);
            return true;
        }
    }
    // Broken into lines: the text the label was measured by, laid out again
    // at the area's width.
    if (!wraps || !ShapedText::handles(flags, text) || !measured_dpi)
        return false;
    ShapedText& lines = shaped_text(measured_by, flags, text);
    lines.draw(begin(), area, align, brush);
    return true;
}

bool changes_text_measure(const QEvent* event) {
    switch (event->type()) {
    case QEvent::FontChange:
    case QEvent::StyleChange:
    case QEvent::PolishRequest:
    case QEvent::Polish:
    case QEvent::LayoutDirectionChange:
    case QEvent::ScreenChangeInternal:
        return true;
    default:
        return false;
    }
}

void TextLabel::changeEvent(QEvent* event) {
    // A label's margins count too.
    if (changes_text_measure(event) || event->type() == QEvent::ContentsRectChange)
        m_state = State();
    QLabel::changeEvent(event);
}

// The label's sizes were it showing `text`: measured here when it is plain
// text, by QLabel otherwise (then `text` is the label's own).
void TextLabel::paintEvent(QPaintEvent* event) {
    // As QLabel paints a plain text of its own: the frame, then the text in
    // the contents less the margin, in the colours of the label's state.
    const bool own_text =
        isEnabled() && pixmap().isNull() && picture().isNull() && !movie() && !text().contains(QLatin1Char('&')) &&
        !(textInteractionFlags() & (Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard)) &&
        (indent() == 0 || (indent() < 0 && frameWidth() == 0)) &&
        (textFormat() == Qt::PlainText || (textFormat() == Qt::AutoText && !Qt::mightBeRichText(text())));
    if (own_text) {
        std::optional<QPainter> painter;
        const auto begin = [&]() -> QPainter& {
            painter.emplace(this);
            drawFrame(&*painter);
            return *painter;
        };
        const QRect area = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
        QPalette colours = palette();
        colours.setCurrentColorGroup(isActiveWindow() ? QPalette::Active : QPalette::Inactive);
        if (draw_kept_text(this, begin, this, area, alignment(), wordWrap(), text(), colours.brush(foregroundRole())))
            return;
    }
    QLabel::paintEvent(event);
}

QSize TextLabel::measured_hint(const QString& text) const {
    return cached_size(label_key('s', this, -1, text), [&] {
        return plain_text_label(this, text) ? label_size_for_width(this, -1, text) : QLabel::sizeHint();
    });
}

QSize TextLabel::measured_minimum(const QString& text) const {
    return cached_size(label_key('m', this, -1, text), [&] {
        if (!plain_text_label(this, text))
            return QLabel::minimumSizeHint();
        // As QLabel: one line's height, the widest word's width, never taller than it would like.
        const QSize wanted = label_size_for_width(this, -1, text);
        QSize least(label_size_for_width(this, 0, text).width(),
                    label_size_for_width(this, QWIDGETSIZE_MAX, text).height());
        if (wanted.height() < least.height())
            least.setHeight(wanted.height());
        return least;
    });
}

int TextLabel::measured_height(const QString& text, int width) const {
    return cached_size(label_key('h', this, width, text),
                       [&] {
                           return QSize(0, plain_text_label(this, text)
                                               ? label_size_for_width(this, width, text).height()
                                               : QLabel::heightForWidth(width));
                       })
        .height();
}

bool TextLabel::measures_plain(const QString& text) const {
    return measured_by_text(this) && plain_text_label(this, text);
}

std::optional<QSize> TextLabel::hint_with(const QString& text) const {
    return measures_plain(text) ? std::optional(measured_hint(text)) : std::nullopt;
}

std::optional<QSize> TextLabel::minimum_hint_with(const QString& text) const {
    return measures_plain(text) ? std::optional(measured_minimum(text)) : std::nullopt;
}

std::optional<int> TextLabel::height_with(const QString& text, int width) const {
    return measures_plain(text) ? std::optional(measured_height(text, width)) : std::nullopt;
}

QSize TextLabel::sizeHint() const {
    check_memo();
    if (m_memo_hint.isValid())
        return m_memo_hint;
    if (!measured_by_text(this))
        return QLabel::sizeHint();
    return m_memo_hint = measured_hint(text());
}

QSize TextLabel::minimumSizeHint() const {
    check_memo();
    if (m_memo_minimum.isValid())
        return m_memo_minimum;
    if (!measured_by_text(this))
        return QLabel::minimumSizeHint();
    return m_memo_minimum = measured_minimum(text());
}

int TextLabel::heightForWidth(int width) const {
    check_memo();
    for (const auto& [asked, height] : m_memo_heights) {
        if (asked == width && height >= 0)
            return height;
    }
    if (!measured_by_text(this))
        return QLabel::heightForWidth(width);
    const int height = measured_height(text(), width);
    m_memo_heights[m_memo_next] = {width, height};
    m_memo_next = (m_memo_next + 1) % static_cast<int>(m_memo_heights.size());
    return height;
}

// --- TextButton -----------------------------------------------------------------

TextButton::TextButton(const QString& text, QWidget* parent) : QPushButton(text, parent) {}

QSize TextButton::sizeHint() const {
    // What QPushButton::sizeHint() works out, with the text measured through the cache.
    if (!icon().isNull() || menu() || qobject_cast<const QDialogButtonBox*>(parentWidget()))
        return QPushButton::sizeHint();
    const QString shown = text();
    if (m_hint.isValid() && m_hint_text == shown && m_hint_default == autoDefault())
        return m_hint;
    ensurePolished();
    QStyleOptionButton option;
    initStyleOption(&option);
    const QSize text_size =
        cached_text_size(this, Qt::TextShowMnemonic, shown.isEmpty() ? QStringLiteral("XXXX") : shown);
    option.rect.setSize(text_size);
    m_hint = style()->sizeFromContents(QStyle::CT_PushButton, &option, text_size, this);
    m_hint_text = shown;
    m_hint_default = autoDefault();
    return m_hint;
}

QSize TextButton::minimumSizeHint() const {
    return sizeHint();
}

void TextButton::changeEvent(QEvent* event) {
    if (changes_text_measure(event))
        m_hint = QSize();
    QPushButton::changeEvent(event);
}

// --- WrapLabel ------------------------------------------------------------------

WrapLabel::WrapLabel(const QString& text, QWidget* parent) : TextLabel(text, parent) {
    setWordWrap(true);
}

} // namespace ui
