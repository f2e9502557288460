/*
 * Tests the start-up of the database layer: what initialize_database builds in a new file, repairs
 * in a damaged one and brings up to date in an old one, and what it must leave alone. Before each
 * test the database is reset, so a test begins from a freshly initialised file and then damages,
 * ages or fills it. The helpers turn the schema and rows into text lists, so a whole file can be
 * compared before and after a start. Tests for idempotence pin the timestamps first, then take a
 * dump, start again and expect an equal dump. Direct calls to the ensure steps run inside a
 * Transaction that the test itself commits.
 */
#include "support/test_support.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

using namespace db;

namespace {

// Written in the form SQLite gives CURRENT_TIMESTAMP, but far in the past, so a stamp rewritten by
// a later start cannot equal it, even when both happen within the same second.
const QString SENTINEL_STAMP = QStringLiteral("2000-01-01 00:00:00");

// The value comes back as a QVariant with its stored type, and callers convert it. No matching row
// and a stored NULL are therefore not told apart by a plain toString() or toInt().
QVariant one(const QString& sql, const Binds& binds = {}) {
    return tvx_test::scalar(sql, binds);
}
// A null result converts to 0, so a comparison with 0 also passes if the query yields no row. With
// SELECT COUNT(*) that cannot happen, as it returns one row even for an empty table.
int count(const QString& sql, const Binds& binds = {}) {
    return one(sql, binds).toInt();
}

// Runs the statements in list order and opens no transaction itself. A StoreError leaves the loop
// at the failing statement, so the later ones are not run. Callers list tables before the rows
// that refer to them, because foreign keys are enforced.
void exec_all(Connection& conn, const QStringList& statements) {
    for (const QString& sql : statements)
        conn.exec(sql);
}

// A table as the database sees it: one line per column (type, NOT NULL,
// DEFAULT, key, foreign key) in table order, then its UNIQUE constraints.
QStringList describe(Connection& conn, const QString& table) {
    QStringList lines;
    const QString create =
        conn.scalar(QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = ?"), {table})
            .toString();
    // Read once for the table; the column loop below picks out the keys that start at the column
    // in hand.
    const Records fks = conn.select(QStringLiteral("SELECT * FROM pragma_foreign_key_list(?)"), {table});
    // cid is the column's position, so the lines come out in table order. This makes a comparison
    // of two descriptions sensitive to where a column stands, not just to whether it is there.
    for (const Record& c : conn.select(QStringLiteral("SELECT * FROM pragma_table_info(?) ORDER BY cid"), {table})) {
        const QString name = c.value(QStringLiteral("name")).toString();
        QString line = name + QLatin1Char(' ') + c.value(QStringLiteral("type")).toString();
        if (c.value(QStringLiteral("notnull")).toInt())
            line += QStringLiteral(" NOT NULL");
        // dflt_value is the SQL text of the default, so text defaults keep their quotes: dose_unit
        // gives "DEFAULT 'mcg'" and strength_mg gives "DEFAULT 0". A column declared without a
        // default has NULL here.
        if (!c.value(QStringLiteral("dflt_value")).isNull())
            line += QStringLiteral(" DEFAULT ") + c.value(QStringLiteral("dflt_value")).toString();
        // pk is the column's place in the primary key counted from 1, and 0 for a column outside
        // it, so any non-zero value marks a key column.
        if (c.value(QStringLiteral("pk")).toInt()) {
            line += QStringLiteral(" PK");
            // Searching the whole statement is enough, since SQLite accepts AUTOINCREMENT on
            // nothing but a single INTEGER PRIMARY KEY column. The search is case-sensitive, so
            // the CREATE statements must spell it in capitals.
            if (create.contains(QStringLiteral("AUTOINCREMENT")))
                line += QStringLiteral(" AUTOINCREMENT");
        }
        // Adds the target and delete rule to the column's own line, for example "person_id INTEGER
        // NOT NULL -> people(id) ON DELETE CASCADE".
        for (const Record& fk : fks) {
            if (fk.value(QStringLiteral("from")).toString() == name)
                line +=
                    QStringLiteral(" -> %1(%2) ON DELETE %3")
                        .arg(fk.value(QStringLiteral("table")).toString(), fk.value(QStringLiteral("to")).toString(),
                             fk.value(QStringLiteral("on_delete")).toString());
        }
        lines << line;
    }
    // Covers both UNIQUE constraints and indexes made with CREATE UNIQUE INDEX. The primary key's
    // own index is left out because the column line already says PK; otherwise a text key such as
    // app_settings.key would be listed twice. Sorting by index name keeps the order stable.
    for (const Record& index : conn.select(QStringLiteral("SELECT name, origin FROM pragma_index_list(?) "
                                                          "WHERE \"unique\" = 1 AND origin != 'pk' ORDER BY name"),
                                           {table})) {
        // seqno is the column's place within the index, so a two-column rule reads
        // "UNIQUE(person_id+entry_date)" in the order it was declared.
        QStringList columns;
        for (const Record& c : conn.select(QStringLiteral("SELECT name FROM pragma_index_info(?) ORDER BY seqno"),
                                           {index.value(QStringLiteral("name"))}))
            columns << c.value(QStringLiteral("name")).toString();
        lines << QStringLiteral("UNIQUE(%1)").arg(columns.join(QLatin1Char('+')));
    }
    return lines;
}

// Opens its own connection, so it shows what is committed in the file. A test with an open
// transaction has to use the overload that takes its connection.
QStringList describe(const QString& table) {
    Connection conn;
    return describe(conn, table);
}

// sqlite_sequence is left out because SQLite makes it by itself as soon as an AUTOINCREMENT table
// exists. The names come sorted, which lets callers compare them with a sorted list.
QStringList user_tables() {
    QStringList names;
    for (const Record& r : tvx_test::query(QStringLiteral(
             "SELECT name FROM sqlite_master WHERE type = 'table' AND name != 'sqlite_sequence' ORDER BY name")))
        names << r.value(QStringLiteral("name")).toString();
    return names;
}

// QMap keeps its keys sorted, so the key lists of two files can be compared directly before going
// into the columns of each table.
QMap<QString, QStringList> describe_all() {
    QMap<QString, QStringList> all;
    Connection conn;
    for (const QString& table : user_tables())
        all.insert(table, describe(conn, table));
    return all;
}

// Everything in the file: the schema and every row with its stored type.
QStringList dump() {
    // Lines follow a fixed order, schema first and then rows table by table, so two dumps of an
    // unchanged file are equal as lists and the first differing line points at the change.
    QStringList out;
    Connection conn;
    // sqlite_master also holds indexes and triggers, so a trigger that is rebuilt with other text
    // or an index that vanishes shows up too.
    for (const Record& m :
         conn.select(QStringLiteral("SELECT type, name, tbl_name, sql FROM sqlite_master ORDER BY type, name")))
        out << QStringLiteral("schema %1 %2 %3 %4")
                   .arg(m.value(QStringLiteral("type")).toString(), m.value(QStringLiteral("name")).toString(),
                        m.value(QStringLiteral("tbl_name")).toString(), m.value(QStringLiteral("sql")).toString());
    // Unlike user_tables, this keeps sqlite_sequence. A start that inserts rows and deletes them
    // again would leave the tables equal but the id counters raised, and the dump would show it.
    for (const Record& t :
         conn.select(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"))) {
        const QString table = t.value(QStringLiteral("name")).toString();
        // A table name cannot be bound as a parameter, so it is placed in the text inside double
        // quotes. Ordering by rowid gives a repeatable row order, which SQLite does not promise
        // without ORDER BY.
        for (const Record& row : conn.select(QStringLiteral("SELECT * FROM \"%1\" ORDER BY rowid").arg(table))) {
            // A cell is written as name=type:text, so the integer 1 and the text '1' differ
            // although they print alike. NULL is written with the type "null", which keeps it
            // apart from an empty text. The one arg call fills its three places in a single pass,
            // so a percent sign inside a stored text is not taken for a placeholder.
            QStringList cells;
            for (auto it = row.constBegin(); it != row.constEnd(); ++it)
                cells << QStringLiteral("%1=%2:%3")
                             .arg(it.key(),
                                  it.value().isNull() ? QStringLiteral("null")
                                                      : QString::fromLatin1(it.value().typeName()),
                                  it.value().toString());
            out << table + QLatin1Char(' ') + cells.join(QLatin1Char(' '));
        }
    }
    return out;
}

// Writes the engine's timestamps to a fixed value, so that any later rewrite shows.
void pin_stamps() {
    // Call this before taking the dump to compare with, not after it, since it rewrites rows
    // itself.
    Connection conn;
    // Not every table has each of these columns, and an UPDATE that names a missing one would
    // raise an error, hence the column_exists check. Stamps that are NULL stay NULL, so a start
    // that fills an empty archived_date still shows in the dump.
    for (const QString& table : user_tables()) {
        for (const QString& column : {QStringLiteral("created_at"), QStringLiteral("updated_at"),
                                      QStringLiteral("saved_at"), QStringLiteral("archived_date")}) {
            if (column_exists(conn, table, column))
                conn.exec(QStringLiteral("UPDATE %1 SET %2 = ? WHERE %2 IS NOT NULL").arg(table, column),
                          {SENTINEL_STAMP});
        }
    }
}

// Gives 0 when the name is missing. Ids made by AUTOINCREMENT start at 1, so an insert that uses
// this 0 as peptide_id is refused by the foreign key instead of linking to a wrong row.
qint64 peptide(const QString& name) {
    return one(QStringLiteral("SELECT id FROM peptides WHERE name = ?"), {name}).toLongLong();
}

// Gives 0 for an unknown name, as peptide does, which makes a comparison with a real person_id
// fail.
qint64 person(const QString& name) {
    return one(QStringLiteral("SELECT id FROM people WHERE name = ?"), {name}).toLongLong();
}

// A file as the earliest versions wrote it: the first definitions, without
// every column that came later, and a single-profile metrics table.
void build_oldest_file() {
    // With false the file is left without the current tables; otherwise the CREATE statements
    // below would collide with them.
    tvx_test::reset_database(false);
    Connection conn;
    // The rows are chosen so that a start has something to do with them. Vial 2 has 0 of 10 mg
    // left and must be archived. Schedule 1 has no vial and can take vial 1, while schedule 2 is
    // on vial 2 and has no other vial of its compound to move to. 'BAC Water' needs reclassifying,
    // 'Alcohol Pads' is a default that exists already, and the metrics have no person. Parents are
    // inserted before children because foreign keys are enforced.
    exec_all(
        conn,
        {
            QStringLiteral("CREATE TABLE people (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL UNIQUE, "
                           "created_at TEXT DEFAULT CURRENT_TIMESTAMP)"),
            QStringLiteral("CREATE TABLE peptides (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL UNIQUE, "
                           "category TEXT, notes TEXT, created_at TEXT DEFAULT CURRENT_TIMESTAMP)"),
            QStringLiteral("CREATE TABLE freezer_vials (id INTEGER PRIMARY KEY AUTOINCREMENT, peptide_id INTEGER NOT "
                           "NULL REFERENCES peptides(id) ON DELETE CASCADE, strength_mg REAL NOT NULL DEFAULT 0, "
                           "supplier TEXT, lot_number TEXT, quantity INTEGER DEFAULT 1, notes TEXT, created_at TEXT "
                           "DEFAULT CURRENT_TIMESTAMP)"),
            QStringLiteral(
                "CREATE TABLE fridge_vials (id INTEGER PRIMARY KEY AUTOINCREMENT, peptide_id INTEGER NOT "
                "NULL REFERENCES peptides(id) ON DELETE CASCADE, label TEXT, original_strength_mg REAL NOT "
                "NULL DEFAULT 0, remaining_mg REAL NOT NULL DEFAULT 0, bac_ml REAL DEFAULT 0, acetic_ml REAL "
                "DEFAULT 0, mixed_date TEXT, discard_date TEXT, supplier TEXT, notes TEXT, created_at TEXT "
                "DEFAULT CURRENT_TIMESTAMP)"),
            QStringLiteral(
                "CREATE TABLE dose_logs (id INTEGER PRIMARY KEY AUTOINCREMENT, person_id INTEGER NOT NULL "
                "REFERENCES people(id) ON DELETE CASCADE, fridge_vial_id INTEGER REFERENCES fridge_vials(id) "
                "ON DELETE SET NULL, peptide_id INTEGER NOT NULL REFERENCES peptides(id) ON DELETE CASCADE, "
                "dose_amount REAL NOT NULL DEFAULT 0, dose_unit TEXT NOT NULL DEFAULT 'mcg', units_drawn "
                "REAL DEFAULT 0, dose_date TEXT NOT NULL, notes TEXT, created_at TEXT DEFAULT "
                "CURRENT_TIMESTAMP)"),
            QStringLiteral("CREATE TABLE schedules (id INTEGER PRIMARY KEY AUTOINCREMENT, person_id INTEGER NOT NULL "
                           "REFERENCES people(id) ON DELETE CASCADE, peptide_id INTEGER NOT NULL REFERENCES "
                           "peptides(id) ON DELETE CASCADE, fridge_vial_id INTEGER REFERENCES fridge_vials(id) ON "
                           "DELETE SET NULL, dose_amount REAL DEFAULT 0, dose_unit TEXT DEFAULT 'mcg', frequency_days "
                           "INTEGER DEFAULT 7, next_dose_date TEXT, cycle_on_weeks INTEGER DEFAULT 0, washout_weeks "
                           "INTEGER DEFAULT 0, cycle_start_date TEXT, is_active INTEGER DEFAULT 1, notes TEXT, "
                           "created_at TEXT DEFAULT CURRENT_TIMESTAMP)"),
            QStringLiteral("CREATE TABLE titration_steps (id INTEGER PRIMARY KEY AUTOINCREMENT, schedule_id INTEGER "
                           "NOT NULL REFERENCES schedules(id) ON DELETE CASCADE, weeks_from_start INTEGER NOT NULL "
                           "DEFAULT 0, dose_amount REAL NOT NULL DEFAULT 0, dose_unit TEXT NOT NULL DEFAULT 'mcg', "
                           "notes TEXT)"),
            QStringLiteral("CREATE TABLE supplies (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL UNIQUE, "
                           "unit TEXT, quantity REAL DEFAULT 0, reorder_at REAL DEFAULT 0, notes TEXT, created_at TEXT "
                           "DEFAULT CURRENT_TIMESTAMP)"),
            QStringLiteral("CREATE TABLE metrics (id INTEGER PRIMARY KEY AUTOINCREMENT, entry_date TEXT NOT NULL "
                           "UNIQUE, weight REAL NOT NULL, body_fat REAL, notes TEXT, created_at TEXT DEFAULT "
                           "CURRENT_TIMESTAMP)"),
            QStringLiteral("CREATE TABLE metric_settings (key TEXT PRIMARY KEY, value TEXT, updated_at TEXT DEFAULT "
                           "CURRENT_TIMESTAMP)"),

            QStringLiteral("INSERT INTO people (id, name, created_at) VALUES (1, 'Alex', '2024-05-01 10:00:00'), "
                           "(2, 'Miravel', '2024-05-02 10:00:00')"),
            QStringLiteral("INSERT INTO peptides (id, name, category, notes) VALUES (1, 'BPC-157', 'Repair', "
                           "'my notes'), (2, 'Retatrutide', 'Fat Loss', NULL), (3, 'BAC Water', NULL, NULL)"),
            QStringLiteral("INSERT INTO freezer_vials (peptide_id, strength_mg, supplier, lot_number, quantity) "
                           "VALUES (2, 10, 'Lab A', 'L-1', 3)"),
            QStringLiteral("INSERT INTO fridge_vials (id, peptide_id, label, original_strength_mg, remaining_mg, "
                           "bac_ml, mixed_date, discard_date) VALUES (1, 1, 'BPC #1', 5, 3.5, 2, '2024-06-01', "
                           "'2024-07-01'), (2, 2, 'Reta #1', 10, 0, 1, '2024-06-10', '2024-07-10')"),
            QStringLiteral("INSERT INTO schedules (id, person_id, peptide_id, fridge_vial_id, dose_amount, dose_unit, "
                           "frequency_days, next_dose_date, cycle_start_date) VALUES (1, 1, 1, NULL, 250, 'mcg', 1, "
                           "'2024-06-02', '2024-06-01'), (2, 2, 2, 2, 2, 'mg', 7, '2024-06-17', '2024-06-10')"),
            QStringLiteral("INSERT INTO titration_steps (schedule_id, weeks_from_start, dose_amount, dose_unit) "
                           "VALUES (2, 1, 2, 'mg'), (2, 5, 4, 'mg')"),
            QStringLiteral("INSERT INTO dose_logs (person_id, fridge_vial_id, peptide_id, dose_amount, dose_unit, "
                           "units_drawn, dose_date) VALUES (1, 1, 1, 250, 'mcg', 10, '2024-06-01'), (2, 2, 2, 2, "
                           "'mg', 20, '2024-06-10')"),
            QStringLiteral("INSERT INTO supplies (name, unit, quantity, reorder_at) VALUES ('Alcohol Pads', 'each', "
                           "150, 50), ('Sharps Container', 'each', 1, 0)"),
            QStringLiteral("INSERT INTO metrics (id, entry_date, weight, body_fat, notes, created_at) VALUES "
                           "(1, '2024-06-01', 201.5, 22.5, 'start', '2024-06-01 07:00:00'), "
                           "(2, '2024-06-08', 199, NULL, NULL, '2024-06-08 07:00:00')"),
            QStringLiteral("INSERT INTO metric_settings (key, value) VALUES ('goal_weight', '180')"),
        });
}

// A household after some use, on an up-to-date file: profiles, stock in every
// state, schedules with titration, logs, metrics and the smaller tables.
void fill_household() {
    // Expects a file that is already initialised and has no people, vials or schedules yet,
    // because the statements below write out the ids they expect.
    Connection conn;
    // Both compounds are among the defaults, so their ids are looked up rather than assumed.
    const qint64 bpc = peptide(QStringLiteral("BPC-157"));
    const qint64 lipo = peptide(QStringLiteral("Lipo-C"));
    // The fixed ids follow from insertion order. People become 1 to 3, the five vials 1 to 5, and
    // 'Glutathione' is supply 3 because the two default supplies hold 1 and 2. Adding a row in the
    // middle shifts the links after it. Schedule 2 points to vial 1, which is archived, and vial 3
    // is empty but not yet archived, so the first start after this call still changes rows.
    exec_all(
        conn,
        {
            QStringLiteral("INSERT INTO people (name) VALUES ('Alex'), ('Miravel'), ('Blake')"),
            QStringLiteral("INSERT INTO peptides (name, category) VALUES ('Retatrutide', 'Fat Loss / GLP'), "
                           "('Vitamin B12', 'Energy')"),
            QStringLiteral("INSERT INTO freezer_vials (peptide_id, strength_mg, quantity, expiration_date) VALUES "
                           "(%1, 5, 4, '2027-01-01')")
                .arg(bpc),
            QStringLiteral(
                "INSERT INTO fridge_vials (peptide_id, label, original_strength_mg, remaining_mg, mixed_date, "
                "is_archived, archived_date) VALUES (%1, 'old', 5, 0, '2025-12-01', 1, '2025-12-20'), "
                "(%1, 'active', 5, 3, '2026-01-01', 0, NULL), (%1, 'empty', 5, 0, '2026-01-15', 0, NULL), "
                "(%1, 'no strength', 0, 0, '2026-01-20', 0, NULL), (%2, 'lipo bottle', 10, 0, '2026-01-02', 0, NULL)")
                .arg(bpc)
                .arg(lipo),
            QStringLiteral("INSERT INTO schedules (person_id, peptide_id, fridge_vial_id, dose_amount, dose_unit, "
                           "next_dose_date, dose_time, schedule_days) VALUES (1, %1, NULL, 250, 'mcg', '2026-02-01', "
                           "'8:00 AM, 8:00 PM', 'MON,THU'), (2, %1, 1, 300, 'mcg', '2026-02-02', '9:00 AM', NULL), "
                           "(3, %2, NULL, 1, 'ml', '2026-02-03', NULL, NULL)")
                .arg(bpc)
                .arg(lipo),
            QStringLiteral("INSERT INTO titration_steps (schedule_id, weeks_from_start, dose_amount, week_end) "
                           "VALUES (1, 1, 250, 2), (1, 3, 500, 0)"),
            QStringLiteral("INSERT INTO dose_logs (person_id, fridge_vial_id, peptide_id, dose_amount, dose_date, "
                           "schedule_id, injection_site_used) VALUES (1, 2, %1, 250, '2026-01-31', 1, 'Left abdomen')")
                .arg(bpc),
            QStringLiteral("INSERT INTO metrics (person_id, entry_date, weight, body_fat) VALUES "
                           "(1, '2026-01-01', 190.5, 21), (2, '2026-01-01', 140, NULL)"),
            QStringLiteral("INSERT INTO metric_settings (key, value) VALUES ('goal_weight', '180'), "
                           "('goal_weight_person_1', '175')"),
            QStringLiteral("INSERT INTO supplies (name, unit, quantity, category, storage, original_strength_mg, "
                           "remaining_mg) VALUES ('Glutathione', 'bottle', 2, 'supplement', 'Room Temperature', 600, "
                           "450), ('NAD+ Blend', 'vial', 1, 'archived_injectable', 'Room Temperature', 100, 0)"),
            QStringLiteral("INSERT INTO injectable_medications (name, category, quantity) VALUES ('Glutathione', "
                           "'Wellness', 2)"),
            QStringLiteral("INSERT INTO injectable_components (injectable_id, component_name, amount) VALUES (1, "
                           "'Glutathione', 200)"),
            QStringLiteral("INSERT INTO supply_completion_logs (supply_id, supply_name, completed_date, "
                           "bottles_remaining) VALUES (3, 'Glutathione', '2026-01-20', 2)"),
            QStringLiteral("INSERT INTO calc_logs (calc_type, label, inputs, result) VALUES ('reconstitution', "
                           "'BPC', '{\"mg\": 5}', '10 units')"),
            QStringLiteral("INSERT INTO watchlist (peptide_name, note) VALUES ('Epitalon', 'later')"),
        });
    set_app_setting(QStringLiteral("setup_complete"), QStringLiteral("1"));
    set_app_setting(QStringLiteral("primary_user"), QStringLiteral("Alex"));
}

// Current columns of a table, order aside: an older file gains them at the end.
QStringList sorted(QStringList lines) {
    lines.sort();
    return lines;
}

} // namespace

// Qt Test runs the private slots as tests. A slot whose name ends in _data supplies the rows for
// the slot with the same name without the ending, and the test then runs once per row. As init
// runs before each of these runs, rows do not see what earlier rows stored.
class TestSchema : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs once, ahead of the first test and so ahead of the first reset_database.
    void initTestCase() { tvx_test::init_test_environment(); }
    // Runs before each test and each data row. Called without an argument it leaves an initialised
    // file with the default rows, which is why tests can insert at once and why one more
    // initialize_database in a test is already a second start.
    void init() { tvx_test::reset_database(); }

    void new_file_has_every_table_and_default() {
        // Beside the program's tables, the change counts (not part of a backup's rows).
        QStringList expected_tables = ALL_TABLES + QStringList{QStringLiteral("change_counts")};
        // user_tables returns its names sorted by SQLite, so the expected list must be sorted as
        // well.
        expected_tables.sort();
        QCOMPARE(user_tables(), expected_tables);
        // The literal number makes a change to ALL_TABLES show here. Without it, a table dropped
        // from both the list and the schema would pass unnoticed.
        QCOMPARE(ALL_TABLES.size(), 18);

        const Records peptides = tvx_test::query(QStringLiteral("SELECT * FROM peptides ORDER BY id"));
        // Both sizes are checked before the loop, which indexes DEFAULT_PEPTIDES with positions
        // taken from the query result. A shorter default list would otherwise be read past its
        // end.
        QCOMPARE(peptides.size(), 17);
        QCOMPARE(DEFAULT_PEPTIDES.size(), 17);
        // Position i in the list must match the i-th lowest id, so the defaults have to be
        // inserted in list order.
        for (int i = 0; i < peptides.size(); ++i) {
            const Record& p = peptides[i];
            const QString name = p.value(QStringLiteral("name")).toString();
            QCOMPARE(name, DEFAULT_PEPTIDES[i].name);
            QCOMPARE(p.value(QStringLiteral("category")).toString(), DEFAULT_PEPTIDES[i].category);
            // Starts from the values the columns have by default and overrides them for the two
            // defaults that start-up reclassifies. The remaining fifteen must keep Peptide, 1 and
            // Freezer.
            QString type = QStringLiteral("Peptide"), storage = QStringLiteral("Freezer");
            // Declared as qlonglong because that is the type in which integers come back from the
            // database.
            qlonglong mix = 1;
            if (name == QStringLiteral("B12")) {
                type = QStringLiteral("Injectable Vitamin");
                storage = QStringLiteral("Fridge");
                mix = 0;
            } else if (name == QStringLiteral("Lipo-C")) {
                type = QStringLiteral("Injectable / Wellness");
                storage = QStringLiteral("Room Temp");
                mix = 0;
            }
            QCOMPARE(p.value(QStringLiteral("inventory_type")).toString(), type);
            QCOMPARE(p.value(QStringLiteral("requires_reconstitution")), QVariant(mix));
            QCOMPARE(p.value(QStringLiteral("default_storage_location")).toString(), storage);
        }
        // Literal names for the two ends, so reordering DEFAULT_PEPTIDES itself is noticed; the
        // loop above would follow such a change silently.
        QCOMPARE(peptides.first().value(QStringLiteral("name")).toString(), QStringLiteral("Tirzepatide"));
        QCOMPARE(peptides.last().value(QStringLiteral("category")).toString(), QStringLiteral("Mitochondria"));

        const Records supplies = tvx_test::query(QStringLiteral("SELECT * FROM supplies ORDER BY id"));
        QCOMPARE(supplies.size(), 2);
        // Listed in id order, since the query sorts by id.
        const QStringList names = {QStringLiteral("Alcohol Pads"), QStringLiteral("Insulin Syringes")};
        for (int i = 0; i < 2; ++i) {
            QCOMPARE(supplies[i].value(QStringLiteral("name")).toString(), names[i]);
            QCOMPARE(supplies[i].value(QStringLiteral("unit")).toString(), QStringLiteral("each"));
            // The defaults start with nothing in stock and a reorder level of 20, so a new file
            // has both supplies below their level.
            QCOMPARE(supplies[i].value(QStringLiteral("quantity")).toDouble(), 0.0);
            QCOMPARE(supplies[i].value(QStringLiteral("reorder_at")).toDouble(), 20.0);
            QCOMPARE(supplies[i].value(QStringLiteral("category")).toString(), QStringLiteral("Supply"));
            QCOMPARE(supplies[i].value(QStringLiteral("storage")).toString(), QStringLiteral("Room Temperature"));
        }
        // Start-up must not invent a profile; the metrics upgrade depends on telling whether one
        // exists.
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM people")), 0);
        QCOMPARE(get_app_setting(QStringLiteral("peptides_migrated")), QStringLiteral("1"));
        // One row in total, so peptides_migrated is the single setting that start-up writes.
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM app_settings")), 1);
        // With no people and no setup settings stored, the program must still ask for its first
        // setup.
        QVERIFY(needs_initial_setup());
        // Table names cannot be bound, so each one is put into the text. These tables hold user
        // data and must get no default rows.
        for (const QString& empty :
             {QStringLiteral("freezer_vials"), QStringLiteral("fridge_vials"), QStringLiteral("schedules"),
              QStringLiteral("dose_logs"), QStringLiteral("metrics"), QStringLiteral("metric_settings"),
              QStringLiteral("watchlist"), QStringLiteral("injectable_medications")})
            QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM %1").arg(empty)), 0);
    }

    // The expected lists are in the format that describe writes: columns in table order, then
    // UNIQUE lines. Moving a column, changing a default or altering a delete rule each makes a row
    // fail.
    void tables_match_the_data_model_data() {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QStringList>("expected");
        // The fragments shared by many tables are named once; the other lines are spelled out so
        // that they can be compared with the schema by eye.
        const QString id = QStringLiteral("id INTEGER PK AUTOINCREMENT");
        const QString created = QStringLiteral("created_at TEXT DEFAULT CURRENT_TIMESTAMP");
        const QString cascade = QStringLiteral(" ON DELETE CASCADE");
        QTest::newRow("people") << "people" << QStringList{id, "name TEXT NOT NULL", created, "UNIQUE(name)"};
        // A text key has no AUTOINCREMENT, and its index does not appear as UNIQUE, because
        // describe skips indexes that come from the primary key.
        QTest::newRow("app_settings") << "app_settings"
                                      << QStringList{"key TEXT PK", "value TEXT",
                                                     "updated_at TEXT DEFAULT CURRENT_TIMESTAMP"};
        QTest::newRow("peptides") << "peptides"
                                  << QStringList{id,
                                                 "name TEXT NOT NULL",
                                                 "category TEXT",
                                                 "notes TEXT",
                                                 created,
                                                 "inventory_type TEXT DEFAULT 'Peptide'",
                                                 "requires_reconstitution INTEGER DEFAULT 1",
                                                 "default_storage_location TEXT DEFAULT 'Freezer'",
                                                 "UNIQUE(name)"};
        // Deleting a peptide deletes its freezer stock through the cascade. strength_mg is NOT
        // NULL but has a default, so it may be left out of an insert but not set to NULL.
        QTest::newRow("freezer_vials") << "freezer_vials"
                                       << QStringList{id,
                                                      "peptide_id INTEGER NOT NULL -> peptides(id)" + cascade,
                                                      "strength_mg REAL NOT NULL DEFAULT 0",
                                                      "supplier TEXT",
                                                      "lot_number TEXT",
                                                      "expiration_date TEXT",
                                                      "quantity INTEGER DEFAULT 1",
                                                      "notes TEXT",
                                                      created,
                                                      "requires_reconstitution INTEGER DEFAULT 1",
                                                      "storage_location TEXT DEFAULT 'Freezer'"};
        // quantity, lot_number, is_archived and archived_date stand in the middle here. An old
        // file gains them at the end instead, so this exact order holds for new files and the test
        // for old files compares sorted lists.
        QTest::newRow("fridge_vials") << "fridge_vials"
                                      << QStringList{id,
                                                     "peptide_id INTEGER NOT NULL -> peptides(id)" + cascade,
                                                     "label TEXT",
                                                     "original_strength_mg REAL NOT NULL DEFAULT 0",
                                                     "remaining_mg REAL NOT NULL DEFAULT 0",
                                                     "bac_ml REAL DEFAULT 0",
                                                     "acetic_ml REAL DEFAULT 0",
                                                     "quantity INTEGER DEFAULT 1",
                                                     "mixed_date TEXT",
                                                     "discard_date TEXT",
                                                     "supplier TEXT",
                                                     "lot_number TEXT",
                                                     "notes TEXT",
                                                     "is_archived INTEGER DEFAULT 0",
                                                     "archived_date TEXT",
                                                     created};
        // The delete rules differ on purpose of the data: removing a person or peptide removes its
        // logs, while removing a vial just clears fridge_vial_id and keeps the log. schedule_id
        // and room_temp_item_id are plain integers, so the schema neither checks them nor clears
        // them.
        QTest::newRow("dose_logs") << "dose_logs"
                                   << QStringList{id,
                                                  "person_id INTEGER NOT NULL -> people(id)" + cascade,
                                                  "fridge_vial_id INTEGER -> fridge_vials(id) ON DELETE SET NULL",
                                                  "peptide_id INTEGER NOT NULL -> peptides(id)" + cascade,
                                                  "dose_amount REAL NOT NULL DEFAULT 0",
                                                  "dose_unit TEXT NOT NULL DEFAULT 'mcg'",
                                                  "units_drawn REAL DEFAULT 0",
                                                  "dose_date TEXT NOT NULL",
                                                  "notes TEXT",
                                                  created,
                                                  "dose_time TEXT",
                                                  "schedule_id INTEGER",
                                                  "injection_site_used TEXT",
                                                  "room_temp_item_id INTEGER"};
        // supply_id has no foreign key and the name is stored beside it, so an entry stays
        // readable after its supply has been deleted.
        QTest::newRow("supply_completion_logs") << "supply_completion_logs"
                                                << QStringList{id,
                                                               "supply_id INTEGER",
                                                               "supply_name TEXT",
                                                               "completed_date TEXT",
                                                               "bottles_remaining INTEGER DEFAULT 0",
                                                               "notes TEXT",
                                                               created};
        // As with the logs, deleting a vial leaves the schedule in place with an empty link. The
        // two starting_dose columns have no default: NULL there is what tells the titration step
        // that a value has still to be copied from the dose.
        QTest::newRow("schedules") << "schedules"
                                   << QStringList{id,
                                                  "person_id INTEGER NOT NULL -> people(id)" + cascade,
                                                  "peptide_id INTEGER NOT NULL -> peptides(id)" + cascade,
                                                  "fridge_vial_id INTEGER -> fridge_vials(id) ON DELETE SET NULL",
                                                  "dose_amount REAL DEFAULT 0",
                                                  "dose_unit TEXT DEFAULT 'mcg'",
                                                  "frequency_days INTEGER DEFAULT 7",
                                                  "next_dose_date TEXT",
                                                  "dose_time TEXT",
                                                  "cycle_on_weeks INTEGER DEFAULT 0",
                                                  "washout_weeks INTEGER DEFAULT 0",
                                                  "cycle_start_date TEXT",
                                                  "is_active INTEGER DEFAULT 1",
                                                  "notes TEXT",
                                                  created,
                                                  "injection_sites TEXT",
                                                  "injection_site_index INTEGER DEFAULT 0",
                                                  "schedule_days TEXT",
                                                  "fasting_required INTEGER DEFAULT 0",
                                                  "room_temp_item_id INTEGER",
                                                  "starting_dose_amount REAL",
                                                  "starting_dose_unit TEXT"};
        // week_end has 0 as its default, so steps from a file without the column get 0 and not
        // NULL when it is added.
        QTest::newRow("titration_steps") << "titration_steps"
                                         << QStringList{id,
                                                        "schedule_id INTEGER NOT NULL -> schedules(id)" + cascade,
                                                        "weeks_from_start INTEGER NOT NULL DEFAULT 0",
                                                        "dose_amount REAL NOT NULL DEFAULT 0",
                                                        "dose_unit TEXT NOT NULL DEFAULT 'mcg'",
                                                        "notes TEXT",
                                                        "week_end INTEGER DEFAULT 0"};
        // The name is unique across the whole table, whatever the category, so two supplies of
        // different kinds cannot share a name. injectable_id is a plain integer without a foreign
        // key.
        QTest::newRow("supplies") << "supplies"
                                  << QStringList{id,
                                                 "name TEXT NOT NULL",
                                                 "unit TEXT",
                                                 "quantity REAL DEFAULT 0",
                                                 "reorder_at REAL DEFAULT 0",
                                                 "notes TEXT",
                                                 created,
                                                 "category TEXT DEFAULT 'Supply'",
                                                 "storage TEXT DEFAULT 'Room Temperature'",
                                                 "supplier TEXT",
                                                 "expiration_date TEXT",
                                                 "original_strength_mg REAL DEFAULT 0",
                                                 "remaining_mg REAL DEFAULT 0",
                                                 "injectable_id INTEGER",
                                                 "UNIQUE(name)"};
        QTest::newRow("calc_logs") << "calc_logs"
                                   << QStringList{id,
                                                  "calc_type TEXT NOT NULL",
                                                  "label TEXT",
                                                  "inputs TEXT",
                                                  "result TEXT",
                                                  "notes TEXT",
                                                  "saved_at TEXT DEFAULT CURRENT_TIMESTAMP"};
        // The uniqueness covers person and date together: two people may each have an entry for
        // the same day, but one person may not have two. Old files had the date alone as the
        // unique part, which is what the rebuild tests below are about.
        QTest::newRow("metrics") << "metrics"
                                 << QStringList{id,
                                                "person_id INTEGER NOT NULL -> people(id)" + cascade,
                                                "entry_date TEXT NOT NULL",
                                                "weight REAL NOT NULL",
                                                "body_fat REAL",
                                                "notes TEXT",
                                                created,
                                                "UNIQUE(person_id+entry_date)"};
        // A value for one person is kept apart through its key, as in 'goal_weight_person_1',
        // since the table has no person column.
        QTest::newRow("metric_settings") << "metric_settings"
                                         << QStringList{"key TEXT PK", "value TEXT",
                                                        "updated_at TEXT DEFAULT CURRENT_TIMESTAMP"};
        // Just the name is required without a default, so an insert that gives nothing else is
        // accepted, as the change count test does.
        QTest::newRow("injectable_medications") << "injectable_medications"
                                                << QStringList{id,
                                                               "name TEXT NOT NULL",
                                                               "category TEXT",
                                                               "supply_type TEXT DEFAULT 'ready_liquid'",
                                                               "active_ingredient_count TEXT DEFAULT 'single'",
                                                               "reconstitution_required INTEGER DEFAULT 0",
                                                               "vial_size TEXT",
                                                               "concentration TEXT",
                                                               "dose TEXT",
                                                               "dose_units TEXT",
                                                               "route TEXT",
                                                               "frequency TEXT",
                                                               "injection_site TEXT",
                                                               "quantity REAL DEFAULT 0",
                                                               "reorder_at REAL DEFAULT 0",
                                                               "supplier TEXT",
                                                               "lot_number TEXT",
                                                               "expiration_date TEXT",
                                                               "notes TEXT",
                                                               "is_archived INTEGER DEFAULT 0",
                                                               "archived_date TEXT",
                                                               "benefit_tag TEXT",
                                                               created,
                                                               "UNIQUE(name)"};
        // The cascade removes the components together with their medication, so no component can
        // be left without one.
        QTest::newRow("injectable_components")
            << "injectable_components"
            << QStringList{id,
                           "injectable_id INTEGER NOT NULL -> injectable_medications(id)" + cascade,
                           "component_name TEXT NOT NULL",
                           "amount REAL NOT NULL DEFAULT 0",
                           "unit TEXT NOT NULL DEFAULT 'mg'",
                           "basis TEXT NOT NULL DEFAULT 'per_ml'",
                           "display_order INTEGER DEFAULT 0",
                           "notes TEXT",
                           created};
        QTest::newRow("watchlist") << "watchlist"
                                   << QStringList{id, "peptide_name TEXT NOT NULL", "note TEXT", created};
    }
    void tables_match_the_data_model() {
        QFETCH(QString, table);
        QFETCH(QStringList, expected);
        // Compared as lists, so a difference in order fails as well as a difference in content.
        QCOMPARE(describe(table), expected);
    }

    void connection_settings() {
        Connection conn;
        // SQLite keeps this setting per connection, and its usual default is off, so it has to be
        // switched on each time a Connection is opened.
        QCOMPARE(conn.scalar(QStringLiteral("PRAGMA foreign_keys")).toInt(), 1);
        // The journal mode is stored in the file itself, unlike the other two settings checked
        // here.
        QCOMPARE(conn.scalar(QStringLiteral("PRAGMA journal_mode")).toString(), QStringLiteral("wal"));
        // In milliseconds: a connection that meets a lock retries for up to ten seconds before it
        // reports an error.
        QCOMPARE(conn.scalar(QStringLiteral("PRAGMA busy_timeout")).toInt(), 10000);
        // Foreign keys are enforced, not merely declared.
        QVERIFY_THROWS_EXCEPTION(StoreError,
                                 conn.exec(QStringLiteral("INSERT INTO fridge_vials (peptide_id) VALUES (99999)")));

        // Values keep their stored type.
        conn.exec(
            QStringLiteral("INSERT INTO calc_logs (calc_type, label, inputs, result) VALUES ('t', 2, 2.5, NULL)"));
        // Selected back by name to check the types after a round trip through a real table.
        const Record row =
            conn.select_one(QStringLiteral("SELECT id, calc_type, label, inputs, result FROM calc_logs"));
        QCOMPARE(row.value(QStringLiteral("id")).typeId(), QMetaType::LongLong);
        QCOMPARE(row.value(QStringLiteral("calc_type")).typeId(), QMetaType::QString);
        QVERIFY(row.value(QStringLiteral("result")).isNull());
        // A NULL column still has its key in the Record, so contains tells "column present but
        // empty" from "no such column". check_healed_injectables relies on this for its nullable
        // columns.
        QVERIFY(row.contains(QStringLiteral("result")));
        // Expressions have no declared column type, so the type seen here has to come from the
        // value that SQLite returns and not from a table definition.
        const Record typed = conn.select_one(QStringLiteral("SELECT 3 AS i, 2.5 AS r, 'x' AS t, NULL AS n"));
        QCOMPARE(typed.value(QStringLiteral("i")).typeId(), QMetaType::LongLong);
        QCOMPARE(typed.value(QStringLiteral("r")).typeId(), QMetaType::Double);
        QCOMPARE(typed.value(QStringLiteral("t")).typeId(), QMetaType::QString);
        // NULL arrives as an invalid QVariant. The tests that compare a link or a dose with a
        // default-constructed QVariant depend on it.
        QVERIFY(!typed.value(QStringLiteral("n")).isValid());

        // Written with try and catch because the text of the error matters too: it must name the
        // missing table. QFAIL returns from the test if no error came.
        try {
            conn.exec(QStringLiteral("SELECT * FROM no_such_table"));
            QFAIL("no error for a missing table");
        } catch (const StoreError& error) {
            QVERIFY2(error.message().contains(QStringLiteral("no_such_table")), qPrintable(error.message()));
        }
    }

    void connection_creates_the_parent_folder() {
        QTemporaryDir dir;
        // None of the three folder levels exists yet, so creating just the last one would not be
        // enough.
        const QString path = dir.filePath(QStringLiteral("a/b/c/other.db"));
        {
            // The inner block closes the connection before the file is checked and before
            // QTemporaryDir deletes the folder, which on Windows fails for files still open.
            Connection conn(path);
            conn.exec(QStringLiteral("CREATE TABLE t (x)"));
        }
        QVERIFY(QFileInfo(path).isFile());
    }

    void transaction_rolls_back_unless_committed() {
        {
            Connection conn;
            // Declared after the connection and therefore destroyed before it, so the rollback
            // still has an open connection to run on. The block ends without commit, which is the
            // case under test.
            Transaction tx(conn);
            conn.exec(QStringLiteral("INSERT INTO people (name) VALUES ('Alex')"));
        }
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM people")), 0);
        {
            Connection conn;
            Transaction tx(conn);
            conn.exec(QStringLiteral("INSERT INTO people (name) VALUES ('Alex')"));
            // Same insert as above with this one line more, so the different counts come from the
            // commit alone.
            tx.commit();
        }
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM people")), 1);
    }

    // A file that is no database is reported and left as it was.
    void not_a_database_fails_cleanly() {
        // Begins without tables, so that the junk below is the whole content of the database file.
        tvx_test::reset_database(false);
        // The line is 35 bytes long and repeated 200 times, which makes 7000 bytes. That is well
        // beyond the 100-byte header SQLite reads first, so the file is rejected for its content
        // and not for being short or empty; an empty file would count as a new database.
        const QByteArray junk = QByteArray("these are my notes, not a database\n").repeated(200);
        {
            // The block closes the file, which flushes the junk to disk before initialize_database
            // opens the same path.
            QFile file(tvx_test::database_path());
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(junk);
        }
        QVERIFY_THROWS_EXCEPTION(StoreError, initialize_database());
        QFile file(tvx_test::database_path());
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Comparing the full content shows that the failed start neither replaced the file nor
        // wrote a header or a table into it.
        QCOMPARE(file.readAll(), junk);
    }

    // Each counting trigger adds one to its own table's count, per row, and
    // to no other; a rolled-back write leaves the counts as they were.
    void change_counts_follow_each_write() {
        {
            // Held in its own block so that this connection is closed before the writes begin.
            Connection conn;
            QVERIFY(change_counts_in_place(conn));
        }
        // Reads the table anew on each call, so a call before and a call after a write can be
        // compared. A row missing from change_counts is missing from the map too and does not
        // appear as 0.
        auto counts = [] {
            QMap<QString, qint64> all;
            for (const Record& row : tvx_test::query(QStringLiteral("SELECT table_name, changes FROM change_counts")))
                all.insert(row.value(QStringLiteral("table_name")).toString(),
                           row.value(QStringLiteral("changes")).toLongLong());
            return all;
        };
        // The counters must exist for all of COUNTED_TABLES before the first counted write of this
        // test, as the map holds just the rows found in the table.
        QCOMPARE(counts().keys(), [] {
            QStringList tables = COUNTED_TABLES;
            tables.sort();
            return tables;
        }());
        // These locals hide the helper functions person and peptide within this test, so the
        // peptide is looked up through tvx_test::peptide_id.
        const qint64 person = add_person(QStringLiteral("Counted")).value(QStringLiteral("id")).toLongLong();
        const qint64 peptide = tvx_test::peptide_id(QStringLiteral("BPC-157"));
        const QString schedule =
            QStringLiteral("INSERT INTO schedules (person_id, peptide_id) VALUES (%1, %2)").arg(person).arg(peptide);
        // The order matters, because each statement needs the rows left by the ones before. The
        // titration step needs the schedule, and the steps are deleted before the schedule so that
        // the cascade finds none and just one table's count moves. Each statement must also touch
        // at least one row.
        const QList<std::pair<QString, QString>> writes = {
            {QStringLiteral("schedules"), schedule},
            {QStringLiteral("schedules"), QStringLiteral("UPDATE schedules SET notes = 'n'")},
            {QStringLiteral("titration_steps"),
             QStringLiteral("INSERT INTO titration_steps (schedule_id, weeks_from_start, dose_amount) "
                            "SELECT id, 1, 5 FROM schedules")},
            {QStringLiteral("titration_steps"), QStringLiteral("DELETE FROM titration_steps")},
            {QStringLiteral("supplies"), QStringLiteral("UPDATE supplies SET notes = 'n'")},
            {QStringLiteral("injectable_medications"),
             QStringLiteral("INSERT INTO injectable_medications (name) VALUES ('Counted')")},
            {QStringLiteral("injectable_medications"), QStringLiteral("DELETE FROM injectable_medications")},
            {QStringLiteral("schedules"), QStringLiteral("DELETE FROM schedules")},
        };
        for (const auto& [table, sql] : writes) {
            // Taken anew for each statement, so an error in one step is not carried into the next
            // comparison.
            QMap<QString, qint64> expected = counts();
            Connection conn;
            // The number of rows touched is what the count must grow by. 'UPDATE supplies' touches
            // the two default supplies in one statement, so the expected count rises by 2, which a
            // trigger firing once per statement would miss.
            const int rows = conn.change(sql);
            // A statement that matched nothing would add 0 and pass without testing anything.
            QVERIFY2(rows > 0, qPrintable(sql));
            expected[table] += rows;
            // The full maps are compared, so a trigger that also raised another table's count
            // fails here.
            QCOMPARE(counts(), expected);
        }
        // The counts are ordinary rows written in the same transaction, so the rollback at the end
        // of the block must take them back together with the update.
        const QMap<QString, qint64> before = counts();
        {
            Connection conn;
            Transaction tx(conn);
            conn.exec(QStringLiteral("UPDATE supplies SET notes = 'undone'"));
        }
        QCOMPARE(counts(), before);
        tvx_test::exec(QStringLiteral("INSERT INTO app_settings (key, value) VALUES ('counted', '1')"));
        // Writing to a table that is not counted, such as app_settings, must leave every count as
        // it is.
        QCOMPARE(counts(), before);
    }

    // The start-up steps bring back a trigger or a row of counts that another
    // program dropped, emptied or replaced.
    void start_up_restores_change_counts_data() {
        QTest::addColumn<QStringList>("damage");
        // Trigger names are built from the counted table and the event, as in
        // change_counts_supplies_delete; the damage below depends on these names.
        QTest::newRow("a trigger dropped") << QStringList{QStringLiteral("DROP TRIGGER change_counts_supplies_delete")};
        // The replacement has the right name, table and event but another body, so a check by name
        // alone would accept it. Left in place, it would empty the people table at the next new
        // schedule.
        QTest::newRow("a trigger replaced")
            << QStringList{QStringLiteral("DROP TRIGGER change_counts_schedules_insert"),
                           QStringLiteral("CREATE TRIGGER change_counts_schedules_insert AFTER INSERT ON schedules "
                                          "BEGIN DELETE FROM people; END")};
        // With the row gone, a trigger that updates it would touch nothing, and writes to
        // titration_steps would go uncounted without an error.
        QTest::newRow("a row removed") << QStringList{
            QStringLiteral("DELETE FROM change_counts WHERE table_name = 'titration_steps'")};
        // As above, but for all tables at once; the triggers and the table itself are still there.
        QTest::newRow("the table emptied") << QStringList{QStringLiteral("DELETE FROM change_counts")};
        // Its triggers would fail every write the start-up steps make.
        QTest::newRow("the table dropped, its triggers left")
            << QStringList{QStringLiteral("DROP TABLE change_counts")};
    }
    void start_up_restores_change_counts() {
        QFETCH(QStringList, damage);
        Connection conn;
        exec_all(conn, damage);
        // Checked before the start as well, to show that change_counts_in_place detects the
        // damage. If it returned true here, the check after the start would prove nothing.
        QVERIFY(!change_counts_in_place(conn));
        // Runs while conn is still open, and conn must see the repaired state afterwards.
        initialize_database();
        QVERIFY(change_counts_in_place(conn));
    }

    void running_twice_changes_nothing() {
        fill_household();
        // Does the real work, such as archiving the empty vial and moving the schedule off the
        // archived one. What follows tests that this leaves nothing for the next start.
        initialize_database(); // brings the household's rows up to date
        pin_stamps();
        // Taken after the stamps are pinned, so a row that is rewritten with equal values but a
        // new updated_at still shows as a change.
        const QStringList before = dump();
        initialize_database();
        const QStringList after = dump();
        QCOMPARE(after, before);
        // Guards against an empty or nearly empty dump, with which the comparison above would pass
        // for no good reason.
        QVERIFY(before.size() > 60);
    }

    void new_file_twice_changes_nothing() {
        // The reset before the test has already run start-up once, so the single call below is the
        // second one.
        pin_stamps();
        const QStringList before = dump();
        initialize_database();
        QCOMPARE(dump(), before);
    }

    void defaults_return_and_reclassifications_reapply() {
        // One default from the start of the list and one further on, so that filling a gap is
        // tested apart from appending at the end.
        tvx_test::exec(QStringLiteral("DELETE FROM peptides WHERE name IN ('KPV', 'Tirzepatide')"));
        tvx_test::exec(QStringLiteral("DELETE FROM supplies WHERE name = 'Alcohol Pads'"));
        // Sets the three reclassified fields back to the column defaults and changes the category
        // too. Start-up must restore the first three and leave the category, which shows where its
        // right to overwrite ends.
        tvx_test::exec(QStringLiteral("UPDATE peptides SET inventory_type = 'Peptide', requires_reconstitution = 1, "
                                      "default_storage_location = 'Freezer', category = 'Mine' WHERE name = 'B12'"));
        // Gives an existing default a quantity that differs from its starting value of 0, so that
        // overwriting the row would show.
        tvx_test::exec(QStringLiteral("UPDATE supplies SET quantity = 40 WHERE name = 'Insulin Syringes'"));
        initialize_database();
        // Fifteen are left after the delete and the two missing ones come back. A larger number
        // would mean that existing defaults were inserted again.
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM peptides")), 17);
        QCOMPARE(one(QStringLiteral("SELECT category FROM peptides WHERE name = 'KPV'")).toString(),
                 QStringLiteral("Inflammation"));
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM supplies WHERE name = 'Alcohol Pads'")), 1);
        // An existing row is not overwritten, only the three reclassified fields are.
        QCOMPARE(one(QStringLiteral("SELECT quantity FROM supplies WHERE name = 'Insulin Syringes'")).toDouble(), 40.0);
        // value(0) gives an empty Record if the query finds nothing, so a missing row fails a
        // comparison below instead of reading past the end of the list.
        const Record b12 = tvx_test::query(QStringLiteral("SELECT * FROM peptides WHERE name = 'B12'")).value(0);
        QCOMPARE(b12.value(QStringLiteral("category")).toString(), QStringLiteral("Mine"));
        QCOMPARE(b12.value(QStringLiteral("inventory_type")).toString(), QStringLiteral("Injectable Vitamin"));
        QCOMPARE(b12.value(QStringLiteral("requires_reconstitution")).toInt(), 0);
        QCOMPARE(b12.value(QStringLiteral("default_storage_location")).toString(), QStringLiteral("Fridge"));
    }

    void reclassification_by_lower_cased_name_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("type");
        QTest::addColumn<int>("mix");
        QTest::addColumn<QString>("storage");
        const QString supply = QStringLiteral("Reconstitution Supply");
        // The names in these rows differ in case on purpose: the match is made on the lower-cased
        // name, and the stored name keeps its spelling.
        QTest::newRow("bac water") << "BAC Water" << supply << 0 << "Fridge";
        QTest::newRow("bac bacteriostatic water") << "Bac Bacteriostatic Water" << supply << 0 << "Fridge";
        QTest::newRow("bacteriostatic water") << "Bacteriostatic water" << supply << 0 << "Fridge";
        QTest::newRow("acetic acid") << "ACETIC ACID" << supply << 0 << "Fridge";
        QTest::newRow("vitamin b12") << "Vitamin B12"
                                     << "Injectable Vitamin" << 0 << "Fridge";
        // Three spellings lead to this class: 'lipo c' and 'lipoc' here, and 'lipo-c', which is
        // one of the defaults checked for a new file.
        QTest::newRow("lipo c") << "LIPO C"
                                << "Injectable / Wellness" << 0 << "Room Temp";
        QTest::newRow("lipoc") << "LipoC"
                               << "Injectable / Wellness" << 0 << "Room Temp";
        // The whole name must match. A name that just contains a known one keeps the column
        // defaults.
        QTest::newRow("not exactly: B12 Complex") << "B12 Complex"
                                                  << "Peptide" << 1 << "Freezer";
        // Two blanks inside the name: blanks are not collapsed before the comparison, so this does
        // not count as 'bac water'.
        QTest::newRow("not exactly: blank inside") << "BAC  Water"
                                                   << "Peptide" << 1 << "Freezer";
    }
    void reclassification_by_lower_cased_name() {
        QFETCH(QString, name);
        QFETCH(QString, type);
        QFETCH(int, mix);
        QFETCH(QString, storage);
        // Only the name is given, so the other columns hold Peptide, 1 and Freezer until start-up
        // runs. The last two data rows expect just these values back.
        tvx_test::exec(QStringLiteral("INSERT INTO peptides (name) VALUES (?)"), {name});
        initialize_database();
        const Record p = tvx_test::query(QStringLiteral("SELECT * FROM peptides WHERE name = ?"), {name}).value(0);
        QCOMPARE(p.value(QStringLiteral("inventory_type")).toString(), type);
        QCOMPARE(p.value(QStringLiteral("requires_reconstitution")).toInt(), mix);
        QCOMPARE(p.value(QStringLiteral("default_storage_location")).toString(), storage);
    }

    // Vials are "mixed date|archived|remaining mg" of 5 mg (mixed date "-" for none),
    // all of one compound unless marked "other:"; links are indexes, -1 for none.
    void schedules_repointed_at_start_data() {
        QTest::addColumn<QStringList>("vials");
        QTest::addColumn<int>("linked");
        QTest::addColumn<int>("expected");
        // Vial 0 is archived, so the schedule must move. Of the active vials 1, 2 and 3 the one
        // mixed last is index 2, from 2026-03-01; index 3 has the highest id but an earlier date,
        // so the date decides.
        QTest::newRow("archived link: newest active")
            << QStringList{"2026-01-01|1|0", "2026-02-01|0|5", "2026-03-01|0|5", "2026-01-15|0|5"} << 0 << 2;
        // Indexes 1 and 2 share the newest date, and the higher id wins, which makes the choice
        // repeatable.
        QTest::newRow("same mixed date: higher id")
            << QStringList{"2026-01-01|1|0", "2026-03-01|0|5", "2026-03-01|0|5"} << 0 << 2;
        // The archived vial has the highest id here. The tie between 0 and 1 must be settled among
        // active vials alone, which gives 1.
        QTest::newRow("same mixed date, archived last")
            << QStringList{"2026-03-01|0|5", "2026-03-01|0|5", "2026-01-01|1|0"} << 2 << 1;
        // With no active vial to take, the old link to the archived vial is kept and not cleared.
        QTest::newRow("none available: unchanged") << QStringList{"2026-01-01|1|0", "2026-02-01|1|0"} << 0 << 0;
        QTest::newRow("no link: gains one") << QStringList{"2026-01-01|0|5"} << -1 << 0;
        QTest::newRow("no link, nothing usable") << QStringList{"2026-01-01|1|0"} << -1 << -1;
        QTest::newRow("no vial at all") << QStringList{} << -1 << -1;
        // Vial 1 is newer, but a link to a vial that is still active is not touched. The search
        // for the newest vial is for schedules without a usable link.
        QTest::newRow("active link kept") << QStringList{"2026-01-01|0|5", "2026-02-01|0|5"} << 0 << 0;
        // The other compound's vial is active and newer, yet the link stays on the archived vial,
        // because a schedule may only take a vial of its own peptide.
        QTest::newRow("other compound not used") << QStringList{"2026-01-01|1|0", "other:2026-05-01|0|5"} << 0 << 0;
        // A vial without a mixed date ranks below any dated one, even below one mixed in the
        // previous year.
        QTest::newRow("undated loses to dated") << QStringList{"2026-01-01|1|0", "-|0|5", "2025-06-01|0|5"} << 0 << 2;
        // A vial archived as empty in the same start is no target, and a
        // schedule on it moves on at once.
        QTest::newRow("emptied vial not chosen") << QStringList{"2026-01-01|0|5", "2026-02-01|0|0"} << -1 << 0;
        QTest::newRow("link to emptied vial moves") << QStringList{"2026-01-01|0|5", "2026-02-01|0|0"} << 1 << 0;
    }
    void schedules_repointed_at_start() {
        QFETCH(QStringList, vials);
        QFETCH(int, linked);
        QFETCH(int, expected);
        const qint64 alex = add_person(QStringLiteral("Alex")).value(QStringLiteral("id")).toLongLong();
        // Both compounds are defaults, so the reset has already stored them.
        const qint64 bpc = peptide(QStringLiteral("BPC-157"));
        const qint64 other = peptide(QStringLiteral("KPV"));
        // Maps the indexes used in the data rows to real ids, in the order in which the vials are
        // inserted.
        QList<qint64> ids;
        {
            Connection conn;
            // Taken by value because the "other:" mark is cut off below, and the fetched list
            // should stay as it is.
            for (QString vial_text : vials) {
                qint64 compound = bpc;
                if (vial_text.startsWith(QStringLiteral("other:"))) {
                    compound = other;
                    // "other:" has six characters, so the rest begins at position 6.
                    vial_text = vial_text.mid(6);
                }
                // The parts are the mixed date, the archived flag and the remaining mg. The insert
                // takes them in another order, with the remaining amount, parts[2], ahead of the
                // date.
                const QStringList parts = vial_text.split(QLatin1Char('|'));
                ids << conn.insert(QStringLiteral("INSERT INTO fridge_vials (peptide_id, original_strength_mg, "
                                                  "remaining_mg, mixed_date, is_archived) VALUES (?, 5, ?, ?, ?)"),
                                   {compound, parts[2].toDouble(),
                                    parts[0] == QStringLiteral("-") ? QVariant() : QVariant(parts[0]),
                                    parts[1].toInt()});
            }
            // Exactly one schedule is stored, so the link can be read below without a WHERE. A
            // negative index binds NULL and is not used to index ids.
            conn.exec(QStringLiteral("INSERT INTO schedules (person_id, peptide_id, fridge_vial_id) VALUES (?, ?, ?)"),
                      {alex, bpc, linked < 0 ? QVariant() : QVariant(ids[linked])});
        }
        auto link = [] { return one(QStringLiteral("SELECT fridge_vial_id FROM schedules")); };
        // An invalid QVariant stands for "no link", in the form a NULL column is read back.
        const QVariant want = expected < 0 ? QVariant() : QVariant(qlonglong(ids[expected]));
        initialize_database();
        QCOMPARE(link(), want);
        // The next start finds nothing more to do.
        initialize_database();
        QCOMPARE(link(), want);
    }

    void room_temperature_schedule_gains_a_vial() {
        const qint64 alex = add_person(QStringLiteral("Alex")).value(QStringLiteral("id")).toLongLong();
        const qint64 lipo = peptide(QStringLiteral("Lipo-C"));
        // Opened after add_person and kept across the start, so the result is read through a
        // connection that was already open.
        Connection conn;
        // The supply exists so that room_temp_item_id holds a real id. The schema does not check
        // that column, but the test compares the value afterwards.
        const qint64 supply = conn.insert(QStringLiteral("INSERT INTO supplies (name, category) VALUES ('Lipo-C "
                                                         "bottle', 'injectable')"));
        const qint64 vial = conn.insert(QStringLiteral("INSERT INTO fridge_vials (peptide_id, original_strength_mg, "
                                                       "remaining_mg, mixed_date) VALUES (?, 10, 8, '2026-01-01')"),
                                        {lipo});
        conn.exec(QStringLiteral("INSERT INTO schedules (person_id, peptide_id, room_temp_item_id) VALUES (?, ?, ?)"),
                  {alex, lipo, supply});
        initialize_database();
        const Record s = conn.select_one(QStringLiteral("SELECT fridge_vial_id, room_temp_item_id FROM schedules"));
        // The schedule gets its vial although it already has a room temperature item, and the next
        // check shows that the item's link is kept beside it. Having one link does not rule out or
        // clear the other.
        QCOMPARE(s.value(QStringLiteral("fridge_vial_id")).toLongLong(), vial);
        QCOMPARE(s.value(QStringLiteral("room_temp_item_id")).toLongLong(), supply);
    }

    void empty_vials_archived_at_start_data() {
        QTest::addColumn<double>("strength");
        QTest::addColumn<double>("remaining");
        QTest::addColumn<QVariant>("needs_mixing"); // the compound's requires_reconstitution
        QTest::addColumn<bool>("archived");
        // The plain case: 5 mg once, nothing left, and a compound that needs mixing.
        QTest::newRow("0 of 5") << 5.0 << 0.0 << QVariant(1) << true;
        // The limit is "zero or less" and not "equal to zero", so a vial that was overdrawn is
        // archived as well.
        QTest::newRow("below zero") << 5.0 << -0.25 << QVariant(1) << true;
        // No rounding or tolerance: 0.01 mg left keeps the vial active.
        QTest::newRow("a little left") << 5.0 << 0.01 << QVariant(1) << false;
        // A strength of 0 means that no amount was recorded, so a remaining amount of 0 does not
        // show that the vial was used up.
        QTest::newRow("0 of 0") << 0.0 << 0.0 << QVariant(1) << false;
        // A compound that needs no mixing keeps its vials active, even at 0 of 5.
        QTest::newRow("ready to use") << 5.0 << 0.0 << QVariant(0) << false;
        // A NULL flag is treated like 1, the column's default, so the vial is archived.
        QTest::newRow("flag empty counts as mixed") << 5.0 << 0.0 << QVariant() << true;
    }
    void empty_vials_archived_at_start() {
        QFETCH(double, strength);
        QFETCH(double, remaining);
        QFETCH(QVariant, needs_mixing);
        QFETCH(bool, archived);
        Connection conn;
        // Adds a compound of its own instead of using a default, so the flag can also be NULL and
        // no reclassification by name changes it before the vials are looked at.
        const qint64 compound = conn.insert(
            QStringLiteral("INSERT INTO peptides (name, requires_reconstitution) VALUES ('Retatrutide', ?)"),
            {needs_mixing});
        conn.exec(QStringLiteral("INSERT INTO fridge_vials (peptide_id, original_strength_mg, remaining_mg, "
                                 "mixed_date) VALUES (?, ?, ?, '2026-01-01')"),
                  {compound, strength, remaining});
        initialize_database();
        const Record vial = conn.select_one(QStringLiteral("SELECT is_archived, archived_date FROM fridge_vials"));
        QCOMPARE(vial.value(QStringLiteral("is_archived")).toInt(), archived ? 1 : 0);
        // The expected date comes from SQLite's date('now'), which is in UTC. A local date taken
        // from Qt could be a day off near midnight.
        if (archived)
            QCOMPARE(vial.value(QStringLiteral("archived_date")), conn.scalar(QStringLiteral("SELECT date('now')")));
        else
            QVERIFY(vial.value(QStringLiteral("archived_date")).isNull());
    }

    void archived_vial_keeps_its_date() {
        Connection conn;
        // The vial meets the rule for empty vials, 0 of 5 mg, but is archived already. A start
        // that did not exclude archived vials would replace the old date with today's.
        conn.exec(QStringLiteral("INSERT INTO fridge_vials (peptide_id, original_strength_mg, remaining_mg, "
                                 "is_archived, archived_date) VALUES (?, 5, 0, 1, '2025-12-01')"),
                  {peptide(QStringLiteral("BPC-157"))});
        initialize_database();
        QCOMPARE(conn.scalar(QStringLiteral("SELECT archived_date FROM fridge_vials")).toString(),
                 QStringLiteral("2025-12-01"));
    }

    // Old single-profile metrics shapes; each holds the same three entries.
    void old_metrics_rebuilt_for_default_person_data() {
        QTest::addColumn<QStringList>("shape");
        QTest::addColumn<QStringList>("people");
        QTest::addColumn<QString>("owner");
        // The first shape: no person column, and the date alone is unique.
        const QStringList no_person = {QStringLiteral(
            "CREATE TABLE metrics (id INTEGER PRIMARY KEY AUTOINCREMENT, entry_date TEXT NOT NULL UNIQUE, weight REAL "
            "NOT NULL, body_fat REAL, notes TEXT, created_at TEXT DEFAULT CURRENT_TIMESTAMP)")};
        // Here person_id exists but is empty, and the uniqueness comes from a separate index.
        // Checking for the column alone would take this table for a current one, although it still
        // allows just one entry per day for all people together.
        const QStringList date_index = {
            QStringLiteral("CREATE TABLE metrics (id INTEGER PRIMARY KEY AUTOINCREMENT, person_id INTEGER, entry_date "
                           "TEXT NOT NULL, weight REAL NOT NULL, body_fat REAL, notes TEXT, created_at TEXT)"),
            QStringLiteral("CREATE UNIQUE INDEX metrics_one_per_day ON metrics(entry_date)")};
        // Lacks body_fat, notes and created_at, so a rebuild that copies a fixed list of columns
        // would fail on it.
        const QStringList bare = {
            QStringLiteral("CREATE TABLE metrics (id INTEGER PRIMARY KEY, entry_date TEXT, weight REAL)")};
        // The two lists of people test the choice of owner. With 'two', Miravel is chosen although
        // Alex has the lower id. With 'other' there is no Miravel, so the lowest id, Zed, is
        // chosen, even though Alex comes first by name.
        const QStringList two = {QStringLiteral("Alex"), QStringLiteral("Miravel")};
        const QStringList other = {QStringLiteral("Zed"), QStringLiteral("Alex")};
        QTest::newRow("no person column: Miravel") << no_person << two << "Miravel";
        QTest::newRow("no person column: lowest id") << no_person << other << "Zed";
        QTest::newRow("unique index on date: Miravel") << date_index << two << "Miravel";
        QTest::newRow("unique index on date: lowest id") << date_index << other << "Zed";
        QTest::newRow("earliest columns only") << bare << other << "Zed";
    }
    void old_metrics_rebuilt_for_default_person() {
        QFETCH(QStringList, shape);
        QFETCH(QStringList, people);
        QFETCH(QString, owner);
        for (const QString& name : people)
            add_person(name);
        // The present shape is noted before the table is dropped and serves as the expected result
        // after the rebuild.
        const QStringList current = describe(QStringLiteral("metrics"));
        Connection conn;
        conn.exec(QStringLiteral("DROP TABLE metrics"));
        exec_all(conn, shape);
        // Tells the bare shape from the other two, so that the insert and the later checks name
        // just those columns that exist.
        const bool full = column_exists(conn, QStringLiteral("metrics"), QStringLiteral("notes"));
        // The ids 3, 8 and 9 have gaps, so a rebuild that numbered the entries anew would be
        // caught. person_id is not given, so in the shape that has the column it stays NULL.
        if (full)
            conn.exec(QStringLiteral("INSERT INTO metrics (id, entry_date, weight, body_fat, notes, created_at) "
                                     "VALUES (3, '2024-01-01', 200.5, 22.5, 'start', '2024-01-01 07:00:00'), "
                                     "(8, '2024-01-08', 199, NULL, NULL, '2024-01-08 07:00:00'), "
                                     "(9, '2024-01-15', 197.25, 21, 'new scale', '2024-01-15 07:00:00')"));
        else
            conn.exec(QStringLiteral("INSERT INTO metrics (id, entry_date, weight) VALUES (3, '2024-01-01', 200.5), "
                                     "(8, '2024-01-08', 199), (9, '2024-01-15', 197.25)"));

        initialize_database();
        // Rebuilt, not altered: the column order and the UNIQUE line must equal those of a new
        // table, which adding columns at the end would not achieve.
        QCOMPARE(describe(conn, QStringLiteral("metrics")), current);
        const Records rows = conn.select(QStringLiteral("SELECT * FROM metrics ORDER BY id"));
        QCOMPARE(rows.size(), 3);
        const QList<qlonglong> ids = {3, 8, 9};
        const QList<double> weights = {200.5, 199, 197.25};
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(rows[i].value(QStringLiteral("id")).toLongLong(), ids[i]);
            QCOMPARE(rows[i].value(QStringLiteral("weight")).toDouble(), weights[i]);
            // All three entries go to the same owner, because the old table held a single profile.
            QCOMPARE(rows[i].value(QStringLiteral("person_id")).toLongLong(), person(owner));
        }
        // For the bare shape there is nothing old to compare in these columns.
        if (full) {
            QCOMPARE(rows[0].value(QStringLiteral("body_fat")).toDouble(), 22.5);
            QCOMPARE(rows[0].value(QStringLiteral("notes")).toString(), QStringLiteral("start"));
            QCOMPARE(rows[0].value(QStringLiteral("created_at")).toString(), QStringLiteral("2024-01-01 07:00:00"));
            // A missing body fat must stay NULL; a 0 would read as a measurement.
            QVERIFY(rows[1].value(QStringLiteral("body_fat")).isNull());
        }
        // The rebuild must leave no 'metrics_new' table behind, as such a leftover could collide
        // with a later rebuild, and the old index on the date must be gone, as it would still
        // refuse a second person's entry on the same day.
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE name = 'metrics_new'")), 0);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE name = 'metrics_one_per_day'")), 0);
        // New entries get fresh ids and the per-person rule.
        conn.exec(QStringLiteral("INSERT INTO metrics (person_id, entry_date, weight) VALUES (?, '2024-01-01', 150)"),
                  {person(people.last() == owner ? people.first() : people.last())});
        // The insert before this one gave the other person an entry for 2024-01-01 and was
        // accepted. The owner already has entry 3 on that date, so the same insert for the owner
        // must be refused.
        QVERIFY_THROWS_EXCEPTION(StoreError, conn.exec(QStringLiteral("INSERT INTO metrics (person_id, entry_date, "
                                                                      "weight) VALUES (?, '2024-01-01', 150)"),
                                                       {person(owner)}));
    }

    // An old table that already names a profile keeps it where that profile exists.
    void old_metrics_keep_an_existing_owner() {
        // Alex has the lower id and there is no Miravel, so Alex is the default owner for the
        // entries that name nobody valid.
        const qint64 alex = add_person(QStringLiteral("Alex")).value(QStringLiteral("id")).toLongLong();
        const qint64 blake = add_person(QStringLiteral("Blake")).value(QStringLiteral("id")).toLongLong();
        Connection conn;
        // person_id carries no foreign key in this old table, which is what makes it possible to
        // store the 999 below.
        exec_all(conn, {QStringLiteral("DROP TABLE metrics"),
                        QStringLiteral("CREATE TABLE metrics (id INTEGER PRIMARY KEY AUTOINCREMENT, person_id INTEGER, "
                                       "entry_date TEXT NOT NULL UNIQUE, weight REAL NOT NULL, body_fat REAL, notes "
                                       "TEXT, created_at TEXT)")});
        // Three cases: an existing person, none at all, and an id that no person has. The third
        // must change its owner, since the rebuilt table has a foreign key and would refuse 999.
        conn.exec(QStringLiteral("INSERT INTO metrics (id, person_id, entry_date, weight) VALUES (1, ?, '2024-01-01', "
                                 "150), (2, NULL, '2024-01-02', 200), (3, 999, '2024-01-03', 201)"),
                  {blake});
        initialize_database();
        const Records rows = conn.select(QStringLiteral("SELECT id, person_id FROM metrics ORDER BY id"));
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows[0].value(QStringLiteral("person_id")).toLongLong(), blake);
        QCOMPARE(rows[1].value(QStringLiteral("person_id")).toLongLong(), alex);
        QCOMPARE(rows[2].value(QStringLiteral("person_id")).toLongLong(), alex);
    }

    void old_metrics_duplicate_dates_keep_the_first() {
        add_person(QStringLiteral("Alex"));
        Connection conn;
        // Without a unique rule on the date, an old file could hold several entries for one day,
        // but the rebuilt table allows one per person and day. The rows are inserted out of id
        // order to show that the id decides and not the order of insertion.
        exec_all(conn, {QStringLiteral("DROP TABLE metrics"),
                        QStringLiteral("CREATE TABLE metrics (id INTEGER PRIMARY KEY AUTOINCREMENT, entry_date TEXT "
                                       "NOT NULL, weight REAL NOT NULL, body_fat REAL, notes TEXT, created_at TEXT)"),
                        QStringLiteral("INSERT INTO metrics (id, entry_date, weight) VALUES (5, '2024-01-08', 199), "
                                       "(2, '2024-01-01', 200), (7, '2024-01-01', 210), (4, '2024-01-08', 198)")});
        initialize_database();
        const Records rows = conn.select(QStringLiteral("SELECT id, entry_date, weight FROM metrics ORDER BY id"));
        // For 2024-01-01 the ids are 2 and 7, so 2 stays with 200. For 2024-01-08 they are 5 and
        // 4, so 4 stays with 198, although 5 was inserted first.
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows[0].value(QStringLiteral("id")).toLongLong(), 2);
        QCOMPARE(rows[0].value(QStringLiteral("weight")).toDouble(), 200.0);
        QCOMPARE(rows[1].value(QStringLiteral("id")).toLongLong(), 4);
        QCOMPARE(rows[1].value(QStringLiteral("weight")).toDouble(), 198.0);
    }

    void current_metrics_not_rebuilt() {
        const qint64 alex = add_person(QStringLiteral("Alex")).value(QStringLiteral("id")).toLongLong();
        const qint64 blake = add_person(QStringLiteral("Blake")).value(QStringLiteral("id")).toLongLong();
        Connection conn;
        // Neither index makes the date alone unique: the first is not unique and the second also
        // covers the weight. A looser check would take one of them for the old rule and rebuild
        // the table, which would lose both indexes.
        exec_all(conn, {QStringLiteral("CREATE INDEX metrics_by_day ON metrics(entry_date)"),
                        QStringLiteral("CREATE UNIQUE INDEX metrics_day_weight ON metrics(entry_date, weight)")});
        // Two people on the same day, a state that the old rule would have refused. The weights
        // differ, so the unique index on date and weight accepts them.
        conn.exec(QStringLiteral("INSERT INTO metrics (person_id, entry_date, weight) VALUES (?, '2024-01-01', 1), "
                                 "(?, '2024-01-01', 2)"),
                  {alex, blake});
        pin_stamps();
        // The dump includes the indexes and the id counters, so a rebuild that copied the rows
        // faithfully would still show.
        const QStringList before = dump();
        initialize_database();
        QCOMPARE(dump(), before);
    }

    // Without a profile the old entries wait, whole, until one exists.
    void old_metrics_wait_for_a_profile() {
        // No person has been added, so there is nobody to whom the entries could belong, and
        // person_id in the new table may not be NULL.
        Connection conn;
        exec_all(conn, {QStringLiteral("DROP TABLE metrics"),
                        QStringLiteral("CREATE TABLE metrics (id INTEGER PRIMARY KEY AUTOINCREMENT, entry_date TEXT "
                                       "NOT NULL UNIQUE, weight REAL NOT NULL, body_fat REAL, notes TEXT, created_at "
                                       "TEXT DEFAULT CURRENT_TIMESTAMP)"),
                        QStringLiteral("INSERT INTO metrics (entry_date, weight, notes) VALUES ('2024-01-01', 200, "
                                       "'a'), ('2024-01-08', 199, 'b')"),
                        QStringLiteral("INSERT INTO metric_settings (key, value) VALUES ('goal_weight', '180')")});
        const QStringList waiting = describe(conn, QStringLiteral("metrics"));
        // Started twice, because waiting must be repeatable: the first start may not leave the
        // table half converted for the second.
        for (int start = 0; start < 2; ++start) {
            initialize_database();
            QCOMPARE(describe(conn, QStringLiteral("metrics")), waiting);
            // Joins the notes of both entries into one text, so a lost or altered entry shows in a
            // single comparison.
            QCOMPARE(conn.scalar(QStringLiteral("SELECT group_concat(notes) FROM metrics")).toString(),
                     QStringLiteral("a,b"));
        }
        // Still just the shared goal weight; without a person there is no key to copy it to.
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM metric_settings")), 1);

        // The setup stores a profile; the next start hands the entries to it.
        const qint64 alex = add_person(QStringLiteral("Alex")).value(QStringLiteral("id")).toLongLong();
        initialize_database();
        // The column appears together with the first profile, which shows that the waiting table
        // was rebuilt on this start.
        QVERIFY(column_exists(conn, QStringLiteral("metrics"), QStringLiteral("person_id")));
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM metrics WHERE person_id = ?"), {alex}), 2);
        // The same start also copies the shared goal weight of 180 to the new person's own key.
        QCOMPARE(conn.scalar(QStringLiteral("SELECT value FROM metric_settings WHERE key = ?"),
                             {QStringLiteral("goal_weight_person_%1").arg(alex)})
                     .toString(),
                 QStringLiteral("180"));
    }

    // The metrics operations repeat the ensure step, so a profile made in this
    // run gets the waiting entries without a restart.
    void old_metrics_rebuilt_by_the_ensure_step() {
        Connection conn;
        exec_all(conn, {QStringLiteral("DROP TABLE metrics"),
                        QStringLiteral("CREATE TABLE metrics (id INTEGER PRIMARY KEY AUTOINCREMENT, entry_date TEXT "
                                       "NOT NULL UNIQUE, weight REAL NOT NULL, body_fat REAL, notes TEXT, created_at "
                                       "TEXT)"),
                        QStringLiteral("INSERT INTO metrics (entry_date, weight) VALUES ('2024-01-01', 200)")});
        // Without a profile this start leaves the old table waiting, which is the state the ensure
        // step is meant to resolve.
        initialize_database();
        const qint64 alex = add_person(QStringLiteral("Alex")).value(QStringLiteral("id")).toLongLong();
        {
            // The step commits nothing itself, so the caller opens the transaction and commits it;
            // without the commit the rebuild would be undone at the end of the block.
            Transaction tx(conn);
            _ensure_metrics_schema(conn);
            tx.commit();
        }
        // The old table had no person_id, so this query would raise an error if the rebuild had
        // not taken place.
        QCOMPARE(conn.scalar(QStringLiteral("SELECT person_id FROM metrics")).toLongLong(), alex);
    }

    void empty_old_metrics_rebuilt_without_a_profile() {
        Connection conn;
        exec_all(conn, {QStringLiteral("DROP TABLE metrics"),
                        QStringLiteral("CREATE TABLE metrics (id INTEGER PRIMARY KEY AUTOINCREMENT, entry_date TEXT "
                                       "NOT NULL UNIQUE, weight REAL NOT NULL, body_fat REAL, notes TEXT, created_at "
                                       "TEXT)")});
        // With no entries there is no owner to choose, so the table need not wait for a profile as
        // it does in the test with two entries.
        initialize_database();
        QVERIFY(column_exists(conn, QStringLiteral("metrics"), QStringLiteral("person_id")));
    }

    void goal_weight_copied_to_default_person_data() {
        QTest::addColumn<QString>("shared"); // null: absent
        QTest::addColumn<QString>("own");    // the default person's own value; null: absent
        QTest::addColumn<QStringList>("people");
        QTest::addColumn<QString>("expected"); // the default person's value after start; null: absent
        // Most rows use one person, who is then the default. The row with Alex and Miravel checks
        // that the goal weight follows the same choice of person as the metrics.
        const QStringList alex = {QStringLiteral("Alex")};
        // A null QString, as made by QString(), means that the setting is absent, which is not the
        // same as an empty text stored under the key.
        QTest::newRow("copied") << "180" << QString() << alex << "180";
        // The person's own 165 wins over the shared 180: the copy fills a gap and does not
        // overwrite.
        QTest::newRow("own value kept") << "180"
                                        << "165" << alex << "165";
        QTest::newRow("to Miravel") << "180" << QString() << QStringList{"Alex", "Miravel"} << "180";
        QTest::newRow("nothing shared") << QString() << QString() << alex << QString();
        // The value is copied as text, so 172.5 must not be rounded or written in another form on
        // the way.
        QTest::newRow("decimal text kept") << "172.5" << QString() << alex << "172.5";
    }
    void goal_weight_copied_to_default_person() {
        QFETCH(QString, shared);
        QFETCH(QString, own);
        QFETCH(QStringList, people);
        QFETCH(QString, expected);
        for (const QString& name : people)
            add_person(name);
        Connection conn;
        // The result is dereferenced without a check, which needs at least one person; every data
        // row supplies one. Asking the program for the id keeps this test free of its own copy of
        // the rule.
        const qint64 def = *_default_person_id(conn);
        const QString own_key = QStringLiteral("goal_weight_person_%1").arg(def);
        // Tests for null and not for empty, to match the way the data rows mark an absent setting.
        if (!shared.isNull())
            conn.exec(QStringLiteral("INSERT INTO metric_settings (key, value) VALUES ('goal_weight', ?)"), {shared});
        if (!own.isNull())
            conn.exec(QStringLiteral("INSERT INTO metric_settings (key, value) VALUES (?, ?)"), {own_key, own});
        initialize_database();
        const QVariant value =
            conn.scalar(QStringLiteral("SELECT value FROM metric_settings WHERE key = ?"), {own_key});
        // A missing row makes the scalar an invalid QVariant, so this checks that no key was
        // created, not merely that its value is empty.
        if (expected.isNull())
            QVERIFY(!value.isValid());
        else
            QCOMPARE(value.toString(), expected);
        // The shared value stays, and only the default person gets a copy.
        QCOMPARE(conn.scalar(QStringLiteral("SELECT value FROM metric_settings WHERE key = 'goal_weight'")).toString(),
                 shared);
        // The plain 'goal_weight' key does not match this pattern, so the number counts personal
        // keys alone. One means that the default person has a value and nobody else got a copy.
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM metric_settings WHERE key LIKE 'goal_weight_person_%'")),
                 expected.isNull() ? 0 : 1);
    }

    void oldest_file_is_brought_up_to_date() {
        // Must be read before build_oldest_file, which replaces the database file that this
        // description comes from.
        const QMap<QString, QStringList> fresh = describe_all();
        build_oldest_file();
        initialize_database();

        const QMap<QString, QStringList> healed = describe_all();
        // Same set of tables, so those the old file lacked, such as watchlist and app_settings,
        // have been created.
        QCOMPARE(healed.keys(), fresh.keys());
        // Sorted on both sides, because SQLite adds a column at the end of a table while a new
        // file may have it in the middle. For fridge_vials the old table has 12 columns, at
        // positions 0 to 11, so the added ones start at position 12, which is where the check on
        // their order below looks.
        for (auto it = fresh.constBegin(); it != fresh.constEnd(); ++it)
            QCOMPARE(sorted(healed.value(it.key())), sorted(it.value()));
        // Tables that were rebuilt or created have the current column order too.
        QCOMPARE(healed.value(QStringLiteral("metrics")), fresh.value(QStringLiteral("metrics")));
        // Added columns come at the end, in the order they were added.
        QCOMPARE(healed.value(QStringLiteral("fridge_vials")).mid(12, 4),
                 (QStringList{"lot_number TEXT", "quantity INTEGER DEFAULT 1", "is_archived INTEGER DEFAULT 0",
                              "archived_date TEXT"}));

        // No row lost, old values kept, defaults filled in.
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM people")), 2);
        // The old file had three peptides. BPC-157 is also a default and must not be doubled, so
        // the total is the 17 defaults plus Retatrutide and BAC Water.
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM peptides")), 17 + 2);
        // 'Alcohol Pads' and 'Sharps Container' were there, and the missing default 'Insulin
        // Syringes' is added.
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM supplies")), 3);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM dose_logs")), 2);
        // Both old steps get 0 for the new column through its default, and none is left NULL.
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM titration_steps WHERE week_end = 0")), 2);
        // These columns have no default, so old logs must read NULL there. A made-up time or
        // schedule would pass for something the user had entered.
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM dose_logs WHERE dose_time IS NULL AND schedule_id IS "
                                      "NULL AND injection_site_used IS NULL AND room_temp_item_id IS NULL")),
                 2);

        // Found by its old id, which must survive since vials, schedules and logs refer to it.
        const Record bpc = tvx_test::query(QStringLiteral("SELECT * FROM peptides WHERE id = 1")).value(0);
        QCOMPARE(bpc.value(QStringLiteral("name")).toString(), QStringLiteral("BPC-157"));
        QCOMPARE(bpc.value(QStringLiteral("notes")).toString(), QStringLiteral("my notes"));
        QCOMPARE(bpc.value(QStringLiteral("inventory_type")).toString(), QStringLiteral("Peptide"));
        QCOMPARE(bpc.value(QStringLiteral("requires_reconstitution")).toInt(), 1);
        QCOMPARE(bpc.value(QStringLiteral("default_storage_location")).toString(), QStringLiteral("Freezer"));
        // This row came from the old file and is no default, so its class shows that columns were
        // added before the reclassification by name ran.
        QCOMPARE(one(QStringLiteral("SELECT inventory_type FROM peptides WHERE name = 'BAC Water'")).toString(),
                 QStringLiteral("Reconstitution Supply"));

        const Record lot = tvx_test::query(QStringLiteral("SELECT * FROM freezer_vials")).value(0);
        // The old quantity of 3 must survive, while the columns added later take their defaults.
        QCOMPARE(lot.value(QStringLiteral("quantity")).toInt(), 3);
        QCOMPARE(lot.value(QStringLiteral("requires_reconstitution")).toInt(), 1);
        QCOMPARE(lot.value(QStringLiteral("storage_location")).toString(), QStringLiteral("Freezer"));
        QVERIFY(lot.value(QStringLiteral("expiration_date")).isNull());

        const Records vials = tvx_test::query(QStringLiteral("SELECT * FROM fridge_vials ORDER BY id"));
        QCOMPARE(vials.size(), 2);
        // The vial table had no quantity or archive flag, so these two values come from the
        // defaults of the added columns.
        QCOMPARE(vials[0].value(QStringLiteral("quantity")).toInt(), 1);
        QCOMPARE(vials[0].value(QStringLiteral("is_archived")).toInt(), 0);
        QCOMPARE(vials[0].value(QStringLiteral("remaining_mg")).toDouble(), 3.5);
        // The empty mixed vial is archived.
        QCOMPARE(vials[1].value(QStringLiteral("is_archived")).toInt(), 1);

        const Records schedules = tvx_test::query(QStringLiteral("SELECT * FROM schedules ORDER BY id"));
        QCOMPARE(schedules.size(), 2);
        QCOMPARE(schedules[0].value(QStringLiteral("fridge_vial_id")).toLongLong(), 1); // gained the active vial
        QCOMPARE(schedules[1].value(QStringLiteral("fridge_vial_id")).toLongLong(), 2); // nothing better to take
        // The starting dose is copied from the dose in use, so schedule 1 gets 250 mcg and
        // schedule 2 gets 2 mg. Columns with no sensible value to derive, like schedule_days, stay
        // NULL.
        for (const Record& s : schedules) {
            QCOMPARE(s.value(QStringLiteral("injection_site_index")).toInt(), 0);
            QCOMPARE(s.value(QStringLiteral("fasting_required")).toInt(), 0);
            QCOMPARE(s.value(QStringLiteral("starting_dose_amount")), s.value(QStringLiteral("dose_amount")));
            QCOMPARE(s.value(QStringLiteral("starting_dose_unit")), s.value(QStringLiteral("dose_unit")));
            QVERIFY(s.value(QStringLiteral("schedule_days")).isNull());
        }

        const Records supplies = tvx_test::query(QStringLiteral("SELECT * FROM supplies ORDER BY id"));
        QCOMPARE(supplies[0].value(QStringLiteral("name")).toString(), QStringLiteral("Alcohol Pads"));
        // The user's 150 stays; inserting the default again would have brought the quantity back
        // to 0.
        QCOMPARE(supplies[0].value(QStringLiteral("quantity")).toDouble(), 150.0);
        for (const Record& s : supplies) {
            QCOMPARE(s.value(QStringLiteral("category")).toString(), QStringLiteral("Supply"));
            QCOMPARE(s.value(QStringLiteral("storage")).toString(), QStringLiteral("Room Temperature"));
            QCOMPARE(s.value(QStringLiteral("original_strength_mg")).toDouble(), 0.0);
            QCOMPARE(s.value(QStringLiteral("remaining_mg")).toDouble(), 0.0);
        }

        // The single-profile metrics belong to Miravel now; her goal weight is the shared one.
        const qint64 miravel = person(QStringLiteral("Miravel"));
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM metrics WHERE person_id = ?"), {miravel}), 2);
        QCOMPARE(one(QStringLiteral("SELECT notes FROM metrics WHERE id = 1")).toString(), QStringLiteral("start"));
        QCOMPARE(one(QStringLiteral("SELECT value FROM metric_settings WHERE key = ?"),
                     {QStringLiteral("goal_weight_person_%1").arg(miravel)})
                     .toString(),
                 QStringLiteral("180"));
        QCOMPARE(get_app_setting(QStringLiteral("peptides_migrated")), QStringLiteral("1"));

        // Brought up to date once, it stays as it is.
        pin_stamps();
        // The upgrade has to finish in one start: if a step depended on something a later step
        // creates, the second start would still find work and the dumps would differ.
        const QStringList before = dump();
        initialize_database();
        QCOMPARE(dump(), before);
    }

    void titration_ensure_backfills_starting_dose_data() {
        QTest::addColumn<QVariant>("amount");
        QTest::addColumn<QVariant>("unit");
        QTest::addColumn<QVariant>("start_amount");
        QTest::addColumn<QVariant>("start_unit");
        QTest::addColumn<QVariant>("want_amount");
        QTest::addColumn<QVariant>("want_unit");
        // A default-constructed QVariant binds as NULL, and a NULL column is read back in the same
        // form, so one value serves for both input and expectation.
        const QVariant none;
        // Nothing is stored as the starting dose, so both parts are taken from the present dose.
        QTest::newRow("both empty") << QVariant(250.0) << QVariant("mcg") << none << none << QVariant(250.0)
                                    << QVariant("mcg");
        // Amount and unit are filled separately: the amount of 1 is kept although the dose is now
        // 2, and the blank unit is taken as missing and becomes mg. A test for NULL alone would
        // leave it blank.
        QTest::newRow("unit blank text") << QVariant(2.0) << QVariant("mg") << QVariant(1.0) << QVariant("")
                                         << QVariant(1.0) << QVariant("mg");
        // Both parts are present and differ from the present dose, so neither may be touched;
        // after a titration the starting dose is meant to differ.
        QTest::newRow("kept") << QVariant(500.0) << QVariant("mcg") << QVariant(250.0) << QVariant("mg")
                              << QVariant(250.0) << QVariant("mg");
        // With the dose itself NULL there is nothing to copy, and the step must not put in a
        // default such as 0 or 'mcg'.
        QTest::newRow("no dose to copy") << none << none << none << none << none << none;
    }
    void titration_ensure_backfills_starting_dose() {
        QFETCH(QVariant, amount);
        QFETCH(QVariant, unit);
        QFETCH(QVariant, start_amount);
        QFETCH(QVariant, start_unit);
        QFETCH(QVariant, want_amount);
        QFETCH(QVariant, want_unit);
        const qint64 alex = add_person(QStringLiteral("Alex")).value(QStringLiteral("id")).toLongLong();
        Connection conn;
        // All four dose columns are bound even when empty. Left out, dose_amount and dose_unit
        // would take their defaults of 0 and 'mcg', and the row without a dose could not be
        // tested.
        conn.exec(QStringLiteral("INSERT INTO schedules (person_id, peptide_id, dose_amount, dose_unit, "
                                 "starting_dose_amount, starting_dose_unit) VALUES (?, ?, ?, ?, ?, ?)"),
                  {alex, peptide(QStringLiteral("KPV")), amount, unit, start_amount, start_unit});
        {
            // Calls the step directly, without the rest of start-up, so the result can be put down
            // to this step alone.
            Transaction tx(conn);
            _ensure_schedule_titration_schema(conn);
            tx.commit();
        }
        const Record s =
            conn.select_one(QStringLiteral("SELECT starting_dose_amount, starting_dose_unit FROM schedules"));
        // Compared as QVariants, so that NULL stays distinct from 0 and from an empty text.
        QCOMPARE(s.value(QStringLiteral("starting_dose_amount")), want_amount);
        QCOMPARE(s.value(QStringLiteral("starting_dose_unit")), want_unit);
    }

    void injectable_ensure_adds_later_columns() {
        Connection conn;
        // Replaces both injectables tables with the old state, one without its later columns and
        // the other absent altogether.
        build_old_injectables(conn);
        {
            Transaction tx(conn);
            _ensure_injectable_components_schema(conn);
            tx.commit();
        }
        // A failed QCOMPARE inside the helper returns from the helper and not from the test, so
        // the call stands last, where nothing more would run on a failed state.
        check_healed_injectables(conn);
    }

    // Start-up on a file whose injectables table predates its later columns.
    void old_injectables_table_heals_at_start() {
        Connection conn;
        build_old_injectables(conn);
        // Collects the message so that a failed start is reported with its text by QVERIFY2 below,
        // instead of ending in an uncaught exception.
        QString error;
        try {
            initialize_database();
        } catch (const StoreError& e) {
            error = e.message();
        }
        QVERIFY2(error.isEmpty(), qPrintable(error));
        check_healed_injectables(conn);
    }

private:
    // Stands in a plain private section, since Qt Test would run it as a test if it were a slot.
    // The components table is dropped first because it refers to the medications, and it is not
    // created again: the step must do that. The stored row shows that existing data survives the
    // added columns.
    static void build_old_injectables(Connection& conn) {
        exec_all(conn,
                 {QStringLiteral("DROP TABLE injectable_components"),
                  QStringLiteral("DROP TABLE injectable_medications"),
                  QStringLiteral("CREATE TABLE injectable_medications (id INTEGER PRIMARY KEY AUTOINCREMENT, "
                                 "name TEXT NOT NULL UNIQUE, category TEXT, vial_size TEXT, concentration TEXT, "
                                 "dose TEXT, dose_units TEXT, route TEXT, frequency TEXT, injection_site TEXT, "
                                 "quantity REAL DEFAULT 0, reorder_at REAL DEFAULT 0, supplier TEXT, lot_number "
                                 "TEXT, expiration_date TEXT, notes TEXT, created_at TEXT DEFAULT "
                                 "CURRENT_TIMESTAMP)"),
                  QStringLiteral("INSERT INTO injectable_medications (name, quantity) VALUES ('Glutathione', 3)")});
    }
    static void check_healed_injectables(Connection& conn) {
        // The one row was stored before the later columns existed, so the values checked here are
        // those given to old rows when a column is added.
        const Record row = conn.select_one(QStringLiteral("SELECT * FROM injectable_medications"));
        QCOMPARE(row.value(QStringLiteral("supply_type")).toString(), QStringLiteral("ready_liquid"));
        QCOMPARE(row.value(QStringLiteral("active_ingredient_count")).toString(), QStringLiteral("single"));
        QCOMPARE(row.value(QStringLiteral("reconstitution_required")).toInt(), 0);
        QCOMPARE(row.value(QStringLiteral("is_archived")).toInt(), 0);
        QCOMPARE(row.value(QStringLiteral("quantity")).toDouble(), 3.0);
        // These two columns have no default and read as NULL in the old row, so a comparison of
        // values could not tell an added column from a missing one.
        QVERIFY(row.contains(QStringLiteral("archived_date")) && row.contains(QStringLiteral("benefit_tag")));
        QVERIFY(table_exists(conn, QStringLiteral("injectable_components")));
    }

private Q_SLOTS:

    // The ensure steps work inside the caller's transaction and commit nothing themselves.
    void ensure_steps_leave_the_commit_to_the_caller_data() {
        // The number is an index into the steps array of the test below, so the rows and that
        // array must be kept in the same order.
        QTest::addColumn<int>("step");
        QTest::newRow("room temperature") << 0;
        QTest::newRow("titration") << 1;
        QTest::newRow("injectables") << 2;
        QTest::newRow("metrics") << 3;
        QTest::newRow("watchlist") << 4;
    }
    void ensure_steps_leave_the_commit_to_the_caller() {
        QFETCH(int, step);
        // Held as std::function so that one test body can run any of the five steps, chosen by
        // index.
        const std::function<void(Connection&)> steps[] = {_ensure_room_temp_schema, _ensure_schedule_titration_schema,
                                                          _ensure_injectable_components_schema, _ensure_metrics_schema,
                                                          _ensure_watchlist_schema};
        // On the oldest file each of the five steps has something to add or rebuild. On a current
        // file a step would change nothing, and the last check, which expects a difference, would
        // fail.
        build_oldest_file();
        const QStringList before = dump();
        Connection conn;
        {
            // No commit follows, so the block ends with a rollback. SQLite rolls back table
            // definitions as well as rows, so the dump must equal the one taken before; a step
            // that committed by itself would leave its changes behind.
            Transaction tx(conn);
            steps[step](conn);
        }
        QCOMPARE(dump(), before);
        {
            Transaction tx(conn);
            // The same step again after the rollback, now committed. It has to do its full work a
            // second time, so it may not remember having run before.
            steps[step](conn);
            tx.commit();
        }
        // Shows that the step really changes this file; otherwise the equal dumps above would
        // prove nothing about the transaction.
        QVERIFY(dump() != before);
    }
};

// Supplies main with a QCoreApplication, so the tests need no display. The .moc file is included
// after it because the class with Q_OBJECT is declared in a .cpp file, and its generated code must
// be compiled where the class is known.
QTEST_GUILESS_MAIN(TestSchema)
#include "test_schema.moc"
