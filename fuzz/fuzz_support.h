#pragma once

#include "clock.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

// Shared pieces of the fuzz targets: the input as text, and a check that
// names the broken property and the input before stopping the run (libFuzzer
// then saves the input as a finding).
namespace tvx_fuzz {

inline QString text(const uint8_t* data, size_t size) {
    return QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
}

// The input split into lines, for targets that read several fields; missing
// lines are empty.
inline QStringList fields(const uint8_t* data, size_t size, int count) {
    QStringList lines = text(data, size).split(QLatin1Char('\n'));
    while (lines.size() < count)
        lines.append(QString());
    return lines;
}

[[noreturn]] inline void fail(const char* property, const QString& detail) {
    std::fprintf(stderr, "property broken: %s\n  %s\n", property, qPrintable(detail));
    std::abort();
}

// "Today" of every target, so a run is repeatable.
inline void pin_today() {
    tvx::pin_clock(QDateTime(QDate(2026, 1, 5), QTime(9, 0)));
}

} // namespace tvx_fuzz

#define TVX_FUZZ_CHECK(condition, detail)                                                                              \
    do {                                                                                                               \
        if (!(condition))                                                                                              \
            tvx_fuzz::fail(#condition, (detail));                                                                      \
    } while (false)
