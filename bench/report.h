#pragma once

// How the screen benchmarks print a row: the min and median of its runs, its
// goal and whether the median meets it, so a run reads as a checklist.

#include <QFile>
#include <QRegularExpression>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace bench {

struct Figures {
    double min = 0;
    double median = 0;
};

inline Figures figures(std::vector<double> samples) {
    if (samples.empty())
        return {};
    std::sort(samples.begin(), samples.end());
    return {samples.front(), samples[samples.size() / 2]};
}

// A goal of 0 means the row has none: a figure to read beside the others.
inline void report(const char* what, const std::vector<double>& samples, double goal, const char* unit = "ms") {
    const Figures f = figures(samples);
    std::printf("  %-52s min %8.1f %-3s median %8.1f %-3s", what, f.min, unit, f.median, unit);
    if (goal > 0)
        std::printf(" goal ≤ %g %s: %s", goal, unit, f.median <= goal ? "MET" : "NOT MET");
    std::printf("\n");
    std::fflush(stdout);
}

// The process's peak resident memory (VmHWM) in KiB, -1 when unknown.
inline long peak_resident_kb() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QRegularExpression hwm(QStringLiteral("VmHWM:\\s+(\\d+)"));
    const QRegularExpressionMatch m = hwm.match(QString::fromLatin1(status.readAll()));
    return m.hasMatch() ? m.captured(1).toLong() : -1;
}

} // namespace bench
