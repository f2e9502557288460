#include "database/schema.h"

#include <QSet>

namespace db {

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

const QList<DefaultSupply> DEFAULT_SUPPLIES = {
    {QStringLiteral("Alcohol Pads"), QStringLiteral("each"), 0, 20},
    {QStringLiteral("Insulin Syringes"), QStringLiteral("each"), 0, 20},
};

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

const char* const CREATE_APP_SETTINGS = R"(CREATE TABLE IF NOT EXISTS app_settings (
    key TEXT PRIMARY KEY,
    value TEXT,
    updated_at TEXT DEFAULT CURRENT_TIMESTAMP))";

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

const char* const CREATE_SUPPLY_COMPLETION_LOGS = R"(CREATE TABLE IF NOT EXISTS supply_completion_logs (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    supply_id INTEGER,
    supply_name TEXT,
    completed_date TEXT,
    bottles_remaining INTEGER DEFAULT 0,
    notes TEXT,
    created_at TEXT DEFAULT CURRENT_TIMESTAMP))";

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

const char* const METRICS_COLUMNS = R"(
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    person_id INTEGER NOT NULL REFERENCES people(id) ON DELETE CASCADE,
    entry_date TEXT NOT NULL,
    weight REAL NOT NULL,
    body_fat REAL,
    notes TEXT,
    created_at TEXT DEFAULT CURRENT_TIMESTAMP,
    UNIQUE(person_id, entry_date))";

const char* const CREATE_METRIC_SETTINGS = R"(CREATE TABLE IF NOT EXISTS metric_settings (
    key TEXT PRIMARY KEY,
    value TEXT,
    updated_at TEXT DEFAULT CURRENT_TIMESTAMP))";

const char* const CREATE_INJECTABLE_MEDICATIONS = R"(CREATE TABLE IF NOT EXISTS injectable_medications (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    name TEXT NOT NULL UNIQUE,
    category TEXT,
    supply_type TEXT DEFAULT 'ready_liquid',
    active_ingredient_count TEXT DEFAULT 'single',
    reconstitution_required INTEGER DEFAULT 0,
    vial_size TEXT,
    concentration TEXT,
    dose TEXT,
    dose_units TEXT,
    route TEXT,
    frequency TEXT,
    injection_site TEXT,
    quantity REAL DEFAULT 0,
    reorder_at REAL DEFAULT 0,
    supplier TEXT,
    lot_number TEXT,
    expiration_date TEXT,
    notes TEXT,
    is_archived INTEGER DEFAULT 0,
    archived_date TEXT,
    benefit_tag TEXT,
    created_at TEXT DEFAULT CURRENT_TIMESTAMP))";

const char* const CREATE_INJECTABLE_COMPONENTS = R"(CREATE TABLE IF NOT EXISTS injectable_components (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    injectable_id INTEGER NOT NULL REFERENCES injectable_medications(id) ON DELETE CASCADE,
    component_name TEXT NOT NULL,
    amount REAL NOT NULL DEFAULT 0,
    unit TEXT NOT NULL DEFAULT 'mg',
    basis TEXT NOT NULL DEFAULT 'per_ml',
    display_order INTEGER DEFAULT 0,
    notes TEXT,
    created_at TEXT DEFAULT CURRENT_TIMESTAMP))";

const char* const CREATE_WATCHLIST = R"(CREATE TABLE IF NOT EXISTS watchlist (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    peptide_name TEXT NOT NULL,
    note TEXT,
    created_at TEXT DEFAULT CURRENT_TIMESTAMP))";

QString sql(const char* text) {
    return QString::fromUtf8(text);
}

struct ColumnDef {
    const char* table;
    const char* column;
    const char* definition;
};

template <typename Columns> void add_columns(Connection& conn, const Columns& columns) {
    // One catalogue read for all the tables named, rather than one per column:
    // these steps run before many reads, not only at start-up.
    QStringList tables;
    for (const ColumnDef& c : columns) {
        if (!tables.contains(QString::fromLatin1(c.table)))
            tables.append(QString::fromLatin1(c.table));
    }
    QStringList marks;
    Binds binds;
    for (const QString& table : tables) {
        marks.append(QStringLiteral("?"));
        binds.append(table);
    }
    QSet<QString> known;
    const Records present = conn.select(
        QStringLiteral("SELECT m.name || '.' || c.name AS qualified FROM sqlite_master m, pragma_table_info(m.name) c "
                       "WHERE m.type = 'table' AND m.name IN (%1)")
            .arg(marks.join(QStringLiteral(", "))),
        binds);
    for (const Record& row : present)
        known.insert(row.value(QStringLiteral("qualified")).toString());
    for (const ColumnDef& c : columns) {
        const QString table = QString::fromLatin1(c.table);
        const QString column = QString::fromLatin1(c.column);
        if (known.contains(table + QLatin1Char('.') + column))
            continue;
        conn.exec(
            QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3").arg(table, column, QString::fromLatin1(c.definition)));
        known.insert(table + QLatin1Char('.') + column);
    }
}

const ColumnDef PEPTIDE_STORAGE_COLUMNS[] = {
    {"peptides", "inventory_type", "TEXT DEFAULT 'Peptide'"},
    {"peptides", "requires_reconstitution", "INTEGER DEFAULT 1"},
    {"peptides", "default_storage_location", "TEXT DEFAULT 'Freezer'"},
    {"freezer_vials", "requires_reconstitution", "INTEGER DEFAULT 1"},
    {"freezer_vials", "storage_location", "TEXT DEFAULT 'Freezer'"},
};

const ColumnDef SUPPLY_STORAGE_COLUMNS[] = {
    {"supplies", "category", "TEXT DEFAULT 'Supply'"},
    {"supplies", "storage", "TEXT DEFAULT 'Room Temperature'"},
    {"supplies", "supplier", "TEXT"},
    {"supplies", "expiration_date", "TEXT"},
};

void create_metrics_table(Connection& conn, const QString& name) {
    conn.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (%2)").arg(name, sql(METRICS_COLUMNS)));
}

// True when an old single-profile metrics table must be rebuilt.
bool metrics_needs_rebuild(Connection& conn) {
    if (!column_exists(conn, QStringLiteral("metrics"), QStringLiteral("person_id")))
        return true;
    const Records indexes =
        conn.select(QStringLiteral("SELECT name, \"unique\" AS is_unique FROM pragma_index_list('metrics')"));
    for (const Record& index : indexes) {
        if (index.value(QStringLiteral("is_unique")).toInt() != 1)
            continue;
        const Records cols = conn.select(QStringLiteral("SELECT name FROM pragma_index_info(?) ORDER BY seqno"),
                                         {index.value(QStringLiteral("name"))});
        if (cols.size() == 1 && cols.first().value(QStringLiteral("name")).toString() == QStringLiteral("entry_date"))
            return true;
    }
    return false;
}

void rebuild_metrics(Connection& conn, const std::optional<qint64>& person) {
    conn.exec(QStringLiteral("DROP TABLE IF EXISTS metrics_new"));
    create_metrics_table(conn, QStringLiteral("metrics_new"));
    // An old file may predate some columns; those copy as empty.
    auto old_column = [&](const QString& column) {
        return column_exists(conn, QStringLiteral("metrics"), column) ? column : QStringLiteral("NULL");
    };
    // A table that already names a profile per entry keeps it where that profile
    // still exists: one person's weights must not turn up on another's chart.
    const QString owner =
        column_exists(conn, QStringLiteral("metrics"), QStringLiteral("person_id"))
            ? QStringLiteral("COALESCE((SELECT p.id FROM people p WHERE p.id = metrics.person_id), ?)")
            : QStringLiteral("?");
    // Only the first entry of a date (in id order) survives: one entry per person per date.
    conn.exec(QStringLiteral("INSERT OR IGNORE INTO metrics_new (id, person_id, entry_date, weight, body_fat, notes, "
                             "created_at) SELECT id, %4, entry_date, weight, %1, %2, %3 FROM metrics ORDER BY id")
                  .arg(old_column(QStringLiteral("body_fat")), old_column(QStringLiteral("notes")),
                       old_column(QStringLiteral("created_at")), owner),
              {id_or_null(person)});
    conn.exec(QStringLiteral("DROP TABLE metrics"));
    conn.exec(QStringLiteral("ALTER TABLE metrics_new RENAME TO metrics"));
}

void repoint_schedules(Connection& conn) {
    const Records stale = conn.select(
        QStringLiteral("SELECT s.id, s.peptide_id FROM schedules s LEFT JOIN fridge_vials f ON f.id = s.fridge_vial_id "
                       "WHERE s.fridge_vial_id IS NULL OR (f.id IS NOT NULL AND f.is_archived = 1)"));
    for (const Record& schedule : stale) {
        const QVariant vial = conn.scalar(QStringLiteral("SELECT id FROM fridge_vials WHERE peptide_id = ? AND "
                                                         "COALESCE(is_archived, 0) = 0 "
                                                         "ORDER BY mixed_date DESC, id DESC LIMIT 1"),
                                          {schedule.value(QStringLiteral("peptide_id"))});
        if (vial.isValid())
            conn.exec(QStringLiteral("UPDATE schedules SET fridge_vial_id = ? WHERE id = ?"),
                      {vial, schedule.value(QStringLiteral("id"))});
    }
}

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
    conn.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_dose_logs_person_search ON dose_logs(person_id, "
                             "dose_date, peptide_id, fridge_vial_id, room_temp_item_id, injection_site_used, notes)"));
}

// A skipped day (or slot) of a schedule, so adherence can tell a skip from a
// miss; days from before this table have no records and count as missed. The
// schedule is not a foreign key: like its dose logs, a deleted schedule's skips
// stay (they belong to the person's record); the person's go with the person.
const char* const CREATE_DOSE_SKIPS = R"(CREATE TABLE IF NOT EXISTS dose_skips (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    schedule_id INTEGER NOT NULL,
    person_id INTEGER REFERENCES people(id) ON DELETE CASCADE,
    skip_date TEXT NOT NULL,
    dose_time TEXT,
    created_at TEXT DEFAULT CURRENT_TIMESTAMP))";

// A period a schedule was paused, from the day it was paused up to (not
// including) the day it was resumed; open while it is paused. Adherence leaves
// these days out. Pauses from before this table are not known.
const char* const CREATE_SCHEDULE_PAUSES = R"(CREATE TABLE IF NOT EXISTS schedule_pauses (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    schedule_id INTEGER NOT NULL REFERENCES schedules(id) ON DELETE CASCADE,
    paused_on TEXT NOT NULL,
    resumed_on TEXT,
    created_at TEXT DEFAULT CURRENT_TIMESTAMP))";

} // namespace

void _ensure_adherence_schema(Connection& conn) {
    conn.schema_once(QStringLiteral("adherence tables"), [&] {
        conn.exec(sql(CREATE_DOSE_SKIPS));
        conn.exec(sql(CREATE_SCHEDULE_PAUSES));
    });
}

// The ensure steps below run before reads on every screen. Each checks with
// reads first and writes only when something needs changing, so a read never
// waits for another program's write lock, and each skips its checks while the
// file is as it was when they last found nothing to do.

void _ensure_app_settings_schema(Connection& conn) {
    conn.schema_once(QStringLiteral("app settings table"), [&] { conn.exec(sql(CREATE_APP_SETTINGS)); });
}

void _ensure_watchlist_schema(Connection& conn) {
    conn.schema_once(QStringLiteral("watchlist table"), [&] { conn.exec(sql(CREATE_WATCHLIST)); });
}

namespace {

void add_room_temp_columns(Connection& conn) {
    add_columns(conn, std::initializer_list<ColumnDef>{
                          PEPTIDE_STORAGE_COLUMNS[0],
                          PEPTIDE_STORAGE_COLUMNS[1],
                          PEPTIDE_STORAGE_COLUMNS[2],
                          PEPTIDE_STORAGE_COLUMNS[3],
                          PEPTIDE_STORAGE_COLUMNS[4],
                          SUPPLY_STORAGE_COLUMNS[0],
                          SUPPLY_STORAGE_COLUMNS[1],
                          SUPPLY_STORAGE_COLUMNS[2],
                          SUPPLY_STORAGE_COLUMNS[3],
                          {"supplies", "original_strength_mg", "REAL DEFAULT 0"},
                          {"supplies", "remaining_mg", "REAL DEFAULT 0"},
                          {"supplies", "injectable_id", "INTEGER"},
                          {"schedules", "room_temp_item_id", "INTEGER"},
                          {"dose_logs", "room_temp_item_id", "INTEGER"},
                      });
}

void link_room_temp_injectables(Connection& conn) {
    if (!table_exists(conn, QStringLiteral("injectable_medications")))
        return;
    // Link stock rows to the first active injectable of the same name, ignoring
    // letter case; archived room-temperature rows keep whatever they had. Names are
    // compared here rather than with SQL's lower(), which folds ASCII letters only.
    // A file whose injectable table predates the archive flag counts every
    // injectable as active; its ensure step adds the flag later. With no
    // injectable at all there is nothing to link to, which costs less to ask
    // than where the archive flag stands.
    Records injectables;
    if (conn.scalar(QStringLiteral("SELECT 1 FROM injectable_medications LIMIT 1")).isValid()) {
        const bool has_archive_flag =
            column_exists(conn, QStringLiteral("injectable_medications"), QStringLiteral("is_archived"));
        injectables =
            conn.select(has_archive_flag ? QStringLiteral("SELECT id, name FROM injectable_medications "
                                                          "WHERE COALESCE(is_archived, 0) = 0 ORDER BY id")
                                         : QStringLiteral("SELECT id, name FROM injectable_medications ORDER BY id"));
    }
    QMap<QString, QVariant> injectable_by_name;
    for (const Record& m : injectables) {
        const QString key = m.value(QStringLiteral("name")).toString().toCaseFolded();
        if (!injectable_by_name.contains(key))
            injectable_by_name.insert(key, m.value(QStringLiteral("id")));
    }
    if (!injectable_by_name.isEmpty()) {
        const Records unlinked = conn.select(QStringLiteral("SELECT id, name FROM supplies WHERE injectable_id IS NULL "
                                                            "AND COALESCE(category, '') != 'archived_injectable'"));
        for (const Record& row : unlinked) {
            const QVariant injectable =
                injectable_by_name.value(row.value(QStringLiteral("name")).toString().toCaseFolded());
            if (injectable.isValid())
                conn.exec(QStringLiteral("UPDATE supplies SET injectable_id = ?, category = 'injectable' WHERE id = ?"),
                          {injectable, row.value(QStringLiteral("id"))});
        }
    }
    const QString miscategorised =
        QStringLiteral("injectable_id IS NOT NULL "
                       "AND COALESCE(category, '') NOT IN ('injectable', 'archived_injectable')");
    if (conn.scalar(QStringLiteral("SELECT 1 FROM supplies WHERE %1 LIMIT 1").arg(miscategorised)).isValid())
        conn.exec(QStringLiteral("UPDATE supplies SET category = 'injectable' WHERE %1").arg(miscategorised));
}

} // namespace

void _ensure_room_temp_schema(Connection& conn) {
    conn.schema_once(QStringLiteral("room temperature columns"), [&] { add_room_temp_columns(conn); });
    conn.data_once(QStringLiteral("room temperature links"), [&] { link_room_temp_injectables(conn); });
}

void _ensure_schedule_titration_schema(Connection& conn) {
    try {
        _ensure_room_temp_schema(conn);
    } catch (const StoreError&) {
        // The titration columns do not depend on it.
    }
    conn.schema_once(QStringLiteral("titration columns"), [&] {
        add_columns(conn, std::initializer_list<ColumnDef>{
                              {"schedules", "starting_dose_amount", "REAL"},
                              {"schedules", "starting_dose_unit", "TEXT"},
                              {"titration_steps", "week_end", "INTEGER DEFAULT 0"},
                          });
    });
    conn.data_once(QStringLiteral("starting doses"), [&] {
        if (conn.scalar(QStringLiteral("SELECT 1 FROM schedules WHERE starting_dose_amount IS NULL LIMIT 1")).isValid())
            conn.exec(QStringLiteral(
                "UPDATE schedules SET starting_dose_amount = dose_amount WHERE starting_dose_amount IS NULL"));
        const QString no_unit = QStringLiteral("starting_dose_unit IS NULL OR starting_dose_unit = ''");
        if (conn.scalar(QStringLiteral("SELECT 1 FROM schedules WHERE %1 LIMIT 1").arg(no_unit)).isValid())
            conn.exec(QStringLiteral("UPDATE schedules SET starting_dose_unit = dose_unit WHERE %1").arg(no_unit));
    });
}

void _ensure_injectable_components_schema(Connection& conn) {
    conn.schema_once(QStringLiteral("injectable tables"), [&] {
        conn.exec(sql(CREATE_INJECTABLE_MEDICATIONS));
        add_columns(conn, std::initializer_list<ColumnDef>{
                              {"injectable_medications", "supply_type", "TEXT DEFAULT 'ready_liquid'"},
                              {"injectable_medications", "active_ingredient_count", "TEXT DEFAULT 'single'"},
                              {"injectable_medications", "reconstitution_required", "INTEGER DEFAULT 0"},
                              {"injectable_medications", "is_archived", "INTEGER DEFAULT 0"},
                              {"injectable_medications", "archived_date", "TEXT"},
                              {"injectable_medications", "benefit_tag", "TEXT"},
                          });
        conn.exec(sql(CREATE_INJECTABLE_COMPONENTS));
    });
}

std::optional<qint64> _default_person_id(Connection& conn) {
    if (!table_exists(conn, QStringLiteral("people")))
        return std::nullopt;
    const QVariant id = conn.scalar(
        QStringLiteral("SELECT id FROM people ORDER BY CASE WHEN name = 'Miravel' THEN 0 ELSE 1 END, id ASC LIMIT 1"));
    return optional_id(id);
}

void _ensure_metrics_schema(Connection& conn) {
    if (table_exists(conn, QStringLiteral("metrics")) && metrics_needs_rebuild(conn)) {
        const std::optional<qint64> person = _default_person_id(conn);
        const bool has_rows = conn.scalar(QStringLiteral("SELECT 1 FROM metrics LIMIT 1")).isValid();
        // Old entries wait for a profile to belong to rather than being dropped.
        if (person || !has_rows)
            rebuild_metrics(conn, person);
    } else if (!table_exists(conn, QStringLiteral("metrics"))) {
        create_metrics_table(conn, QStringLiteral("metrics"));
    }
    // Metric reads run this step: each write below is asked for only when it
    // changes something, as an ignored INSERT would still take the write lock.
    if (!table_exists(conn, QStringLiteral("metric_settings")))
        conn.exec(sql(CREATE_METRIC_SETTINGS));

    const QVariant shared = conn.scalar(QStringLiteral("SELECT value FROM metric_settings WHERE key = 'goal_weight'"));
    const std::optional<qint64> person = _default_person_id(conn);
    if (shared.isValid() && person) {
        const QString own_key = QStringLiteral("goal_weight_person_%1").arg(*person);
        if (!conn.scalar(QStringLiteral("SELECT 1 FROM metric_settings WHERE key = ?"), {own_key}).isValid())
            conn.exec(QStringLiteral("INSERT OR IGNORE INTO metric_settings (key, value) VALUES (?, ?)"),
                      {own_key, shared});
    }
}

void seed_defaults(Connection& conn) {
    Transaction tx(conn);
    // Not INSERT OR IGNORE: an ignored insert still advances the AUTOINCREMENT
    // counter, so every start would skip seventeen ids.
    for (const DefaultPeptide& p : DEFAULT_PEPTIDES)
        conn.exec(QStringLiteral("INSERT INTO peptides (name, category) SELECT ?, ? "
                                 "WHERE NOT EXISTS (SELECT 1 FROM peptides WHERE name = ?)"),
                  {p.name, p.category, p.name});
    for (const DefaultSupply& s : DEFAULT_SUPPLIES)
        conn.exec(QStringLiteral("INSERT INTO supplies (name, unit, quantity, reorder_at) SELECT ?, ?, ?, ? "
                                 "WHERE NOT EXISTS (SELECT 1 FROM supplies WHERE name = ?)"),
                  {s.name, s.unit, s.quantity, s.reorder_at, s.name});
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
        conn.exec(QStringLiteral("INSERT OR IGNORE INTO change_counts (table_name) VALUES (?)"), {table});
        for (const QString& event : CHANGE_COUNT_EVENTS) {
            conn.exec(QStringLiteral("DROP TRIGGER IF EXISTS %1").arg(change_count_trigger_name(table, event)));
            conn.exec(change_count_trigger_sql(table, event));
        }
    }
}

// Counting triggers left without their table (another program dropped it)
// would fail every write to the tables they count, the start-up steps' own
// among them: they go first, and ensure_change_counts makes all anew.
void drop_orphaned_change_count_triggers(Connection& conn) {
    if (table_exists(conn, QStringLiteral("change_counts")))
        return;
    for (const QString& table : COUNTED_TABLES) {
        for (const QString& event : CHANGE_COUNT_EVENTS)
            conn.exec(QStringLiteral("DROP TRIGGER IF EXISTS %1").arg(change_count_trigger_name(table, event)));
    }
}

} // namespace

void initialize_database_at(const QString& path) {
    // The program's own file through the thread's kept connection; any other
    // through a connection of its own.
    const bool own_file = path == db_file();
    auto open = [&] { return own_file ? Connection() : Connection(path); };
    // Each group works on its own connection and commits at its end.
    auto step = [&](auto&& body) {
        Connection conn = open();
        Transaction tx(conn);
        body(conn);
        tx.commit();
    };
    step([](Connection& conn) {
        drop_orphaned_change_count_triggers(conn);
        for (const char* create : {CREATE_PEOPLE, CREATE_APP_SETTINGS, CREATE_PEPTIDES, CREATE_FREEZER_VIALS,
                                   CREATE_FRIDGE_VIALS, CREATE_DOSE_LOGS, CREATE_SUPPLY_COMPLETION_LOGS,
                                   CREATE_SCHEDULES, CREATE_TITRATION_STEPS, CREATE_SUPPLIES, CREATE_CALC_LOGS})
            conn.exec(sql(create));
    });
    step([](Connection& conn) {
        add_columns(conn, PEPTIDE_STORAGE_COLUMNS);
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
    step([](Connection& conn) { _ensure_room_temp_schema(conn); });
    step([](Connection& conn) { _ensure_schedule_titration_schema(conn); });
    step([](Connection& conn) { _ensure_injectable_components_schema(conn); });
    step([](Connection& conn) { _ensure_watchlist_schema(conn); });
    step([](Connection& conn) { ensure_dose_log_indexes(conn); });
    step([](Connection& conn) { _ensure_adherence_schema(conn); });
    step([](Connection& conn) {
        ensure_change_counts(conn);
        if (conn.scalar(QStringLiteral("PRAGMA user_version")).toLongLong() < SCHEMA_USER_VERSION)
            conn.exec(QStringLiteral("PRAGMA user_version = %1").arg(SCHEMA_USER_VERSION));
    });
}

} // namespace db
