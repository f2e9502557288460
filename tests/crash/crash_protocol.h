#pragma once

#include <QDate>
#include <QString>

// What the crash driver writes, shared by the driver and the test that checks it.
namespace tvx_crash {

// A run ends when it is killed; this only stops a driver nobody kills.
inline constexpr int MAX_ROUNDS = 20000;
// The dates of one run never reach those of the next, so every round logs a
// fresh date and the schedule's next dose date only moves forward.
inline constexpr int DAYS_PER_RUN = MAX_ROUNDS;

inline QDate date_of(int run, int round) {
    return QDate(2030, 1, 1).addDays(qint64(run) * DAYS_PER_RUN + round);
}

// "L 3 17": kind (L log, A morning slot, P evening slot), run, round.
inline QString tag(char kind, int run, int round) {
    return QStringLiteral("%1 %2 %3").arg(QLatin1Char(kind)).arg(run).arg(round);
}

} // namespace tvx_crash
