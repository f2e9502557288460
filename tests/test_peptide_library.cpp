/*
 * Pins the contents of the built-in peptide library, its lookup by name and the goal lists that
 * refer to it. Counts and a few fixed positions guard the shape of the table, while sampled rows
 * guard its texts. The name cases check that lookup ignores case and outer blanks and falls back
 * to an uncategorized entry, and the goal case ties each listed peptide back to the library by
 * exact spelling. The tables are only read, so the cases share no changing state and can run in
 * any order.
 */
#include "peptide_library.h"

#include <QSet>
#include <QtTest>

using namespace tvx;

class TestPeptideLibrary : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void table_shape() {
        // The size together with the first, a middle and the last name catches a row added, lost
        // or moved across these points. Positions count from zero, so at(31) is the 32nd row.
        QCOMPARE(PEPTIDE_LIBRARY.size(), 59);
        QCOMPARE(PEPTIDE_LIBRARY.first().name, QStringLiteral("Retatrutide"));
        QCOMPARE(PEPTIDE_LIBRARY.at(31).name, QStringLiteral("BAC Water"));
        QCOMPARE(PEPTIDE_LIBRARY.last().name, QStringLiteral("HCG"));

        // Names are gathered in table order and compared as lists, so moving a liquid or a blend
        // past another one fails just as a changed type does.
        QStringList liquids;
        QStringList blends;
        for (const LibraryEntry& entry : PEPTIDE_LIBRARY) {
            // The entry's name goes along as the message, because a failure inside the loop would
            // otherwise not tell which row broke the rule.
            QVERIFY2(entry.supply_type == DRY_POWDER || entry.supply_type == READY_LIQUID, qPrintable(entry.name));
            QVERIFY2(entry.active_ingredient_count == SINGLE_INGREDIENT ||
                         entry.active_ingredient_count == MULTIPLE_INGREDIENTS,
                     qPrintable(entry.name));
            QVERIFY2(!entry.category.isEmpty() && !entry.benefit_tag.isEmpty(), qPrintable(entry.name));
            if (entry.supply_type == READY_LIQUID)
                liquids << entry.name;
            if (entry.active_ingredient_count == MULTIPLE_INGREDIENTS)
                blends << entry.name;
        }
        QCOMPARE(liquids, (QStringList{"B12", "Lipo-C", "MIC", "BAC Water", "Acetic Acid", "Lemon Bottle",
                                       "Glutathione", "Cerebrolysin"}));
        // Supply type and ingredient count are independent of each other: Lipo-C, MIC, Lemon
        // Bottle and Cerebrolysin stand in both lists, while B12 is a liquid with a single
        // ingredient.
        QCOMPARE(blends, (QStringList{"Lipo-C", "MIC", "GLOW", "Wolverine", "KLOW", "Cagri/Sema Blend", "Lemon Bottle",
                                      "CJC/Ipamorelin Blend", "Cerebrolysin"}));
    }

    void rows_as_tabled_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("category");
        QTest::addColumn<QString>("benefit");
        // The row's label is its place counted from one, the index the same place counted from
        // zero: "7" reads at(6). Inserting a library entry above a sampled row means raising both.
        QTest::newRow("7") << 6 << "Tesamorelin"
                           << "Fat Loss / Growth Hormone"
                           << "Supports Growth Hormone Release & Fat Reduction";
        QTest::newRow("33") << 32 << "Acetic Acid"
                            << "Reconstitution Supply"
                            << "0.6% Acetic Acid for Reconstitution";
        QTest::newRow("39") << 38 << "VIP (Vasoactive Intestinal Peptide)"
                            << "Immune / Healing"
                            << "Supports Immune & Inflammatory Balance";
        QTest::newRow("44") << 43 << "Melanotan I"
                            << "Skin / Sexual Health"
                            << "Supports Skin Pigmentation with Fewer Side Effects than MT-II";
        QTest::newRow("54") << 53 << "CJC/Ipamorelin Blend"
                            << "Growth Hormone Blend"
                            << "Combines CJC-1295 (No DAC) & Ipamorelin for Growth Hormone Support";
    }

    void rows_as_tabled() {
        QFETCH(int, index);
        QFETCH(QString, name);
        QFETCH(QString, category);
        QFETCH(QString, benefit);
        const LibraryEntry& entry = PEPTIDE_LIBRARY.at(index);
        QCOMPARE(entry.name, name);
        QCOMPARE(entry.category, category);
        QCOMPARE(entry.benefit_tag, benefit);
    }

    void names_unique_when_folded() {
        QSet<QString> keys;
        for (const LibraryEntry& entry : PEPTIDE_LIBRARY)
            keys.insert(library_key(entry.name));
        // A set keeps equal keys once, so two names that fold to the same key would make it
        // smaller than the table. The map's size is compared for the same reason: a clash there
        // would leave fewer entries than rows.
        QCOMPARE(keys.size(), PEPTIDE_LIBRARY.size());
        QCOMPARE(PEPTIDE_LIBRARY_BY_NAME.size(), PEPTIDE_LIBRARY.size());
        // The map is keyed by the folded name, while the entry found keeps its proper spelling.
        QCOMPARE(PEPTIDE_LIBRARY_BY_NAME.value(QStringLiteral("nad+")).name, QStringLiteral("NAD+"));
    }

    void categories_in_character_order() {
        // Plain character order, in which a hyphen sorts before letters: "Anti-Aging" precedes
        // "Antioxidant". A name that begins another comes first, as "Growth Hormone" does before
        // "Growth Hormone Blend".
        QCOMPARE(LIBRARY_CATEGORIES,
                 (QStringList{"Anti-Aging", "Antioxidant", "Cognitive", "Energy", "Fat Loss", "Growth Hormone",
                              "Growth Hormone Blend", "Healing", "Hormonal", "Immune", "Joint", "Longevity", "Mood",
                              "Muscle Growth", "Reconstitution Supply", "Sexual Health", "Skin", "Sleep", "Vitamin"}));
    }

    void lookup_by_name_data() {
        QTest::addColumn<QString>("asked");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("category");
        QTest::addColumn<QString>("supply");
        QTest::addColumn<QString>("benefit");
        // Blanks and case are ignored for the search, and the result carries the library's
        // spelling, not the one asked for.
        QTest::newRow("case and blanks") << "  bpc-157 "
                                         << "BPC-157"
                                         << "Healing / Repair" << DRY_POWDER << "Supports Tissue Repair & Gut Health";
        QTest::newRow("ready liquid") << "b12"
                                      << "B12"
                                      << "Vitamin / Energy" << READY_LIQUID
                                      << "Supports Energy, Nerve Health & Red Blood Cells";
        // The blanks around the name survive here: trimming serves the search alone, and the
        // fallback entry returns the text untouched.
        QTest::newRow("unknown keeps the name as given") << " My Mix "
                                                         << " My Mix "
                                                         << "Uncategorized" << DRY_POWDER << "";
        QTest::newRow("empty") << ""
                               << ""
                               << "Uncategorized" << DRY_POWDER << "";
    }

    void lookup_by_name() {
        QFETCH(QString, asked);
        QFETCH(QString, name);
        QFETCH(QString, category);
        QFETCH(QString, supply);
        QFETCH(QString, benefit);
        const LibraryEntry entry = library_item_for_name(asked);
        QCOMPARE(entry.name, name);
        QCOMPARE(entry.category, category);
        QCOMPARE(entry.supply_type, supply);
        QCOMPARE(entry.benefit_tag, benefit);
        // Only the fallback rows have their ingredient count checked; the data has no column for
        // it, as an unknown name must count as a single ingredient.
        if (category == QStringLiteral("Uncategorized"))
            QCOMPARE(entry.active_ingredient_count, SINGLE_INGREDIENT);
    }

    void goals_name_library_entries() {
        QCOMPARE(GOAL_CATEGORIES.size(), 13);
        QCOMPARE(GOAL_CATEGORIES.first().name, QStringLiteral("Weight Management & Metabolic Health"));
        QCOMPARE(GOAL_CATEGORIES.last().icon, QStringLiteral("💧"));
        QSet<QString> listed;
        // Counts each mention, whereas the set counts different names. With 68 mentions of 59
        // entries, nine are repeats of a peptide that serves more than one goal or is listed
        // again.
        int chips = 0;
        for (const GoalCategory& goal : GOAL_CATEGORIES) {
            QVERIFY(!goal.icon.isEmpty() && !goal.description.isEmpty());
            for (const GoalPeptide& peptide : goal.peptides) {
                // Exactly a library name, not merely one that folds to it.
                QVERIFY2(PEPTIDE_LIBRARY_BY_NAME.value(library_key(peptide.name)).name == peptide.name,
                         qPrintable(peptide.name));
                QVERIFY2(!peptide.note.isEmpty(), qPrintable(peptide.name));
                listed.insert(peptide.name);
                ++chips;
            }
        }
        QCOMPARE(chips, 68);
        // Every entry sits under at least one goal.
        QCOMPARE(listed.size(), PEPTIDE_LIBRARY.size());
        // Both positions count from zero: the second peptide of the eighth goal.
        QCOMPARE(GOAL_CATEGORIES.at(7).peptides.at(1).note,
                 QStringLiteral("Studied for clearing senescent ('zombie') cells."));
    }
};

// No application object is created, as the cases need neither an event loop nor widgets.
QTEST_APPLESS_MAIN(TestPeptideLibrary)
#include "test_peptide_library.moc"
