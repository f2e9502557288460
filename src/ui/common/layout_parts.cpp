#include "ui/common/layout_parts.h"

#include <QEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>

namespace ui {

// --- ElidedLabel ----------------------------------------------------------------

ElidedLabel::ElidedLabel(const QString& text, QWidget* parent) : QLabel(parent) {
    setWordWrap(false);
    setTextFormat(Qt::PlainText);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    set_full_text(text);
}

void ElidedLabel::set_full_text(const QString& text) {
    m_full = text;
    setAccessibleName(text);
    update_shown_text();
    updateGeometry();
}

QSize ElidedLabel::minimumSizeHint() const {
    const QSize hint = QLabel::minimumSizeHint();
    return {fontMetrics().horizontalAdvance(QStringLiteral("W…")), hint.height()};
}

QSize ElidedLabel::sizeHint() const {
    const QMargins margins = contentsMargins();
    return {fontMetrics().horizontalAdvance(m_full) + margins.left() + margins.right() + 2 * margin(),
            QLabel::sizeHint().height()};
}

void ElidedLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    update_shown_text();
}

void ElidedLabel::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        update_shown_text();
}

void ElidedLabel::update_shown_text() {
    const int width = contentsRect().width() - 2 * margin();
    const QString shown = fontMetrics().elidedText(m_full, Qt::ElideRight, std::max(width, 0));
    m_elided = shown != m_full;
    if (text() != shown)
        setText(shown);
    setToolTip(m_elided ? m_full : QString());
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

// --- ScrollKeeper -----------------------------------------------------------------

ScrollKeeper::ScrollKeeper(QScrollArea* area) : m_area(area) {
    if (!area)
        return;
    m_horizontal = area->horizontalScrollBar()->value();
    m_vertical = area->verticalScrollBar()->value();
}

ScrollKeeper::~ScrollKeeper() {
    if (!m_area)
        return;
    auto restore = [area = m_area, horizontal = m_horizontal, vertical = m_vertical] {
        if (!area)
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
}

} // namespace ui
