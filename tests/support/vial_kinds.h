#pragma once

// The rows shared by the tests of what a dose takes from a fridge vial: every
// kind of compound flag with every dose unit.
namespace tvx_test {

// Columns: requires_reconstitution (QVariant), dose (double), dose_unit
// (QString), stock_unit (QString, the vial's) and amount (double, what the dose
// takes in that unit).
void add_vial_kind_rows();

} // namespace tvx_test
