#pragma once

#include "database/connection.h"

// Compounds, freezer lots, fridge vials and mixing.
namespace db {

// The one stock-unit rule of the program: a dose in "mcg" (any letter case) is
// divided by 1000; every other unit is taken unchanged.
double to_stock_amount(double dose_amount, const QString& dose_unit);

// Archives an active fridge vial that has run empty, when its compound requires
// reconstitution (an empty flag counts as requiring it). Ready-to-use bottles stay
// active at 0. Runs inside the caller's transaction; true when it archived.
bool _archive_fridge_vial_if_empty(Connection& conn, qint64 vial_id);

// The stock effect of a dose that names a fridge vial: remaining goes down by the
// dose in stock units, never below 0, then the emptied-vial rule applies.
// Runs inside the caller's transaction.
void draw_dose_from_fridge_vial(Connection& conn, qint64 vial_id, double dose_amount, const QString& dose_unit);

} // namespace db
