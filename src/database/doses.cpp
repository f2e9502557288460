#include "database/doses.h"

#include "clock.h"
#include "database/schedules.h"
#include "database/schema.h"
#include "database/vials.h"
#include "formats/times.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace db {

namespace {

const QString NOT_FOUND = QStringLiteral("Schedule was not found.");

// Blank text becomes today, but text that is not a date passes through as it stands;
// valid_or_today supplies the real day that the schedule steps need in that case.
QString date_or_today(const QVariant& value) {
    const QString date = _text_of(value).trimmed();
    return date.isEmpty() ? tvx::today_iso() : date;
}

QDate valid_or_today(const QString& date) {
    const QDate parsed = _parse_iso_date(date);
    return parsed.isValid() ? parsed : tvx::today();
}

// The slots a scheduled log checks off: its own slot, or, for a log written by
// hand for the schedule (no slot), every time of the schedule.
QStringList resolved_slots(const QVariant& log_slot, const QString& schedule_times) {
    const QString slot = _text_of(log_slot);
    return parse_schedule_dose_times(slot.isEmpty() ? schedule_times : slot);
}

const QString COMPLETED_COLUMNS = QStringLiteral(
    "SELECT l.*, p.name AS person_name, pe.name AS peptide_name, pe.category AS category, "
    "f.label AS vial_label, f.original_strength_mg AS original_strength_mg, f.remaining_mg AS remaining_mg, "
    "f.bac_ml AS bac_ml, f.acetic_ml AS acetic_ml, "
    "r.name AS room_temp_name, r.original_strength_mg AS room_temp_original_strength_mg, "
    "r.remaining_mg AS room_temp_remaining_mg, r.unit AS room_temp_unit, "
    "CASE WHEN COALESCE(l.schedule_dose_time, '') != '' THEN l.schedule_dose_time "
    "WHEN COALESCE(s.dose_time, '') != '' THEN s.dose_time ELSE '' END AS resolved_dose_time, "
    "s.schedule_days AS weekdays, s.schedule_days AS schedule_days, s.fasting_required AS fasting_required, "
    "s.next_dose_date AS next_dose_date, s.frequency_days AS frequency_days, "
    "s.cycle_start_date AS cycle_start_date, s.cycle_on_weeks AS cycle_on_weeks, "
    "s.washout_weeks AS washout_weeks ");
const QString COMPLETED_FROM =
    QStringLiteral("FROM dose_logs l "
                   "LEFT JOIN people p ON p.id = l.person_id "
                   "LEFT JOIN peptides pe ON pe.id = l.peptide_id "
                   "LEFT JOIN fridge_vials f ON f.id = l.fridge_vial_id "
                   "LEFT JOIN supplies r ON r.id = l.room_temp_item_id "
                   "LEFT JOIN schedules s ON s.id = l.schedule_id "
                   "WHERE l.dose_date = ? AND l.schedule_id IS NOT NULL AND l.schedule_id != '' "
                   "ORDER BY p.name, CASE WHEN COALESCE(l.schedule_dose_time, '') = '' THEN 0 ELSE 1 END, "
                   "l.schedule_dose_time, l.created_at, pe.name, l.id");
const QString COMPLETED_SELECT = COMPLETED_COLUMNS + COMPLETED_FROM;

// Cut into pieces so that the row queries and the counts can be put together from the same text.
// The order of assembly is columns, FROM, joins, WHERE, ORDER BY.
const QString HISTORY_COLUMNS = QStringLiteral(
    "SELECT l.*, p.name AS person_name, pe.name AS peptide_name, pe.category AS category, "
    "pe.requires_reconstitution AS requires_reconstitution, "
    "f.label AS vial_label, f.original_strength_mg AS original_strength_mg, f.remaining_mg AS remaining_mg, "
    "f.is_archived AS vial_is_archived, "
    "r.name AS room_temp_name, r.original_strength_mg AS room_temp_original_strength_mg, "
    "r.remaining_mg AS room_temp_remaining_mg, r.unit AS room_temp_unit ");
// Logs whose person or compound no longer exists are not part of the history.
const QString HISTORY_FROM = QStringLiteral("FROM dose_logs l "
                                            "JOIN people p ON p.id = l.person_id "
                                            "JOIN peptides pe ON pe.id = l.peptide_id ");
// Kept apart from HISTORY_FROM because these joins add columns but drop no log, so the counts can
// do without them.
const QString HISTORY_JOINS = QStringLiteral("LEFT JOIN fridge_vials f ON f.id = l.fridge_vial_id "
                                             "LEFT JOIN supplies r ON r.id = l.room_temp_item_id ");
// The id settles ties between logs with the same date and creation time, so the order does not
// shift from one read to the next.
const QString HISTORY_ORDER_BY = QStringLiteral("ORDER BY l.dose_date DESC, l.created_at DESC, l.id DESC ");
// The LIMIT placeholder comes last in the statement, so its value must be bound after those of the
// filter.
const QString HISTORY_ORDER = HISTORY_ORDER_BY + QStringLiteral("LIMIT ?");
// Strings at this level are initialised in order of definition, so this one must stay below the
// pieces it is joined from.
const QString HISTORY_SELECT = HISTORY_COLUMNS + HISTORY_FROM + HISTORY_JOINS + HISTORY_ORDER;

// The filter as one SQL condition on `l` ("1" for none), its bound values appended to `binds`.
QString history_condition(const DoseLogFilter& filter, Binds& binds) {
    const QStringList conditions = _dose_log_conditions(filter, binds);
    return conditions.isEmpty() ? QStringLiteral("1") : conditions.join(QStringLiteral(" AND "));
}

// The date is matched as text, so it must be written the way the logs store it.
Records completed_logs(Connection& conn, const QString& date) {
    return conn.select(COMPLETED_SELECT, {date});
}

// Stock stops at zero: with 5 left, a draw of 7 leaves 0 and not -2. A missing amount counts as 0.
// The dose is converted first, since remaining_mg is kept in the stock's own measure and not in
// the dose's unit.
void draw_from_room_temp_item(Connection& conn, qint64 item_id, double dose_amount, const QString& dose_unit) {
    conn.exec(QStringLiteral("UPDATE supplies SET remaining_mg = MAX(COALESCE(remaining_mg, 0) - ?, 0) WHERE id = ?"),
              {to_stock_amount(dose_amount, dose_unit), item_id});
}

} // namespace

QString dose_unit_or_mcg(const QVariant& unit) {
    const QString text = _text_of(unit);
    return text.isEmpty() ? QStringLiteral("mcg") : text;
}

// A taken item's own fields come with its row, as a due item's do: the later
// `id` (the schedule) wins over the log's, and dose_times is filled in below.
const QString _BOARD_TAKEN_SQL =
    COMPLETED_COLUMNS +
    QStringLiteral(", 'taken' AS home_status, l.id AS log_id, l.schedule_id AS id, NULL AS dose_times ") +
    COMPLETED_FROM;
const QString _DOSE_HISTORY_SQL = HISTORY_SELECT;

const QString CHECKLIST_COLUMNS_STEP = QStringLiteral("home checklist columns");

void _ensure_home_checklist_columns(Connection& conn) {
    conn.schema_once(CHECKLIST_COLUMNS_STEP, [&] {
        // Preparing a statement that names the three columns tells cheaply that
        // none is missing; otherwise each is added on its own.
        try {
            conn.exec(
                QStringLiteral("SELECT schedule_id, schedule_dose_time, room_temp_item_id FROM dose_logs LIMIT 0"));
            return true;
        } catch (const StoreError&) {
        }
        bool all_there = true;
        const char* const columns[][2] = {
            {"schedule_id", "INTEGER"},
            {"schedule_dose_time", "TEXT"},
            {"room_temp_item_id", "INTEGER"},
        };
        for (const auto& column : columns) {
            try {
                add_column_if_missing(conn, QStringLiteral("dose_logs"), QString::fromLatin1(column[0]),
                                      QString::fromLatin1(column[1]));
            } catch (const StoreError&) {
                // Each column on its own: one that cannot be added does not stop the others.
                all_there = false;
            }
        }
        return all_there;
    });
}

void _ensure_home_checklist_columns() {
    write_transaction([&](Connection& conn) { _ensure_home_checklist_columns(conn); });
}

// --- Dose logs ------------------------------------------------------------------

qint64 add_dose_log(const Record& data) {
    const std::optional<qint64> schedule_id = optional_id(data.value(QStringLiteral("schedule_id")));
    const std::optional<qint64> vial_id = optional_id(data.value(QStringLiteral("fridge_vial_id")));
    const double amount = _number_field(data, QStringLiteral("dose_amount"), 0.0);
    const QString unit = dose_unit_or_mcg(data.value(QStringLiteral("dose_unit")));
    const double units_drawn = _number_field(data, QStringLiteral("units_drawn"), 0.0);
    const QString dose_date = date_or_today(data.value(QStringLiteral("dose_date")));

    return write_transaction([&](Connection& conn) {
        const QString site = schedule_id ? _current_injection_site(conn, *schedule_id) : QString();
        const qint64 log_id = conn.insert(
            QStringLiteral("INSERT INTO dose_logs (person_id, fridge_vial_id, peptide_id, dose_amount, dose_unit, "
                           "units_drawn, dose_date, dose_time, notes, schedule_id, injection_site_used) "
                           "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            {id_or_null(optional_id(data.value(QStringLiteral("person_id")))), id_or_null(vial_id),
             id_or_null(optional_id(data.value(QStringLiteral("peptide_id")))), amount, unit, units_drawn, dose_date,
             empty_text_if_null(_text_of(data.value(QStringLiteral("dose_time")))),
             empty_text_if_null(_text_of(data.value(QStringLiteral("notes")))), id_or_null(schedule_id),
             empty_text_if_null(site)});
        if (vial_id)
            draw_dose_from_fridge_vial(conn, *vial_id, amount, unit);
        if (schedule_id) {
            _advance_next_dose_date(conn, *schedule_id, valid_or_today(dose_date));
            // The rotation moves in the same transaction as the log, so a dose is
            // never reported as failed while its log and site move stand.
            if (!site.isEmpty())
                _advance_injection_site(conn, *schedule_id);
        }
        return log_id;
    });
}

qint64 log_dose_from_fridge(qint64 person_id, qint64 fridge_vial_id, qint64 peptide_id, double dose_amount,
                            const QString& dose_unit, double units_drawn, const QString& dose_date,
                            const QString& notes) {
    // The record carries no schedule_id, so the dose draws from the vial and leaves every schedule
    // alone.
    return add_dose_log({
        {QStringLiteral("person_id"), qlonglong(person_id)},
        {QStringLiteral("fridge_vial_id"), qlonglong(fridge_vial_id)},
        {QStringLiteral("peptide_id"), qlonglong(peptide_id)},
        {QStringLiteral("dose_amount"), dose_amount},
        {QStringLiteral("dose_unit"), dose_unit},
        {QStringLiteral("units_drawn"), units_drawn},
        {QStringLiteral("dose_date"), dose_date},
        {QStringLiteral("notes"), notes},
    });
}

void update_dose_log(qint64 log_id, const Record& data) {
    const double amount = _number_field(data, QStringLiteral("dose_amount"), 0.0);
    const double units_drawn = _number_field(data, QStringLiteral("units_drawn"), 0.0);
    write_transaction([&](Connection& conn) {
        conn.exec(
            QStringLiteral("UPDATE dose_logs SET person_id = ?, fridge_vial_id = ?, peptide_id = ?, dose_amount = ?, "
                           "dose_unit = ?, units_drawn = ?, dose_date = ?, notes = ? WHERE id = ?"),
            {id_or_null(optional_id(data.value(QStringLiteral("person_id")))),
             id_or_null(optional_id(data.value(QStringLiteral("fridge_vial_id")))),
             id_or_null(optional_id(data.value(QStringLiteral("peptide_id")))), amount,
             dose_unit_or_mcg(data.value(QStringLiteral("dose_unit"))), units_drawn,
             date_or_today(data.value(QStringLiteral("dose_date"))),
             empty_text_if_null(_text_of(data.value(QStringLiteral("notes")))), log_id});
    });
}

void delete_dose_log(qint64 log_id, std::optional<qint64> rollback_schedule_id, const QString& rollback_date) {
    write_transaction([&](Connection& conn) {
        conn.exec(QStringLiteral("DELETE FROM dose_logs WHERE id = ?"), {log_id});
        if (rollback_schedule_id && !rollback_date.isEmpty())
            conn.exec(QStringLiteral("UPDATE schedules SET next_dose_date = ? WHERE id = ?"),
                      {rollback_date, qlonglong(*rollback_schedule_id)});
    });
}

const QString& _history_select() {
    static const QString select = HISTORY_COLUMNS + HISTORY_FROM + HISTORY_JOINS;
    return select;
}

const QString& _history_from() {
    return HISTORY_FROM;
}

QStringList _dose_log_conditions(const DoseLogFilter& filter, Binds& binds) {
    QStringList conditions;
    if (!filter.first_date.isEmpty() || !filter.last_date.isEmpty()) {
        // Inside a window only true calendar dates count; a day past the month's
        // end ("2026-02-30") rolls over with a modifier, so it must come back unchanged.
        conditions << QStringLiteral("date(l.dose_date, '+0 days') IS l.dose_date");
        if (!filter.first_date.isEmpty()) {
            conditions << QStringLiteral("l.dose_date >= ?");
            binds << filter.first_date;
        }
        if (!filter.last_date.isEmpty()) {
            conditions << QStringLiteral("l.dose_date <= ?");
            binds << filter.last_date;
        }
    }
    if (filter.peptide_id) {
        conditions << QStringLiteral("l.peptide_id = ?");
        binds << qlonglong(*filter.peptide_id);
    }
    return conditions;
}

Records get_dose_logs(int limit) {
    Connection conn;
    // Must come before the select, whose join on l.room_temp_item_id would fail on a file without
    // that column.
    _ensure_home_checklist_columns(conn);
    return conn.select(HISTORY_SELECT, {limit});
}

// The page holds the newest matching logs up to the limit. Its total and today counts ignore the
// filter; only the matching count follows it.
DoseLogPage get_dose_log_page(const DoseLogFilter& filter) {
    Connection conn;
    _ensure_home_checklist_columns(conn);
    Binds binds;
    const QString condition = history_condition(filter, binds);
    DoseLogPage page;
    Binds row_binds = binds;
    // SQLite takes a negative LIMIT as no limit at all, so a negative value is raised to 0 and
    // gives an empty page.
    row_binds << std::max(0, filter.limit);
    page.logs = conn.select(HISTORY_COLUMNS + HISTORY_FROM + HISTORY_JOINS +
                                QStringLiteral("WHERE %1 ").arg(condition) + HISTORY_ORDER,
                            row_binds);
    // The three counts in one statement; each sub-count takes its own index.
    Binds count_binds{tvx::today_iso()};
    // Today's date goes first because the `today` count stands before the `matching` count in the
    // statement, and `total` has no placeholder. With compound 3 as the filter the values are
    // today, then 3. Without a filter the list holds today alone, which fits the NULL put in place
    // of the third count.
    count_binds << binds;
    const QString count = QStringLiteral("(SELECT COUNT(*) ") + HISTORY_FROM + QStringLiteral("WHERE %1)");
    const QString total = count.arg(QStringLiteral("1"));
    // Without a filter every log matches: the whole history is counted once, not twice.
    const Record counts =
        conn.select_one(QStringLiteral("SELECT %1 AS total, %2 AS today, %3 AS matching")
                            .arg(total, count.arg(QStringLiteral("l.dose_date = ?")),
                                 condition == QStringLiteral("1") ? QStringLiteral("NULL") : count.arg(condition)),
                        count_binds);
    page.total = counts.value(QStringLiteral("total")).toLongLong();
    page.today = counts.value(QStringLiteral("today")).toLongLong();
    const QVariant matching = counts.value(QStringLiteral("matching"));
    // NULL here means that no separate count was run because every log matches.
    page.matching = matching.isNull() ? page.total : matching.toLongLong();
    return page;
}

// Hands over matching logs one at a time, newest first and without a limit, so a long history is
// not held in memory at once. The statement stays open while `row` runs; if `row` throws, the walk
// stops and the query is put back as it goes out of scope.
void for_each_dose_log(const DoseLogFilter& filter, const std::function<void(const Record&)>& row) {
    Connection conn;
    _ensure_home_checklist_columns(conn);
    Binds binds;
    const QString condition = history_condition(filter, binds);
    Query query = conn.exec(HISTORY_COLUMNS + HISTORY_FROM + HISTORY_JOINS +
                                QStringLiteral("WHERE %1 ").arg(condition) + HISTORY_ORDER_BY,
                            binds);
    // next() throws on a read error, so a failure part-way never passes for
    // the end of the history.
    while (query.next())
        row(query.first_record());
}

// --- The Home checklist ---------------------------------------------------------------

QString mark_schedule_taken(qint64 schedule_id, const QString& taken_date, const QString& notes,
                            const QString& dose_time) {
    const QString date = taken_date.trimmed().isEmpty() ? tvx::today_iso() : taken_date.trimmed();
    const QDate day = valid_or_today(date);

    Connection conn;
    _ensure_home_checklist_columns(conn);
    Transaction tx(conn);
    // The dose logged is the one in force on the taken date.
    _apply_titration_updates(conn, day, schedule_id);

    const Record schedule = conn.select_one(QStringLiteral("SELECT * FROM schedules WHERE id = ?"), {schedule_id});
    if (schedule.isEmpty())
        throw StoreError(NOT_FOUND);
    const QString times = _text_of(schedule.value(QStringLiteral("dose_time")));

    // Slots are kept in their normal form whether the caller names one or the
    // first configured time is taken. The guard puts both sides through the
    // same normalising (which is stable on its own output), so a slot stored
    // by an earlier version in another spelling still counts as taken.
    const QString slot =
        normalized_time(dose_time.trimmed().isEmpty() ? parse_schedule_dose_times(times).first() : dose_time);

    const Records day_logs =
        conn.select(QStringLiteral("SELECT schedule_dose_time FROM dose_logs WHERE schedule_id = ? AND dose_date = ?"),
                    {schedule_id, date});
    for (const Record& log : day_logs) {
        if (normalized_time(_text_of(log.value(QStringLiteral("schedule_dose_time")))) == normalized_time(slot)) {
            tx.commit();
            return _text_of(schedule.value(QStringLiteral("next_dose_date")));
        }
    }

    const QString site = _current_injection_site(conn, schedule_id);
    const double amount = _number_field(schedule, QStringLiteral("dose_amount"), 0.0);
    const QString unit = dose_unit_or_mcg(schedule.value(QStringLiteral("dose_unit")));
    // The note is read on the History cards, so its time is written the way
    // the schedule writes one ("8:00 AM"); the slot column keeps the 24-hour form.
    QString note = notes;
    const QString shown_slot = formats::written_time_text(slot);
    if (!shown_slot.isEmpty())
        note = note.isEmpty() ? shown_slot : note + QStringLiteral(" — ") + shown_slot;
    const std::optional<qint64> vial_id = optional_id(schedule.value(QStringLiteral("fridge_vial_id")));
    const std::optional<qint64> room_temp_id = optional_id(schedule.value(QStringLiteral("room_temp_item_id")));

    conn.insert(QStringLiteral("INSERT INTO dose_logs (person_id, fridge_vial_id, room_temp_item_id, peptide_id, "
                               "dose_amount, dose_unit, units_drawn, dose_date, notes, schedule_id, "
                               "schedule_dose_time, injection_site_used) VALUES (?, ?, ?, ?, ?, ?, 0, ?, ?, ?, ?, ?)"),
                {schedule.value(QStringLiteral("person_id")), id_or_null(vial_id), id_or_null(room_temp_id),
                 schedule.value(QStringLiteral("peptide_id")), amount, unit, date, empty_text_if_null(note),
                 schedule_id, empty_text_if_null(slot), empty_text_if_null(site)});

    if (vial_id)
        draw_dose_from_fridge_vial(conn, *vial_id, amount, unit);
    else if (room_temp_id)
        draw_from_room_temp_item(conn, *room_temp_id, amount, unit);

    // Every configured slot of the day logged (this one included): move on.
    QSet<QString> completed{slot};
    for (const Record& log : day_logs) {
        for (const QString& piece : resolved_slots(log.value(QStringLiteral("schedule_dose_time")), times))
            completed.insert(normalized_time(piece));
    }
    bool all_done = true;
    for (const QString& configured : parse_schedule_dose_times(times))
        all_done = all_done && completed.contains(normalized_time(configured));
    QString next = _text_of(schedule.value(QStringLiteral("next_dose_date")));
    if (all_done)
        next = _advance_next_dose_date(conn, schedule_id, day);

    if (!site.isEmpty())
        _advance_injection_site(conn, schedule_id);
    tx.commit();
    return next;
}

Records get_completed_schedule_logs_for_date(const QString& date) {
    Connection conn;
    _ensure_home_checklist_columns(conn);
    try {
        _ensure_room_temp_schema(conn);
    } catch (const StoreError&) {
        // The logs are listed without it.
    }
    return completed_logs(conn, date);
}

// What the board's checks read besides the schema: the titration pass the
// schedules and their steps, the room-temperature links the stock and the
// injectables; the tables the file counts changes of are these.
const QStringList& BOARD_CHECK_TABLES = COUNTED_TABLES;

Records get_home_board_items_for_date(const QString& date) {
    Connection conn;
    const QDate day = _parse_iso_date(date);
    const QDate as_of = day.isValid() ? day : tvx::today();
    const QString checks_key = QStringLiteral("board checks ") + (day.isValid() ? date : as_of.toString(Qt::ISODate));
    // The checks before the rows: the columns the board reads (a step of the
    // schema alone, which may leave a column it could not add for the next
    // read to try again), then the titration pass and the room-temperature
    // links. After a write that touched none of their tables (a setting, a
    // dose log, a vial) those stand as they ran last.
    auto run_checks = [&] {
        _ensure_home_checklist_columns(conn);
        conn.rows_once(checks_key, BOARD_CHECK_TABLES, [&] {
            _apply_titration_updates_if_needed(conn, as_of);
            _ensure_room_temp_schema(conn);
        });
    };

    Records due;
    Records paused;
    Records taken;
    auto read_rows = [&] {
        for (Record& schedule : _board_candidates(conn, date))
            (_is_in_washout(schedule, day) ? paused : due).append(std::move(schedule));
        taken = conn.select(_BOARD_TAKEN_SQL, {date});
    };
    // Due and taken rows from one version of the file (and one lock taken, not
    // two). The checks are asked inside it: when they stand, the file's version
    // and the rows come with that one lock. When they are due they run outside
    // it (they may write), and the rows are read afresh.
    bool read = false;
    {
        ReadTransaction snapshot(conn);
        SharedStamp checks(conn);
        if (conn.schema_done(CHECKLIST_COLUMNS_STEP) && conn.rows_done(checks_key, BOARD_CHECK_TABLES)) {
            read_rows();
            read = true;
        }
    }
    if (!read) {
        {
            SharedStamp checks(conn);
            run_checks();
        }
        ReadTransaction snapshot(conn);
        read_rows();
    }

    // A board has a handful of distinct times, each met on many rows.
    QHash<QString, QString> normal_forms;
    auto normal = [&](const QString& time) -> const QString& {
        auto found = normal_forms.find(time);
        if (found == normal_forms.end())
            found = normal_forms.insert(time, normalized_time(time));
        return *found;
    };
    QHash<QString, QStringList> time_lists;
    auto pieces = [&](const QVariant& times) -> QStringList {
        const QString text = _text_of(times);
        auto found = time_lists.find(text);
        if (found == time_lists.end())
            found = time_lists.insert(text, parse_schedule_dose_times(text));
        return *found;
    };
    Record::Field id_field(QStringLiteral("id"));
    Record::Field schedule_field(QStringLiteral("schedule_id"));
    Record::Field resolved_field(QStringLiteral("resolved_dose_time"));
    Record::Field time_field(QStringLiteral("dose_time"));
    Record::Field times_field(QStringLiteral("dose_times"));
    Record::Field status_field(QStringLiteral("home_status"));

    // Which slots are taken: each piece of a log's resolved time as written,
    // normalised and lower-cased, keyed by schedule.
    using SlotKey = std::pair<qint64, QString>;
    QSet<SlotKey> taken_keys;
    QSet<qint64> taken_schedules;
    for (const Record& log : taken) {
        const qint64 schedule_id = schedule_field.of(log).toLongLong();
        taken_schedules.insert(schedule_id);
        for (const QString& piece : pieces(resolved_field.of(log))) {
            taken_keys.insert({schedule_id, piece});
            taken_keys.insert({schedule_id, normal(piece)});
            taken_keys.insert({schedule_id, piece.toLower()});
        }
    }

    Records items;
    items.reserve(due.size() * 2 + taken.size() + paused.size());
    // Each source row is moved into its last item rather than copied: copying
    // a record of forty fields is most of what building the items costs.
    for (Record& schedule : due) {
        const qint64 schedule_id = id_field.of(schedule).toLongLong();
        const QVariant written = time_field.of(schedule);
        const QStringList times = pieces(written);
        const bool some_taken = taken_schedules.contains(schedule_id);
        if (times.size() <= 1 && some_taken)
            continue;
        QStringList open_times;
        for (const QString& time : times) {
            if (times.size() > 1 && some_taken) {
                const QString trimmed = time.trimmed();
                if (taken_keys.contains({schedule_id, normal(time)}) || taken_keys.contains({schedule_id, trimmed}) ||
                    taken_keys.contains({schedule_id, trimmed.toLower()}))
                    continue;
            }
            open_times.append(time);
        }
        // The row came with home_status "due", a null log_id and dose_times.
        if (open_times.size() == 1 && written.typeId() == QMetaType::QString &&
            written.toString() == open_times.first()) {
            items.append(std::move(schedule));
            continue;
        }
        for (qsizetype i = 0; i < open_times.size(); ++i) {
            const QString& time = open_times.at(i);
            Record item = i + 1 == open_times.size() ? std::move(schedule) : schedule;
            time_field.set(item, time);
            times_field.set(item, time);
            items.append(std::move(item));
        }
    }
    // The row came with home_status "taken", log_id and the schedule as id.
    for (Record& log : taken) {
        const QString time = normal(_text_of(resolved_field.of(log)));
        time_field.set(log, time);
        times_field.set(log, time);
        items.append(std::move(log));
    }
    for (Record& item : paused) {
        const QString times = _text_of(time_field.of(item));
        status_field.set(item, QStringLiteral("washout"));
        time_field.set(item, times);
        times_field.set(item, times);
        items.append(std::move(item));
    }
    return items;
}

} // namespace db
