#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>

class QScrollArea;

// Builds a long run of cards a screenful at a time. What the view shows (from
// where it is scrolled to) is built at once, so the first frame is whole; the
// rest is built in short slices while the program is idle (the first once that
// frame is shown), at once when the user scrolls towards it, and never while a
// dialog is open (a refresh waits then too). A screen keeps one per scroll area and hands it
// the steps of each refresh:
//
//     m_staged->start({step, step, ...});   // each step builds one row
namespace ui {

class StagedBuild : public QObject {
    Q_OBJECT
public:
    // One row of the content, built in order; returns the height it added.
    using Step = std::function<int()>;

    // Belongs to the scroll area's content widget.
    explicit StagedBuild(QScrollArea* area);
    // The one kept for the scroll area that shows `content`, if any.
    static StagedBuild* of(const QWidget* content);

    // Runs the steps that fill the view now and the rest later; steps left
    // from an earlier start are dropped (each refresh plans all of its rows).
    void start(QList<Step> steps);
    // Runs every step left.
    void finish();
    bool pending() const { return m_next < m_steps.size(); }

private:
    void build_to(int bottom);
    void build_slice();
    int view_height() const;

    QPointer<QScrollArea> m_area;
    QList<Step> m_steps;
    qsizetype m_next = 0;
    int m_built = 0;
    QTimer m_timer;
    QElapsedTimer m_since_slice; // since the last slice ended
};

} // namespace ui
