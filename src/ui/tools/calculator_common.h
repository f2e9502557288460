#pragma once

#include <QString>

#include <optional>

class QFrame;
class QLabel;
class QVBoxLayout;
class QWidget;

// What the calculator tabs share: reading typed amounts, the two ways a number
// is written (on screen and in a saved calculation), saved-time text, and the
// scrolling card page every tab is built on.
namespace ui {

// A typed amount: blank or text that is no number gives the fallback; a number
// that is not finite ("inf", "nan", "1e999") gives no value, so the calculator
// shows its prompt rather than a result built on it.
std::optional<double> calc_value(const QString& text, double fallback = 0.0);

// The calculators' display: whole values bare ("100"), others rounded to
// `decimals` with trailing zeros dropped ("0.25", "12.5", "3").
QString calc_num(double value, int decimals = 3);

// The stored form of an input: the shortest decimal that reads back as the
// same double, always with a fractional part ("10.0", "0.25"), in exponent
// form below 1e-4 and from 1e16 on ("1e-05", "1e+16").
QString stored_number(double value);

// "YYYY-MM-DD HH:MM:SS" in UTC (as the database writes saved_at) as local
// "MM/dd/yy hh:mm AP"; any other text comes back unchanged.
QString saved_time_text(const QString& saved_at);

// The inputs line of a saved calculation: the members of a JSON object as
// "key: value" joined by "  •  " in stored order; text that is not a JSON
// object comes back as it is.
QString saved_inputs_text(const QString& inputs);

// A tab's vertically scrolling column; returns the column's layout.
QVBoxLayout* scroll_column(QWidget* tab, int spacing = 16);

// A calculator card (CalcCard) with its title and, when given, a wrapping
// subtitle, laid out in a QVBoxLayout (card_layout_of) for the rest.
QFrame* calc_card(const QString& title, const QString& subtitle, QWidget* parent);
QVBoxLayout* card_layout_of(QFrame* card);

} // namespace ui
