#include "ui/common/refresh_hold.h"

#include <QLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

namespace ui {

RefreshGate::Hold::Hold(RefreshGate* gate) : m_gate(gate) {
    ++m_gate->m_holds;
}

RefreshGate::Hold::~Hold() {
    m_gate->release();
}

bool RefreshGate::postpone() {
    if (m_holds > 0)
        m_pending = true;
    return m_holds > 0;
}

void RefreshGate::release() {
    if (m_holds > 0)
        --m_holds;
    if (m_holds == 0 && m_pending) {
        m_pending = false;
        m_refresh();
    }
}

void keep_scroll_position(QScrollArea* scroll, const std::function<void()>& rebuild) {
    const int position = scroll->verticalScrollBar()->value();
    rebuild();
    if (position == 0)
        return;
    if (QWidget* content = scroll->widget(); content && content->layout())
        content->layout()->activate();
    scroll->verticalScrollBar()->setValue(position);
    // The scroll range follows the new content only once its layout has run.
    const QPointer<QScrollBar> bar = scroll->verticalScrollBar();
    QTimer::singleShot(0, bar, [bar, position] {
        if (bar)
            bar->setValue(position);
    });
}

} // namespace ui
