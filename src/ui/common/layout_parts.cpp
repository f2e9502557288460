#include "ui/common/layout_parts.h"

#include <QDialogButtonBox>
#include <QEvent>
#include <QStyleOptionButton>
#include <QPainter>
#include <QStyleOptionProgressBar>
#include <QStylePainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <array>
#include <memory>

namespace ui {

// --- Measuring through a cache ----------------------------------------------------

namespace {

// Everything a measured size depends on besides the widget's own numbers.
struct MeasureKey {
    char what = 0;
    QFont font;
    QString text;
    std::array<int, 18> numbers{};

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

} // namespace

QSize cached_text_size(const QWidget* widget, int flags, const QString& text) {
    return cached_size(text_key('t', widget, flags, text),
                       [&] { return widget->fontMetrics().size(flags, text); });
}

int cached_text_advance(const QWidget* widget, const QString& text) {
    return cached_size(text_key('a', widget, 0, text),
                       [&] { return QSize(widget->fontMetrics().horizontalAdvance(text), 0); })
        .width();
}

// --- TextLabel ------------------------------------------------------------------

namespace {

MeasureKey label_key(char what, const QLabel* label, int width) {
    const QMargins m = label->contentsMargins();
    return {what,
            label->font(),
            label->text(),
            {width, static_cast<int>(label->alignment()), static_cast<int>(label->textFormat()),
             label->wordWrap() ? 1 : 0, label->margin(), label->indent(), label->frameWidth(), m.left(), m.top(),
             m.right(), m.bottom(), label->maximumWidth(), static_cast<int>(label->textInteractionFlags()),
             label->minimumWidth(), label->minimumHeight(), label->logicalDpiY(),
             static_cast<int>(label->layoutDirection())}};
}

// Before polishing, the style sheet's font and padding are not applied yet;
// a label showing a picture or a film measures that instead of text.
bool measured_by_text(const QLabel* label) {
    return label->testAttribute(Qt::WA_WState_Polished) && label->pixmap().isNull() && !label->movie();
}

} // namespace

TextLabel::TextLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {}

int TextLabel::cache_hits() {
    return measure_cache().hits;
}

int TextLabel::cache_misses() {
    return measure_cache().misses;
}

QSize TextLabel::sizeHint() const {
    if (!measured_by_text(this))
        return QLabel::sizeHint();
    return cached_size(label_key('s', this, -1), [this] { return QLabel::sizeHint(); });
}

QSize TextLabel::minimumSizeHint() const {
    if (!measured_by_text(this))
        return QLabel::minimumSizeHint();
    return cached_size(label_key('m', this, -1), [this] { return QLabel::minimumSizeHint(); });
}

int TextLabel::heightForWidth(int width) const {
    if (!measured_by_text(this))
        return QLabel::heightForWidth(width);
    return cached_size(label_key('h', this, width), [this, width] { return QSize(0, QLabel::heightForWidth(width)); })
        .height();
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
    switch (event->type()) {
    case QEvent::FontChange:
    case QEvent::StyleChange:
    case QEvent::PolishRequest:
    case QEvent::LayoutDirectionChange:
        m_hint = QSize();
        break;
    default:
        break;
    }
    QPushButton::changeEvent(event);
}

// --- WrapLabel ------------------------------------------------------------------

WrapLabel::WrapLabel(const QString& text, QWidget* parent) : TextLabel(text, parent) {
    setWordWrap(true);
}

// --- ElidedLabel ----------------------------------------------------------------

ElidedLabel::ElidedLabel(const QString& text, QWidget* parent) : TextLabel(text, parent) {
    setWordWrap(false);
    setTextFormat(Qt::PlainText);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

bool ElidedLabel::is_elided() const {
    return cached_text_advance(this, text()) > contentsRect().width();
}

QSize ElidedLabel::minimumSizeHint() const {
    return {cached_text_advance(this, QStringLiteral("W…")), TextLabel::minimumSizeHint().height()};
}

void ElidedLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect area = contentsRect();
    painter.setPen(palette().color(foregroundRole()));
    painter.drawText(area, static_cast<int>(alignment()) | Qt::TextSingleLine,
                     fontMetrics().elidedText(text(), Qt::ElideRight, area.width()));
}

void ElidedLabel::resizeEvent(QResizeEvent* event) {
    TextLabel::resizeEvent(event);
    setToolTip(is_elided() ? text() : QString());
}

// --- FlowRow ----------------------------------------------------------------------

FlowRow::FlowRow(int spacing, QWidget* parent) : QLayout(parent) {
    setContentsMargins(0, 0, 0, 0);
    setSpacing(spacing);
}

FlowRow::~FlowRow() {
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void FlowRow::addItem(QLayoutItem* item) {
    m_items.append(item);
}

int FlowRow::count() const {
    return static_cast<int>(m_items.size());
}

QLayoutItem* FlowRow::itemAt(int index) const {
    return m_items.value(index);
}

QLayoutItem* FlowRow::takeAt(int index) {
    return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
}

int FlowRow::heightForWidth(int width) const {
    return arrange(QRect(0, 0, width, 0), false);
}

void FlowRow::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

QSize FlowRow::sizeHint() const {
    QSize size;
    for (const QLayoutItem* item : m_items) {
        if (item->isEmpty())
            continue;
        const int gap = size.isEmpty() ? 0 : spacing();
        size = QSize(size.width() + gap + item->sizeHint().width(), std::max(size.height(), item->sizeHint().height()));
    }
    return size;
}

QSize FlowRow::minimumSize() const {
    QSize size;
    for (const QLayoutItem* item : m_items) {
        if (!item->isEmpty())
            size = size.expandedTo(item->minimumSize());
    }
    return size;
}

int FlowRow::arrange(const QRect& rect, bool apply) const {
    int x = rect.x();
    int y = rect.y();
    int line_height = 0;
    for (QLayoutItem* item : m_items) {
        if (item->isEmpty())
            continue;
        const QSize hint = item->sizeHint();
        if (x > rect.x() && x + hint.width() > rect.right() + 1) {
            x = rect.x();
            y += line_height + spacing();
            line_height = 0;
        }
        if (apply)
            item->setGeometry(QRect(QPoint(x, y), hint));
        x += hint.width() + spacing();
        line_height = std::max(line_height, hint.height());
    }
    return y + line_height - rect.y();
}

// --- ClearTextProgressBar ---------------------------------------------------------

void ClearTextProgressBar::paintEvent(QPaintEvent*) {
    QStyleOptionProgressBar option;
    initStyleOption(&option);
    option.textVisible = false;
    QStylePainter painter(this);
    painter.drawControl(QStyle::CE_ProgressBar, option);
    if (!isTextVisible())
        return;
    const int span = maximum() - minimum();
    const double fraction = span > 0 ? std::clamp(double(value() - minimum()) / span, 0.0, 1.0) : 0.0;
    const QRect area = rect();
    const int split = area.left() + static_cast<int>(area.width() * fraction);
    const QString shown = text();
    painter.setClipRect(QRect(area.left(), area.top(), split - area.left(), area.height()));
    painter.setPen(QColor(QStringLiteral("#05060a")));
    painter.drawText(area, Qt::AlignCenter, shown);
    painter.setClipRect(QRect(split, area.top(), area.right() - split + 1, area.height()));
    painter.setPen(QColor(QStringLiteral("#f2f2f2")));
    painter.drawText(area, Qt::AlignCenter, shown);
}

// --- ScrollKeeper -----------------------------------------------------------------

namespace {
// How long a kept position follows changes of the scroll range after a refresh.
constexpr int FOLLOW_MS = 300;
} // namespace

ScrollKeeper::ScrollKeeper(QScrollArea* area) : m_area(area) {
    if (!area)
        return;
    // Only the latest keeper of an area may put a position back later on.
    m_generation = area->property("scroll_keeper").toInt() + 1;
    area->setProperty("scroll_keeper", m_generation);
    m_horizontal = area->horizontalScrollBar()->value();
    m_vertical = area->verticalScrollBar()->value();
    // At the top left whatever the new content is: nothing to put back, and
    // no reason to lay the content out before its time.
    if (m_horizontal == 0 && m_vertical == 0)
        m_area = nullptr;
}

void ScrollKeeper::nothing_replaced() {
    m_area = nullptr;
}

namespace {
QScrollArea* scroll_area_of(QWidget* widget) {
    for (QWidget* up = widget; up; up = up->parentWidget()) {
        if (auto* area = qobject_cast<QScrollArea*>(up))
            return area;
    }
    return nullptr;
}
} // namespace

ScrollKeeper::ScrollKeeper(QWidget* content) : ScrollKeeper(scroll_area_of(content)) {}

ScrollKeeper::~ScrollKeeper() {
    if (!m_area)
        return;
    auto restore = [area = m_area, horizontal = m_horizontal, vertical = m_vertical, generation = m_generation] {
        if (!area || area->property("scroll_keeper").toInt() != generation)
            return;
        area->horizontalScrollBar()->setValue(horizontal);
        area->verticalScrollBar()->setValue(vertical);
    };
    // The new content's size is known only once its layout ran: settle it now,
    // and put the position back again after the posted layout requests.
    if (QWidget* content = m_area->widget()) {
        if (content->layout())
            content->layout()->activate();
        if (m_area->widgetResizable())
            content->resize(content->size().expandedTo(content->minimumSizeHint()));
    }
    restore();
    QTimer::singleShot(0, m_area, restore);
    // Deleting the old content lays the area out again later, which can pull
    // the range in for a moment: follow the range until that has passed.
    auto follow = std::make_shared<QList<QMetaObject::Connection>>();
    for (QScrollBar* bar : {m_area->horizontalScrollBar(), m_area->verticalScrollBar()})
        follow->append(QObject::connect(bar, &QScrollBar::rangeChanged, m_area, restore));
    QTimer::singleShot(FOLLOW_MS, m_area, [follow] {
        for (const QMetaObject::Connection& connection : std::as_const(*follow))
            QObject::disconnect(connection);
    });
}

} // namespace ui
