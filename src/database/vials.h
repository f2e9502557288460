#pragma once

#include "database/connection.h"

#include <optional>

// Compounds, freezer lots, fridge vials and mixing.
namespace db {

// --- Compounds --------------------------------------------------------------

// Every compound, by name (plain character-code order).
Records get_peptides();
// The compounds the freezer and fridge screens may offer: those with an active
// injectable of the same name (blanks trimmed, letter case ignored); by name.
Records get_inventory_peptides();
Record get_peptide_by_id(qint64 peptide_id);
// Keys: name, category, notes (trimmed), inventory_type ("Peptide"),
// requires_reconstitution (true), default_storage_location ("Freezer").
// A name that exists already fails with the database's unique-constraint error.
qint64 add_peptide(const Record& data);

// --- Freezer lots -----------------------------------------------------------

// Every lot with its compound's peptide_name and category; by compound name,
// then strength ascending, then newest first.
Records get_freezer_vials();
Record get_freezer_vial_by_id(qint64 vial_id);
qint64 add_freezer_vial(const Record& data);
// Writes every field; a missing quantity is written as 0.
void update_freezer_vial(qint64 vial_id, const Record& data);
void delete_freezer_vial(qint64 vial_id);
// Moves one dry vial of the lot into the fridge as a new mixed vial and returns
// its id. Keys: label, bac_ml, acetic_ml, mixed_date, discard_date, notes.
// Fails, changing nothing, with "Freezer vial was not found." or
// "There are no freezer vials left to mix.".
qint64 mix_freezer_vial(qint64 freezer_vial_id, const Record& data);

// --- Fridge vials -----------------------------------------------------------

// Active vials with peptide_name, category, requires_reconstitution and
// inventory_type; newest mixed date first (no date last), then newest id.
Records get_fridge_vials();
// Archived vials, same columns; newest archived date first, then newest id.
Records get_archived_fridge_vials();
// One vial whatever its archive state, or an empty record.
Record get_fridge_vial_by_id(qint64 vial_id);
qint64 add_fridge_vial(const Record& data);
// Leaves the archive pair alone and re-points nothing.
void update_fridge_vial(qint64 vial_id, const Record& data);
// Dose logs and schedules that named the vial keep an empty link.
void delete_fridge_vial(qint64 vial_id);
// Archives the vial (today's date) and moves the schedules that drew from it to
// the newest other active vial of the compound, or to no vial.
void archive_fridge_vial(qint64 vial_id);
void unarchive_fridge_vial(qint64 vial_id);

// --- Amounts ----------------------------------------------------------------

// A dose as a volume in ml: U-100 syringe units ("unit", "units", "u") are a
// hundredth of a ml, "ml" (or "milliliter(s)") is itself; other units have none.
std::optional<double> dose_volume_ml(double amount, const QString& unit);

// The one stock-unit rule of the program: a dose in "mcg" (any letter case) is
// divided by 1000; every other unit is taken unchanged.
double to_stock_amount(double dose_amount, const QString& dose_unit);
// Whether a fridge vial is a ready-to-use bottle, from its compound's
// requires_reconstitution flag: set and not 1. An empty flag reads as the
// column's default, a vial that was mixed.
bool is_ready_to_use(const QVariant& requires_reconstitution);
// The unit a fridge vial's stock is counted in: "ml" for a ready-to-use bottle,
// "mg" for a mixed vial.
QString vial_stock_unit(const QVariant& requires_reconstitution);
// A dose as a fridge vial's stock, in vial_stock_unit(): a ready-to-use bottle
// takes a dose in U-100 syringe units ("units", "unit", "u") as a hundredth of a
// ml each and one in ml as itself; everything else follows to_stock_amount().
double to_vial_amount(double dose_amount, const QString& dose_unit, const QVariant& requires_reconstitution);

// U-100 syringe units holding the dose at the vial's concentration, rounded to
// two decimals (ties to even); 0 when any amount is not above 0.
double calculate_units(double vial_strength_mg, double total_ml, double desired_dose, const QString& desired_unit);

// Archives an active fridge vial that has run empty, when its compound requires
// reconstitution (an empty flag counts as requiring it). Ready-to-use bottles stay
// active at 0. Runs inside the caller's transaction; true when it archived.
bool _archive_fridge_vial_if_empty(Connection& conn, qint64 vial_id);

// The stock effect of a dose that names a fridge vial: remaining goes down by the
// dose in stock units, never below 0, then the emptied-vial rule applies.
// Runs inside the caller's transaction.
void draw_dose_from_fridge_vial(Connection& conn, qint64 vial_id, double dose_amount, const QString& dose_unit);

// --- Reading input mappings (shared by the stock operations) ----------------

// A number from a value: missing, null or blank text give no value, and so does
// text that is not a finite number.
std::optional<double> _parse_number(const QVariant& value);
// The number under `key`: absent, null or blank give the fallback; anything that
// is not a finite number fails with a message naming the field.
double _number_field(const Record& data, const QString& key, double fallback = 0);
// The number under `key` cut to a whole number; one beyond the range of exact
// whole numbers fails with a message naming the field.
qlonglong _whole_field(const Record& data, const QString& key, double fallback = 0);
qlonglong _whole_number(double value, const QString& key);
// The text under `key`, never null (so it stores as empty text, not as NULL).
QString _text_field(const Record& data, const QString& key, const QString& fallback = QString());
// A 1/0 flag: absent gives the fallback, anything else its truth value.
qlonglong _flag_field(const Record& data, const QString& key, bool fallback);

} // namespace db
