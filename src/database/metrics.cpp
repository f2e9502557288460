/*
 * Saves and reads dated weight entries in the metrics table, and goal weights as text rows in
 * metric_settings. The functions that query the database ensure the metrics schema first, so
 * callers need no set-up call. A missing person id means the default profile for entries but the
 * shared key for goals. goal_weight_from touches no database: get_goal_weight feeds it the rows it
 * needs, and a caller already holding the result of get_metric_settings can use it directly under
 * the same rule.
 */
#include "database/metrics.h"

#include "clock.h"
#include "database/schedules.h"
#include "database/schema.h"
#include "database/vials.h"

#include <cmath>

namespace db {

namespace {

// The left join keeps an entry whose people row is absent, with a null person_name. The id breaks
// ties between entries of the same date.
const QString ENTRIES_SELECT =
    QStringLiteral("SELECT m.*, p.name AS person_name FROM metrics m LEFT JOIN people p ON p.id = m.person_id "
                   "WHERE m.person_id = ? ORDER BY m.entry_date DESC, m.id DESC LIMIT ?");

QString goal_key(std::optional<qint64> person_id) {
    return person_id ? QStringLiteral("goal_weight_person_%1").arg(*person_id) : QStringLiteral("goal_weight");
}

// The given person, else the default one; no profile at all gives no value.
std::optional<qint64> person_or_default(Connection& conn, std::optional<qint64> person_id) {
    return person_id ? person_id : _default_person_id(conn);
}

Records entries(std::optional<qint64> person_id, int limit) {
    Connection conn;
    _ensure_metrics_schema(conn);
    const std::optional<qint64> person = person_or_default(conn, person_id);
    // Reading without any profile gives an empty list, whereas add_metric_entry throws, since a
    // new row would have no owner.
    if (!person)
        return {};
    return conn.select(ENTRIES_SELECT, {qlonglong(*person), limit});
}

} // namespace

qint64 add_metric_entry(const Record& data) {
    // Numbers that are not finite fail here with the field's name, before anything is written.
    const double weight = _number_field(data, QStringLiteral("weight"), 0.0);
    const QVariant raw_body_fat = data.value(QStringLiteral("body_fat"));
    // Missing, null and blank values all become NULL, so an unmeasured body fat stays distinct
    // from a measured 0.
    const bool no_body_fat =
        !raw_body_fat.isValid() || raw_body_fat.isNull() || raw_body_fat.toString().trimmed().isEmpty();
    const QVariant body_fat = no_body_fat ? null_value() : QVariant(_number_field(data, QStringLiteral("body_fat")));
    QString date = _text_of(data.value(QStringLiteral("entry_date"))).trimmed();
    if (date.isEmpty())
        date = tvx::today_iso();
    // No note is stored as "", as every other writer stores it, never as NULL.
    const QString notes = empty_text_if_null(_text_of(data.value(QStringLiteral("notes"))));

    return write_transaction([&](Connection& conn) {
        _ensure_metrics_schema(conn);
        const std::optional<qint64> person =
            person_or_default(conn, optional_id(data.value(QStringLiteral("person_id"))));
        if (!person)
            throw StoreError(QStringLiteral("Add a profile before saving metrics."));
        // The date is matched as exact text, so an entry is overwritten only when its date is
        // written the same way.
        const QVariant existing =
            conn.scalar(QStringLiteral("SELECT id FROM metrics WHERE person_id = ? AND entry_date = ?"),
                        {qlonglong(*person), date});
        qint64 id = 0;
        if (existing.isValid() && !existing.isNull()) {
            id = existing.toLongLong();
            conn.exec(QStringLiteral("UPDATE metrics SET weight = ?, body_fat = ?, notes = ? WHERE id = ?"),
                      {weight, body_fat, notes, id});
        } else {
            id = conn.insert(QStringLiteral("INSERT INTO metrics (person_id, entry_date, weight, body_fat, notes) "
                                            "VALUES (?, ?, ?, ?, ?)"),
                             {qlonglong(*person), date, weight, body_fat, notes});
        }
        return id;
    });
}

Records get_metric_entries(std::optional<qint64> person_id, int limit) {
    return entries(person_id, limit);
}

Record get_latest_metric_entry(std::optional<qint64> person_id) {
    const Records rows = entries(person_id, 1);
    return rows.isEmpty() ? Record() : rows.first();
}

// The value is kept as text, so 154.5 becomes "154.5"; a null is stored as NULL in a row that
// still exists. The conflict clause relies on key being unique in the table.
void set_metric_setting(const QString& key, const QVariant& value) {
    write_transaction([&](Connection& conn) {
        _ensure_metrics_schema(conn);
        conn.exec(
            QStringLiteral("INSERT INTO metric_settings (key, value, updated_at) VALUES (?, ?, CURRENT_TIMESTAMP) "
                           "ON CONFLICT(key) DO UPDATE SET value = excluded.value, updated_at = CURRENT_TIMESTAMP"),
            {key, value.isNull() ? null_value() : QVariant(value.toString())});
    });
}

QString get_metric_setting(const QString& key, const QString& default_value) {
    Connection conn;
    _ensure_metrics_schema(conn);
    const Record row = conn.select_one(QStringLiteral("SELECT value FROM metric_settings WHERE key = ?"), {key});
    // The default stands in only for a missing row; a stored NULL comes back as an empty text.
    return row.isEmpty() ? default_value : row.value(QStringLiteral("value")).toString();
}

void set_goal_weight(double weight, std::optional<qint64> person_id) {
    if (!std::isfinite(weight))
        throw StoreError(QStringLiteral("The goal weight is not a number."));
    set_metric_setting(goal_key(person_id), weight);
}

double goal_weight_from(const Record& settings, double default_value, std::optional<qint64> person_id) {
    QVariant stored = person_id ? settings.value(goal_key(person_id)) : QVariant();
    // Only an absent person key leads to the shared goal. With person 3, "goal_weight" at "160"
    // and a default of 155, the result is 160; if "goal_weight_person_3" holds "abc", it is 155,
    // because unreadable text does not fall through to the shared row.
    if (!stored.isValid())
        stored = settings.value(goal_key(std::nullopt));
    return _parse_number(stored).value_or(default_value);
}

double get_goal_weight(double default_value, std::optional<qint64> person_id) {
    Connection conn;
    _ensure_metrics_schema(conn);
    Record settings;
    for (const QString& key : {goal_key(person_id), goal_key(std::nullopt)}) {
        const Record row = conn.select_one(QStringLiteral("SELECT value FROM metric_settings WHERE key = ?"), {key});
        if (!row.isEmpty())
            settings.insert(key, row.value(QStringLiteral("value")));
    }
    return goal_weight_from(settings, default_value, person_id);
}

// Numbers each person's entries from the newest and keeps positions up to the limit: with a limit
// of 2, five entries leave positions 1 and 2. The filter sits in an outer query because WHERE
// cannot test a window function of its own level. The rows also carry the position column, and the
// inner join drops entries without a people row.
Records get_all_metric_entries(int limit_per_person) {
    Connection conn;
    _ensure_metrics_schema(conn);
    return conn.select(
        QStringLiteral("SELECT * FROM (SELECT m.*, p.name AS person_name, ROW_NUMBER() OVER (PARTITION BY m.person_id "
                       "ORDER BY m.entry_date DESC, m.id DESC) AS position FROM metrics m "
                       "JOIN people p ON p.id = m.person_id) WHERE position <= ? "
                       "ORDER BY person_id, entry_date DESC, id DESC"),
        {limit_per_person});
}

Record get_metric_settings() {
    Connection conn;
    _ensure_metrics_schema(conn);
    Record settings;
    for (const Record& row : conn.select(QStringLiteral("SELECT key, value FROM metric_settings")))
        settings.insert(row.value(QStringLiteral("key")).toString(), row.value(QStringLiteral("value")));
    return settings;
}

} // namespace db
