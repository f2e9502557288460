#include "database/schema.h"

#include "database/schema_internal.h"

#include <optional>

// The ensure steps that later versions added: metrics, injectables, the
// watchlist, adherence, the room-temperature stock and titration.
namespace db {

using namespace schema_detail;

namespace {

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

} // namespace db
