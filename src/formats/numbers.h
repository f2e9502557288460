#pragma once

#include <QString>
#include <QVariant>

#include <optional>

// Reading and printing numbers: the one reader of typed and stored numbers,
// the one half-even rounding, and the short forms the screens print. Nothing
// here looks at the desktop's locale.
namespace formats {

// Missing, null, empty or only blanks.
bool is_blank(const QVariant& value);

// True when the value is held as a number (a stored REAL or INTEGER), not as
// text, whether or not that text reads as one.
bool holds_number(const QVariant& value);

// What a blank value (missing, null, empty or only blanks) reads as.
enum class Blank {
    Default, // the default, like text that is no number
    Zero,    // 0.0, and any zero as +0.0: the Home board's reading
};

// The value as a finite number, or nothing when it is blank or no finite
// number ("inf" and "nan", which Qt's parser takes, are no amounts).
std::optional<double> read_number(const QVariant& value);
// read_number, with the default for what gives nothing (see Blank for blanks).
double safe_float(const QVariant& value, double default_value = 0.0, Blank blank = Blank::Default);

// The fixed-point digits of the exact binary value to `decimals` (0 to 20), a
// tie going to the even digit, as printf rounds; "nan", "inf" for those.
QString fixed_text(double value, int decimals);
// The value rounded that way (so 0.125 gives 0.12 and 2.5 gives 2 at 0 decimals).
double round_half_even(double value, int decimals = 0);

// Short text for a number: whole values without a decimal point, others in
// fixed point with trailing zeros removed (ties of the stored double round to even);
// a value that is not finite (typed "nan" or "inf") prints as a dash.
QString fmt_num(const QVariant& value, int decimals = 2);

// An amount in its unit, always with one blank between: "15 mg", "2 ml",
// "0.25 mg" (fmt_num's digits); a blank unit gives the number alone.
QString amount_text(const QVariant& amount, const QString& unit, int decimals = 2);

// A share in whole percent, rounded half to even and kept within 0..100:
// "63%". Home and the Fridge print every percentage through this.
QString percent_text(double percent);

// A count with its noun, plural unless the count is one: "1 vial", "2 vials",
// "0 boxes". Units of measure ("mg", "ml", "units") and "each" stay as they are.
QString counted(double count, const QString& noun);
// The noun alone as counted() writes it for that count: "day", "days".
QString plural_noun(double count, const QString& noun);

// "1023 bytes", "2.0 KB", "5.00 MB".
QString file_size_text(qint64 bytes);

// A typed calculator amount: blank or text that is no number gives the
// fallback; a number that is not finite ("inf", "nan", "1e999") gives no
// value, so the calculator shows its prompt rather than a result built on it.
std::optional<double> calc_value(const QString& text, double fallback = 0.0);

// The calculators' display: fmt_num to `decimals` ("0.25", "12.5", "3").
QString calc_num(double value, int decimals = 3);

// The stored form of a calculator input: the shortest decimal that reads back
// as the same double, always with a fractional part ("10.0", "0.25"), in
// exponent form below 1e-4 and from 1e16 on ("1e-05", "1e+16").
QString stored_number(double value);

} // namespace formats
