#include "peptide_library.h"

#include <QSet>

#include <algorithm>

namespace tvx {

namespace {

// Short names that keep each table row on one line. They are references, so no string is copied
// here; the text is read only when the table below is constructed. The constants they refer to
// must therefore be constructed before PEPTIDE_LIBRARY is.
const QString& DRY = DRY_POWDER;
const QString& LIQUID = READY_LIQUID;
// The ingredient column is independent of the form column, so neither can be derived from the
// other: B12 is LIQUID with ONE, GLOW is DRY with BLEND, and Lipo-C is LIQUID with BLEND. A new
// row has to state both.
const QString& ONE = SINGLE_INGREDIENT;
const QString& BLEND = MULTIPLE_INGREDIENTS;

// Keys each entry by library_key(), the same function library_item_for_name() applies to its
// argument; the two sides must go on using the same normalization or lookups would miss. The value
// is a copy of the whole entry and keeps the spelling of the table, so the key "bpc-157" leads to
// an entry still named "BPC-157".
QHash<QString, LibraryEntry> by_name(const QList<LibraryEntry>& library) {
    QHash<QString, LibraryEntry> lookup;
    // When two rows have names that differ only in case or outer spaces, insert() replaces the
    // earlier value, so the later row wins without any notice. The list itself would still hold
    // both rows, and the hash would then be smaller than the list. Names in the table should stay
    // distinct after normalization.
    for (const LibraryEntry& entry : library)
        lookup.insert(library_key(entry.name), entry);
    return lookup;
}

// Reduces the table to the distinct leading parts of its categories. "Fat Loss / GLP-1", "Fat Loss
// / Appetite" and plain "Fat Loss" all collapse into "Fat Loss". "Growth Hormone Blend" has no
// separator, so it stays a category of its own beside "Growth Hormone". The mixing supplies are
// not filtered out, so "Reconstitution Supply" is in the result too.
QStringList main_categories(const QList<LibraryEntry>& library) {
    QSet<QString> seen;
    for (const LibraryEntry& entry : library)
        seen.insert(main_category(entry.category));
    // A QSet iterates in no defined order, and Qt normally seeds its hashing differently in each
    // process, so without the sort the categories could change places from one run to the next.
    // With the present table the sorted result starts with "Anti-Aging" and "Antioxidant" ('-'
    // sorts before 'o') and ends with "Vitamin".
    QStringList categories(seen.begin(), seen.end());
    // By character code, not by the user's locale.
    std::sort(categories.begin(), categories.end());
    return categories;
}

} // namespace

// clang-format off
const QList<LibraryEntry> PEPTIDE_LIBRARY = {
    {QStringLiteral("Retatrutide"), QStringLiteral("Fat Loss / GLP-1"), QStringLiteral("Supports Fat Loss & Metabolic Health"), DRY, ONE},
    {QStringLiteral("Tirzepatide"), QStringLiteral("Fat Loss / GLP-1"), QStringLiteral("Supports Fat Loss & Metabolic Health"), DRY, ONE},
    {QStringLiteral("Semaglutide"), QStringLiteral("Fat Loss / GLP-1"), QStringLiteral("Supports Fat Loss & Blood Sugar Regulation"), DRY, ONE},
    {QStringLiteral("Cagrilintide"), QStringLiteral("Fat Loss / Appetite"), QStringLiteral("Supports Appetite Regulation & Fat Loss"), DRY, ONE},
    {QStringLiteral("AOD9604"), QStringLiteral("Fat Loss"), QStringLiteral("Supports Fat Metabolism"), DRY, ONE},
    {QStringLiteral("MOTS-c"), QStringLiteral("Fat Loss / Mitochondrial"), QStringLiteral("Supports Metabolism & Mitochondrial Function"), DRY, ONE},
    {QStringLiteral("Tesamorelin"), QStringLiteral("Fat Loss / Growth Hormone"), QStringLiteral("Supports Growth Hormone Release & Fat Reduction"), DRY, ONE},
    {QStringLiteral("CJC-1295"), QStringLiteral("Growth Hormone / Fat Loss"), QStringLiteral("Supports Growth Hormone Release"), DRY, ONE},
    {QStringLiteral("Ipamorelin"), QStringLiteral("Growth Hormone"), QStringLiteral("Supports Growth Hormone Pulse & Recovery"), DRY, ONE},
    {QStringLiteral("BPC-157"), QStringLiteral("Healing / Repair"), QStringLiteral("Supports Tissue Repair & Gut Health"), DRY, ONE},
    {QStringLiteral("TB-500"), QStringLiteral("Healing / Repair"), QStringLiteral("Supports Muscle & Tissue Recovery"), DRY, ONE},
    {QStringLiteral("KPV"), QStringLiteral("Healing / Anti-Inflammatory"), QStringLiteral("Supports Gut Health & Inflammation Reduction"), DRY, ONE},
    {QStringLiteral("LL-37"), QStringLiteral("Immune / Antimicrobial"), QStringLiteral("Supports Immune Defense & Wound Healing"), DRY, ONE},
    {QStringLiteral("Thymosin Alpha-1"), QStringLiteral("Immune / Healing"), QStringLiteral("Supports Immune Function & Healing"), DRY, ONE},
    {QStringLiteral("GHK-Cu"), QStringLiteral("Skin / Hair / Anti-Aging"), QStringLiteral("Supports Collagen, Skin & Hair Health"), DRY, ONE},
    {QStringLiteral("Epithalon"), QStringLiteral("Anti-Aging / Longevity"), QStringLiteral("Supports Telomere Length & Longevity"), DRY, ONE},
    {QStringLiteral("Selank"), QStringLiteral("Cognitive / Mood"), QStringLiteral("Supports Anxiety Relief & Mental Clarity"), DRY, ONE},
    {QStringLiteral("Semax"), QStringLiteral("Cognitive / Nootropic"), QStringLiteral("Supports Focus, Memory & Neuroprotection"), DRY, ONE},
    {QStringLiteral("Dihexa"), QStringLiteral("Cognitive / Nootropic"), QStringLiteral("Supports Memory & Cognitive Enhancement"), DRY, ONE},
    {QStringLiteral("DSIP"), QStringLiteral("Sleep / Recovery"), QStringLiteral("Supports Deep Sleep & Recovery"), DRY, ONE},
    {QStringLiteral("Oxytocin"), QStringLiteral("Mood / Social"), QStringLiteral("Supports Bonding, Mood & Stress Reduction"), DRY, ONE},
    {QStringLiteral("PT-141"), QStringLiteral("Sexual Health"), QStringLiteral("Supports Libido & Sexual Function"), DRY, ONE},
    {QStringLiteral("Kisspeptin-10"), QStringLiteral("Sexual Health / Hormonal"), QStringLiteral("Supports Hormone Regulation & Libido"), DRY, ONE},
    {QStringLiteral("NAD+"), QStringLiteral("Energy / Mitochondrial"), QStringLiteral("Supports Cellular Energy & Longevity"), DRY, ONE},
    {QStringLiteral("SS-31"), QStringLiteral("Energy / Mitochondrial"), QStringLiteral("Supports Mitochondrial Health & Energy"), DRY, ONE},
    {QStringLiteral("B12"), QStringLiteral("Vitamin / Energy"), QStringLiteral("Supports Energy, Nerve Health & Red Blood Cells"), LIQUID, ONE},
    {QStringLiteral("Lipo-C"), QStringLiteral("Fat Loss / Vitamin Blend"), QStringLiteral("Supports Fat Metabolism & Energy"), LIQUID, BLEND},
    {QStringLiteral("MIC"), QStringLiteral("Fat Loss / Vitamin Blend"), QStringLiteral("Supports Fat Breakdown & Liver Health"), LIQUID, BLEND},
    {QStringLiteral("GLOW"), QStringLiteral("Skin / Blend"), QStringLiteral("Supports Skin Radiance & Anti-Aging"), DRY, BLEND},
    {QStringLiteral("Wolverine"), QStringLiteral("Healing / Blend"), QStringLiteral("Supports Rapid Recovery & Tissue Repair"), DRY, BLEND},
    {QStringLiteral("KLOW"), QStringLiteral("Cognitive / Blend"), QStringLiteral("Supports Focus & Mood Balance"), DRY, BLEND},
    {QStringLiteral("BAC Water"), QStringLiteral("Reconstitution Supply"), QStringLiteral("Bacteriostatic Water for Reconstitution"), LIQUID, ONE},
    {QStringLiteral("Acetic Acid"), QStringLiteral("Reconstitution Supply"), QStringLiteral("0.6% Acetic Acid for Reconstitution"), LIQUID, ONE},
    {QStringLiteral("Hexarelin"), QStringLiteral("Growth Hormone"), QStringLiteral("Supports Growth Hormone Release & Muscle Recovery"), DRY, ONE},
    {QStringLiteral("GHRP-2"), QStringLiteral("Growth Hormone"), QStringLiteral("Supports Growth Hormone Pulse & Appetite"), DRY, ONE},
    {QStringLiteral("GHRP-6"), QStringLiteral("Growth Hormone"), QStringLiteral("Supports Growth Hormone Release & Appetite"), DRY, ONE},
    {QStringLiteral("5-Amino-1MQ"), QStringLiteral("Fat Loss / Longevity"), QStringLiteral("Supports Fat Metabolism & NNMT Inhibition"), DRY, ONE},
    {QStringLiteral("Thymulin"), QStringLiteral("Immune / Healing"), QStringLiteral("Supports Immune Regulation"), DRY, ONE},
    {QStringLiteral("VIP (Vasoactive Intestinal Peptide)"), QStringLiteral("Immune / Healing"), QStringLiteral("Supports Immune & Inflammatory Balance"), DRY, ONE},
    {QStringLiteral("ARA-290"), QStringLiteral("Healing / Anti-Inflammatory"), QStringLiteral("Supports Nerve & Tissue Healing"), DRY, ONE},
    {QStringLiteral("Humanin"), QStringLiteral("Longevity / Mitochondrial"), QStringLiteral("Supports Mitochondrial & Cellular Health"), DRY, ONE},
    {QStringLiteral("FOXO4-DRI"), QStringLiteral("Longevity / Cellular Health"), QStringLiteral("Studied for Senescent Cell Clearance"), DRY, ONE},
    {QStringLiteral("P21"), QStringLiteral("Cognitive / Nootropic"), QStringLiteral("Supports Memory & Neuroprotection"), DRY, ONE},
    {QStringLiteral("Melanotan I"), QStringLiteral("Skin / Sexual Health"), QStringLiteral("Supports Skin Pigmentation with Fewer Side Effects than MT-II"), DRY, ONE},
    {QStringLiteral("Melanotan II"), QStringLiteral("Sexual Health / Skin"), QStringLiteral("Supports Libido & Skin Pigmentation"), DRY, ONE},
    {QStringLiteral("Mazdutide"), QStringLiteral("Fat Loss / GLP-1"), QStringLiteral("Dual GLP-1/Glucagon Agonist Supporting Fat Loss & Metabolic Health"), DRY, ONE},
    {QStringLiteral("Survodutide"), QStringLiteral("Fat Loss / GLP-1"), QStringLiteral("Dual GLP-1/Glucagon Agonist Supporting Fat Loss & Metabolic Health"), DRY, ONE},
    {QStringLiteral("Cagri/Sema Blend"), QStringLiteral("Fat Loss / GLP-1 Blend"), QStringLiteral("Combines Cagrilintide & Semaglutide for Appetite & Fat Loss Support"), DRY, BLEND},
    {QStringLiteral("Lemon Bottle"), QStringLiteral("Fat Loss / Aesthetic"), QStringLiteral("Fat-Dissolving Injectable for Targeted Aesthetic Use"), LIQUID, BLEND},
    {QStringLiteral("SLU-PP-332"), QStringLiteral("Fat Loss / Exercise Mimetic"), QStringLiteral("Studied as an Exercise-Mimetic for Metabolic Health"), DRY, ONE},
    {QStringLiteral("Tesofensine"), QStringLiteral("Fat Loss / Appetite"), QStringLiteral("Studied for Appetite Suppression & Weight Loss"), DRY, ONE},
    {QStringLiteral("IGF-1 LR3"), QStringLiteral("Muscle Growth"), QStringLiteral("Supports Muscle Growth & Recovery"), DRY, ONE},
    {QStringLiteral("Sermorelin"), QStringLiteral("Growth Hormone"), QStringLiteral("Supports Natural Growth Hormone Release"), DRY, ONE},
    {QStringLiteral("CJC/Ipamorelin Blend"), QStringLiteral("Growth Hormone Blend"), QStringLiteral("Combines CJC-1295 (No DAC) & Ipamorelin for Growth Hormone Support"), DRY, BLEND},
    {QStringLiteral("Glutathione"), QStringLiteral("Antioxidant"), QStringLiteral("Supports Antioxidant Defense, Skin & Immune Health"), LIQUID, ONE},
    {QStringLiteral("SNAP-8"), QStringLiteral("Skin / Anti-Aging"), QStringLiteral("Studied for Wrinkle Reduction & Skin Smoothing"), DRY, ONE},
    {QStringLiteral("Cartalax"), QStringLiteral("Joint / Cartilage Repair"), QStringLiteral("Studied for Cartilage & Joint Support"), DRY, ONE},
    {QStringLiteral("Cerebrolysin"), QStringLiteral("Cognitive / Nootropic"), QStringLiteral("Studied for Neuroprotection & Cognitive Recovery"), LIQUID, BLEND},
    {QStringLiteral("HCG"), QStringLiteral("Hormonal / Sexual Health"), QStringLiteral("Supports Hormone Regulation & Fertility"), DRY, ONE},
};
// clang-format on

const QHash<QString, LibraryEntry> PEPTIDE_LIBRARY_BY_NAME = by_name(PEPTIDE_LIBRARY);
// Objects at namespace scope in one source file are constructed from top to bottom, so this list
// and the hash above must stay below PEPTIDE_LIBRARY; placed before it, they would read a list
// that does not exist yet. Both initializers also call functions defined further down, which works
// because those functions use only their arguments and literals, not a global constructed later.
const QStringList LIBRARY_CATEGORIES = main_categories(PEPTIDE_LIBRARY);

// The one normalization for library names: outer whitespace is dropped and letters are lowered
// without regard to the user's locale, so "  BPC-157 " becomes "bpc-157". Spaces inside the name
// are kept as they are, so "BAC  Water" with two spaces does not match "BAC Water". It runs during
// start-up while the hash is being filled, so it must not come to depend on a global defined below
// the hash.
QString library_key(const QString& name) {
    return name.trimmed().toLower();
}

// Returns the part of a category before the first separator; later parts are ignored, so "Skin /
// Hair / Anti-Aging" gives "Skin". Because the first part decides the grouping, the order within a
// table row matters: "Sexual Health / Skin" is grouped under "Sexual Health", while "Skin / Sexual
// Health" goes under "Skin".
QString main_category(const QString& category) {
    // The spaces belong to the separator, so a slash written tight between two words does not
    // split the text. In "Fat Loss / GLP-1" the match is at index 8, and left(8) gives "Fat Loss"
    // with no trailing space to trim.
    const qsizetype slash = category.indexOf(QStringLiteral(" / "));
    // indexOf() gives -1 when there is no separator, and the category is then returned whole, as
    // with "Muscle Growth" or an empty string. Index 0 counts as a match: text that begins with
    // the separator gives an empty main category.
    return slash < 0 ? category : category.left(slash);
}

const QStringList BAC_WATER_NAMES = {QStringLiteral("bac water"), QStringLiteral("bacteriostatic water"),
                                     QStringLiteral("bac bacteriostatic water")};

// Tests the name alone and does not consult the library, so it also works for names that have no
// row there. The normalization is written out here and not taken from library_key(), so a change
// to that function has to be repeated here if the two are to keep agreeing.
bool is_bac_water(const QString& name) {
    // The whole name has to equal one of the listed spellings; this is a list lookup, not a
    // substring search. " BAC Water " is accepted, while "BAC Water 30 ml", "Acetic Acid" and an
    // empty name are not.
    return BAC_WATER_NAMES.contains(name.trimmed().toLower());
}

bool is_mixing_supply(const LibraryEntry& entry) {
    // The literal must match the category text of the table rows exactly, including case; renaming
    // the category in the rows alone would make this return false for them. Comparing the main
    // category means a row with a further part after " / " would still count.
    return main_category(entry.category) == QStringLiteral("Reconstitution Supply");
}

LibraryEntry library_item_for_name(const QString& name) {
    const auto found = PEPTIDE_LIBRARY_BY_NAME.constFind(library_key(name));
    // The end iterator must not be dereferenced, so this comparison has to come before the entry
    // is read. constFind() also leaves the hash as it is on a miss: unknown names are not added to
    // it.
    if (found != PEPTIDE_LIBRARY_BY_NAME.constEnd())
        return *found;
    return {name, QStringLiteral("Uncategorized"), QString(), DRY_POWDER, SINGLE_INGREDIENT};
}

// clang-format off
const QList<GoalCategory> GOAL_CATEGORIES = {
    {QStringLiteral("🔥"), QStringLiteral("Weight Management & Metabolic Health"),
     QStringLiteral("Appetite control, fat loss, and blood sugar support."),
     {
         {QStringLiteral("Tirzepatide"), QStringLiteral("Dual GIP/GLP-1 receptor agonist for appetite and glucose control.")},
         {QStringLiteral("Retatrutide"), QStringLiteral("Triple GIP/GLP-1/glucagon receptor agonist studied for weight loss.")},
         {QStringLiteral("Semaglutide"), QStringLiteral("GLP-1 receptor agonist widely used for appetite suppression.")},
         {QStringLiteral("Cagrilintide"), QStringLiteral("Amylin analog often paired with GLP-1 peptides.")},
         {QStringLiteral("AOD9604"), QStringLiteral("Growth hormone fragment studied for fat metabolism.")},
         {QStringLiteral("5-Amino-1MQ"), QStringLiteral("Small molecule studied for fat metabolism via NNMT inhibition.")},
         {QStringLiteral("Lipo-C"), QStringLiteral("Ready-mixed lipotropic/vitamin blend for fat metabolism support.")},
         {QStringLiteral("MIC"), QStringLiteral("Ready-mixed lipotropic blend supporting fat breakdown and liver health.")},
         {QStringLiteral("Mazdutide"), QStringLiteral("Dual GLP-1/glucagon receptor agonist studied for weight loss.")},
         {QStringLiteral("Survodutide"), QStringLiteral("Dual GLP-1/glucagon receptor agonist studied for weight loss.")},
         {QStringLiteral("Cagri/Sema Blend"), QStringLiteral("Combines cagrilintide and semaglutide for appetite and fat loss support.")},
         {QStringLiteral("Lemon Bottle"), QStringLiteral("Fat-dissolving injectable used for targeted aesthetic fat reduction.")},
         {QStringLiteral("SLU-PP-332"), QStringLiteral("Studied as an exercise-mimetic compound for metabolic health.")},
         {QStringLiteral("Tesofensine"), QStringLiteral("Studied for appetite suppression and weight loss.")},
     }},
    {QStringLiteral("🏋️"), QStringLiteral("Growth Hormone Secretagogues"),
     QStringLiteral("Peptides studied for stimulating natural growth hormone release."),
     {
         {QStringLiteral("Ipamorelin"), QStringLiteral("Growth hormone secretagogue, often paired with CJC-1295.")},
         {QStringLiteral("CJC-1295"), QStringLiteral("Growth hormone releasing hormone analog.")},
         {QStringLiteral("Tesamorelin"), QStringLiteral("GHRH analog studied for growth hormone release and fat reduction.")},
         {QStringLiteral("Hexarelin"), QStringLiteral("Potent growth hormone secretagogue also studied for recovery.")},
         {QStringLiteral("GHRP-2"), QStringLiteral("Growth hormone releasing peptide, also studied for appetite.")},
         {QStringLiteral("GHRP-6"), QStringLiteral("Growth hormone releasing peptide with notable appetite effects.")},
         {QStringLiteral("Sermorelin"), QStringLiteral("Growth hormone releasing hormone analog, studied for natural GH release.")},
         {QStringLiteral("CJC/Ipamorelin Blend"), QStringLiteral("Combines CJC-1295 (No DAC) and Ipamorelin for growth hormone support.")},
     }},
    {QStringLiteral("💪"), QStringLiteral("Muscle Growth & Recovery"),
     QStringLiteral("Lean mass, strength, and exercise recovery."),
     {
         {QStringLiteral("TB-500"), QStringLiteral("Also used broadly for recovery and flexibility.")},
         {QStringLiteral("Wolverine"), QStringLiteral("Recovery-focused blend combining multiple healing peptides.")},
         {QStringLiteral("IGF-1 LR3"), QStringLiteral("Insulin-like growth factor analog studied for muscle growth and recovery.")},
     }},
    {QStringLiteral("🩹"), QStringLiteral("Tissue & Joint Repair"),
     QStringLiteral("Healing injuries, tendons, ligaments, and connective tissue."),
     {
         {QStringLiteral("BPC-157"), QStringLiteral("Widely discussed for gut and connective tissue healing.")},
         {QStringLiteral("TB-500"), QStringLiteral("Studied for flexibility and injury recovery.")},
         {QStringLiteral("GHK-Cu"), QStringLiteral("Copper peptide associated with tissue remodeling.")},
         {QStringLiteral("ARA-290"), QStringLiteral("Studied for nerve and tissue healing support.")},
         {QStringLiteral("Cartalax"), QStringLiteral("Studied for cartilage and joint support.")},
     }},
    {QStringLiteral("✨"), QStringLiteral("Skin & Anti-Aging"),
     QStringLiteral("Collagen support and skin quality."),
     {
         {QStringLiteral("GHK-Cu"), QStringLiteral("Copper peptide associated with collagen and skin repair.")},
         {QStringLiteral("GLOW"), QStringLiteral("Ready-mixed blend associated with skin radiance and anti-aging.")},
         {QStringLiteral("Melanotan I"), QStringLiteral("Studied for skin pigmentation, generally with fewer side effects than Melanotan II.")},
         {QStringLiteral("Melanotan II"), QStringLiteral("Studied for skin pigmentation as well as libido.")},
         {QStringLiteral("SNAP-8"), QStringLiteral("Studied for wrinkle reduction and skin smoothing.")},
         {QStringLiteral("Glutathione"), QStringLiteral("Antioxidant associated with skin brightness and detoxification.")},
     }},
    {QStringLiteral("🧠"), QStringLiteral("Cognitive & Mood"),
     QStringLiteral("Focus, memory, and stress resilience."),
     {
         {QStringLiteral("Semax"), QStringLiteral("Studied for focus and cognitive support.")},
         {QStringLiteral("Selank"), QStringLiteral("Studied for stress resilience and mood.")},
         {QStringLiteral("Dihexa"), QStringLiteral("Studied for memory and cognitive enhancement.")},
         {QStringLiteral("P21"), QStringLiteral("Studied for memory support and neuroprotection.")},
         {QStringLiteral("KLOW"), QStringLiteral("Blend associated with focus and mood balance.")},
         {QStringLiteral("Cerebrolysin"), QStringLiteral("Studied for neuroprotection and cognitive recovery.")},
         {QStringLiteral("Glutathione"), QStringLiteral("Antioxidant studied for neuroprotective support.")},
     }},
    {QStringLiteral("🌙"), QStringLiteral("Sleep & Stress Recovery"),
     QStringLiteral("Sleep quality and relaxation."),
     {
         {QStringLiteral("DSIP"), QStringLiteral("Delta sleep-inducing peptide, associated with sleep quality.")},
         {QStringLiteral("Selank"), QStringLiteral("Also associated with relaxation and stress response.")},
     }},
    {QStringLiteral("⏳"), QStringLiteral("Longevity & Cellular Health"),
     QStringLiteral("Cellular repair and healthy-aging support."),
     {
         {QStringLiteral("Epithalon"), QStringLiteral("Studied for telomere length and longevity.")},
         {QStringLiteral("FOXO4-DRI"), QStringLiteral("Studied for clearing senescent ('zombie') cells.")},
         {QStringLiteral("NAD+"), QStringLiteral("Coenzyme involved in cellular energy metabolism and repair.")},
     }},
    {QStringLiteral("🧡"), QStringLiteral("Energy & Mitochondrial Support"),
     QStringLiteral("Cellular energy production and stamina."),
     {
         {QStringLiteral("B12"), QStringLiteral("Supports energy, nerve health, and red blood cells.")},
         {QStringLiteral("NAD+"), QStringLiteral("Coenzyme involved in cellular energy metabolism.")},
         {QStringLiteral("SS-31"), QStringLiteral("Studied for mitochondrial support and energy.")},
         {QStringLiteral("MOTS-c"), QStringLiteral("Mitochondrial-derived peptide studied for metabolism.")},
         {QStringLiteral("Humanin"), QStringLiteral("Mitochondrial-derived peptide studied for cellular health.")},
     }},
    {QStringLiteral("❤️"), QStringLiteral("Sexual Health & Hormonal Balance"),
     QStringLiteral("Libido and hormonal support."),
     {
         {QStringLiteral("PT-141"), QStringLiteral("Melanocortin receptor agonist studied for libido.")},
         {QStringLiteral("Oxytocin"), QStringLiteral("Hormone associated with bonding and relaxation.")},
         {QStringLiteral("Kisspeptin-10"), QStringLiteral("Studied for hormone regulation and libido.")},
         {QStringLiteral("Melanotan II"), QStringLiteral("Also studied for libido, alongside skin pigmentation.")},
         {QStringLiteral("HCG"), QStringLiteral("Studied for hormone regulation and fertility support.")},
     }},
    {QStringLiteral("🛡️"), QStringLiteral("Antimicrobial & Immune Defense"),
     QStringLiteral("Immune modulation, antioxidant, and antimicrobial support."),
     {
         {QStringLiteral("LL-37"), QStringLiteral("Studied for immune defense and wound healing.")},
         {QStringLiteral("Thymosin Alpha-1"), QStringLiteral("Studied for immune function and healing.")},
         {QStringLiteral("Thymulin"), QStringLiteral("Studied for immune regulation.")},
         {QStringLiteral("VIP (Vasoactive Intestinal Peptide)"), QStringLiteral("Studied for immune and inflammatory balance.")},
         {QStringLiteral("KPV"), QStringLiteral("Tripeptide studied for anti-inflammatory effects.")},
         {QStringLiteral("Glutathione"), QStringLiteral("Antioxidant associated with immune support and detoxification.")},
     }},
    {QStringLiteral("🍽️"), QStringLiteral("Gut Health"),
     QStringLiteral("Gut lining and digestive support."),
     {
         {QStringLiteral("BPC-157"), QStringLiteral("Widely discussed for gut lining support.")},
         {QStringLiteral("KPV"), QStringLiteral("Also studied for gut inflammation.")},
     }},
    {QStringLiteral("💧"), QStringLiteral("Reconstitution & Prep Supplies"),
     QStringLiteral("Not a peptide goal, but essential prep — every dry-powder peptide above needs one of these on hand before it can be mixed."),
     {
         {QStringLiteral("BAC Water"), QStringLiteral("Bacteriostatic water used to reconstitute most dry-powder peptides.")},
         {QStringLiteral("Acetic Acid"), QStringLiteral("0.6% acetic acid, used to reconstitute select peptides instead of BAC water.")},
     }},
};
// clang-format on

} // namespace tvx
