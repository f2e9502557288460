/*
 * Builds benchmark data through the store and can put a day's doses on it and take them off again.
 * use_household_file comes first, since build_household writes to whichever file the store points
 * at. build_household then inserts people, compounds, vials and schedules in that order, because
 * each needs ids from the ones before, and derives the dose history from the in-memory plans. Its
 * result carries the schedule id that a caller can pass to take_most_of_the_day as the one to
 * leave due. That function returns a TakenDay whose snapshot undo() writes back.
 */
#pragma once

// A busy household for the benchmarks: six profiles, sixty active schedules of
// every kind (a third with several times, a third titrating, some in washout,
// weekday and interval), forty fridge vials and five years of dose history.
// Written straight into the database file the store is pointed at.

#include "clock.h"
#include "database/database.h"

#include <QDir>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <random>

namespace bench {

// The folder a benchmark writes its household files to, or an empty string
// when there is none. TVX_BENCH_KEEP=1 keeps it afterwards, for a look with
// the sqlite3 shell or to rerun one step by hand.
inline QString household_folder(QTemporaryDir& dir) {
    if (!dir.isValid()) {
        std::fprintf(stderr, "no temporary folder\n");
        return {};
    }
    // Being set is what counts, not the value: TVX_BENCH_KEEP=0 keeps the folder as well.
    if (qEnvironmentVariableIsSet("TVX_BENCH_KEEP")) {
        dir.setAutoRemove(false);
        std::printf("Household files in %s\n", qPrintable(dir.path()));
    }
    return dir.path();
}

// Points the store at "household.db" in the benchmark's folder (see
// household_folder); false when there is no folder.
inline bool use_household_file(QTemporaryDir& dir) {
    const QString folder = household_folder(dir);
    if (folder.isEmpty())
        return false;
    // This changes the environment of the whole process. The file lies inside `dir`, whose
    // destructor removes the folder unless auto-remove is off, so `dir` must outlive all use of
    // the store.
    qputenv("TVX_TEST_DB", QDir(folder).filePath(QStringLiteral("household.db")).toUtf8());
    return true;
}

struct Household {
    int schedules = 0;
    int vials = 0;
    int logs = 0;
    // A single-time interval schedule, due today, not titrating nor in washout,
    // drawing from a vial deep enough for thousands of doses.
    qint64 mark_schedule = 0;
};

// An INSERT run many times: the store keeps its statement prepared.
struct Prepared {
    // A reference, so the connection must outlive this struct.
    db::Connection& conn;
    QString sql;
    qint64 last_id = 0;
};

inline Prepared prepared(db::Connection& conn, const QString& sql) {
    return {conn, sql};
}

// last_id holds the id of the latest row alone; read it before the next run.
inline void run(Prepared& statement, const db::Binds& binds) {
    statement.last_id = statement.conn.insert(statement.sql, binds);
}

// The seed fixes the sequence of draws, so one extra pick() or chance() shifts all that follow.
// Dates hang on today, so the same seed gives the same household moved along with the calendar.
// target_logs is aimed at, not hit exactly; the returned counts are the rows really inserted.
inline Household build_household(int target_logs = 100000, unsigned seed = 20260105) {
    std::mt19937 rng(seed);
    // The draw lies in [0, 1), so chance(1.0) always passes and chance(0) never does.
    auto chance = [&](double p) { return std::uniform_real_distribution<double>(0, 1)(rng) < p; };
    // Gives 0 to n - 1, an index into a list of n; n must be at least 1.
    auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };

    db::initialize_database();
    db::_ensure_home_checklist_columns();
    const QDate today = tvx::today();
    Household out;

    db::Connection conn;
    // One transaction spans the whole build, so SQLite does not have to commit each of the many
    // inserts by itself.
    db::Transaction tx(conn);

    QList<qint64> people;
    for (const char* name : {"Ana", "Bo", "Cyra", "Dario", "Elin", "Femi"})
        people.append(conn.insert(QStringLiteral("INSERT INTO people (name) VALUES (?)"), {QString::fromLatin1(name)}));

    // The default compounds plus a few of the household's own.
    for (int i = 1; i <= 8; ++i)
        conn.exec(QStringLiteral("INSERT INTO peptides (name, category) VALUES (?, 'Repair')"),
                  {QStringLiteral("House blend %1").arg(i)});
    // The ids are read back because the store adds compounds of its own; sorting by id keeps the
    // indexes below stable.
    QList<qint64> peptides;
    for (const db::Record& r : conn.select(QStringLiteral("SELECT id FROM peptides ORDER BY id")))
        peptides.append(r.value(QStringLiteral("id")).toLongLong());

    // 40 vials: 32 active (some compounds with two), 8 finished and archived.
    QHash<qint64, qint64> active_vial;
    Prepared vial = prepared(conn, QStringLiteral("INSERT INTO fridge_vials (peptide_id, label, original_strength_mg, "
                                                  "remaining_mg, bac_ml, acetic_ml, mixed_date, discard_date, "
                                                  "is_archived, archived_date) VALUES (?, ?, ?, ?, ?, 0, ?, ?, ?, ?)"));
    for (int i = 0; i < 40; ++i) {
        // Wraps round when there are fewer compounds than vials: with 20 compounds, the vial at i
        // = 20 is the second one for the first compound.
        const qint64 peptide = peptides.at(i % peptides.size());
        const bool archived = i >= 32;
        // Active vials were mixed 0 to 24 days ago, so their discard date, 28 days after mixing,
        // is still at least 4 days off. Archived ones were mixed 60 to 359 days ago, so their
        // archive date, 40 days after mixing, is at least 20 days past.
        const QDate mixed = today.addDays(-(archived ? 60 + pick(300) : pick(25)));
        // A repeated value is a weight: 10 mg comes up in two draws out of five.
        const double strength = QList<double>{5, 10, 10, 15, 20}.at(pick(5));
        run(vial, {peptide, QStringLiteral("Vial %1").arg(i + 1), strength,
                   archived ? 0.0 : strength * (0.2 + 0.8 * std::uniform_real_distribution<double>(0, 1)(rng)),
                   QList<double>{1, 2, 2, 3}.at(pick(4)), mixed.toString(Qt::ISODate),
                   mixed.addDays(28).toString(Qt::ISODate), archived ? 1 : 0,
                   archived ? QVariant(mixed.addDays(40).toString(Qt::ISODate)) : QVariant()});
        // The first active vial of a compound wins; a second one stays in the fridge with no
        // schedule drawing from it.
        if (!archived && !active_vial.contains(peptide))
            active_vial.insert(peptide, vial.last_id);
        ++out.vials;
    }

    // What was inserted for one schedule, kept so that the history can be made without reading the
    // rows back. An invalid `vial` is stored as NULL.
    struct Plan {
        qint64 id;
        qint64 person;
        qint64 peptide;
        QVariant vial;
        double amount;
        QString unit;
        QString days;
        int frequency;
        QStringList times_of_day;
        QDate cycle_start;
        int on;
        int off;
    };
    QList<Plan> plans;
    const QStringList single_times = {QStringLiteral("8:00 AM"), QStringLiteral("9:30 PM"), QString(),
                                      QStringLiteral("7:00 AM")};
    const QStringList weekday_sets = {QStringLiteral("MON,WED,FRI"), QStringLiteral("TUE,THU,SAT"),
                                      QStringLiteral("MON,TUE,WED,THU,FRI"), QStringLiteral("SAT,SUN")};
    const QList<int> frequencies = {1, 1, 1, 2, 3, 7};
    for (int i = 0; i < 60; ++i) {
        Plan p;
        // With six people this is i % 6, so the other patterns on i fall on particular people: the
        // overdue schedules (i % 6 == 5) all belong to the last person.
        p.person = people.at(i % people.size());
        p.peptide = peptides.at((i * 7) % peptides.size());
        p.vial = active_vial.contains(p.peptide) ? QVariant(active_vial.value(p.peptide)) : QVariant();
        p.amount = QList<double>{100, 250, 500, 1, 2}.at(pick(5));
        p.unit = p.amount < 50 ? QStringLiteral("mg") : QStringLiteral("mcg");
        const bool weekday = i % 4 == 1;
        p.days = weekday ? weekday_sets.at(pick(weekday_sets.size())) : QString();
        // Weekday schedules get interval 1 and are governed by their day list instead.
        p.frequency = weekday ? 1 : frequencies.at(pick(frequencies.size()));
        const QString times =
            i % 3 == 0 ? (i % 9 == 0 ? QStringLiteral("7:00 AM, 1:00 PM, 9:00 PM") : QStringLiteral("8:00 AM, 8:00 PM"))
                       : single_times.at(pick(single_times.size()));
        p.times_of_day = db::parse_schedule_dose_times(times);
        // 30 to 1794 days ago, which is later than the first day of the history (1825 days ago).
        p.cycle_start = today.addDays(-(30 + pick(5 * 365 - 60)));
        // Twelve of the sixty cycle, 4 to 8 weeks on and 1 to 3 off; 0 in both means no cycle.
        p.on = i % 5 == 2 ? 4 + pick(5) : 0;
        p.off = p.on ? 1 + pick(3) : 0;
        // Ten schedules are two days overdue, ten are due in one to three days and the other forty
        // today.
        const int offset = i % 6 == 5 ? -2 : (i % 6 == 4 ? 1 + pick(3) : 0);
        p.id = conn.insert(
            QStringLiteral("INSERT INTO schedules (person_id, peptide_id, fridge_vial_id, dose_amount, dose_unit, "
                           "frequency_days, next_dose_date, dose_time, cycle_on_weeks, washout_weeks, "
                           "cycle_start_date, is_active, notes, injection_sites, injection_site_index, schedule_days, "
                           "fasting_required, starting_dose_amount, starting_dose_unit) "
                           "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 1, '', ?, ?, ?, ?, ?, ?)"),
            {p.person, p.peptide, p.vial, p.amount, p.unit, p.frequency, today.addDays(offset).toString(Qt::ISODate),
             times, p.on, p.off, p.cycle_start.toString(Qt::ISODate),
             QStringLiteral("Left abdomen, Right abdomen, Left thigh, Right thigh"), pick(4), p.days,
             i % 7 == 0 ? 1 : 0, p.amount, p.unit});
        if (i % 3 == 1) {
            // Titration: three steps; the last one is in force by now for most.
            int week = 1;
            // Each step lasts two weeks and the next begins 2 to 7 weeks after its start, so steps
            // never overlap. With 250 mcg and draws of 0 and 3 they are weeks 1-2 at 250, 3-4 at
            // 500 and 8-9 at 750.
            for (int step = 0; step < 3; ++step) {
                conn.exec(QStringLiteral("INSERT INTO titration_steps (schedule_id, weeks_from_start, week_end, "
                                         "dose_amount, dose_unit, notes) VALUES (?, ?, ?, ?, ?, '')"),
                          {p.id, week, week + 1, p.amount * (step + 1), p.unit});
                week += 2 + pick(6);
            }
        }
        plans.append(p);
        ++out.schedules;
    }

    // Which times_of_day five years of taking them would have filled, then thinned
    // evenly to the target so the history has about the size asked for.
    struct Slot {
        // `plan` and `slot` are indexes into `plans` and that plan's times_of_day, so neither list
        // may be reordered before the logs are written.
        int plan;
        QDate day;
        int slot;
    };
    QList<Slot> candidates;
    const QDate first = today.addDays(-5 * 365);
    for (int index = 0; index < plans.size(); ++index) {
        const Plan& p = plans.at(index);
        const db::Record shape{{QStringLiteral("cycle_on_weeks"), p.on},
                               {QStringLiteral("washout_weeks"), p.off},
                               {QStringLiteral("cycle_start_date"), p.cycle_start.toString(Qt::ISODate)}};
        // Stops before today, so this history holds past days only.
        for (QDate day = first; day < today; day = day.addDays(1)) {
            // Intervals count from the first day of the history, not from the schedule's next
            // dose: every third day means days 0, 3, 6 and so on. For weekdays, dayOfWeek() is 1
            // on Monday, hence the minus one.
            if (p.days.isEmpty() ? first.daysTo(day) % p.frequency != 0
                                 : !p.days.contains(db::WEEKDAY_CODES.at(day.dayOfWeek() - 1)))
                continue;
            if (db::_is_in_washout(shape, day))
                continue;
            for (int s = 0; s < p.times_of_day.size(); ++s)
                candidates.append({index, day, s});
        }
    }
    // With 150000 candidates and a target of 100000, each is kept with a chance of about 0.67.
    // Fewer candidates than the target caps this at 1, so all are kept and the history is shorter
    // than asked.
    const double keep = std::min(1.0, double(target_logs) / double(candidates.size()));

    Prepared log = prepared(
        conn, QStringLiteral("INSERT INTO dose_logs (person_id, fridge_vial_id, peptide_id, dose_amount, dose_unit, "
                             "units_drawn, dose_date, notes, created_at, schedule_id, injection_site_used, "
                             "schedule_dose_time) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    const QStringList sites = {QStringLiteral("Left abdomen"), QStringLiteral("Right abdomen"),
                               QStringLiteral("Left thigh"), QStringLiteral("Right thigh")};
    // Candidates run schedule by schedule, so log ids do not follow the dates across the table.
    for (const Slot& s : candidates) {
        if (!chance(keep))
            continue;
        const Plan& p = plans.at(s.plan);
        const QString slot = db::normalized_time(p.times_of_day.at(s.slot));
        const QString date = s.day.toString(Qt::ISODate);
        // About one log in fifty carries drawn units and no slot time.
        const bool by_hand = chance(0.02);
        // The hour comes from the slot index: 08, 14 and 20 for slots 0, 1 and 2. A fourth daily
        // time would give hour 26, so this sum has to change if one is added.
        run(log, {p.person, p.vial, p.peptide, p.amount, p.unit, by_hand ? 12.5 : 0.0, date,
                  slot.isEmpty() ? QStringLiteral("Taken from Home tracker")
                                 : QStringLiteral("Taken from Home tracker — ") + slot,
                  date + QStringLiteral(" %1:%2:00")
                             .arg(8 + s.slot * 6, 2, 10, QLatin1Char('0'))
                             .arg(pick(60), 2, 10, QLatin1Char('0')),
                  p.id, sites.at(pick(sites.size())), by_hand ? QVariant() : QVariant(slot)});
        ++out.logs;
    }
    // This morning's slot of every third multi-time schedule is already ticked.
    for (const Plan& p : plans) {
        if (p.times_of_day.size() < 2 || p.id % 3 != 0)
            continue;
        const QString slot = db::normalized_time(p.times_of_day.first());
        run(log, {p.person, p.vial, p.peptide, p.amount, p.unit, 0.0, today.toString(Qt::ISODate),
                  QStringLiteral("Taken from Home tracker — ") + slot,
                  today.toString(Qt::ISODate) + QStringLiteral(" 08:01:00"), p.id, sites.first(), slot});
        ++out.logs;
    }

    for (const Plan& p : plans) {
        // Given the patterns above, just i % 6 == 2 can pass: multiples of three have several
        // times, i % 3 == 1 titrates and i % 6 == 5 is overdue. Dropping the cycling ones (2 and
        // 32) leaves eight candidates, which still need a set time and a vial. Changing a modulus
        // above can leave none.
        if (p.times_of_day.size() == 1 && !p.times_of_day.first().isEmpty() && p.days.isEmpty() && p.on == 0 &&
            p.vial.isValid() &&
            conn.scalar(QStringLiteral("SELECT 1 FROM titration_steps WHERE schedule_id = ?"), {p.id}).isNull() &&
            conn.scalar(QStringLiteral("SELECT next_dose_date FROM schedules WHERE id = ?"), {p.id}).toString() ==
                today.toString(Qt::ISODate)) {
            out.mark_schedule = p.id;
            // Both strengths are raised together so the vial never holds more than its original
            // amount. Other schedules for the same compound draw from this vial too.
            conn.exec(QStringLiteral("UPDATE fridge_vials SET remaining_mg = 1000000, original_strength_mg = 1000000 "
                                     "WHERE id = ?"),
                      {p.vial});
            break;
        }
    }
    tx.commit();
    // 0 stands for none found. The rows are already committed here, so the file holds the
    // household even when this throws.
    if (out.mark_schedule == 0)
        throw db::StoreError(QStringLiteral("the household has no schedule to mark taken"));
    return out;
}

// The evening board: most of the day's slots ticked, undone afterwards.
struct TakenDay {
    int due = 0;
    int taken = 0;
    db::Records schedules;
    db::Records vials;

    // Writes back the whole snapshot, so any other change made since to these columns is lost as
    // well. The exact match on the note spares the logs that take_or_undo writes as 'bench'.
    void undo() const {
        db::Connection conn;
        db::Transaction tx(conn);
        conn.exec(QStringLiteral("DELETE FROM dose_logs WHERE notes = 'bench taken'"));
        for (const db::Record& s : schedules)
            conn.exec(QStringLiteral("UPDATE schedules SET next_dose_date = ?, injection_site_index = ? WHERE id = ?"),
                      {s.value(QStringLiteral("next_dose_date")), s.value(QStringLiteral("injection_site_index")),
                       s.value(QStringLiteral("id"))});
        for (const db::Record& v : vials)
            conn.exec(QStringLiteral("UPDATE fridge_vials SET remaining_mg = ?, is_archived = ?, archived_date = ? "
                                     "WHERE id = ?"),
                      {v.value(QStringLiteral("remaining_mg")), v.value(QStringLiteral("is_archived")),
                       v.value(QStringLiteral("archived_date")), v.value(QStringLiteral("id"))});
        tx.commit();
    }
};

// Every due slot but one in five, and never `keep_due` (the dose-action row's schedule).
inline TakenDay take_most_of_the_day(const QString& today, qint64 keep_due) {
    TakenDay out;
    {
        // The snapshot must come before the first dose is marked, or undo() would restore changed
        // rows. The block closes this connection before the store functions do their work.
        db::Connection conn;
        out.schedules = conn.select(QStringLiteral("SELECT id, next_dose_date, injection_site_index FROM schedules"));
        out.vials =
            conn.select(QStringLiteral("SELECT id, remaining_mg, is_archived, archived_date FROM fridge_vials"));
    }
    int index = 0;
    for (const db::Record& item : db::get_home_board_items_for_date(today)) {
        if (item.value(QStringLiteral("home_status")).toString() != QStringLiteral("due"))
            continue;
        ++out.due;
        const qint64 id = item.value(QStringLiteral("id")).toLongLong();
        // The kept schedule is tested first and does not advance `index`. With 12 due slots, one
        // of them kept, the other 11 run from 0 to 10; 4 and 9 are left, so `due` is 12 and
        // `taken` is 9. Skipping it also means take_or_undo, which looks for the newest 'bench%'
        // note, finds no log from here on that schedule.
        if (id == keep_due || index++ % 5 == 4)
            continue;
        // The note must stay the same as the one undo() deletes by. The dose time tells the slots
        // of a multi-time schedule apart.
        db::mark_schedule_taken(id, today, QStringLiteral("bench taken"),
                                item.value(QStringLiteral("dose_time")).toString());
        ++out.taken;
    }
    return out;
}

} // namespace bench
