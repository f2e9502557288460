// Adherence of one person over "All" on the busy household (five years, about
// 100,000 logs): the store read alone, the count alone, and both together as
// the History panel runs them. Goal: ≤ 50 ms for the two together.

#include "household.h"
#include "report.h"
#include "rules/adherence.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>
#include <vector>

// Fills a temporary household file, then takes the people one by one and repeats the same read and
// count for each, so every person gets a separate set of figures. The rows from the store go
// straight into the count, and only that span is timed. The skips are written before any timing
// starts. An exception from the store ends the program with exit code 1.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 15;
    QTemporaryDir dir;
    if (!bench::use_household_file(dir))
        return 1;
    try {
        const bench::Household house = bench::build_household();
        // Some skipped days, as a household that skips now and then has.
        {
            // Every second schedule gets one skip, on a day that moves back with the counter: i =
            // 4 gives skipped = 2, the day before yesterday. The remainder keeps dates within the
            // last 200 days, so skip number 200 lands on today again.
            int skipped = 0;
            const db::Records schedules = db::get_schedules();
            for (int i = 0; i < schedules.size() && skipped < 300; i += 2, ++skipped)
                db::skip_schedule_once(schedules.at(i).value(QStringLiteral("id")).toLongLong(),
                                       tvx::today().addDays(-(skipped % 200)).toString(Qt::ISODate));
        }
        const db::Records people = db::get_people();
        std::printf("Household: %d dose logs, %d schedules, %lld people\n", house.logs, house.schedules,
                    qlonglong(people.size()));
        for (const db::Record& person : people) {
            const qint64 id = person.value(QStringLiteral("id")).toLongLong();
            std::vector<double> read_ms;
            std::vector<double> count_ms;
            std::vector<double> both_ms;
            rules::Adherence result;
            int logs = 0;
            for (int run = 0; run < runs; ++run) {
                QElapsedTimer timer;
                timer.start();
                const db::AdherenceRows rows = db::get_adherence_rows(id, tvx::today());
                // The timer is not restarted between the two steps, so the count is a difference:
                // 30 ms at this point and 42 ms at the end give 12 ms.
                const qint64 read = timer.nsecsElapsed();
                result = rules::compute_adherence(rows, QDate(), tvx::today(), tvx::now());
                const qint64 both = timer.nsecsElapsed();
                read_ms.push_back(double(read) / 1e6);
                count_ms.push_back(double(both - read) / 1e6);
                both_ms.push_back(double(both) / 1e6);
                logs = int(rows.logs.size());
            }
            std::printf("%s: %d logs, %d slots due, %s\n", qPrintable(person.value(QStringLiteral("name")).toString()),
                        logs, result.total.scheduled, qPrintable(rules::adherence_summary_text(result, false)));
            bench::report("store read (3 statements)", read_ms, 0);
            bench::report("count", count_ms, 0);
            bench::report("adherence over All (read + count)", both_ms, 50);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "benchmark failed: %s\n", e.what());
        return 1;
    }
    return 0;
}
