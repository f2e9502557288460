#pragma once

#include "database/connection.h"
#include "database/schedule_rules.h"

#include <QHash>

#include <QDate>
#include <QStringList>

// Dosing schedules and their titration steps: adding, changing and reading
// them, the due lists, and the pieces dose recording runs on its own
// connection. The date rules they follow are in schedule_rules.h.
namespace db {

// --- Schedules -------------------------------------------------------------

// Keys of `data`: person_id, peptide_id, fridge_vial_id, room_temp_item_id,
// dose_amount, dose_unit, frequency_days, next_dose_date, dose_time,
// schedule_days, cycle_on_weeks, washout_weeks, cycle_start_date, is_active,
// notes, injection_sites, fasting_required, starting_dose_amount,
// starting_dose_unit. Absent keys take their defaults.
qint64 add_schedule(const Record& data);
// Rewrites the whole schedule (all keys of add_schedule) except the site index.
// Throws "Schedule was not found." for an unknown id.
void update_schedule(qint64 schedule_id, const Record& data);
// Joined schedule records (person, peptide, linked vial, linked room-temperature
// item); active ones first, then by next dose date, time, person and peptide.
Records get_schedules(bool include_inactive = false);
void delete_schedule(qint64 schedule_id);
void delete_schedule_from_home(qint64 schedule_id);
void set_schedule_active(qint64 schedule_id, bool active);

// Due records for an ISO date: active, next dose date on or before it, on one
// of its weekdays, not yet logged (single-time schedules) and not in washout.
Records get_due_schedules_for_date(const QString& date);
// The schedules that would be due on the date but are in washout.
Records get_washout_schedules_for_date(const QString& date);

// --- Titration -------------------------------------------------------------

Records get_titration_steps(qint64 schedule_id);
// Every schedule's steps in one read (boards), each list ordered as above.
QHash<qint64, Records> get_titration_steps_by_schedule();
qint64 add_titration_step(qint64 schedule_id, int weeks_from_start, double dose_amount,
                          const QString& dose_unit = QStringLiteral("mcg"), const QString& notes = QString(),
                          int week_end = 0);
// Keys of each step: weeks_from_start, week_end, dose_amount, dose_unit, notes.
void replace_titration_steps(qint64 schedule_id, const Records& steps);
void delete_titration_step(qint64 step_id);
// The step in force today while its window lasts, else the next one, with
// step_date, step_end_date (ISO) and days_until; an empty record when none.
Record get_next_titration_step(qint64 schedule_id);
// Rewrites dose_amount/dose_unit of active schedules (or of the one given) to
// the step in force on the date (empty = today); returns how many changed.
int apply_titration_updates(const QString& as_of_date = QString(), std::optional<qint64> schedule_id = std::nullopt);

// --- Next dose date and sites ----------------------------------------------

// Moves the next dose date on from the date (empty = today) without a dose log;
// returns the new date. Throws "Schedule was not found.".
QString skip_schedule_once(qint64 schedule_id, const QString& from_date = QString());
// The site in turn, or an empty text when the schedule has no sites or is unknown.
QString get_current_injection_site(qint64 schedule_id);
void advance_injection_site(qint64 schedule_id);

// --- Pieces on the caller's connection (dose recording and the board) -------

// Titration for one schedule or all active ones, on the caller's connection and
// inside the caller's transaction; returns how many changed.
int _apply_titration_updates(Connection& conn, const QDate& as_of, std::optional<qint64> schedule_id);
// Applies titration as of the date, taking its own short write transaction only
// when some dose actually changes (so reads stay lock-free).
int _apply_titration_updates_if_needed(Connection& conn, const QDate& as_of,
                                       std::optional<qint64> schedule_id = std::nullopt);
QString _current_injection_site(Connection& conn, qint64 schedule_id);
void _advance_injection_site(Connection& conn, qint64 schedule_id);
// Moves the schedule's next dose date on from `base`; returns the new ISO date,
// or an empty text when the schedule does not exist.
QString _advance_next_dose_date(Connection& conn, qint64 schedule_id, const QDate& base);
// Due candidates for the date (active, on or before, weekday, not yet logged),
// ordered, before the washout split. The caller has run the ensure steps.
Records _due_candidates(Connection& conn, const QString& date);
// The same rows with the Home board's fields of a due item already in them:
// home_status "due", a null log_id and dose_times equal to dose_time.
Records _board_candidates(Connection& conn, const QString& date);

// The statements behind the schedule reads (the benchmark runs them bare as
// its floor). Due candidates bind: date, its weekday code, date.
extern const QString _DUE_CANDIDATES_SQL;
extern const QString _BOARD_CANDIDATES_SQL;
QString _schedules_sql(bool include_inactive);

} // namespace db
