#pragma once

#include "database/calc_logs.h"

#include <QString>
#include <QStringList>

// The arithmetic of the calculator tabs, from the texts as typed to the texts
// shown and saved, so each formula can be checked without a window.
namespace rules {

// The calculators' type texts, as saved with each calculation.
extern const QString DOSE_TO_UNITS_TYPE;
extern const QString UNITS_TO_DOSE_TYPE;
extern const QString DAYS_SUPPLY_TYPE;
extern const QString RECON_VOLUME_TYPE;

// The syringe field's value when left blank or not a number.
constexpr double DEFAULT_SYRINGE_UNITS = 100.0;

struct CalcOutcome {
    bool valid = false;        // false: show the prompt, nothing to save
    QString big;               // the result line
    QString detail;            // the line under it
    QString result;            // the one-line result a save stores
    db::CalcInputs inputs;     // the inputs a save stores, in order
    bool over_syringe = false; // more units than one full syringe holds
};

CalcOutcome dose_to_units(const QString& strength_mg, const QString& volume_ml, const QString& dose,
                          const QString& dose_unit, const QString& syringe_units);
CalcOutcome units_to_dose(const QString& strength_mg, const QString& volume_ml, const QString& units_drawn,
                          const QString& syringe_units);
CalcOutcome days_supply(const QString& strength_mg, const QString& remaining_mg, const QString& dose,
                        const QString& dose_unit, int count, const QString& frequency_unit);
CalcOutcome recon_volume(const QString& strength_mg, const QString& target, const QString& target_unit,
                         const QString& syringe_units);

// The converter's units, in combo order.
extern const QStringList CONVERTER_UNITS;
// The converter's result: the bare number, "—" for no positive value, or
// "Can't convert between these units".
QString convert_units(const QString& value, const QString& from, const QString& to);

} // namespace rules
