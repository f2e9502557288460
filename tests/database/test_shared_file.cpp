#include "support/test_support.h"

#include <QProcess>
#include <QtTest>

#include <memory>

using namespace db;

// Several programs on one database file: two writing at once, one holding the
// write lock past the others' busy timeout. Every call either succeeds or fails
// with the busy message; nothing acknowledged is lost, nothing is doubled.
namespace {

const double VIAL_MG = 100000;

struct Run {
    std::unique_ptr<QProcess> process = std::make_unique<QProcess>();
    QStringList lines;
};

std::unique_ptr<Run> start(const QStringList& arguments) {
    auto run = std::make_unique<Run>();
    run->process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    run->process->start(QStringLiteral(TVX_STORE_WRITER), arguments);
    return run;
}

// Waits for the end and keeps the lines printed; false when it did not end well.
bool finish(Run& run) {
    const bool ended = run.process->waitForFinished(120000);
    run.lines = QString::fromUtf8(run.process->readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    const bool fine = ended && run.process->exitStatus() == QProcess::NormalExit && run.process->exitCode() == 0;
    if (!fine)
        qWarning("%s", qPrintable(run.lines.join(QLatin1Char('\n'))));
    return fine;
}

// Tags acknowledged as done ("ok") and as refused ("busy"); anything else fails the test.
struct Outcome {
    QStringList done;
    QStringList refused;
    QStringList other;
};

Outcome outcome(const QStringList& lines) {
    Outcome o;
    for (const QString& line : lines) {
        const QStringList parts = line.split(QLatin1Char(' '));
        if (parts.size() == 2 && parts.first() == QLatin1String("ok"))
            o.done << parts.last();
        else if (parts.size() == 2 && parts.first() == QLatin1String("busy"))
            o.refused << parts.last();
        else
            o.other << line;
    }
    return o;
}

} // namespace

class TestSharedFile : public QObject {
    Q_OBJECT

    qint64 m_person = 0;
    qint64 m_peptide = 0;
    qint64 m_vial = 0;

    QStringList log_arguments(const QString& tag, int count, int busy_ms) const {
        return {QStringLiteral("log"),      tag,
                QString::number(count),     QString::number(m_person),
                QString::number(m_peptide), QString::number(m_vial),
                QString::number(busy_ms)};
    }

    // Every acknowledged log once, every refused one not at all, and the vial
    // drawn exactly once per acknowledged dose.
    void check_file(const QStringList& done, const QStringList& refused, int other_logs) {
        for (const QString& tag : done)
            QCOMPARE(tvx_test::scalar(QStringLiteral("SELECT COUNT(*) FROM dose_logs WHERE notes = ?"), {tag}).toInt(),
                     1);
        for (const QString& tag : refused)
            QCOMPARE(tvx_test::scalar(QStringLiteral("SELECT COUNT(*) FROM dose_logs WHERE notes = ?"), {tag}).toInt(),
                     0);
        QCOMPARE(tvx_test::scalar(QStringLiteral("SELECT COUNT(*) FROM dose_logs")).toInt(),
                 int(done.size()) + other_logs);
        QCOMPARE(
            tvx_test::scalar(QStringLiteral("SELECT remaining_mg FROM fridge_vials WHERE id = ?"), {m_vial}).toDouble(),
            VIAL_MG - double(done.size()));
        QCOMPARE(tvx_test::scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
    }

private Q_SLOTS:
    void initTestCase() { tvx_test::init_test_environment(); }

    void init() {
        tvx_test::reset_database();
        // As after the program's first Home board: the checklist columns are there.
        _ensure_home_checklist_columns();
        m_person = add_person(QStringLiteral("Ana")).value(QStringLiteral("id")).toLongLong();
        Connection conn;
        m_peptide = conn.insert(QStringLiteral("INSERT INTO peptides (name, category) VALUES ('Sharetide', 'Repair')"));
        m_vial = conn.insert(QStringLiteral("INSERT INTO fridge_vials (peptide_id, original_strength_mg, remaining_mg, "
                                            "bac_ml, mixed_date) VALUES (?, ?, ?, 2, '2026-01-01')"),
                             {m_peptide, VIAL_MG, VIAL_MG});
    }

    void two_writers_at_once() {
        const int count = 150;
        auto first = start(log_arguments(QStringLiteral("a"), count, 10000));
        auto second = start(log_arguments(QStringLiteral("b"), count, 10000));
        QVERIFY(finish(*first));
        QVERIFY(finish(*second));
        const Outcome a = outcome(first->lines);
        const Outcome b = outcome(second->lines);
        QVERIFY2(a.other.isEmpty() && b.other.isEmpty(), qPrintable((a.other + b.other).join(QLatin1Char('\n'))));
        QCOMPARE(a.done.size() + a.refused.size(), count);
        QCOMPARE(b.done.size() + b.refused.size(), count);
        check_file(a.done + b.done, a.refused + b.refused, 0);
    }

    // A lock held for seconds: writers with a short timeout are refused with the
    // busy message and leave nothing; readers are not held up at all.
    void a_lock_held_past_the_busy_timeout() {
        auto holder = start({QStringLiteral("hold"), QStringLiteral("held"), QStringLiteral("4000"),
                             QString::number(m_person), QString::number(m_peptide)});
        QVERIFY(holder->process->waitForStarted(30000));
        QVERIFY(holder->process->waitForReadyRead(30000));
        QVERIFY(holder->process->readLine().startsWith("locked"));
        auto writer = start(log_arguments(QStringLiteral("c"), 4, 200));
        auto reader = start({QStringLiteral("read"), QStringLiteral("r"), QStringLiteral("3"), QStringLiteral("200")});
        QVERIFY(finish(*writer));
        QVERIFY(finish(*reader));
        QVERIFY(finish(*holder));
        const Outcome w = outcome(writer->lines);
        QVERIFY2(w.other.isEmpty(), qPrintable(w.other.join(QLatin1Char('\n'))));
        QCOMPARE(w.refused.size(), 4);
        const Outcome r = outcome(reader->lines);
        QVERIFY2(r.other.isEmpty() && r.refused.isEmpty(), qPrintable(reader->lines.join(QLatin1Char('\n'))));
        QCOMPARE(r.done.size(), 3);
        QCOMPARE(outcome(holder->lines).done, QStringList{QStringLiteral("held")});
        QCOMPARE(tvx_test::scalar(QStringLiteral("SELECT COUNT(*) FROM dose_logs WHERE notes = 'held'")).toInt(), 1);
        check_file({}, w.refused, 1);

        // Once the lock is gone the same writer gets through.
        auto again = start(log_arguments(QStringLiteral("d"), 3, 200));
        QVERIFY(finish(*again));
        const Outcome d = outcome(again->lines);
        QCOMPARE(d.done.size(), 3);
        check_file(d.done, w.refused, 1);
    }
};

QTEST_MAIN(TestSharedFile)
#include "test_shared_file.moc"
