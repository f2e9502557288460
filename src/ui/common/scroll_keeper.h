#pragma once

#include <QPointer>

class QScrollArea;
class QWidget;

namespace ui {

// Keeps a scroll area where the user left it while a refresh replaces its
// content, the top included: takes the position when made, puts it back when
// it goes, once more after the new content's deferred layout, and while the
// scroll range settles (focus leaving a deleted button would scroll the view).
// Every screen's refresh keeps its position this way:
//
//     const ScrollKeeper keep(m_scroll);
//     ...replace the content...
class ScrollKeeper {
public:
    explicit ScrollKeeper(QScrollArea* area);
    // The scroll area that shows this widget (a card grid's host), if any.
    explicit ScrollKeeper(QWidget* content);
    ScrollKeeper(const ScrollKeeper&) = delete;
    ScrollKeeper& operator=(const ScrollKeeper&) = delete;
    ~ScrollKeeper();

    // The refresh replaced nothing: the position is still where it was, and
    // the keeper need not lay the content out to put it back.
    void nothing_replaced();

private:
    QPointer<QScrollArea> m_area;
    int m_horizontal = 0;
    int m_vertical = 0;
    int m_generation = 0;
};

} // namespace ui
