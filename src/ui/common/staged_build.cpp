#include "ui/common/staged_build.h"

#include "ui/common/layout_helpers.h"
#include "ui/common/refresh_hold.h"

#include <QDeadlineTimer>
#include <QScrollArea>
#include <QScrollBar>

namespace ui {

namespace {

// A slice and the layout and painting of what it added share one frame: the
// slice gets what the last ones left of it (the layout of a long board takes
// longer as it grows), never less than a little.
constexpr int FRAME_MS = 12;
constexpr int SLICE_MS = 6;
constexpr int FIRST_SLICE_BUDGET_MS = 4;
constexpr int LEAST_SLICE_MS = 2;
// The first slice waits for the first frame to be painted and shown.
constexpr int FIRST_SLICE_MS = 32;
// How soon to look again while a dialog is open.
constexpr int WAIT_MS = 100;

} // namespace

StagedBuild::StagedBuild(QScrollArea* area) : QObject(area->widget()), m_area(area) {
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &StagedBuild::build_slice);
    connect(area->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        if (pending() && !refresh_must_wait())
            build_to(value + 2 * view_height());
    });
}

StagedBuild* StagedBuild::of(const QWidget* content) {
    return content ? content->findChild<StagedBuild*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

int StagedBuild::view_height() const {
    if (!m_area)
        return 0;
    // Before its first layout the view has no height of its own yet; it is
    // never taller than the window.
    if (m_area->isVisible() && m_area->viewport()->height() > 0)
        return m_area->viewport()->height();
    return m_area->window()->height();
}

void StagedBuild::start(QList<Step> steps) {
    m_steps = std::move(steps);
    m_next = 0;
    m_built = 0;
    m_timer.stop();
    m_since_slice.invalidate();
    build_to(m_area ? m_area->verticalScrollBar()->value() + view_height() : 0);
    if (pending())
        m_timer.start(FIRST_SLICE_MS);
}

void StagedBuild::finish() {
    m_timer.stop();
    build_to(INT_MAX);
}

void StagedBuild::build_to(int bottom) {
    while (pending() && m_built < bottom) {
        // The step may start the build over (a card's action refreshing).
        const Step step = m_steps.at(m_next++);
        m_built += step();
    }
    if (!pending()) {
        m_steps.clear();
        m_next = 0;
    }
}

void StagedBuild::build_slice() {
    if (refresh_must_wait()) {
        m_timer.start(WAIT_MS);
        return;
    }
    // The frame less what came between the last slice and this one (its layout and painting).
    const qint64 budget = m_since_slice.isValid() ? FRAME_MS - m_since_slice.elapsed() : qint64(FIRST_SLICE_BUDGET_MS);
    const QDeadlineTimer deadline(qBound(qint64(LEAST_SLICE_MS), budget, qint64(SLICE_MS)));
    do {
        const Step step = m_steps.at(m_next++);
        m_built += step();
    } while (pending() && !deadline.hasExpired());
    gather_paint_requests();
    m_since_slice.start();
    if (pending())
        m_timer.start(0);
    else
        build_to(0);
}

} // namespace ui
