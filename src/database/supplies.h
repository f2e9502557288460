#pragma once

#include "database/connection.h"

#include <QStringList>

#include <optional>

// Room-temperature dose items, gear, finished-bottle records and injectable
// medications with their components.
namespace db {

// Lower-cased categories of the two families of supply rows.
extern const QStringList ROOM_TEMP_CATEGORIES;
extern const QStringList GEAR_CATEGORIES;
// The category of an archived room-temperature item (compared exactly).
extern const QString ARCHIVED_ROOM_TEMP_CATEGORY;

// --- Supply rows ------------------------------------------------------------

// Room-temperature items with display_name, display_supplier, display_category
// (the linked injectable's, else the row's own), injectable_concentration,
// injectable_vial_size and linked_injectable_id; by category, then name.
Records get_room_temp_items();
// The same rows for the schedule editor, by name.
Records get_room_temp_dose_items();
// Gear, by name.
Records get_gear_supplies();
qint64 add_supply_item(const Record& data);
// Applies the bottle rule, then writes every field (absent keys write their
// defaults). The row and its completion record are committed together.
void update_supply_item(qint64 item_id, const Record& data);
void delete_supply_item(qint64 item_id);
void delete_supply_item_permanent(qint64 item_id);
// Archived room-temperature items with display_name, display_supplier and the
// linked injectable's benefit_tag; newest first.
Records get_archived_room_temp_items();
// Back in the room-temperature list with category "injectable"; amounts unchanged.
void unarchive_room_temp_item(qint64 item_id);
// Newest completed date first, then newest id.
Records get_supply_completion_logs(int limit = 100);
void delete_supply_completion_log(qint64 log_id);

// --- Injectable medications -------------------------------------------------

// Active injectables by name, each with component_count and components (a list
// of component records).
Records get_injectable_medications();
// Archived injectables, newest archived date first, then name; same shape.
Records get_archived_injectable_medications();
// By display order, then id.
Records get_injectable_components(qint64 injectable_id);
// Saves the injectable, its cleaned components and keeps the compound record of
// the same name in step, all in one transaction. A name taken by another
// injectable (or, on rename, by another compound) fails and stores nothing.
qint64 add_injectable_medication(const Record& data);
// Fails with "Injectable medication was not found." when there is no such row.
void update_injectable_medication(qint64 injectable_id, const Record& data);
// Removes the injectable and its components. Its compound record goes too, but
// only while nothing else refers to it: no freezer lot, no fridge vial (archived
// ones count), no schedule, no dose log and no other injectable of that name.
void delete_injectable_medication(qint64 injectable_id);
void archive_injectable_medication(qint64 injectable_id);
void unarchive_injectable_medication(qint64 injectable_id);

// The amount of every component in one dose: entries with component_name,
// amount (a number, or null when it cannot be worked out), unit and basis.
// Dose and unit default to the injectable's own; a per-vial amount needs the
// vial's total volume in ml.
Records calculate_injectable_component_dose(const Record& injectable, const std::optional<QString>& dose = std::nullopt,
                                            const std::optional<QString>& dose_unit = std::nullopt,
                                            std::optional<double> total_volume_ml = std::nullopt);
// The same for a stored injectable; an empty list when it does not exist.
Records calculate_injectable_component_dose(qint64 injectable_id, const std::optional<QString>& dose = std::nullopt,
                                            const std::optional<QString>& dose_unit = std::nullopt,
                                            std::optional<double> total_volume_ml = std::nullopt);

// "dry_powder" or "ready_liquid".
QString _normalize_supply_type(const QVariant& value);
// "per_vial" or "per_ml".
QString _normalize_basis(const QVariant& value);
// The kept component entries, in order, as component_name, amount, unit, basis,
// display_order and notes.
Records _clean_components(const QVariant& components);

} // namespace db
