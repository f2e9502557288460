#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

// The program's only source of "today" and "now". Tests pin it to a fixed moment.
namespace tvx {

QDate today();
QDateTime now();
QString today_iso();

// Pins the clock (local time); an invalid value releases it again.
void pin_clock(const QDateTime& moment);

} // namespace tvx
