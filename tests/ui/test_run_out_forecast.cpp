/*
 * Checks how many days a vial or bottle lasts at the current schedules, from the bare calculation
 * up to the lines on the Fridge and Home screens. The first tests pass hand-made records to the
 * rules; the later ones store people, compounds, vials and schedules and read them back as the
 * screens do. Stock is divided by the summed daily use, part days are dropped, and a dose that
 * cannot be converted to the stock's unit gives no forecast. One test also compares the forecast's
 * daily use with what marking a dose as taken really draws.
 */
#include "support/test_support.h"
#include "support/ui_support.h"
#include "support/vial_kinds.h"

#include "clock.h"
#include "ui/common/run_out_forecast.h"
#include "ui/home/home_dose_card.h"
#include "ui/home/home_widget.h"
#include "ui/inventory/fridge_widget.h"
#include "rules/run_out_forecast.h"

#include <QLabel>
#include <QtTest>

using namespace ui;

namespace {

// A Tuesday. init() pins the clock to the same day, so rules that take the date as an argument and
// screens that read the clock give the same results.
const QDate TODAY(2026, 3, 10);

// Builds a schedule record in memory, with no database row behind it. It is active, linked to vial
// 7 and to no room temperature item, and taken once a day unless told otherwise.
db::Record schedule(double dose, const QString& unit, int every = 1, const QString& weekdays = QString(),
                    const QString& times = QStringLiteral("8:00 AM")) {
    return {{QStringLiteral("dose_amount"), dose},     {QStringLiteral("dose_unit"), unit},
            {QStringLiteral("frequency_days"), every}, {QStringLiteral("schedule_days"), weekdays},
            {QStringLiteral("dose_time"), times},      {QStringLiteral("is_active"), 1},
            {QStringLiteral("fridge_vial_id"), 7},     {QStringLiteral("room_temp_item_id"), QVariant()}};
}

// A compound that needs mixing (or not), with an active injectable of its name.
qint64 compound(const QString& name, bool mixed) {
    // A compound of this name that is already there is kept as it is, so `mixed` takes effect only
    // for a new name.
    tvx_test::exec(QStringLiteral("INSERT OR IGNORE INTO peptides (name, requires_reconstitution) VALUES (?, ?)"),
                   {name, mixed ? 1 : 0});
    tvx_test::exec(QStringLiteral("INSERT INTO injectable_medications (name) VALUES (?)"), {name});
    return tvx_test::peptide_id(name);
}

} // namespace

class TestRunOutForecast : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { tvx_test::init_test_environment(); }
    // Screens built in a test read the database and the clock at once, so both have to be in place
    // before the test body starts.
    void init() {
        tvx_test::reset_database();
        tvx::pin_clock(QDateTime(TODAY, QTime(12, 0)));
    }
    void cleanup() { tvx::pin_clock(QDateTime()); }

    // `remaining` is in `stock_unit`, and `mg_per_ml` is 0 when no concentration is known. Days of
    // 0 and -1 differ: 0 is a forecast for an empty vial, -1 means there is none.
    void days_left_data() {
        QTest::addColumn<db::Records>("schedules");
        QTest::addColumn<double>("remaining");
        QTest::addColumn<QString>("stock_unit");
        QTest::addColumn<double>("mg_per_ml");
        QTest::addColumn<int>("days"); // -1: no forecast

        const QString mg = QStringLiteral("mg");
        const QString ml = QStringLiteral("ml");
        // 250 mcg is 0.25 mg, and 5 / 0.25 = 20 days.
        QTest::newRow("250 mcg daily from 5 mg") << db::Records{schedule(250, "mcg")} << 5.0 << mg << 0.0 << 20;
        // A dose every third day is spread evenly: 0.25 / 3 mg a day, so 5 mg lasts 60 days.
        QTest::newRow("250 mcg every 3 days") << db::Records{schedule(250, "mcg", 3)} << 5.0 << mg << 0.0 << 60;
        // Three doses a week make 3/7 mg a day, so 3 mg lasts 7 days. The start day plays no part
        // in this average.
        QTest::newRow("1 mg on Mon, Wed, Fri")
            << db::Records{schedule(1, "mg", 1, QStringLiteral("MON,WED,FRI"))} << 3.0 << mg << 0.0 << 7;
        // 0.25 mg a day plus 2 × 0.5 mg every other day = 0.75 mg a day.
        QTest::newRow("two schedules on one vial")
            << db::Records{schedule(250, "mcg"), schedule(500, "mcg", 2, QString(), QStringLiteral("8:00 AM, 8:00 PM"))}
            << 6.0 << mg << 0.0 << 8;
        QTest::newRow("mg dose") << db::Records{schedule(2, "mg")} << 10.0 << mg << 0.0 << 5;
        QTest::newRow("mcg dose, letter case ignored") << db::Records{schedule(100, "MCG")} << 1.0 << mg << 0.0 << 10;
        // 9.9 / 2 is 4.95, which is cut to 4 and not rounded to 5, so the forecast does not
        // promise a day the stock cannot cover.
        QTest::newRow("a part day does not count") << db::Records{schedule(2, "mg")} << 9.9 << mg << 0.0 << 4;
        // 10 syringe units are a tenth of a ml.
        QTest::newRow("units on a ml item") << db::Records{schedule(10, "units")} << 3.0 << ml << 0.0 << 30;
        // Dose and stock share a unit, so it is a plain division: 3 / 0.5 = 6.
        QTest::newRow("ml on a ml item") << db::Records{schedule(0.5, "ml")} << 3.0 << ml << 0.0 << 6;
        // 10 mg in 2 ml: 10 units = 0.1 ml = 0.5 mg.
        QTest::newRow("units on a mixed vial") << db::Records{schedule(10, "units")} << 5.0 << mg << 5.0 << 10;
        // Units measure volume. Without mg per ml they cannot be taken from a stock counted in mg.
        QTest::newRow("units on mg without a concentration")
            << db::Records{schedule(10, "units")} << 5.0 << mg << 0.0 << -1;
        // The same gap the other way round: a weight cannot be taken from a volume without a
        // concentration.
        QTest::newRow("mg dose on a ml item") << db::Records{schedule(2, "mg")} << 3.0 << ml << 0.0 << -1;
        // Counting only the 0.25 mg that converts would answer 20 days, too long for a vial that a
        // second schedule also draws from.
        QTest::newRow("one dose that does not convert spoils the sum")
            << db::Records{schedule(250, "mcg"), schedule(10, "units")} << 5.0 << mg << 0.0 << -1;
        QTest::newRow("no schedule") << db::Records{} << 5.0 << mg << 0.0 << -1;
        // Weekdays are given but none is recognised, so no dose falls on any day. It must not fall
        // back to daily, which would answer 3 days.
        QTest::newRow("no weekday it knows")
            << db::Records{schedule(1, "mg", 1, QStringLiteral("XYZ"))} << 3.0 << mg << 0.0 << -1;
        // An empty vial with a schedule still has a forecast, one that ends today.
        QTest::newRow("empty vial") << db::Records{schedule(250, "mcg")} << 0.0 << mg << 0.0 << 0;
        QTest::newRow("below zero counts as empty") << db::Records{schedule(250, "mcg")} << -2.0 << mg << 0.0 << 0;
        // An interval of 0 would otherwise mean dividing by zero; read as 1 it gives 3 / 1 = 3
        // days.
        QTest::newRow("interval 0 counts as daily") << db::Records{schedule(1, "mg", 0)} << 3.0 << mg << 0.0 << 3;
    }
    void days_left() {
        QFETCH(db::Records, schedules);
        QFETCH(double, remaining);
        QFETCH(QString, stock_unit);
        QFETCH(double, mg_per_ml);
        QFETCH(int, days);

        const std::optional<rules::RunOutForecast> f =
            rules::run_out_forecast(remaining, stock_unit, schedules, TODAY, mg_per_ml);
        // Compared as a yes or no first, so that a missing forecast fails here and is never
        // dereferenced.
        QCOMPARE(f.has_value(), days >= 0);
        if (!f)
            return;
        QCOMPARE(f->days_left, days);
        QCOMPARE(f->until, TODAY.addDays(days));
        // Seven days is the first value that is not short; the Monday, Wednesday, Friday row sits
        // exactly on that edge.
        QCOMPARE(f->is_short(), days < 7);
    }

    void line_text_and_colour() {
        // The concentration is left to its default, as a dose in mcg needs none against a stock in
        // mg.
        const auto f = rules::run_out_forecast(5.0, QStringLiteral("mg"), {schedule(250, "mcg")}, TODAY);
        QVERIFY(f);
        QCOMPARE(rules::forecast_text(*f),
                 QStringLiteral("⏳ Lasts about 20 days at current schedules (until 03/30/26)"));
        // Created without a parent, so the test owns the label and has to delete it.
        std::unique_ptr<QLabel> label(forecast_label(f, nullptr));
        QVERIFY(label);
        // Twenty days is not short, so the amber used for short stock must be absent.
        QVERIFY(!label->styleSheet().contains(QStringLiteral("#ffd166")));

        // 0.3 / 0.25 is 1.2, cut to 1, which also checks the singular "day".
        const auto short_one = rules::run_out_forecast(0.3, QStringLiteral("mg"), {schedule(250, "mcg")}, TODAY);
        QCOMPARE(rules::forecast_text(*short_one),
                 QStringLiteral("⏳ Lasts about 1 day at current schedules (until 03/11/26)"));
        std::unique_ptr<QLabel> amber(forecast_label(short_one, nullptr));
        QVERIFY(amber->styleSheet().contains(QStringLiteral("#ffd166")));

        // 0.2 / 0.25 is 0.8 and is cut to 0. The text then says less than a day and gives today as
        // the date.
        const auto empty = rules::run_out_forecast(0.2, QStringLiteral("mg"), {schedule(250, "mcg")}, TODAY);
        QCOMPARE(rules::forecast_text(*empty),
                 QStringLiteral("⏳ Lasts less than a day at current schedules (until 03/10/26)"));

        // No forecast gives no label at all, so the caller must check for null before adding it to
        // a layout.
        QVERIFY(!forecast_label(std::nullopt, nullptr));
    }

    // Starts from one schedule on vial 7 and varies one link or flag at a time, then asks which of
    // them each item has to supply.
    void which_schedules_draw_from_an_item() {
        db::Record on_vial = schedule(250, "mcg");
        db::Record paused = on_vial;
        // A paused schedule keeps its link to vial 7 but must not be counted.
        paused.insert(QStringLiteral("is_active"), 0);
        db::Record other_vial = on_vial;
        other_vial.insert(QStringLiteral("fridge_vial_id"), 8);
        db::Record room = on_vial;
        room.insert(QStringLiteral("fridge_vial_id"), QVariant());
        room.insert(QStringLiteral("room_temp_item_id"), 3);
        // With both links the dose comes out of the vial only.
        db::Record both = on_vial;
        both.insert(QStringLiteral("room_temp_item_id"), 3);
        const db::Records all{on_vial, paused, other_vial, room, both};

        // The result keeps the order of the input, which this comparison relies on.
        QCOMPARE(rules::schedules_drawing_from_vial(all, 7), (db::Records{on_vial, both}));
        QCOMPARE(rules::schedules_drawing_from_vial(all, 8), (db::Records{other_vial}));
        QCOMPARE(rules::schedules_drawing_from_room_item(all, 3), (db::Records{room}));
        // An empty link reads as 0 when converted to a number, as in `room`, so an id of 0 must
        // not be matched against it.
        QVERIFY(rules::schedules_drawing_from_vial(all, 0).isEmpty());
    }

    // The stored rows, as the screens read them in one call each.
    void stored_vials_items_and_alerts() {
        const qint64 person = db::add_person(QStringLiteral("Ana")).value(QStringLiteral("id")).toLongLong();
        const qint64 mixed = compound(QStringLiteral("BPC-157"), true);
        const qint64 liquid = compound(QStringLiteral("B12"), false);
        // 10 mg in 2 ml, with 0.5 mg left. The 0.5 is counted in mg because this compound needs
        // mixing.
        const qint64 vial = db::add_fridge_vial({{QStringLiteral("peptide_id"), mixed},
                                                 {QStringLiteral("original_strength_mg"), 10},
                                                 {QStringLiteral("remaining_mg"), 0.5},
                                                 {QStringLiteral("bac_ml"), 2},
                                                 {QStringLiteral("acetic_ml"), 0}});
        // The compound needs no mixing and the row gives no liquid, so its 30 is used up as ml
        // although the column is named in mg.
        const qint64 bottle = db::add_fridge_vial({{QStringLiteral("peptide_id"), liquid},
                                                   {QStringLiteral("original_strength_mg"), 30},
                                                   {QStringLiteral("remaining_mg"), 30}});
        const qint64 item = db::add_supply_item({{QStringLiteral("name"), QStringLiteral("B12")},
                                                 {QStringLiteral("category"), QStringLiteral("injectable")},
                                                 {QStringLiteral("original_strength_mg"), 100},
                                                 {QStringLiteral("remaining_mg"), 0.75}});
        const db::Record base{{QStringLiteral("person_id"), person}};
        // 500 mcg a day of the mixed vial's 0.5 mg: one day left.
        tvx_test::add_test_schedule(base, {{QStringLiteral("peptide_id"), mixed},
                                           {QStringLiteral("fridge_vial_id"), vial},
                                           {QStringLiteral("dose_amount"), 500},
                                           {QStringLiteral("dose_unit"), QStringLiteral("mcg")}});
        tvx_test::add_test_schedule(base, {{QStringLiteral("peptide_id"), liquid},
                                           {QStringLiteral("fridge_vial_id"), bottle},
                                           {QStringLiteral("dose_amount"), 50},
                                           {QStringLiteral("dose_unit"), QStringLiteral("units")}});
        // No unit is given, so the test helper's default applies. The 3 days expected below fit
        // mcg: 0.75 mg / 0.25 mg a day.
        tvx_test::add_test_schedule(base, {{QStringLiteral("peptide_id"), liquid},
                                           {QStringLiteral("room_temp_item_id"), item},
                                           {QStringLiteral("dose_amount"), 250}});

        // Read once and handed to every rule below, so vials, items, board and alerts are all
        // judged by the same schedules.
        const db::Records schedules = db::get_schedules();
        const db::Records vials = db::get_fridge_vials();
        const db::Records items = db::get_room_temp_items();
        QCOMPARE(vials.size(), 2);
        QCOMPARE(items.size(), 1);
        for (const db::Record& row : vials) {
            const auto f = rules::fridge_vial_forecast(row, schedules, TODAY);
            QVERIFY(f);
            // The mixed vial in mg; the ready bottle in ml (50 units = 0.5 ml a day).
            QCOMPARE(f->days_left, row.value(QStringLiteral("id")).toLongLong() == vial ? 1 : 60);
        }
        QCOMPARE(rules::room_temp_forecast(items.first(), schedules, TODAY)->days_left, 3);

        // The Home card's vial section: the item's own link decides.
        const db::Records board = db::get_home_board_items_for_date(QStringLiteral("2026-03-10"));
        QCOMPARE(board.size(), 3);
        for (const db::Record& due : board) {
            // The dose from the room temperature item has no vial link. It reads as 0, matches
            // neither vial, and so falls through to the 3 days of the last branch.
            const qint64 linked = due.value(QStringLiteral("fridge_vial_id")).toLongLong();
            // The second argument says whether the compound needs mixing: 0 for the ready bottle,
            // so that its stock is read as ml, and 1 for the others.
            const auto f = rules::board_item_forecast(due, linked == bottle ? 0 : 1, schedules, TODAY);
            QVERIFY(f);
            QCOMPARE(f->days_left, linked == vial ? 1 : linked == bottle ? 60 : 3);
        }

        // Only short stock is announced, so the bottle with 60 days is left out. Fridge lines come
        // before room temperature lines.
        QCOMPARE(rules::run_out_alert_lines(vials, items, schedules, TODAY),
                 (QStringList{QStringLiteral("⏳ Fridge — BPC-157: runs out in about 1 day (until 03/11/26)"),
                              QStringLiteral("⏳ Room Temp — B12: runs out in about 3 days (until 03/13/26)")}));
    }

    // The forecast's daily use is what the draw takes, for every kind of vial
    // (250 mcg a day from a bottle is 0.25 ml a day).
    void forecast_takes_what_the_draw_takes_data() { tvx_test::add_vial_kind_rows(); }
    // Works out the daily use along three paths, the fridge card, the Home card and the real draw,
    // and requires the same number from each.
    void forecast_takes_what_the_draw_takes() {
        QFETCH(QVariant, requires_reconstitution);
        QFETCH(double, dose);
        QFETCH(QString, dose_unit);
        QFETCH(double, amount);
        const qint64 person = db::add_person(QStringLiteral("Ana")).value(QStringLiteral("id")).toLongLong();
        const qint64 peptide = compound(QStringLiteral("BPC-157"), true);
        // Written by a separate update because compound() does not change a compound that already
        // exists. The value is bound as the QVariant it came in, so a null stays null.
        tvx_test::exec(QStringLiteral("UPDATE peptides SET requires_reconstitution = ? WHERE id = ?"),
                       {requires_reconstitution, peptide});
        const qint64 vial = db::add_fridge_vial({{QStringLiteral("peptide_id"), peptide},
                                                 {QStringLiteral("original_strength_mg"), 100},
                                                 {QStringLiteral("remaining_mg"), 100},
                                                 {QStringLiteral("bac_ml"), 2}});
        // Due on the pinned day, so that the schedule turns up on the Home board read below.
        const qint64 id = tvx_test::add_test_schedule(
            {{QStringLiteral("person_id"), person}, {QStringLiteral("peptide_id"), peptide}},
            {{QStringLiteral("fridge_vial_id"), vial},
             {QStringLiteral("dose_amount"), dose},
             {QStringLiteral("dose_unit"), dose_unit},
             {QStringLiteral("next_dose_date"), QStringLiteral("2026-03-10")}});
        // An older file can hold a schedule without a unit; the draw reads it as mcg.
        tvx_test::exec(QStringLiteral("UPDATE schedules SET dose_unit = ? WHERE id = ?"), {dose_unit, id});
        // A dose without a unit is taken as mcg, so 250 becomes 0.25; for the other rows the data
        // gives the amount to expect.
        const double daily = dose_unit.isEmpty() ? dose / 1000.0 : amount;

        const db::Records schedules = db::get_schedules();
        const db::Record row = db::get_fridge_vials().first();
        const auto fridge = rules::fridge_vial_forecast(row, schedules, TODAY);
        QVERIFY(fridge);
        // One dose a day from a single schedule, so the daily use equals one draw and can be
        // compared with it directly.
        QCOMPARE(fridge->daily_draw, daily);
        const db::Records board = db::get_home_board_items_for_date(QStringLiteral("2026-03-10"));
        QCOMPARE(board.size(), 1);
        const auto card = rules::board_item_forecast(
            board.first(), row.value(QStringLiteral("requires_reconstitution")), schedules, TODAY);
        QVERIFY(card);
        QCOMPARE(card->daily_draw, daily);

        // Done last, because it really takes the dose out of the vial; the forecasts above were
        // made on the full 100.
        db::mark_schedule_taken(id, QStringLiteral("2026-03-10"));
        // The vial started at 100, so whatever is missing now is what this one dose took.
        QCOMPARE(100.0 - db::get_fridge_vial_by_id(vial).value(QStringLiteral("remaining_mg")).toDouble(), daily);
    }

    // Two vials of the same compound, of which only one has a schedule linked to it.
    void fridge_cards_show_the_line() {
        const qint64 person = db::add_person(QStringLiteral("Ana")).value(QStringLiteral("id")).toLongLong();
        const qint64 mixed = compound(QStringLiteral("BPC-157"), true);
        const qint64 drawn = db::add_fridge_vial({{QStringLiteral("peptide_id"), mixed},
                                                  {QStringLiteral("original_strength_mg"), 10},
                                                  {QStringLiteral("remaining_mg"), 1.5},
                                                  {QStringLiteral("mixed_date"), QStringLiteral("2026-03-02")}});
        db::add_fridge_vial({{QStringLiteral("peptide_id"), mixed},
                             {QStringLiteral("original_strength_mg"), 10},
                             {QStringLiteral("remaining_mg"), 10},
                             {QStringLiteral("mixed_date"), QStringLiteral("2026-03-01")}});
        // The dose is left to the test helper. The six days expected below match 0.25 mg a day:
        // 1.5 / 0.25 = 6.
        tvx_test::add_test_schedule({{QStringLiteral("person_id"), person}, {QStringLiteral("peptide_id"), mixed}},
                                    {{QStringLiteral("fridge_vial_id"), drawn}});

        FridgeWidget widget;
        const QList<FridgeCard*> cards = widget.findChildren<FridgeCard*>();
        QCOMPARE(cards.size(), 2);
        // Vials are told apart by id, so the order in which the cards are found does not matter.
        for (FridgeCard* card : cards) {
            if (card->vial().value(QStringLiteral("id")).toLongLong() == drawn) {
                QVERIFY(card->forecast_label());
                QCOMPARE(card->forecast_label()->text(),
                         QStringLiteral("⏳ Lasts about 6 days at current schedules (until 03/16/26)"));
                // Six days is under the limit of seven, so the line is amber.
                QVERIFY(card->forecast_label()->styleSheet().contains(QStringLiteral("#ffd166")));
            } else {
                // Sharing the compound is not enough: without a schedule linked to this vial there
                // is no line, even though it is the fuller one.
                QVERIFY(!card->forecast_label());
            }
        }
    }

    // The Home dose card's vial section and the Home alert, from the reads of one refresh.
    void home_card_and_alert() {
        const qint64 person = db::add_person(QStringLiteral("Ana")).value(QStringLiteral("id")).toLongLong();
        const qint64 mixed = compound(QStringLiteral("BPC-157"), true);
        // 0.5 mg at the helper's 0.25 mg a day lasts two days, short enough for both the card line
        // and the alert.
        const qint64 vial = db::add_fridge_vial({{QStringLiteral("peptide_id"), mixed},
                                                 {QStringLiteral("original_strength_mg"), 10},
                                                 {QStringLiteral("remaining_mg"), 0.5}});
        tvx_test::add_test_schedule({{QStringLiteral("person_id"), person}, {QStringLiteral("peptide_id"), mixed}},
                                    {{QStringLiteral("fridge_vial_id"), vial}});
        const QString line = QStringLiteral("⏳ Lasts about 2 days at current schedules (until 03/12/26)");
        const QString alert = QStringLiteral("⏳ Fridge — BPC-157: runs out in about 2 days (until 03/12/26)");

        // The constructor already fills the screen, so the data has to be stored before this line.
        HomeWidget home;
        QList<DoseCard*> cards = home.findChildren<DoseCard*>();
        QCOMPARE(cards.size(), 1);
        QVERIFY(tvx_test::texts(cards.first()).contains(line));
        QVERIFY(home.alert_lines().contains(alert));

        // With 10 mg in the vial the card says forty days and the alert goes.
        db::update_fridge_vial(vial, {{QStringLiteral("peptide_id"), mixed},
                                      {QStringLiteral("original_strength_mg"), 10},
                                      {QStringLiteral("remaining_mg"), 10}});
        home.refresh();
        // Replaced cards stay children of the screen until their deferred deletion is delivered.
        // Without this flush, findChildren() could return the old card as well and the count would
        // not be 1.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        cards = home.findChildren<DoseCard*>();
        QCOMPARE(cards.size(), 1);
        QVERIFY(tvx_test::texts(cards.first())
                    .contains(QStringLiteral("⏳ Lasts about 40 days at current schedules (until 04/19/26)")));
        // Filtered by the hourglass, so that alerts of other kinds may be present without failing
        // the test.
        QVERIFY(home.alert_lines().filter(QStringLiteral("⏳")).isEmpty());
    }
};

// The rules could be tested without a window system, but the labels and screens need the
// QApplication that this macro creates.
QTEST_MAIN(TestRunOutForecast)
#include "test_run_out_forecast.moc"
