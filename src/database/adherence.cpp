#include "database/adherence.h"

#include "database/schedule_rules.h"

namespace db {

namespace {

// Only the columns the count looks at: one person's years of logs are read
// whole, and every column more is a value more per row.
const QString SCHEDULES_SQL = QStringLiteral(
    "SELECT s.id, pe.name AS peptide_name, s.dose_time, s.schedule_days, s.frequency_days, s.cycle_on_weeks, "
    "s.washout_weeks, s.cycle_start_date, s.next_dose_date, s.created_at "
    "FROM schedules s JOIN peptides pe ON pe.id = s.peptide_id "
    "WHERE s.person_id = ? AND s.is_active = 1 ORDER BY pe.name, s.id");

// Each schedule's logs come through the (schedule_id, dose_date) index: the
// schedules are looked up first, then their logs, never the whole history.
QString logs_sql(bool has_slot_column) {
    return QStringLiteral("SELECT l.schedule_id, l.dose_date, %1 AS schedule_dose_time, l.dose_time, l.created_at "
                          "FROM dose_logs l WHERE l.schedule_id IN "
                          "(SELECT s.id FROM schedules s WHERE s.person_id = ? AND s.is_active = 1) "
                          "AND l.dose_date <= ?")
        .arg(has_slot_column ? QStringLiteral("l.schedule_dose_time") : QStringLiteral("NULL"));
}

// Skips are few: a scan of their table costs less than an index would on every write.
const QString SKIPS_SQL = QStringLiteral("SELECT k.schedule_id, k.skip_date, k.dose_time FROM dose_skips k "
                                         "WHERE k.schedule_id IN "
                                         "(SELECT s.id FROM schedules s WHERE s.person_id = ? AND s.is_active = 1) "
                                         "AND k.skip_date <= ?");

const QString PAUSES_SQL = QStringLiteral("SELECT p.schedule_id, p.paused_on, p.resumed_on FROM schedule_pauses p "
                                          "WHERE p.schedule_id IN "
                                          "(SELECT s.id FROM schedules s WHERE s.person_id = ? AND s.is_active = 1)");

} // namespace

AdherenceRows get_adherence_rows(qint64 person_id, const QDate& last) {
    // ISO dates compare as text; a date past every stored one when there is no limit.
    const QString until = last.isValid() ? last.toString(Qt::ISODate) : QStringLiteral("9999-12-31");
    Connection conn;
    ReadTransaction read(conn);
    AdherenceRows rows;
    rows.schedules = conn.select(SCHEDULES_SQL, {person_id});
    if (rows.schedules.isEmpty())
        return rows;
    // A file the Home board never opened may lack the slot column; reading it
    // must not add it (that would take the write lock).
    Query logs =
        conn.exec(logs_sql(column_exists(conn, QStringLiteral("dose_logs"), QStringLiteral("schedule_dose_time"))),
                  {person_id, until});
    while (logs.next())
        rows.logs.append({logs.value(0).toLongLong(), _text_of(logs.value(1)), _text_of(logs.value(2)),
                          _text_of(logs.value(3)), _text_of(logs.value(4))});
    if (table_exists(conn, QStringLiteral("dose_skips"))) {
        Query skips = conn.exec(SKIPS_SQL, {person_id, until});
        while (skips.next())
            rows.skips.append({skips.value(0).toLongLong(), _text_of(skips.value(1)), _text_of(skips.value(2))});
    }
    if (table_exists(conn, QStringLiteral("schedule_pauses"))) {
        Query pauses = conn.exec(PAUSES_SQL, {person_id});
        while (pauses.next())
            rows.pauses.append({pauses.value(0).toLongLong(), _text_of(pauses.value(1)), _text_of(pauses.value(2))});
    }
    return rows;
}

Records get_dose_skips(qint64 schedule_id) {
    Connection conn;
    if (!table_exists(conn, QStringLiteral("dose_skips")))
        return {};
    return conn.select(QStringLiteral("SELECT * FROM dose_skips WHERE schedule_id = ? ORDER BY id"), {schedule_id});
}

} // namespace db
