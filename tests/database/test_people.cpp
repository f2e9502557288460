/*
 * Checks people, the application settings stored as text, and two answers derived from them:
 * whether the first setup is still needed and who the default person is. The database is reset
 * before each test and each data row, so counts and ids start from a known state. For deletion,
 * give_history builds the same set of records for two people who share a vial, and owned_by counts
 * what each still has afterwards. Rows are often written or read by plain SQL, so that a result
 * does not rest on the functions being tested.
 */
#include "support/test_support.h"

#include <QtTest>

using namespace db;
using tvx_test::peptide_id;

namespace {

// Meant for COUNT queries, which give one number whatever the table holds. A value that is no
// number would read as 0 here and pass for an empty result.
int count(const QString& sql, const Binds& binds = {}) {
    return tvx_test::scalar(sql, binds).toInt();
}

int people_count() {
    return count(QStringLiteral("SELECT COUNT(*) FROM people"));
}

// A schedule with two titration steps, two dose logs and two metric entries.
void give_history(qint64 person, qint64 peptide, qint64 vial, const QString& first_date) {
    // first_date should differ from 2026-02-02, since the second log and the second metric entry
    // use that day. The peptide and the vial are passed in rather than created, which lets two
    // people share them.
    Connection conn;
    // The new row's id comes back from insert; the steps and dose logs below need it as their
    // link.
    const qint64 schedule = conn.insert(
        QStringLiteral("INSERT INTO schedules (person_id, peptide_id, fridge_vial_id, dose_amount, next_dose_date) "
                       "VALUES (?, ?, ?, 250, ?)"),
        {person, peptide, vial, first_date});
    // Gives 250 for week 1 and 750 for week 3.
    for (int week : {1, 3})
        conn.exec(QStringLiteral("INSERT INTO titration_steps (schedule_id, weeks_from_start, dose_amount) "
                                 "VALUES (?, ?, ?)"),
                  {schedule, week, 250 * week});
    for (const QString& date : {first_date, QStringLiteral("2026-02-02")})
        conn.exec(
            QStringLiteral("INSERT INTO dose_logs (person_id, fridge_vial_id, peptide_id, dose_amount, dose_date, "
                           "schedule_id) VALUES (?, ?, ?, 250, ?, ?)"),
            {person, vial, peptide, date, schedule});
    for (const QString& date : {first_date, QStringLiteral("2026-02-02")})
        conn.exec(QStringLiteral("INSERT INTO metrics (person_id, entry_date, weight) VALUES (?, ?, 180)"),
                  {person, date});
}

// The defaulted comparison covers all four counts, so one QCOMPARE checks a person's whole set.
// owned_by fills the members by position, so their order must match the order of its queries.
struct Owned {
    int schedules, steps, logs, metrics;
    bool operator==(const Owned&) const = default;
};

Owned owned_by(qint64 person) {
    return {count(QStringLiteral("SELECT COUNT(*) FROM schedules WHERE person_id = ?"), {person}),
            count(QStringLiteral("SELECT COUNT(*) FROM titration_steps t JOIN schedules s ON s.id = t.schedule_id "
                                 "WHERE s.person_id = ?"),
                  {person}),
            count(QStringLiteral("SELECT COUNT(*) FROM dose_logs WHERE person_id = ?"), {person}),
            count(QStringLiteral("SELECT COUNT(*) FROM metrics WHERE person_id = ?"), {person})};
}

} // namespace

class TestPeople : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { tvx_test::init_test_environment(); }
    void init() { tvx_test::reset_database(); }

    void add_person_trims_the_name_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored"); // empty: nothing is stored
        QTest::newRow("plain") << QStringLiteral("Alex") << QStringLiteral("Alex");
        QTest::newRow("blanks around") << QStringLiteral("  Alex  ") << QStringLiteral("Alex");
        QTest::newRow("tab and newline") << QStringLiteral("\tAlex\n") << QStringLiteral("Alex");
        QTest::newRow("inner blank kept") << QStringLiteral(" Mary Ann ") << QStringLiteral("Mary Ann");
        // The flower lies outside the 16-bit range and takes two QChar units, so this row also
        // shows that trimming and storing keep such a pair whole.
        QTest::newRow("emoji") << QStringLiteral("Zoë 🌸") << QStringLiteral("Zoë 🌸");
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("only blanks") << QStringLiteral("   \t") << QString();
    }
    void add_person_trims_the_name() {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        const Record person = add_person(typed);
        if (stored.isEmpty()) {
            // A blank name is answered with an empty record, not with an exception, and callers
            // have to check for it.
            QVERIFY(person.isEmpty());
            QCOMPARE(people_count(), 0);
            return;
        }
        QCOMPARE(person.value(QStringLiteral("name")).toString(), stored);
        // The id must be a 64-bit integer in the variant, not text.
        QCOMPARE(person.value(QStringLiteral("id")).typeId(), QMetaType::LongLong);
        QVERIFY(!person.value(QStringLiteral("created_at")).toString().isEmpty());
        const Records people = get_people();
        QCOMPARE(people.size(), 1);
        // Whole records are compared, created_at included: what add_person returns must be what a
        // later read gives.
        QCOMPARE(people.first(), person);
    }

    void add_person_returns_an_existing_name() {
        const Record first = add_person(QStringLiteral("Alex"));
        const Record again = add_person(QStringLiteral("Alex"));
        // The name is trimmed before the lookup, so the padded form finds the stored Alex and adds
        // no second row.
        const Record padded = add_person(QStringLiteral("  Alex "));
        QCOMPARE(again, first);
        QCOMPARE(padded, first);
        QCOMPARE(people_count(), 1);

        // Names compare exactly: another letter case is another person.
        const Record lower = add_person(QStringLiteral("alex"));
        QVERIFY(lower.value(QStringLiteral("id")).toLongLong() != first.value(QStringLiteral("id")).toLongLong());
        QCOMPARE(lower.value(QStringLiteral("name")).toString(), QStringLiteral("alex"));
        QCOMPARE(people_count(), 2);

        // Adding an existing name spends no id.
        add_person(QStringLiteral("alex"));
        const Record next = add_person(QStringLiteral("Blake"));
        // The repeated "alex" lies between the two inserts. If lower has id n, Blake must get n +
        // 1; an insert attempt that used up an id would give n + 2.
        QCOMPARE(next.value(QStringLiteral("id")).toLongLong(), lower.value(QStringLiteral("id")).toLongLong() + 1);
    }

    void get_people_orders_by_id() {
        // Ids are chosen so that id order (Zed, Alex, Miravel) differs from both insertion order
        // and alphabetical order. Miravel, preferred as the default person, gets no preference in
        // the list either.
        tvx_test::exec(QStringLiteral("INSERT INTO people (id, name) VALUES (9, 'Miravel'), (2, 'Zed'), (5, 'Alex')"));
        QStringList names;
        QList<qint64> ids;
        for (const Record& person : get_people()) {
            names << person.value(QStringLiteral("name")).toString();
            ids << person.value(QStringLiteral("id")).toLongLong();
        }
        QCOMPARE(names, QStringList({QStringLiteral("Zed"), QStringLiteral("Alex"), QStringLiteral("Miravel")}));
        QCOMPARE(ids, QList<qint64>({2, 5, 9}));
        QVERIFY(get_people().first().contains(QStringLiteral("created_at")));
    }

    void delete_person_takes_their_records_only() {
        const qint64 alex = add_person(QStringLiteral("Alex")).value(QStringLiteral("id")).toLongLong();
        const qint64 blake = add_person(QStringLiteral("Blake")).value(QStringLiteral("id")).toLongLong();
        const qint64 bpc = peptide_id(QStringLiteral("BPC-157"));
        Connection conn;
        // One vial serves both people, so deleting Alex must not take away stock that Blake's
        // schedule and logs point to.
        const qint64 vial = conn.insert(QStringLiteral("INSERT INTO fridge_vials (peptide_id, original_strength_mg, "
                                                       "remaining_mg, mixed_date) VALUES (?, 5, 4, '2026-01-01')"),
                                        {bpc});
        give_history(alex, bpc, vial, QStringLiteral("2026-01-10"));
        give_history(blake, bpc, vial, QStringLiteral("2026-01-11"));
        const Owned full{1, 2, 2, 2};
        QCOMPARE(owned_by(alex), full);

        delete_person(alex);
        // The extra parentheses are needed because the preprocessor would take the commas inside
        // the braces as separate macro arguments.
        QCOMPARE(owned_by(alex), (Owned{0, 0, 0, 0}));
        QCOMPARE(owned_by(blake), full);
        // Counted without the join used in owned_by, which would miss steps left behind by a
        // deleted schedule. The 2 remaining are Blake's.
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM titration_steps")), 2);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM people WHERE id = ?"), {alex}), 0);
        // The shared stock stays.
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM fridge_vials WHERE id = ?"), {vial}), 1);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM peptides WHERE id = ?"), {bpc}), 1);

        // An id that is not there changes nothing.
        delete_person(alex + 100);
        QCOMPARE(owned_by(blake), full);
        QCOMPARE(people_count(), 1);
    }

    void app_settings_read_and_write_text() {
        QCOMPARE(get_app_setting(QStringLiteral("primary_user")), QString());
        // QCOMPARE treats a null and an empty QString as equal, so null has to be asked for
        // separately: an absent key without a fallback gives null.
        QVERIFY(get_app_setting(QStringLiteral("primary_user")).isNull());
        QCOMPARE(get_app_setting(QStringLiteral("getting_started_stage"), QStringLiteral("0")), QStringLiteral("0"));

        set_app_setting(QStringLiteral("primary_user"), QStringLiteral("Alex"));
        // The fallback counts only while the key is absent; a stored value wins over it.
        QCOMPARE(get_app_setting(QStringLiteral("primary_user"), QStringLiteral("x")), QStringLiteral("Alex"));
        set_app_setting(QStringLiteral("primary_user"), QStringLiteral("Blake"));
        QCOMPARE(get_app_setting(QStringLiteral("primary_user")), QStringLiteral("Blake"));
        // The second write must replace the row, not add another with the same key.
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM app_settings WHERE key = 'primary_user'")), 1);

        // Stored as text, whatever the caller handed in.
        set_app_setting(QStringLiteral("getting_started_stage"), 3);
        QCOMPARE(tvx_test::scalar(QStringLiteral("SELECT typeof(value) FROM app_settings WHERE key = ?"),
                                  {QStringLiteral("getting_started_stage")})
                     .toString(),
                 QStringLiteral("text"));
        QCOMPARE(get_app_setting(QStringLiteral("getting_started_stage")), QStringLiteral("3"));

        // A stored empty text is a value, not an absent key.
        set_app_setting(QStringLiteral("primary_user"), QStringLiteral(""));
        QCOMPARE(get_app_setting(QStringLiteral("primary_user"), QStringLiteral("fallback")), QString());
    }

    void set_app_setting_refreshes_updated_at() {
        set_app_setting(QStringLiteral("setup_complete"), QStringLiteral("1"));
        // Moves the stamps of all keys far back, so a refreshed one stands out without waiting for
        // the clock. The value written next is the same as before, and must refresh the stamp all
        // the same.
        tvx_test::exec(QStringLiteral("UPDATE app_settings SET updated_at = '2000-01-01 00:00:00'"));
        set_app_setting(QStringLiteral("setup_complete"), QStringLiteral("1"));
        const QString stamp =
            tvx_test::scalar(QStringLiteral("SELECT updated_at FROM app_settings WHERE key = 'setup_complete'"))
                .toString();
        // Compared as text, which works because the stamp starts with the year: one left at 2000
        // sorts below "2020", a current one above it.
        QVERIFY2(stamp > QStringLiteral("2020"), qPrintable(stamp));
        // Only the key written is touched.
        QCOMPARE(tvx_test::scalar(QStringLiteral("SELECT updated_at FROM app_settings WHERE key = 'peptides_migrated'"))
                     .toString(),
                 QStringLiteral("2000-01-01 00:00:00"));
    }

    void app_settings_table_is_created_when_missing() {
        tvx_test::exec(QStringLiteral("DROP TABLE app_settings"));
        QCOMPARE(get_app_setting(QStringLiteral("setup_complete"), QStringLiteral("0")), QStringLiteral("0"));
        // The read above has to have created the table again, since SQLite refuses to drop a table
        // that does not exist. Dropping it a second time lets the write path be tested on its own.
        tvx_test::exec(QStringLiteral("DROP TABLE app_settings"));
        set_app_setting(QStringLiteral("setup_complete"), QStringLiteral("1"));
        QCOMPARE(get_app_setting(QStringLiteral("setup_complete")), QStringLiteral("1"));
    }

    void needs_initial_setup_states_data() {
        QTest::addColumn<QStringList>("people");
        QTest::addColumn<QString>("setup_complete"); // null: key absent
        QTest::addColumn<bool>("needed");
        // Setup is needed when there is no person and the stored value is not exactly "1". A
        // person alone settles it, even with "0" stored, and other text such as "yes" does not
        // count as completed.
        QTest::newRow("new file") << QStringList() << QString() << true;
        QTest::newRow("a person") << QStringList{QStringLiteral("Alex")} << QString() << false;
        QTest::newRow("completed, no people") << QStringList() << QStringLiteral("1") << false;
        QTest::newRow("not completed, no people") << QStringList() << QStringLiteral("0") << true;
        QTest::newRow("other text, no people") << QStringList() << QStringLiteral("yes") << true;
        QTest::newRow("not completed, a person") << QStringList{QStringLiteral("Alex")} << QStringLiteral("0") << false;
    }
    void needs_initial_setup_states() {
        QFETCH(QStringList, people);
        QFETCH(QString, setup_complete);
        QFETCH(bool, needed);
        for (const QString& name : people)
            add_person(name);
        // Null leaves the key unwritten, which is how the rows tell an absent key from a stored
        // one.
        if (!setup_complete.isNull())
            set_app_setting(QStringLiteral("setup_complete"), setup_complete);
        QCOMPARE(needs_initial_setup(), needed);
    }

    void needs_initial_setup_again_when_the_last_person_goes() {
        const qint64 alex = add_person(QStringLiteral("Alex")).value(QStringLiteral("id")).toLongLong();
        QVERIFY(!needs_initial_setup());
        // The answer follows the people present now. Having once had a person leaves no mark that
        // would keep setup closed.
        delete_person(alex);
        QVERIFY(needs_initial_setup());
    }

    void default_person_data() {
        QTest::addColumn<QStringList>("people"); // in insertion (id) order
        QTest::addColumn<QString>("expected");   // empty: no value
        // The rule behind these rows: a person named exactly "Miravel" comes first whatever the
        // id, otherwise the lowest id is taken, and with nobody there is no value.
        QTest::newRow("nobody") << QStringList() << QString();
        QTest::newRow("one") << QStringList{QStringLiteral("Alex")} << QStringLiteral("Alex");
        QTest::newRow("lowest id") << QStringList{QStringLiteral("Zed"), QStringLiteral("Alex")}
                                   << QStringLiteral("Zed");
        QTest::newRow("Miravel first") << QStringList{QStringLiteral("Alex"), QStringLiteral("Miravel")}
                                       << QStringLiteral("Miravel");
        // Lower-case "miravel" is not the preferred name, so Zed wins by the lower id.
        QTest::newRow("case matters") << QStringList{QStringLiteral("Zed"), QStringLiteral("miravel")}
                                      << QStringLiteral("Zed");
    }
    void default_person() {
        QFETCH(QStringList, people);
        QFETCH(QString, expected);
        for (const QString& name : people)
            add_person(name);
        Connection conn;
        const std::optional<qint64> id = _default_person_id(conn);
        if (expected.isEmpty()) {
            QVERIFY(!id);
            return;
        }
        QVERIFY(id);
        // The id is turned back into a name because the rows name people and do not fix which ids
        // they get.
        QCOMPARE(conn.scalar(QStringLiteral("SELECT name FROM people WHERE id = ?"), {*id}).toString(), expected);
    }
};

QTEST_GUILESS_MAIN(TestPeople)
#include "test_people.moc"
