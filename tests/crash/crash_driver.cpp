// Driver of the crash-consistency test: writes doses through the store in a
// loop and prints one acknowledgement line after each call has returned, until
// the test kills it. Arguments: run person peptide vial schedule. The database
// is the one TVX_TEST_DB names.
//
// With "restore <backup> <folder>" or "backup <folder> person peptide" it
// restores a backup or writes automatic backups in a loop instead (below).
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

namespace {

void ack_line(const QString& tag) {
    // Written and flushed only after the call returned: a line seen by the
    // test is an operation the store has reported as done.
    std::fputs(qPrintable(tag + QLatin1Char('\n')), stdout);
    std::fflush(stdout);
}

// restore <backup> <folder>: restores the backup again and again (each time
// with a new copy of the data it replaces in the folder), adding the person
// "Generation i" after the i-th restore, until killed.
int restore_loop(const QString& backup, const QString& folder) {
    db::initialize_database();
    for (int i = 0; i < tvx_crash::MAX_ROUNDS; ++i) {
        db::restore_backup(backup, QStringLiteral("%1/tressvane_backup_%2_before_restore.db").arg(folder).arg(i));
        ack_line(QStringLiteral("restored %1").arg(i));
        db::add_person(QStringLiteral("Generation %1").arg(i));
        ack_line(QStringLiteral("generation %1").arg(i));
    }
    return 0;
}

// backup <folder>: writes automatic backups into the folder while logging a
// dose before each, until killed.
int backup_loop(const QString& folder, qint64 person, qint64 peptide) {
    db::initialize_database();
    for (int i = 0; i < tvx_crash::MAX_ROUNDS; ++i) {
        db::add_dose_log({{QStringLiteral("person_id"), person},
                          {QStringLiteral("peptide_id"), peptide},
                          {QStringLiteral("dose_amount"), 1},
                          {QStringLiteral("dose_unit"), QStringLiteral("mg")},
                          {QStringLiteral("dose_date"), tvx_crash::date_of(0, i).toString(Qt::ISODate)},
                          {QStringLiteral("notes"), tvx_crash::tag('B', 0, i)}});
        db::write_backup(QStringLiteral("%1/tressvane_backup_2030%2_000000_auto.db")
                             .arg(folder)
                             .arg(i % 7, 4, 10, QLatin1Char('0')));
        ack_line(tvx_crash::tag('B', 0, i));
    }
    return 0;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    try {
        if (args.size() == 4 && args.at(1) == QLatin1String("restore"))
            return restore_loop(args.at(2), args.at(3));
        if (args.size() == 5 && args.at(1) == QLatin1String("backup"))
            return backup_loop(args.at(2), args.at(3).toLongLong(), args.at(4).toLongLong());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "store error: %s\n", error.what());
        return 1;
    }
    if (args.size() != 6) {
        std::fprintf(stderr, "usage: tvx_crash_driver run person peptide vial schedule\n");
        return 2;
    }
    const int run = args.at(1).toInt();
    const qint64 person = args.at(2).toLongLong();
    const qint64 peptide = args.at(3).toLongLong();
    const qint64 vial = args.at(4).toLongLong();
    const qint64 schedule = args.at(5).toLongLong();
    auto ack = ack_line;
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
