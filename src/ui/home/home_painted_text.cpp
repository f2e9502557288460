/*
 * Draws lines of text straight onto an owner widget while giving them the size and looks that a
 * styled label would have. Each line is a layout item: the layout asks it for sizes and the
 * owner's paint pass draws it inside the rectangle it was given. Measuring and styling go through
 * hidden labels shared by lines of the same look under one host widget. Sizes are cached in the
 * line, so a change of text, font or style has to drop them before the next layout pass.
 */
#include "ui/home/home_painted_text.h"

#include "ui/common/text_measure.h"

#include <QBoxLayout>
#include <QEvent>
#include <QHash>
#include <QLabel>
#include <QPainter>
#include <QStyle>
#include <QWidget>

#include <algorithm>

namespace ui {

namespace {

// One hidden label per look under the host, asked for sizes in place of a
// label per line (so the answers are a label's own, from the shared cache).
class LookLabels : public QWidget {
public:
    explicit LookLabels(QWidget* host) : QWidget(host) {
        setObjectName(NAME);
        // Hidden explicitly, so showing the host later doesn't show this child and its labels.
        hide();
    }
    static inline const QString NAME = QStringLiteral("PaintedTextLooks");
    QHash<QString, TextLabel*> labels;
};

TextLabel* look_label(QWidget* host, const TextLook& look) {
    // Direct children only, so a holder belonging to a nested host is not picked up by mistake.
    auto* holder = dynamic_cast<LookLabels*>(host->findChild<QWidget*>(LookLabels::NAME, Qt::FindDirectChildrenOnly));
    if (!holder)
        holder = new LookLabels(host);
    // For example, a centred, wrapping "CardTitle" with no look gives "CardTitle||1|132".
    const QString key = look.object_name + QLatin1Char('|') + look.look + QLatin1Char('|') +
                        QString::number(look.wrap) + QLatin1Char('|') + QString::number(int(look.alignment));
    // A reference into the hash: a missing key inserts a null pointer here, and the assignment
    // below fills that same slot.
    TextLabel*& label = holder->labels[key];
    if (label)
        return label;
    label = new TextLabel(QString(), holder);
    if (!look.object_name.isEmpty())
        label->setObjectName(look.object_name);
    if (!look.look.isEmpty())
        label->setProperty("look", look.look);
    label->setWordWrap(look.wrap);
    label->setAlignment(look.alignment);
    // Polishing comes after the name and property are set, since style sheet rules select on them;
    // font and palette are read from this label later.
    label->ensurePolished();
    return label;
}

} // namespace

PaintedLine::PaintedLine(QWidget* owner, QWidget* looks_host, const QString& text, const TextLook& look)
    : m_owner(owner), m_looks_host(looks_host ? looks_host : owner->window()), m_text(text), m_look(look) {}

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
    // If the host has gone, the owner's current window serves instead.
    if (!m_label)
        m_label = look_label(m_looks_host ? m_looks_host.data() : m_owner->window(), m_look);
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
    // As QLabel paints plain text (the style's item text in the label's
    // colour), clipped to where its label would be; only the label's font and
    // colours are needed here, not its text. An enabled line is drawn from the
    // layout its measuring made.
    QLabel* look = this->look();
    painter.save();
    painter.setClipRect(m_rect, Qt::IntersectClip);
    painter.setFont(look->font());
    int flags = int(QStyle::visualAlignment(Qt::LeftToRight, m_look.alignment)) | Qt::TextForceLeftToRight;
    if (m_look.wrap)
        flags |= Qt::TextWordWrap;
    if (m_owner->isEnabled() && !m_text.isEmpty()) {
        draw_item_text(painter, m_rect, flags, look->palette(), look->foregroundRole(), m_text);
    } else {
        m_owner->style()->drawItemText(&painter, m_rect, flags, look->palette(), m_owner->isEnabled(), m_text,
                                       look->foregroundRole());
    }
    painter.restore();
}

PaintedLine* PaintedLines::add(QBoxLayout* layout, const QString& text, const TextLook& look, int stretch) {
    auto* line = new PaintedLine(m_owner, m_looks_host, text, look);
    // The layout takes ownership; m_lines keeps a plain pointer, so the item must outlive its use
    // there.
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
    if (event->type() != QEvent::StyleChange && event->type() != QEvent::FontChange)
        return;
    // Cached sizes go first, so the invalidated layout measures afresh with the new font or style.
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
