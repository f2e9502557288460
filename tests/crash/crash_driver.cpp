// Driver of the crash-consistency test: writes doses through the store in a
// loop and prints one acknowledgement line after each call has returned, until
// the test kills it. Arguments: run person peptide vial schedule. The database
// is the one TVX_TEST_DB names.
//
// Each round i of run r, on the date crash_test_date(r, i):
//   L r i   log_dose_from_fridge, 1 mg from the vial, note "L r i"
//   A r i   mark_schedule_taken, the 8:00 AM slot, note "A r i"
//   P r i   mark_schedule_taken, the 8:00 PM slot, note "P r i"

#include "crash_protocol.h"

#include "database/database.h"

#include <QCoreApplication>

#include <cstdio>
#include <exception>

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 6) {
        std::fprintf(stderr, "usage: tvx_crash_driver run person peptide vial schedule\n");
        return 2;
    }
    const int run = args.at(1).toInt();
    const qint64 person = args.at(2).toLongLong();
    const qint64 peptide = args.at(3).toLongLong();
    const qint64 vial = args.at(4).toLongLong();
    const qint64 schedule = args.at(5).toLongLong();
    auto ack = [](const QString& tag) {
        // Written and flushed only after the call returned: a line seen by the
        // test is an operation the store has reported as done.
        std::fputs(qPrintable(tag + QLatin1Char('\n')), stdout);
        std::fflush(stdout);
    };
    try {
        db::initialize_database();
        for (int i = 0; i < tvx_crash::MAX_ROUNDS; ++i) {
            const QString date = tvx_crash::date_of(run, i).toString(Qt::ISODate);
            const QString log_tag = tvx_crash::tag('L', run, i);
            db::log_dose_from_fridge(person, vial, peptide, 1.0, QStringLiteral("mg"), 0, date, log_tag);
            ack(log_tag);
            for (const char slot : {'A', 'P'}) {
                const QString tag = tvx_crash::tag(slot, run, i);
                db::mark_schedule_taken(schedule, date, tag,
                                        slot == 'A' ? QStringLiteral("8:00 AM") : QStringLiteral("8:00 PM"));
                ack(tag);
            }
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "store error: %s\n", error.what());
        return 1;
    }
    return 0;
}
