/*
 * Keeps the list of profiles and a key-value table of application settings, and combines the two
 * to decide whether first-run setup is still due. Reads open a connection of their own, while
 * changes run inside a transaction. The settings functions ensure their table before using it.
 */
#include "database/people.h"

#include "database/schema.h"

namespace db {

Records get_people() {
    Connection conn;
    return conn.select(QStringLiteral("SELECT * FROM people ORDER BY id ASC"));
}

Record add_person(const QString& name) {
    const QString clean = name.trimmed();
    if (clean.isEmpty())
        return {};
    return write_transaction([&](Connection& conn) {
        const QString find = QStringLiteral("SELECT * FROM people WHERE name = ?");
        Record person = conn.select_one(find, {clean});
        if (!person.isEmpty())
            return person;
        conn.exec(QStringLiteral("INSERT INTO people (name) VALUES (?)"), {clean});
        // Read back rather than built by hand, so the caller gets the id and any column defaults
        // the database filled in.
        person = conn.select_one(find, {clean});
        return person;
    });
}

void delete_person(qint64 person_id) {
    write_transaction(
        [&](Connection& conn) { conn.exec(QStringLiteral("DELETE FROM people WHERE id = ?"), {person_id}); });
}

QString get_app_setting(const QString& key, const QString& default_value) {
    Connection conn;
    _ensure_app_settings_schema(conn);
    const Record row = conn.select_one(QStringLiteral("SELECT value FROM app_settings WHERE key = ?"), {key});
    // A row holding NULL is still a row and gives an empty text, not the default.
    if (row.isEmpty())
        return default_value;
    return row.value(QStringLiteral("value")).toString();
}

void set_app_setting(const QString& key, const QVariant& value) {
    Connection conn;
    _ensure_app_settings_schema(conn);
    Transaction tx(conn);
    conn.exec(QStringLiteral("INSERT INTO app_settings (key, value, updated_at) VALUES (?, ?, CURRENT_TIMESTAMP) "
                             "ON CONFLICT(key) DO UPDATE SET value = excluded.value, updated_at = CURRENT_TIMESTAMP"),
              {key, value.isNull() ? QVariant() : QVariant(value.toString())});
    tx.commit();
}

bool needs_initial_setup() {
    if (get_app_setting(QStringLiteral("setup_complete"), QStringLiteral("0")) == QStringLiteral("1"))
        return false;
    // Without the flag, a single existing profile is enough to count as set up.
    Connection conn;
    return !conn.scalar(QStringLiteral("SELECT 1 FROM people LIMIT 1")).isValid();
}

} // namespace db
