#include "support/test_support.h"

#include "clock.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

using namespace db;

namespace {

const QString TODAY = QStringLiteral("2026-01-05");

QString type_of(const QString& table, const QString& column, qint64 id) {
    return tvx_test::scalar(QStringLiteral("SELECT typeof(%1) FROM %2 WHERE id = ?").arg(column, table), {id})
        .toString();
}

// A person, a compound, a vial and a daily schedule with no time and no sites.
struct House {
    qint64 person = 0;
    qint64 peptide = 0;
    qint64 vial = 0;
    qint64 schedule = 0;
};

House make_house() {
    House h;
    h.person = add_person(QStringLiteral("Ana")).value(QStringLiteral("id")).toLongLong();
    Connection conn;
    h.peptide = conn.insert(QStringLiteral("INSERT INTO peptides (name, category) VALUES ('Testide', 'Repair')"));
    h.vial = conn.insert(QStringLiteral("INSERT INTO fridge_vials (peptide_id, original_strength_mg, remaining_mg, "
                                        "bac_ml, mixed_date) VALUES (?, 10, 10, 2, '2026-01-01')"),
                         {h.peptide});
    h.schedule = tvx_test::add_test_schedule({{QStringLiteral("person_id"), h.person},
                                              {QStringLiteral("peptide_id"), h.peptide},
                                              {QStringLiteral("fridge_vial_id"), h.vial}},
                                             {{QStringLiteral("dose_time"), QString()},
                                              {QStringLiteral("next_dose_date"), TODAY},
                                              {QStringLiteral("cycle_start_date"), TODAY}});
    return h;
}

// Another connection of this process holding the write lock until it ends.
struct WriteLock {
    Connection conn{db_file()};
    Transaction tx{conn};
    WriteLock() { conn.exec(QStringLiteral("INSERT INTO app_settings (key, value) VALUES ('held', '1')")); }
};

} // namespace

class TestConnection : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { tvx_test::init_test_environment(); }
    void init() {
        set_busy_timeout_ms(10000);
        tvx_test::reset_database();
        tvx::pin_clock(QDateTime(QDate::fromString(TODAY, Qt::ISODate), QTime(9, 0)));
    }
    void cleanupTestCase() { set_busy_timeout_ms(10000); }

    // Values read back in their stored types, empty text not confused with NULL.
    void values_keep_their_types() {
        Connection conn;
        const Record row = conn.select_one(QStringLiteral("SELECT 3 AS i, 2.5 AS r, 'x' AS t, '' AS e, NULL AS n, "
                                                          "x'00ff' AS b, 'é — ✓' AS u"));
        QCOMPARE(row.value(QStringLiteral("i")).typeId(), QMetaType::LongLong);
        QCOMPARE(row.value(QStringLiteral("r")).typeId(), QMetaType::Double);
        QCOMPARE(row.value(QStringLiteral("t")).toString(), QStringLiteral("x"));
        QVERIFY(!row.value(QStringLiteral("e")).toString().isNull());
        QVERIFY(row.value(QStringLiteral("e")).toString().isEmpty());
        QVERIFY(!row.value(QStringLiteral("n")).isValid());
        QCOMPARE(row.value(QStringLiteral("b")).toByteArray(), QByteArray("\x00\xff", 2));
        QCOMPARE(row.value(QStringLiteral("u")).toString(), QString::fromUtf8("é — ✓"));
        // Bound values go in as the Qt driver put them: a null text as NULL, empty text as text.
        const Record bound = conn.select_one(QStringLiteral("SELECT typeof(?) AS a, typeof(?) AS b, typeof(?) AS c, "
                                                            "typeof(?) AS d, ? AS e, typeof(?) AS f"),
                                             {QString(), QStringLiteral(""), true, QVariant(), QDate(2026, 1, 5), 7});
        QCOMPARE(bound.value(QStringLiteral("a")).toString(), QStringLiteral("null"));
        QCOMPARE(bound.value(QStringLiteral("b")).toString(), QStringLiteral("text"));
        QCOMPARE(bound.value(QStringLiteral("c")).toString(), QStringLiteral("integer"));
        QCOMPARE(bound.value(QStringLiteral("d")).toString(), QStringLiteral("null"));
        QCOMPARE(bound.value(QStringLiteral("e")).toString(), QStringLiteral("2026-01-05"));
        QCOMPARE(bound.value(QStringLiteral("f")).toString(), QStringLiteral("integer"));
        QVERIFY_THROWS_EXCEPTION(StoreError, conn.select(QStringLiteral("SELECT ?, ?"), {1}));
        QVERIFY_THROWS_EXCEPTION(StoreError, conn.exec(QStringLiteral("SELECT 1; SELECT 2")));
    }

    // A kept statement is reused, but never while a query of it is still being read.
    void statement_in_use_is_not_shared() {
        for (int i = 0; i < 3; ++i)
            tvx_test::exec(QStringLiteral("INSERT INTO people (name) VALUES (?)"), {QStringLiteral("P%1").arg(i)});
        Connection conn;
        const QString sql = QStringLiteral("SELECT name FROM people ORDER BY id");
        Query outer = conn.exec(sql);
        QStringList pairs;
        while (outer.next()) {
            const Records inner = conn.select(sql);
            pairs << outer.value(0).toString() + QString::number(inner.size());
        }
        QCOMPARE(pairs, (QStringList{"P03", "P13", "P23"}));
        QCOMPARE(conn.select(sql).size(), 3);
    }

    // Rows read from a statement, and records made by hand, behave as the
    // QVariantMap of their columns: the same keys in the same order, a later
    // column of the same name winning, changes that stay in the row changed
    // (rows share their key list) and a trip through QVariant.
    void rows_read_as_maps_do() {
        tvx_test::exec(QStringLiteral("INSERT INTO people (name) VALUES ('Ana'), ('Bob')"));
        Connection conn;
        Records rows = conn.select(
            QStringLiteral("SELECT name AS zed, id, 'first' AS twice, NULL AS nada, 'second' AS twice FROM people "
                           "ORDER BY id"));
        QCOMPARE(rows.size(), 2);
        QVariantMap expected{{QStringLiteral("zed"), QStringLiteral("Ana")},
                             {QStringLiteral("id"), rows[0].value(QStringLiteral("id"))},
                             {QStringLiteral("twice"), QStringLiteral("second")},
                             {QStringLiteral("nada"), QVariant()}};
        QCOMPARE(rows[0].to_map(), expected);
        QCOMPARE(rows[0].keys(), expected.keys());
        QVERIFY(rows[0].contains(QStringLiteral("nada")));
        QVERIFY(!rows[0].contains(QStringLiteral("missing")));
        QCOMPARE(rows[0].value(QStringLiteral("missing"), 7).toInt(), 7);
        QCOMPARE(conn.select_one(QStringLiteral("SELECT name AS zed, 'a' AS twice, 'b' AS twice FROM people"))
                     .value(QStringLiteral("twice"))
                     .toString(),
                 QStringLiteral("b"));

        // Changing one row, or a copy, leaves the others as they were.
        const Record original = rows[1];
        Record copy = rows[1];
        copy.insert(QStringLiteral("added"), 1);
        copy[QStringLiteral("zed")] = QStringLiteral("Cy");
        copy.remove(QStringLiteral("id"));
        rows[0].insert(QStringLiteral("aaa"), 2);
        QCOMPARE(rows[1], original);
        QCOMPARE(rows[1].value(QStringLiteral("zed")).toString(), QStringLiteral("Bob"));
        QCOMPARE(copy.keys(), (QStringList{"added", "nada", "twice", "zed"}));
        QCOMPARE(rows[0].keys().first(), QStringLiteral("aaa"));
        QCOMPARE(copy.take(QStringLiteral("added")).toInt(), 1);
        QVERIFY(!copy.contains(QStringLiteral("added")));

        // Equal to a record made by hand with the same fields, whatever the order.
        Record by_hand{{QStringLiteral("nada"), QVariant()},
                       {QStringLiteral("zed"), QStringLiteral("Bob")},
                       {QStringLiteral("twice"), QStringLiteral("first")},
                       {QStringLiteral("id"), original.value(QStringLiteral("id"))},
                       {QStringLiteral("twice"), QStringLiteral("second")}};
        QCOMPARE(by_hand, original);
        by_hand[QStringLiteral("zed")] = QStringLiteral("Bo");
        QVERIFY(by_hand != original);

        // Through QVariant, alone or in a list, it reads back as its map.
        const QVariant held = original;
        QCOMPARE(held.toMap(), original.to_map());
        QCOMPARE(Record(held.toMap()), original);
        const QVariantList list = QVariant::fromValue(Records{original, by_hand}).toList();
        QCOMPARE(list.size(), 2);
        QCOMPARE(list.at(1).toMap().value(QStringLiteral("zed")).toString(), QStringLiteral("Bo"));
        QStringList walked;
        for (auto it = original.begin(); it != original.end(); ++it)
            walked << it.key() + QLatin1Char('=') + it.value().toString();
        QCOMPARE(walked.first(), QStringLiteral("id=") + original.value(QStringLiteral("id")).toString());
        QCOMPARE(walked.last(), QStringLiteral("zed=Bob"));
    }

    // SELECT * keeps up with columns added after its statement was kept, by this
    // connection or by another one (the kept statement is prepared again).
    void kept_statement_follows_the_schema() {
        tvx_test::exec(QStringLiteral("INSERT INTO people (name) VALUES ('Ana')"));
        const QString sql = QStringLiteral("SELECT * FROM people");
        QVERIFY(!tvx_test::query(sql).value(0).contains(QStringLiteral("extra_one")));
        tvx_test::exec(QStringLiteral("ALTER TABLE people ADD COLUMN extra_one TEXT DEFAULT 'a'"));
        QCOMPARE(tvx_test::query(sql).value(0).value(QStringLiteral("extra_one")).toString(), QStringLiteral("a"));
        {
            Connection other(db_file());
            other.exec(QStringLiteral("ALTER TABLE people ADD COLUMN extra_two INTEGER DEFAULT 2"));
        }
        const Record row = tvx_test::query(sql).value(0);
        QCOMPARE(row.value(QStringLiteral("extra_two")).toInt(), 2);
        QCOMPARE(row.value(QStringLiteral("name")).toString(), QStringLiteral("Ana"));
    }

    // A file removed or replaced under the kept connection is not written into
    // the old one: the next operation opens the file at the path.
    // The version a screen compares to skip a read moves with every way the
    // rows can change, and with nothing else.
    void store_version_moves_with_every_change() {
        add_person(QStringLiteral("Ana"));
        StoreVersion seen = store_version();
        get_people();
        get_schedules(false);
        QCOMPARE(store_version(), seen);
        const QList<std::pair<const char*, std::function<void()>>> changes = {
            {"own write", [] { add_person(QStringLiteral("Bo")); }},
            {"another connection's write",
             [] {
                 Connection other{db_file()};
                 other.exec(QStringLiteral("UPDATE people SET name = 'Bea' WHERE name = 'Bo'"));
             }},
            {"the test driver's write", [] { tvx_test::exec(QStringLiteral("DELETE FROM people WHERE name = 'Bea'")); }},
            {"schema change", [] { Connection().exec(QStringLiteral("CREATE TABLE extra (x INTEGER)")); }},
            {"file reopened", [] { close_all_connections(); }},
        };
        for (const auto& [what, change] : changes) {
            change();
            const StoreVersion now = store_version();
            QVERIFY2(!(now == seen), what);
            QCOMPARE(store_version(), now);
            seen = now;
        }
    }

    void file_removed_or_closed_is_opened_afresh() {
        add_person(QStringLiteral("Ana"));
        for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
            QFile::remove(tvx_test::database_path() + suffix);
        initialize_database();
        QVERIFY(get_people().isEmpty());
        add_person(QStringLiteral("Bo"));

        const QTemporaryDir dir;
        const QString copy = dir.filePath(QStringLiteral("copy.db"));
        backup_database_to(copy);
        add_person(QStringLiteral("Cy"));
        QCOMPARE(get_people().size(), 2);
        // A restore: close, put the other file in place, read on.
        close_all_connections();
        for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
            QFile::remove(tvx_test::database_path() + suffix);
        QVERIFY(QFile::copy(copy, tvx_test::database_path()));
        const Records people = get_people();
        QCOMPARE(people.size(), 1);
        QCOMPARE(people.first().value(QStringLiteral("name")).toString(), QStringLiteral("Bo"));
    }

    // The backup holds every committed row, also those only in the write-ahead
    // log, none of another connection's open transaction, and stands alone.
    void backup_while_the_log_holds_rows() {
        {
            Connection conn;
            conn.exec(QStringLiteral("PRAGMA wal_autocheckpoint=0"));
        }
        for (int i = 0; i < 40; ++i)
            add_person(QStringLiteral("Person %1").arg(i));
        QVERIFY(QFileInfo(tvx_test::database_path() + QStringLiteral("-wal")).size() > 0);
        const int committed = tvx_test::scalar(QStringLiteral("SELECT COUNT(*) FROM people")).toInt();

        const QTemporaryDir dir;
        const QString backup = dir.filePath(QStringLiteral("backup.db"));
        {
            Connection writer(db_file());
            Transaction open_transaction(writer);
            writer.exec(QStringLiteral("INSERT INTO people (name) VALUES ('Not committed')"));
            backup_database_to(backup);
        }
        QVERIFY(!QFile::exists(backup + QStringLiteral("-wal")));
        // Only the main file is taken elsewhere, as a person copying a backup would.
        const QString alone = dir.filePath(QStringLiteral("alone.db"));
        QVERIFY(QFile::copy(backup, alone));
        Connection conn(alone);
        QCOMPARE(conn.scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
        QCOMPARE(conn.scalar(QStringLiteral("SELECT COUNT(*) FROM people")).toInt(), committed);
        QVERIFY(!conn.scalar(QStringLiteral("SELECT 1 FROM people WHERE name = 'Not committed'")).isValid());
        QVERIFY(conn.scalar(QStringLiteral("SELECT 1 FROM people WHERE name = 'Person 39'")).isValid());
        QVERIFY_THROWS_EXCEPTION(StoreError, backup_database_to(tvx_test::database_path()));
    }

    void reads_while_another_connection_writes_data() {
        QTest::addColumn<int>("read");
        QTest::newRow("Home board") << 0;
        QTest::newRow("due schedules") << 1;
        QTest::newRow("schedules") << 2;
        QTest::newRow("dose history") << 3;
        QTest::newRow("completed logs") << 4;
        QTest::newRow("titration steps") << 5;
        QTest::newRow("app setting") << 6;
    }

    // A read never needs the write lock: another program's long write does not
    // make the screens fail (each read here would wait out the timeout otherwise).
    void reads_while_another_connection_writes() {
        QFETCH(int, read);
        const House h = make_house();
        mark_schedule_taken(h.schedule, TODAY);
        // Every read runs on a connection opened after the lock was taken.
        set_busy_timeout_ms(300);
        close_all_connections();
        WriteLock lock;
        QElapsedTimer timer;
        timer.start();
        switch (read) {
        case 0:
            QCOMPARE(get_home_board_items_for_date(TODAY).size(), 1);
            break;
        case 1:
            QCOMPARE(get_due_schedules_for_date(TODAY).size(), 0); // taken: due again tomorrow
            break;
        case 2:
            QCOMPARE(get_schedules().size(), 1);
            break;
        case 3:
            QCOMPARE(get_dose_logs().size(), 1);
            break;
        case 4:
            QCOMPARE(get_completed_schedule_logs_for_date(TODAY).size(), 1);
            break;
        case 5:
            QVERIFY(get_titration_steps(h.schedule).isEmpty());
            break;
        case 6:
            QVERIFY(get_app_setting(QStringLiteral("held")).isEmpty());
            break;
        }
        QVERIFY2(timer.elapsed() < 300, "a read waited for the write lock");
    }

    // Past the busy timeout a write fails with the message a person can act on,
    // the driver's text below it, and leaves nothing behind.
    void write_past_the_busy_timeout() {
        const House h = make_house();
        set_busy_timeout_ms(100);
        close_all_connections();
        const QList<Records> before = tvx_test::snapshot();
        {
            WriteLock lock;
            try {
                mark_schedule_taken(h.schedule, TODAY);
                QFAIL("the write went through a held lock");
            } catch (const StoreError& e) {
                QVERIFY(e.is_busy());
                const QStringList lines = e.message().split(QLatin1Char('\n'));
                QCOMPARE(lines.size(), 2);
                QCOMPARE(lines.first(), QString::fromUtf8("The database is busy — another program or another copy "
                                                          "of Tressvane is using it. Please try again."));
                QVERIFY2(lines.last().contains(QStringLiteral("locked")), qPrintable(lines.last()));
            }
        }
        QCOMPARE(tvx_test::snapshot(), before);
        // Once the other program is done the same call works.
        mark_schedule_taken(h.schedule, TODAY);
        QCOMPARE(tvx_test::scalar(QStringLiteral("SELECT COUNT(*) FROM dose_logs")).toInt(), 1);
    }

    void write_transaction_commits_or_leaves_nothing_data() {
        QTest::addColumn<bool>("with_result");
        QTest::addColumn<bool>("throws");
        QTest::newRow("result, commits") << true << false;
        QTest::newRow("result, throws") << true << true;
        QTest::newRow("no result, commits") << false << false;
        QTest::newRow("no result, throws") << false << true;
    }

    // What the body wrote is committed and its result handed back; a body that
    // throws leaves the file as it was, and the error reaches the caller.
    void write_transaction_commits_or_leaves_nothing() {
        QFETCH(bool, with_result);
        QFETCH(bool, throws);
        const QList<Records> before = tvx_test::snapshot();
        qint64 inserted = 0;
        auto body = [&](Connection& conn) {
            inserted = conn.insert(QStringLiteral("INSERT INTO people (name) VALUES ('Lio')"));
            if (throws)
                throw StoreError(QStringLiteral("stopped"));
        };
        qint64 returned = 0;
        try {
            if (with_result) {
                returned = write_transaction([&](Connection& conn) {
                    body(conn);
                    return inserted;
                });
            } else {
                write_transaction(body);
            }
            QVERIFY(!throws);
        } catch (const StoreError& e) {
            QVERIFY(throws);
            QCOMPARE(e.message(), QStringLiteral("stopped"));
        }
        QVERIFY(inserted > 0);
        if (throws) {
            QCOMPARE(tvx_test::snapshot(), before);
            return;
        }
        if (with_result)
            QCOMPARE(returned, inserted);
        QCOMPARE(tvx_test::scalar(QStringLiteral("SELECT name FROM people WHERE id = ?"), {inserted}).toString(),
                 QStringLiteral("Lio"));
    }

    // The write lock is taken before the body runs, so a read-then-write cannot
    // fail half-way: while another program holds it, the body never starts.
    void write_transaction_takes_the_lock_first() {
        set_busy_timeout_ms(100);
        close_all_connections();
        WriteLock lock;
        bool ran = false;
        try {
            write_transaction([&](Connection&) { ran = true; });
            QFAIL("the transaction began under another program's write lock");
        } catch (const StoreError& e) {
            QVERIFY(e.is_busy());
        }
        QVERIFY(!ran);
    }

    void empty_texts_are_stored_as_text_data() {
        QTest::addColumn<QString>("call");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QStringList>("columns");
        const QStringList log_columns = {"dose_time", "notes", "injection_site_used"};
        QTest::newRow("add_dose_log") << "add"
                                      << "dose_logs" << log_columns;
        QTest::newRow("log_dose_from_fridge") << "fridge"
                                              << "dose_logs" << log_columns;
        QTest::newRow("mark_schedule_taken")
            << "mark"
            << "dose_logs" << QStringList{"schedule_dose_time", "notes", "injection_site_used"};
        QTest::newRow("update_dose_log") << "update"
                                         << "dose_logs" << QStringList{"notes"};
        QTest::newRow("add_titration_step") << "step"
                                            << "titration_steps" << QStringList{"notes"};
        QTest::newRow("replace_titration_steps") << "steps"
                                                 << "titration_steps" << QStringList{"notes"};
    }

    // Values that have no text are stored as empty text, not NULL.
    void empty_texts_are_stored_as_text() {
        QFETCH(QString, call);
        QFETCH(QString, table);
        QFETCH(QStringList, columns);
        const House h = make_house();
        qint64 id = 0;
        const Record log{{QStringLiteral("person_id"), h.person}, {QStringLiteral("peptide_id"), h.peptide}};
        if (call == QLatin1String("add")) {
            id = add_dose_log(log);
        } else if (call == QLatin1String("fridge")) {
            id = log_dose_from_fridge(h.person, h.vial, h.peptide, 100, QStringLiteral("mcg"), 0, TODAY, QString());
        } else if (call == QLatin1String("mark")) {
            mark_schedule_taken(h.schedule, TODAY, QString());
            id = tvx_test::scalar(QStringLiteral("SELECT MAX(id) FROM dose_logs")).toLongLong();
        } else if (call == QLatin1String("update")) {
            id = add_dose_log({{QStringLiteral("person_id"), h.person},
                               {QStringLiteral("peptide_id"), h.peptide},
                               {QStringLiteral("notes"), QStringLiteral("first")}});
            update_dose_log(id, log);
        } else if (call == QLatin1String("step")) {
            id = add_titration_step(h.schedule, 1, 250, QStringLiteral("mcg"), QString());
        } else {
            replace_titration_steps(h.schedule,
                                    {{{QStringLiteral("weeks_from_start"), 1}, {QStringLiteral("dose_amount"), 250}}});
            id = tvx_test::scalar(QStringLiteral("SELECT MAX(id) FROM titration_steps")).toLongLong();
        }
        QVERIFY(id > 0);
        for (const QString& column : columns) {
            QCOMPARE(type_of(table, column, id), QStringLiteral("text"));
            QCOMPARE(
                tvx_test::scalar(QStringLiteral("SELECT %1 FROM %2 WHERE id = ?").arg(column, table), {id}).toString(),
                QString());
        }
    }

    // Files written before kept NULL in those columns; they read as before: a
    // NULL slot is the empty slot, so the same dose is not logged twice.
    void old_nulls_read_as_empty_text() {
        const House h = make_house();
        _ensure_home_checklist_columns();
        Connection conn;
        const qint64 log = conn.insert(
            QStringLiteral("INSERT INTO dose_logs (person_id, fridge_vial_id, peptide_id, dose_amount, dose_unit, "
                           "units_drawn, dose_date, dose_time, notes, schedule_id, schedule_dose_time, "
                           "injection_site_used) VALUES (?, ?, ?, 250, 'mcg', 0, ?, NULL, NULL, ?, NULL, NULL)"),
            {h.person, h.vial, h.peptide, TODAY, h.schedule});
        QCOMPARE(type_of(QStringLiteral("dose_logs"), QStringLiteral("schedule_dose_time"), log),
                 QStringLiteral("null"));
        const QString next = mark_schedule_taken(h.schedule, TODAY);
        QCOMPARE(next, TODAY);
        QCOMPARE(tvx_test::scalar(QStringLiteral("SELECT COUNT(*) FROM dose_logs")).toInt(), 1);
        const Records board = get_home_board_items_for_date(TODAY);
        QCOMPARE(board.size(), 1);
        QCOMPARE(board.first().value(QStringLiteral("home_status")).toString(), QStringLiteral("taken"));
        QCOMPARE(board.first().value(QStringLiteral("log_id")).toLongLong(), log);
        const Records history = get_dose_logs();
        QCOMPARE(history.size(), 1);
        QVERIFY(history.first().value(QStringLiteral("notes")).toString().isEmpty());
    }
};

QTEST_MAIN(TestConnection)
#include "test_connection.moc"
