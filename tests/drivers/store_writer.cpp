// A second process on the test's database file (TVX_TEST_DB), for the tests of
// several programs sharing one file. Prints one line per call as it returns:
// "ok <tag>", "busy <tag>" (the store's busy message) or "error <tag> <text>".
//
//   tvx_store_writer log <tag> <count> <person> <peptide> <vial> <busy-ms>
//       logs <count> doses of 1 mg from the vial, notes "<tag>-<i>"
//   tvx_store_writer read <tag> <count> <busy-ms>
//       reads the Home board and the dose history <count> times
//   tvx_store_writer hold <tag> <milliseconds> <person> <peptide>
//       takes the write lock, adds a log "<tag>", prints "locked", waits, commits

#include "clock.h"
#include "database/database.h"

#include <QCoreApplication>
#include <QThread>

#include <cstdio>
#include <functional>

namespace {

void say(const char* what, const QString& tag, const QString& text = QString()) {
    std::printf("%s %s%s%s\n", what, qPrintable(tag), text.isEmpty() ? "" : " ",
                qPrintable(QString(text).replace(QLatin1Char('\n'), QLatin1String(" | "))));
    std::fflush(stdout);
}

// One call, reported; false when it failed otherwise than busy.
bool report(const QString& tag, const std::function<void()>& call) {
    try {
        call();
        say("ok", tag);
        return true;
    } catch (const db::StoreError& e) {
        if (e.is_busy() && e.message().startsWith(db::BUSY_MESSAGE + QLatin1Char('\n'))) {
            say("busy", tag);
            return true;
        }
        say("error", tag, e.message());
    } catch (const std::exception& e) {
        say("error", tag, QString::fromUtf8(e.what()));
    }
    return false;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 4)
        return 64;
    const QString mode = args.at(1);
    const QString tag = args.at(2);
    const int count = args.at(3).toInt();
    bool fine = true;
    if (mode == QLatin1String("log") && args.size() == 8) {
        db::set_busy_timeout_ms(args.at(7).toInt());
        for (int i = 0; i < count; ++i) {
            const QString note = QStringLiteral("%1-%2").arg(tag).arg(i);
            fine = report(note,
                          [&] {
                              db::add_dose_log({{QStringLiteral("person_id"), args.at(4).toLongLong()},
                                                {QStringLiteral("peptide_id"), args.at(5).toLongLong()},
                                                {QStringLiteral("fridge_vial_id"), args.at(6).toLongLong()},
                                                {QStringLiteral("dose_amount"), 1.0},
                                                {QStringLiteral("dose_unit"), QStringLiteral("mg")},
                                                {QStringLiteral("notes"), note}});
                          }) &&
                   fine;
        }
    } else if (mode == QLatin1String("read") && args.size() == 5) {
        db::set_busy_timeout_ms(args.at(4).toInt());
        for (int i = 0; i < count; ++i) {
            fine = report(QStringLiteral("%1-%2").arg(tag).arg(i),
                          [] {
                              db::get_home_board_items_for_date(tvx::today_iso());
                              db::get_dose_logs(50);
                              db::get_schedules();
                          }) &&
                   fine;
        }
    } else if (mode == QLatin1String("hold") && args.size() == 6) {
        fine = report(tag, [&] {
            db::Connection conn;
            db::Transaction tx(conn);
            conn.insert(QStringLiteral("INSERT INTO dose_logs (person_id, peptide_id, dose_amount, dose_unit, "
                                       "dose_date, notes) VALUES (?, ?, 0, 'mg', ?, ?)"),
                        {args.at(4).toLongLong(), args.at(5).toLongLong(), tvx::today_iso(), tag});
            say("locked", tag);
            QThread::msleep(count);
            tx.commit();
        });
    } else {
        return 64;
    }
    return fine ? 0 : 1;
}
