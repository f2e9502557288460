/*
 * Runs the vial store's functions against a freshly reset database and checks the rows they leave
 * behind. A test seeds compounds first, because lots, vials and schedules need their ids, then
 * calls the function under test and reads the outcome back through the store's getters or through
 * plain SQL. Refused calls are checked by comparing whole-database snapshots from before and
 * after, so a partial write shows up even in a table the test never names. Tables of cases sit in
 * the slots ending in _data, which hold only plain values; the matching slot turns them into rows.
 */
#include "support/test_support.h"
#include "support/vial_kinds.h"

#include "clock.h"

#include <QtTest>

#include <limits>

using namespace db;
using tvx_test::snapshot;

namespace {

// Decoding as UTF-8 matters for the accented names: ÉPI and Épi below have to reach the database
// as the same characters the store compares.
QString s(const char* text) {
    return QString::fromUtf8(text);
}

// Pass false for liquids and other items used as they are. A name that already exists makes
// add_peptide throw, so a test can call this only once per name, and not for a compound the reset
// database already holds, such as BPC-157.
qint64 compound(const QString& name, bool requires_reconstitution = true) {
    return add_peptide({{s("name"), name}, {s("requires_reconstitution"), requires_reconstitution}});
}

qint64 person(const QString& name) {
    return add_person(name).value(s("id")).toLongLong();
}

// Supplier and lot number are fixed because the mixing test expects exactly these two values to be
// carried over to the new fridge vial.
qint64 lot(qint64 peptide_id, double strength, int quantity) {
    return add_freezer_vial({{s("peptide_id"), peptide_id},
                             {s("strength_mg"), strength},
                             {s("quantity"), quantity},
                             {s("supplier"), s("Acme")},
                             {s("lot_number"), s("L-42")}});
}

// Original and remaining amounts are separate so that a test can start with a used-up vial (5, 0)
// or an overdrawn one (5, -0.5). An empty text as the date makes an undated vial; leaving it out
// gives every vial the same date, and order then falls to the id.
qint64 vial(qint64 peptide_id, double original, double remaining, const QVariant& mixed_date = s("2025-01-01")) {
    return add_fridge_vial({{s("peptide_id"), peptide_id},
                            {s("original_strength_mg"), original},
                            {s("remaining_mg"), remaining},
                            {s("mixed_date"), mixed_date}});
}

// Inserts by SQL, so a test can set up any combination of links, including a paused schedule or
// one on an archived vial, without a store function choosing the link. An empty QVariant leaves
// the column NULL.
qint64 schedule(qint64 person_id, qint64 peptide_id, const QVariant& fridge_vial_id = {},
                const QVariant& room_temp_item_id = {}, int is_active = 1) {
    db::Connection conn;
    return conn.insert(s("INSERT INTO schedules (person_id, peptide_id, fridge_vial_id, room_temp_item_id, is_active) "
                         "VALUES (?, ?, ?, ?, ?)"),
                       {person_id, peptide_id, fridge_vial_id, room_temp_item_id, is_active});
}

// Returns the raw value, so callers can ask isNull() first; converted to a number, a missing link
// would read as 0.
QVariant schedule_vial(qint64 schedule_id) {
    return tvx_test::scalar(s("SELECT fridge_vial_id FROM schedules WHERE id = ?"), {schedule_id});
}

// The column name is spliced into the text because a placeholder can bind a value but not an
// identifier. Callers pass literal column names for that reason; the id is still bound.
QVariant vial_field(qint64 vial_id, const char* column) {
    return tvx_test::scalar(s("SELECT %1 FROM fridge_vials WHERE id = ?").arg(s(column)), {vial_id});
}

// Keeps the order of the rows, so comparing the result with a list checks the sorting of a query
// as well as its contents.
QList<qint64> ids(const Records& rows) {
    QList<qint64> list;
    for (const Record& row : rows)
        list << row.value(s("id")).toLongLong();
    return list;
}

// Fixes the program's clock at 14 March 2025, so that archive dates can be compared with a
// literal. The late hour has an effect too: in a zone four hours behind UTC, 21:30 is already
// 01:30 on the 15th in UTC, so a store taking the UTC date would fail there.
void pin_today() {
    tvx::pin_clock(QDateTime(QDate(2025, 3, 14), QTime(21, 30)));
}

} // namespace

// Qt Test calls the private slots by itself: initTestCase() once, init() before each test and
// again before each data row. A _data slot runs ahead of init(), which is why its rows hold names,
// dates and numbers but no database ids.
class TestVials : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { tvx_test::init_test_environment(); }
    // The reset before every row lets tests expect exact lists and counts, for example that the
    // only freezer lot is the one just added.
    void init() { tvx_test::reset_database(); }

    // --- Compounds --------------------------------------------------------

    void add_peptide_trims_and_takes_defaults() {
        const qint64 id = add_peptide({{s("name"), s("  Retatrutide ")}, {s("category"), s(" Fat Loss ")}});
        const Record p = get_peptide_by_id(id);
        QCOMPARE(p.value(s("name")).toString(), s("Retatrutide"));
        QCOMPARE(p.value(s("category")).toString(), s("Fat Loss"));
        // Compared as a QVariant because toString() would also turn an absent value into an empty
        // text, and the check would pass without the column being there.
        QCOMPARE(p.value(s("notes")), QVariant(s("")));
        QCOMPARE(p.value(s("inventory_type")).toString(), s("Peptide"));
        QCOMPARE(p.value(s("requires_reconstitution")).toLongLong(), 1);
        QCOMPARE(p.value(s("default_storage_location")).toString(), s("Freezer"));

        const qint64 water = add_peptide({{s("name"), s("BAC Water")},
                                          {s("requires_reconstitution"), false},
                                          {s("inventory_type"), s("Reconstitution Supply")},
                                          {s("default_storage_location"), s("Fridge")}});
        QCOMPARE(get_peptide_by_id(water).value(s("requires_reconstitution")).toLongLong(), 0);
        // An unknown id gives an empty record and does not throw; the tests for deleted lots and
        // vials rely on the same behaviour.
        QVERIFY(get_peptide_by_id(9999).isEmpty());
    }

    void add_peptide_duplicate_fails_and_stores_nothing() {
        compound(s("Retatrutide"));
        const QList<Records> before = snapshot();
        // The extra spaces show that the name is trimmed before it is compared: untrimmed, it
        // would differ from the stored one and be accepted.
        QVERIFY_THROWS_EXCEPTION(StoreError, add_peptide({{s("name"), s(" Retatrutide ")}}));
        QCOMPARE(snapshot(), before);
        // Names are unique exactly; another letter case is another compound.
        add_peptide({{s("name"), s("retatrutide")}});
    }

    void peptides_are_ordered_by_character_code() {
        compound(s("alpha"));
        compound(s("Zeta"));
        QStringList names;
        for (const Record& p : get_peptides())
            names << p.value(s("name")).toString();
        QStringList sorted = names;
        // The reference order compares UTF-8 bytes, where Z (0x5A) comes before a (0x61). A sort
        // that ignores case would put alpha ahead of Zeta and fail both checks. The list also
        // contains the compounds the reset database starts with.
        std::sort(sorted.begin(), sorted.end(),
                  [](const QString& a, const QString& b) { return a.toUtf8() < b.toUtf8(); });
        QCOMPARE(names, sorted);
        QVERIFY(names.indexOf(s("Zeta")) < names.indexOf(s("alpha")));
    }

    void inventory_peptides_follow_active_injectables() {
        QVERIFY(get_inventory_peptides().isEmpty()); // the default compounds are not offered on their own
        // Two spellings of one medication, each with stray spaces, must lead to BPC-157 once, not
        // twice. Épi has to match the compound ÉPI, so ignoring case must work beyond plain ASCII
        // letters. NAD+ is archived and must not bring anything in.
        tvx_test::exec(s("INSERT INTO injectable_medications (name) VALUES (' bpc-157 '), ('BPC-157 ')"));
        tvx_test::exec(s("INSERT INTO injectable_medications (name) VALUES ('Épi'), ('NAD+')"));
        tvx_test::exec(s("UPDATE injectable_medications SET is_archived = 1 WHERE name = 'NAD+'"));
        compound(s("ÉPI"));

        QStringList names;
        for (const Record& p : get_inventory_peptides())
            names << p.value(s("name")).toString();
        QCOMPARE(names, (QStringList{s("BPC-157"), s("ÉPI")}));

        // SQLite's LIKE ignores ASCII case, so this archives both spellings. One left active would
        // be enough to keep BPC-157 in the list.
        tvx_test::exec(s("UPDATE injectable_medications SET is_archived = 1 WHERE name LIKE '%bpc%'"));
        names.clear();
        for (const Record& p : get_inventory_peptides())
            names << p.value(s("name")).toString();
        QCOMPARE(names, QStringList{s("ÉPI")});
    }

    // --- Freezer lots -----------------------------------------------------

    void freezer_lot_defaults_order_and_update() {
        const qint64 bpc = tvx_test::scalar(s("SELECT id FROM peptides WHERE name = 'BPC-157'")).toLongLong();
        const qint64 aod = tvx_test::scalar(s("SELECT id FROM peptides WHERE name = 'AOD9604'")).toLongLong();
        // Only the compound is given, so the checks that follow see the default of each other
        // column: strength 0, quantity 1, storage in the freezer and empty texts. Name and
        // category come from the joined compound.
        const qint64 plain = add_freezer_vial({{s("peptide_id"), bpc}});
        const Record row = get_freezer_vial_by_id(plain);
        QCOMPARE(row.value(s("peptide_name")).toString(), s("BPC-157"));
        QCOMPARE(row.value(s("category")).toString(), s("Repair"));
        QCOMPARE(row.value(s("strength_mg")).toDouble(), 0.0);
        QCOMPARE(row.value(s("quantity")).toLongLong(), 1);
        QCOMPARE(row.value(s("requires_reconstitution")).toLongLong(), 1);
        QCOMPARE(row.value(s("storage_location")).toString(), s("Freezer"));
        for (const char* text : {"supplier", "lot_number", "expiration_date", "notes"})
            QCOMPARE(row.value(s(text)), QVariant(s("")));

        const qint64 strong = lot(bpc, 10, 2);
        const qint64 weak_old = lot(bpc, 5, 1);
        const qint64 weak_new = lot(bpc, 5, 1);
        const qint64 first = lot(aod, 20, 1);
        // Sorted by compound name, then strength ascending, then newest id first. AOD9604 leads
        // despite its 20 mg; within BPC-157 the strengths run 0, 5, 5, 10, and of the two 5 mg
        // lots the later one comes first.
        QCOMPARE(ids(get_freezer_vials()), (QList<qint64>{first, plain, weak_new, weak_old, strong}));

        // An update writes the whole row, not just the fields passed. Quantity is missing here and
        // goes from 2 to 0, where adding a lot would default to 1, and the supplier is blanked. A
        // caller that wants to keep a value has to pass it again.
        update_freezer_vial(strong,
                            {{s("peptide_id"), bpc}, {s("strength_mg"), 10}, {s("storage_location"), s("Fridge")}});
        const Record updated = get_freezer_vial_by_id(strong);
        QCOMPARE(updated.value(s("quantity")).toLongLong(), 0);
        QCOMPARE(updated.value(s("storage_location")).toString(), s("Fridge"));
        QCOMPARE(updated.value(s("supplier")), QVariant(s("")));

        delete_freezer_vial(strong);
        QVERIFY(get_freezer_vial_by_id(strong).isEmpty());
    }

    // --- Mixing -----------------------------------------------------------

    void mix_refuses_without_a_vial_to_mix_data() {
        QTest::addColumn<QVariant>("quantity"); // invalid: no lot at all
        QTest::addColumn<QString>("message");
        QTest::newRow("lot missing") << QVariant() << s("Freezer vial was not found.");
        QTest::newRow("lot at 0") << QVariant(0) << s("There are no freezer vials left to mix.");
        QTest::newRow("lot below 0") << QVariant(-2) << s("There are no freezer vials left to mix.");
        // This variant is null yet valid, so the test does create a lot and then writes NULL into
        // its count. The invalid one in the first row creates no lot, and the test mixes the
        // unknown id 777 instead.
        QTest::newRow("lot without a count")
            << QVariant(QMetaType(QMetaType::Nullptr)) << s("There are no freezer vials left to mix.");
    }
    void mix_refuses_without_a_vial_to_mix() {
        QFETCH(QVariant, quantity);
        QFETCH(QString, message);
        const qint64 x = compound(s("Retatrutide"));
        const qint64 p = person(s("Ana"));
        // The water bottle, the emptied vial and its schedule are what a successful mix would
        // change, by drawing, archiving and relinking. With them in place, the snapshot shows
        // whether any of those steps ran before the refusal.
        const qint64 water = compound(s("Bacteriostatic Water"), false);
        const qint64 bottle = vial(water, 30, 30);
        const qint64 old = vial(x, 5, 0);
        schedule(p, x, old);
        qint64 lot_id = 777;
        if (quantity.isValid()) {
            lot_id = lot(x, 10, 1);
            // The count is written directly, which puts 0, -2 or NULL in the row whatever
            // add_freezer_vial would make of such a value.
            tvx_test::exec(s("UPDATE freezer_vials SET quantity = ? WHERE id = ?"), {quantity, lot_id});
        }
        const QList<Records> before = snapshot();
        // Caught by hand because the message matters here: a missing lot and an exhausted one
        // throw the same type and differ only in their text.
        try {
            mix_freezer_vial(lot_id, {{s("bac_ml"), 2}});
            QFAIL("mixing should have failed");
        } catch (const StoreError& e) {
            QCOMPARE(e.message(), message);
        }
        QCOMPARE(snapshot(), before);
        QCOMPARE(vial_field(bottle, "remaining_mg").toDouble(), 30.0);
    }

    void mix_creates_the_vial_and_keeps_the_empty_lot() {
        const qint64 x = compound(s("Retatrutide"));
        const qint64 lot_id = lot(x, 10, 1);
        // The caller gives the label, volumes and dates; strength, supplier and lot number come
        // from the lot. The lot's 10 mg becomes both the original and the remaining amount, and
        // the blank acetic volume counts as 0.
        const qint64 mixed = mix_freezer_vial(lot_id, {{s("label"), s("Left")},
                                                       {s("bac_ml"), 2},
                                                       {s("acetic_ml"), s(" ")},
                                                       {s("mixed_date"), s("2025-03-14")},
                                                       {s("discard_date"), s("2025-04-11")}});
        const Record v = get_fridge_vial_by_id(mixed);
        QCOMPARE(v.value(s("peptide_id")).toLongLong(), x);
        QCOMPARE(v.value(s("label")).toString(), s("Left"));
        QCOMPARE(v.value(s("original_strength_mg")).toDouble(), 10.0);
        QCOMPARE(v.value(s("remaining_mg")).toDouble(), 10.0);
        QCOMPARE(v.value(s("bac_ml")).toDouble(), 2.0);
        QCOMPARE(v.value(s("acetic_ml")).toDouble(), 0.0);
        QCOMPARE(v.value(s("quantity")).toLongLong(), 1);
        QCOMPARE(v.value(s("mixed_date")).toString(), s("2025-03-14"));
        QCOMPARE(v.value(s("discard_date")).toString(), s("2025-04-11"));
        QCOMPARE(v.value(s("supplier")).toString(), s("Acme"));
        QCOMPARE(v.value(s("lot_number")).toString(), s("L-42"));
        QCOMPARE(v.value(s("notes")), QVariant(s("")));
        QCOMPARE(v.value(s("is_archived")).toLongLong(), 0);

        // Mixing the last vial leaves the lot in the list with quantity 0. The second attempt must
        // then be refused without taking the count below zero.
        QCOMPARE(ids(get_freezer_vials()), QList<qint64>{lot_id});
        QCOMPARE(get_freezer_vial_by_id(lot_id).value(s("quantity")).toLongLong(), 0);
        const QList<Records> before = snapshot();
        QVERIFY_THROWS_EXCEPTION(StoreError, mix_freezer_vial(lot_id, {}));
        QCOMPARE(snapshot(), before);
    }

    void mix_rejects_a_volume_that_is_no_number() {
        // Three vials are in stock, so the refusal can only come from the volume. The snapshot
        // also proves that the count is still 3 and no vial was added.
        const qint64 lot_id = lot(compound(s("Retatrutide")), 10, 3);
        const QList<Records> before = snapshot();
        QVERIFY_THROWS_EXCEPTION(StoreError, mix_freezer_vial(lot_id, {{s("bac_ml"), s("two")}}));
        QCOMPARE(snapshot(), before);
    }

    // Bottles are "compound name:remaining[:archived]" in creation order.
    void mix_draws_liquids_from_one_bottle_data() {
        QTest::addColumn<QStringList>("bottles");
        QTest::addColumn<double>("bac_ml");
        QTest::addColumn<double>("acetic_ml");
        // One remaining amount per bottle, in the same order as the bottles.
        QTest::addColumn<QList<double>>("expected");
        // 2 ml are left and 3 are wanted: the bottle ends at 0, not at -1, and the mix still
        // succeeds.
        QTest::newRow("short bottle floors at 0")
            << QStringList{s("Bacteriostatic Water:2")} << 3.0 << 0.0 << QList<double>{0};
        // Both names count as water, and the bottle with the highest id serves: 10 - 3 = 7, while
        // the first stays at 10.
        QTest::newRow("highest id only") << QStringList{s("BAC Water:10"), s("Bacteriostatic Water:10")} << 3.0 << 0.0
                                         << QList<double>{10, 7};
        // The newer bottle holds 1 ml and is emptied; the 2 ml still wanted are not taken from the
        // older one. The lower-case names show that matching ignores case.
        QTest::newRow("no rest carried over")
            << QStringList{s("bac water:10"), s("bac bacteriostatic water:1")} << 3.0 << 0.0 << QList<double>{10, 0};
        // The archived bottle has the higher id and would be chosen if archived bottles counted.
        // The older active one gives the 3 ml instead.
        QTest::newRow("archived bottle skipped")
            << QStringList{s("BAC Water:10"), s("BAC Water:10:archived")} << 3.0 << 0.0 << QList<double>{7, 10};
        QTest::newRow("acetic acid") << QStringList{s("BAC Water:10"), s("Acetic Acid:5")} << 0.0 << 0.5
                                     << QList<double>{10, 4.5};
        // Each liquid finds its own bottle whatever the creation order: acetic 5 - 1 = 4, water 10
        // - 2 = 8.
        QTest::newRow("both liquids") << QStringList{s("Acetic Acid:5"), s("BAC Water:10")} << 2.0 << 1.0
                                      << QList<double>{4, 8};
        // Sterile Water is not taken for bacteriostatic water, so the word water alone is not
        // enough to match.
        QTest::newRow("other fridge items untouched")
            << QStringList{s("Sterile Water:10"), s("B12:10")} << 3.0 << 1.0 << QList<double>{10, 10};
        QTest::newRow("no bottle at all") << QStringList{} << 3.0 << 1.0 << QList<double>{};
    }
    void mix_draws_liquids_from_one_bottle() {
        QFETCH(QStringList, bottles);
        QFETCH(double, bac_ml);
        QFETCH(double, acetic_ml);
        QFETCH(QList<double>, expected);
        QList<qint64> bottle_ids;
        for (const QString& bottle : bottles) {
            const QStringList parts = bottle.split(QLatin1Char(':'));
            // Looked up first because two bottles in a row can share a compound, and adding the
            // same name twice would throw.
            QVariant peptide = tvx_test::scalar(s("SELECT id FROM peptides WHERE name = ?"), {parts[0]});
            if (!peptide.isValid())
                peptide = compound(parts[0], false);
            // Quantity 3 is there to show that a draw lowers only the remaining amount: the count
            // must still be 3 afterwards, even for a bottle that ran dry.
            const qint64 id = add_fridge_vial({{s("peptide_id"), peptide},
                                               {s("original_strength_mg"), 30},
                                               {s("remaining_mg"), parts[1].toDouble()},
                                               {s("quantity"), 3}});
            if (parts.size() > 2)
                archive_fridge_vial(id);
            bottle_ids << id;
        }
        const qint64 mixed = mix_freezer_vial(lot(compound(s("Retatrutide")), 10, 1),
                                              {{s("bac_ml"), bac_ml}, {s("acetic_ml"), acetic_ml}});
        QVERIFY(mixed > 0);
        for (int i = 0; i < bottle_ids.size(); ++i) {
            QCOMPARE(vial_field(bottle_ids[i], "remaining_mg").toDouble(), expected[i]);
            QCOMPARE(vial_field(bottle_ids[i], "quantity").toLongLong(), 3);
        }
        // A drawn-dry water bottle stays in the fridge list.
        for (int i = 0; i < bottle_ids.size(); ++i) {
            if (!bottles[i].endsWith(s(":archived")))
                QCOMPARE(vial_field(bottle_ids[i], "is_archived").toLongLong(), 0);
        }
    }

    void mix_archives_the_other_emptied_vials_of_the_compound() {
        const qint64 x = compound(s("Retatrutide"));
        const qint64 y = compound(s("Cagri Blend"));
        const qint64 used_up = vial(x, 5, 0);
        const qint64 overdrawn = vial(x, 5, -0.5);
        // Its original strength is 0 too, so a remaining amount of 0 does not mean it was used up.
        // It has to stay active, unlike the two vials above, which started at 5.
        const qint64 never_measured = vial(x, 0, 0);
        const qint64 still_full = vial(x, 5, 2);
        const qint64 other_compound = vial(y, 5, 0);
        const qint64 lot_id = lot(x, 10, 2);
        const qint64 mixed = mix_freezer_vial(lot_id, {{s("bac_ml"), 2}});

        // Archiving during a mix is checked against the database's own date, which SQLite gives in
        // UTC. The pinned clock does not apply here, unlike in the tests of archive_fridge_vial.
        const QString engine_today = tvx_test::scalar(s("SELECT date('now')")).toString();
        for (qint64 id : {used_up, overdrawn}) {
            QCOMPARE(vial_field(id, "is_archived").toLongLong(), 1);
            QCOMPARE(vial_field(id, "archived_date").toString(), engine_today);
        }
        for (qint64 id : {never_measured, still_full, other_compound, mixed})
            QCOMPARE(vial_field(id, "is_archived").toLongLong(), 0);

        // Mixing a second vial leaves the first one, still full, alone.
        const qint64 second = mix_freezer_vial(lot_id, {});
        QCOMPARE(vial_field(mixed, "is_archived").toLongLong(), 0);
        // Five vials were seeded and two mixed; the first mix archived two, which leaves five
        // active.
        QCOMPARE(get_fridge_vials().size(), 5);
        QVERIFY(second != mixed);
    }

    void mix_links_every_schedule_of_the_compound_data() {
        QTest::addColumn<QString>("linked_to");
        QTest::addColumn<int>("is_active");
        QTest::addColumn<bool>("other_person");
        QTest::newRow("nothing") << s("nothing") << 1 << false;
        QTest::newRow("another vial") << s("vial") << 1 << false;
        QTest::newRow("an archived vial") << s("archived vial") << 1 << false;
        QTest::newRow("a room-temperature item") << s("room temp") << 1 << false;
        QTest::newRow("paused, another person") << s("vial") << 0 << true;
    }
    void mix_links_every_schedule_of_the_compound() {
        QFETCH(QString, linked_to);
        QFETCH(int, is_active);
        QFETCH(bool, other_person);
        const qint64 x = compound(s("Retatrutide"));
        const qint64 y = compound(s("Cagri Blend"));
        const qint64 ana = person(s("Ana"));
        const qint64 ben = person(s("Ben"));
        const qint64 earlier = vial(x, 5, 3);
        if (linked_to == s("archived vial"))
            archive_fridge_vial(earlier);
        // Borrows a supply the reset database already contains, so that the schedule points at an
        // existing row.
        const qint64 item = tvx_test::scalar(s("SELECT id FROM supplies ORDER BY id LIMIT 1")).toLongLong();
        QVariant link;
        QVariant room_temp;
        // Matches both "vial" and "archived vial"; the other two cases leave the vial link NULL.
        if (linked_to.contains(s("vial")))
            link = earlier;
        if (linked_to == s("room temp"))
            room_temp = item;
        const qint64 target = schedule(other_person ? ben : ana, x, link, room_temp, is_active);
        const qint64 y_vial = vial(y, 5, 5);
        // Belongs to another compound, so its link has to survive the mix.
        const qint64 bystander = schedule(ana, y, y_vial);

        const qint64 mixed = mix_freezer_vial(lot(x, 10, 1), {});
        QCOMPARE(schedule_vial(target).toLongLong(), mixed);
        QCOMPARE(schedule_vial(bystander).toLongLong(), y_vial);
        // Relinking must not switch a paused schedule back on, nor an active one off.
        QCOMPARE(tvx_test::scalar(s("SELECT is_active FROM schedules WHERE id = ?"), {target}).toInt(), is_active);
    }

    // --- Fridge vials -----------------------------------------------------

    void fridge_lists_order_and_columns() {
        const qint64 x = compound(s("Retatrutide"));
        const qint64 ready = compound(s("Vitamin D"), false);
        const qint64 undated_null = vial(x, 5, 5);
        tvx_test::exec(s("UPDATE fridge_vials SET mixed_date = NULL WHERE id = ?"), {undated_null});
        const qint64 old = vial(x, 5, 5, s("2025-01-01"));
        const qint64 newest = vial(ready, 5, 5, s("2025-03-01"));
        const qint64 undated_blank = vial(x, 5, 5, s(""));
        const qint64 same_day = vial(x, 5, 5, s("2025-01-01"));
        const qint64 gone = vial(x, 5, 5, s("2025-05-01"));
        // Mixed later than the other archived vial but archived earlier, so the two possible sort
        // keys disagree. The expected list, with this one second, follows the archive date.
        tvx_test::exec(s("UPDATE fridge_vials SET is_archived = 1, archived_date = '2025-02-01' WHERE id = ?"), {gone});
        const qint64 gone_later = vial(x, 5, 5);
        tvx_test::exec(s("UPDATE fridge_vials SET is_archived = 1, archived_date = '2025-02-03' WHERE id = ?"),
                       {gone_later});

        const Records active = get_fridge_vials();
        // Latest mixed date first; of the two vials from 1 January the higher id leads. The blank
        // date and the NULL one come last, although the blank one was created after most of the
        // others.
        QCOMPARE(ids(active), (QList<qint64>{newest, same_day, old, undated_blank, undated_null}));
        QCOMPARE(active[0].value(s("peptide_name")).toString(), s("Vitamin D"));
        QCOMPARE(active[0].value(s("requires_reconstitution")).toLongLong(), 0);
        QCOMPARE(active[0].value(s("inventory_type")).toString(), s("Peptide"));
        QVERIFY(active[0].contains(s("category")));
        QCOMPARE(ids(get_archived_fridge_vials()), (QList<qint64>{gone_later, gone}));
        // Lookup by id also finds archived vials; only the lists separate the two groups.
        QCOMPARE(get_fridge_vial_by_id(gone).value(s("peptide_name")).toString(), s("Retatrutide"));
    }

    void add_and_update_fridge_vial_defaults_data() {
        QTest::addColumn<Record>("data");
        QTest::addColumn<double>("remaining");
        QTest::addColumn<qlonglong>("quantity");
        // An absent remaining amount means a full vial, so it copies the original. The next row
        // shows that an explicit 0 is kept and not mistaken for absent.
        QTest::newRow("remaining absent takes the original") << Record{{s("original_strength_mg"), 8}} << 8.0 << 1LL;
        QTest::newRow("remaining given as 0")
            << Record{{s("original_strength_mg"), 8}, {s("remaining_mg"), 0}} << 0.0 << 1LL;
        QTest::newRow("blank original") << Record{{s("original_strength_mg"), s(" ")}} << 0.0 << 1LL;
        // Quantities below 1 are raised to 1 without an error, for 0 and -4 alike. A number given
        // as text is converted.
        QTest::newRow("quantity 0 stores 1")
            << Record{{s("original_strength_mg"), 3}, {s("quantity"), 0}} << 3.0 << 1LL;
        QTest::newRow("negative quantity stores 1") << Record{{s("quantity"), -4}} << 0.0 << 1LL;
        QTest::newRow("text quantity") << Record{{s("quantity"), s("4")}} << 0.0 << 4LL;
    }
    void add_and_update_fridge_vial_defaults() {
        QFETCH(Record, data);
        QFETCH(double, remaining);
        QFETCH(qlonglong, quantity);
        // The id is added here because the compound does not exist when the data rows are built.
        data.insert(s("peptide_id"), compound(s("Retatrutide")));
        const qint64 id = add_fridge_vial(data);
        QCOMPARE(vial_field(id, "remaining_mg").toDouble(), remaining);
        QCOMPARE(vial_field(id, "quantity").toLongLong(), quantity);
        QCOMPARE(vial_field(id, "is_archived").toLongLong(), 0);
        QCOMPARE(vial_field(id, "label"), QVariant(s("")));
    }

    void update_fridge_vial_leaves_the_archive_pair_and_links() {
        const qint64 x = compound(s("Retatrutide"));
        const qint64 id = vial(x, 5, 5);
        const qint64 s1 = schedule(person(s("Ana")), x, QVariant());
        archive_fridge_vial(id);
        const QString archived = vial_field(id, "archived_date").toString();
        // Remaining amount and quantity are left out: an update stores 0 and 1 for them. Adding a
        // vial would have taken the original amount instead, so the same record means different
        // things to the two calls. Neither the archive flag nor its date is touched.
        update_fridge_vial(id, {{s("peptide_id"), x}, {s("original_strength_mg"), 6}, {s("label"), s("Right")}});
        QCOMPARE(vial_field(id, "remaining_mg").toDouble(), 0.0);
        QCOMPARE(vial_field(id, "original_strength_mg").toDouble(), 6.0);
        QCOMPARE(vial_field(id, "quantity").toLongLong(), 1);
        QCOMPARE(vial_field(id, "label").toString(), s("Right"));
        QCOMPARE(vial_field(id, "is_archived").toLongLong(), 1);
        QCOMPARE(vial_field(id, "archived_date").toString(), archived);
        QVERIFY(schedule_vial(s1).isNull());
    }

    void bad_input_stores_nothing() {
        const qint64 x = compound(s("Retatrutide"));
        const qint64 id = vial(x, 5, 5);
        const QList<Records> before = snapshot();
        // Text with a number at the front is refused whole, not read as 5.
        QVERIFY_THROWS_EXCEPTION(StoreError,
                                 add_fridge_vial({{s("peptide_id"), x}, {s("original_strength_mg"), s("5 mg")}}));
        QVERIFY_THROWS_EXCEPTION(StoreError, add_fridge_vial({{s("original_strength_mg"), 5}})); // no compound
        // Many parsers accept "nan" as a floating-point value, so it has to be refused separately
        // from ordinary text.
        QVERIFY_THROWS_EXCEPTION(StoreError,
                                 update_fridge_vial(id, {{s("peptide_id"), x}, {s("remaining_mg"), s("nan")}}));
        QVERIFY_THROWS_EXCEPTION(StoreError, add_freezer_vial({{s("peptide_id"), x}, {s("quantity"), s("lots")}}));
        // A proper number, but far beyond the range of a 64-bit integer, about 9.2e18, so it
        // cannot be stored as a count.
        QVERIFY_THROWS_EXCEPTION(StoreError, add_fridge_vial({{s("peptide_id"), x}, {s("quantity"), 1e300}}));
        QCOMPARE(snapshot(), before);
    }

    void delete_fridge_vial_leaves_links_empty() {
        const qint64 x = compound(s("Retatrutide"));
        const qint64 ana = person(s("Ana"));
        const qint64 doomed = vial(x, 5, 5);
        vial(x, 5, 5); // another active vial is not linked in its place
        const qint64 sched = schedule(ana, x, doomed);
        tvx_test::exec(s("INSERT INTO dose_logs (person_id, fridge_vial_id, peptide_id, dose_amount, dose_date) "
                         "VALUES (?, ?, ?, 250, '2025-03-01')"),
                       {ana, doomed, x});
        // Deleting clears the links, while archiving moves schedules to a replacement. The dose
        // log itself survives; only its reference to the vial becomes NULL.
        delete_fridge_vial(doomed);
        QVERIFY(get_fridge_vial_by_id(doomed).isEmpty());
        QVERIFY(schedule_vial(sched).isNull());
        const Records logs = tvx_test::query(s("SELECT fridge_vial_id FROM dose_logs"));
        QCOMPARE(logs.size(), 1);
        QVERIFY(logs[0].value(s("fridge_vial_id")).isNull());
    }

    // --- Archiving --------------------------------------------------------

    // The other vials are "mixed date[:archived]" in creation order, created after
    // the archived one; `expected` is the index of the replacement, -1 for none.
    void archive_moves_links_to_the_replacement_data() {
        QTest::addColumn<QStringList>("others");
        QTest::addColumn<int>("expected");
        QTest::newRow("only vial") << QStringList{} << -1;
        QTest::newRow("one other") << QStringList{s("2025-01-01")} << 0;
        // The replacement is the active vial of the same compound with the latest mixed date; 1
        // February beats 15 January although the latter has the higher id. The id decides only
        // between equal dates, as in the next row.
        QTest::newRow("newer mixed date wins over higher id") << QStringList{s("2025-02-01"), s("2025-01-15")} << 0;
        QTest::newRow("same date, higher id") << QStringList{s("2025-02-01"), s("2025-02-01")} << 1;
        QTest::newRow("archived other skipped") << QStringList{s("2025-01-01"), s("2025-02-01:archived")} << 0;
        QTest::newRow("only archived others") << QStringList{s("2025-02-01:archived")} << -1;
        // The undated vial has the higher id and still loses, so a missing date ranks below any
        // real one.
        QTest::newRow("dated beats undated") << QStringList{s("2025-01-01"), s("")} << 0;
    }
    void archive_moves_links_to_the_replacement() {
        QFETCH(QStringList, others);
        QFETCH(int, expected);
        pin_today();
        const qint64 x = compound(s("Retatrutide"));
        const qint64 y = compound(s("Cagri Blend"));
        const qint64 ana = person(s("Ana"));
        // Mixed later than the candidates, so it would be picked as its own replacement if the
        // search did not leave it out.
        const qint64 target = vial(x, 5, 2, s("2025-03-01"));
        const qint64 foreign = vial(y, 5, 5, s("2025-12-01")); // another compound never replaces it
        QList<qint64> other_ids;
        for (const QString& other : others) {
            const QStringList parts = other.split(QLatin1Char(':'));
            const qint64 id = vial(x, 5, 5, parts[0]);
            if (parts.size() > 1)
                tvx_test::exec(s("UPDATE fridge_vials SET is_archived = 1 WHERE id = ?"), {id});
            other_ids << id;
        }
        const qint64 linked = schedule(ana, x, target);
        const qint64 paused = schedule(ana, x, target, {}, 0);
        // Already linked to another vial, or to none. Archiving the target must move only the
        // schedules that pointed at it.
        const qint64 elsewhere = schedule(ana, x, other_ids.isEmpty() ? QVariant() : QVariant(other_ids[0]));
        const qint64 foreign_schedule = schedule(ana, y, foreign);

        archive_fridge_vial(target);
        QCOMPARE(vial_field(target, "is_archived").toLongLong(), 1);
        QCOMPARE(vial_field(target, "archived_date").toString(), s("2025-03-14"));
        QCOMPARE(vial_field(target, "remaining_mg").toDouble(), 2.0);
        const QVariant want = expected < 0 ? QVariant() : QVariant(other_ids[expected]);
        for (qint64 sched : {linked, paused}) {
            QCOMPARE(schedule_vial(sched).isNull(), expected < 0);
            if (expected >= 0)
                QCOMPARE(schedule_vial(sched).toLongLong(), want.toLongLong());
        }
        QCOMPARE(schedule_vial(elsewhere).isNull(), other_ids.isEmpty());
        QCOMPARE(schedule_vial(foreign_schedule).toLongLong(), foreign);
    }

    void unarchive_restores_without_relinking() {
        pin_today();
        const qint64 x = compound(s("Retatrutide"));
        // The compound's only vial, so archiving it leaves the schedule without a link. Restoring
        // the vial does not bring the link back, and its remaining 0 does not keep it out of the
        // active list.
        const qint64 id = vial(x, 5, 0);
        const qint64 sched = schedule(person(s("Ana")), x, id);
        archive_fridge_vial(id);
        QVERIFY(schedule_vial(sched).isNull());
        unarchive_fridge_vial(id);
        QCOMPARE(vial_field(id, "is_archived").toLongLong(), 0);
        QVERIFY(vial_field(id, "archived_date").isNull());
        QCOMPARE(vial_field(id, "remaining_mg").toDouble(), 0.0);
        QVERIFY(schedule_vial(sched).isNull());
        QCOMPARE(ids(get_fridge_vials()), QList<qint64>{id});
        archive_fridge_vial(9999); // nothing to archive, nothing moves
        QCOMPARE(ids(get_fridge_vials()), QList<qint64>{id});
    }

    // --- Drawing a dose ---------------------------------------------------

    void dose_draw_floors_and_archives_mixed_vials_data() {
        QTest::addColumn<QVariant>("requires_reconstitution");
        QTest::addColumn<double>("remaining");
        QTest::addColumn<double>("dose");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<double>("left");
        QTest::addColumn<bool>("archived");
        // 500 mcg are 0.5 mg, more than the 0.3 left: the amount stops at 0 and the vial is
        // archived. With a NULL flag, as in the next row, the same happens.
        QTest::newRow("mixed vial emptied") << QVariant(1) << 0.3 << 500.0 << s("mcg") << 0.0 << true;
        QTest::newRow("empty flag counts as mixed") << QVariant() << 0.3 << 500.0 << s("MCG") << 0.0 << true;
        // A ready-to-use bottle also stops at 0 but stays active.
        QTest::newRow("ready bottle stays at 0") << QVariant(0) << 0.3 << 500.0 << s("mcg") << 0.0 << false;
        QTest::newRow("mg taken unchanged") << QVariant(1) << 5.0 << 2.0 << s("mg") << 3.0 << false;
        // A ready-to-use bottle counts in ml: U-100 syringe units are hundredths of a ml.
        QTest::newRow("bottle, 10 syringe units are 0.1 ml")
            << QVariant(0) << 30.0 << 10.0 << s("units") << 29.9 << false;
        // The unit is trimmed and 50 hundredths of a ml are 0.5 ml: 6.5 - 0.5 = 6.
        QTest::newRow("bottle, 50 U") << QVariant(0) << 6.5 << 50.0 << s(" U ") << 6.0 << false;
        QTest::newRow("bottle, 2 ml") << QVariant(0) << 6.5 << 2.0 << s("ml") << 4.5 << false;
        QTest::newRow("bottle, other units unchanged") << QVariant(0) << 30.0 << 10.0 << s("iu") << 20.0 << false;
        // The syringe conversion applies only to ready-to-use bottles. For a mixed vial the 10 is
        // subtracted as it stands: 30 - 10 = 20.
        QTest::newRow("mixed vial, units unchanged") << QVariant(1) << 30.0 << 10.0 << s("units") << 20.0 << false;
        QTest::newRow("empty flag, units unchanged") << QVariant() << 30.0 << 10.0 << s("units") << 20.0 << false;
        // 500 mcg match the 0.5 mg left exactly, so reaching 0 is enough to archive; it does not
        // take an overdraw.
        QTest::newRow("exactly used up") << QVariant(1) << 0.5 << 500.0 << s("Mcg") << 0.0 << true;
    }
    void dose_draw_floors_and_archives_mixed_vials() {
        QFETCH(QVariant, requires_reconstitution);
        QFETCH(double, remaining);
        QFETCH(double, dose);
        QFETCH(QString, unit);
        QFETCH(double, left);
        QFETCH(bool, archived);
        pin_today();
        const qint64 x = compound(s("Retatrutide"));
        tvx_test::exec(s("UPDATE peptides SET requires_reconstitution = ? WHERE id = ?"), {requires_reconstitution, x});
        const qint64 id = vial(x, 5, remaining);
        {
            // The draw works on the caller's connection and inside the caller's transaction, so it
            // must be committed here. The block closes both before the results are read through
            // other calls.
            db::Connection conn;
            db::Transaction tx(conn);
            draw_dose_from_fridge_vial(conn, id, dose, unit);
            tx.commit();
        }
        // QCOMPARE allows a tiny relative difference between doubles, which a result such as 30 -
        // 0.1 needs.
        QCOMPARE(vial_field(id, "remaining_mg").toDouble(), left);
        QCOMPARE(vial_field(id, "is_archived").toLongLong(), archived ? 1 : 0);
        QCOMPARE(vial_field(id, "archived_date").toString(), archived ? s("2025-03-14") : QString());
    }

    // Every kind of compound flag with every dose unit: the unit the vial counts
    // in, the amount the dose takes in that unit, and what a stored vial loses.
    void vial_stock_unit_and_amount_data() { tvx_test::add_vial_kind_rows(); }
    void vial_stock_unit_and_amount() {
        QFETCH(QVariant, requires_reconstitution);
        QFETCH(double, dose);
        QFETCH(QString, dose_unit);
        QFETCH(QString, stock_unit);
        QFETCH(double, amount);
        QCOMPARE(vial_stock_unit(requires_reconstitution), stock_unit);
        // Ready to use and counted in ml are two views of the same flag, so they have to agree for
        // every row.
        QCOMPARE(is_ready_to_use(requires_reconstitution), stock_unit == s("ml"));
        QCOMPARE(to_vial_amount(dose, dose_unit, requires_reconstitution), amount);

        // The flag as the store reads it back through the join.
        pin_today();
        const qint64 x = compound(s("Retatrutide"));
        tvx_test::exec(s("UPDATE peptides SET requires_reconstitution = ? WHERE id = ?"), {requires_reconstitution, x});
        // The loss measured below equals the computed amount only while the vial does not run out,
        // so a row that takes more than 100 would not fit this test.
        const qint64 id = vial(x, 100, 100);
        QCOMPARE(vial_stock_unit(get_fridge_vials().first().value(s("requires_reconstitution"))), stock_unit);
        {
            db::Connection conn;
            db::Transaction tx(conn);
            draw_dose_from_fridge_vial(conn, id, dose, dose_unit);
            tx.commit();
        }
        QCOMPARE(100.0 - vial_field(id, "remaining_mg").toDouble(), amount);
    }

    // --- Syringe units ----------------------------------------------------

    void calculate_units_data() {
        QTest::addColumn<double>("strength");
        QTest::addColumn<double>("total_ml");
        QTest::addColumn<double>("dose");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<double>("units");
        const double nan = std::numeric_limits<double>::quiet_NaN();
        // 10 mg in 2 ml are 5 mg per ml; 250 mcg are 0.25 mg, so 0.05 ml, which is 5 units at 100
        // units per ml.
        QTest::newRow("10 mg, 2 ml, 250 mcg") << 10.0 << 2.0 << 250.0 << s("mcg") << 5.0;
        QTest::newRow("unit in capitals") << 10.0 << 2.0 << 250.0 << s("MCG") << 5.0;
        QTest::newRow("mg") << 10.0 << 2.0 << 0.25 << s("mg") << 5.0;
        // Only mcg is converted. Any other unit is taken as mg, so 0.25 gives 5 here as well.
        QTest::newRow("other units unchanged") << 10.0 << 2.0 << 0.25 << s("units") << 5.0;
        QTest::newRow("thirds") << 3.0 << 1.0 << 1.0 << s("mg") << 33.33;
        // With 100 mg in 1 ml the units equal the dose in mg, which leaves only the rounding to
        // two decimals to be tested: 0.125 goes to 0.12 and 0.375 to 0.38.
        QTest::newRow("tie goes down to even") << 100.0 << 1.0 << 0.125 << s("mg") << 0.12;
        QTest::newRow("tie goes up to even") << 100.0 << 1.0 << 0.375 << s("mg") << 0.38;
        // 0.015 and 0.025 are not ties once stored: the exact binary value decides.
        QTest::newRow("just below a tie") << 100.0 << 1.0 << 0.015 << s("mg") << 0.01;
        QTest::newRow("just above a tie") << 100.0 << 1.0 << 0.025 << s("mg") << 0.03;
        // Zero or negative input gives 0 units and no error, which also avoids dividing by a zero
        // volume or strength.
        QTest::newRow("no volume") << 10.0 << 0.0 << 250.0 << s("mcg") << 0.0;
        QTest::newRow("no strength") << 0.0 << 2.0 << 250.0 << s("mcg") << 0.0;
        QTest::newRow("no dose") << 10.0 << 2.0 << 0.0 << s("mcg") << 0.0;
        QTest::newRow("negative dose") << 10.0 << 2.0 << -250.0 << s("mcg") << 0.0;
        // NaN compares false with everything, so a check for values of zero or less would not
        // catch it by itself.
        QTest::newRow("not a number") << nan << 2.0 << 250.0 << s("mcg") << 0.0;
    }
    void calculate_units() {
        QFETCH(double, strength);
        QFETCH(double, total_ml);
        QFETCH(double, dose);
        QFETCH(QString, unit);
        QFETCH(double, units);
        // The db:: prefix is required: inside the class the plain name means this test slot, which
        // hides the store's function.
        QCOMPARE(db::calculate_units(strength, total_ml, dose, unit), units);
    }
};

// Runs the tests on a QCoreApplication, so no display is needed. The moc include after it supplies
// the meta-object code for a Q_OBJECT class defined in a source file.
QTEST_GUILESS_MAIN(TestVials)
#include "test_vials.moc"
