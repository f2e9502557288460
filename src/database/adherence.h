#pragma once

#include "database/connection.h"

#include <QDate>

// What adherence is counted from: a person's active schedules with their dose
// logs and skip records. The counting itself is a rule (rules/adherence.h).
namespace db {

// One dose log as adherence reads it (years of them are read at once, so not
// as records): its schedule, date, the slot it ticked off (empty for a log
// written by hand), the time typed with it and when it was written (UTC text).
struct AdherenceLog {
    qint64 schedule_id = 0;
    QString dose_date;
    QString slot;
    QString dose_time;
    QString created_at;
};

// One skip record: its schedule, day and slot (empty: the whole day).
struct AdherenceSkip {
    qint64 schedule_id = 0;
    QString skip_date;
    QString slot;
};

// A period a schedule was paused: from `paused_on` up to, not including,
// `resumed_on` (empty: still paused).
struct AdherencePause {
    qint64 schedule_id = 0;
    QString paused_on;
    QString resumed_on;
};

struct AdherenceRows {
    Records schedules; // id, peptide_name, dose_time, schedule_days, frequency_days, cycle_on_weeks,
                       // washout_weeks, cycle_start_date, next_dose_date, created_at
    QList<AdherenceLog> logs;
    QList<AdherenceSkip> skips;
    QList<AdherencePause> pauses;
};

// The person's active schedules (by compound name, then id), everything
// logged or skipped for them up to `last` (invalid: no limit) and their pauses,
// read in one deferred transaction: a few statements, no write lock, nothing
// created (a file from before skip and pause records simply has none).
AdherenceRows get_adherence_rows(qint64 person_id, const QDate& last = QDate());

// Skip records of a schedule, oldest first (id, schedule_id, person_id,
// skip_date, dose_time, created_at); none on a file from before skip records.
Records get_dose_skips(qint64 schedule_id);

} // namespace db
