/*
 * Works out four dose calculations and a unit conversion from typed text, and returns texts ready
 * to show. The four calculators share one path: parse each field, give up with an empty outcome if
 * a required one is missing or not above zero, compute in mg and ml, give up again if a result is
 * not finite, and only then fill in the outcome. Nothing is kept between calls, so they can run in
 * any order. The converter has its own path and answers with a plain text even when it cannot
 * convert.
 */
#include "rules/calculator_formulas.h"

#include "formats/numbers.h"

#include <cmath>
#include <initializer_list>
#include <optional>

namespace rules {

const QString DOSE_TO_UNITS_TYPE = QStringLiteral("Dose → Units");
const QString UNITS_TO_DOSE_TYPE = QStringLiteral("Units → Dose");
const QString DAYS_SUPPLY_TYPE = QStringLiteral("Days Supply");
const QString RECON_VOLUME_TYPE = QStringLiteral("Recon Volume");

// These texts are data as well as labels: kind_of, mcg_factor and units_per_ml match on "ml", "g",
// "mg", a leading "units" and a "100" inside. Rewording an entry can change how it converts.
const QStringList CONVERTER_UNITS = {
    QStringLiteral("mcg"),
    QStringLiteral("mg"),
    QStringLiteral("g"),
    QStringLiteral("ml"),
    QStringLiteral("units (100u/ml)"),
    QStringLiteral("units (50u/ml)"),
};

namespace {

const QString BULLET = QStringLiteral("   •   ");

// A required amount: a number greater than 0, else no value.
std::optional<double> positive(const QString& text, double fallback = 0.0) {
    // A fallback of 0 cannot pass the test below, so a field read without a default stays
    // required.
    const std::optional<double> value = formats::calc_value(text, fallback);
    // Written as "not greater than" so that NaN, for which every comparison is false, is turned
    // away too.
    if (!value || !(*value > 0))
        return std::nullopt;
    return value;
}

// Results too large for a double (huge strengths over tiny volumes) are no results.
bool all_finite(std::initializer_list<double> values) {
    for (const double value : values) {
        if (!std::isfinite(value))
            return false;
    }
    return true;
}

// Units without "mcg" in their text are taken to be mg already: 250 mcg gives 0.25, and 250 mg
// stays 250.
double in_mg(double dose, const QString& unit) {
    return unit.contains(QStringLiteral("mcg")) ? dose / 1000.0 : dose;
}

} // namespace

CalcOutcome dose_to_units(const QString& strength_mg, const QString& volume_ml, const QString& dose,
                          const QString& dose_unit, const QString& syringe_units) {
    const auto v = positive(strength_mg);
    const auto r = positive(volume_ml);
    const auto d = positive(dose);
    const auto s = positive(syringe_units, DEFAULT_SYRINGE_UNITS);
    if (!v || !r || !d || !s)
        return {};
    // The syringe figure serves as units per ml. With 5 mg in 2 ml, k is 2.5 mg/ml; a dose of 250
    // mcg is 0.25 mg, so 0.1 ml, which at 100 units per ml is 10 units of 25 mcg each.
    const double k = *v / *r;
    const double ml = in_mg(*d, dose_unit) / k;
    const double units = ml * *s;
    const double per_unit = k * 1000.0 / *s;
    // The inputs are above zero, but a quotient can still overflow, or k can underflow to 0 and
    // make ml infinite, so the intermediate values are tested as well as the final one.
    if (!all_finite({k, ml, units, per_unit}))
        return {};
    CalcOutcome out;
    out.valid = true;
    out.big = QStringLiteral("Draw %1 units").arg(formats::calc_num(units));
    out.detail = formats::calc_num(ml) + QStringLiteral(" ml") + BULLET +
                 QStringLiteral("Concentration: %1 mg/ml").arg(formats::calc_num(k)) + BULLET +
                 QStringLiteral("Each unit = %1 mcg").arg(formats::calc_num(per_unit));
    out.result = QStringLiteral("Draw %1 units (%2 ml)").arg(formats::calc_num(units), formats::calc_num(ml));
    // The inputs are written from the parsed numbers, not from the text as typed.
    out.inputs = {{QStringLiteral("Vial strength"), formats::stored_number(*v) + QStringLiteral(" mg")},
                  {QStringLiteral("Recon volume"), formats::stored_number(*r) + QStringLiteral(" ml")},
                  {QStringLiteral("Desired dose"), formats::stored_number(*d) + QLatin1Char(' ') + dose_unit}};
    // One syringe holds s units; more than that cannot be drawn in one go.
    out.over_syringe = units > *s;
    return out;
}

CalcOutcome units_to_dose(const QString& strength_mg, const QString& volume_ml, const QString& units_drawn,
                          const QString& syringe_units) {
    const auto v = positive(strength_mg);
    const auto r = positive(volume_ml);
    const auto u = positive(units_drawn);
    const auto s = positive(syringe_units, DEFAULT_SYRINGE_UNITS);
    if (!v || !r || !u || !s)
        return {};
    // The reverse of dose_to_units: 10 units at 100 per ml is 0.1 ml, which at 2.5 mg/ml holds
    // 0.25 mg, or 250 mcg.
    const double k = *v / *r;
    const double ml = *u / *s;
    const double mg = k * ml;
    const double mcg = mg * 1000.0;
    if (!all_finite({k, ml, mg, mcg}))
        return {};
    CalcOutcome out;
    out.valid = true;
    out.big = QStringLiteral("%1 mcg  (%2 mg)").arg(formats::calc_num(mcg), formats::calc_num(mg));
    out.detail = QStringLiteral("%1 ml drawn").arg(formats::calc_num(ml)) + BULLET +
                 QStringLiteral("Concentration: %1 mg/ml").arg(formats::calc_num(k));
    out.result = QStringLiteral("%1 mcg (%2 mg)").arg(formats::calc_num(mcg), formats::calc_num(mg));
    out.inputs = {{QStringLiteral("Vial strength"), formats::stored_number(*v) + QStringLiteral(" mg")},
                  {QStringLiteral("Recon volume"), formats::stored_number(*r) + QStringLiteral(" ml")},
                  {QStringLiteral("Units drawn"), formats::stored_number(*u)}};
    return out;
}

CalcOutcome days_supply(const QString& strength_mg, const QString& remaining_mg, const QString& dose,
                        const QString& dose_unit, int count, const QString& frequency_unit) {
    const auto v = positive(strength_mg);
    const auto d = positive(dose);
    // Blank means a full vial; whatever else is typed counts as typed, even 0 or less.
    const std::optional<double> rem = remaining_mg.trimmed().isEmpty() ? v : formats::calc_value(remaining_mg);
    // The strength is required even when a remaining amount is typed. A count below 1 has to stop
    // here, since a count of 0 would make the daily use 0 and the division by it meaningless.
    if (!v || !d || !rem || count < 1)
        return {};
    const double dose_mg = in_mg(*d, dose_unit);
    // Only the exact text "times per week" is spread over seven days; any other frequency text
    // makes the count a daily one.
    const double per_day = frequency_unit == QStringLiteral("times per week") ? count / 7.0 : double(count);
    const double mg_per_day = dose_mg * per_day;
    // With 5 mg left and 0.25 mg taken twice a week, daily use is 0.25 * 2 / 7, about 0.071 mg,
    // which lasts 70 days or 10 weeks. The injections depend on the dose alone: 20 at any
    // frequency.
    const double days = *rem / mg_per_day;
    const double injections = *rem / dose_mg;
    const double weeks = days / 7.0;
    if (!all_finite({dose_mg, mg_per_day, days, injections, weeks}))
        return {};
    CalcOutcome out;
    out.valid = true;
    out.big = QStringLiteral("%1 days  (%2 weeks)").arg(formats::calc_num(days, 1), formats::calc_num(weeks, 1));
    out.detail = QStringLiteral("%1 total injections").arg(formats::calc_num(injections, 1)) + BULLET +
                 QStringLiteral("%1 mg used per day").arg(formats::calc_num(mg_per_day)) + BULLET +
                 QStringLiteral("Based on %1 mg remaining").arg(formats::calc_num(*rem));
    out.result =
        QStringLiteral("%1 days (%2 injections)").arg(formats::calc_num(days, 1), formats::calc_num(injections, 1));
    out.inputs = {{QStringLiteral("Remaining"), formats::stored_number(*rem) + QStringLiteral(" mg")},
                  {QStringLiteral("Dose"), formats::stored_number(*d) + QLatin1Char(' ') + dose_unit},
                  {QStringLiteral("Frequency"), QString::number(count) + QLatin1Char(' ') + frequency_unit}};
    return out;
}

CalcOutcome recon_volume(const QString& strength_mg, const QString& target, const QString& target_unit,
                         const QString& syringe_units) {
    const auto v = positive(strength_mg);
    const auto t = positive(target);
    const auto s = positive(syringe_units, DEFAULT_SYRINGE_UNITS);
    if (!v || !t || !s)
        return {};
    // The target is the amount in one syringe unit, so multiplying by the units per ml gives the
    // concentration to reach. For 25 mcg per unit at 100 units per ml that is 2.5 mg/ml, so a 5 mg
    // vial takes 2 ml and holds 200 units.
    const double k = in_mg(*t, target_unit) * *s;
    const double ml = *v / k;
    const double total_units = ml * *s;
    if (!all_finite({k, ml, total_units}))
        return {};
    CalcOutcome out;
    out.valid = true;
    out.big = QStringLiteral("Add %1 ml BAC water").arg(formats::calc_num(ml));
    out.detail = QStringLiteral("Concentration: %1 mg/ml").arg(formats::calc_num(k)) + BULLET +
                 QStringLiteral("Total units in vial: %1").arg(formats::calc_num(total_units)) + BULLET +
                 QStringLiteral("Each unit = %1 %2").arg(formats::calc_num(*t), target_unit);
    out.result = out.big;
    out.inputs = {
        {QStringLiteral("Vial strength"), formats::stored_number(*v) + QStringLiteral(" mg")},
        {QStringLiteral("Target dose per unit"), formats::stored_number(*t) + QLatin1Char(' ') + target_unit}};
    return out;
}

namespace {

enum class Kind { Mass, Volume, SyringeUnits };

// The "units" entries carry their strength in the text, so they are matched by prefix; a text that
// fits neither test counts as a mass.
Kind kind_of(const QString& unit) {
    if (unit == QStringLiteral("ml"))
        return Kind::Volume;
    if (unit.startsWith(QStringLiteral("units")))
        return Kind::SyringeUnits;
    return Kind::Mass;
}

// Micrograms in one of the unit; mcg itself takes the final 1.0, as does any text not matched
// above.
double mcg_factor(const QString& unit) {
    if (unit == QStringLiteral("g"))
        return 1'000'000.0;
    if (unit == QStringLiteral("mg"))
        return 1000.0;
    return 1.0;
}

// Meant for syringe units only, which is why convert_units calls it just on a side whose kind is
// SyringeUnits: a text without "100" gets 50.
double units_per_ml(const QString& unit) {
    return unit.contains(QStringLiteral("100")) ? 100.0 : 50.0;
}

} // namespace

QString convert_units(const QString& value, const QString& from, const QString& to) {
    const std::optional<double> amount = positive(value);
    if (!amount)
        return QStringLiteral("—");
    const Kind a = kind_of(from);
    const Kind b = kind_of(to);
    // Stays empty for a mass against a volume or syringe units, which would need a concentration.
    // Masses go through mcg, and syringe units through ml: 30 units at 100 per ml is 0.3 ml, so 15
    // units at 50 per ml.
    std::optional<double> result;
    if (a == Kind::Mass && b == Kind::Mass)
        result = *amount * mcg_factor(from) / mcg_factor(to);
    else if (a == Kind::Volume && b == Kind::SyringeUnits)
        result = *amount * units_per_ml(to);
    else if (a == Kind::SyringeUnits && b == Kind::Volume)
        result = *amount / units_per_ml(from);
    else if (a == Kind::SyringeUnits && b == Kind::SyringeUnits)
        result = *amount / units_per_ml(from) * units_per_ml(to);
    // Has to come before the finite test, which reads the value. A pair that cannot be converted
    // gets a message, while an unusable or overflowing amount gets only a dash.
    if (!result)
        return QStringLiteral("Can't convert between these units");
    if (!std::isfinite(*result))
        return QStringLiteral("—");
    return formats::calc_num(*result);
}

} // namespace rules
