#include "ui/home/home_painted_text.h"

#include "ui/common/text_measure.h"

#include <QBoxLayout>
#include <QEvent>
#include <QHash>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QStyle>
#include <QWidget>

#include <algorithm>
#include <utility>

namespace ui {

namespace {

// The look labels by where they stand and what they look like. A look's
// label goes with the owner it was made under; the next owner in the same
// place that asks makes another.
QHash<QString, QPointer<TextLabel>>& look_labels() {
    static QHash<QString, QPointer<TextLabel>> labels;
    return labels;
}

// What a style rule can match on a widget: its class, object name, own
// properties (not Qt's internal ones) and style sheet.
void add_place(QString& context, const QWidget* widget) {
    context += QLatin1String(widget->metaObject()->className()) + QLatin1Char('#') + widget->objectName();
    for (const QByteArray& name : widget->dynamicPropertyNames()) {
        if (!name.startsWith("_q_"))
            context += QLatin1Char('[') + QLatin1String(name) + QLatin1Char('=') +
                       widget->property(name.constData()).toString() + QLatin1Char(']');
    }
    if (!widget->styleSheet().isEmpty())
        context += QLatin1Char('{') + widget->styleSheet() + QLatin1Char('}');
    context += QLatin1Char('/');
}

// Counts the times look labels were filed anew, so that a line knows to ask again.
int& looks_generation() {
    static int generation = 0;
    return generation;
}

QString look_key(const TextLook& look) {
    return look.object_name + QLatin1Char('|') + look.look + QLatin1Char('|') + QString::number(look.wrap) +
           QLatin1Char('|') + QString::number(int(look.alignment));
}

} // namespace

PaintedLine::PaintedLine(PaintedLines* lines, const QString& text, const TextLook& look)
    : m_lines(lines), m_text(text), m_look(look) {}

// Drops the cached sizes but neither invalidates the layout nor repaints; that is left to the
// caller.
void PaintedLine::set_text(const QString& text) {
    m_text = text;
    forget();
}

void PaintedLine::forget() {
    m_hint = QSize();
    m_minimum = QSize();
    m_heights.fill({-1, -1});
}

TextLabel* PaintedLine::look() const {
    if (!m_label || m_label_generation != looks_generation()) {
        m_label = m_lines->look_label(m_look);
        m_label_generation = looks_generation();
    }
    return m_label;
}

// The label is shared, so it may hold another line's text; use the result before a different line
// asks for it.
QLabel* PaintedLine::label() const {
    QLabel* label = look();
    if (label->text() != m_text)
        label->setText(m_text);
    return label;
}

QSize PaintedLine::sizeHint() const {
    if (!m_hint.isValid()) {
        const auto hint = look()->hint_with(m_text);
        const auto least = look()->minimum_hint_with(m_text);
        if (hint && least) {
            // Larger of each dimension: a hint of 80x16 and a minimum of 90x14 give 90x16.
            m_hint = hint->expandedTo(*least);
        } else {
            QLabel* look = label();
            m_hint = look->sizeHint().expandedTo(look->minimumSizeHint());
        }
    }
    return m_hint;
}

QSize PaintedLine::minimumSize() const {
    // A Preferred label shrinks to its minimum size hint.
    if (!m_minimum.isValid()) {
        const auto least = look()->minimum_hint_with(m_text);
        m_minimum = least ? *least : label()->minimumSizeHint();
    }
    return m_minimum;
}

QSize PaintedLine::maximumSize() const {
    return {QWIDGETSIZE_MAX, QWIDGETSIZE_MAX};
}

bool PaintedLine::hasHeightForWidth() const {
    // QLabel turns height-for-width on with its first text; one made without
    // text keeps to its one-line size hint.
    return m_look.wrap && !m_text.isEmpty();
}

int PaintedLine::heightForWidth(int width) const {
    if (!hasHeightForWidth())
        return -1;
    for (const auto& [asked, height] : m_heights) {
        if (asked == width)
            return height;
    }
    const auto measured = look()->height_with(m_text, width);
    // A label without a height for this width answers -1, which is raised to 0.
    const int height = std::max(measured ? *measured : label()->heightForWidth(width), 0);
    // The slots are reused in turn, so once they are full the oldest width is overwritten.
    m_heights[m_next] = {width, height};
    m_next = (m_next + 1) % static_cast<int>(m_heights.size());
    return height;
}

void PaintedLine::paint(QPainter& painter) const {
    // As QLabel paints plain text: the style's item text in its label's font
    // and colours, inside that label's margins and clipped to where it would
    // be. The colours are those of the owner's state (a hidden label is never
    // in an inactive window).
    const QLabel* look = this->look();
    const QWidget* owner = m_lines->owner();
    const QRect area = m_rect.marginsRemoved(look->contentsMargins())
                           .adjusted(look->margin(), look->margin(), -look->margin(), -look->margin());
    QPalette palette = look->palette();
    palette.setCurrentColorGroup(owner->palette().currentColorGroup());
    painter.save();
    painter.setClipRect(m_rect, Qt::IntersectClip);
    painter.setFont(look->font());
    const auto drawing = [&painter]() -> QPainter& { return painter; };
    if (!owner->isEnabled() || !draw_kept_text(painter.device(), drawing, look, area, m_look.alignment, m_look.wrap,
                                               m_text, palette.brush(look->foregroundRole()))) {
        const Qt::LayoutDirection direction = m_text.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight;
        int flags = int(QStyle::visualAlignment(direction, m_look.alignment)) |
                    (direction == Qt::LeftToRight ? Qt::TextForceLeftToRight : Qt::TextForceRightToLeft);
        if (m_look.wrap)
            flags |= Qt::TextWordWrap;
        look->style()->drawItemText(&painter, area, flags, palette, owner->isEnabled(), m_text, look->foregroundRole());
    }
    painter.restore();
}

const QString& PaintedLines::context() {
    if (m_context.isEmpty()) {
        // A disabled owner meets :disabled rules.
        m_context = m_owner->isEnabled() ? QStringLiteral("/") : QStringLiteral(":disabled/");
        for (const QWidget* widget = m_owner; widget; widget = widget->parentWidget())
            add_place(m_context, widget);
    }
    return m_context;
}

TextLabel* PaintedLines::look_label(const TextLook& look) {
    const QString key = context() + look_key(look);
    if (TextLabel* known = look_labels().value(key))
        return known;
    auto* label = new TextLabel(QString(), m_owner);
    label->hide();
    if (!look.object_name.isEmpty())
        label->setObjectName(look.object_name);
    if (!look.look.isEmpty())
        label->setProperty("look", look.look);
    label->setWordWrap(look.wrap);
    label->setAlignment(look.alignment);
    label->ensurePolished();
    look_labels().insert(key, label);
    m_hosted.append(key);
    return label;
}

void PaintedLines::place_changed() {
    // Qt restyles the labels kept here for the owner's new place: they are
    // filed under it, unless an owner already there keeps its own.
    QHash<QString, QPointer<TextLabel>>& labels = look_labels();
    const QString before = m_context;
    m_context.clear();
    ++looks_generation();
    if (m_hosted.isEmpty())
        return;
    const QString now = context();
    QList<QString> hosted;
    for (const QString& key : std::as_const(m_hosted)) {
        const auto found = labels.find(key);
        TextLabel* label = found != labels.end() ? found->data() : nullptr;
        if (!label || label->parentWidget() != m_owner)
            continue;
        labels.erase(found);
        const QString moved = now + key.mid(before.size());
        QPointer<TextLabel>& slot = labels[moved];
        if (slot && slot != label) {
            label->deleteLater();
            continue;
        }
        slot = label;
        hosted.append(moved);
    }
    m_hosted = hosted;
}

PaintedLine* PaintedLines::add(QBoxLayout* layout, const QString& text, const TextLook& look, int stretch) {
    auto* line = new PaintedLine(this, text, look);
    layout->addItem(line);
    if (stretch != 0)
        layout->setStretch(layout->count() - 1, stretch);
    m_lines.append(line);
    return line;
}

void PaintedLines::paint(QPainter& painter) const {
    for (const PaintedLine* line : m_lines)
        line->paint(painter);
}

void PaintedLines::forget() {
    for (PaintedLine* line : m_lines)
        line->forget();
}

void PaintedLines::paint_on_owner() const {
    // Qt allows painting on a widget only during its paint event, so call this from there.
    QPainter painter(m_owner);
    paint(painter);
}

void PaintedLines::owner_changed(const QEvent* event) {
    // A new parent, name or style can bring other rules.
    if (event->type() != QEvent::StyleChange && event->type() != QEvent::FontChange &&
        event->type() != QEvent::ParentChange && event->type() != QEvent::EnabledChange)
        return;
    place_changed();
    forget();
    if (m_owner->layout())
        m_owner->layout()->invalidate();
}

QStringList PaintedLines::texts() const {
    QStringList texts;
    for (const PaintedLine* line : m_lines)
        texts << line->text();
    return texts;
}

} // namespace ui
