#include "ui/common/refresh_hold.h"

#include "ui/common/screen_recipes.h"

#include <QApplication>
#include <QEvent>
#include <QList>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <exception>

namespace ui {

namespace {

// Waits for the last modal window and the last hold to go, then runs what was
// postponed. It watches the application's events only while something waits.
class Waiting : public QObject {
public:
    static Waiting& instance() {
        static Waiting* waiting = new Waiting;
        return *waiting;
    }

    int holds = 0;

    bool must_wait() const { return holds > 0 || QApplication::activeModalWidget() != nullptr; }

    void postpone(QObject* owner, std::function<void()> refresh) {
        for (Pending& pending : m_pending) {
            if (pending.owner == owner) {
                pending.refresh = std::move(refresh);
                return;
            }
        }
        m_pending.append({QPointer<QObject>(owner), std::move(refresh)});
        if (m_pending.size() == 1) {
            qApp->installEventFilter(this);
            m_poll.start();
        }
    }

    int pending_count() const { return static_cast<int>(m_pending.size()); }

    // The last hold went. Holds end where their action's code returns, past any
    // event loop of theirs, so what waited can run at once (what a refresh
    // deletes later goes only once control is back in the event loop).
    void hold_released() {
        if (!m_pending.isEmpty() && !must_wait())
            run();
    }

    // Something may have closed: look again once control is back in an event loop.
    void check_soon() {
        if (!m_pending.isEmpty() && !m_check_queued) {
            m_check_queued = true;
            QTimer::singleShot(0, this, [this] { check(false); });
        }
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Hide || event->type() == QEvent::Close) {
            if (watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow())
                check_soon();
        }
        return false;
    }

private:
    struct Pending {
        QPointer<QObject> owner;
        std::function<void()> refresh;
    };

    Waiting() {
        // A fallback for a modal window that goes without a hide event of its own.
        m_poll.setInterval(250);
        connect(&m_poll, &QTimer::timeout, this, [this] { check(false); });
    }

    // The first look after a dialog closed can still run inside the closing
    // dialog's own event loop, where objects a refresh deletes later would be
    // deleted at once; the refreshes run only on a second look, one pass later.
    void check(bool second_look) {
        m_check_queued = false;
        if (m_pending.isEmpty() || must_wait())
            return;
        if (!second_look) {
            QTimer::singleShot(0, this, [this] { check(true); });
            return;
        }
        run();
    }

    void run() {
        const QList<Pending> due = std::exchange(m_pending, {});
        qApp->removeEventFilter(this);
        m_poll.stop();
        for (const Pending& pending : due) {
            if (!pending.owner)
                continue;
            // A refresh that waited has no caller left to report to; callers
            // that report failures catch inside the function they hand in.
            try {
                pending.refresh();
            } catch (const std::exception& error) {
                qWarning("postponed refresh failed: %s", error.what());
            }
        }
    }

    QList<Pending> m_pending;
    QTimer m_poll;
    bool m_check_queued = false;
};

} // namespace

bool refresh_must_wait() {
    return Waiting::instance().must_wait();
}

bool postpone_refresh(QObject* owner, std::function<void()> refresh) {
    note_recipe_use(owner, Recipe::RefreshHold);
    Waiting& waiting = Waiting::instance();
    if (!waiting.must_wait())
        return false;
    waiting.postpone(owner, std::move(refresh));
    return true;
}

int postponed_refresh_count() {
    return Waiting::instance().pending_count();
}

RefreshHold::RefreshHold() {
    ++Waiting::instance().holds;
}

RefreshHold::RefreshHold(RefreshHold&& other) noexcept {
    other.m_active = false;
}

RefreshHold::~RefreshHold() {
    if (!m_active)
        return;
    Waiting& waiting = Waiting::instance();
    --waiting.holds;
    if (waiting.holds == 0)
        waiting.hold_released();
}

} // namespace ui
