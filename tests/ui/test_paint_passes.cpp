#include "styles.h"
#include "ui/common/measured_tabs.h"
#include "ui/common/text_measure.h"

#include <QApplication>
#include <QHash>
#include <QLabel>
#include <QPaintEvent>
#include <QRegion>
#include <QSet>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QtTest>

using namespace ui;

// What a change costs in painting: a tab widget repaints when its parts
// move, not for every layout request its pages send up.
namespace {

// Counts the paint events each watched widget receives, and what they cover.
class PaintCounter : public QObject {
public:
    void watch(QWidget* widget) { widget->installEventFilter(this); }
    int of(QWidget* widget) const { return m_counts.value(widget); }
    // Whether some paint covered the whole widget (not only a child's part of it).
    bool painted_whole(QWidget* widget) const { return m_whole.contains(widget); }
    void reset() {
        m_counts.clear();
        m_whole.clear();
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            ++m_counts[watched];
            const QRegion whole(static_cast<QWidget*>(watched)->rect());
            if ((whole - static_cast<QPaintEvent*>(event)->region()).isEmpty())
                m_whole.insert(watched);
        }
        return false;
    }

private:
    QHash<QObject*, int> m_counts;
    QSet<QObject*> m_whole;
};

// Lets the window system have its frames: the posted events in the order
// they came (paint requests, layouts, deletions) and whatever they post in turn.
void settle() {
    for (int pass = 0; pass < 4; ++pass) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

} // namespace

class TestPaintPasses : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { qApp->setStyleSheet(application_style_sheet()); }

    // Tab widgets inside tab widgets: a page's label changing its text sends
    // layout requests up through every level. The outer tab widget, whose
    // bar and pages stay where they are, is not repainted whole for it (Qt's
    // own is; both are painted beneath the label where it changed); once its
    // parts move it is.
    void tab_widget_repaints_when_its_parts_move() {
        // The same two levels twice, each alone in a window: ours and Qt's own.
        struct Nested {
            QWidget window;
            QTabWidget* outer = nullptr;
            QLabel* label = nullptr;
        };
        Nested ours;
        Nested plain;
        for (Nested* nested : {&ours, &plain}) {
            nested->outer = nested == &ours ? new TabWidget : new QTabWidget;
            (new QVBoxLayout(&nested->window))->addWidget(nested->outer);
            auto* inner = new TabWidget;
            auto* page = new QWidget;
            nested->label = new TextLabel(QStringLiteral("🧮 Short"), page);
            (new QVBoxLayout(page))->addWidget(nested->label);
            inner->addTab(page, QStringLiteral("💉 Inner"));
            nested->outer->addTab(inner, QStringLiteral("🛠 Outer"));
            nested->window.resize(600, 400);
            nested->window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&nested->window));
        }
        settle();

        PaintCounter counter;
        counter.watch(ours.outer);
        counter.watch(plain.outer);
        for (Nested* nested : {&ours, &plain})
            nested->label->setText(QStringLiteral("🧮 A longer text than before, with 💧 and 📅"));
        settle();
        QVERIFY2(counter.painted_whole(plain.outer), "Qt's tab widget repaints on its pages' layout requests");
        QVERIFY(counter.of(ours.outer) > 0);
        QVERIFY(!counter.painted_whole(ours.outer));

        // A corner widget moves the bar: now ours repaints whole.
        counter.reset();
        ours.outer->setCornerWidget(new QLabel(QStringLiteral("corner")), Qt::TopLeftCorner);
        settle();
        QVERIFY(counter.painted_whole(ours.outer));
    }
};

QTEST_MAIN(TestPaintPasses)
#include "test_paint_passes.moc"
