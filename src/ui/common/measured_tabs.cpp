#include "ui/common/measured_tabs.h"

#include "ui/common/text_measure.h"

#include <QEvent>
#include <QIcon>

#include <algorithm>
#include <iterator>

namespace ui {

bool MeasuredTabBar::Key::operator==(const Key& other) const {
    return what == other.what && icon == other.icon &&
           std::equal(std::begin(numbers), std::end(numbers), std::begin(other.numbers)) && text == other.text;
}

size_t qHash(const MeasuredTabBar::Key& key, size_t seed) {
    size_t h = qHashMulti(seed, key.what, key.text, key.icon);
    for (const int number : key.numbers)
        h = qHashMulti(h, number);
    return h;
}

MeasuredTabBar::MeasuredTabBar(QWidget* parent) : QTabBar(parent) {}

MeasuredTabBar::Key MeasuredTabBar::key_of(char what, int index) const {
    Key key{what, tabText(index), tabIcon(index).isNull() ? 0 : tabIcon(index).cacheKey(), {}};
    const int last = count() - 1;
    // Only one, first, last or between; the chosen tab and its neighbours.
    const int place = last == 0 ? 0 : index == 0 ? 1 : index == last ? 2 : 3;
    const int chosen = currentIndex();
    const int neighbour = chosen == index ? 0 : chosen == index + 1 ? 1 : chosen == index - 1 ? 2 : 3;
    const QWidget* left = tabButton(index, QTabBar::LeftSide);
    const QWidget* right = tabButton(index, QTabBar::RightSide);
    key.numbers[0] = place;
    key.numbers[1] = neighbour;
    key.numbers[2] = isTabEnabled(index) ? 1 : 0;
    key.numbers[3] = static_cast<int>(shape());
    key.numbers[4] = static_cast<int>(elideMode());
    // Before polishing the style sheet's fonts and padding are not applied yet.
    key.numbers[5] = (documentMode() ? 1 : 0) | (expanding() ? 2 : 0) | (isTabVisible(index) ? 4 : 0) |
                     (testAttribute(Qt::WA_WState_Polished) ? 8 : 0);
    key.numbers[6] = iconSize().width() * 4096 + iconSize().height();
    key.numbers[7] = left ? left->sizeHint().width() * 4096 + left->sizeHint().height() : -1;
    key.numbers[8] = right ? right->sizeHint().width() * 4096 + right->sizeHint().height() : -1;
    return key;
}

QSize MeasuredTabBar::tabSizeHint(int index) const {
    if (index < 0 || index >= count())
        return QTabBar::tabSizeHint(index);
    const Key key = key_of('h', index);
    if (const auto found = m_sizes.constFind(key); found != m_sizes.constEnd())
        return *found;
    return *m_sizes.insert(key, QTabBar::tabSizeHint(index));
}

QSize MeasuredTabBar::minimumTabSizeHint(int index) const {
    if (index < 0 || index >= count())
        return QTabBar::minimumTabSizeHint(index);
    const Key key = key_of('m', index);
    if (const auto found = m_sizes.constFind(key); found != m_sizes.constEnd())
        return *found;
    return *m_sizes.insert(key, QTabBar::minimumTabSizeHint(index));
}

bool MeasuredTabBar::event(QEvent* event) {
    if (changes_text_measure(event))
        m_sizes.clear();
    return QTabBar::event(event);
}

TabWidget::TabWidget(QWidget* parent) : QTabWidget(parent) {
    // Set up as QTabWidget sets up its own bar.
    auto* bar = new MeasuredTabBar(this);
    bar->setObjectName(QStringLiteral("qt_tabwidget_tabbar"));
    bar->setDrawBase(false);
    setTabBar(bar);
    m_pages = findChild<QWidget*>(QStringLiteral("qt_tabwidget_stackedwidget"), Qt::FindDirectChildrenOnly);
    Q_ASSERT(m_pages);
}

bool TabWidget::event(QEvent* event) {
    if (event->type() != QEvent::LayoutRequest || !isVisible() || !updatesEnabled())
        return QTabWidget::event(event);
    // QTabWidget answers every layout request by placing its bar and pages
    // and repainting itself whole, and each of its pages' requests reaches it:
    // with tab widgets inside tab widgets one change in a page repaints the
    // window a few times over, every tab title shaped again each time. The
    // parts are placed as before; the repaint follows only when one moved.
    auto parts = [this] {
        QList<QRect> rects{tabBar()->geometry()};
        if (m_pages)
            rects << m_pages->geometry();
        for (Qt::Corner corner : {Qt::TopLeftCorner, Qt::TopRightCorner, Qt::BottomLeftCorner, Qt::BottomRightCorner}) {
            if (QWidget* widget = cornerWidget(corner))
                rects << widget->geometry();
        }
        return rects;
    };
    const QList<QRect> before = parts();
    setAttribute(Qt::WA_UpdatesDisabled, true);
    const bool handled = QTabWidget::event(event);
    setAttribute(Qt::WA_UpdatesDisabled, false);
    if (parts() != before)
        update();
    return handled;
}

} // namespace ui
