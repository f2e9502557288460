/*
 * Brings a SQLite file to the current schema by running small steps in a fixed order, each of
 * which looks at what the file already holds, so a new file and an old one take the same path.
 * Tables are created in their first form, missing columns are added, vials and schedules are
 * tidied, defaults are seeded, and then the ensure steps, indexes and change counts follow. Later
 * steps read columns that earlier ones add, so the order matters. Steps commit one by one: a
 * failure part way leaves the finished ones in the file, and the next run goes through them all
 * again.
 */
#include "database/schema.h"

#include "database/schema_internal.h"

#include <QSet>

namespace db {

using namespace schema_detail;

// Rows are matched by exact name when seeding, so an entry renamed here is inserted as a new
// peptide beside the old row. B12 and Lipo-C get their inventory type and storage from the updates
// at the end of seed_defaults, which look for these names in lower case.
const QList<DefaultPeptide> DEFAULT_PEPTIDES = {
    {QStringLiteral("Tirzepatide"), QStringLiteral("Fat Loss / GLP")},
    {QStringLiteral("Cagrilintide"), QStringLiteral("Fat Loss / Appetite")},
    {QStringLiteral("GLOW"), QStringLiteral("Skin / Hair / Repair")},
    {QStringLiteral("Lipo-C"), QStringLiteral("Energy / Wellness")},
    {QStringLiteral("NAD+"), QStringLiteral("Energy / Mitochondria")},
    {QStringLiteral("Oxytocin"), QStringLiteral("Mood / Sleep")},
    {QStringLiteral("KPV"), QStringLiteral("Inflammation")},
    {QStringLiteral("AOD9604"), QStringLiteral("Fat Loss")},
    {QStringLiteral("Selank"), QStringLiteral("Calm / Cognitive")},
    {QStringLiteral("Semax"), QStringLiteral("Cognitive")},
    {QStringLiteral("BPC-157"), QStringLiteral("Repair")},
    {QStringLiteral("GHK-Cu"), QStringLiteral("Skin / Hair")},
    {QStringLiteral("PT-141"), QStringLiteral("Libido")},
    {QStringLiteral("DSIP"), QStringLiteral("Sleep")},
    {QStringLiteral("B12"), QStringLiteral("Energy / Wellness")},
    {QStringLiteral("MOTS-c"), QStringLiteral("Mitochondria")},
    {QStringLiteral("SS-31"), QStringLiteral("Mitochondria")},
};

// The numbers are quantity and reorder_at: a new file starts with none in stock and a reorder
// level of 20. A supply that already exists by name keeps its own figures.
const QList<DefaultSupply> DEFAULT_SUPPLIES = {
    {QStringLiteral("Alcohol Pads"), QStringLiteral("each"), 0, 20},
    {QStringLiteral("Insulin Syringes"), QStringLiteral("each"), 0, 20},
};

// A referenced table stands before the tables that refer to it, for example people before
// dose_logs and schedules before titration_steps. The bookkeeping table change_counts is not in
// the list.
const QStringList ALL_TABLES = {
    QStringLiteral("people"),
    QStringLiteral("app_settings"),
    QStringLiteral("peptides"),
    QStringLiteral("freezer_vials"),
    QStringLiteral("fridge_vials"),
    QStringLiteral("dose_logs"),
    QStringLiteral("supply_completion_logs"),
    QStringLiteral("schedules"),
    QStringLiteral("titration_steps"),
    QStringLiteral("supplies"),
    QStringLiteral("calc_logs"),
    QStringLiteral("metrics"),
    QStringLiteral("metric_settings"),
    QStringLiteral("injectable_medications"),
    QStringLiteral("injectable_components"),
    QStringLiteral("watchlist"),
    QStringLiteral("dose_skips"),
    QStringLiteral("schedule_pauses"),
};

namespace {

// First definitions: the columns a table is created with. Later columns are
// added by the migration, at the end of the table, in the order they came.
const char* const CREATE_PEOPLE = R"(CREATE TABLE IF NOT EXISTS people (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    name TEXT NOT NULL UNIQUE,
    created_at TEXT DEFAULT CURRENT_TIMESTAMP))";

// The inventory type, reconstitution flag and default storage location are not here: they come
// from PEPTIDE_STORAGE_COLUMNS. IF NOT EXISTS leaves an existing table untouched, so a column
// written only into this text would never reach an older file.
const char* const CREATE_PEPTIDES = R"(CREATE TABLE IF NOT EXISTS peptides (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    name TEXT NOT NULL UNIQUE,
    category TEXT,
    notes TEXT,
    created_at TEXT DEFAULT CURRENT_TIMESTAMP))";

const char* const CREATE_FREEZER_VIALS = R"(CREATE TABLE IF NOT EXISTS freezer_vials (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    peptide_id INTEGER NOT NULL REFERENCES peptides(id) ON DELETE CASCADE,
    strength_mg REAL NOT NULL DEFAULT 0,
    supplier TEXT,
    lot_number TEXT,
    expiration_date TEXT,
    quantity INTEGER DEFAULT 1,
    notes TEXT,
    created_at TEXT DEFAULT CURRENT_TIMESTAMP))";

// is_archived may be null despite its default, which is why the queries below wrap it in COALESCE.
const char* const CREATE_FRIDGE_VIALS = R"(CREATE TABLE IF NOT EXISTS fridge_vials (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    peptide_id INTEGER NOT NULL REFERENCES peptides(id) ON DELETE CASCADE,
    label TEXT,
    original_strength_mg REAL NOT NULL DEFAULT 0,
    remaining_mg REAL NOT NULL DEFAULT 0,
    bac_ml REAL DEFAULT 0,
    acetic_ml REAL DEFAULT 0,
    quantity INTEGER DEFAULT 1,
    mixed_date TEXT,
    discard_date TEXT,
    supplier TEXT,
    lot_number TEXT,
    notes TEXT,
    is_archived INTEGER DEFAULT 0,
    archived_date TEXT,
    created_at TEXT DEFAULT CURRENT_TIMESTAMP))";

// Deleting a vial keeps its logs and only clears the link, while deleting the person or peptide
// takes the logs along. schedule_id is added later as a plain integer without a reference, so logs
// also outlive their schedule.
const char* const CREATE_DOSE_LOGS = R"(CREATE TABLE IF NOT EXISTS dose_logs (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    person_id INTEGER NOT NULL REFERENCES people(id) ON DELETE CASCADE,
    fridge_vial_id INTEGER REFERENCES fridge_vials(id) ON DELETE SET NULL,
    peptide_id INTEGER NOT NULL REFERENCES peptides(id) ON DELETE CASCADE,
    dose_amount REAL NOT NULL DEFAULT 0,
    dose_unit TEXT NOT NULL DEFAULT 'mcg',
    units_drawn REAL DEFAULT 0,
    dose_date TEXT NOT NULL,
    notes TEXT,
    created_at TEXT DEFAULT CURRENT_TIMESTAMP))";

// supply_id is no foreign key and the name is stored beside it, so a row still says what was used
// up after the supply is gone.
const char* const CREATE_SUPPLY_COMPLETION_LOGS = R"(CREATE TABLE IF NOT EXISTS supply_completion_logs (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    supply_id INTEGER,
    supply_name TEXT,
    completed_date TEXT,
    bottles_remaining INTEGER DEFAULT 0,
    notes TEXT,
    created_at TEXT DEFAULT CURRENT_TIMESTAMP))";

// A deleted vial leaves fridge_vial_id null, and repoint_schedules looks for a replacement at the
// next start.
const char* const CREATE_SCHEDULES = R"(CREATE TABLE IF NOT EXISTS schedules (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    person_id INTEGER NOT NULL REFERENCES people(id) ON DELETE CASCADE,
    peptide_id INTEGER NOT NULL REFERENCES peptides(id) ON DELETE CASCADE,
    fridge_vial_id INTEGER REFERENCES fridge_vials(id) ON DELETE SET NULL,
    dose_amount REAL DEFAULT 0,
    dose_unit TEXT DEFAULT 'mcg',
    frequency_days INTEGER DEFAULT 7,
    next_dose_date TEXT,
    dose_time TEXT,
    cycle_on_weeks INTEGER DEFAULT 0,
    washout_weeks INTEGER DEFAULT 0,
    cycle_start_date TEXT,
    is_active INTEGER DEFAULT 1,
    notes TEXT,
    created_at TEXT DEFAULT CURRENT_TIMESTAMP))";

const char* const CREATE_TITRATION_STEPS = R"(CREATE TABLE IF NOT EXISTS titration_steps (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    schedule_id INTEGER NOT NULL REFERENCES schedules(id) ON DELETE CASCADE,
    weeks_from_start INTEGER NOT NULL DEFAULT 0,
    dose_amount REAL NOT NULL DEFAULT 0,
    dose_unit TEXT NOT NULL DEFAULT 'mcg',
    notes TEXT))";

const char* const CREATE_SUPPLIES = R"(CREATE TABLE IF NOT EXISTS supplies (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    name TEXT NOT NULL UNIQUE,
    unit TEXT,
    quantity REAL DEFAULT 0,
    reorder_at REAL DEFAULT 0,
    notes TEXT,
    created_at TEXT DEFAULT CURRENT_TIMESTAMP))";

const char* const CREATE_CALC_LOGS = R"(CREATE TABLE IF NOT EXISTS calc_logs (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    calc_type TEXT NOT NULL,
    label TEXT,
    inputs TEXT,
    result TEXT,
    notes TEXT,
    saved_at TEXT DEFAULT CURRENT_TIMESTAMP))";

// Gives schedules without a usable vial the most recently mixed unarchived vial of the same
// peptide. It does not look at remaining_mg, so it relies on archive_empty_mixed_vials having run
// just before.
void repoint_schedules(Connection& conn) {
    // The left join keeps schedules with no vial in the result. One whose vial id matches no row
    // has a null f.id and is left alone, as is one whose vial has a null archive flag.
    const Records stale = conn.select(
        QStringLiteral("SELECT s.id, s.peptide_id FROM schedules s LEFT JOIN fridge_vials f ON f.id = s.fridge_vial_id "
                       "WHERE s.fridge_vial_id IS NULL OR (f.id IS NOT NULL AND f.is_archived = 1)"));
    for (const Record& schedule : stale) {
        // Null mixing dates sort last in descending order, and the higher id breaks a tie: of
        // vials 7 and 9 mixed on the same day, 9 is taken.
        const QVariant vial = conn.scalar(QStringLiteral("SELECT id FROM fridge_vials WHERE peptide_id = ? AND "
                                                         "COALESCE(is_archived, 0) = 0 "
                                                         "ORDER BY mixed_date DESC, id DESC LIMIT 1"),
                                          {schedule.value(QStringLiteral("peptide_id"))});
        // With no vial to offer, the schedule keeps what it had and is tried again at the next
        // start.
        if (vial.isValid())
            conn.exec(QStringLiteral("UPDATE schedules SET fridge_vial_id = ? WHERE id = ?"),
                      {vial, schedule.value(QStringLiteral("id"))});
    }
}

// A vial of 10 mg with 0 left is archived, but one with both amounts at their default of 0 is not:
// its strength was never entered, so it cannot count as used up. A null reconstitution flag is
// read as yes. date('now') gives the day in UTC.
void archive_empty_mixed_vials(Connection& conn) {
    conn.exec(QStringLiteral("UPDATE fridge_vials SET is_archived = 1, archived_date = date('now') "
                             "WHERE COALESCE(is_archived, 0) = 0 AND remaining_mg <= 0 AND original_strength_mg > 0 "
                             "AND peptide_id IN (SELECT id FROM peptides WHERE requires_reconstitution = 1 OR "
                             "requires_reconstitution IS NULL)"));
}

// The Home board asks, for every candidate schedule, whether a log exists on the
// day, and lists the day's logs; without these both read the whole history.
void ensure_dose_log_indexes(Connection& conn) {
    conn.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_dose_logs_dose_date ON dose_logs(dose_date)"));
    conn.exec(
        QStringLiteral("CREATE INDEX IF NOT EXISTS idx_dose_logs_schedule_date ON dose_logs(schedule_id, dose_date)"));
    // History reads one person's logs by date, a page at a time, and counts them
    // per compound; a search counts from the index alone, which holds every
    // column the search looks at. It replaces a narrower one of older files.
    conn.exec(QStringLiteral("DROP INDEX IF EXISTS idx_dose_logs_person_date"));
    // IF NOT EXISTS compares only the name, so a changed column list needs a new index name and a
    // drop of the old one, as above. The name must also be kept in step with OWN_INDEXES.
    conn.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_dose_logs_person_search ON dose_logs(person_id, "
                             "dose_date, peptide_id, fridge_vial_id, room_temp_item_id, injection_site_used, notes)"));
}

} // namespace

// Needs the columns of PEPTIDE_STORAGE_COLUMNS, which the updates write. It opens and commits its
// own transaction, so initialize_database_at calls it outside the step helper.
void seed_defaults(Connection& conn) {
    Transaction tx(conn);
    // Not INSERT OR IGNORE: an ignored insert still advances the AUTOINCREMENT
    // counter, so every start would skip seventeen ids.
    for (const DefaultPeptide& p : DEFAULT_PEPTIDES)
        conn.exec(QStringLiteral("INSERT INTO peptides (name, category) SELECT ?, ? "
                                 "WHERE NOT EXISTS (SELECT 1 FROM peptides WHERE name = ?)"),
                  {p.name, p.category, p.name});
    // The name is bound twice, once as the value to insert and once for the existence check.
    for (const DefaultSupply& s : DEFAULT_SUPPLIES)
        conn.exec(QStringLiteral("INSERT INTO supplies (name, unit, quantity, reorder_at) SELECT ?, ?, ?, ? "
                                 "WHERE NOT EXISTS (SELECT 1 FROM supplies WHERE name = ?)"),
                  {s.name, s.unit, s.quantity, s.reorder_at, s.name});
    // New peptides arrive with the column defaults 'Peptide', 1 and 'Freezer'; these updates
    // correct the ones that are not mixed from powder. They run on each call, so other values set
    // by hand for these names are overwritten.
    conn.exec(
        QStringLiteral("UPDATE peptides SET inventory_type = 'Reconstitution Supply', requires_reconstitution = 0, "
                       "default_storage_location = 'Fridge' WHERE lower(name) IN "
                       "('bac water', 'bac bacteriostatic water', 'bacteriostatic water', 'acetic acid')"));
    conn.exec(QStringLiteral("UPDATE peptides SET inventory_type = 'Injectable Vitamin', requires_reconstitution = 0, "
                             "default_storage_location = 'Fridge' WHERE lower(name) IN ('b12', 'vitamin b12')"));
    conn.exec(
        QStringLiteral("UPDATE peptides SET inventory_type = 'Injectable / Wellness', requires_reconstitution = 0, "
                       "default_storage_location = 'Room Temp' WHERE lower(name) IN ('lipo-c', 'lipo c', 'lipoc')"));
    tx.commit();
}

// Must list the same names that ensure_dose_log_indexes creates; the older index it drops stays
// out.
const QStringList OWN_INDEXES = {QStringLiteral("idx_dose_logs_dose_date"),
                                 QStringLiteral("idx_dose_logs_schedule_date"),
                                 QStringLiteral("idx_dose_logs_person_search")};

void initialize_database() {
    initialize_database_at(db_file());
}

namespace {

// The change counts rows_once relies on (connection.h), made when missing or
// not as ours: a restored file is made by these steps too, after the triggers
// its backup carried were dropped.
void ensure_change_counts(Connection& conn) {
    if (change_counts_in_place(conn))
        return;
    conn.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS change_counts (table_name TEXT PRIMARY KEY, "
                             "changes INTEGER NOT NULL DEFAULT 0)"));
    for (const QString& table : COUNTED_TABLES) {
        // An existing row is kept, so a table's count carries on from where it was instead of
        // returning to 0.
        conn.exec(QStringLiteral("INSERT OR IGNORE INTO change_counts (table_name) VALUES (?)"), {table});
        for (const QString& event : CHANGE_COUNT_EVENTS) {
            // Dropped first because a trigger of the same name but different text would otherwise
            // stay in place of ours.
            conn.exec(QStringLiteral("DROP TRIGGER IF EXISTS %1").arg(change_count_trigger_name(table, event)));
            conn.exec(change_count_trigger_sql(table, event));
        }
    }
}

// Counting triggers left without their table (another program dropped it)
// would fail every write to the tables they count, the start-up steps' own
// among them: they go first, and ensure_change_counts makes all anew.
void drop_orphaned_change_count_triggers(Connection& conn) {
    // While the table exists the triggers have somewhere to write and can stay;
    // ensure_change_counts judges them at the end.
    if (table_exists(conn, QStringLiteral("change_counts")))
        return;
    for (const QString& table : COUNTED_TABLES) {
        for (const QString& event : CHANGE_COUNT_EVENTS)
            conn.exec(QStringLiteral("DROP TRIGGER IF EXISTS %1").arg(change_count_trigger_name(table, event)));
    }
}

} // namespace

// The path is compared as text, so another spelling of the program's own path counts as a
// different file.
void initialize_database_at(const QString& path) {
    // The program's own file through the thread's kept connection; any other
    // through a connection of its own.
    const bool own_file = path == db_file();
    auto open = [&] { return own_file ? Connection() : Connection(path); };
    // Each group works on its own connection and commits at its end.
    auto step = [&](auto&& body) {
        // Declared before the transaction so that it is destroyed after it: the transaction needs
        // a live connection until it ends.
        Connection conn = open();
        Transaction tx(conn);
        body(conn);
        tx.commit();
    };
    step([](Connection& conn) {
        // Has to come before any other write in the run, since a leftover trigger would make that
        // write fail.
        drop_orphaned_change_count_triggers(conn);
        for (const char* create : {CREATE_PEOPLE, CREATE_APP_SETTINGS, CREATE_PEPTIDES, CREATE_FREEZER_VIALS,
                                   CREATE_FRIDGE_VIALS, CREATE_DOSE_LOGS, CREATE_SUPPLY_COMPLETION_LOGS,
                                   CREATE_SCHEDULES, CREATE_TITRATION_STEPS, CREATE_SUPPLIES, CREATE_CALC_LOGS})
            conn.exec(sql(create));
    });
    step([](Connection& conn) {
        // The archiving and seeding further down read and write these columns. Rows already in an
        // old file take the defaults, so its peptides count as needing reconstitution.
        add_columns(conn, PEPTIDE_STORAGE_COLUMNS);
        // Some of these are also in the CREATE texts and are skipped on a new file. Others, such
        // as schedule_id and injection_sites, exist only here, so new files get them this way too.
        add_columns(conn, std::initializer_list<ColumnDef>{
                              {"freezer_vials", "expiration_date", "TEXT"},
                              {"fridge_vials", "lot_number", "TEXT"},
                              {"fridge_vials", "quantity", "INTEGER DEFAULT 1"},
                              {"fridge_vials", "is_archived", "INTEGER DEFAULT 0"},
                              {"fridge_vials", "archived_date", "TEXT"},
                              {"schedules", "dose_time", "TEXT"},
                              {"schedules", "injection_sites", "TEXT"},
                              {"schedules", "injection_site_index", "INTEGER DEFAULT 0"},
                              {"dose_logs", "dose_time", "TEXT"},
                              {"dose_logs", "schedule_id", "INTEGER"},
                              {"dose_logs", "injection_site_used", "TEXT"},
                          });
    });
    {
        // Not a step call: the vial work commits in its own block first, then seed_defaults runs
        // its own transaction on the same connection.
        Connection conn = open();
        {
            Transaction tx(conn);
            // Emptied vials are archived first: re-pointing before it would hand a
            // schedule a vial that is archived a moment later, and only the next
            // start would move it on to a vial it can draw from.
            archive_empty_mixed_vials(conn);
            repoint_schedules(conn);
            tx.commit();
        }
        seed_defaults(conn);
    }
    step([](Connection& conn) {
        _ensure_app_settings_schema(conn);
        // A missing row reads as an empty string, so both a missing and a different value lead to
        // the upsert. Once '1' is stored nothing is written, and updated_at keeps its time.
        if (conn.scalar(QStringLiteral("SELECT value FROM app_settings WHERE key = 'peptides_migrated'")).toString() !=
            QStringLiteral("1"))
            conn.exec(QStringLiteral("INSERT INTO app_settings (key, value, updated_at) "
                                     "VALUES ('peptides_migrated', '1', CURRENT_TIMESTAMP) ON CONFLICT(key) DO "
                                     "UPDATE SET value = excluded.value, updated_at = CURRENT_TIMESTAMP"));
    });
    step([](Connection& conn) {
        add_columns(conn, std::initializer_list<ColumnDef>{
                              {"schedules", "schedule_days", "TEXT"},
                              {"schedules", "fasting_required", "INTEGER DEFAULT 0"},
                              {"titration_steps", "week_end", "INTEGER DEFAULT 0"},
                          });
    });
    step([](Connection& conn) { _ensure_metrics_schema(conn); });
    step([](Connection& conn) { add_columns(conn, SUPPLY_STORAGE_COLUMNS); });
    // The titration step calls this again but swallows a StoreError, so running it by itself lets
    // a failure stop the start-up here.
    step([](Connection& conn) { _ensure_room_temp_schema(conn); });
    // Fills empty starting doses from the current dose: a schedule at 250 mcg with none recorded
    // gets 250 and mcg.
    step([](Connection& conn) { _ensure_schedule_titration_schema(conn); });
    step([](Connection& conn) { _ensure_injectable_components_schema(conn); });
    step([](Connection& conn) { _ensure_watchlist_schema(conn); });
    // The indexes name schedule_id, injection_site_used and room_temp_item_id, so they can only be
    // made after the steps that add those columns.
    step([](Connection& conn) { ensure_dose_log_indexes(conn); });
    step([](Connection& conn) { _ensure_adherence_schema(conn); });
    step([](Connection& conn) {
        ensure_change_counts(conn);
        if (conn.scalar(QStringLiteral("PRAGMA user_version")).toLongLong() < SCHEMA_USER_VERSION)
            conn.exec(QStringLiteral("PRAGMA user_version = %1").arg(SCHEMA_USER_VERSION));
    });
}

} // namespace db
