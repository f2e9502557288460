#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

// The built-in reference library: common research peptides, blends, vitamins
// and reconstitution supplies. Program data, never stored in the database.
namespace tvx {

// The two ways an entry is sold, and whether it is one substance or a blend.
inline const QString DRY_POWDER = QStringLiteral("dry_powder");
inline const QString READY_LIQUID = QStringLiteral("ready_liquid");
inline const QString SINGLE_INGREDIENT = QStringLiteral("single");
inline const QString MULTIPLE_INGREDIENTS = QStringLiteral("multiple");

struct LibraryEntry {
    QString name;
    // One or more category words joined by " / "; the first is the main category.
    QString category;
    QString benefit_tag;
    QString supply_type;             // DRY_POWDER or READY_LIQUID
    QString active_ingredient_count; // SINGLE_INGREDIENT or MULTIPLE_INGREDIENTS

    bool operator==(const LibraryEntry&) const = default;
};

// The library in the order the screens list it (not alphabetical).
extern const QList<LibraryEntry> PEPTIDE_LIBRARY;
// Each entry under its name trimmed and lower-cased.
extern const QHash<QString, LibraryEntry> PEPTIDE_LIBRARY_BY_NAME;
// The distinct main categories, sorted by character code.
extern const QStringList LIBRARY_CATEGORIES;

// The form under which names are compared everywhere in the library: trimmed, lower-cased.
QString library_key(const QString& name);
// The text before the first " / " of a category.
QString main_category(const QString& category);
// Whether the entry is a liquid a dry vial is mixed with (bacteriostatic
// water, acetic acid), not something injected on its own.
bool is_mixing_supply(const LibraryEntry& entry);
// Names under which bacteriostatic water is kept (trimmed, lower case), and
// whether a name is one of them.
extern const QStringList BAC_WATER_NAMES;
bool is_bac_water(const QString& name);

// The entry of that name (compared trimmed and lower-cased); for a name the
// library does not hold, a dry-powder single "Uncategorized" entry carrying
// the name as given.
LibraryEntry library_item_for_name(const QString& name);

// The browse-by-goal grouping: every library entry sits under at least one goal.
struct GoalPeptide {
    QString name; // always a library name
    QString note;
};
struct GoalCategory {
    QString icon;
    QString name;
    QString description;
    QList<GoalPeptide> peptides;
};
extern const QList<GoalCategory> GOAL_CATEGORIES;

} // namespace tvx
