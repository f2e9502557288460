/*
 * Checks how supplies and injectables are stored, linked, archived and dosed, by writing through
 * the store functions or plain SQL and reading the rows back. The database is reset before each
 * test, so the starting rows and the ids are the same each time. The listing functions also write:
 * they link supply rows to injectables by name, so some tests call one just for that effect. Tests
 * of refused writes take a snapshot before the call and expect an equal one after it. Functions
 * ending in _data supply the table of cases to the test of the same name.
 */
#include "support/test_support.h"

#include "clock.h"

#include <QtTest>

using namespace db;
using tvx_test::snapshot;

namespace {

// Decodes as UTF-8, which the accented names and the long dash in the completion notes depend on.
QString s(const char* text) {
    return QString::fromUtf8(text);
}

// The name and category are inserted last, so they win over the same keys in more. The result is
// the new row's id, which the tests keep to read the row back.
qint64 supply(const QString& name, const QString& category, const Record& more = {}) {
    Record data = more;
    data.insert(s("name"), name);
    data.insert(s("category"), category);
    return add_supply_item(data);
}

// value(0) on an empty result gives an empty Record instead of failing, so a deleted row shows up
// as isEmpty().
Record supply_row(qint64 id) {
    return tvx_test::query(s("SELECT * FROM supplies WHERE id = ?"), {id}).value(0);
}

// Inserts the table row directly, past add_injectable_medication, which would also trim the name
// and file a compound in peptides. Tests use it when the injectable alone should exist, or should
// be archived from the start.
qint64 raw_injectable(const QString& name, int archived = 0) {
    db::Connection conn;
    return conn.insert(s("INSERT INTO injectable_medications (name, is_archived) VALUES (?, ?)"), {name, archived});
}

// Wraps each entry in a QVariant, giving the list form that the "components" key is read from.
// two_named_components_make_a_multiple passes a QList<Record> instead, so both forms have to be
// accepted.
QVariantList components(std::initializer_list<Record> entries) {
    QVariantList list;
    for (const Record& entry : entries)
        list << entry;
    return list;
}

// Sets all four keys even when a value is blank, so a case with "" tests a blank value and not an
// absent key. Cases for absent keys build their Record by hand.
Record component(const QString& name, const QVariant& amount, const QString& unit, const QString& basis) {
    return {{s("component_name"), name}, {s("amount"), amount}, {s("unit"), unit}, {s("basis"), basis}};
}

// Returns the QVariant unconverted so that callers can tell a missing compound, an invalid value,
// from a stored id.
QVariant peptide_id(const QString& name) {
    return tvx_test::scalar(s("SELECT id FROM peptides WHERE name = ?"), {name});
}

qint64 count(const QString& sql, const Binds& binds = {}) {
    return tvx_test::scalar(sql, binds).toLongLong();
}

// Keeps the order of the rows, so comparing the result with a list checks the sorting as well as
// the contents.
QStringList names(const Records& rows, const char* column = "name") {
    QStringList list;
    for (const Record& row : rows)
        list << row.value(s(column)).toString();
    return list;
}

} // namespace

// Qt Test runs the private slots in the order they are declared. A test may not rely on what an
// earlier one stored, because init() comes between them.
class TestSupplies : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { tvx_test::init_test_environment(); }
    // Qt Test calls this before each row of a data-driven test too, not just before each function.
    // That lets all rows of bottle_rule add a supply named Glutathione although supply names are
    // unique.
    void init() { tvx_test::reset_database(); }

    // --- Supply rows ------------------------------------------------------

    void rows_are_listed_by_family() {
        // The categories are mixed in case on purpose: "OTHER" counts as gear and "Vitamin" as a
        // room temperature item. "Weird" belongs to no family and must appear in none of the four
        // lists.
        supply(s("Swabs"), s("other"));
        supply(s("Gauze"), s("OTHER"));
        supply(s("Vitamin D"), s("Vitamin"));
        supply(s("Lipo Mix"), s("medication"));
        supply(s("Creatine"), s("supplement"));
        supply(s("Old Bottle"), s("archived_injectable"));
        supply(s("Odd One"), s("Weird"));
        // Differs from the archive category only in its capitals, and is expected in none of the
        // lists, the archived one included.
        supply(s("Odd Two"), s("Archived_Injectable"));

        // Alcohol Pads and Insulin Syringes are not added above; a freshly reset database already
        // holds them.
        QCOMPARE(names(get_gear_supplies()),
                 (QStringList{s("Alcohol Pads"), s("Gauze"), s("Insulin Syringes"), s("Swabs")}));
        // The same three rows come back in two orders: this list is not sorted by name, while the
        // one for doses is.
        QCOMPARE(names(get_room_temp_items()), (QStringList{s("Vitamin D"), s("Lipo Mix"), s("Creatine")}));
        QCOMPARE(names(get_room_temp_dose_items()), (QStringList{s("Creatine"), s("Lipo Mix"), s("Vitamin D")}));
        QCOMPARE(names(get_archived_room_temp_items()), QStringList{s("Old Bottle")});
    }

    void add_supply_item_defaults_data() {
        QTest::addColumn<Record>("data");
        QTest::addColumn<double>("remaining");
        QTest::newRow("remaining absent") << Record{{s("original_strength_mg"), 30}} << 30.0;
        // A blank text counts as not given, so the remaining amount starts at the full strength of
        // 30.
        QTest::newRow("remaining blank") << Record{{s("original_strength_mg"), 30}, {s("remaining_mg"), s("")}} << 30.0;
        // A zero that was given is a real value. It must not be taken for a blank and replaced by
        // 30, or an empty bottle would be stored as a full one.
        QTest::newRow("remaining 0 given") << Record{{s("original_strength_mg"), 30}, {s("remaining_mg"), 0}} << 0.0;
        QTest::newRow("nothing given") << Record{} << 0.0;
    }
    void add_supply_item_defaults() {
        QFETCH(Record, data);
        QFETCH(double, remaining);
        // The blanks around the name must be gone in the stored row. No category is given, so the
        // row also shows the default, "Supply".
        data.insert(s("name"), s("  Bandages "));
        const Record row = supply_row(add_supply_item(data));
        QCOMPARE(row.value(s("name")).toString(), s("Bandages"));
        QCOMPARE(row.value(s("category")).toString(), s("Supply"));
        QCOMPARE(row.value(s("storage")).toString(), s("Room Temperature"));
        QCOMPARE(row.value(s("remaining_mg")).toDouble(), remaining);
        QCOMPARE(row.value(s("quantity")).toDouble(), 0.0);
        // Text fields left out are stored as empty text, while the link to an injectable stays
        // NULL, which means that there is none.
        for (const char* text : {"unit", "supplier", "expiration_date", "notes"})
            QCOMPARE(row.value(s(text)), QVariant(s("")));
        QVERIFY(row.value(s("injectable_id")).isNull());
    }

    void duplicate_supply_name_stores_nothing() {
        const QList<Records> before = snapshot();
        // The name is trimmed before it is stored, so this one collides with the Alcohol Pads
        // already in the database. Without the trimming it would pass as a different name.
        QVERIFY_THROWS_EXCEPTION(StoreError, supply(s(" Alcohol Pads "), s("Supply")));
        QCOMPARE(snapshot(), before);
        const qint64 id = supply(s("Gauze"), s("Supply"));
        const QList<Records> after_add = snapshot();
        // Renaming onto a taken name is refused like adding one. The second snapshot is taken
        // after Gauze was added, so it proves that Gauze keeps its old values.
        QVERIFY_THROWS_EXCEPTION(StoreError, update_supply_item(id, {{s("name"), s("Insulin Syringes")}}));
        QCOMPARE(snapshot(), after_add);
    }

    void display_fields_come_from_the_linked_injectable() {
        const qint64 m = add_injectable_medication({{s("name"), s("Lipo-C Plus")},
                                                    {s("category"), s("Multi-Ingredient")},
                                                    {s("concentration"), s("25 mg/ml")},
                                                    {s("vial_size"), s("10 ml")},
                                                    {s("benefit_tag"), s("Energy")}});
        // Has a supplier of its own while the injectable has none, so the display fields must be
        // filled one by one: the name from the injectable, the supplier from the row.
        const qint64 linked =
            supply(s("Lipo Bottle"), s("medication"), {{s("injectable_id"), m}, {s("supplier"), s("Own Supplier")}});
        // Points at an injectable that does not exist. The row must still be listed, with its own
        // name and supplier as the display values.
        const qint64 orphan =
            supply(s("Orphan"), s("peptide"), {{s("injectable_id"), 9999}, {s("supplier"), s("Mine")}});

        const Records rows = get_room_temp_items();
        QCOMPARE(rows.size(), 2);
        // Picks the two rows by id, so this test does not depend on the order of the list.
        const Record first = rows[0].value(s("id")).toLongLong() == linked ? rows[0] : rows[1];
        const Record second = rows[0].value(s("id")).toLongLong() == orphan ? rows[0] : rows[1];
        QCOMPARE(first.value(s("category")).toString(), s("injectable")); // linked rows are listed as injectable
        QCOMPARE(first.value(s("display_name")).toString(), s("Lipo-C Plus"));
        QCOMPARE(first.value(s("display_supplier")).toString(), s("Own Supplier")); // the injectable has none
        QCOMPARE(first.value(s("display_category")).toString(), s("Multi-Ingredient"));
        QCOMPARE(first.value(s("injectable_concentration")).toString(), s("25 mg/ml"));
        QCOMPARE(first.value(s("injectable_vial_size")).toString(), s("10 ml"));
        QCOMPARE(first.value(s("linked_injectable_id")).toLongLong(), m);
        QCOMPARE(second.value(s("display_name")).toString(), s("Orphan"));
        QCOMPARE(second.value(s("display_supplier")).toString(), s("Mine"));
        // The row was saved as peptide. Having a link is enough to list it as injectable, even
        // when the link leads nowhere, and with no injectable to ask, the display category is the
        // row's own.
        QCOMPARE(second.value(s("display_category")).toString(), s("injectable"));
        // This field tells whether the injectable was found: it is empty here although the row
        // itself stores 9999.
        QVERIFY(second.value(s("linked_injectable_id")).isNull());
        QCOMPARE(get_room_temp_dose_items().size(), 2);
    }

    // --- Linking rows to injectables --------------------------------------

    void linking_by_name_ignoring_case_data() {
        QTest::addColumn<QString>("supply_name");
        QTest::addColumn<QString>("category");
        QTest::addColumn<QString>("injectable_name");
        QTest::addColumn<int>("injectable_archived");
        QTest::addColumn<bool>("linked");
        QTest::addColumn<QString>("final_category");
        QTest::newRow("gear named like an injectable")
            << s("b12") << s("Supply") << s("B12") << 0 << true << s("injectable");
        QTest::newRow("vitamin row") << s("B12") << s("vitamin") << s("b12") << 0 << true << s("injectable");
        // SQLite's built-in NOCASE and lower() fold ASCII letters only, so É and é match only if
        // the names are compared in another way.
        QTest::newRow("beyond ASCII") << s("ÉPITALON") << s("peptide") << s("Épitalon") << 0 << true << s("injectable");
        // An archived injectable attracts no rows: the supply keeps both its category and its
        // empty link.
        QTest::newRow("archived injectable") << s("b12") << s("Supply") << s("B12") << 1 << false << s("Supply");
        // The whole name has to match. A name that merely starts with that of an injectable stays
        // gear.
        QTest::newRow("other name") << s("B12 Pads") << s("Supply") << s("B12") << 0 << false << s("Supply");
        QTest::newRow("archived row left alone")
            << s("B12") << s("archived_injectable") << s("B12") << 0 << false << s("archived_injectable");
    }
    void linking_by_name_ignoring_case() {
        QFETCH(QString, supply_name);
        QFETCH(QString, category);
        QFETCH(QString, injectable_name);
        QFETCH(int, injectable_archived);
        QFETCH(bool, linked);
        QFETCH(QString, final_category);
        // The supply is stored first and the injectable is then inserted by plain SQL, so neither
        // write can make the link. What the row holds afterwards comes from the listing call.
        const qint64 id = supply(supply_name, category);
        const qint64 m = raw_injectable(injectable_name, injectable_archived);
        get_gear_supplies(); // every listing applies the rule
        const Record row = supply_row(id);
        QCOMPARE(row.value(s("injectable_id")).isNull(), !linked);
        if (linked)
            QCOMPARE(row.value(s("injectable_id")).toLongLong(), m);
        QCOMPARE(row.value(s("category")).toString(), final_category);
        // Linking moves the row to another family. Gear named "b12" leaves the gear list in the
        // same call that links it and appears among the room temperature items.
        if (linked) {
            QVERIFY(!names(get_gear_supplies()).contains(supply_name));
            QVERIFY(names(get_room_temp_items()).contains(supply_name));
        }
    }

    void linked_rows_are_listed_as_injectable_unless_archived() {
        const qint64 m = raw_injectable(s("Tesamorelin"));
        const qint64 saved_as_peptide = supply(s("Tesa Vial"), s("peptide"), {{s("injectable_id"), m}});
        const qint64 archived = supply(s("Tesa Old"), s("archived_injectable"), {{s("injectable_id"), m}});
        // Matches the name "Tesa Vial" when case is ignored, so linking by name would choose this
        // injectable. The row already has a link, and linking must fill empty links only.
        raw_injectable(s("TESA VIAL"));
        get_room_temp_items();
        QCOMPARE(supply_row(saved_as_peptide).value(s("category")).toString(), s("injectable"));
        QCOMPARE(supply_row(saved_as_peptide).value(s("injectable_id")).toLongLong(), m); // a link is kept
        QCOMPARE(supply_row(archived).value(s("category")).toString(), s("archived_injectable"));
    }

    void old_injectable_table_without_archive_flag_links_at_start_up() {
        // A file from before injectables could be archived: the start-up linking
        // runs before that column is added, and must neither fail nor skip rows.
        tvx_test::reset_database(false);
        // With false the reset leaves no supplies table behind, otherwise this statement would
        // fail. The old table has neither a category nor an injectable_id column, and both are
        // read at the end, so start-up has to add them before it links.
        tvx_test::exec(s("CREATE TABLE supplies (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL UNIQUE, "
                         "unit TEXT, quantity REAL DEFAULT 0, reorder_at REAL DEFAULT 0, notes TEXT, "
                         "created_at TEXT DEFAULT CURRENT_TIMESTAMP)"));
        tvx_test::exec(s("INSERT INTO supplies (name, unit) VALUES ('b12', 'vial')"));
        tvx_test::exec(s("CREATE TABLE injectable_medications (id INTEGER PRIMARY KEY AUTOINCREMENT, "
                         "name TEXT NOT NULL UNIQUE, category TEXT)"));
        tvx_test::exec(s("INSERT INTO injectable_medications (name) VALUES ('B12')"));
        initialize_database();
        const Record row = tvx_test::query(s("SELECT * FROM supplies WHERE name = 'b12'")).value(0);
        // The single injectable was the first row of its AUTOINCREMENT table, so its id is 1.
        QCOMPARE(row.value(s("injectable_id")).toLongLong(), 1);
        QCOMPARE(row.value(s("category")).toString(), s("injectable"));
    }

    // --- The bottle rule --------------------------------------------------

    void bottle_rule_data() {
        // Columns two to four are what the update is given, and the stored_ columns are what the
        // row must hold afterwards. An empty note means that the rule must not apply, and
        // bottles_left is then not looked at.
        QTest::addColumn<QString>("category");
        QTest::addColumn<double>("quantity");
        QTest::addColumn<double>("original");
        QTest::addColumn<double>("remaining");
        QTest::addColumn<QString>("stored_category");
        QTest::addColumn<double>("stored_quantity");
        QTest::addColumn<double>("stored_remaining");
        QTest::addColumn<QString>("note"); // empty: no completion row
        QTest::addColumn<int>("bottles_left");
        const QString opened = s("Bottle finished — next bottle opened automatically");
        const QString last = s("Last bottle finished — item archived");
        // Three bottles of 30 mg with 0 left: one bottle is taken off, giving 2, the remaining
        // amount goes back to 30, and the log notes 2 bottles.
        QTest::newRow("next bottle opened")
            << s("peptide") << 3.0 << 30.0 << 0.0 << s("peptide") << 2.0 << 30.0 << opened << 2;
        // An overdraft is not carried over: from -1 the next bottle starts at 30, not 29. The
        // quantity of 2.5 drops to 1.5, and the log counts the 1 whole bottle in it.
        QTest::newRow("overdrawn counts as finished")
            << s("vitamin") << 2.5 << 30.0 << -1.0 << s("vitamin") << 1.5 << 30.0 << opened << 1;
        // Taking one off the quantity of 1 leaves 0, so there is no bottle to open. The row is
        // archived with nothing remaining instead of being refilled.
        QTest::newRow("last bottle archives")
            << s("peptide") << 1.0 << 30.0 << 0.0 << s("archived_injectable") << 0.0 << 0.0 << last << 0;
        // A quantity of 0 is treated like the last bottle and must stay 0, not fall to -1.
        QTest::newRow("no bottles counted")
            << s("medication") << 0.0 << 30.0 << 0.0 << s("archived_injectable") << 0.0 << 0.0 << last << 0;
        QTest::newRow("gear never") << s("Supply") << 3.0 << 30.0 << 0.0 << s("Supply") << 3.0 << 0.0 << QString() << 0;
        // With a strength of 0 there is no full amount to go back to, so an empty remaining amount
        // says nothing about a finished bottle and the quantity stays 3.
        QTest::newRow("untracked strength never")
            << s("peptide") << 3.0 << 0.0 << 0.0 << s("peptide") << 3.0 << 0.0 << QString() << 0;
        QTest::newRow("bottle not empty")
            << s("peptide") << 3.0 << 30.0 << 0.5 << s("peptide") << 3.0 << 0.5 << QString() << 0;
        // Without this exception, saving an archived item again would log its last bottle a second
        // time.
        QTest::newRow("already archived") << s("archived_injectable") << 1.0 << 30.0 << 0.0 << s("archived_injectable")
                                          << 1.0 << 0.0 << QString() << 0;
    }
    void bottle_rule() {
        QFETCH(QString, category);
        QFETCH(double, quantity);
        QFETCH(double, original);
        QFETCH(double, remaining);
        QFETCH(QString, stored_category);
        QFETCH(double, stored_quantity);
        QFETCH(double, stored_remaining);
        QFETCH(QString, note);
        QFETCH(int, bottles_left);
        const qint64 id = supply(s("Glutathione"), category, {{s("original_strength_mg"), original}});
        // The update carries all the values the rule looks at, since keys left out would be
        // written as defaults. The blanks around the name check that the completion log gets the
        // trimmed name.
        update_supply_item(id, {{s("name"), s(" Glutathione ")},
                                {s("category"), category},
                                {s("quantity"), quantity},
                                {s("original_strength_mg"), original},
                                {s("remaining_mg"), remaining}});
        const Record row = supply_row(id);
        QCOMPARE(row.value(s("category")).toString(), stored_category);
        QCOMPARE(row.value(s("quantity")).toDouble(), stored_quantity);
        QCOMPARE(row.value(s("remaining_mg")).toDouble(), stored_remaining);
        const Records logs = get_supply_completion_logs();
        QCOMPARE(logs.size(), note.isEmpty() ? 0 : 1);
        // Rows without a note have no log entry, so logs[0] below would read past the end of an
        // empty list.
        if (note.isEmpty())
            return;
        QCOMPARE(logs[0].value(s("notes")).toString(), note);
        QCOMPARE(logs[0].value(s("supply_id")).toLongLong(), id);
        QCOMPARE(logs[0].value(s("supply_name")).toString(), s("Glutathione"));
        QCOMPARE(logs[0].value(s("bottles_remaining")).toLongLong(), qlonglong(bottles_left));
        // The expected day comes from SQLite's date('now'), which is in UTC, so it can differ from
        // the local day around midnight.
        QCOMPARE(logs[0].value(s("completed_date")), tvx_test::scalar(s("SELECT date('now')")));
    }

    void archived_item_stays_archived_until_restored() {
        const qint64 m = add_injectable_medication({{s("name"), s("NAD+")}, {s("benefit_tag"), s("Energy")}});
        const qint64 id = supply(s("nad+"), s("injectable"), {{s("original_strength_mg"), 500}, {s("quantity"), 1}});
        // Adding the row does not link it, even though the injectable NAD+ is already there. The
        // link appears with the listing call on the next line.
        QCOMPARE(supply_row(id).value(s("injectable_id")), QVariant());
        get_room_temp_items();
        QCOMPARE(supply_row(id).value(s("injectable_id")).toLongLong(), m);
        // One bottle with 0 mg left is the last bottle, so the row ends up archived although the
        // update itself asks for the category injectable.
        update_supply_item(id, {{s("name"), s("nad+")},
                                {s("category"), s("injectable")},
                                {s("quantity"), 1},
                                {s("original_strength_mg"), 500},
                                {s("remaining_mg"), 0},
                                {s("injectable_id"), m}});
        // Each listing applies the linking rule, which turns linked rows into injectable ones.
        // Going round twice checks that an archived row with a link is not brought back by it.
        for (int i = 0; i < 2; ++i) {
            QVERIFY(get_room_temp_items().isEmpty());
            QVERIFY(get_room_temp_dose_items().isEmpty());
            QCOMPARE(supply_row(id).value(s("category")).toString(), s("archived_injectable"));
        }
        const Records archived = get_archived_room_temp_items();
        QCOMPARE(archived.size(), 1);
        QCOMPARE(archived[0].value(s("display_name")).toString(), s("NAD+"));
        QCOMPARE(archived[0].value(s("benefit_tag")).toString(), s("Energy"));

        // The last bottle left the row at quantity 0. Plain SQL puts stock on it without running
        // the bottle rule, and the values 2 and 100 then show that restoring changes the category
        // and leaves the amounts alone.
        tvx_test::exec(s("UPDATE supplies SET quantity = 2, remaining_mg = 100 WHERE id = ?"), {id});
        unarchive_room_temp_item(id);
        const Record row = supply_row(id);
        QCOMPARE(row.value(s("category")).toString(), s("injectable"));
        QCOMPARE(row.value(s("quantity")).toDouble(), 2.0);
        QCOMPARE(row.value(s("remaining_mg")).toDouble(), 100.0);
        QCOMPARE(names(get_room_temp_items()), QStringList{s("nad+")});
    }

    void update_writes_defaults_for_absent_keys() {
        const qint64 id = supply(s("Glutathione"), s("supplement"),
                                 {{s("original_strength_mg"), 0}, {s("remaining_mg"), 7}, {s("supplier"), s("X")}});
        // An update writes the whole row and does not merge: with just a name given, the category
        // falls back to "Supply", the 7 mg remaining to 0 and the supplier to empty text. Callers
        // must pass each value they want to keep.
        update_supply_item(id, {{s("name"), s("Glutathione")}});
        const Record row = supply_row(id);
        QCOMPARE(row.value(s("category")).toString(), s("Supply"));
        QCOMPARE(row.value(s("remaining_mg")).toDouble(), 0.0);
        QCOMPARE(row.value(s("supplier")), QVariant(s("")));
        // The category and strength are ones the bottle rule covers, but the id does not exist.
        // The call must not throw, unlike update_injectable_medication with an unknown id.
        update_supply_item(9999,
                           {{s("name"), s("Ghost")}, {s("category"), s("peptide")}, {s("original_strength_mg"), 5}});
        QVERIFY(get_supply_completion_logs().isEmpty()); // no record for an item that is not there
    }

    void completion_logs_order_limit_and_delete() {
        // The rows get the ids 1 to 4 in this order. The repeated date makes the order between
        // equal days visible.
        for (const char* date : {"2025-01-02", "2025-01-05", "2025-01-05", "2025-01-01"})
            tvx_test::exec(s("INSERT INTO supply_completion_logs (supply_id, supply_name, completed_date) "
                             "VALUES (1, 'X', ?)"),
                           {s(date)});
        QList<qlonglong> order;
        for (const Record& log : get_supply_completion_logs())
            order << log.value(s("id")).toLongLong();
        // Newest day first, and within a day the higher id first: 3 and 2 share 5 January, 1 is
        // from the 2nd and 4 from the 1st.
        QCOMPARE(order, (QList<qlonglong>{3, 2, 1, 4}));
        QCOMPARE(get_supply_completion_logs(2).size(), 2);
        delete_supply_completion_log(2);
        QCOMPARE(get_supply_completion_logs().size(), 3);
    }

    void supply_items_are_deleted_for_good() {
        const qint64 a = supply(s("Gauze"), s("Supply"));
        const qint64 b = supply(s("Old"), s("archived_injectable"));
        delete_supply_item(a);
        delete_supply_item_permanent(b);
        QVERIFY(supply_row(a).isEmpty());
        QVERIFY(supply_row(b).isEmpty());
    }

    // A dose history outlives the bottle it drew from: the logs and schedules
    // that name the item stay, with the link emptied, and nothing else changes.
    void deleting_an_item_keeps_its_dose_logs() {
        const qint64 lipo = supply(s("Lipo-C"), s("injectable"), {{s("original_strength_mg"), 30}});
        const qint64 other = supply(s("B12"), s("injectable"));
        tvx_test::exec(s("INSERT INTO people (name) VALUES ('Ana')"));
        // OR IGNORE because the compound may already be there; the test needs its id, not a new
        // row.
        tvx_test::exec(s("INSERT OR IGNORE INTO peptides (name) VALUES ('Lipo-C')"));
        const QVariant ana = tvx_test::scalar(s("SELECT id FROM people WHERE name = 'Ana'"));
        const QVariant compound = peptide_id(s("Lipo-C"));
        const qint64 schedule = tvx_test::add_test_schedule({{s("person_id"), ana}, {s("peptide_id"), compound}},
                                                            {{s("room_temp_item_id"), lipo}});
        // Two logs draw from the item to be deleted and one from another, which gives the counts 3
        // in all, 2 with an emptied link and 1 still linked.
        for (const qint64 item : {lipo, lipo, other})
            tvx_test::exec(s("INSERT INTO dose_logs (person_id, peptide_id, room_temp_item_id, dose_amount, dose_unit, "
                             "dose_date) VALUES (?, ?, ?, 1, 'ml', '2026-03-01')"),
                           {ana, compound, item});
        // Both delete functions must keep the history. The first pass removes the row, so the
        // second runs on an id that is already gone and must neither throw nor touch the remaining
        // link.
        for (const auto remove : {&delete_supply_item_permanent, &delete_supply_item}) {
            remove(lipo);
            QVERIFY(supply_row(lipo).isEmpty());
            QCOMPARE(count(s("SELECT COUNT(*) FROM dose_logs")), 3);
            QCOMPARE(count(s("SELECT COUNT(*) FROM dose_logs WHERE room_temp_item_id IS NULL")), 2);
            QCOMPARE(count(s("SELECT COUNT(*) FROM dose_logs WHERE room_temp_item_id = ?"), {other}), 1);
            QVERIFY(tvx_test::scalar(s("SELECT room_temp_item_id FROM schedules WHERE id = ?"), {schedule}).isNull());
        }
    }

    void failed_delete_keeps_the_links() {
        const qint64 lipo = supply(s("Lipo-C"), s("injectable"));
        tvx_test::exec(s("INSERT INTO people (name) VALUES ('Ana')"));
        tvx_test::exec(s("INSERT OR IGNORE INTO peptides (name) VALUES ('Lipo-C')"));
        tvx_test::exec(s("INSERT INTO dose_logs (person_id, peptide_id, room_temp_item_id, dose_amount, dose_date) "
                         "SELECT p.id, c.id, ?, 1, '2026-03-01' FROM people p, peptides c WHERE c.name = 'Lipo-C'"),
                       {lipo});
        // Makes the deletion itself fail. ABORT undoes just the failing statement, so links
        // emptied by an earlier statement come back only if the whole operation is rolled back as
        // one transaction.
        tvx_test::exec(
            s("CREATE TRIGGER keep_supplies BEFORE DELETE ON supplies BEGIN SELECT RAISE(ABORT, 'kept'); END"));
        const QList<Records> before = snapshot();
        QVERIFY_THROWS_EXCEPTION(StoreError, delete_supply_item_permanent(lipo));
        QCOMPARE(snapshot(), before);
    }

    // --- Injectables ------------------------------------------------------

    void components_are_cleaned_data() {
        QTest::addColumn<Record>("entry");
        QTest::addColumn<QString>("name");
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QString>("basis");
        QTest::newRow("as given") << component(s(" B12 "), 1000, s(" mcg "), s("per_ml")) << s("B12") << 1000.0
                                  << s("mcg") << s("per_ml");
        // The key "name" is accepted in place of "component_name", and the amount may be text with
        // blanks around it. The missing unit becomes mg and the missing basis per_ml.
        QTest::newRow("name key, text amount")
            << Record{{s("name"), s("Zinc")}, {s("amount"), s(" 2.5 ")}} << s("Zinc") << 2.5 << s("mg") << s("per_ml");
        // An amount that is no number is stored as 0; the component is kept and the call does not
        // fail.
        QTest::newRow("amount not a number")
            << component(s("Zinc"), s("lots"), s(""), s("")) << s("Zinc") << 0.0 << s("mg") << s("per_ml");
        // Five spellings are tried: "Per Vial", "total vial", "TOTAL" and "vial" all become
        // per_vial, whatever their case. Other text, such as "per syringe" below, falls back to
        // per_ml.
        QTest::newRow("Per Vial") << component(s("BPC-157"), 5, s("mg"), s(" Per Vial ")) << s("BPC-157") << 5.0
                                  << s("mg") << s("per_vial");
        QTest::newRow("total vial") << component(s("BPC-157"), 5, s("mg"), s("total vial")) << s("BPC-157") << 5.0
                                    << s("mg") << s("per_vial");
        QTest::newRow("TOTAL") << component(s("BPC-157"), 5, s("mg"), s("TOTAL")) << s("BPC-157") << 5.0 << s("mg")
                               << s("per_vial");
        QTest::newRow("vial") << component(s("BPC-157"), 5, s("mg"), s("vial")) << s("BPC-157") << 5.0 << s("mg")
                              << s("per_vial");
        QTest::newRow("anything else") << component(s("BPC-157"), 5, s("mg"), s("per syringe")) << s("BPC-157") << 5.0
                                       << s("mg") << s("per_ml");
    }
    void components_are_cleaned() {
        QFETCH(Record, entry);
        QFETCH(QString, name);
        QFETCH(double, amount);
        QFETCH(QString, unit);
        QFETCH(QString, basis);
        // The first entry has a name of blanks only and must be dropped. The real one then gets
        // display_order 0, so the numbering runs over the kept entries and not over the given
        // positions.
        const qint64 id = add_injectable_medication(
            {{s("name"), s("Blend")}, {s("components"), components({Record{{s("component_name"), s("  ")}}, entry})}});
        const Records stored = get_injectable_components(id);
        QCOMPARE(stored.size(), 1);
        QCOMPARE(stored[0].value(s("component_name")).toString(), name);
        QCOMPARE(stored[0].value(s("amount")).toDouble(), amount);
        QCOMPARE(stored[0].value(s("unit")).toString(), unit);
        QCOMPARE(stored[0].value(s("basis")).toString(), basis);
        QCOMPARE(stored[0].value(s("display_order")).toLongLong(), 0);
        QCOMPARE(get_injectable_medications().value(0).value(s("active_ingredient_count")).toString(), s("single"));
    }

    void two_named_components_make_a_multiple() {
        // The middle entry has an amount but no name, so it is dropped. TB-500 was third in the
        // list and is stored with order 1, without a gap.
        const QList<Record> given = {component(s("BPC-157"), 5, s("mg"), s("per_vial")),
                                     Record{{s("component_name"), s("")}, {s("amount"), 3}},
                                     component(s("TB-500"), 5, s("mg"), s("per_vial"))};
        // The count is given as "single" on purpose. It must be worked out from the two components
        // that are kept, so the stored value is "multiple".
        const qint64 id = add_injectable_medication({{s("name"), s("Wolverine")},
                                                     {s("active_ingredient_count"), s("single")},
                                                     {s("components"), QVariant::fromValue(given)}});
        const Records stored = get_injectable_components(id);
        QCOMPARE(names(stored, "component_name"), (QStringList{s("BPC-157"), s("TB-500")}));
        QCOMPARE(stored[0].value(s("display_order")).toLongLong(), 0);
        QCOMPARE(stored[1].value(s("display_order")).toLongLong(), 1);
        const Record m = get_injectable_medications().value(0);
        QCOMPARE(m.value(s("active_ingredient_count")).toString(), s("multiple"));
        QCOMPARE(m.value(s("component_count")).toLongLong(), 2);
        QCOMPARE(m.value(s("components")).toList().size(), 2);
        QCOMPARE(m.value(s("components")).toList()[1].toMap().value(s("component_name")).toString(), s("TB-500"));
    }

    void supply_type_is_normalised_data() {
        QTest::addColumn<QVariant>("given");
        QTest::addColumn<QString>("supply_type");
        QTest::newRow("dry") << QVariant(s("Dry")) << s("dry_powder");
        QTest::newRow("dry_powder") << QVariant(s("dry_powder")) << s("dry_powder");
        QTest::newRow("powder") << QVariant(s(" POWDER ")) << s("dry_powder");
        QTest::newRow("needs mixing") << QVariant(s("Needs Mixing")) << s("dry_powder");
        QTest::newRow("needs reconstitution") << QVariant(s("needs reconstitution")) << s("dry_powder");
        QTest::newRow("liquid") << QVariant(s("liquid")) << s("ready_liquid");
        QTest::newRow("absent") << QVariant() << s("ready_liquid");
    }
    void supply_type_is_normalised() {
        QFETCH(QVariant, given);
        QFETCH(QString, supply_type);
        // The flag is given as 1 in each case, yet the supply type decides: for a liquid, or with
        // no type at all, the stored flag must be 0.
        Record data{
            {s("name"), s("Retatrutide")}, {s("category"), s("Single Ingredient")}, {s("reconstitution_required"), 1}};
        // For the "absent" case the key is left out altogether instead of being sent with an empty
        // value.
        if (given.isValid())
            data.insert(s("supply_type"), given);
        add_injectable_medication(data);
        const Record m = get_injectable_medications().value(0);
        const qlonglong flag = supply_type == s("dry_powder") ? 1 : 0;
        QCOMPARE(m.value(s("supply_type")).toString(), supply_type);
        QCOMPARE(m.value(s("reconstitution_required")).toLongLong(), flag);
        // Adding an injectable also files a compound of the same name, with the category and the
        // flag taken over. The storage place is Freezer for liquids too.
        const Record p = get_peptide_by_id(peptide_id(s("Retatrutide")).toLongLong());
        QCOMPARE(p.value(s("requires_reconstitution")).toLongLong(), flag);
        QCOMPARE(p.value(s("inventory_type")).toString(), s("Injectable"));
        QCOMPARE(p.value(s("category")).toString(), s("Single Ingredient"));
        QCOMPARE(p.value(s("default_storage_location")).toString(), s("Freezer"));
    }

    void existing_compound_is_kept_as_it_is() {
        const qint64 peptides = count(s("SELECT COUNT(*) FROM peptides"));
        // The compound B12 already exists and is found after trimming and ignoring case, so no
        // second one is made. It also keeps its own category and its flag of 0, although Vitamin
        // and dry are given here.
        add_injectable_medication(
            {{s("name"), s(" b12 ")}, {s("category"), s("Vitamin")}, {s("supply_type"), s("dry")}});
        QCOMPARE(count(s("SELECT COUNT(*) FROM peptides")), peptides);
        const Record b12 = tvx_test::query(s("SELECT * FROM peptides WHERE name = 'B12'")).value(0);
        QCOMPARE(b12.value(s("category")).toString(), s("Energy / Wellness"));
        QCOMPARE(b12.value(s("requires_reconstitution")).toLongLong(), 0);
        // The inventory shows the compound's own spelling, not the "b12" the injectable was added
        // with.
        QCOMPARE(names(get_inventory_peptides()), QStringList{s("B12")});
    }

    void duplicate_injectable_name_stores_nothing() {
        add_injectable_medication({{s("name"), s("Retatrutide")}});
        const QList<Records> before = snapshot();
        // Components are given as well, so the equal snapshot also proves that no component was
        // left behind by the refused injectable.
        QVERIFY_THROWS_EXCEPTION(
            StoreError,
            add_injectable_medication({{s("name"), s("Retatrutide")},
                                       {s("components"), components({component(s("A"), 1, s("mg"), s("per_ml"))})}}));
        QCOMPARE(snapshot(), before);
    }

    void rename_keeps_the_compound_in_step() {
        const qint64 m =
            add_injectable_medication({{s("name"), s("Reta")},
                                       {s("supply_type"), s("dry")},
                                       {s("notes"), s("weekly")},
                                       {s("components"), components({component(s("A"), 1, s("mg"), s(""))})}});
        const qint64 compound = peptide_id(s("Reta")).toLongLong();
        tvx_test::exec(s("UPDATE peptides SET name = 'RETA' WHERE id = ?"), {compound}); // matched ignoring case
        const qint64 person = add_person(s("Ana")).value(s("id")).toLongLong();
        // The vial and the schedule refer to the compound by id. The rename therefore has to
        // change that row in place; a new compound would leave both under the old name.
        const qint64 vial = add_fridge_vial({{s("peptide_id"), compound}, {s("original_strength_mg"), 10}});
        tvx_test::exec(s("INSERT INTO schedules (person_id, peptide_id, fridge_vial_id) VALUES (?, ?, ?)"),
                       {person, compound, vial});
        const qint64 peptides = count(s("SELECT COUNT(*) FROM peptides"));

        // The type and the notes are left out and are therefore cleared, as this update too writes
        // the whole row. The given components replace the old list, so A must be gone afterwards.
        update_injectable_medication(m, {{s("name"), s(" Retatrutide ")},
                                         {s("category"), s("GLP")},
                                         {s("components"), components({component(s("B"), 2, s("mg"), s("")),
                                                                       component(s("C"), 3, s("mg"), s(""))})}});
        QCOMPARE(count(s("SELECT COUNT(*) FROM peptides")), peptides);
        const Record p = get_peptide_by_id(compound);
        QCOMPARE(p.value(s("name")).toString(), s("Retatrutide"));
        QCOMPARE(p.value(s("category")).toString(), s("GLP"));
        QCOMPARE(p.value(s("requires_reconstitution")).toLongLong(), 0); // the type was cleared with the update
        QCOMPARE(get_fridge_vial_by_id(vial).value(s("peptide_name")).toString(), s("Retatrutide"));
        QCOMPARE(count(s("SELECT COUNT(*) FROM schedules WHERE peptide_id = ?"), {compound}), 1);
        const Record saved = get_injectable_medications().value(0);
        QCOMPARE(saved.value(s("notes")), QVariant(s("")));
        QCOMPARE(saved.value(s("active_ingredient_count")).toString(), s("multiple"));
        QCOMPARE(names(get_injectable_components(m), "component_name"), (QStringList{s("B"), s("C")}));
    }

    void failed_rename_stores_nothing_data() {
        QTest::addColumn<QString>("new_name");
        QTest::newRow("another injectable's name") << s("Semaglutide");
        // No injectable has this name, so the refusal has to come from the compounds. By then the
        // injectable may already have been changed, and that change must be undone too.
        QTest::newRow("another compound's name") << s("BPC-157");
    }
    void failed_rename_stores_nothing() {
        QFETCH(QString, new_name);
        const qint64 m = add_injectable_medication(
            {{s("name"), s("Reta")}, {s("components"), components({component(s("A"), 1, s("mg"), s(""))})}});
        add_injectable_medication({{s("name"), s("Semaglutide")}});
        const QList<Records> before = snapshot();
        QVERIFY_THROWS_EXCEPTION(StoreError, update_injectable_medication(m, {{s("name"), new_name}}));
        QCOMPARE(snapshot(), before);
        // An unknown id is an error here, and no compound named Ghost may be left over from the
        // attempt.
        QVERIFY_THROWS_EXCEPTION(StoreError, update_injectable_medication(9999, {{s("name"), s("Ghost")}}));
        QCOMPARE(snapshot(), before);
    }

    void delete_keeps_a_compound_in_use_data() {
        QTest::addColumn<QString>("reference");
        QTest::addColumn<bool>("compound_kept");
        QTest::newRow("nothing refers to it") << s("none") << false;
        QTest::newRow("freezer lot") << s("freezer") << true;
        QTest::newRow("archived fridge vial") << s("archived vial") << true;
        QTest::newRow("schedule") << s("schedule") << true;
        QTest::newRow("dose log") << s("dose log") << true;
        QTest::newRow("another injectable of that name") << s("twin") << true;
    }
    void delete_keeps_a_compound_in_use() {
        QFETCH(QString, reference);
        QFETCH(bool, compound_kept);
        // Adding the injectable also creates the compound, and the cases differ only in what else
        // refers to it when the injectable is deleted.
        const qint64 m = add_injectable_medication(
            {{s("name"), s("Retatrutide")}, {s("components"), components({component(s("A"), 1, s("mg"), s(""))})}});
        const qint64 compound = peptide_id(s("Retatrutide")).toLongLong();
        const qint64 person = add_person(s("Ana")).value(s("id")).toLongLong();
        // A lot with quantity 0 still counts as a reference. Deleting its compound would leave the
        // lot pointing at nothing.
        if (reference == s("freezer"))
            add_freezer_vial({{s("peptide_id"), compound}, {s("quantity"), 0}});
        if (reference == s("archived vial"))
            archive_fridge_vial(add_fridge_vial({{s("peptide_id"), compound}}));
        if (reference == s("schedule"))
            tvx_test::exec(s("INSERT INTO schedules (person_id, peptide_id) VALUES (?, ?)"), {person, compound});
        if (reference == s("dose log"))
            tvx_test::exec(s("INSERT INTO dose_logs (person_id, peptide_id, dose_amount, dose_date) "
                             "VALUES (?, ?, 2.5, '2025-03-01')"),
                           {person, compound});
        // The twin is archived and written in small letters, yet it must still keep the compound.
        // Restoring it later would otherwise find its compound gone.
        if (reference == s("twin"))
            raw_injectable(s("retatrutide"), 1);
        const qint64 linked_supply = add_supply_item({{s("name"), s("Reta Pen")}, {s("injectable_id"), m}});
        const qint64 dose_logs = count(s("SELECT COUNT(*) FROM dose_logs"));

        delete_injectable_medication(m);
        QCOMPARE(count(s("SELECT COUNT(*) FROM injectable_medications WHERE id = ?"), {m}), 0);
        QCOMPARE(count(s("SELECT COUNT(*) FROM injectable_components")), 0);
        QCOMPARE(peptide_id(s("Retatrutide")).isValid(), compound_kept);
        QCOMPARE(count(s("SELECT COUNT(*) FROM dose_logs")), dose_logs);
        // The supply's link is left as it was and now points at an injectable that is gone. The
        // listings cope with such a row, as the orphan in
        // display_fields_come_from_the_linked_injectable shows.
        QCOMPARE(supply_row(linked_supply).value(s("injectable_id")).toLongLong(), m);
    }

    void archive_and_restore_injectables() {
        // Archiving takes the day from the program's clock, so pinning it makes the date checked
        // below the same on each run.
        tvx::pin_clock(QDateTime(QDate(2025, 3, 14), QTime(8, 0)));
        const qint64 a = add_injectable_medication({{s("name"), s("Zeta")}});
        const qint64 b = add_injectable_medication({{s("name"), s("Alpha")}});
        const qint64 c = add_injectable_medication({{s("name"), s("Mid")}});
        archive_injectable_medication(a);
        archive_injectable_medication(b);
        // Gives Alpha an earlier date by hand, so that sorting by date and sorting by name differ:
        // Alpha must come last although its name is first.
        tvx_test::exec(s("UPDATE injectable_medications SET archived_date = '2025-01-01' WHERE id = ?"), {b});
        archive_injectable_medication(c);
        QCOMPARE(names(get_archived_injectable_medications()), (QStringList{s("Mid"), s("Zeta"), s("Alpha")}));
        QVERIFY(get_injectable_medications().isEmpty());
        QCOMPARE(get_archived_injectable_medications()[0].value(s("archived_date")).toString(), s("2025-03-14"));
        QVERIFY(peptide_id(s("Zeta")).isValid()); // the compound stays
        // The compound is kept, but with its injectable archived it is no longer offered in the
        // inventory.
        QVERIFY(get_inventory_peptides().isEmpty());

        unarchive_injectable_medication(a);
        const Records active = get_injectable_medications();
        QCOMPARE(names(active), QStringList{s("Zeta")});
        QVERIFY(active[0].value(s("archived_date")).isNull());
        QCOMPARE(active[0].value(s("is_archived")).toLongLong(), 0);
        QCOMPARE(active[0].value(s("component_count")).toLongLong(), 0);
    }

    // --- Component amounts in a dose --------------------------------------

    void component_dose_data() {
        QTest::addColumn<Record>("part");
        QTest::addColumn<QString>("dose");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QVariant>("total_ml"); // invalid: not given
        QTest::addColumn<QVariant>("amount");   // invalid: no amount
        const Record b12 = component(s("B12"), 1000, s("mcg"), s("per_ml"));
        const Record bpc = component(s("BPC-157"), 5, s("mg"), s("per_vial"));
        // The cases take 100 units as 1 ml: 50 units are 0.5 ml, and at 1000 mcg per ml that gives
        // 500 mcg.
        QTest::newRow("B12, 50 units") << b12 << s("50") << s("units") << QVariant() << QVariant(500.0);
        QTest::newRow("B12, 0.5 ml") << b12 << s(" 0.5 ") << s(" ML ") << QVariant() << QVariant(500.0);
        QTest::newRow("B12, u") << b12 << s("50") << s("u") << QVariant() << QVariant(500.0);
        QTest::newRow("B12, milliliters") << b12 << s("1") << s("milliliters") << QVariant() << QVariant(1000.0);
        // A vial of 5 mg in 2 ml holds 2.5 mg per ml, and 10 units are 0.1 ml, so the dose
        // contains 0.25 mg.
        QTest::newRow("BPC-157 per vial, 2 ml") << bpc << s("10") << s("units") << QVariant(2.0) << QVariant(0.25);
        QTest::newRow("BPC-157 without volume") << bpc << s("10") << s("units") << QVariant() << QVariant();
        // A volume of 0 is treated like a missing one, since the amount per ml would need a
        // division by zero.
        QTest::newRow("BPC-157 volume 0") << bpc << s("10") << s("units") << QVariant(0.0) << QVariant();
        QTest::newRow("dose no number") << b12 << s("half") << s("units") << QVariant(2.0) << QVariant();
        // A dose in mg is not a volume, so no share of the component can be worked out from it.
        QTest::newRow("dose in mg") << b12 << s("50") << s("mg") << QVariant(2.0) << QVariant();
        // Beyond what a double holds: no amount, never an infinite one.
        const Record huge = component(s("Huge"), 1e300, s("mg"), s("per_ml"));
        QTest::newRow("amount beyond a double") << huge << s("1e300") << s("ml") << QVariant() << QVariant();
        // Here the division by the volume already overflows: 1e300 divided by 1e-300 is beyond the
        // largest double, about 1.8e308.
        QTest::newRow("per vial, tiny volume") << component(s("Huge"), 1e300, s("mg"), s("per_vial")) << s("1e300")
                                               << s("ml") << QVariant(1e-300) << QVariant();
    }
    void component_dose() {
        QFETCH(Record, part);
        QFETCH(QString, dose);
        QFETCH(QString, unit);
        QFETCH(QVariant, total_ml);
        QFETCH(QVariant, amount);
        const std::optional<double> total =
            total_ml.isValid() ? std::optional<double>(total_ml.toDouble()) : std::nullopt;
        // The item carries its components and has no id, so the calculation has to work from the
        // record alone.
        const Record item{{s("components"), components({part})}};
        const Records result = calculate_injectable_component_dose(item, dose, unit, total);
        QCOMPARE(result.size(), 1);
        QCOMPARE(result[0].value(s("component_name")), part.value(s("component_name")));
        QCOMPARE(result[0].value(s("unit")), part.value(s("unit")));
        QCOMPARE(result[0].value(s("basis")), part.value(s("basis")));
        // A component whose amount cannot be worked out still appears in the result, with an empty
        // amount. A caller must check for that and not read it as 0.
        QCOMPARE(result[0].value(s("amount")).isNull(), !amount.isValid());
        if (amount.isValid())
            QCOMPARE(result[0].value(s("amount")).toDouble(), amount.toDouble());
    }

    void component_dose_of_a_stored_injectable() {
        const qint64 id = add_injectable_medication(
            {{s("name"), s("B12 Blend")},
             {s("dose"), s("50")},
             {s("dose_units"), s("units")},
             {s("components"), components({component(s("B12"), 1000, s("mcg"), s("per ml")),
                                           component(s("BPC-157"), 5, s("mg"), s("total"))})}});
        // Without further arguments the stored dose of 50 units is used. B12 then gives 500 mcg,
        // while BPC-157, stored per vial, has no amount because no volume is known.
        const Records by_id = calculate_injectable_component_dose(id);
        QCOMPARE(by_id.size(), 2);
        QCOMPARE(by_id[0].value(s("amount")).toDouble(), 500.0);
        QVERIFY(by_id[1].value(s("amount")).isNull());
        // A dose that is given replaces the stored one, and the unit passed as nullopt falls back
        // to the stored "units". With 10 units and 2 ml the per-vial component comes to 0.25 mg.
        const Records with_volume = calculate_injectable_component_dose(id, s("10"), std::nullopt, 2.0);
        QCOMPARE(with_volume[1].value(s("amount")).toDouble(), 0.25);
        // A record without its components reads them by its id.
        const Records by_record = calculate_injectable_component_dose(
            Record{{s("id"), id}, {s("dose"), s("100")}, {s("dose_units"), s("units")}});
        // 100 units are 1 ml, so the result is the full 1000 mcg. The dose comes from the record
        // and not from the stored 50 units, which would give 500.
        QCOMPARE(by_record.value(0).value(s("amount")).toDouble(), 1000.0);
        // An unknown id gives an empty list instead of an exception.
        QVERIFY(calculate_injectable_component_dose(9999).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestSupplies)
#include "test_supplies.moc"
