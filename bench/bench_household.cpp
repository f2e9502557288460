// Household-scale timings of the reads and writes behind the Home board, the
// schedule board and the dose history, each set beside its floor: the same
// statements run bare on a connection that is already open. Operations run as
// in the program, with no other connection open, so each one also pays for
// the journal being folded back when its connection closes.
//
//   make bench            (or ./build/bench/bench_household [runs])

#include "household.h"

#include "clock.h"
#include "database/database.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QSqlRecord>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

struct Stats {
    double median = 0;
    double p10 = 0;
    double p90 = 0;
};

Stats summarise(QList<double> times) {
    std::sort(times.begin(), times.end());
    auto at = [&](double q) { return times.at(std::min<qsizetype>(times.size() - 1, qsizetype(q * times.size()))); };
    return {at(0.5), at(0.1), at(0.9)};
}

double run_once(const std::function<void()>& body) {
    QElapsedTimer timer;
    timer.start();
    body();
    return double(timer.nsecsElapsed()) / 1e6;
}

// Milliseconds per call, after a short warm-up.
Stats measure(int runs, const std::function<void()>& body) {
    for (int i = 0; i < std::min(runs, 3); ++i)
        body();
    QList<double> times;
    for (int i = 0; i < runs; ++i)
        times.append(run_once(body));
    return summarise(times);
}

struct Paired {
    Stats op;
    Stats floor;
    Stats ratio;
};

// An operation times itself (so it can leave out bookkeeping between its
// parts); the floor gets a connection opened and warmed beforehand and closed
// afterwards, both untimed.
using Timed = std::function<double()>;
using Floor = std::function<void(db::Connection&)>;

double floor_once(const Floor& floor) {
    db::Connection conn;
    conn.scalar(QStringLiteral("SELECT 1 FROM people LIMIT 1"));
    QElapsedTimer timer;
    timer.start();
    floor(conn);
    return double(timer.nsecsElapsed()) / 1e6;
}

// Operation and floor in alternation, so both meet the same load on a shared
// machine; the ratio is the median of the per-pair ratios.
Paired measure_pair(int runs, const Timed& op, const Floor& floor) {
    for (int i = 0; i < std::min(runs, 3); ++i) {
        op();
        floor_once(floor);
    }
    QList<double> op_times;
    QList<double> floor_times;
    QList<double> ratios;
    for (int i = 0; i < runs; ++i) {
        const double a = op();
        const double b = floor_once(floor);
        op_times.append(a);
        floor_times.append(b);
        ratios.append(b > 0 ? a / b : 0);
    }
    return {summarise(op_times), summarise(floor_times), summarise(ratios)};
}

Timed timed(const std::function<void()>& body) {
    return [body] { return run_once(body); };
}

volatile qint64 g_sink = 0;

// Steps through every row and reads every column, as a caller must at least do.
void drain(QSqlQuery& query) {
    int columns = -1;
    qint64 sum = 0;
    while (query.next()) {
        if (columns < 0)
            columns = query.record().count();
        for (int i = 0; i < columns; ++i)
            sum += query.value(i).isNull() ? 0 : 1;
    }
    g_sink = g_sink + sum;
}

// A statement straight through Qt's driver on the open connection: no checks,
// no records.
void bare(db::Connection& conn, const QString& sql, const db::Binds& binds = {}) {
    QSqlQuery query(conn.handle());
    query.setForwardOnly(true);
    if (!query.prepare(sql))
        throw db::StoreError(QStringLiteral("cannot prepare: ") + sql);
    for (const QVariant& value : binds)
        query.addBindValue(value);
    if (!query.exec())
        throw db::StoreError(QStringLiteral("cannot run: ") + sql);
    drain(query);
}

qint64 last_log_of(qint64 schedule_id) {
    db::Connection conn;
    return conn.scalar(QStringLiteral("SELECT MAX(id) FROM dose_logs WHERE schedule_id = ?"), {schedule_id})
        .toLongLong();
}

// The statements of marking one slot taken and of its undo, as the store runs them.
void mark_and_undo_bare(db::Connection& conn, qint64 mark, const QString& today) {
    {
        db::Transaction tx(conn);
        const db::Record s = conn.select_one(QStringLiteral("SELECT * FROM schedules WHERE id = ?"), {mark});
        bare(conn, QStringLiteral("SELECT schedule_dose_time FROM dose_logs WHERE schedule_id = ? AND dose_date = ?"),
             {mark, today});
        bare(conn, QStringLiteral("SELECT injection_sites, injection_site_index FROM schedules WHERE id = ?"), {mark});
        const QString slot = db::_normalized_time(s.value(QStringLiteral("dose_time")).toString());
        const qint64 log = conn.insert(
            QStringLiteral("INSERT INTO dose_logs (person_id, fridge_vial_id, room_temp_item_id, peptide_id, "
                           "dose_amount, dose_unit, units_drawn, dose_date, notes, schedule_id, schedule_dose_time, "
                           "injection_site_used) VALUES (?, ?, ?, ?, ?, ?, 0, ?, ?, ?, ?, ?)"),
            {s.value(QStringLiteral("person_id")), s.value(QStringLiteral("fridge_vial_id")), QVariant(),
             s.value(QStringLiteral("peptide_id")), s.value(QStringLiteral("dose_amount")),
             s.value(QStringLiteral("dose_unit")), today, QStringLiteral("Taken from Home tracker"), mark, slot,
             QStringLiteral("Left abdomen")});
        conn.exec(QStringLiteral("UPDATE fridge_vials SET remaining_mg = MAX(remaining_mg - ?, 0) WHERE id = ?"),
                  {0.25, s.value(QStringLiteral("fridge_vial_id"))});
        conn.exec(QStringLiteral("UPDATE fridge_vials SET is_archived = 1, archived_date = ? WHERE id = ? AND "
                                 "COALESCE(is_archived, 0) = 0 AND remaining_mg <= 0 AND peptide_id IN (SELECT id "
                                 "FROM peptides WHERE requires_reconstitution = 1 OR requires_reconstitution IS NULL)"),
                  {today, s.value(QStringLiteral("fridge_vial_id"))});
        bare(conn, QStringLiteral("SELECT schedule_days, frequency_days FROM schedules WHERE id = ?"), {mark});
        conn.exec(QStringLiteral("UPDATE schedules SET next_dose_date = ? WHERE id = ?"),
                  {tvx::today().addDays(1).toString(Qt::ISODate), mark});
        bare(conn, QStringLiteral("SELECT injection_sites, injection_site_index FROM schedules WHERE id = ?"), {mark});
        conn.exec(QStringLiteral("UPDATE schedules SET injection_site_index = ? WHERE id = ?"), {1, mark});
        tx.commit();
        db::Transaction undo(conn);
        conn.exec(QStringLiteral("DELETE FROM dose_logs WHERE id = ?"), {log});
        conn.exec(QStringLiteral("UPDATE schedules SET next_dose_date = ? WHERE id = ?"), {today, mark});
        undo.commit();
    }
}

void row(const char* name, const Paired& p) {
    std::printf("  %-38s %8.3f  [%7.3f – %7.3f]   %8.3f  [%7.3f – %7.3f]   %5.2fx [%4.2f – %4.2f]\n", name, p.op.median,
                p.op.p10, p.op.p90, p.floor.median, p.floor.p10, p.floor.p90, p.ratio.median, p.ratio.p10, p.ratio.p90);
}

void piece(const char* name, const Stats& s) {
    std::printf("    %-40s %8.3f  [%7.3f – %7.3f]\n", name, s.median, s.p10, s.p90);
}

void suite(const char* title, const bench::Household& house, int runs) {
    const QString today = tvx::today_iso();
    const qint64 mark = house.mark_schedule;

    std::printf("\n%s (%d runs each; milliseconds: median [p10 – p90])\n", title, runs);
    std::printf("  %-38s %8s  %-21s   %8s  %-21s   %s\n", "operation", "median", "spread", "floor", "spread",
                "ratio [p10 – p90]");

    row("get_home_board_items_for_date(today)",
        measure_pair(runs, timed([&] { g_sink = g_sink + db::get_home_board_items_for_date(today).size(); }),
                     [&](db::Connection& conn) {
                         bare(conn, db::_DUE_CANDIDATES_SQL, {today, db::_weekday_code(today), today});
                         bare(conn, db::_COMPLETED_LOGS_SQL, {today});
                     }));

    row("mark_schedule_taken + undo", measure_pair(
                                          runs,
                                          [&] {
                                              const double taking =
                                                  run_once([&] { db::mark_schedule_taken(mark, today); });
                                              const qint64 log = last_log_of(mark);
                                              return taking + run_once([&] { db::delete_dose_log(log, mark, today); });
                                          },
                                          [&](db::Connection& conn) { mark_and_undo_bare(conn, mark, today); }));

    row("get_schedules()", measure_pair(runs, timed([&] { g_sink = g_sink + db::get_schedules().size(); }),
                                        [&](db::Connection& conn) { bare(conn, db::_schedules_sql(false)); }));

    row("get_dose_logs(1000)", measure_pair(runs, timed([&] { g_sink = g_sink + db::get_dose_logs(1000).size(); }),
                                            [&](db::Connection& conn) { bare(conn, db::_DOSE_HISTORY_SQL, {1000}); }));

    // The history screen's read: a page of 100 logs plus its counts, per date
    // window; the floor is the bare statement of the older 1000-row read.
    for (const auto& [name, days] :
         {std::pair{"get_dose_log_page(30 days, 100)", 30}, std::pair{"get_dose_log_page(all, 100)", 0}}) {
        db::DoseLogFilter filter;
        filter.limit = 100;
        if (days > 0) {
            filter.first_date = tvx::today().addDays(-(days - 1)).toString(Qt::ISODate);
            filter.last_date = today;
        }
        row(name, measure_pair(runs, timed([&] { g_sink = g_sink + db::get_dose_log_page(filter).logs.size(); }),
                               [&](db::Connection& conn) { bare(conn, db::_DOSE_HISTORY_SQL, {1000}); }));
    }

    // Where an operation's time goes beyond its floor.
    std::printf("  pieces:\n");
    piece("connection: open, first statement, close", measure(runs, [] {
              db::Connection conn;
              conn.scalar(QStringLiteral("SELECT 1 FROM people LIMIT 1"));
          }));
    piece("the same with another connection open", [&] {
        db::Connection other;
        other.scalar(QStringLiteral("SELECT 1 FROM people LIMIT 1"));
        return measure(runs, [] {
            db::Connection conn;
            conn.scalar(QStringLiteral("SELECT 1 FROM people LIMIT 1"));
        });
    }());
    db::Connection conn;
    conn.scalar(QStringLiteral("SELECT 1 FROM people LIMIT 1"));
    piece("_ensure_room_temp_schema", measure(runs, [&] { db::_ensure_room_temp_schema(conn); }));
    piece("_ensure_home_checklist_columns", measure(runs, [&] { db::_ensure_home_checklist_columns(conn); }));
    piece("titration pass (nothing to change)",
          measure(runs, [&] { db::_apply_titration_updates_if_needed(conn, tvx::today()); }));
    piece("due candidates, bare", measure(runs, [&] {
              bare(conn, db::_DUE_CANDIDATES_SQL, {today, db::_weekday_code(today), today});
          }));
    piece("due candidates as records",
          measure(runs, [&] { g_sink = g_sink + db::_due_candidates(conn, today).size(); }));
    piece("completed logs, bare", measure(runs, [&] { bare(conn, db::_COMPLETED_LOGS_SQL, {today}); }));
    piece("completed logs as records",
          measure(runs, [&] { g_sink = g_sink + conn.select(db::_COMPLETED_LOGS_SQL, {today}).size(); }));
    piece("1000 history rows as records",
          measure(runs, [&] { g_sink = g_sink + conn.select(db::_DOSE_HISTORY_SQL, {1000}).size(); }));
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(5, QString::fromLocal8Bit(argv[1]).toInt()) : 200;
    QTemporaryDir dir;
    if (!dir.isValid()) {
        std::fprintf(stderr, "no temporary folder\n");
        return 1;
    }
    // TVX_BENCH_KEEP=1 keeps the household file for a look with the sqlite3 shell.
    if (qEnvironmentVariableIsSet("TVX_BENCH_KEEP")) {
        dir.setAutoRemove(false);
        std::printf("Household file: %s/household.db\n", qPrintable(dir.path()));
    }
    qputenv("TVX_TEST_DB", QDir(dir.path()).filePath(QStringLiteral("household.db")).toUtf8());

    try {
        QElapsedTimer timer;
        timer.start();
        const bench::Household house = bench::build_household();
        std::printf("Household: 6 profiles, %d active schedules, %d fridge vials, %d dose logs (built in %.1f s)\n",
                    house.schedules, house.vials, house.logs, double(timer.elapsed()) / 1000.0);
        std::printf("Today: %s; board items today: %lld\n", qPrintable(tvx::today_iso()),
                    qlonglong(db::get_home_board_items_for_date(tvx::today_iso()).size()));

        suite("With the dose_logs indexes", house, runs);
        {
            db::Connection conn;
            conn.exec(QStringLiteral("DROP INDEX IF EXISTS idx_dose_logs_dose_date"));
            conn.exec(QStringLiteral("DROP INDEX IF EXISTS idx_dose_logs_schedule_date"));
        }
        suite("Without them (the file as an older version left it)", house, std::max(5, runs / 20));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "benchmark failed: %s\n", e.what());
        return 1;
    }
    return 0;
}
