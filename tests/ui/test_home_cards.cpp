/*
 * Checks what one DoseCard shows and does, along two paths. Appearance tests build the card
 * straight from a hand-made Record and a viewed date, then read its texts, progress bar, value
 * boxes and gauge, or compare painted text with real labels pixel by pixel. Behaviour tests write
 * rows to the test database, let a HomeWidget build the cards, click a control and then read both
 * database and board. Prompt answers and dialog handlers must be in place before the click,
 * because the click itself opens them; settle() comes before the results are read, and cards are
 * fetched anew after it.
 */
#include "home_test_fixture.h"

#include "clock.h"
#include "styles.h"
#include "ui/common/text_measure.h"
#include "ui/home/home_syringe_ticker.h"
#include "ui/common/prompts.h"
#include "ui/common/layout_helpers.h"

#include <QPainter>
#include <QProgressBar>
#include <QVBoxLayout>

#include <utility>

using namespace ui;

using namespace home_test;
using db::Record;
using db::Records;

namespace {

// Stands in for the row the board would hand a card: a 250 mcg dose at 8:00 AM, due every day,
// with no vial, room item, cycle or sites. Tests pass in just the fields they are about, so
// changing a default here shifts the expected texts of many tests.
Record due_item(const Record& extra = {}) {
    Record item = {{QStringLiteral("home_status"), QStringLiteral("due")},
                   {QStringLiteral("id"), 4242},
                   {QStringLiteral("person_name"), QStringLiteral("Ana")},
                   {QStringLiteral("peptide_name"), QStringLiteral("BPC-157")},
                   {QStringLiteral("category"), QStringLiteral("Healing / Repair")},
                   {QStringLiteral("dose_amount"), 250.0},
                   {QStringLiteral("dose_unit"), QStringLiteral("mcg")},
                   {QStringLiteral("dose_time"), QStringLiteral("8:00 AM")},
                   {QStringLiteral("dose_times"), QStringLiteral("8:00 AM")},
                   {QStringLiteral("next_dose_date"), QStringLiteral("2026-03-10")},
                   {QStringLiteral("frequency_days"), 1},
                   {QStringLiteral("schedule_days"), QString()},
                   {QStringLiteral("fasting_required"), 0},
                   {QStringLiteral("notes"), QString()},
                   {QStringLiteral("cycle_on_weeks"), 0},
                   {QStringLiteral("washout_weeks"), 0},
                   {QStringLiteral("cycle_start_date"), QString()},
                   {QStringLiteral("fridge_vial_id"), QVariant()},
                   {QStringLiteral("room_temp_item_id"), QVariant()},
                   {QStringLiteral("injection_sites"), QString()},
                   {QStringLiteral("injection_site_index"), 0}};
    // Copied in after the defaults, so a key in `extra` replaces the default of that name; a
    // washout test turns "due" into "washout" this way.
    for (auto it = extra.cbegin(); it != extra.cend(); ++it)
        item.insert(it.key(), it.value());
    return item;
}

// The reverse order of due_item: `extra` goes in first and the vial's own fields are written over
// it, so strength, remaining amount and liquid come from the arguments even if `extra` names them.
// The label is left empty, which makes the card fall back to the peptide's name.
Record with_vial(double strength, double remaining, double bac_ml, const Record& extra = {}) {
    Record item = due_item(extra);
    item.insert(QStringLiteral("fridge_vial_id"), 7);
    item.insert(QStringLiteral("vial_label"), QString());
    item.insert(QStringLiteral("original_strength_mg"), strength);
    item.insert(QStringLiteral("remaining_mg"), remaining);
    item.insert(QStringLiteral("bac_ml"), bac_ml);
    item.insert(QStringLiteral("acetic_ml"), 0.0);
    return item;
}

// One string for searches by fragment, where QStringList::contains would need a whole line to
// match. The bar keeps a fragment from matching across the end of one line and the start of the
// next.
QString joined(QWidget* w) {
    return texts(w).join(QLatin1Char('|'));
}

// Gives the first line with that prefix, in the order texts() lists them. An empty result means
// that there is no such line, and several tests rely on it to prove a line absent.
QString starts_with(QWidget* w, const QString& prefix) {
    for (const QString& t : texts(w))
        if (t.startsWith(prefix))
            return t;
    return {};
}

// A painted widget and the widget of labels it stands for, under the
// program's theme: the same sizes, and the same pixels at `width`.
void expect_painted_as_labels(QWidget* painted, QWidget* labels, int width, int extra_height = 0) {
    // A failing check in here returns from this helper, not from the test that called it. The test
    // is still marked as failed, but its next statement would run, so keep this call the last one
    // in a test.
    QCOMPARE(painted->sizeHint(), labels->sizeHint());
    QCOMPARE(painted->minimumSizeHint(), labels->minimumSizeHint());
    // Narrow widths force wrapping and wide ones don't, so a difference in how lines break shows
    // up as a different height before any pixels are compared.
    for (const int w : {60, 90, 150, 300, width})
        QCOMPARE(painted->heightForWidth(w), labels->heightForWidth(w));
    // The height comes from the labels plus the spare pixels asked for, and both widgets get the
    // same size. They sit one above the other with a 10 px gap, so neither covers the other in
    // their common parent.
    const QSize size(width, labels->heightForWidth(width) + extra_height);
    painted->setGeometry(QRect(QPoint(0, 0), size));
    labels->setGeometry(QRect(QPoint(0, size.height() + 10), size));
    // Lets layout and paint work that the new geometry has queued finish before the two are
    // grabbed.
    QCoreApplication::processEvents();
    const QImage drawn = painted->grab().toImage();
    const QImage reference = labels->grab().toImage();
    // The sizes are compared first because that failure prints both values; the image comparison
    // can say no more than that some pixel differs.
    QCOMPARE(drawn.size(), reference.size());
    QVERIFY(drawn == reference);
}

// The painted line of `owner` whose text starts with `prefix`, looked for
// through its layouts and nested layouts.
PaintedLine* painted_line(QLayout* layout, const QString& prefix) {
    // Searches depth first. A null layout ends the loop at once, which is what lets the recursion
    // pass on item->layout() unchecked for items that are not layouts. QLayoutItem is not a
    // QObject, so the cast has to be dynamic_cast. Child widgets are not entered, since the item
    // holding a widget reports no layout of its own.
    for (int i = 0; layout && i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (auto* line = dynamic_cast<PaintedLine*>(item); line && line->text().startsWith(prefix))
            return line;
        if (PaintedLine* inner = painted_line(item->layout(), prefix))
            return inner;
    }
    return nullptr;
}

// The card, or the value box in it, painting a line that starts with `prefix`.
std::pair<QWidget*, PaintedLine*> painted_line(DoseCard* card, const QString& prefix) {
    // The layout search stops at child widgets, so the value boxes are listed here as owners of
    // their own. The card comes first and wins if both paint a line with the prefix. The owner is
    // returned too, because a label compared with the line has to be a child of the same widget to
    // fall under the same style rules.
    QList<QWidget*> owners{card};
    for (MiniInfo* box : card->findChildren<MiniInfo*>())
        owners << box;
    for (QWidget* owner : owners) {
        if (PaintedLine* line = painted_line(owner->layout(), prefix))
            return {owner, line};
    }
    return {nullptr, nullptr};
}

// The program's theme for one test.
struct Theme {
    // The member is initialised before the constructor's body runs, so it holds the sheet that was
    // set before the theme. The sheet belongs to the whole application and would carry over into
    // the following tests if the destructor did not put it back.
    QString before = qApp->styleSheet();
    Theme() { qApp->setStyleSheet(application_style_sheet()); }
    ~Theme() { qApp->setStyleSheet(before); }
};

} // namespace

// Each private slot is a test, and a slot of the same name ending in _data supplies its rows. Qt
// Test calls init() and cleanup() around each row as well as around each plain test, so rows share
// neither database contents nor a moved clock.
class TestHomeCards : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { tvx_test::init_test_environment(); }
    // Today is Tuesday 10 March 2026 at 9:15 for each test. Next dose dates, countdowns and the
    // titration date below are counted from it, so moving this day changes their expected values.
    void init() {
        tvx_test::reset_database();
        tvx::pin_clock(QDateTime(QDate(2026, 3, 10), QTime(9, 15)));
    }
    void cleanup() { tvx::pin_clock(QDateTime()); }

    void washout_card_resume_sentence_data() {
        QTest::addColumn<QVariant>("start");
        QTest::addColumn<QString>("viewed");
        QTest::addColumn<QString>("ending");
        // Four weeks on and two weeks of washout make a cycle of 28 + 14 = 42 days. From 1
        // January, 11 February is day 41, the last day of the break, so dosing resumes the next
        // day.
        QTest::newRow("day 41") << QVariant("2026-01-01") << "2026-02-11"
                                << "not because anything is wrong. Dosing resumes tomorrow.";
        // Day 28 is the first day of washout: 42 - 28 leaves 14 days until dosing resumes.
        QTest::newRow("day 28") << QVariant("2026-01-01") << "2026-01-29"
                                << "wrong. Dosing resumes in 14 days.";
        // Without a start date there is nothing to count from, so the note has to stop before the
        // resume sentence. The leading ellipsis is a mark for the test, not part of the expected
        // text.
        QTest::newRow("no cycle start") << QVariant() << "2026-02-11"
                                        << "…not because anything is wrong.";
    }
    void washout_card_resume_sentence() {
        QFETCH(QVariant, start);
        QFETCH(QString, viewed);
        QFETCH(QString, ending);
        Record item = due_item({{QStringLiteral("home_status"), QStringLiteral("washout")},
                                {QStringLiteral("cycle_on_weeks"), 4},
                                {QStringLiteral("washout_weeks"), 2},
                                {QStringLiteral("cycle_start_date"), start}});
        // The third argument is the day being viewed. The countdown follows it and not the pinned
        // clock, which stands at 10 March while these rows view January and February.
        DoseCard card(item, nullptr, viewed);
        QCOMPARE(card.objectName(), QStringLiteral("DoseCardWashout"));
        const QStringList shown = texts(&card);
        QCOMPARE(shown.value(0), QStringLiteral("💚 BPC-157"));
        QCOMPARE(shown.value(1), QStringLiteral("🌙 In Washout Cycle"));
        const QString note = shown.value(2);
        QVERIFY(note.startsWith(QStringLiteral("Nothing is due for this peptide today because it's currently on a "
                                               "scheduled washout break, not because anything is wrong.")));
        // The mark is cut off before comparing. Matching the end of the note matters here: the
        // words about nothing being wrong occur in each row's note, and finding them last is what
        // proves that no resume sentence follows.
        if (ending.startsWith(QStringLiteral("…")))
            QVERIFY2(note.endsWith(ending.mid(1)), qPrintable(note));
        else
            QVERIFY2(note.endsWith(ending), qPrintable(note));
        // A washout day has no dose to act on, so the card must offer neither the taken box nor a
        // button.
        QVERIFY(!card.findChild<QCheckBox*>());
        QVERIFY(!card.findChild<QPushButton*>());
    }

    void due_card_washout_countdown_data() {
        QTest::addColumn<int>("washout_weeks");
        QTest::addColumn<QString>("viewed");
        QTest::addColumn<QString>("countdown");
        // Washout begins 4 x 7 = 28 days after the cycle's start. Day 0 is therefore 28 days away
        // from it, and 28 January, day 27, is the day before.
        QTest::newRow("day 0") << 2 << "2026-01-01"
                               << "⏳ Washout begins in 28 days";
        QTest::newRow("day 27") << 2 << "2026-01-28"
                                << "⏳ Washout begins tomorrow";
        // The same day as the row above, but a cycle without washout weeks has no break to
        // announce, so the line must be missing.
        QTest::newRow("no washout weeks") << 0 << "2026-01-28"
                                          << "";
    }
    void due_card_washout_countdown() {
        QFETCH(int, washout_weeks);
        QFETCH(QString, viewed);
        QFETCH(QString, countdown);
        DoseCard card(due_item({{QStringLiteral("cycle_on_weeks"), 4},
                                {QStringLiteral("washout_weeks"), washout_weeks},
                                {QStringLiteral("cycle_start_date"), QStringLiteral("2026-01-01")}}),
                      nullptr, viewed);
        // An empty expectation means no such line. The run-out forecast of a vial starts with the
        // same hourglass, but this item has no vial, so the line found can't be the forecast.
        QCOMPARE(starts_with(&card, QStringLiteral("⏳")), countdown);
    }

    void due_card_lines_in_order() {
        DoseCard card(due_item({{QStringLiteral("notes"), QStringLiteral("  after breakfast ")},
                                {QStringLiteral("fasting_required"), 1},
                                {QStringLiteral("schedule_days"), QStringLiteral("MON,WED,FRI")}}),
                      nullptr, QStringLiteral("2026-03-10"));
        QCOMPARE(card.objectName(), QStringLiteral("DoseCard"));
        // Comparing the whole list fixes the order and also rules out extra lines. The note is
        // trimmed of its outer spaces, and the weekday list stands where a card without weekdays
        // says how often the dose repeats.
        QCOMPARE(texts(&card),
                 (QStringList{"💚 BPC-157", "💉 250 mcg  •  🕒 8:00 AM", "📅 Due: 03/10/26", "📝 after breakfast",
                              "🌙 Take while fasting", "🧊 Not linked to a vial or room temp item",
                              "Manual schedule — no vial remaining mg to track.", "📈 No upcoming titration step.",
                              "Scheduled: MON,WED,FRI"}));
        auto* check = card.findChild<QCheckBox*>(QStringLiteral("TakenCheck"));
        QVERIFY(check && !check->isChecked() && check->isEnabled());
        QVERIFY(button(&card, QStringLiteral("💉 Log Dose")));
        QCOMPARE(button(&card, QStringLiteral("⏭ Skip"))->objectName(), QStringLiteral("SkipButton"));
        QCOMPARE(button(&card, QStringLiteral("🗑 Delete"))->objectName(), QStringLiteral("DeleteButton"));

        // No time, no weekdays, no note and no fasting. Since contains() on a list matches whole
        // lines, finding "💉 250 mcg" also shows that no time follows the amount.
        DoseCard plain(due_item({{QStringLiteral("dose_time"), QString()},
                                 {QStringLiteral("dose_times"), QString()},
                                 {QStringLiteral("frequency_days"), 7}}),
                       nullptr, QStringLiteral("2026-03-10"));
        QVERIFY(texts(&plain).contains(QStringLiteral("💉 250 mcg")));
        QVERIFY(texts(&plain).contains(QStringLiteral("Repeats every 7 days")));
        QVERIFY(!joined(&plain).contains(QStringLiteral("📝")));
        QVERIFY(!joined(&plain).contains(QStringLiteral("fasting")));
    }

    // A value box is painted, yet measures and looks exactly as the frame with
    // a "CardTitle" and a "MutedText" label it stands for, under the program's
    // theme: one line or wrapped, and in a box taller than it needs.
    void value_box_is_its_two_labels_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("label");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("extra");
        QTest::newRow("one line") << "11.5 mg"
                                  << "Remaining" << 150 << 0;
        // With 10 px margins on each side, a 90 px box leaves at most 70 px for text, so the value
        // has to wrap as a label would wrap it.
        QTest::newRow("wrapped") << "1234567.891 ml of a long stock name"
                                 << "Remaining" << 90 << 0;
        // The box gets 37 px more than it needs. That number is odd, so sharing it between two
        // lines leaves a pixel over, and it has to land where the real layout puts it.
        QTest::newRow("taller than needed") << "15 mg"
                                            << "Original" << 140 << 37;
        QTest::newRow("empty value") << ""
                                     << "Remaining" << 120 << 0;
    }
    void value_box_is_its_two_labels() {
        QFETCH(QString, value);
        QFETCH(QString, label);
        QFETCH(int, width);
        QFETCH(int, extra);
        // Declared before the host so that it is destroyed after it: the old sheet comes back once
        // the host and its children are gone.
        const Theme theme;
        QWidget host;
        host.setStyleSheet(QStringLiteral("QLabel { background: transparent; } QFrame#MiniInfo { background-color: "
                                          "#0e1020; border: 1px solid #23284a; border-radius: 12px; }"));
        // MiniInfo takes the label first and the value second, while the value is shown on top.
        // The reference frame below therefore adds the value before the label. It also takes the
        // object name MiniInfo, so that the host's rule gives it the same background and border.
        auto* box = new MiniInfo(label, value, &host);
        auto* frame = new QFrame(&host);
        frame->setObjectName(QStringLiteral("MiniInfo"));
        auto* layout = new QVBoxLayout(frame);
        layout->setContentsMargins(10, 8, 10, 8);
        layout->setSpacing(3);
        for (const auto& [text, look] :
             {std::pair{value, QStringLiteral("CardTitle")}, std::pair{label, QStringLiteral("MutedText")}}) {
            auto* line = new TextLabel(text, frame);
            line->setObjectName(look);
            line->setWordWrap(true);
            line->setAlignment(Qt::AlignCenter);
            layout->addWidget(line);
        }
        host.resize(600, 400);
        host.show();
        // Showing the host polishes its children, which is when style sheet fonts and padding take
        // effect. Measured earlier, the two could agree on unstyled sizes and prove nothing.
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        expect_painted_as_labels(box, frame, width, extra);
    }

    // Lines a card paints itself measure and look exactly as the labels they
    // stand for: their looks (object name, look rule), wrapping or not.
    void painted_lines_are_their_labels_data() {
        QTest::addColumn<int>("width");
        QTest::newRow("wide") << 420;
        QTest::newRow("narrow, wrapping") << 150;
    }
    void painted_lines_are_their_labels() {
        QFETCH(int, width);
        const Theme theme;
        QWidget host;
        host.setStyleSheet(QStringLiteral("QLabel { background: transparent; } "
                                          "QLabel[look=\"fasting\"] { color: #ffd166; } "
                                          "QLabel[look=\"note\"] { color: #8890b0; font-style: italic; } "
                                          "QLabel[look=\"units\"] { font-weight: bold; }"));
        struct Lines {
            QString text;
            TextLook look;
        };
        // A look holds the object name, the value of the "look" property and whether the line
        // wraps. The last line does not wrap, so the narrow row also covers a line that must keep
        // to one row beside others that break.
        const QList<Lines> lines = {
            {QStringLiteral("💚 BPC-157"), {QStringLiteral("SectionTitle"), QString(), true}},
            {QStringLiteral("🌙 Take while fasting"), {QStringLiteral("CardTitle"), QStringLiteral("fasting"), true}},
            {QStringLiteral("📝 A note long enough to wrap at a narrow width, in italics"),
             {QStringLiteral("MutedText"), QStringLiteral("note"), true}},
            {QStringLiteral("💉 Units to draw: 5"), {QStringLiteral("UnitsToDraw"), QStringLiteral("units"), false}},
        };
        // The least a widget needs to paint lines: it owns the PaintedLines and draws them in its
        // paint event. A local class can't carry Q_OBJECT, so type selectors in a style sheet see
        // it as a plain QFrame, the same as the reference frame.
        struct PaintedCard : QFrame {
            PaintedLines painted{this};
            void paintEvent(QPaintEvent* event) override {
                // The frame draws first, so its background and border lie beneath the text.
                QFrame::paintEvent(event);
                QPainter painter(this);
                painted.paint(painter);
            }
        };
        auto* card = new PaintedCard;
        card->setParent(&host);
        auto* card_layout = new QVBoxLayout(card);
        auto* frame = new QFrame(&host);
        auto* frame_layout = new QVBoxLayout(frame);
        for (const Lines& line : lines) {
            card->painted.add(card_layout, line.text, line.look);
            auto* label = new TextLabel(line.text, frame);
            label->setObjectName(line.look.object_name);
            // Qt evaluates selectors such as QLabel[look="note"] when a widget is polished and
            // does not look again when the property changes. It has to be set here, before the
            // host is shown. A line without a look gets no property at all.
            if (!line.look.look.isEmpty())
                label->setProperty("look", line.look.look);
            label->setWordWrap(line.look.wrap);
            frame_layout->addWidget(label);
        }
        // If a line were not registered, the size checks would fail without saying why; this names
        // the cause.
        QCOMPARE(card->painted.texts().size(), lines.size());
        host.resize(900, 900);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        expect_painted_as_labels(card, frame, width);
    }

    // A style rule scoped to a card (by its object name, its class or a
    // look) reaches the lines it paints as it reaches a real label in it.
    void card_rules_reach_painted_lines_data() {
        QTest::addColumn<QString>("rule");
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("object_name");
        QTest::addColumn<QString>("look");
        QTest::addColumn<bool>("centred");
        // Each rule in these rows makes the text larger, because the test's last check recognises
        // a rule that took effect by the greater height of the line.
        QTest::newRow("card's object name")
            << "QFrame#DoseCard QLabel#MutedText { font-size: 24px; }" << QStringLiteral("📅 Due:") << "MutedText"
            << "" << false;
        // In a style sheet the :: of a namespaced class is written as two hyphens, so ui--DoseCard
        // selects ui::DoseCard.
        QTest::newRow("card's class") << "ui--DoseCard QLabel#MutedText { font-size: 20px; font-weight: bold; }"
                                      << QStringLiteral("📅 Due:") << "MutedText"
                                      << "" << false;
        QTest::newRow("look in a card") << "QFrame#DoseCard QLabel[look=\"note\"] { font-size: 22px; }"
                                        << QStringLiteral("📝 ") << "MutedText"
                                        << "note" << false;
        // This line is painted by a value box inside the card, so the rule has to match through
        // two ancestors. The text is the item's remaining 3.2 mg, and such lines are centred.
        QTest::newRow("value box") << "QFrame#DoseCard QFrame#MiniInfo QLabel#CardTitle { font-size: 30px; }"
                                   << "3.2 mg"
                                   << "CardTitle"
                                   << "" << true;
    }
    void card_rules_reach_painted_lines() {
        QFETCH(QString, rule);
        QFETCH(QString, prefix);
        QFETCH(QString, object_name);
        QFETCH(QString, look);
        QFETCH(bool, centred);
        const Theme theme;
        const Record item = with_vial(5.0, 3.2, 2.0, {{QStringLiteral("notes"), QStringLiteral("Rotate sides")}});
        // The same card without the rule, kept as the measure of what the line's height would be
        // if the rule did not reach it.
        QWidget plain_host;
        auto* plain_card = new DoseCard(item, nullptr, QStringLiteral("2026-03-10"), &plain_host);
        QWidget host;
        host.setStyleSheet(rule);
        auto* card = new DoseCard(item, nullptr, QStringLiteral("2026-03-10"), &host);
        // The hosts are not shown here, so nothing else would apply the style sheets;
        // ensurePolished() on a host covers its children too.
        for (QWidget* w : {&plain_host, &host})
            w->ensurePolished();
        const auto [owner, line] = painted_line(card, prefix);
        const PaintedLine* plain_line = painted_line(plain_card, prefix).second;
        QVERIFY(line && plain_line);
        // The label the line stands for, where the line is painted.
        auto* label = new QLabel(line->text(), owner);
        // The label is a child of the widget that paints the line, so a rule with an ancestor in
        // its selector, such as QFrame#DoseCard QLabel#MutedText, matches it. It is not added to
        // the layout and leaves the card's own lines where they are.
        label->setObjectName(object_name);
        if (!look.isEmpty())
            label->setProperty("look", look);
        label->setWordWrap(true);
        if (centred)
            label->setAlignment(Qt::AlignCenter);
        // Created after the hosts were polished, so it needs its own call, and that call has to
        // follow the name and property the rules select by.
        label->ensurePolished();
        // A layout asks a widget's item for the larger of its size hint and minimum size hint. The
        // painted line takes the place of such an item, so it is held to the same result.
        QCOMPARE(line->sizeHint(), label->sizeHint().expandedTo(label->minimumSizeHint()));
        QCOMPARE(line->minimumSize(), label->minimumSizeHint());
        for (const int width : {80, 200, 420})
            QCOMPARE(line->heightForWidth(width), label->heightForWidth(width));
        // And the rule did reach them.
        QVERIFY(line->sizeHint().height() > plain_line->sizeHint().height());
    }

    void vial_bar_and_boxes_data() {
        QTest::addColumn<double>("strength");
        QTest::addColumn<double>("remaining");
        QTest::addColumn<QString>("bar");
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("left");
        QTest::addColumn<QString>("original");
        // 3.2 / 5 = 0.64, which is 640 on a bar that runs to 1000, in tenths of a percent.
        QTest::newRow("3.2 of 5") << 5.0 << 3.2 << "64% remaining" << 640 << "3.2 mg"
                                  << "5 mg";
        // Two exact ties: 62.5% is shown as 62% and 3.125 mg as 3.12 mg, while the bar has room
        // for the half and stands at 625.
        QTest::newRow("3.125 of 5") << 5.0 << 3.125 << "62% remaining" << 625 << "3.12 mg"
                                    << "5 mg";
        // The bar's tenth rounds up to 63.5, the text from the share itself stays at 63.
        QTest::newRow("rounded once") << 100.0 << 63.46 << "63% remaining" << 635 << "63.46 mg"
                                      << "100 mg";
        QTest::newRow("empty") << 5.0 << 0.0 << "0% remaining" << 0 << "0 mg"
                               << "5 mg";
        // 7.5 of 5 mg would be 150%. The bar and its text stop at 100%, but the box still shows
        // the real amount.
        QTest::newRow("over-full") << 5.0 << 7.5 << "100% remaining" << 1000 << "7.5 mg"
                                   << "5 mg";
    }
    void vial_bar_and_boxes() {
        QFETCH(double, strength);
        QFETCH(double, remaining);
        QFETCH(QString, bar);
        QFETCH(int, value);
        QFETCH(QString, left);
        QFETCH(QString, original);
        DoseCard card(with_vial(strength, remaining, 2.0), nullptr, QStringLiteral("2026-03-10"));
        QVERIFY(texts(&card).contains(QStringLiteral("🧊 BPC-157 vial")));
        auto* progress = card.findChild<QProgressBar*>();
        QVERIFY(progress);
        QCOMPARE(progress->maximum(), 1000);
        QCOMPARE(progress->value(), value);
        QCOMPARE(progress->text(), bar);
        // Boxes are told apart by position, Remaining before Original, so the order in which the
        // card creates them matters to this test.
        const QList<MiniInfo*> boxes = card.findChildren<MiniInfo*>();
        QCOMPARE(boxes.size(), 2);
        QCOMPARE((QStringList{boxes[0]->value(), boxes[0]->label()}), (QStringList{left, "Remaining"}));
        QCOMPARE((QStringList{boxes[1]->value(), boxes[1]->label()}), (QStringList{original, "Original"}));
        // Painted, they say what they show; so does the card.
        QCOMPARE(boxes[0]->accessibleName(), QStringLiteral("Remaining: ") + left);
        QVERIFY(card.accessibleDescription().contains(QStringLiteral("🧊 BPC-157 vial")));
    }

    void units_line_and_gauge_data() {
        QTest::addColumn<double>("dose");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("capacity");
        // 10 mg in 2 ml: 5 mg per ml, so 1 unit holds 0.05 mg.
        QTest::newRow("5 units") << 250.0 << "mcg"
                                 << "💉 Units to draw: 5" << 30;
        // 1.75 mg / 0.05 mg = 35 units, which no longer fits a capacity of 30, so the gauge goes
        // up to 50.
        QTest::newRow("35 units") << 1.75 << "mg"
                                  << "💉 Units to draw: 35" << 50;
        QTest::newRow("120 units") << 6.0 << "mg"
                                   << "💉 Units to draw: 120" << 300;
        // 20 mg / 0.05 mg = 400 units, more than the gauge's 300. The capacity stays at 300 and
        // the text still gives the full 400. The unit is in capitals to show that case does not
        // matter.
        QTest::newRow("400 units") << 20.0 << "MG"
                                   << "💉 Units to draw: 400" << 300;
    }
    void units_line_and_gauge() {
        QFETCH(double, dose);
        QFETCH(QString, unit);
        QFETCH(QString, line);
        QFETCH(int, capacity);
        DoseCard card(
            with_vial(10, 10, 2, {{QStringLiteral("dose_amount"), dose}, {QStringLiteral("dose_unit"), unit}}), nullptr,
            QStringLiteral("2026-03-10"));
        QCOMPARE(starts_with(&card, QStringLiteral("💉 Units")), line);
        auto* gauge = card.findChild<SyringeTicker*>();
        QVERIFY(gauge);
        QCOMPARE(gauge->capacity(), capacity);
        // The gauge must give the same number as the line: what follows the last space, with a "u"
        // added, so "💉 Units to draw: 35" goes with "35u".
        QCOMPARE(gauge->label_text(), line.mid(line.lastIndexOf(QLatin1Char(' ')) + 1) + QStringLiteral("u"));
        QCOMPARE(starts_with(&card, QStringLiteral("📍")), QStringLiteral("📍 Injection site: Not set"));
    }

    void no_syringe_row_without_a_drawable_dose_data() {
        QTest::addColumn<Record>("item");
        // Units to draw come from milligrams and the vial's concentration. A dose given in units
        // has no milligrams to convert, a vial without liquid has no concentration, and a zero
        // dose leaves nothing to draw.
        QTest::newRow("units dose with a vial") << with_vial(
            10, 10, 2, {{QStringLiteral("dose_amount"), 10.0}, {QStringLiteral("dose_unit"), QStringLiteral("units")}});
        QTest::newRow("no liquid in the vial") << with_vial(10, 10, 0);
        QTest::newRow("zero dose") << with_vial(10, 10, 2, {{QStringLiteral("dose_amount"), 0.0}});
        Record room = due_item({{QStringLiteral("room_temp_item_id"), 3},
                                {QStringLiteral("room_temp_name"), QStringLiteral("Lipo-C bottle")},
                                {QStringLiteral("room_temp_original_strength_mg"), 300.0},
                                {QStringLiteral("room_temp_remaining_mg"), 150.0}});
        QTest::newRow("room-temperature item") << room;
    }
    void no_syringe_row_without_a_drawable_dose() {
        QFETCH(Record, item);
        DoseCard card(item, nullptr, QStringLiteral("2026-03-10"));
        QVERIFY(!card.findChild<SyringeTicker*>());
        // The prefix includes the word Units because the card's ordinary dose line starts with the
        // same syringe sign.
        QVERIFY(starts_with(&card, QStringLiteral("💉 Units")).isEmpty());
        QVERIFY(starts_with(&card, QStringLiteral("📍")).isEmpty());
        QVERIFY(starts_with(&card, QStringLiteral("🔄")).isEmpty());
        QVERIFY(card.findChild<QProgressBar*>()); // the vial section itself is still there
    }

    // A room item goes through the same bar and boxes as a vial, fed from its own fields: 150 of
    // 300 mg is 50%. With an empty name the card falls back to a general one.
    void room_temperature_stock_line() {
        DoseCard card(due_item({{QStringLiteral("room_temp_item_id"), 3},
                                {QStringLiteral("room_temp_name"), QString()},
                                {QStringLiteral("room_temp_original_strength_mg"), 300.0},
                                {QStringLiteral("room_temp_remaining_mg"), 150.0}}),
                      nullptr, QStringLiteral("2026-03-10"));
        QVERIFY(texts(&card).contains(QStringLiteral("🌡️ Room temp item")));
        QCOMPARE(card.findChild<QProgressBar*>()->text(), QStringLiteral("50% remaining"));
        QCOMPARE(card.findChildren<MiniInfo*>().size(), 2);
    }

    void injection_site_and_rotation_from_the_schedule() {
        const qint64 ana = person(QStringLiteral("Ana"));
        const qint64 bpc = peptide(QStringLiteral("BPC-157"));
        const qint64 v = vial(bpc, 10, 10, 2, QStringLiteral("Lot A"));
        // The doubled comma leaves an empty entry that must be dropped, so three sites remain. The
        // stored index runs past them and wraps: 4 modulo 3 is 1, which counted from zero is Right
        // abdomen. Counting the empty entry would pick another site.
        const qint64 three =
            schedule(ana, bpc, 250, QStringLiteral("mcg"), QStringLiteral("8:00 AM"),
                     {{QStringLiteral("fridge_vial_id"), v},
                      {QStringLiteral("injection_sites"), QStringLiteral("Left abdomen, Right abdomen,, Thigh")},
                      {QStringLiteral("injection_site_index"), 4}});
        const qint64 bob = person(QStringLiteral("Bob"));
        schedule(bob, bpc, 250, QStringLiteral("mcg"), QStringLiteral("8:00 AM"),
                 {{QStringLiteral("fridge_vial_id"), v}, {QStringLiteral("injection_sites"), QStringLiteral("Thigh")}});
        HomeWidget board;
        QList<DoseCard*> all = cards(board);
        QCOMPARE(all.size(), 2);
        // Both doses are at 8:00 AM, so the cards are told apart by schedule id and not by their
        // place on the board.
        DoseCard* ana_card = all[0]->item().value(QStringLiteral("id")).toLongLong() == three ? all[0] : all[1];
        DoseCard* bob_card = ana_card == all[0] ? all[1] : all[0];
        QVERIFY(texts(ana_card).contains(QStringLiteral("🧊 Lot A")));
        QCOMPARE(starts_with(ana_card, QStringLiteral("📍")), QStringLiteral("📍 Injection site: Right abdomen"));
        QCOMPARE(starts_with(ana_card, QStringLiteral("🔄")),
                 QStringLiteral("🔄 Rotation: Left abdomen  →  Right abdomen  →  Thigh"));
        QCOMPARE(starts_with(bob_card, QStringLiteral("📍")), QStringLiteral("📍 Injection site: Thigh"));
        // With a single site there is nothing to rotate through, so that line is left out.
        QVERIFY(starts_with(bob_card, QStringLiteral("🔄")).isEmpty());

        // Taking the dose records the site and moves the rotation on.
        tvx_test::ModalDriver driver(tvx_test::ModalDriver::Others::Accept);
        ana_card->findChild<QCheckBox*>(QStringLiteral("TakenCheck"))->setChecked(true);
        settle();
        DoseCard* taken = nullptr;
        // Taking the dose replaces the card, so ana_card must not be used from here on; the new
        // one is found by its status.
        for (DoseCard* c : cards(board))
            if (c->status() == QStringLiteral("taken"))
                taken = c;
        QVERIFY(taken);
        // A taken card shrinks to a check mark and one summary line, which names the site used for
        // this dose and not the next in the rotation.
        QCOMPARE(texts(taken), (QStringList{"✅", "💚 BPC-157  •  250 mcg  •  🕒 8:00 AM  •  📍 Right abdomen"}));
        QCOMPARE(taken->objectName(), QStringLiteral("DoseCardTaken"));
        QCOMPARE(button(taken, QStringLiteral("↩ Undo"))->width(), 70);
    }

    void titration_line_on_a_card() {
        const qint64 ana = person(QStringLiteral("Ana"));
        const qint64 id =
            schedule(ana, peptide(QStringLiteral("Tirz")), 250, QStringLiteral("mcg"), QStringLiteral("8:00 AM"),
                     {{QStringLiteral("cycle_start_date"), QStringLiteral("2026-03-01")}});
        // Weeks count from 1 at the cycle's start. From 1 March, weeks 1 and 2 run to the 14th and
        // week 3 starts on the 15th, five days after the pinned 10 March.
        for (auto [first, last, dose] : {std::tuple{1, 2, 250.0}, std::tuple{3, 4, 500.0}})
            insert(QStringLiteral("titration_steps"), {{QStringLiteral("schedule_id"), id},
                                                       {QStringLiteral("weeks_from_start"), first},
                                                       {QStringLiteral("week_end"), last},
                                                       {QStringLiteral("dose_amount"), dose},
                                                       {QStringLiteral("dose_unit"), QStringLiteral("mcg")}});
        HomeWidget board;
        QCOMPARE(starts_with(cards(board).value(0), QStringLiteral("📈")),
                 QStringLiteral("📈 Next titration to 500 mcg in 5 days (03/15/26)"));
    }

    void skip_cancelled_and_confirmed() {
        const qint64 ana = person(QStringLiteral("Ana"));
        const qint64 id =
            schedule(ana, peptide(QStringLiteral("BPC-157")), 250, QStringLiteral("mcg"), QStringLiteral("8:00 AM"));
        HomeWidget board;
        QPointer<DoseCard> card = cards(board).value(0);
        tvx_test::ModalDriver driver(tvx_test::ModalDriver::Others::Accept);

        // The question is answered during the click, so the answer has to be set beforehand. False
        // declines it, and the schedule's date must then stay as it was.
        prompts::set_next_answer(false);
        button(card.data(), QStringLiteral("⏭ Skip"))->click();
        settle();
        QCOMPARE(prompts::last_shown().title, QStringLiteral("Skip dose?"));
        QCOMPARE(prompts::last_shown().text,
                 QStringLiteral("Skip BPC-157 for Ana and move it to the next scheduled date?"));
        // The board refreshed, found what it showed and kept the card standing.
        QVERIFY(card);
        QCOMPARE(cards(board).size(), 1);
        QCOMPARE(next_dose_date(id), QStringLiteral("2026-03-10"));
        QVERIFY(driver.shown().isEmpty());

        prompts::set_next_answer(true);
        button(cards(board).value(0), QStringLiteral("⏭ Skip"))->click();
        settle();
        // Skipping moves this daily schedule on by one day and writes no log. Nothing is due today
        // after that, so the board ends up without cards.
        QCOMPARE(next_dose_date(id), QStringLiteral("2026-03-11"));
        QCOMPARE(log_count(), 0);
        QCOMPARE(driver.shown().size(), 1);
        QVERIFY(driver.shown()[0].texts.contains(QStringLiteral("⏭ Dose Skipped")));
        QVERIFY(
            driver.shown()[0].texts.contains(QStringLiteral("No history entry was created.\n\nNext dose: 03/11/26")));
        QVERIFY(cards(board).isEmpty());
    }

    void skip_of_a_schedule_deleted_meanwhile() {
        const qint64 ana = person(QStringLiteral("Ana"));
        const qint64 id = schedule(ana, peptide(QStringLiteral("BPC-157")), 1, QStringLiteral("mg"), QString());
        HomeWidget board;
        QPointer<DoseCard> card = cards(board).value(0);
        // Deleted in the database without a refresh, so the card still stands and its button acts
        // on a schedule that no longer exists. The user's yes is followed by the error message,
        // which is then the last prompt shown, and the board drops the card.
        tvx_test::exec(QStringLiteral("DELETE FROM schedules WHERE id = ?"), {id});
        prompts::set_next_answer(true);
        button(card.data(), QStringLiteral("⏭ Skip"))->click();
        settle();
        QCOMPARE(prompts::last_shown().title, QStringLiteral("Could not skip dose"));
        QCOMPARE(prompts::last_shown().text, QStringLiteral("Schedule was not found."));
        QVERIFY(!card);
    }

    void undo_confirmed_brings_the_dose_back_without_refilling() {
        const qint64 ana = person(QStringLiteral("Ana"));
        const qint64 bpc = peptide(QStringLiteral("BPC-157"));
        const qint64 v = vial(bpc, 5, 5, 2);
        const qint64 id = schedule(ana, bpc, 250, QStringLiteral("mcg"), QStringLiteral("8:00 AM"),
                                   {{QStringLiteral("fridge_vial_id"), v}});
        // The dose is logged before the board is built, so the board opens with the card already
        // taken. The log draws 250 mcg from the vial: 5 - 0.25 = 4.75 mg.
        db::mark_schedule_taken(id, tvx::today_iso(), QStringLiteral("test"), QStringLiteral("8:00 AM"));
        QCOMPARE(next_dose_date(id), QStringLiteral("2026-03-11"));
        HomeWidget board;
        DoseCard* taken = cards(board).value(0);
        QCOMPARE(taken->status(), QStringLiteral("taken"));

        prompts::set_next_answer(false);
        button(taken, QStringLiteral("↩ Undo"))->click();
        settle();
        QCOMPARE(log_count(), 1);
        QCOMPARE(prompts::last_shown().title, QStringLiteral("Undo dose?"));
        QCOMPARE(
            prompts::last_shown().text,
            QStringLiteral("Remove the logged dose of BPC-157? The dose will return to Due status.\n\nNote: if this "
                           "dose decremented a vial, the remaining amount will not be automatically restored."));

        prompts::set_next_answer(true);
        button(cards(board).value(0), QStringLiteral("↩ Undo"))->click();
        settle();
        // The log goes and the date returns to today, but the vial stays at 4.75 mg, as the prompt
        // said it would. The card that is due again shows that lower amount.
        QCOMPARE(log_count(), 0);
        QCOMPARE(next_dose_date(id), QStringLiteral("2026-03-10"));
        QCOMPARE(cards(board).value(0)->status(), QStringLiteral("due"));
        QCOMPARE(tvx_test::scalar(QStringLiteral("SELECT remaining_mg FROM fridge_vials")).toDouble(), 4.75);
        QVERIFY(texts(cards(board).value(0)).contains(QStringLiteral("4.75 mg")));
    }

    // The item says it was taken but carries no log to remove. The single prompt shows that the
    // message comes in place of the confirming question, not after it.
    void undo_without_a_log() {
        DoseCard card(due_item({{QStringLiteral("home_status"), QStringLiteral("taken")}}), nullptr,
                      QStringLiteral("2026-03-10"));
        button(&card, QStringLiteral("↩ Undo"))->click();
        QCOMPARE(prompts::last_shown().title, QStringLiteral("Cannot undo"));
        QCOMPARE(prompts::last_shown().text, QStringLiteral("No dose log found to undo."));
        QCOMPARE(prompts::shown().size(), 1);
    }

    void delete_asks_and_keeps_history() {
        const qint64 ana = person(QStringLiteral("Ana"));
        const qint64 bpc = peptide(QStringLiteral("BPC-157"));
        // Two times a day, with the morning one taken, give a taken card and a due card for the
        // same schedule. The loop picks the due one, whose Delete button the test presses.
        const qint64 id = schedule(ana, bpc, 250, QStringLiteral("mcg"), QStringLiteral("8:00 AM, 8:00 PM"));
        db::mark_schedule_taken(id, tvx::today_iso(), QStringLiteral("test"), QStringLiteral("8:00 AM"));
        HomeWidget board;
        DoseCard* due = nullptr;
        for (DoseCard* c : cards(board))
            if (c->status() == QStringLiteral("due"))
                due = c;
        QVERIFY(due);
        prompts::set_next_answer(false);
        button(due, QStringLiteral("🗑 Delete"))->click();
        settle();
        QCOMPARE(prompts::last_shown().text,
                 QStringLiteral("Delete the BPC-157 schedule for Ana?\n\nThis does not delete dose history."));
        QCOMPARE(tvx_test::scalar(QStringLiteral("SELECT COUNT(*) FROM schedules")).toInt(), 1);

        prompts::set_next_answer(true);
        // Looked up again, since the board may have refreshed after the declined question and
        // replaced the card.
        for (DoseCard* c : cards(board))
            if (c->status() == QStringLiteral("due"))
                due = c;
        button(due, QStringLiteral("🗑 Delete"))->click();
        settle();
        // Deleting from one time slot's card removes the whole schedule, while the morning's log
        // stays in the history.
        QCOMPARE(tvx_test::scalar(QStringLiteral("SELECT COUNT(*) FROM schedules")).toInt(), 0);
        QCOMPARE(log_count(), 1);
    }

    void log_dose_from_a_card_is_prefilled_and_linked() {
        const qint64 ana = person(QStringLiteral("Ana"));
        const qint64 ben = person(QStringLiteral("Ben"));
        const qint64 bpc = peptide(QStringLiteral("BPC-157"));
        // A second person, a second peptide and another vial exist beside the ones on the card, so
        // the dialog has to choose the right entries and can't be right for want of others.
        peptide(QStringLiteral("AOD"));
        vial(peptide(QStringLiteral("Zzz")), 5, 5, 1);
        const qint64 v = vial(bpc, 10, 10, 2);
        const qint64 id = schedule(ben, bpc, 2.5, QStringLiteral("mg"), QStringLiteral("8:00 AM"),
                                   {{QStringLiteral("fridge_vial_id"), v}});
        Q_UNUSED(ana);
        HomeWidget board;
        QStringList prefill;
        tvx_test::ModalDriver driver(tvx_test::ModalDriver::Others::Accept);
        // Runs while click() is still waiting on the modal dialog, so `prefill` is complete by the
        // time click() returns. The fields are read before saving, because saving closes the
        // dialog.
        driver.expect<ManualDoseDialog>([&](ManualDoseDialog* dialog) {
            for (const char* name : {"PersonCombo", "VialCombo", "PeptideCombo", "DoseUnitCombo"})
                prefill << dialog->findChild<QComboBox*>(QLatin1String(name))->currentText();
            prefill << dialog->findChild<QLineEdit*>(QStringLiteral("DoseAmountEdit"))->text();
            button<QPushButton>(dialog, QStringLiteral("Save Dose"))->click();
        });
        button(cards(board).value(0), QStringLiteral("💉 Log Dose"))->click();
        settle();
        QVERIFY2(driver.finished(), qPrintable(driver.report()));
        QCOMPARE(prefill, (QStringList{"Ben", "BPC-157 10 mg  —  remaining 10 mg", "BPC-157", "mg", "2.5"}));
        const Record log = tvx_test::query(QStringLiteral("SELECT * FROM dose_logs")).value(0);
        // Saving through the dialog has to count as this schedule's dose: the log carries the
        // schedule's id, the next date moves on by a day and the vial drops from 10 to 7.5 mg.
        QCOMPARE(log.value(QStringLiteral("schedule_id")).toLongLong(), id);
        QCOMPARE(log.value(QStringLiteral("person_id")).toLongLong(), ben);
        QCOMPARE(log.value(QStringLiteral("dose_unit")).toString(), QStringLiteral("mg"));
        QCOMPARE(next_dose_date(id), QStringLiteral("2026-03-11"));
        QCOMPARE(tvx_test::scalar(QStringLiteral("SELECT remaining_mg FROM fridge_vials WHERE id = ?"), {v}).toDouble(),
                 7.5);
        // The dose dialog itself counts as the first one shown; the success message follows it.
        QCOMPARE(driver.shown().size(), 2);
        QCOMPARE(driver.shown()[1].kind, QStringLiteral("SuccessDialog"));
    }

    // A unit outside mcg and mg has to survive both steps, into the dialog's unit list and from
    // there into the log. If the list fell back to another entry, the saved dose would be a
    // different amount.
    void log_dose_keeps_a_unit_other_than_mcg_or_mg() {
        const qint64 ana = person(QStringLiteral("Ana"));
        const qint64 b12 = peptide(QStringLiteral("B12 shot"), QStringLiteral("Vitamin"), 0);
        schedule(ana, b12, 50, QStringLiteral("units"), QStringLiteral("8:00 AM"));
        HomeWidget board;
        QString unit;
        tvx_test::ModalDriver driver(tvx_test::ModalDriver::Others::Accept);
        driver.expect<ManualDoseDialog>([&](ManualDoseDialog* manual) {
            unit = manual->findChild<QComboBox*>(QStringLiteral("DoseUnitCombo"))->currentText();
            button<QPushButton>(manual, QStringLiteral("Save Dose"))->click();
        });
        button(cards(board).value(0), QStringLiteral("💉 Log Dose"))->click();
        settle();
        QVERIFY2(driver.finished(), qPrintable(driver.report()));
        QCOMPARE(unit, QStringLiteral("units"));
        QCOMPARE(tvx_test::scalar(QStringLiteral("SELECT dose_unit FROM dose_logs")).toString(),
                 QStringLiteral("units"));
    }
};

// Supplies main() with the QApplication that the widgets and the theme need. The moc output has to
// be included below, after the class, because a Q_OBJECT class declared in a .cpp file gets its
// meta-object code from there.
QTEST_MAIN(TestHomeCards)
#include "test_home_cards.moc"
