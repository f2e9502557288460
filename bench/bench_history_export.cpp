// The history export over the busy household's five years of logs: the whole
// file written through the streaming read, beside the bare streaming read, and
// the peak memory of the process afterwards (the rows are never all held).

#include "household.h"
#include "rules/history_export.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <cstdio>

namespace {

long peak_rss_kib() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 5;
    QTemporaryDir dir;
    if (!dir.isValid()) {
        std::fprintf(stderr, "no temporary folder\n");
        return 1;
    }
    qputenv("TVX_TEST_DB", QDir(dir.path()).filePath(QStringLiteral("household.db")).toUtf8());
    try {
        const bench::Household house = bench::build_household();
        std::printf("Household: %d dose logs; peak memory after building %ld KiB\n", house.logs, peak_rss_kib());
        const QString path = QDir(dir.path()).filePath(QStringLiteral("history.csv"));
        for (int run = 0; run < runs; ++run) {
            QElapsedTimer timer;
            timer.start();
            qint64 read = 0;
            db::for_each_dose_log({}, [&read](const db::Record&) { ++read; });
            const double read_ms = double(timer.nsecsElapsed()) / 1e6;
            timer.restart();
            const qint64 rows =
                rules::write_history_csv(path, [](const auto& sink) { db::for_each_dose_log({}, sink); });
            const double write_ms = double(timer.nsecsElapsed()) / 1e6;
            std::printf("run %d: read %lld rows in %.0f ms; export %lld rows (%lld bytes) in %.0f ms; peak %ld KiB\n",
                        run + 1, qlonglong(read), read_ms, qlonglong(rows), qlonglong(QFileInfo(path).size()), write_ms,
                        peak_rss_kib());
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "benchmark failed: %s\n", e.what());
        return 1;
    }
    return 0;
}
