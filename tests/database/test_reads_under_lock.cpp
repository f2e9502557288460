/*
 * Checks the store's reads one by one against a fixture, first freely and then while a second
 * connection holds the write lock. The table built by reads() drives both tests: its keys are
 * compared with the names found in the headers, and each key becomes one row of the lock test.
 * init() rebuilds the fixture and the ids that the table's checks use, so a check can be run only
 * after it. The lock test also changes the busy timeout and closes connections, and it puts both
 * back before its final verdict.
 */
#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QtTest>

#include <functional>

using namespace db;

// Every read of the store while another program holds the write lock: in WAL
// mode a reader never waits for a writer, so each read returns at once with
// what was committed before the lock was taken. The table names every public
// read; a read added to the store's headers and not to the table fails here.
namespace {

// A read and how to tell that it saw the committed data.
struct Read {
    std::function<bool()> run; // true when the committed rows are in what it returned
};

// Reads that are not named get_*/list_* but are reads all the same.
const QStringList OTHER_READS = {QStringLiteral("for_each_dose_log"), QStringLiteral("needs_initial_setup")};

// get_* and list_* functions declared in the store's headers.
QStringList declared_reads() {
    QStringList names;
    // The headers are read from the source tree while the test runs, so that tree has to be
    // present at the path built in.
    const QDir folder(QStringLiteral(TVX_SOURCE_DIR "/src/database"));
    // Captures a name that starts at a word boundary and is followed directly by a bracket:
    // "Records get_people();" gives get_people, while "forget_people(" gives nothing. It works on
    // plain text, so a name written that way in a comment or an inline body counts as well.
    const QRegularExpression declaration(QStringLiteral("\\b((?:get|list)_[a-z0-9_]+)\\("));
    for (const QString& header : folder.entryList({QStringLiteral("*.h")})) {
        QFile file(folder.filePath(header));
        // A header that cannot be opened adds no names, and the comparison with the table then
        // fails on the names it lacks.
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QString text = QString::fromUtf8(file.readAll());
        for (auto it = declaration.globalMatch(text); it.hasNext();) {
            const QString name = it.next().captured(1);
            // Overloads and repeated mentions count once, to match the table, where each name is a
            // single key.
            if (!names.contains(name))
                names.append(name);
        }
    }
    names.sort();
    return names;
}

} // namespace

class TestReadsUnderLock : public QObject {
    Q_OBJECT

    qint64 m_person = 0;
    // The ids here belong to fixture rows and are set again by init() for every test run.
    qint64 m_peptide = 0;
    qint64 m_vial = 0;
    qint64 m_freezer = 0;
    qint64 m_schedule = 0;
    qint64 m_injectable = 0;
    // Both the schedule's next dose date and the day asked for in the reads by date; the two must
    // stay equal for those reads to find rows.
    QString m_day = QStringLiteral("2026-03-06");

    // Every read by name, each checking that it saw the rows made in init().
    QMap<QString, Read> reads() {
        // The lambdas capture this and not the ids, so each id is looked up when run() is called.
        // Building the table therefore needs no fixture, but running a check does.
        QMap<QString, Read> r;
        auto has_rows = [](const Records& rows) { return !rows.isEmpty(); };
        r[QStringLiteral("get_people")] = {[=, this] { return has_rows(get_people()); }};
        r[QStringLiteral("get_app_setting")] = {
            [] { return get_app_setting(QStringLiteral("under_lock")) == QStringLiteral("yes"); }};
        // The check is turned round: a store already holding the fixture must answer that no
        // set-up is needed.
        r[QStringLiteral("needs_initial_setup")] = {[] { return !needs_initial_setup(); }};
        r[QStringLiteral("get_peptides")] = {[=, this] { return has_rows(get_peptides()); }};
        r[QStringLiteral("get_inventory_peptides")] = {[=, this] { return has_rows(get_inventory_peptides()); }};
        r[QStringLiteral("get_peptide_by_id")] = {[=, this] { return !get_peptide_by_id(m_peptide).isEmpty(); }};
        r[QStringLiteral("get_freezer_vials")] = {[=, this] { return has_rows(get_freezer_vials()); }};
        r[QStringLiteral("get_freezer_vial_by_id")] = {
            [=, this] { return !get_freezer_vial_by_id(m_freezer).isEmpty(); }};
        r[QStringLiteral("get_fridge_vials")] = {[=, this] { return has_rows(get_fridge_vials()); }};
        r[QStringLiteral("get_fridge_vial_by_id")] = {[=, this] { return !get_fridge_vial_by_id(m_vial).isEmpty(); }};
        r[QStringLiteral("get_archived_fridge_vials")] = {[=, this] { return has_rows(get_archived_fridge_vials()); }};
        r[QStringLiteral("get_schedules")] = {[=, this] { return has_rows(get_schedules(true)); }};
        r[QStringLiteral("get_titration_steps")] = {[=, this] { return has_rows(get_titration_steps(m_schedule)); }};
        r[QStringLiteral("get_titration_steps_by_schedule")] = {
            [=, this] { return get_titration_steps_by_schedule().contains(m_schedule); }};
        r[QStringLiteral("get_next_titration_step")] = {[=, this] {
            (void)get_next_titration_step(m_schedule);
            return true; // which step is next depends on the day; reaching here unblocked is the point
        }};
        // The sites are "Left, Right", and init() has marked one dose as taken, so the second site
        // is the current one.
        r[QStringLiteral("get_current_injection_site")] = {
            [=, this] { return get_current_injection_site(m_schedule) == QStringLiteral("Right"); }};
        // One of the day's two dose times is still open after init(), so the schedule is due
        // although it also has a completed log for the same day.
        r[QStringLiteral("get_due_schedules_for_date")] = {
            [=, this] { return has_rows(get_due_schedules_for_date(m_day)); }};
        r[QStringLiteral("get_washout_schedules_for_date")] = {[=, this] {
            (void)get_washout_schedules_for_date(m_day);
            return true; // no schedule here is in washout
        }};
        r[QStringLiteral("get_home_board_items_for_date")] = {
            [=, this] { return has_rows(get_home_board_items_for_date(m_day)); }};
        r[QStringLiteral("get_completed_schedule_logs_for_date")] = {
            [=, this] { return has_rows(get_completed_schedule_logs_for_date(m_day)); }};
        r[QStringLiteral("get_dose_logs")] = {[=, this] { return has_rows(get_dose_logs()); }};
        r[QStringLiteral("get_dose_log_page")] = {[=, this] { return get_dose_log_page({}).total > 0; }};
        // This read hands its rows to a callback and returns no list, so the check counts the
        // calls.
        r[QStringLiteral("for_each_dose_log")] = {[=, this] {
            int rows = 0;
            for_each_dose_log({}, [&](const Record&) { ++rows; });
            return rows > 0;
        }};
        r[QStringLiteral("get_history_counts")] = {[=, this] {
            return get_history_counts({}, HistoryOrder::newest_first, QStringLiteral("2026-01-01")).total > 0;
        }};
        r[QStringLiteral("get_history_total")] = {[] { return get_history_total() > 0; }};
        r[QStringLiteral("get_history_rows")] = {[=, this] {
            HistoryFilter filter;
            filter.person_id = m_person;
            return has_rows(get_history_rows(filter, {std::nullopt, 1}, true, std::nullopt, 0, 10));
        }};
        // Both parts must have rows: the schedule itself and the log of its taken dose.
        r[QStringLiteral("get_adherence_rows")] = {[=, this] {
            const AdherenceRows rows = get_adherence_rows(m_person);
            return !rows.schedules.isEmpty() && !rows.logs.isEmpty();
        }};
        // The fixture skips nothing; returning unblocked is the point.
        r[QStringLiteral("get_dose_skips")] = {[=, this] { return get_dose_skips(m_schedule).isEmpty(); }};
        r[QStringLiteral("get_room_temp_items")] = {[=, this] { return has_rows(get_room_temp_items()); }};
        r[QStringLiteral("get_room_temp_dose_items")] = {[=, this] { return has_rows(get_room_temp_dose_items()); }};
        r[QStringLiteral("get_gear_supplies")] = {[=, this] { return has_rows(get_gear_supplies()); }};
        r[QStringLiteral("get_archived_room_temp_items")] = {
            [=, this] { return has_rows(get_archived_room_temp_items()); }};
        r[QStringLiteral("get_supply_completion_logs")] = {
            [=, this] { return has_rows(get_supply_completion_logs()); }};
        r[QStringLiteral("get_injectable_medications")] = {
            [=, this] { return has_rows(get_injectable_medications()); }};
        r[QStringLiteral("get_archived_injectable_medications")] = {
            [=, this] { return has_rows(get_archived_injectable_medications()); }};
        r[QStringLiteral("get_injectable_components")] = {
            [=, this] { return has_rows(get_injectable_components(m_injectable)); }};
        r[QStringLiteral("get_calc_logs")] = {[=, this] { return has_rows(get_calc_logs()); }};
        r[QStringLiteral("get_metric_entries")] = {[=, this] { return has_rows(get_metric_entries(m_person)); }};
        r[QStringLiteral("get_all_metric_entries")] = {[=, this] { return has_rows(get_all_metric_entries()); }};
        r[QStringLiteral("get_latest_metric_entry")] = {
            [=, this] { return !get_latest_metric_entry(m_person).isEmpty(); }};
        r[QStringLiteral("get_metric_setting")] = {
            [] { return get_metric_setting(QStringLiteral("goal_weight")) == QStringLiteral("170"); }};
        r[QStringLiteral("get_metric_settings")] = {[] { return !get_metric_settings().isEmpty(); }};
        r[QStringLiteral("get_goal_weight")] = {[] { return get_goal_weight() == 170.0; }};
        r[QStringLiteral("get_watchlist")] = {[=, this] { return has_rows(get_watchlist()); }};
        return r;
    }

private Q_SLOTS:
    void initTestCase() { tvx_test::init_test_environment(); }

    // The order matters, since later rows refer to earlier ones: the vials need the peptide's id,
    // and the schedule needs the person, the peptide and the fridge vial. A read whose check asks
    // for rows depends on something made here, so a new read in the table may need a new row as
    // well.
    void init() {
        tvx_test::reset_database();
        m_person = add_person(QStringLiteral("Ana")).value(QStringLiteral("id")).toLongLong();
        set_app_setting(QStringLiteral("under_lock"), QStringLiteral("yes"));
        Connection conn;
        m_peptide = conn.insert(QStringLiteral("INSERT INTO peptides (name, category) VALUES ('Locktide', 'Repair')"));
        m_freezer = conn.insert(
            QStringLiteral("INSERT INTO freezer_vials (peptide_id, strength_mg, quantity) VALUES (?, 5, 2)"),
            {m_peptide});
        m_vial = conn.insert(QStringLiteral("INSERT INTO fridge_vials (peptide_id, original_strength_mg, remaining_mg, "
                                            "bac_ml, mixed_date) VALUES (?, 10, 10, 2, '2026-03-01')"),
                             {m_peptide});
        // A second vial, empty and archived, gives the archive read something to return while the
        // first one stays active.
        conn.exec(QStringLiteral("INSERT INTO fridge_vials (peptide_id, original_strength_mg, remaining_mg, bac_ml, "
                                 "mixed_date, is_archived, archived_date) VALUES (?, 10, 0, 2, '2026-01-01', 1, "
                                 "'2026-02-01')"),
                  {m_peptide});
        // Two dose times and two sites let one taken dose serve several reads: the day has both a
        // finished and an open dose, and the site has moved on.
        m_schedule = tvx_test::add_test_schedule({{QStringLiteral("person_id"), m_person},
                                                  {QStringLiteral("peptide_id"), m_peptide},
                                                  {QStringLiteral("fridge_vial_id"), m_vial},
                                                  {QStringLiteral("injection_sites"), QStringLiteral("Left, Right")},
                                                  {QStringLiteral("dose_time"), QStringLiteral("8:00 AM, 8:00 PM")},
                                                  {QStringLiteral("next_dose_date"), m_day}});
        add_titration_step(m_schedule, 2, 500, QStringLiteral("mcg"));
        // Only the morning dose is marked. Marking the evening one too would leave the day without
        // an open dose.
        mark_schedule_taken(m_schedule, m_day, QStringLiteral("Taken"), QStringLiteral("8:00 AM"));
        add_supply_item({{QStringLiteral("name"), QStringLiteral("Vitamin Drops")},
                         {QStringLiteral("category"), QStringLiteral("vitamin")},
                         {QStringLiteral("quantity"), 2},
                         {QStringLiteral("original_strength_mg"), 100}});
        // Added as an ordinary vitamin and then moved to the archived category by a direct update,
        // so the fixture holds an active supply and an archived one.
        const qint64 archived = add_supply_item({{QStringLiteral("name"), QStringLiteral("Old Drops")},
                                                 {QStringLiteral("category"), QStringLiteral("vitamin")}});
        conn.exec(QStringLiteral("UPDATE supplies SET category = 'archived_injectable' WHERE id = ?"), {archived});
        conn.exec(QStringLiteral("INSERT INTO supply_completion_logs (supply_id, supply_name, completed_date) "
                                 "VALUES (1, 'Vitamin Drops', '2026-03-01')"));
        // One component is enough for get_injectable_components() to return a row; components are
        // passed as a list of maps.
        m_injectable = add_injectable_medication(
            {{QStringLiteral("name"), QStringLiteral("Blend Shot")},
             {QStringLiteral("components"),
              QVariantList{QVariantMap{{QStringLiteral("component_name"), QStringLiteral("Part A")},
                                       {QStringLiteral("amount"), 10},
                                       {QStringLiteral("unit"), QStringLiteral("mg")}}}}});
        // Archived at once, while the injectable above stays active, so the active and the
        // archived read each have a row of their own.
        const qint64 old_injectable = add_injectable_medication({{QStringLiteral("name"), QStringLiteral("Old Shot")}});
        archive_injectable_medication(old_injectable);
        save_calc_log(QStringLiteral("reconstitution"), QStringLiteral("Locktide"), QStringLiteral("{}"),
                      QStringLiteral("10 units"));
        add_metric_entry({{QStringLiteral("person_id"), m_person},
                          {QStringLiteral("entry_date"), QStringLiteral("2026-03-01")},
                          {QStringLiteral("weight"), 180}});
        // Saved under the shared key, as get_goal_weight() is called in the table without a
        // person.
        set_metric_setting(QStringLiteral("goal_weight"), QStringLiteral("170"));
        add_to_watchlist(QStringLiteral("BPC-157"));
    }

    // The table covers every read the headers declare, and only those.
    void every_read_is_in_the_table() {
        QStringList listed = reads().keys();
        for (const QString& other : OTHER_READS)
            listed.removeAll(other);
        listed.sort();
        // The lists must match exactly, so it fails both for a declared read that the table lacks
        // and for a table entry that no header declares any more.
        QCOMPARE(listed, declared_reads());
    }

    void reads_do_not_wait_for_the_write_lock_data() {
        QTest::addColumn<QString>("name");
        // Only the names are used here. QtTest calls a _data slot before init(), so the fixture
        // ids cannot be relied on yet and no check may be run.
        for (const QString& name : reads().keys())
            QTest::newRow(qPrintable(name)) << name;
    }
    // Results are collected in local variables while the lock is held, then the lock and settings
    // are undone, and only then is anything verified. A failing QVERIFY returns from the function
    // at once, so an earlier one would skip the undoing and disturb the rows that follow.
    void reads_do_not_wait_for_the_write_lock() {
        QFETCH(QString, name);
        const Read read = reads().value(name);
        // As in the program: this process has read before (its ensure steps are done).
        QVERIFY(read.run());

        // Another program commits a row, then holds the write lock.
        Connection other(tvx_test::database_path());
        // No transaction is open yet, so this row is committed at once and must be visible to the
        // reads.
        other.exec(QStringLiteral("INSERT INTO people (name) VALUES ('Other Program')"));
        // IMMEDIATE takes the write lock now; a plain BEGIN would wait for the first write to take
        // it.
        other.exec(QStringLiteral("BEGIN IMMEDIATE"));
        // This row is never committed, so it gives the visibility check something that must not
        // appear.
        other.exec(QStringLiteral("INSERT INTO people (name) VALUES ('Uncommitted')"));

        // A read that waited for the lock would fail once this short timeout ran out.
        const int old_timeout = busy_timeout_ms();
        set_busy_timeout_ms(200);
        close_all_connections(); // opened afresh with the short timeout, as a new start would
        bool saw_rows = false;
        QString error;
        // An exception is turned into text and not let out, so that the clean-up below still runs.
        try {
            saw_rows = read.run();
        } catch (const std::exception& e) {
            error = QString::fromUtf8(e.what());
        }
        // Worked out before the ROLLBACK, while the lock is still held. Ana and 'Other Program'
        // make 2 people; a count of 3 would mean the uncommitted row leaked in, and 1 that the
        // committed row was missed.
        const bool committed_visible =
            get_people().size() == 2 &&
            !tvx_test::query(QStringLiteral("SELECT 1 FROM people WHERE name = 'Other Program'")).isEmpty();
        // The lock goes first, then the timeout is restored, and the connections are closed last
        // so that the next ones open with the restored value.
        other.exec(QStringLiteral("ROLLBACK"));
        set_busy_timeout_ms(old_timeout);
        close_all_connections();
        // Checked before saw_rows, because a read that threw also leaves saw_rows false, and the
        // error text says more than a bare failure.
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QVERIFY(saw_rows);
        QVERIFY(committed_visible);
    }
};

QTEST_MAIN(TestReadsUnderLock)
#include "test_reads_under_lock.moc"
