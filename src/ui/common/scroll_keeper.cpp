#include "ui/common/scroll_keeper.h"

#include "ui/common/screen_recipes.h"

#include <QLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

#include <memory>

namespace ui {

namespace {

// How long a kept position follows changes of the scroll range after a refresh.
constexpr int FOLLOW_MS = 300;

QScrollArea* scroll_area_of(QWidget* widget) {
    for (QWidget* up = widget; up; up = up->parentWidget()) {
        if (auto* area = qobject_cast<QScrollArea*>(up))
            return area;
    }
    return nullptr;
}

} // namespace

ScrollKeeper::ScrollKeeper(QScrollArea* area) : m_area(area) {
    if (!area)
        return;
    note_recipe_use(area, Recipe::ScrollKeeper);
    // Only the latest keeper of an area may put a position back later on.
    m_generation = area->property("scroll_keeper").toInt() + 1;
    area->setProperty("scroll_keeper", m_generation);
    m_horizontal = area->horizontalScrollBar()->value();
    m_vertical = area->verticalScrollBar()->value();
}

ScrollKeeper::ScrollKeeper(QWidget* content) : ScrollKeeper(scroll_area_of(content)) {}

void ScrollKeeper::nothing_replaced() {
    m_area = nullptr;
}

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
    // and put the position back again after the posted layout requests. The
    // top left is there whatever the size (but something else may still move
    // the view meanwhile, such as focus leaving a deleted button).
    QWidget* content = m_horizontal == 0 && m_vertical == 0 ? nullptr : m_area->widget();
    if (content) {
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
