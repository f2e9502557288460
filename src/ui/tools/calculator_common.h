#pragma once

#include <QString>

class QFrame;
class QLabel;
class QVBoxLayout;
class QWidget;

// What the calculator tabs share: saved-time and saved-inputs text, and the
// scrolling card page every tab is built on (typed amounts and the two ways a
// number is written are formats::calc_value, calc_num and stored_number).
namespace ui {

// "YYYY-MM-DD HH:MM:SS" in UTC (as the database writes saved_at) as local
// formats::date_time_text ("03/05/26, 9:07 AM"); any other text comes back unchanged.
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
