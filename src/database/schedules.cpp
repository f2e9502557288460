/*
 * Stores dosing schedules and their titration steps and answers which schedules are due on a date.
 * Writes turn a caller's record into bound values and run in one write transaction; adding or
 * changing a schedule also notes a pause or resume and then sets the dose to the titration step in
 * force. Reads of schedules and of the due list first bring titrated doses up to date, then
 * select, so their rows carry current amounts. The due and washout lists split one shared
 * candidate query by the washout rule. Functions taking a Connection work on the caller's
 * connection, and the schema steps they rely on have to run before the statements that name the
 * added tables or columns.
 */
#include "database/schedules.h"

#include "clock.h"
#include "database/schema.h"
#include "database/vials.h"
#include "formats/numbers.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace db {

namespace {

// Thrown by both update_schedule and skip_schedule_once, so an unknown id reads the same from
// either.
const QString NOT_FOUND = QStringLiteral("Schedule was not found.");

QString text_of(const QVariant& value) {
    return _text_of(value);
}

// Reads a stored value leniently, where number_field refuses bad input. A blank counts as good and
// gives the fallback; text that is no number, or a value that is infinite or not a number, gives
// the fallback with `ok` set to false. Text is trimmed first, so " 2.5 " reads as 2.5.
double real_number(const QVariant& value, double fallback, bool* ok = nullptr) {
    if (ok)
        *ok = true;
    if (_is_blank_value(value))
        return fallback;
    bool good = false;
    const double real =
        value.typeId() == QMetaType::QString ? value.toString().trimmed().toDouble(&good) : value.toDouble(&good);
    // Text such as "nan" or "inf" converts successfully, so the conversion flag alone would let it
    // through.
    if (good && std::isfinite(real))
        return real;
    if (ok)
        *ok = false;
    return fallback;
}

// Input fields are read by the store's shared rules: an empty value takes the
// default, one that is given but no number is refused with a message naming it.
double number_field(const Record& data, const QString& key, double fallback) {
    return _number_field(data, key, fallback);
}

// The fallback travels as a double, which holds whole numbers exactly up to 2^53; the defaults
// used here are 0 and 1.
qint64 whole_field(const Record& data, const QString& key, qint64 fallback) {
    return _whole_field(data, key, double(fallback));
}

bool flag_field(const Record& data, const QString& key, bool fallback) {
    return _flag_field(data, key, fallback) != 0;
}

QString text_field(const Record& data, const QString& key) {
    return _text_field(data, key);
}

// Ids go through optional_id and id_or_null, so a link that was not chosen is bound as a null and
// not as an empty text.
QVariant id_field(const Record& data, const QString& key) {
    return id_or_null(optional_id(data.value(key)));
}

// The values written by add_schedule and update_schedule, in SCHEDULE_COLUMNS order.
const QString SCHEDULE_COLUMNS = QStringLiteral(
    "person_id, peptide_id, fridge_vial_id, room_temp_item_id, dose_amount, dose_unit, frequency_days, "
    "next_dose_date, dose_time, schedule_days, cycle_on_weeks, washout_weeks, cycle_start_date, is_active, notes, "
    "injection_sites, fasting_required, starting_dose_amount, starting_dose_unit");

// Builds the 19 values by position: each entry has to stay at the place of its column in
// SCHEDULE_COLUMNS, as both the insert and the update pair them by order alone. `stored` is the
// existing row on an update and an empty record for a new schedule. A bad number throws from here,
// before the schedule row is written.
Binds schedule_values(const Record& data, const Record& stored) {
    const double dose_amount = number_field(data, QStringLiteral("dose_amount"), 0.0);
    QString dose_unit = text_field(data, QStringLiteral("dose_unit"));
    if (dose_unit.isEmpty())
        dose_unit = QStringLiteral("mcg");

    QVariant starting_amount;
    // The starting dose is kept apart because titration overwrites dose_amount. A given value
    // wins, then the stored one, then the dose itself. With 250 stored and an update that sends a
    // dose of 500 but no starting amount, the starting amount stays 250; a new schedule sent the
    // same record gets 500.
    if (!formats::is_blank(data.value(QStringLiteral("starting_dose_amount"))))
        starting_amount = number_field(data, QStringLiteral("starting_dose_amount"), dose_amount);
    else if (!stored.value(QStringLiteral("starting_dose_amount")).isNull())
        starting_amount = stored.value(QStringLiteral("starting_dose_amount"));
    else
        starting_amount = dose_amount;
    QString starting_unit = text_field(data, QStringLiteral("starting_dose_unit"));
    if (starting_unit.isEmpty())
        starting_unit = text_of(stored.value(QStringLiteral("starting_dose_unit")));
    // Same order of choice as for the amount: given, stored, then the dose's own unit, which is
    // already filled with a default by now.
    if (starting_unit.isEmpty())
        starting_unit = dose_unit;

    return {
        id_field(data, QStringLiteral("person_id")),
        id_field(data, QStringLiteral("peptide_id")),
        id_field(data, QStringLiteral("fridge_vial_id")),
        id_field(data, QStringLiteral("room_temp_item_id")),
        dose_amount,
        dose_unit,
        whole_field(data, QStringLiteral("frequency_days"), 1),
        text_field(data, QStringLiteral("next_dose_date")),
        text_field(data, QStringLiteral("dose_time")),
        text_field(data, QStringLiteral("schedule_days")),
        whole_field(data, QStringLiteral("cycle_on_weeks"), 0),
        whole_field(data, QStringLiteral("washout_weeks"), 0),
        text_field(data, QStringLiteral("cycle_start_date")),
        flag_field(data, QStringLiteral("is_active"), true) ? 1 : 0,
        text_field(data, QStringLiteral("notes")),
        text_field(data, QStringLiteral("injection_sites")),
        flag_field(data, QStringLiteral("fasting_required"), false) ? 1 : 0,
        starting_amount,
        starting_unit,
    };
}

// Must run before a statement names week_end, and before a SELECT * whose readers expect that key.
// Rows that existed before the column was added read 0 there.
void ensure_week_end_column(Connection& conn) {
    conn.schema_once(QStringLiteral("titration week end column"), [&] {
        add_column_if_missing(conn, QStringLiteral("titration_steps"), QStringLiteral("week_end"),
                              QStringLiteral("INTEGER DEFAULT 0"));
    });
}

// Pausing and resuming are kept as periods, so adherence leaves the paused
// days out instead of counting them as missed.
void note_pause(Connection& conn, qint64 schedule_id, bool was_active, bool active) {
    // Only a real change of state writes a period, so saving a paused schedule again does not open
    // a second one. Pausing inserts a row with resumed_on left null; resuming closes whichever
    // rows are still open. Callers run this inside their write transaction, so state and period
    // are stored together.
    if (was_active == active)
        return;
    // schedule_pauses comes from the adherence schema, not from the titration one that the callers
    // ensure.
    _ensure_adherence_schema(conn);
    const QString today = tvx::today_iso();
    if (!active)
        conn.exec(QStringLiteral("INSERT INTO schedule_pauses (schedule_id, paused_on) VALUES (?, ?)"),
                  {schedule_id, today});
    else
        conn.exec(
            QStringLiteral("UPDATE schedule_pauses SET resumed_on = ? WHERE schedule_id = ? AND resumed_on IS NULL"),
            {today, schedule_id});
}

// The fallback of 1 makes a row without a usable flag count as active, matching the default that
// schedule_values writes.
bool stored_active(const Record& stored) {
    return _stored_whole_number(stored.value(QStringLiteral("is_active")), 1) != 0;
}

// A dose that has to be written to a schedule: plan_titration collects these and write_titration
// stores them.
struct TitrationChange {
    qint64 schedule_id;
    double amount;
    QString unit;
};

// One pass over the steps of the active schedules (one schedule after another,
// each in step order), reading values straight from the statement: this runs
// before every board and schedule read.
// What the pass reads: every value it looks at, of the steps of the active
// schedules (or of one).
QString titration_rows_sql(std::optional<qint64> schedule_id) {
    // plan_titration reads these columns by position, 0 to 8, so a change of order has to be made
    // in both places. The inner join means a schedule without steps yields no row, and its dose is
    // never touched. The text has no ORDER BY, which lets the planner append its own while the
    // digest check runs it as it is.
    return QStringLiteral("SELECT s.id, s.cycle_start_date, s.next_dose_date, s.dose_amount, s.dose_unit, "
                          "t.weeks_from_start, t.week_end, t.dose_amount, t.dose_unit "
                          "FROM titration_steps t JOIN schedules s ON s.id = t.schedule_id "
                          "WHERE s.is_active = 1") +
           (schedule_id ? QStringLiteral(" AND s.id = ?") : QString());
}

// Has to mirror the optional "AND s.id = ?" above: one bind when an id is given, none otherwise.
Binds titration_binds(std::optional<qint64> schedule_id) {
    return schedule_id ? Binds{qlonglong(*schedule_id)} : Binds{};
}

// Finds the schedules whose stored dose differs from the step in force, without writing to them.
// For each schedule the last step starting on or before `as_of` wins. With steps starting on days
// 1, 29 and 57 and a date on day 40, the first two set in_force in turn, the third sets `passed`,
// and settle compares the second with the stored dose.
QList<TitrationChange> plan_titration(Connection& conn, const QDate& as_of, std::optional<qint64> schedule_id) {
    const QString sql = titration_rows_sql(schedule_id) + QStringLiteral(" ORDER BY s.id, t.weeks_from_start, t.id");
    const Binds binds = titration_binds(schedule_id);
    // If the first read failed for some other reason than the missing column, the second one
    // throws again and the error reaches the caller.
    Query query = [&] {
        try {
            return conn.exec(sql, binds);
        } catch (const StoreError&) {
            // A file from before the last-week column: add it and read again.
            ensure_week_end_column(conn);
            return conn.exec(sql, binds);
        }
    }();

    QList<TitrationChange> changes;
    qint64 current_id = -1;
    QDate start;
    bool passed = false; // a step of this schedule starts after the date
    QVariant stored_amount;
    QString stored_unit;
    std::optional<TitrationChange> in_force;
    // Closes one schedule: keeps its step only if amount or unit differ from what is stored. It
    // runs when the id changes and once more after the loop, as no further row announces the end
    // of the last schedule.
    auto settle = [&] {
        if (!in_force)
            return;
        // `ok` stays false for a null stored amount, so a schedule without a dose is written even
        // when the step's amount is 0. The small tolerance keeps rounding noise from counting as a
        // change.
        bool ok = false;
        const double stored = stored_amount.isNull() ? 0.0 : stored_amount.toDouble(&ok);
        if (!ok || std::fabs(in_force->amount - stored) > 0.000001 || in_force->unit != stored_unit)
            changes.append(*in_force);
    };
    while (query.next()) {
        const qint64 id = query.value(0).toLongLong();
        if (id != current_id) {
            // Has to come before the assignments below: it compares against the previous
            // schedule's stored_amount and stored_unit, which they overwrite.
            settle();
            current_id = id;
            in_force.reset();
            passed = false;
            stored_amount = query.value(3);
            stored_unit = text_of(query.value(4));
            start = _titration_start_date(query.value(1), query.value(2));
        }
        // Without a valid start date no step can be placed in time, so in_force stays empty and
        // the schedule keeps its dose.
        if (passed || !start.isValid() || !as_of.isValid())
            continue;
        // A step starting on the date itself is in force already. Only the start of the window
        // counts here, so the last step stays in force after its final week has ended. Rows come
        // in step order, so once one starts too late the rest of that schedule can be passed over.
        if (_step_window(query.value(5), query.value(6), start).start > as_of) {
            passed = true;
            continue;
        }
        // A step without a unit takes the schedule's, and so does not count as a change of unit;
        // "mcg" is the last resort.
        QString unit = text_of(query.value(8));
        if (unit.isEmpty())
            unit = stored_unit;
        if (unit.isEmpty())
            unit = QStringLiteral("mcg");
        // Overwrites the earlier step. Of two steps with the same weeks_from_start, the one with
        // the higher id comes later in the order and wins.
        in_force = TitrationChange{id, real_number(query.value(7), 0.0), unit};
    }
    settle();
    return changes;
}

// Leaves starting_dose_amount and starting_dose_unit alone, so the dose a schedule began with
// survives each step.
void write_titration(Connection& conn, const QList<TitrationChange>& changes) {
    for (const TitrationChange& change : changes)
        conn.exec(QStringLiteral("UPDATE schedules SET dose_amount = ?, dose_unit = ? WHERE id = ?"),
                  {change.amount, change.unit, qlonglong(change.schedule_id)});
}

// An empty date and one that does not parse both mean today.
QDate as_of_or_today(const QString& date) {
    const QDate parsed = _parse_iso_date(date);
    return parsed.isValid() ? parsed : tvx::today();
}

// Due candidates with their display fields. Weekday codes are matched as whole
// elements; stray blanks or lower case in a hand-edited list do not make a
// schedule vanish from the board while its next date still moves by it.
QString due_select(const QString& extra_columns) {
    // `extra_columns` is pasted in front of the other columns, so it must be empty or end with a
    // comma. Vial fields come from the linked vial; where that is archived, missing or has a null
    // field, they come from `lv`, the peptide's most recently mixed vial that is not archived.
    // Weekdays match between commas: "mon, Wed" becomes ",MON,WED,", which contains ",WED,", while
    // an empty list matches any day. A log on the date removes a schedule only if its dose_time
    // has no comma, so one with several times remains a candidate.
    return QStringLiteral("SELECT s.*, ") + extra_columns +
           QStringLiteral(
               "p.name AS person_name, pe.name AS peptide_name, pe.category AS category, "
               "COALESCE(CASE WHEN COALESCE(f.is_archived, 0) = 0 THEN NULLIF(f.label, '') END, lv.label) AS "
               "vial_label, "
               "COALESCE(CASE WHEN COALESCE(f.is_archived, 0) = 0 THEN f.original_strength_mg END, "
               "lv.original_strength_mg) "
               "AS original_strength_mg, "
               "COALESCE(CASE WHEN COALESCE(f.is_archived, 0) = 0 THEN f.remaining_mg END, lv.remaining_mg) AS "
               "remaining_mg, "
               "COALESCE(CASE WHEN COALESCE(f.is_archived, 0) = 0 THEN f.bac_ml END, lv.bac_ml) AS bac_ml, "
               "COALESCE(CASE WHEN COALESCE(f.is_archived, 0) = 0 THEN f.acetic_ml END, lv.acetic_ml) AS acetic_ml, "
               "r.name AS room_temp_name, r.original_strength_mg AS room_temp_original_strength_mg, "
               "r.remaining_mg AS room_temp_remaining_mg, r.unit AS room_temp_unit "
               "FROM schedules s "
               "JOIN people p ON p.id = s.person_id "
               "JOIN peptides pe ON pe.id = s.peptide_id "
               "LEFT JOIN fridge_vials f ON f.id = s.fridge_vial_id "
               "LEFT JOIN fridge_vials lv ON lv.id = (SELECT x.id FROM fridge_vials x WHERE x.peptide_id = "
               "s.peptide_id "
               "AND COALESCE(x.is_archived, 0) = 0 ORDER BY x.mixed_date DESC, x.id DESC LIMIT 1) "
               "LEFT JOIN supplies r ON r.id = s.room_temp_item_id "
               "WHERE s.is_active = 1 AND COALESCE(s.next_dose_date, '') != '' AND s.next_dose_date <= ? "
               "AND (TRIM(COALESCE(s.schedule_days, '')) = '' "
               "OR instr(',' || upper(replace(s.schedule_days, ' ', '')) || ',', ',' || ? || ',') > 0) "
               "AND NOT (instr(COALESCE(s.dose_time, ''), ',') = 0 "
               "AND EXISTS (SELECT 1 FROM dose_logs l WHERE l.schedule_id = s.id AND l.dose_date = ?)) "
               "ORDER BY p.name, s.next_dose_date, s.dose_time, pe.name");
}

// Unlike the due query, this shows the linked vial as it is, archived or not, and with no
// substitute. The trailing blank matters, because _schedules_sql appends WHERE or ORDER BY
// directly. Schedules whose person or peptide row is missing drop out through the inner joins.
const QString SCHEDULES_SELECT = QStringLiteral(
    "SELECT s.*, p.name AS person_name, pe.name AS peptide_name, pe.category AS category, "
    "pe.requires_reconstitution AS requires_reconstitution, "
    "f.label AS vial_label, f.original_strength_mg AS vial_original_strength_mg, "
    "f.remaining_mg AS vial_remaining_mg, f.bac_ml AS vial_bac_ml, f.acetic_ml AS vial_acetic_ml, "
    "f.discard_date AS vial_discard_date, "
    "r.name AS room_temp_name, r.category AS room_temp_category, r.storage AS room_temp_storage, "
    "r.unit AS room_temp_unit, r.quantity AS room_temp_quantity, "
    "r.original_strength_mg AS room_temp_original_strength_mg, r.remaining_mg AS room_temp_remaining_mg, "
    "r.expiration_date AS room_temp_expiration_date "
    "FROM schedules s "
    "JOIN people p ON p.id = s.person_id "
    "JOIN peptides pe ON pe.id = s.peptide_id "
    "LEFT JOIN fridge_vials f ON f.id = s.fridge_vial_id "
    "LEFT JOIN supplies r ON r.id = s.room_temp_item_id ");

} // namespace

// The header's extern declaration gives this constant and the next one external linkage; a const
// at namespace scope would otherwise be private to its source file.
const QString _DUE_CANDIDATES_SQL = due_select(QString());
// The Home board's fields of a due item come with the row, so that its record
// is built with every key at once (adding a key to a record costs an
// allocation and a rebalancing of its tree, per row).
const QString _BOARD_CANDIDATES_SQL =
    due_select(QStringLiteral("'due' AS home_status, NULL AS log_id, s.dose_time AS dose_times, "));

// Paused schedules are sorted after the active ones, so including them leaves the order of the
// active rows as it was.
QString _schedules_sql(bool include_inactive) {
    return SCHEDULES_SELECT + (include_inactive ? QString() : QStringLiteral("WHERE s.is_active = 1 ")) +
           QStringLiteral("ORDER BY s.is_active DESC, s.next_dose_date ASC, s.dose_time ASC, p.name ASC, pe.name ASC");
}

// --- Pieces on the caller's connection -------------------------------------

int _apply_titration_updates(Connection& conn, const QDate& as_of, std::optional<qint64> schedule_id) {
    // The plan is a finished list before the first update runs, so no row is changed while the
    // statement that reads it is still being stepped through.
    const QList<TitrationChange> changes = plan_titration(conn, as_of, schedule_id);
    write_titration(conn, changes);
    return int(changes.size());
}

// Works through three checks, from cheap to dear: data_once skips the pass for a key already
// handled, the row digest skips planning, and the plan skips the write transaction. Returns 0
// whenever one of them ends the work early.
int _apply_titration_updates_if_needed(Connection& conn, const QDate& as_of, std::optional<qint64> schedule_id) {
    // Nothing to do while the rows are as the last pass for this date left them.
    // Another program's write moves the file's version whatever it wrote; the
    // pass then reads its rows once more, but plans again only when they
    // differ from the last rows that needed nothing on this date (the plan
    // depends on those rows and the date alone).
    thread_local QHash<QString, QByteArray> settled_rows;
    // Date and schedule both belong to the key, since another day can put another step in force.
    // -1 stands for all active schedules.
    const QString key =
        QStringLiteral("titration %1 %2").arg(as_of.toString(Qt::ISODate)).arg(schedule_id.value_or(-1));
    // An empty digest means that the rows could not be read. `settled` never accepts one, so that
    // case goes on to planning.
    auto rows_now = [&] {
        try {
            return conn.exec(titration_rows_sql(schedule_id), titration_binds(schedule_id)).digest();
        } catch (const StoreError&) {
            // Planned below, which brings back a missing column first.
            return QByteArray();
        }
    };
    auto settled = [&](const QByteArray& rows) {
        const auto found = settled_rows.constFind(key);
        return !rows.isEmpty() && found != settled_rows.cend() && *found == rows;
    };
    int changed = 0;
    conn.data_once(key, [&] {
        if (settled(rows_now()))
            return;
        // True when the plan inside the read transaction found work, which spares planning again
        // before the write transaction is opened.
        bool planned = false;
        {
            // Rows remembered as settled must be the ones the plan read.
            ReadTransaction read(conn);
            const QByteArray rows = rows_now();
            if (!rows.isEmpty()) {
                if (plan_titration(conn, as_of, schedule_id).isEmpty()) {
                    // Keeps the memory bounded, as each date and schedule adds a key. Forgetting
                    // them all costs no more than planning again.
                    if (settled_rows.size() >= 64)
                        settled_rows.clear();
                    settled_rows.insert(key, rows);
                    return;
                }
                planned = true;
            }
        }
        // Reached with `planned` false only when the digest could not be read. This plan runs
        // after the read transaction has ended, so plan_titration can add the missing column.
        if (!planned && plan_titration(conn, as_of, schedule_id).isEmpty())
            return;
        // The read transaction's scope has closed by now. The changes are planned afresh inside
        // this transaction, because another writer may have altered the rows since the check.
        Transaction tx(conn);
        changed = _apply_titration_updates(conn, as_of, schedule_id);
        tx.commit();
    });
    return changed;
}

// Returns an empty text both for an unknown schedule and for one without sites.
QString _current_injection_site(Connection& conn, qint64 schedule_id) {
    const Record row = conn.select_one(
        QStringLiteral("SELECT injection_sites, injection_site_index FROM schedules WHERE id = ?"), {schedule_id});
    const QStringList sites = _parse_injection_sites(text_of(row.value(QStringLiteral("injection_sites"))));
    if (sites.isEmpty())
        return {};
    const qint64 n = sites.size();
    const qint64 index = _stored_whole_number(row.value(QStringLiteral("injection_site_index")), 0);
    // The stored index can lie outside the list, since update_schedule may shorten the sites
    // without touching it. The double remainder brings it back in range, negative values included:
    // with 3 sites, 7 gives 1 and -1 gives 2.
    return sites.at(int(((index % n) + n) % n));
}

void _advance_injection_site(Connection& conn, qint64 schedule_id) {
    const Record row = conn.select_one(
        QStringLiteral("SELECT injection_sites, injection_site_index FROM schedules WHERE id = ?"), {schedule_id});
    const qint64 n = _parse_injection_sites(text_of(row.value(QStringLiteral("injection_sites")))).size();
    // With no site or a single one there is no next site to move to, so the stored index is left
    // as it is.
    if (n < 2)
        return;
    const qint64 index = _stored_whole_number(row.value(QStringLiteral("injection_site_index")), 0);
    // Wraps by the same rule as _current_injection_site, so the new index is the one after the
    // site shown: with 3 sites, 2 goes to 0, and an outlying 7, shown as 1, goes to 2.
    conn.exec(QStringLiteral("UPDATE schedules SET injection_site_index = ? WHERE id = ?"),
              {qlonglong((((index + 1) % n) + n) % n), schedule_id});
}

QString _advance_next_dose_date(Connection& conn, qint64 schedule_id, const QDate& base) {
    const Record schedule = conn.select_one(
        QStringLiteral("SELECT schedule_days, frequency_days, next_dose_date FROM schedules WHERE id = ?"),
        {schedule_id});
    // The empty text tells the caller that the schedule is unknown; skip_schedule_once turns it
    // into an error.
    if (schedule.isEmpty())
        return {};
    QString next = _next_dose_date_after(schedule, base).toString(Qt::ISODate);
    // A date past what ISO text can hold (year 9999) prints as nothing; the
    // schedule keeps its date rather than never coming due again.
    if (next.isEmpty())
        next = text_of(schedule.value(QStringLiteral("next_dose_date")));
    // With no stored date to keep either, the base date is written, so the schedule still has a
    // next date.
    if (next.isEmpty())
        next = base.toString(Qt::ISODate);
    conn.exec(QStringLiteral("UPDATE schedules SET next_dose_date = ? WHERE id = ?"), {next, schedule_id});
    return next;
}

Records _due_candidates(Connection& conn, const QString& date) {
    // The date is bound twice, for the next-dose limit and for the log check, with the weekday
    // code between them.
    return conn.select(_DUE_CANDIDATES_SQL, {date, _weekday_code(date), date});
}

Records _board_candidates(Connection& conn, const QString& date) {
    return conn.select(_BOARD_CANDIDATES_SQL, {date, _weekday_code(date), date});
}

// --- Schedules ----------------------------------------------------------------

qint64 add_schedule(const Record& data) {
    // Reads and checks the input before a write transaction is opened, so a refused field never
    // takes the write lock.
    const Binds values = schedule_values(data, Record());
    return write_transaction([&](Connection& conn) {
        _ensure_schedule_titration_schema(conn);
        // The 19 placeholders match SCHEDULE_COLUMNS; the literal 0 starts the schedule at its
        // first injection site.
        const qint64 id = conn.insert(
            QStringLiteral(
                "INSERT INTO schedules (%1, injection_site_index) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                "?, ?, ?, ?, ?, ?, ?, 0)")
                .arg(SCHEDULE_COLUMNS),
            values);
        // One made paused is paused from today.
        note_pause(conn, id, true, flag_field(data, QStringLiteral("is_active"), true));
        // A cycle start in the past may already be some steps along, so the dose is corrected at
        // once. The amount entered stays in starting_dose_amount unless another was given. A
        // schedule added as paused is left alone, as the plan covers active ones only.
        _apply_titration_updates(conn, tvx::today(), id);
        return id;
    });
}

void update_schedule(qint64 schedule_id, const Record& data) {
    write_transaction([&](Connection& conn) {
        _ensure_schedule_titration_schema(conn);
        // Read before the rewrite, because the old starting dose and the old active state are
        // needed below and the update replaces both.
        const Record stored = conn.select_one(
            QStringLiteral("SELECT starting_dose_amount, starting_dose_unit, is_active FROM schedules WHERE id = ?"),
            {schedule_id});
        if (stored.isEmpty())
            throw StoreError(NOT_FOUND);
        Binds values = schedule_values(data, stored);
        const qsizetype active_at = SCHEDULE_COLUMNS.split(QStringLiteral(", ")).indexOf(QStringLiteral("is_active"));
        // The new state is taken from the bound values, so the pause record follows what is really
        // written. A record without is_active counts as active and therefore resumes a paused
        // schedule.
        note_pause(conn, schedule_id, stored_active(stored), values.at(active_at).toInt() != 0);
        QStringList assignments;
        for (const QString& column : SCHEDULE_COLUMNS.split(QStringLiteral(", ")))
            assignments.append(column + QStringLiteral(" = ?"));
        // The id fills the last placeholder, in the WHERE clause, so it has to follow the column
        // values.
        values.append(schedule_id);
        conn.exec(QStringLiteral("UPDATE schedules SET %1 WHERE id = ?").arg(assignments.join(QStringLiteral(", "))),
                  values);
        // Runs after the update, so a step in force wins over the dose just saved: saving 300
        // while a step of 500 applies leaves 500.
        _apply_titration_updates(conn, tvx::today(), schedule_id);
    });
}

Records get_schedules(bool include_inactive) {
    Connection conn;
    // Has to precede the select, whose rows would otherwise show the dose of an earlier step.
    _apply_titration_updates_if_needed(conn, tvx::today());
    _ensure_room_temp_schema(conn);
    return conn.select(_schedules_sql(include_inactive));
}

void delete_schedule(qint64 schedule_id) {
    write_transaction(
        [&](Connection& conn) { conn.exec(QStringLiteral("DELETE FROM schedules WHERE id = ?"), {schedule_id}); });
}

void delete_schedule_from_home(qint64 schedule_id) {
    delete_schedule(schedule_id);
}

void set_schedule_active(qint64 schedule_id, bool active) {
    write_transaction([&](Connection& conn) {
        // The old state has to be read before the update, or note_pause would see no change. For
        // an unknown id the update matches nothing and no pause is written.
        const Record stored =
            conn.select_one(QStringLiteral("SELECT is_active FROM schedules WHERE id = ?"), {schedule_id});
        conn.exec(QStringLiteral("UPDATE schedules SET is_active = ? WHERE id = ?"), {active ? 1 : 0, schedule_id});
        if (!stored.isEmpty())
            note_pause(conn, schedule_id, stored_active(stored), active);
    });
}

Records get_due_schedules_for_date(const QString& date) {
    Connection conn;
    // Titration is taken as of the requested date, so the rows selected below carry the dose in
    // force on that day.
    _apply_titration_updates_if_needed(conn, as_of_or_today(date));
    _ensure_room_temp_schema(conn);
    const QDate day = _parse_iso_date(date);
    Records due;
    for (const Record& schedule : _due_candidates(conn, date)) {
        if (!_is_in_washout(schedule, day))
            due.append(schedule);
    }
    return due;
}

// The counterpart of get_due_schedules_for_date: the same candidates, with the washout test
// reversed, so for the same stored data a schedule lands in one list or the other. Titration is
// not applied here, so doses appear as stored.
Records get_washout_schedules_for_date(const QString& date) {
    Connection conn;
    _ensure_room_temp_schema(conn);
    const QDate day = _parse_iso_date(date);
    Records paused;
    for (const Record& schedule : _due_candidates(conn, date)) {
        if (_is_in_washout(schedule, day))
            paused.append(schedule);
    }
    return paused;
}

// --- Titration steps -------------------------------------------------------------

Records get_titration_steps(qint64 schedule_id) {
    Connection conn;
    ensure_week_end_column(conn);
    return conn.select(
        QStringLiteral("SELECT * FROM titration_steps WHERE schedule_id = ? ORDER BY weeks_from_start, id"),
        {schedule_id});
}

// A schedule without steps has no entry in the result. Each list keeps the query's order because
// rows are appended as they arrive.
QHash<qint64, Records> get_titration_steps_by_schedule() {
    Connection conn;
    ensure_week_end_column(conn);
    QHash<qint64, Records> steps;
    for (const Record& step :
         conn.select(QStringLiteral("SELECT * FROM titration_steps ORDER BY schedule_id, weeks_from_start, id")))
        steps[step.value(QStringLiteral("schedule_id")).toLongLong()].append(step);
    return steps;
}

// Returns the new step's id. A week_end of 0 means a step of a single week: weeks_from_start 4
// with week_end 0 is stored as 4 to 4. The schedule's dose is not touched here; that waits for the
// next titration pass.
qint64 add_titration_step(qint64 schedule_id, int weeks_from_start, double dose_amount, const QString& dose_unit,
                          const QString& notes, int week_end) {
    return write_transaction([&](Connection& conn) {
        ensure_week_end_column(conn);
        return conn.insert(QStringLiteral("INSERT INTO titration_steps (schedule_id, weeks_from_start, "
                                          "week_end, dose_amount, dose_unit, notes) VALUES (?, ?, ?, ?, ?, ?)"),
                           {schedule_id, weeks_from_start, week_end == 0 ? weeks_from_start : week_end, dose_amount,
                            dose_unit, empty_text_if_null(notes)});
    });
}

void replace_titration_steps(qint64 schedule_id, const Records& steps) {
    // Read every step before touching the old ones, so a bad value changes nothing.
    QList<Binds> rows;
    for (const Record& step : steps) {
        const qint64 first = whole_field(step, QStringLiteral("weeks_from_start"), 0);
        qint64 last = whole_field(step, QStringLiteral("week_end"), 0);
        // Same rule as in add_titration_step: no last week given means that the step ends in the
        // week it starts.
        if (last == 0)
            last = first;
        QString unit = text_field(step, QStringLiteral("dose_unit"));
        if (unit.isEmpty())
            unit = QStringLiteral("mcg");
        rows.append({schedule_id, qlonglong(first), qlonglong(last),
                     number_field(step, QStringLiteral("dose_amount"), 0.0), unit,
                     empty_text_if_null(text_field(step, QStringLiteral("notes")))});
    }
    // Old steps go and new ones come in a single transaction, so the schedule is not seen half
    // replaced. The rows are inserted anew, so step ids read earlier should not be used
    // afterwards.
    write_transaction([&](Connection& conn) {
        ensure_week_end_column(conn);
        conn.exec(QStringLiteral("DELETE FROM titration_steps WHERE schedule_id = ?"), {schedule_id});
        for (const Binds& row : rows)
            conn.exec(
                QStringLiteral("INSERT INTO titration_steps (schedule_id, weeks_from_start, week_end, dose_amount, "
                               "dose_unit, notes) VALUES (?, ?, ?, ?, ?, ?)"),
                row);
    });
}

void delete_titration_step(qint64 step_id) {
    write_transaction(
        [&](Connection& conn) { conn.exec(QStringLiteral("DELETE FROM titration_steps WHERE id = ?"), {step_id}); });
}

// Gives an empty record for an unknown schedule, for one without a usable start date, and once the
// last step's window is over.
Record get_next_titration_step(qint64 schedule_id) {
    Connection conn;
    ensure_week_end_column(conn);
    const Record schedule = conn.select_one(
        QStringLiteral("SELECT cycle_start_date, next_dose_date FROM schedules WHERE id = ?"), {schedule_id});
    if (schedule.isEmpty())
        return {};
    const QDate start = _titration_start_date(schedule, true);
    if (!start.isValid())
        return {};
    const QDate today = tvx::today();
    const Records steps =
        conn.select(QStringLiteral("SELECT * FROM titration_steps WHERE schedule_id = ? ORDER BY weeks_from_start, id"),
                    {schedule_id});
    for (const Record& step : steps) {
        const _StepWindow window = _step_window(step, start);
        // Steps come in order, so the first window not yet ended is either the current one or the
        // next to begin. With windows ending on days 28 and 56 and today being day 30, the second
        // is returned. Unlike plan_titration, this does look at the end of the window.
        if (window.end >= today)
            return _with_step_window(step, window, today);
    }
    return {};
}

// Takes the write transaction straight away, without the checks of
// _apply_titration_updates_if_needed, and plans on every call.
int apply_titration_updates(const QString& as_of_date, std::optional<qint64> schedule_id) {
    return write_transaction([&](Connection& conn) {
        _ensure_schedule_titration_schema(conn);
        return _apply_titration_updates(conn, as_of_or_today(as_of_date), schedule_id);
    });
}

// --- Next dose date and sites ----------------------------------------------------

QString skip_schedule_once(qint64 schedule_id, const QString& from_date) {
    const QDate day = as_of_or_today(from_date);
    return write_transaction([&](Connection& conn) {
        _ensure_adherence_schema(conn);
        // Moving the date first doubles as the check that the schedule exists, so an unknown id
        // throws before a skip is recorded.
        const QString next = _advance_next_dose_date(conn, schedule_id, day);
        if (next.isEmpty())
            throw StoreError(NOT_FOUND);
        // The skip is kept for adherence: the whole day (no slot), once per day,
        // so skipping a day twice still counts one skipped day.
        const QString date = day.toString(Qt::ISODate);
        // IS NULL is needed because a null never equals anything in SQL, so "= NULL" would find no
        // earlier skip and each repeat would add a row. The insert copies person_id from the
        // schedule itself.
        if (!conn.scalar(QStringLiteral("SELECT 1 FROM dose_skips WHERE schedule_id = ? AND skip_date = ? "
                                        "AND dose_time IS NULL"),
                         {schedule_id, date})
                 .isValid())
            conn.exec(QStringLiteral("INSERT INTO dose_skips (schedule_id, person_id, skip_date, dose_time) "
                                     "SELECT id, person_id, ?, NULL FROM schedules WHERE id = ?"),
                      {date, schedule_id});
        return next;
    });
}

QString get_current_injection_site(qint64 schedule_id) {
    Connection conn;
    return _current_injection_site(conn, schedule_id);
}

void advance_injection_site(qint64 schedule_id) {
    // Reading the index and writing its successor share one write transaction, so two advances
    // cannot both start from the same site.
    write_transaction([&](Connection& conn) { _advance_injection_site(conn, schedule_id); });
}

} // namespace db
