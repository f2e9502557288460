#pragma once

// What the start-up steps (schema.cpp) and the ensure steps that later
// versions added (schema_steps.cpp) share: the table texts and column lists
// both use, and adding columns to a table that lacks them.

#include "database/connection.h"
#include "database/record.h"

#include <QSet>
#include <QString>
#include <QStringList>

namespace db::schema_detail {

inline const char* const CREATE_APP_SETTINGS = R"(CREATE TABLE IF NOT EXISTS app_settings (
    key TEXT PRIMARY KEY,
    value TEXT,
    updated_at TEXT DEFAULT CURRENT_TIMESTAMP))";

inline QString sql(const char* text) {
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

inline const ColumnDef PEPTIDE_STORAGE_COLUMNS[] = {
    {"peptides", "inventory_type", "TEXT DEFAULT 'Peptide'"},
    {"peptides", "requires_reconstitution", "INTEGER DEFAULT 1"},
    {"peptides", "default_storage_location", "TEXT DEFAULT 'Freezer'"},
    {"freezer_vials", "requires_reconstitution", "INTEGER DEFAULT 1"},
    {"freezer_vials", "storage_location", "TEXT DEFAULT 'Freezer'"},
};

inline const ColumnDef SUPPLY_STORAGE_COLUMNS[] = {
    {"supplies", "category", "TEXT DEFAULT 'Supply'"},
    {"supplies", "storage", "TEXT DEFAULT 'Room Temperature'"},
    {"supplies", "supplier", "TEXT"},
    {"supplies", "expiration_date", "TEXT"},
};

} // namespace db::schema_detail
