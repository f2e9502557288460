/*
 * Counts the holds on a gate and runs its refresh when the last one goes. Asking a question takes
 * a hold, so a refresh requested through postpone() during the prompt only sets a flag, which
 * release() acts on as the hold is destroyed. A separate helper rebuilds a scroll area's content
 * without losing the reader's place.
 */
#include "ui/common/refresh_hold.h"

#include "ui/common/card_screen.h"
#include "ui/common/prompts.h"

#include <QLayout>
#include <QPointer>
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

void RefreshGate::ask_and_run(QWidget* parent, const QString& title, const QString& text, const QString& failure_title,
                              const std::function<void()>& action) {
    // Declared first so that it is destroyed on each way out; a refresh remembered during the
    // question therefore still runs after a No.
    const Hold held_open = hold();
    if (!prompts::question(parent, title, text))
        return;
    run_or_warn(parent, failure_title, action);
    m_pending = true;
}

void RefreshGate::release() {
    if (m_holds > 0)
        --m_holds;
    // The flag is cleared before the call, so several requests give one refresh.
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
