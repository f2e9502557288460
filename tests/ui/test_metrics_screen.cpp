/*
 * Checks the body metrics screen from stored entries through to tiles, table, form and chart. Most
 * tests write people and weights to the store, build the widget and read its text back, while the
 * figures, the change column and the chart geometry are also tested as plain functions on
 * hand-made rows. All dates count back from one fixed day, to which the clock is pinned before
 * each test. Order matters when building rows: the figures and changes take the newest entry
 * first, the chart takes the oldest first.
 */
#include "support/test_support.h"
#include "support/ui_support.h"

#include "clock.h"
#include "ui/common/prompts.h"
#include "ui/common/read_failure.h"
#include "ui/tools/metrics_chart.h"
#include "ui/tools/metrics_panel.h"
#include "ui/tools/metrics_widget.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QTextEdit>
#include <QtTest>

using namespace ui;
using tvx_test::field;
using tvx_test::texts;

namespace {

// The fixed present day of these tests. The dates expected in the chart tests, such as 03/07/26,
// are worked out from it, so changing it means changing those as well.
const QDate TODAY(2026, 3, 10);

qint64 person(const QString& name) {
    return db::add_person(name).value(QStringLiteral("id")).toLongLong();
}

// Stores one weight dated days_ago before TODAY; 20 gives 2026-02-18. Without a body fat argument
// an invalid QVariant is passed, which stands for no reading rather than zero.
void weigh(qint64 person_id, int days_ago, double weight, const QVariant& body_fat = {}) {
    db::add_metric_entry({{QStringLiteral("person_id"), person_id},
                          {QStringLiteral("entry_date"), TODAY.addDays(-days_ago).toString(Qt::ISODate)},
                          {QStringLiteral("weight"), weight},
                          {QStringLiteral("body_fat"), body_fat}});
}

// Entries in chart order (oldest first) with the given weights, a day apart.
db::Records chart_entries(const QList<double>& weights) {
    db::Records rows;
    // The last entry falls on the day before TODAY. With three weights the offsets are -3, -2 and
    // -1, so the dates run from 2026-03-07 to 2026-03-09.
    for (int i = 0; i < weights.size(); ++i)
        rows.append({{QStringLiteral("weight"), weights.at(i)},
                     {QStringLiteral("entry_date"), TODAY.addDays(i - int(weights.size())).toString(Qt::ISODate)}});
    return rows;
}

// Writes each tile as "label=value". The tile's first text is the value and its second the label,
// so the two are swapped here.
QStringList tile_texts(PersonMetricsPanel* panel) {
    QStringList out;
    for (MetricSummaryCard* tile : panel->tiles()) {
        const QStringList texts = tvx_test::texts(tile);
        // value() returns an empty string for a missing text, so an incomplete tile shows up as a
        // failed comparison and not as a crash.
        out << texts.value(1) + QLatin1Char('=') + texts.value(0);
    }
    return out;
}

// Reads one column from top to bottom. Every cell must hold an item, because item() returns null
// for an empty cell and the result is used unchecked.
QStringList column_texts(QTableWidget* table, int column) {
    QStringList out;
    for (int row = 0; row < table->rowCount(); ++row)
        out << table->item(row, column)->text();
    return out;
}

// Types into the form without saving. Omitted arguments blank their fields, which matters for the
// goal: the screen fills that box with the stored goal by itself.
void fill(MetricsWidget& w, const QString& weight, const QString& body_fat = QString(),
          const QString& goal = QString()) {
    field<QLineEdit>(&w, "WeightEdit")->setText(weight);
    field<QLineEdit>(&w, "BodyFatEdit")->setText(body_fat);
    field<QLineEdit>(&w, "GoalEdit")->setText(goal);
}

// Counts the entries of all people, so a row saved under the wrong person would be noticed too.
int entry_count() {
    return tvx_test::scalar(QStringLiteral("SELECT COUNT(*) FROM metrics")).toInt();
}

} // namespace

// Each private slot is a test, and those with a _data partner run once per row, with init() before
// each row.
class TestMetricsScreen : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { tvx_test::init_test_environment(); }
    void init() {
        tvx_test::reset_database();
        // Set again for every test so that the program's present day agrees with TODAY, from which
        // weigh() counts back.
        tvx::pin_clock(QDateTime(TODAY, QTime(9, 0)));
    }

    // --- Tiles and table ----------------------------------------------------------

    void the_worked_example() {
        const qint64 ann = person(QStringLiteral("Ann"));
        weigh(ann, 20, 200);
        weigh(ann, 10, 198);
        weigh(ann, 0, 195, 24.5);
        db::set_goal_weight(180, ann);
        MetricsWidget w;
        PersonMetricsPanel* panel = w.panels().first();
        // Lost is the oldest weight minus the newest, 200 - 195 = 5, and Remaining is the newest
        // minus the goal, 195 - 180 = 15. The table below lists the same entries newest first.
        QCOMPARE(tile_texts(panel), (QStringList{"Current=195 lbs", "Goal=180 lbs", "Lost in App=5 lbs",
                                                 "Remaining=15 lbs", "Body Fat=24.5%"}));
        QCOMPARE(column_texts(panel->table(), 1), (QStringList{"195 lbs", "198 lbs", "200 lbs"}));
        QCOMPARE(column_texts(panel->table(), 2), (QStringList{"24.5%", "—", "—"}));
        // Each row shows its weight minus that of the newer row above it: 198 - 195 = +3, then 200
        // - 198 = +2. The top row has nothing above it and shows a dash.
        QCOMPARE(column_texts(panel->table(), 3), (QStringList{"—", "+3", "+2"}));
        QCOMPARE(field<QLineEdit>(&w, "GoalEdit")->text(), QStringLiteral("180"));
    }

    void figures_data() {
        QTest::addColumn<QList<double>>("newest_first");
        QTest::addColumn<double>("goal");
        QTest::addColumn<QStringList>("values");
        // The values are current, goal, lost and remaining. Here 175 - 170 = 5 is lost, and 170 -
        // 180 would be negative, so the remainder stops at 0.
        QTest::newRow("below the goal: nothing remains")
            << QList<double>{170, 175} << 180.0 << QStringList{"170 lbs", "180 lbs", "5 lbs", "0 lbs"};
        // A goal of 0 means that no goal is set, so both the goal and what remains show a dash. A
        // single entry has nothing to be compared with.
        QTest::newRow("one entry: nothing lost") << QList<double>{190} << 0.0 << QStringList{"190 lbs", "—", "—", "—"};
        // From 180 up to 190 is a gain, which shows as a dash instead of a negative loss; the
        // distance to the goal is still 190 - 170 = 20.
        QTest::newRow("gained: nothing lost")
            << QList<double>{190, 180} << 170.0 << QStringList{"190 lbs", "170 lbs", "—", "20 lbs"};
        // The goal can be shown without any entry, but what remains needs a current weight.
        QTest::newRow("no entry") << QList<double>{} << 150.0 << QStringList{"—", "150 lbs", "—", "—"};
    }
    void figures() {
        QFETCH(QList<double>, newest_first);
        QFETCH(double, goal);
        QFETCH(QStringList, values);
        db::Records rows;
        for (double weight : newest_first)
            rows.append({{QStringLiteral("weight"), weight}});
        QCOMPARE(metric_figures(rows, goal).values, values);
    }

    void change_column_data() {
        QTest::addColumn<QList<double>>("newest_first");
        QTest::addColumn<QStringList>("changes");
        QTest::newRow("equal weights") << QList<double>{150, 150} << QStringList{"—", "0"};
        QTest::newRow("a fall shows its sign") << QList<double>{150, 149.5} << QStringList{"—", "-0.5"};
        // The difference is 150 - 150.001 = -0.001. After rounding it must read "0", with no minus
        // sign left over.
        QTest::newRow("a difference that rounds away") << QList<double>{150.001, 150} << QStringList{"—", "0"};
    }
    void change_column() {
        QFETCH(QList<double>, newest_first);
        QFETCH(QStringList, changes);
        db::Records rows;
        for (double weight : newest_first)
            rows.append({{QStringLiteral("weight"), weight}});
        QCOMPARE(change_texts(rows), changes);
    }

    void goal_fallback_data() {
        QTest::addColumn<bool>("own");
        QTest::addColumn<bool>("shared");
        QTest::addColumn<QString>("tile");
        // Both goals are set here, and the person's own 170 wins over the shared 160.
        QTest::newRow("own goal") << true << true << QStringLiteral("Goal=170 lbs");
        QTest::newRow("shared goal") << false << true << QStringLiteral("Goal=160 lbs");
        QTest::newRow("none") << false << false << QStringLiteral("Goal=—");
    }
    void goal_fallback() {
        QFETCH(bool, own);
        QFETCH(bool, shared);
        QFETCH(QString, tile);
        person(QStringLiteral("Ann"));
        const qint64 bob = person(QStringLiteral("Bob"));
        weigh(bob, 0, 190);
        if (own)
            db::set_goal_weight(170, bob);
        // Called without a person, this sets the shared goal, which serves anyone who has none of
        // their own.
        if (shared)
            db::set_goal_weight(160);
        MetricsWidget w;
        // Bob was added second, so his panel is at index 1, and the goal is the second tile.
        QCOMPARE(tile_texts(w.panels().at(1)).value(1), tile);
    }

    void table_shows_the_twelve_newest() {
        const qint64 ann = person(QStringLiteral("Ann"));
        // Weights rise by 0.25 per day into the past, so the oldest entry that is loaded can be
        // told from the loss shown. Days 0 to 364 are loaded: 200 + 364 * 0.25 = 291, and 291 -
        // 200 = 91. With all 400 the loss would be 99.75.
        for (int day = 0; day < 400; ++day)
            weigh(ann, day, 200 + day * 0.25);
        MetricsWidget w;
        PersonMetricsPanel* panel = w.panels().first();
        QCOMPARE(panel->table()->rowCount(), PersonMetricsPanel::TABLE_ROWS);
        QCOMPARE(panel->chart()->entries().size(), 365);
        // Lost in App runs from the oldest of the 365 loaded entries.
        QCOMPARE(tile_texts(panel).value(2), QStringLiteral("Lost in App=91 lbs"));
    }

    // --- Saving ---------------------------------------------------------------------

    void body_fat_bounds_data() {
        QTest::addColumn<QString>("body_fat");
        QTest::addColumn<bool>("saved");
        // The accepted range is above 0 and up to 100 inclusive, and a blank field is allowed.
        QTest::newRow("100 accepted") << "100" << true;
        QTest::newRow("100.5 refused") << "100.5" << false;
        QTest::newRow("0 refused") << "0" << false;
        QTest::newRow("text refused") << "lean" << false;
        // NaN needs a row of its own because every ordered comparison with it is false, so a test
        // for "below 0 or above 100" alone would let it through.
        QTest::newRow("nan refused") << "nan" << false;
        QTest::newRow("blank is no body fat") << "" << true;
    }
    void body_fat_bounds() {
        QFETCH(QString, body_fat);
        QFETCH(bool, saved);
        const qint64 ann = person(QStringLiteral("Ann"));
        MetricsWidget w;
        // The weight and goal are valid in every row, so only the body fat can decide whether the
        // save goes through.
        fill(w, QStringLiteral("180"), body_fat, QStringLiteral("170"));
        w.save_metrics();
        QCOMPARE(entry_count(), saved ? 1 : 0);
        if (saved) {
            QCOMPARE(prompts::last_shown().title, QStringLiteral("Saved"));
            QCOMPARE(prompts::last_shown().text, QStringLiteral("Metrics saved for Ann. 💜"));
            QVERIFY(field<QLineEdit>(&w, "WeightEdit")->text().isEmpty());
        } else {
            QCOMPARE(prompts::last_shown().title, QStringLiteral("Check body fat"));
            // A refused save keeps what was typed, so the user can correct one field; a successful
            // save clears the form.
            QCOMPARE(field<QLineEdit>(&w, "WeightEdit")->text(), QStringLiteral("180"));
            QCOMPARE(db::get_goal_weight(0, ann), 0.0); // the goal waits too
        }
    }

    void bad_weight_and_goal_data() {
        QTest::addColumn<QString>("weight");
        QTest::addColumn<QString>("goal");
        QTest::addColumn<QString>("title");
        // Text, zero, infinity and NaN in the weight field all get the same message as an empty
        // field.
        QTest::newRow("no weight") << ""
                                   << ""
                                   << "Missing weight";
        QTest::newRow("zero weight") << "0"
                                     << ""
                                     << "Missing weight";
        QTest::newRow("weight text") << "heavy"
                                     << ""
                                     << "Missing weight";
        QTest::newRow("weight infinite") << "inf"
                                         << ""
                                         << "Missing weight";
        QTest::newRow("weight nan") << "nan"
                                    << ""
                                    << "Missing weight";
        // The weight is valid in the goal rows, yet the test expects no entry, so the goal has to
        // be checked before anything is written.
        QTest::newRow("goal text") << "180"
                                   << "slim"
                                   << "Check goal weight";
        QTest::newRow("goal infinite") << "180"
                                       << "inf"
                                       << "Check goal weight";
    }
    void bad_weight_and_goal() {
        QFETCH(QString, weight);
        QFETCH(QString, goal);
        QFETCH(QString, title);
        person(QStringLiteral("Ann"));
        MetricsWidget w;
        fill(w, weight, QString(), goal);
        w.save_metrics();
        QCOMPARE(prompts::last_shown().title, title);
        QCOMPARE(entry_count(), 0);
        // No settings row may exist either: a refused save must leave both tables untouched.
        QVERIFY(db::get_metric_settings().isEmpty());
    }

    void no_person_is_refused() {
        MetricsWidget w;
        // With no people stored the id is an empty optional, so callers must test it before
        // reading the value.
        QVERIFY(!w.current_person_id());
        // A valid weight is entered so that the missing person is the only reason left to refuse.
        fill(w, QStringLiteral("180"));
        w.save_metrics();
        QCOMPARE(prompts::last_shown().title, QStringLiteral("Missing person"));
        QVERIFY(w.panels().isEmpty());
    }

    void same_date_overwrites() {
        const qint64 ann = person(QStringLiteral("Ann"));
        MetricsWidget w;
        fill(w, QStringLiteral("181"), QStringLiteral("25"));
        field<QTextEdit>(&w, "NotesEdit")->setPlainText(QStringLiteral("  first  "));
        w.save_metrics();
        // The date field is left alone, so both saves fall on the same date. Body fat is blanked
        // by fill(), and the notes can only be empty because the first save cleared them.
        fill(w, QStringLiteral("180.5"));
        w.save_metrics();
        const db::Records rows = db::get_metric_entries(ann);
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().value(QStringLiteral("weight")).toDouble(), 180.5);
        // The second save replaces the whole entry instead of merging into it, so fields left
        // blank erase the earlier 25 and "first".
        QVERIFY(rows.first().value(QStringLiteral("body_fat")).isNull());
        QCOMPARE(rows.first().value(QStringLiteral("notes")).toString(), QString());
        QCOMPARE(tile_texts(w.panels().first()).value(0), QStringLiteral("Current=180.5 lbs"));
    }

    // Profiles added later get their panel and their place in the list; the choice stays.
    void profiles_follow_the_store() {
        person(QStringLiteral("Ann"));
        const qint64 bob = person(QStringLiteral("Bob"));
        MetricsWidget w;
        auto* people = field<QComboBox>(&w, "PersonCombo");
        people->setCurrentIndex(1);
        QCOMPARE(w.current_person_id(), std::optional<qint64>(bob));
        // QPointer turns null when its object is deleted. A plain pointer could still compare
        // equal if a rebuilt panel happened to get the same address.
        const QPointer<PersonMetricsPanel> first = w.panels().first();
        w.refresh();
        QCOMPARE(w.panels().first(), first.data()); // nothing changed, nothing rebuilt
        person(QStringLiteral("Cyd"));
        w.refresh();
        QCOMPARE(w.panels().size(), 3);
        QCOMPARE(people->count(), 3);
        // Bob must stay chosen after the list has grown, as a save goes to the person selected at
        // that time.
        QCOMPARE(w.current_person_name(), QStringLiteral("Bob"));
    }

    void failed_read_is_shown_in_place() {
        const qint64 ann = person(QStringLiteral("Ann"));
        weigh(ann, 0, 180);
        // Built while the store can still be read, so the panels already hold good figures before
        // the read is made to fail.
        MetricsWidget w;
        // A view where the table belongs: every read of it fails.
        tvx_test::exec(QStringLiteral("DROP TABLE metric_settings"));
        tvx_test::exec(QStringLiteral("CREATE VIEW metric_settings AS SELECT 1 AS unrelated"));
        const QList<PersonMetricsPanel*> panels = w.panels();
        w.refresh();
        QCOMPARE(read_failure_line(&w), READ_FAILURE_TEXT);
        // The window is never opened, so isVisible() would be false whatever happened.
        // isVisibleTo() asks whether the label would show once the window does.
        QVERIFY(read_failure_label(&w)->isVisibleTo(&w));
        QVERIFY2(read_failure_label(&w)->toolTip().startsWith(QStringLiteral("no such column: ")),
                 qPrintable(read_failure_label(&w)->toolTip()));
        // A failed refresh is reported by the label and its tooltip alone, without a message box,
        // and the old panels stay in place with their last figures.
        QVERIFY(prompts::shown().isEmpty());
        QCOMPARE(w.panels(), panels);
        QCOMPARE(tile_texts(w.panels().first()).value(0), QStringLiteral("Current=180 lbs"));
    }

    // --- The chart ------------------------------------------------------------------

    void chart_scale_data() {
        QTest::addColumn<QList<double>>("weights");
        QTest::addColumn<double>("bottom");
        QTest::addColumn<double>("top");
        QTest::addColumn<QStringList>("labels");
        // Equal weights have a range of zero, which would leave the axis without height, so it is
        // widened to 148 - 152.
        QTest::newRow("equal weights widen by one")
            << QList<double>{150, 150} << 148.0 << 152.0 << QStringList{"152.0", "151.0", "150.0", "149.0", "148.0"};
        // The axis extends 12% of the range beyond each end: 12 below 100 and 12 above 200. Five
        // labels run from top to bottom in steps of (212 - 88) / 4 = 31.
        QTest::newRow("100 and 200") << QList<double>{100, 200} << 88.0 << 212.0
                                     << QStringList{"212.0", "181.0", "150.0", "119.0", "88.0"};
        // Gives the same axis as the row above. If the zeros counted, the lowest weight would be 0
        // and the real trend would be squeezed into the upper half.
        QTest::newRow("zero weights are left out") << QList<double>{0, 100, 0, 200} << 88.0 << 212.0
                                                   << QStringList{"212.0", "181.0", "150.0", "119.0", "88.0"};
    }
    void chart_scale() {
        QFETCH(QList<double>, weights);
        QFETCH(double, bottom);
        QFETCH(double, top);
        QFETCH(QStringList, labels);
        const WeightChartGeometry g = weight_chart_geometry(QSizeF(400, 300), chart_entries(weights));
        QVERIFY(g.drawable);
        QCOMPARE(g.axis_bottom, bottom);
        QCOMPARE(g.axis_top, top);
        QCOMPARE(g.grid_labels, labels);
    }

    void chart_geometry() {
        // 400 × 300: frame 18..382 × 18..282, plot 53..372 × 63..254.
        const WeightChartGeometry g = weight_chart_geometry(QSizeF(400, 300), chart_entries({150, 150, 160}));
        QCOMPARE(g.frame, QRectF(18, 18, 364, 264));
        QCOMPARE(g.title_box, QRectF(18, 18, 364, 24));
        QCOMPARE(g.plot, QRectF(53, 63, 319, 191));
        // Five lines divide the height of 191 into four steps of 47.75, listed from the top down
        // like the labels.
        QCOMPARE(g.grid_y, (QList<double>{63, 110.75, 158.5, 206.25, 254}));
        // Label boxes end at x = 45, which leaves a gap of 8 before the plot at 53.
        QCOMPARE(g.label_boxes.first(), QRectF(0, 55, 45, 18));
        // Evenly spaced by order; 150 sits 1/12 of the axis (148.8 – 161.2 → 1.2/12.4) above the bottom.
        QCOMPARE(g.points.size(), 3);
        QCOMPARE(g.points.at(0).x(), 53.0);
        // Spacing depends on the position in the list, not on the date: the middle of 53 and 372
        // is 212.5.
        QCOMPARE(g.points.at(1).x(), 212.5);
        QCOMPARE(g.points.at(2).x(), 372.0);
        QCOMPARE(g.points.at(0).y(), 254 - 1.2 / 12.4 * 191);
        QCOMPARE(g.points.at(2).y(), 254 - 11.2 / 12.4 * 191);
        // The first date box starts at the plot's left edge and the last one ends at its right
        // edge, 252 + 120 = 372. Both sit 8 below the plot, at 254 + 8.
        QCOMPARE(g.first_date_box, QRectF(53, 262, 120, 18));
        QCOMPARE(g.last_date_box, QRectF(252, 262, 120, 18));
        QCOMPARE(g.first_date, QStringLiteral("03/07/26"));
        QCOMPARE(g.last_date, QStringLiteral("03/09/26"));

        // Labels wider than the margin move the plot right instead of being cut.
        const WeightChartGeometry wide =
            weight_chart_geometry(QSizeF(400, 300), chart_entries({150, 160}), [](const QString&) { return 60.0; });
        // The passed function reports every label as 60 wide. The box becomes 62, and with the gap
        // of 8 the plot starts at 70 instead of 53.
        QCOMPARE(wide.plot.left(), 70.0);
        QCOMPARE(wide.points.first().x(), 70.0);
        QCOMPARE(wide.label_boxes.first().width(), 62.0);
    }

    void chart_hint_and_description() {
        const qint64 ann = person(QStringLiteral("Ann"));
        weigh(ann, 3, 200);
        MetricsWidget w;
        WeightChart* chart = w.panels().first()->chart();
        // One entry makes no line, so the chart shows its hint, and the accessible description has
        // to say the same to a screen reader.
        QVERIFY(!chart->geometry_for_size().drawable);
        QCOMPARE(chart->accessibleName(), QStringLiteral("Weight trend"));
        QVERIFY(chart->accessibleDescription().contains(WeightChart::HINT));
        weigh(ann, 2, 195);
        weigh(ann, 1, 198);
        // The chart pointer is used again after the refresh, which relies on the panel being
        // updated in place and not rebuilt.
        w.refresh();
        // The widget has not been shown, so the chart may not have a size yet, and without one
        // nothing can be drawn even with enough entries.
        QVERIFY(chart->geometry_for_size().drawable || chart->size().isEmpty());
        // The description names the first and last entries by date and the extremes separately:
        // the lowest, 195, is the middle entry and would be missing otherwise.
        QCOMPARE(chart->accessibleDescription(),
                 QStringLiteral("3 weight entries, from 200 lbs on 03/07/26 to 198 lbs on 03/09/26; lowest 195 lbs, "
                                "highest 200 lbs."));
        // Painting runs without fault at the widget's own size.
        chart->resize(360, 240);
        // grab() renders the chart into a pixmap, which runs the paint code without a visible
        // window. The resize before it makes sure there is an area to paint.
        QVERIFY(!chart->grab().isNull());
    }
};

// Creates the application object that widgets need before running the tests. The moc include must
// follow the class, as the class is defined in a .cpp file.
QTEST_MAIN(TestMetricsScreen)
#include "test_metrics_screen.moc"
