// Household-scale timings of the reads and writes behind the Home board, the
// schedule board and the dose history, each set beside its floor: the same
// statements run bare through SQLite's C interface on a connection that is
// already open, with statements prepared once. Operations run as in the
// program, on the store's kept connection. Each row prints its goal where it
// has one.
//
//   make bench            (or ./build/bench/bench_household [runs])

#include "household.h"

#include "clock.h"
#include "database/database.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

// One row's timings boiled down to three figures: milliseconds for an operation, a floor or a
// piece, but plain quotients when it holds the ratios in Paired.
struct Stats {
    double median = 0;
    double p10 = 0;
    double p90 = 0;
};

// Sorts its own copy of the samples and picks by position, index q * n rounded down, without
// interpolating. With 200 samples the median is index 100, p10 index 20 and p90 index 180; with 5
// samples they are indexes 2, 0 and 4. The list must not be empty, which holds because the run
// count is kept at 5 or more in main and in the second suite.
Stats summarise(QList<double> times) {
    std::sort(times.begin(), times.end());
    auto at = [&](double q) { return times.at(std::min<qsizetype>(times.size() - 1, qsizetype(q * times.size()))); };
    return {at(0.5), at(0.1), at(0.9)};
}

// The clock is monotonic and read in nanoseconds, so results below a millisecond keep their
// fraction: 250,000 ns comes back as 0.25.
double run_once(const std::function<void()>& body) {
    QElapsedTimer timer;
    timer.start();
    body();
    return double(timer.nsecsElapsed()) / 1e6;
}

// Milliseconds per call, after a short warm-up.
Stats measure(int runs, const std::function<void()>& body) {
    // The warm-up results are thrown away, so one-off costs such as preparing a statement or
    // filling a page cache stay out of the samples.
    for (int i = 0; i < std::min(runs, 3); ++i)
        body();
    QList<double> times;
    for (int i = 0; i < runs; ++i)
        times.append(run_once(body));
    return summarise(times);
}

// Results are folded into this volatile so that the compiler has to treat them as used and cannot
// drop the work that produced them. The value itself means nothing.
volatile qint64 g_sink = 0;

// The ratio has its own Stats because it cannot be worked out from the other two medians. For the
// pairs 2/1, 3/3 and 10/4 both medians are 3, which would suggest 1.0, while the per-pair ratios
// 2, 1 and 2.5 have the median 2.
struct Paired {
    Stats op;
    Stats floor;
    Stats ratio;
};

// The floor: one sqlite3 connection opened once with the store's settings, its
// statements prepared once, every column of every row read by its type. No
// records, no checks, no ensure steps.
class Bare {
public:
    // Opens without SQLITE_OPEN_CREATE, so the household file must already exist.
    // SQLITE_OPEN_NOMUTEX leaves out SQLite's own locking for the connection, so one Bare must not
    // be used from two threads at once.
    explicit Bare(const QString& path) {
        if (sqlite3_open_v2(QFile::encodeName(path).constData(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                            nullptr) != SQLITE_OK)
            throw db::StoreError(QStringLiteral("cannot open ") + path);
        // The store has its own connection to the same file. If that one holds a lock, a statement
        // here waits up to ten seconds before it gives up with a busy error.
        sqlite3_busy_timeout(m_db, 10000);
        sqlite3_exec(m_db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
        // SQLite keeps this setting per connection, not in the file, so it has to be set here for
        // the floor's inserts and deletes to pay for the same foreign key checks.
        sqlite3_exec(m_db, "PRAGMA foreign_keys=ON", nullptr, nullptr, nullptr);
    }
    // The object owns a raw connection and raw statements; a copy would finalize and close them a
    // second time.
    Bare(const Bare&) = delete;
    Bare& operator=(const Bare&) = delete;
    ~Bare() {
        // Statements go before the connection. sqlite3_close_v2 would otherwise keep the
        // connection alive until the last of them was finalized.
        for (sqlite3_stmt* stmt : std::as_const(m_statements))
            sqlite3_finalize(stmt);
        sqlite3_close_v2(m_db);
    }

    // Runs the statement to its end, reading every value; returns the first
    // row's first column as an integer (ids, counts).
    qint64 run(const QString& sql, const db::Binds& binds = {}) {
        sqlite3_stmt* stmt = statement(sql);
        for (int i = 0; i < binds.size(); ++i) {
            const QVariant& v = binds.at(i);
            // Null is tested before the type because a QVariant can be null and still carry one,
            // such as a null QString, which would then be bound as text. SQLite numbers parameters
            // from 1, hence i + 1 throughout. Whatever is neither null, double nor string goes in
            // as a 64-bit integer.
            if (v.isNull())
                sqlite3_bind_null(stmt, i + 1);
            else if (v.typeId() == QMetaType::Double)
                sqlite3_bind_double(stmt, i + 1, v.toDouble());
            else if (v.typeId() == QMetaType::QString) {
                const QByteArray text = v.toString().toUtf8();
                // SQLITE_TRANSIENT makes SQLite take its own copy, needed because the byte array
                // is gone by the time the statement is stepped.
                sqlite3_bind_text(stmt, i + 1, text.constData(), int(text.size()), SQLITE_TRANSIENT);
            } else
                sqlite3_bind_int64(stmt, i + 1, v.toLongLong());
        }
        qint64 first = 0;
        qint64 sum = 0;
        bool at_first = true;
        int rc;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            const int columns = sqlite3_column_count(stmt);
            for (int c = 0; c < columns; ++c) {
                // Each value is fetched in its stored type, so SQLite has no conversion to do and
                // the floor stays as low as it can be. The sum only gives the fetched values a
                // use.
                switch (sqlite3_column_type(stmt, c)) {
                case SQLITE_INTEGER:
                    sum += sqlite3_column_int64(stmt, c);
                    break;
                case SQLITE_FLOAT:
                    sum += qint64(sqlite3_column_double(stmt, c));
                    break;
                case SQLITE_NULL:
                    break;
                default:
                    sum += sqlite3_column_bytes(stmt, c) + (sqlite3_column_text(stmt, c) ? 1 : 0);
                }
            }
            // Read after the switch has looked at each column's type, since fetching a value as
            // another type can convert it. A statement without rows, such as an UPDATE, leaves the
            // result at 0.
            if (at_first && columns > 0)
                first = sqlite3_column_int64(stmt, 0);
            at_first = false;
        }
        if (rc != SQLITE_DONE)
            throw db::StoreError(QStringLiteral("cannot run: ") + sql + QStringLiteral(": ") +
                                 QString::fromUtf8(sqlite3_errmsg(m_db)));
        // Ends the statement so that it lets go of its read lock and can be bound and stepped
        // again. A reset keeps the old bindings, so each call has to pass a value for every
        // parameter.
        sqlite3_reset(stmt);
        g_sink = g_sink + sum;
        return first;
    }
    qint64 last_insert_id() const { return sqlite3_last_insert_rowid(m_db); }

private:
    // Statements are cached under their exact SQL text, so only the first run of a text pays for
    // parsing and planning; in measure_pair that falls into the warm-up. The persistent flag tells
    // SQLite that the statement will be kept and reused many times.
    sqlite3_stmt* statement(const QString& sql) {
        if (sqlite3_stmt* known = m_statements.value(sql))
            return known;
        const QByteArray text = sql.toUtf8();
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v3(m_db, text.constData(), int(text.size()), SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) !=
            SQLITE_OK)
            throw db::StoreError(QStringLiteral("cannot prepare: ") + sql);
        m_statements.insert(sql, stmt);
        return stmt;
    }
    sqlite3* m_db = nullptr;
    QHash<QString, sqlite3_stmt*> m_statements;
};

// An operation times itself (so it can leave out bookkeeping between its parts).
using Timed = std::function<double()>;
using Floor = std::function<void(Bare&)>;

double floor_once(Bare& bare, const Floor& floor) {
    QElapsedTimer timer;
    timer.start();
    floor(bare);
    return double(timer.nsecsElapsed()) / 1e6;
}

// Operation and floor in alternation, so both meet the same load on a shared
// machine; the ratio is the median of the per-pair ratios. `before`, when
// given, runs untimed ahead of every operation and every floor alike.
Paired measure_pair(int runs, const Timed& op, const Floor& floor, const std::function<void()>& before = {}) {
    Bare bare(db::db_file());
    const auto prepare = [&] {
        if (before)
            before();
    };
    for (int i = 0; i < std::min(runs, 3); ++i) {
        prepare();
        op();
        prepare();
        floor_once(bare, floor);
    }
    QList<double> op_times;
    QList<double> floor_times;
    QList<double> ratios;
    for (int i = 0; i < runs; ++i) {
        prepare();
        const double a = op();
        prepare();
        const double b = floor_once(bare, floor);
        op_times.append(a);
        floor_times.append(b);
        ratios.append(b > 0 ? a / b : 0);
    }
    return {summarise(op_times), summarise(floor_times), summarise(ratios)};
}

// The body is copied into the returned function, but whatever it captured by reference is not, so
// those variables must outlive the measuring.
Timed timed(const std::function<void()>& body) {
    return [body] { return run_once(body); };
}

// Finds the log that mark_schedule_taken has just added: among one schedule's logs, the newest has
// the highest id. A schedule without logs gives NULL, which turns into 0.
qint64 last_log_of(qint64 schedule_id) {
    db::Connection conn;
    return conn.scalar(QStringLiteral("SELECT MAX(id) FROM dose_logs WHERE schedule_id = ?"), {schedule_id})
        .toLongLong();
}

// The statements of marking one slot taken and of its undo, as the store runs them.
void mark_and_undo_bare(Bare& bare, qint64 mark, const QString& today, const db::Record& s) {
    bare.run(QStringLiteral("BEGIN IMMEDIATE"));
    bare.run(QStringLiteral("SELECT * FROM schedules WHERE id = ?"), {mark});
    bare.run(QStringLiteral("SELECT schedule_dose_time FROM dose_logs WHERE schedule_id = ? AND dose_date = ?"),
             {mark, today});
    bare.run(QStringLiteral("SELECT injection_sites, injection_site_index FROM schedules WHERE id = ?"), {mark});
    const QString slot = db::normalized_time(s.value(QStringLiteral("dose_time")).toString());
    bare.run(QStringLiteral("INSERT INTO dose_logs (person_id, fridge_vial_id, room_temp_item_id, peptide_id, "
                            "dose_amount, dose_unit, units_drawn, dose_date, notes, schedule_id, schedule_dose_time, "
                            "injection_site_used) VALUES (?, ?, ?, ?, ?, ?, 0, ?, ?, ?, ?, ?)"),
             {s.value(QStringLiteral("person_id")), s.value(QStringLiteral("fridge_vial_id")), QVariant(),
              s.value(QStringLiteral("peptide_id")), s.value(QStringLiteral("dose_amount")),
              s.value(QStringLiteral("dose_unit")), today, QStringLiteral("Taken from Home tracker"), mark, slot,
              QStringLiteral("Left abdomen")});
    const qint64 log = bare.last_insert_id();
    bare.run(QStringLiteral("UPDATE fridge_vials SET remaining_mg = MAX(remaining_mg - ?, 0) WHERE id = ?"),
             {0.25, s.value(QStringLiteral("fridge_vial_id"))});
    bare.run(QStringLiteral("UPDATE fridge_vials SET is_archived = 1, archived_date = ? WHERE id = ? AND "
                            "COALESCE(is_archived, 0) = 0 AND remaining_mg <= 0 AND peptide_id IN (SELECT id "
                            "FROM peptides WHERE requires_reconstitution = 1 OR requires_reconstitution IS NULL)"),
             {today, s.value(QStringLiteral("fridge_vial_id"))});
    bare.run(QStringLiteral("SELECT schedule_days, frequency_days FROM schedules WHERE id = ?"), {mark});
    bare.run(QStringLiteral("UPDATE schedules SET next_dose_date = ? WHERE id = ?"),
             {tvx::today().addDays(1).toString(Qt::ISODate), mark});
    bare.run(QStringLiteral("SELECT injection_sites, injection_site_index FROM schedules WHERE id = ?"), {mark});
    bare.run(QStringLiteral("UPDATE schedules SET injection_site_index = ? WHERE id = ?"), {1, mark});
    bare.run(QStringLiteral("COMMIT"));
    bare.run(QStringLiteral("BEGIN IMMEDIATE"));
    bare.run(QStringLiteral("DELETE FROM dose_logs WHERE id = ?"), {log});
    bare.run(QStringLiteral("UPDATE schedules SET next_dose_date = ? WHERE id = ?"), {today, mark});
    bare.run(QStringLiteral("COMMIT"));
}

// Most of the day's due slots marked taken as the Home cards do, with what
// marking changed kept aside so undo() puts the file back as it was.
// A ratio goal of 0 means none; otherwise the row says whether it was met.
void row(const char* name, const Paired& p, double goal = 0) {
    std::printf("  %-38s %8.3f  [%7.3f – %7.3f]   %8.3f  [%7.3f – %7.3f]   %5.2fx [%4.2f – %4.2f]", name, p.op.median,
                p.op.p10, p.op.p90, p.floor.median, p.floor.p10, p.floor.p90, p.ratio.median, p.ratio.p10, p.ratio.p90);
    if (goal > 0)
        std::printf("   goal ≤ %.1fx: %s", goal, p.ratio.median <= goal ? "MET" : "NOT MET");
    std::printf("\n");
}

void piece(const char* name, const Stats& s) {
    std::printf("    %-40s %8.3f  [%7.3f – %7.3f]\n", name, s.median, s.p10, s.p90);
}

void suite(const char* title, const bench::Household& house, int runs, bool with_goals) {
    const QString today = tvx::today_iso();
    const qint64 mark = house.mark_schedule;

    std::printf("\n%s (%d runs each; milliseconds: median [p10 – p90])\n", title, runs);
    std::printf("  %-38s %8s  %-21s   %8s  %-21s   %s\n", "operation", "median", "spread", "floor", "spread",
                "ratio [p10 – p90]");

    const Timed board_read = timed([&] { g_sink = g_sink + db::get_home_board_items_for_date(today).size(); });
    const Floor board_floor = [&](Bare& bare) {
        bare.run(db::_BOARD_CANDIDATES_SQL, {today, db::_weekday_code(today), today});
        bare.run(db::_BOARD_TAKEN_SQL, {today});
    };
    row("get_home_board_items_for_date(today)", measure_pair(runs, board_read, board_floor), with_goals ? 1.5 : 0);

    const db::Record schedule = [&] {
        db::Connection conn;
        return conn.select_one(QStringLiteral("SELECT * FROM schedules WHERE id = ?"), {mark});
    }();
    row("mark_schedule_taken + undo", measure_pair(
                                          runs,
                                          [&] {
                                              const double taking =
                                                  run_once([&] { db::mark_schedule_taken(mark, today); });
                                              const qint64 log = last_log_of(mark);
                                              return taking + run_once([&] { db::delete_dose_log(log, mark, today); });
                                          },
                                          [&](Bare& bare) { mark_and_undo_bare(bare, mark, today, schedule); }));

    row("get_schedules()", measure_pair(runs, timed([&] { g_sink = g_sink + db::get_schedules().size(); }),
                                        [&](Bare& bare) { bare.run(db::_schedules_sql(false)); }));

    row("get_dose_logs(1000)",
        measure_pair(runs, timed([&] { g_sink = g_sink + db::get_dose_logs(1000).size(); }),
                     [&](Bare& bare) { bare.run(db::_DOSE_HISTORY_SQL, {1000}); }),
        with_goals ? 1.5 : 0);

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
                               [&](Bare& bare) { bare.run(db::_DOSE_HISTORY_SQL, {1000}); }));
    }

    if (with_goals) {
        // The evening board: most of the day's slots are ticked, so the read
        // carries many taken rows beside the due ones.
        const bench::TakenDay taken = bench::take_most_of_the_day(today, mark);
        char name[64];
        std::snprintf(name, sizeof name, "board read, %d of %d due slots taken", taken.taken, taken.due);
        row(name, measure_pair(runs, board_read, board_floor), 1.5);
        // Another connection (a second window, the backup) wrote a row just
        // before: whatever the store keeps between reads is stale now.
        Bare other(db::db_file());
        qint64 writes = 0;
        const auto write_elsewhere = [&] {
            other.run(QStringLiteral("INSERT INTO app_settings (key, value) VALUES ('bench_other_write', ?) "
                                     "ON CONFLICT(key) DO UPDATE SET value = excluded.value"),
                      {++writes});
        };
        row("... after another connection's write", measure_pair(runs, board_read, board_floor, write_elsewhere), 1.5);
        other.run(QStringLiteral("DELETE FROM app_settings WHERE key = 'bench_other_write'"));
        // A write to a table the board's checks read (a schedule's notes): the
        // titration pass and the room-temperature links run again.
        const QVariant notes = [&] {
            db::Connection conn;
            return conn.scalar(QStringLiteral("SELECT notes FROM schedules WHERE id = ?"), {mark});
        }();
        const auto write_schedule = [&] {
            other.run(QStringLiteral("UPDATE schedules SET notes = ? WHERE id = ?"),
                      {QStringLiteral("bench %1").arg(++writes), mark});
        };
        row("... after another's write to a schedule", measure_pair(runs, board_read, board_floor, write_schedule));
        other.run(QStringLiteral("UPDATE schedules SET notes = ? WHERE id = ?"), {notes, mark});
        taken.undo();
    }

    // Where an operation's time goes beyond its floor.
    std::printf("  pieces:\n");
    piece("kept connection: take it, first statement", measure(runs, [] {
              db::Connection conn;
              conn.scalar(QStringLiteral("SELECT 1 FROM people LIMIT 1"));
          }));
    piece("own connection: open, first statement, close", measure(runs, [] {
              db::Connection conn(db::db_file());
              conn.scalar(QStringLiteral("SELECT 1 FROM people LIMIT 1"));
          }));
    db::Connection conn;
    conn.scalar(QStringLiteral("SELECT 1 FROM people LIMIT 1"));
    piece("_ensure_room_temp_schema", measure(runs, [&] { db::_ensure_room_temp_schema(conn); }));
    piece("_ensure_home_checklist_columns", measure(runs, [&] { db::_ensure_home_checklist_columns(conn); }));
    piece("titration pass (nothing to change)",
          measure(runs, [&] { db::_apply_titration_updates_if_needed(conn, tvx::today()); }));
    Bare bare(db::db_file());
    piece("due candidates, bare", measure(runs, [&] {
              bare.run(db::_BOARD_CANDIDATES_SQL, {today, db::_weekday_code(today), today});
          }));
    piece("due candidates as records",
          measure(runs, [&] { g_sink = g_sink + db::_board_candidates(conn, today).size(); }));
    piece("completed logs, bare", measure(runs, [&] { bare.run(db::_BOARD_TAKEN_SQL, {today}); }));
    piece("completed logs as records",
          measure(runs, [&] { g_sink = g_sink + conn.select(db::_BOARD_TAKEN_SQL, {today}).size(); }));
    piece("1000 history rows, bare", measure(runs, [&] { bare.run(db::_DOSE_HISTORY_SQL, {1000}); }));
    piece("1000 history rows as records",
          measure(runs, [&] { g_sink = g_sink + conn.select(db::_DOSE_HISTORY_SQL, {1000}).size(); }));
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(5, QString::fromLocal8Bit(argv[1]).toInt()) : 200;
    QTemporaryDir dir;
    if (!bench::use_household_file(dir))
        return 1;

    try {
        QElapsedTimer timer;
        timer.start();
        const bench::Household house = bench::build_household();
        std::printf("Household: 6 profiles, %d active schedules, %d fridge vials, %d dose logs (built in %.1f s)\n",
                    house.schedules, house.vials, house.logs, double(timer.elapsed()) / 1000.0);
        std::printf("Today: %s; board items today: %lld\n", qPrintable(tvx::today_iso()),
                    qlonglong(db::get_home_board_items_for_date(tvx::today_iso()).size()));

        suite("With the dose_logs indexes", house, runs, true);
        // TVX_BENCH_INDEXED_ONLY=1 stops here (for profiling the usual case).
        if (qEnvironmentVariableIsSet("TVX_BENCH_INDEXED_ONLY"))
            return 0;
        {
            db::Connection conn;
            conn.exec(QStringLiteral("DROP INDEX IF EXISTS idx_dose_logs_dose_date"));
            conn.exec(QStringLiteral("DROP INDEX IF EXISTS idx_dose_logs_schedule_date"));
        }
        suite("Without them (the file as an older version left it)", house, std::max(5, runs / 20), false);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "benchmark failed: %s\n", e.what());
        return 1;
    }
    return 0;
}
