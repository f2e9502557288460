#pragma once

#include "database/connection.h"

#include <QStringList>

#include <optional>

// Tables, the start-up migration and the ensure steps that operations repeat
// before they work, so a file written by any earlier version heals itself.
namespace db {

struct DefaultPeptide {
    QString name;
    QString category;
};
struct DefaultSupply {
    QString name;
    QString unit;
    double quantity;
    double reorder_at;
};

extern const QList<DefaultPeptide> DEFAULT_PEPTIDES;
extern const QList<DefaultSupply> DEFAULT_SUPPLIES;

// Every table the program keeps, in creation order.
extern const QStringList ALL_TABLES;

// The file shape this version writes, kept in the file's user_version: a file
// stamped higher was written by a newer Tressvane (files of versions before
// the stamp read 0).
constexpr int SCHEMA_USER_VERSION = 1;

// Creates a new file or brings an older one up to the current schema.
void initialize_database();
// The same for another file than the program's own (a restore brings its copy
// of a backup up to date this way before it replaces anything).
void initialize_database_at(const QString& path);

// The indexes the program makes on its tables (an index SQLite makes for a
// UNIQUE or PRIMARY KEY constraint is not listed: it is part of its table).
extern const QStringList OWN_INDEXES;

// Default peptides and supplies, then the three reclassifications; commits.
void seed_defaults(Connection& conn);

// Ensure steps: no commit of their own.
void _ensure_room_temp_schema(Connection& conn);
void _ensure_schedule_titration_schema(Connection& conn);
void _ensure_injectable_components_schema(Connection& conn);
void _ensure_metrics_schema(Connection& conn);
void _ensure_watchlist_schema(Connection& conn);
void _ensure_app_settings_schema(Connection& conn);
// The skip and pause records adherence counts with.
void _ensure_adherence_schema(Connection& conn);

// The person named "Miravel", else the lowest id, else no value: whom the
// migrations and a metric that names nobody fall back to.
std::optional<qint64> _default_person_id(Connection& conn);

} // namespace db
