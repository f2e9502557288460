/*
 * Checks the model behind a person's history list against a real test database. Each test seeds
 * logs, asks the store for counts under a filter and order, builds a query from those counts, and
 * passes the result of HistoryListModel::read to apply. The model keeps only a window of rows in
 * memory, so a row has to be requested with ensure_rows before log_at is used on it. The dose
 * amount serves as the name of a log throughout, which lets expectations be written as lists of
 * numbers. Where order matters, the model is also compared with an unpaged read of the same
 * filter.
 */
#include "support/test_support.h"

#include "clock.h"
#include "database/database.h"
#include "rules/history_filter.h"
#include "ui/records/history_model.h"

#include <QSignalSpy>
#include <QtTest>

using namespace ui;

namespace {

// Also the day the clock is pinned to. The accessible text expected in the last test spells it
// out, so it has to change together with this value.
const QDate TODAY(2026, 3, 10);

// Offsets count from TODAY: day(0) is 2026-03-10, day(-6) is 2026-03-04 and day(-29) is
// 2026-02-09.
QString day(int offset) {
    return TODAY.addDays(offset).toString(Qt::ISODate);
}

qint64 person(const QString& name) {
    return db::add_person(name).value(QStringLiteral("id")).toLongLong();
}

qint64 compound(const QString& name) {
    // Repeated names are harmless where the table forbids duplicates: the insert is skipped and
    // the lookup below finds the existing row.
    tvx_test::exec(QStringLiteral("INSERT OR IGNORE INTO peptides (name, category) VALUES (?, 'Repair')"), {name});
    return tvx_test::peptide_id(name);
}

// A log whose dose amount names it in the expectations.
void log(qint64 who, qint64 what, double amount, const QString& date, const QVariant& notes = {},
         const QVariant& site = {}, const QVariant& vial = {}) {
    // Arguments left out arrive as null variants and are stored as NULL. Columns not named here,
    // such as the unit, get the table's defaults.
    tvx_test::exec(QStringLiteral("INSERT INTO dose_logs (person_id, peptide_id, dose_amount, dose_date, notes, "
                                  "injection_site_used, fridge_vial_id) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                   {who, what, amount, date, notes, site, vial});
}

// Row ids of the seeded people and compounds, which tests need to build filters and to add further
// logs.
struct Household {
    qint64 ann = 0;
    qint64 bob = 0;
    qint64 bpc = 0;
    qint64 cafe = 0;
    qint64 tb = 0;
};

// Two people, three compounds (one with an accent), notes, sites and a vial label to search.
Household household() {
    Household h;
    h.ann = person(QStringLiteral("Ann"));
    h.bob = person(QStringLiteral("Bob"));
    h.bpc = compound(QStringLiteral("BPC-157"));
    h.cafe = compound(QStringLiteral("Café Blend"));
    h.tb = compound(QStringLiteral("TB-500"));
    tvx_test::exec(QStringLiteral("INSERT INTO fridge_vials (peptide_id, label, original_strength_mg, remaining_mg) "
                                  "VALUES (?, 'Spring Vial', 5, 5)"),
                   {h.cafe});
    const qint64 vial = tvx_test::scalar(QStringLiteral("SELECT MAX(id) FROM fridge_vials")).toLongLong();
    // Amounts starting at 101 are Ann's and those starting at 201 are Bob's. Six and two logs give
    // the total of 8 expected below, with 101 and 201 being the two dated today.
    log(h.ann, h.bpc, 101, day(0), QStringLiteral("Left thigh, felt fine"), QStringLiteral("Abdomen L"));
    log(h.ann, h.bpc, 102, day(-6), {}, QStringLiteral("Thigh R"));
    // This log can be found in three ways: by the accented compound name, by its accented notes,
    // or by the label of its vial.
    log(h.ann, h.cafe, 103, day(-7), QStringLiteral("Résumé of the day"), {}, vial);
    log(h.ann, h.tb, 104, day(-40), QStringLiteral("ÉLAN"));
    // Dated tomorrow, so it shows when no window is set and drops out of a window that ends today.
    log(h.ann, h.tb, 105, day(1));
    log(h.ann, h.bpc, 106, QStringLiteral("2026-02-30")); // no calendar day
    log(h.bob, h.bpc, 201, day(0), QStringLiteral("cafe run"));
    log(h.bob, h.tb, 202, day(-3));
    return h;
}

db::HistoryCounts counts_for(const db::HistoryFilter& filter, db::HistoryOrder order) {
    // Today is handed in as text, so the count for today depends on the fixed date and not on the
    // machine's clock.
    return db::get_history_counts(filter, order, TODAY.toString(Qt::ISODate));
}

HistoryListQuery query_for(const db::HistoryFilter& filter, db::HistoryOrder order, qint64 who) {
    HistoryListQuery query;
    query.filter = filter;
    query.filter.person_id = who;
    query.order = order;
    // The counts are taken with the caller's filter, not narrowed to one person, and this person's
    // share is picked out by id. Someone without matches gets an empty value and so an empty list.
    // The segments describe the store at this moment, so a query has to be rebuilt after a write.
    query.segments = counts_for(filter, order).segments.value(who);
    return query;
}

// The amounts of every row, each reached through the model's window.
QList<int> amounts(HistoryListModel& model) {
    QList<int> out;
    for (int row = 0; row < model.rowCount(); ++row) {
        // log_at only knows rows inside the loaded window, so each row is requested first.
        // Skipping this would give null for rows further down.
        model.ensure_rows(row, row);
        const db::Record* log = model.log_at(row);
        // No seeded log has the amount -1, so a row that was not loaded stands out in the
        // comparison.
        out << (log ? log->value(QStringLiteral("dose_amount")).toInt() : -1);
    }
    return out;
}

} // namespace

class TestHistoryModel : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { tvx_test::init_test_environment(); }
    void init() {
        tvx_test::reset_database();
        tvx::pin_clock(QDateTime(TODAY, QTime(9, 0)));
    }

    void filters_and_orders_data() {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("last");
        QTest::addColumn<QString>("peptide");
        QTest::addColumn<QString>("search");
        QTest::addColumn<QString>("sort");
        QTest::addColumn<QList<int>>("ann");
        QTest::addColumn<int>("bob");
        const QString newest = QStringLiteral("Newest First");
        // The impossible date 2026-02-30 sorts as text, between 2026-03-03 and the end of January,
        // which puts 106 between 103 and 104.
        QTest::newRow("everything, newest first") << ""
                                                  << ""
                                                  << ""
                                                  << "" << newest << QList<int>{105, 101, 102, 103, 106, 104} << 2;
        // Both ends count, so seven days run from day(-6) to day(0). Log 103 at day(-7) misses by
        // one day, and 105 lies after today.
        QTest::newRow("7 days: six days ago in, seven out") << day(-6) << day(0) << ""
                                                            << "" << newest << QList<int>{101, 102} << 2;
        // As plain text 2026-02-30 would fall between the two ends of this window, yet 106 is not
        // expected: a bounded range takes real calendar days only.
        QTest::newRow("30 days, oldest first, no day that is not one")
            << day(-29) << day(0) << ""
            << ""
            << "Oldest First" << QList<int>{103, 102, 101} << 2;
        QTest::newRow("a range of its own") << day(-7) << day(-6) << ""
                                            << "" << newest << QList<int>{102, 103} << 0;
        QTest::newRow("one compound") << ""
                                      << ""
                                      << "BPC-157"
                                      << "" << newest << QList<int>{101, 102, 106} << 1;
        // Ann's hit comes from the compound name "Café Blend", Bob's from his note "cafe run",
        // which shows that one word is looked for in different columns.
        QTest::newRow("compound name without its accent") << ""
                                                          << ""
                                                          << ""
                                                          << "cafe" << newest << QList<int>{103} << 1;
        QTest::newRow("notes with accents, searched without") << ""
                                                              << ""
                                                              << ""
                                                              << "resume" << newest << QList<int>{103} << 0;
        QTest::newRow("upper case notes") << ""
                                          << ""
                                          << ""
                                          << "élan" << newest << QList<int>{104} << 0;
        // Log 101 matches through its notes and 102 through its injection site, both regardless of
        // case.
        QTest::newRow("notes and site") << ""
                                        << ""
                                        << ""
                                        << "THIGH" << newest << QList<int>{101, 102} << 0;
        QTest::newRow("vial name") << ""
                                   << ""
                                   << ""
                                   << "spring" << newest << QList<int>{103} << 0;
        // The words may match in different columns: "bpc" is in the compound name and "abdomen" in
        // the site. Log 102 has the first but not the second, so it stays out.
        QTest::newRow("every word, each anywhere") << ""
                                                   << ""
                                                   << ""
                                                   << "bpc abdomen" << newest << QList<int>{101} << 0;
        QTest::newRow("words within a window and compound") << day(-29) << day(0) << "BPC-157"
                                                            << "thigh" << newest << QList<int>{101, 102} << 0;
        QTest::newRow("nothing matches") << ""
                                         << ""
                                         << ""
                                         << "zzz" << newest << QList<int>{} << 0;
        // Compounds go in name order, and within each the oldest log comes first: 106, 102, 101
        // for BPC-157, then 103, then 104 and 105 for TB-500. The Z-A case is the exact reverse.
        QTest::newRow("compound A-Z, oldest first within one")
            << ""
            << ""
            << ""
            << ""
            << "Peptide A-Z" << QList<int>{106, 102, 101, 103, 104, 105} << 2;
        QTest::newRow("compound Z-A, newest first within one")
            << ""
            << ""
            << ""
            << ""
            << "Peptide Z-A" << QList<int>{105, 104, 103, 101, 102, 106} << 2;
        QTest::newRow("compound order within a window") << day(-29) << day(0) << ""
                                                        << ""
                                                        << "Peptide A-Z" << QList<int>{102, 101, 103} << 2;
    }
    void filters_and_orders() {
        QFETCH(QString, first);
        QFETCH(QString, last);
        QFETCH(QString, peptide);
        QFETCH(QString, search);
        QFETCH(QString, sort);
        QFETCH(QList<int>, ann);
        QFETCH(int, bob);
        const Household h = household();
        // Empty dates leave that end of the range open, and nullopt means no restriction to a
        // compound or a person.
        db::HistoryFilter filter{first, last, std::nullopt, std::nullopt, search};
        if (!peptide.isEmpty())
            filter.peptide_id = tvx_test::peptide_id(peptide);
        const db::HistoryOrder order = rules::history_order(sort);

        const db::HistoryCounts counts = counts_for(filter, order);
        // Total and today's count ignore the filter and stay at 8 and 2 for all cases; only the
        // matching counts follow it.
        QCOMPARE(counts.total, 8);
        QCOMPARE(counts.today, 2);
        QCOMPARE(counts.matching.value(h.ann), ann.size());
        QCOMPARE(counts.matching.value(h.bob), bob);

        HistoryListModel model;
        const HistoryListQuery query = query_for(filter, order, h.ann);
        // Loading has two steps: read fetches the data for a query, and apply puts it into the
        // model and tells its views.
        model.apply(model.read(query, 0, 0));
        QCOMPARE(model.rowCount(), ann.size());
        QCOMPARE(amounts(model), ann);

        // The export reads the same logs in the same order.
        QList<int> exported;
        db::HistoryFilter one = filter;
        // The filter so far covers both people, so it is narrowed to Ann before being compared
        // with her list.
        one.person_id = h.ann;
        db::for_each_history_log(one, order, [&exported](const db::Record& row) {
            exported << row.value(QStringLiteral("dose_amount")).toInt();
        });
        QCOMPARE(exported, ann);
    }

    void search_folding_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("folded");
        QTest::newRow("accents") << "Café Crème"
                                 << "cafe creme";
        QTest::newRow("upper case with a ring") << "ÅNGSTRÖM"
                                                << "angstrom";
        // One letter may become two when folded, so the folded text can be longer than the
        // original.
        QTest::newRow("sharp s") << "Straße"
                                 << "strasse";
        QTest::newRow("ligature") << "ﬁne"
                                  << "fine";
        QTest::newRow("plain ascii") << "BPC-157 #2"
                                     << "bpc-157 #2";
    }
    void search_folding() {
        QFETCH(QString, text);
        QFETCH(QString, folded);
        QCOMPARE(db::fold_search_text(text), folded);
        // And the store's own function agrees, from either side.
        QCOMPARE(tvx_test::scalar(QStringLiteral("SELECT tvx_search(?, ?)"), {folded, text}).toInt(), 1);
        QCOMPARE(tvx_test::scalar(QStringLiteral("SELECT tvx_search(?, ?)"), {text, folded}).toInt(), 1);
        // One extra letter at the end has to turn the match into a miss, which rules out a
        // function that always answers 1.
        QCOMPARE(
            tvx_test::scalar(QStringLiteral("SELECT tvx_search(?, ?)"), {folded + QStringLiteral("x"), text}).toInt(),
            0);
    }

    // Within one statement the answers for texts already met are reused: a
    // word split across two texts is in neither, however often either repeats.
    void search_answers_each_row_for_its_own_texts() {
        // Joined together, "thi" and "gh" would read "thigh", and so would "thig" and "h", but
        // both must give 0. The third row repeats the first after a hit in between, so an answer
        // kept for the wrong texts would show. A NULL text is passed over and does not spoil the
        // match beside it.
        QCOMPARE(tvx_test::scalar(QStringLiteral("WITH t(a, b) AS (VALUES ('thi', 'gh'), ('thigh', ''), ('thi', 'gh'), "
                                                 "('', 'THIGH'), ('thig', 'h'), (NULL, 'thigh'), ('thigh', NULL)) "
                                                 "SELECT group_concat(tvx_search('thigh', a, b), ',') FROM t"))
                     .toString(),
                 QStringLiteral("0,1,0,1,0,1,1"));
    }

    // The whole history's counts follow every write, this program's or another's.
    void totals_follow_writes() {
        const Household h = household();
        const db::HistoryFilter search{{}, {}, std::nullopt, std::nullopt, QStringLiteral("thigh")};
        // The filter is a search that few logs match, yet the total still counts all 8.
        QCOMPARE(counts_for(search, db::HistoryOrder::newest_first).total, 8);
        log(h.bob, h.tb, 203, day(0));
        db::HistoryCounts counts = counts_for(search, db::HistoryOrder::newest_first);
        QCOMPARE(counts.total, 9);
        QCOMPARE(counts.today, 3);
        {
            // A second connection stands in for another program writing to the same file. The
            // scope closes it before the counts are read again.
            db::Connection other(db::db_file());
            other.exec(QStringLiteral("DELETE FROM dose_logs WHERE dose_amount IN (101, 203)"));
        }
        counts = counts_for(search, db::HistoryOrder::newest_first);
        // Nine logs less the two deleted. Of today's three only 201 is left, and of Ann's two
        // matches for "thigh" only 102.
        QCOMPARE(counts.total, 7);
        QCOMPARE(counts.today, 1);
        QCOMPARE(counts.matching.value(h.ann), 1);
    }

    // Every row of a long history is reached, the window stays bounded, and
    // each row holds the log the store orders there, however it was reached.
    void paging_reaches_every_row_data() {
        QTest::addColumn<QString>("sort");
        QTest::addColumn<int>("step");
        // The step is the distance between two visits. Small steps move on from rows just loaded,
        // while steps in the hundreds land far away from the previous position.
        QTest::newRow("newest first, scrolling down") << "Newest First" << 7;
        QTest::newRow("oldest first, long jumps") << "Oldest First" << 311;
        QTest::newRow("by compound, across compounds") << "Peptide A-Z" << 13;
        QTest::newRow("by compound backwards, long jumps") << "Peptide Z-A" << 257;
    }
    void paging_reaches_every_row() {
        QFETCH(QString, sort);
        QFETCH(int, step);
        const qint64 ann = person(QStringLiteral("Ann"));
        const QList<qint64> compounds{compound(QStringLiteral("Alpha")), compound(QStringLiteral("beta")),
                                      compound(QStringLiteral("Gamma"))};
        {
            db::Connection conn;
            db::Transaction tx(conn);
            // The amount equals i, which identifies the row. Each day holds four logs: i = 4 to 7
            // fall on day(-1), where 5 has no creation time, 4 and 6 share second 00, and 7 has
            // second 01. Compounds take turns, so each gets 500 logs.
            for (int i = 0; i < 1500; ++i)
                // Several logs a day, some written in the same second: ties settle by id.
                conn.exec(QStringLiteral("INSERT INTO dose_logs (person_id, peptide_id, dose_amount, dose_date, "
                                         "created_at) VALUES (?, ?, ?, ?, ?)"),
                          {ann, compounds.at(i % 3), i, day(-(i / 4)),
                           i % 5 == 0 ? QVariant() : QVariant(QStringLiteral("2026-01-01 08:00:0%1").arg(i % 2))});
            tx.commit();
        }
        const db::HistoryOrder order = rules::history_order(sort);
        QList<int> expected;
        // The unpaged read gives the reference order. Position r in this list is what the model
        // has to show in row r, whichever jumps led there.
        db::for_each_history_log({{}, {}, {}, ann, {}}, order, [&expected](const db::Record& row) {
            expected << row.value(QStringLiteral("dose_amount")).toInt();
        });
        QCOMPARE(expected.size(), 1500);

        HistoryListModel model;
        model.apply(model.read(query_for({}, order, ann), 0, 0));
        QCOMPARE(model.rowCount(), 1500);
        // Confirms that the model did not simply load everything, or the paging below would prove
        // nothing.
        QVERIFY(model.window_size() < 1500);
        auto check = [&](int row) {
            // Asks for five rows, as a small viewport would, cut off at the last row, 1499.
            model.ensure_rows(row, std::min(row + 4, 1499));
            QVERIFY2(model.window_size() <= HistoryListModel::MAX_ROWS, qPrintable(QString::number(row)));
            for (int r = row; r <= std::min(row + 4, 1499); ++r) {
                const db::Record* log = model.log_at(r);
                // A failed check inside a lambda returns only from the lambda, so the loops below
                // carry on and may report further rows.
                QVERIFY2(log, qPrintable(QString::number(r)));
                QCOMPARE(log->value(QStringLiteral("dose_amount")).toInt(), expected.at(r));
            }
        };
        for (int row = 0; row < 1500; row += step)
            check(row);
        // The steps need not land near the end: with 311 the last stop is row 1244, so the final
        // five rows are checked separately.
        check(1495); // the very last rows
        // Going upwards, rows are needed above the loaded window instead of below it.
        for (int row = 1499; row >= 0; row -= step)
            check(row); // and back up again
    }

    // A refresh changes no row that did not change: nothing at all for the
    // same logs, the one row for an edit, one insertion for a new log.
    void refresh_changes_only_what_changed() {
        const Household h = household();
        HistoryListModel model;
        // The first fill happens before the spies exist, so its signals are not counted in the
        // checks below.
        model.apply(model.read(query_for({}, db::HistoryOrder::newest_first, h.ann), 0, 0));
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        // Builds the query anew on each call, so its counts and segments include the write just
        // made.
        auto refresh = [&] { model.apply(model.read(query_for({}, db::HistoryOrder::newest_first, h.ann), 0, 0)); };

        refresh();
        // The sum is enough here because none of the four signals may be emitted at all.
        QCOMPARE(reset.size() + changed.size() + inserted.size() + removed.size(), 0);

        tvx_test::exec(QStringLiteral("UPDATE dose_logs SET notes = 'edited' WHERE dose_amount = 102"));
        refresh();
        QCOMPARE(changed.size(), 1);
        // The list is 105, 101, 102 and so on, so the edited log sits in row 2.
        QCOMPARE(changed.first().at(0).toModelIndex().row(), 2);
        QCOMPARE(model.log_at(2)->value(QStringLiteral("notes")).toString(), QStringLiteral("edited"));

        // Dated a day after 105, the newest so far, so it has to appear as the new row 0.
        log(h.ann, h.bpc, 107, day(2));
        refresh();
        QCOMPARE(inserted.size(), 1);
        // Arguments 1 and 2 of the signal are the first and last inserted row; argument 0 is the
        // parent index. Both being 0 means exactly one row at the top.
        QCOMPARE(inserted.first().at(1).toInt(), 0);
        QCOMPARE(inserted.first().at(2).toInt(), 0);
        QCOMPARE(amounts(model), (QList<int>{107, 105, 101, 102, 103, 106, 104}));

        tvx_test::exec(QStringLiteral("DELETE FROM dose_logs WHERE dose_amount = 101"));
        refresh();
        QCOMPARE(removed.size(), 1);
        // The insertion moved everything down by one, so 101 is now in row 2, after 107 and 105.
        QCOMPARE(removed.first().at(1).toInt(), 2);
        QCOMPARE(amounts(model), (QList<int>{107, 105, 102, 103, 106, 104}));
        // A reset would make views drop their selection and position, so none of the three writes
        // may cause one.
        QCOMPARE(reset.size(), 0);

        // Another filter is another list.
        model.apply(model.read(query_for({day(-6), day(0), {}, {}, {}}, db::HistoryOrder::newest_first, h.ann), 0, 0));
        QCOMPARE(reset.size(), 1);
        // The window ends today, which removes 107 and 105, and 101 was deleted earlier, so 102 is
        // all that remains.
        QCOMPARE(amounts(model), (QList<int>{102}));
    }

    void accessible_text_names_the_dose() {
        const Household h = household();
        HistoryListModel model;
        model.apply(model.read(query_for({}, db::HistoryOrder::newest_first, h.bob), 0, 0));
        // Bob's newest log, 201, is in row 0. Its unit was never set when it was inserted, so mcg
        // comes from a default.
        QCOMPARE(model.data(model.index(0), Qt::AccessibleTextRole).toString(),
                 QStringLiteral("03/10/26, BPC-157, 201 mcg, Bob"));
    }
};

// Supplies the main function that runs the slots above. The generated code is included after it
// because the Q_OBJECT class lives in this source file.
QTEST_MAIN(TestHistoryModel)
#include "test_history_model.moc"
