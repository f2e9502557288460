#pragma once

#include "database/connection.h"

#include <functional>

// Dose logs (the history), what logging a dose does to stock and to its
// schedule, marking a scheduled slot taken from the Home board, and the board's
// items for a day.
namespace db {

// A logged or scheduled dose's unit as the store takes it: empty is "mcg".
QString dose_unit_or_mcg(const QVariant& unit);

// Keys of `data`: person_id, peptide_id, fridge_vial_id, schedule_id,
// dose_amount, dose_unit ("mcg"), units_drawn (0), dose_date (today), dose_time,
// notes. Draws the dose from the vial and moves the schedule to its next date.
qint64 add_dose_log(const Record& data);
qint64 log_dose_from_fridge(qint64 person_id, qint64 fridge_vial_id, qint64 peptide_id, double dose_amount,
                            const QString& dose_unit = QStringLiteral("mcg"), double units_drawn = 0,
                            const QString& dose_date = QString(), const QString& notes = QString());
// Rewrites person, vial, peptide, amount, unit, units drawn, date and notes;
// stock and schedule stay as they are.
void update_dose_log(qint64 log_id, const Record& data);
// With a rollback schedule and date (both given), the schedule's next dose date
// goes back to that date. Stock is never given back.
void delete_dose_log(qint64 log_id, std::optional<qint64> rollback_schedule_id = std::nullopt,
                     const QString& rollback_date = QString());
// History records, newest first.
Records get_dose_logs(int limit = 200);

// What the history screen asks for: a date window (inclusive ISO bounds, empty
// for open ends; within a window only valid calendar dates count), one compound
// or all, and how many rows at most.
struct DoseLogFilter {
    QString first_date;
    QString last_date;
    std::optional<qint64> peptide_id;
    int limit = 1000;
};
// The newest `limit` matching logs (columns as get_dose_logs, plus vial_is_archived),
// how many match in all, how many logs the history holds and how many are dated today.
struct DoseLogPage {
    Records logs;
    qint64 matching = 0;
    qint64 total = 0;
    qint64 today = 0;
};
DoseLogPage get_dose_log_page(const DoseLogFilter& filter);
// The window and compound of a filter as SQL conditions on the log `l`, their
// values appended to `binds` (every history read builds its filter on these).
QStringList _dose_log_conditions(const DoseLogFilter& filter, Binds& binds);
// The history's columns with the joins they come from ("SELECT … FROM
// dose_logs l JOIN …"), and its FROM clause alone (logs of existing people
// and compounds), for the history reads that build their own statements.
const QString& _history_select();
const QString& _history_from();
// Every log the filter matches (its limit does not apply), newest first, in
// the columns of get_dose_log_page, handed to `row` one at a time as a single
// forward-only query reads them, so a long history never sits in memory whole.
// An exception thrown by `row` ends the read and passes on.
void for_each_dose_log(const DoseLogFilter& filter, const std::function<void(const Record&)>& row);

// Logs one slot of a schedule for the date (empty = today), draws the dose,
// and moves the schedule on once every slot of that date is logged. Returns
// the schedule's next dose date. Throws "Schedule was not found.".
QString mark_schedule_taken(qint64 schedule_id, const QString& taken_date = QString(),
                            const QString& notes = QStringLiteral("Taken from Home tracker"),
                            const QString& dose_time = QString());
// Scheduled logs of the date, with person, peptide, vial, room-temperature item,
// schedule fields and resolved_dose_time.
Records get_completed_schedule_logs_for_date(const QString& date);
// Due slots, then taken slots, then schedules paused by washout; each item has
// home_status "due", "taken" or "washout", id (schedule), log_id, dose_time, dose_times.
Records get_home_board_items_for_date(const QString& date);

// The statements behind the board and history reads (the benchmark runs them
// bare as its floor). The taken items bind the date; history binds the limit.
// The completed logs with the fields of a taken board item.
extern const QString _BOARD_TAKEN_SQL;
extern const QString _DOSE_HISTORY_SQL;

void _ensure_home_checklist_columns();
void _ensure_home_checklist_columns(Connection& conn);

} // namespace db
