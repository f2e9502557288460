#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <QtTest>

#include <algorithm>
#include <functional>

// Includes run one way: formats below the store, the store below the rules, the
// rules below the screens; no folder of src/ includes a folder that includes it
// back (a file at the top of src/ counts as its own folder), and no two files
// (a header and its source count as one) include each other, directly or round
// a longer circle. Read from the #include lines themselves, so a new include
// that closes a circle fails here.
namespace {

using Graph = QHash<QString, QSet<QString>>;

// One circle in the graph as its nodes in order, the first repeated at the end;
// empty when there is none. Nodes are visited in sorted order so the circle
// reported is always the same one.
QStringList find_cycle(const Graph& graph) {
    enum class Mark { Unseen, Open, Done };
    QHash<QString, Mark> marks;
    QStringList path;
    QStringList cycle;
    std::function<bool(const QString&)> visit = [&](const QString& node) {
        marks[node] = Mark::Open;
        path.append(node);
        QStringList next(graph.value(node).begin(), graph.value(node).end());
        std::sort(next.begin(), next.end());
        for (const QString& to : next) {
            const Mark mark = marks.value(to, Mark::Unseen);
            if (mark == Mark::Open) {
                cycle = path.mid(path.indexOf(to));
                cycle.append(to);
                return true;
            }
            if (mark == Mark::Unseen && visit(to))
                return true;
        }
        path.removeLast();
        marks[node] = Mark::Done;
        return false;
    };
    QStringList nodes = graph.keys();
    std::sort(nodes.begin(), nodes.end());
    for (const QString& node : nodes) {
        if (marks.value(node, Mark::Unseen) == Mark::Unseen && visit(node))
            return cycle;
    }
    return {};
}

// "ui/home/home_widget.cpp" -> "ui/home/home_widget": a header and its source are one unit,
// and so is a unit's private header ("database/connection_internal.h", shared by the
// files that implement the unit, and including its public header).
QString unit_of(const QString& path) {
    QString unit = path.left(path.lastIndexOf(QLatin1Char('.')));
    if (unit.endsWith(QStringLiteral("_internal")))
        unit.chop(int(qstrlen("_internal")));
    return unit;
}

QString folder_of(const QString& path) {
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? path : path.left(slash);
}

// The project includes of every file under src/, unit to unit, paths relative to src/.
Graph unit_graph() {
    const QString src = QStringLiteral(TVX_SOURCE_DIR "/src/");
    static const QRegularExpression include(QStringLiteral("^\\s*#\\s*include\\s+\"([^\"]+)\""),
                                            QRegularExpression::MultilineOption);
    Graph graph;
    QDirIterator files(src, {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            qFatal("cannot read %s", qPrintable(path));
        const QString from = unit_of(path.mid(src.size()));
        graph[from];
        const QString text = QString::fromUtf8(file.readAll());
        for (auto match = include.globalMatch(text); match.hasNext();) {
            const QString target = match.next().captured(1);
            if (!QFile::exists(src + target))
                continue;
            const QString to = unit_of(target);
            if (to != from)
                graph[from].insert(to);
        }
    }
    return graph;
}

Graph folder_graph(const Graph& units) {
    Graph folders;
    for (auto it = units.begin(); it != units.end(); ++it) {
        const QString from = folder_of(it.key());
        folders[from];
        for (const QString& to : it.value()) {
            if (folder_of(to) != from)
                folders[from].insert(folder_of(to));
        }
    }
    return folders;
}

// "a>b c>a" -> a graph with the edges a->b and c->a.
Graph graph_of(const QString& edges) {
    Graph graph;
    for (const QString& edge : edges.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QStringList ends = edge.split(QLatin1Char('>'));
        graph[ends.at(0)].insert(ends.at(1));
        graph[ends.at(1)];
    }
    return graph;
}

} // namespace

class TestIncludeLayers : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The finder itself, so that the checks below can fail.
    void finds_cycles_data() {
        QTest::addColumn<QString>("edges");
        QTest::addColumn<QString>("cycle");
        const auto row = [](const char* name, const char* edges, const char* cycle) {
            QTest::newRow(name) << QString::fromLatin1(edges) << QString::fromLatin1(cycle);
        };
        row("none: a chain", "a>b b>c", "");
        row("none: a diamond", "a>b a>c b>d c>d", "");
        row("two files", "a>b b>a", "a b a");
        row("round three", "x>a a>b b>c c>a", "a b c a");
        row("behind a clean branch", "a>b b>c a>d d>e e>d", "d e d");
    }
    void finds_cycles() {
        QFETCH(QString, edges);
        QFETCH(QString, cycle);
        QCOMPARE(find_cycle(graph_of(edges)).join(QLatin1Char(' ')), cycle);
    }

    void the_graph_is_read() {
        // What the checks stand on: the screens' own include lines.
        const Graph units = unit_graph();
        QVERIFY(units.value(QStringLiteral("ui/home/home_widget")).contains(QStringLiteral("ui/home/home_column")));
        QVERIFY(folder_graph(units).value(QStringLiteral("ui/inventory")).contains(QStringLiteral("ui/library")));
        QVERIFY(folder_graph(units).value(QStringLiteral("rules")).contains(QStringLiteral("database")));
        QVERIFY(folder_graph(units).value(QStringLiteral("database")).contains(QStringLiteral("formats")));
    }

    void no_circle_between_folders() {
        const QStringList cycle = find_cycle(folder_graph(unit_graph()));
        QVERIFY2(cycle.isEmpty(), qPrintable(cycle.join(QStringLiteral(" -> "))));
    }

    void no_circle_between_files() {
        const QStringList cycle = find_cycle(unit_graph());
        QVERIFY2(cycle.isEmpty(), qPrintable(cycle.join(QStringLiteral(" -> "))));
    }
};

QTEST_GUILESS_MAIN(TestIncludeLayers)
#include "test_include_layers.moc"
