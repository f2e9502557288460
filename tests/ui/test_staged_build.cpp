#include "ui/common/refresh_hold.h"
#include "ui/common/staged_build.h"

#include <QApplication>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>

using namespace ui;

// A long column built a screenful at a time: the view is whole at once, the
// rest follows while idle or as the user scrolls, in order, never under an
// open dialog, and a new plan replaces the old one.
namespace {

constexpr int ROW_HEIGHT = 100;
constexpr int ROWS = 40;

struct Column {
    std::unique_ptr<QScrollArea> area = std::make_unique<QScrollArea>();
    QWidget* host = new QWidget;
    QVBoxLayout* rows = new QVBoxLayout(host);
    StagedBuild* staged = nullptr;
    QStringList built;

    Column() {
        rows->setSpacing(0);
        rows->setContentsMargins(0, 0, 0, 0);
        area->setWidgetResizable(true);
        area->setWidget(host);
        area->resize(400, 300);
        area->show();
        QVERIFY(QTest::qWaitForWindowExposed(area.get()));
        staged = new StagedBuild(area.get());
    }

    QList<StagedBuild::Step> steps(const QString& prefix, int count = ROWS) {
        QList<StagedBuild::Step> list;
        for (int i = 0; i < count; ++i) {
            list.append([this, prefix, i] {
                const QString name = prefix + QString::number(i);
                auto* row = new QLabel(name, host);
                row->setFixedHeight(ROW_HEIGHT);
                rows->addWidget(row);
                built.append(name);
                return ROW_HEIGHT;
            });
        }
        return list;
    }
};

QStringList names(const QString& prefix, int from, int to) {
    QStringList list;
    for (int i = from; i < to; ++i)
        list.append(prefix + QString::number(i));
    return list;
}

} // namespace

class TestStagedBuild : public QObject {
    Q_OBJECT

private slots:
    void the_view_first_then_the_rest_in_order() {
        Column column;
        column.staged->start(column.steps(QStringLiteral("a")));
        // The 300 px view (and no more than a screen past it) is there before the event loop runs.
        QVERIFY(column.built.size() >= 3);
        QVERIFY(column.built.size() <= 6);
        QVERIFY(column.staged->pending());
        QTRY_VERIFY(!column.staged->pending());
        QCOMPARE(column.built, names(QStringLiteral("a"), 0, ROWS));
    }

    void scrolling_builds_what_comes_into_view() {
        Column column;
        column.staged->start(column.steps(QStringLiteral("a")));
        const qsizetype before = column.built.size();
        column.host->setMinimumHeight(ROWS * ROW_HEIGHT);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        column.area->verticalScrollBar()->setValue(2000);
        // Built at once, before any slice could run: everything to a screen below the view.
        QVERIFY(column.built.size() > before);
        QVERIFY(column.built.size() * ROW_HEIGHT >= 2000 + column.area->viewport()->height());
        QCOMPARE(column.built, names(QStringLiteral("a"), 0, int(column.built.size())));
    }

    void nothing_is_built_while_a_dialog_is_open() {
        Column column;
        auto hold = std::make_unique<RefreshHold>();
        column.staged->start(column.steps(QStringLiteral("a")));
        const qsizetype first = column.built.size();
        QTest::qWait(300);
        column.area->verticalScrollBar()->setValue(column.area->verticalScrollBar()->maximum());
        QCOMPARE(column.built.size(), first);
        hold.reset();
        QTRY_VERIFY(!column.staged->pending());
        QCOMPARE(column.built, names(QStringLiteral("a"), 0, ROWS));
    }

    void a_new_plan_drops_the_rest_of_the_old() {
        Column column;
        column.staged->start(column.steps(QStringLiteral("old")));
        const qsizetype old_rows = column.built.size();
        QVERIFY(old_rows < ROWS);
        column.staged->start(column.steps(QStringLiteral("new"), 10));
        QTRY_VERIFY(!column.staged->pending());
        QTest::qWait(100);
        QCOMPARE(column.built, names(QStringLiteral("old"), 0, int(old_rows)) + names(QStringLiteral("new"), 0, 10));
        // Finishing builds everything left at once; with nothing left it does nothing.
        column.staged->start(column.steps(QStringLiteral("more")));
        column.staged->finish();
        QVERIFY(!column.staged->pending());
        QCOMPARE(column.built.size(), old_rows + 10 + ROWS);
        column.staged->finish();
        QCOMPARE(column.built.size(), old_rows + 10 + ROWS);
    }
};

QTEST_MAIN(TestStagedBuild)
#include "test_staged_build.moc"
