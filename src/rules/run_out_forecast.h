#pragma once

#include "database/connection.h"

#include <QDate>
#include <QHash>
#include <QString>

#include <optional>

// How long an item's stock lasts at the doses its active schedules draw from
// it. Washout weeks are left out on purpose: the forecast errs on the short side.
namespace rules {

struct RunOutForecast {
    double daily_draw = 0.0; // in the item's stock unit
    int days_left = 0;       // whole days the stock still covers
    QDate until;

    // Under a week: shown in amber.
    bool is_short() const { return days_left < 7; }
};

// The dose in the stock unit ("mg", "ml" or "units"), or nothing when it does
// not convert: mcg and mg by the store's rule; syringe units and ml are a
// volume (U-100: 100 units to the ml), which becomes mg only through the
// concentration (`mg_per_ml` above 0).
std::optional<double> dose_in_stock_unit(double amount, const QString& dose_unit, const QString& stock_unit,
                                         double mg_per_ml = 0.0);

// Dosing days per calendar day: weekdays ÷ 7 in weekday mode, else 1 / interval
// (an empty, zero or negative interval counts as 1).
double dosing_days_per_day(const db::Record& schedule);
// The schedule's time slots on a dosing day (one when it has no time).
int slots_per_dosing_day(const db::Record& schedule);

// The forecast from the remaining stock and the schedules drawing from it, or
// nothing when none draws from it (or one's dose does not convert, so that a
// forecast is never too long).
std::optional<RunOutForecast> run_out_forecast(double remaining, const QString& stock_unit,
                                               const db::Records& drawing_schedules, const QDate& today,
                                               double mg_per_ml = 0.0);

// The same for a fridge vial, from its compound's requires_reconstitution flag:
// each dose counts as the draw will take it (db::to_vial_amount), so the
// forecast is in the vial's stock unit.
std::optional<RunOutForecast> vial_run_out_forecast(double remaining, const QVariant& requires_reconstitution,
                                                    const db::Records& drawing_schedules, const QDate& today);

// The active schedules that draw their doses from the fridge vial (by their link)
// or the room-temperature item (only schedules without a fridge vial draw from one).
db::Records schedules_drawing_from_vial(const db::Records& schedules, qint64 vial_id);
db::Records schedules_drawing_from_room_item(const db::Records& schedules, qint64 item_id);

// For a row of get_fridge_vials (in its stock unit) and a row of
// get_room_temp_items (mg), given every active schedule (get_schedules).
std::optional<RunOutForecast> fridge_vial_forecast(const db::Record& vial, const db::Records& schedules,
                                                   const QDate& today);
std::optional<RunOutForecast> room_temp_forecast(const db::Record& item, const db::Records& schedules,
                                                 const QDate& today);
// For a Home board item, from its own remaining_mg and the flag of the vial it
// draws from, or from its room-temperature fields, given every active schedule.
std::optional<RunOutForecast> board_item_forecast(const db::Record& item, const QVariant& requires_reconstitution,
                                                  const db::Records& schedules, const QDate& today);

// "⏳ Lasts about {n} days at current schedules (until {date})", with "about
// 1 day" and "less than a day" for the short ones.
QString forecast_text(const RunOutForecast& forecast);

// Active schedules by the fridge vial they draw from, and (those with no vial)
// by the room-temperature item: a forecast needs only the schedules of its
// own stock, and picking them out of every schedule for every vial costs.
struct SchedulesByStock {
    QHash<qint64, db::Records> by_vial;
    QHash<qint64, db::Records> by_item;
    // The schedules that can draw from what a Home board item draws from.
    db::Records drawing_like(const db::Record& board_item) const;
};
SchedulesByStock schedules_by_stock(const db::Records& schedules);

// Home alert lines for the vials and items in use that run out within three
// days: "⏳ Fridge — {name}: runs out in about {n} days (until {date})".
QStringList run_out_alert_lines(const db::Records& fridge_vials, const db::Records& room_items,
                                const db::Records& schedules, const QDate& today);

} // namespace rules
