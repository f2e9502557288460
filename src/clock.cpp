/*
 * Derives both date functions from now(), which returns the pinned moment while it is valid and
 * the system time otherwise.
 */
#include "clock.h"

namespace tvx {

namespace {
QDateTime& pinned() {
    static QDateTime moment;
    return moment;
}
} // namespace

QDateTime now() {
    return pinned().isValid() ? pinned() : QDateTime::currentDateTime();
}

QDate today() {
    return now().date();
}

QString today_iso() {
    return today().toString(Qt::ISODate);
}

void pin_clock(const QDateTime& moment) {
    pinned() = moment;
}

} // namespace tvx
