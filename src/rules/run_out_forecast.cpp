/*
 * Estimates how long a vial or room-temperature item will last, and words the answer for the board
 * and the Home alerts. The schedules drawing from one stock are picked by their links, their doses
 * are turned into the stock's unit and summed into an average draw per calendar day, and the
 * remaining amount is divided by that draw. The vial and plain forecasts share this arithmetic in
 * forecast_from and differ only in how a dose is converted. An empty optional means that no
 * forecast can be given, and it passes up unchanged. Grouping by schedules_by_stock follows the
 * same link rules as the two filters, so filtering a group again drops nothing that belongs to the
 * stock.
 */
#include "rules/run_out_forecast.h"

#include "database/database.h"
#include "formats/dates.h"
#include "formats/numbers.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace rules {

namespace {

// Beyond this a forecast says nothing useful, and the date stays in range.
constexpr double MAX_DAYS = 36500.0;
// The limit is inclusive: 3 whole days left still gives an alert line, 4 does not.
constexpr int ALERT_DAYS = 3;

QString text(const db::Record& record, const char* key) {
    return record.value(QString::fromLatin1(key)).toString();
}

// A link id, or 0 for none.
qint64 link(const db::Record& record, const char* key) {
    // Text that is no number also reads as 0, and so counts as no link.
    const QVariant value = record.value(QString::fromLatin1(key));
    return value.isNull() ? 0 : value.toLongLong();
}

// A null or empty flag counts as active, so only a flag that reads as the number 0 takes a
// schedule out of the forecast.
bool is_active(const db::Record& schedule) {
    const QVariant flag = schedule.value(QStringLiteral("is_active"));
    return flag.isNull() || flag.toString().isEmpty() || formats::safe_float(flag) != 0.0;
}

// "about 20 days", "about 1 day", or "less than a day" when not one more day is covered.
QString days_text(int days) {
    // The day count is rounded down before it gets here, so 0 covers both an empty stock and one
    // that lasts part of a day.
    if (days <= 0)
        return QStringLiteral("less than a day");
    return QStringLiteral("about ") + formats::counted(days, QStringLiteral("day"));
}

} // namespace

// Units are compared without case or outer blanks. A dose that does not convert gives no value
// rather than 0, because forecast_from would take a 0 as a schedule that draws nothing and promise
// too many days.
std::optional<double> dose_in_stock_unit(double amount, const QString& dose_unit, const QString& stock_unit,
                                         double mg_per_ml) {
    const QString dose = dose_unit.trimmed().toLower();
    const QString stock = stock_unit.trimmed().toLower();
    // Equal units need no conversion, even units the branches below do not know; two blank units
    // match here as well.
    if (stock == dose)
        return amount;
    const bool mass = dose == QStringLiteral("mg") || dose == QStringLiteral("mcg");
    const std::optional<double> volume = db::dose_volume_ml(amount, dose);
    if (stock == QStringLiteral("mg")) {
        if (mass)
            return db::to_stock_amount(amount, dose);
        // A volume becomes mass through the concentration: 0.1 ml at 5 mg per ml is 0.5 mg. The
        // default concentration of 0 means it is not known, and then the dose does not convert.
        if (volume && mg_per_ml > 0.0)
            return *volume * mg_per_ml;
        return std::nullopt;
    }
    if (stock == QStringLiteral("ml")) {
        if (volume)
            return volume;
        // The way back from mass to volume: 0.5 mg at 5 mg per ml is 0.1 ml. The test for a
        // positive concentration also keeps the division from dividing by zero.
        if (mass && mg_per_ml > 0.0)
            return db::to_stock_amount(amount, dose) / mg_per_ml;
        return std::nullopt;
    }
    // Stock counted in syringe units takes a dose written in them (any spelling).
    if (stock == QStringLiteral("units") && (dose == QStringLiteral("unit") || dose == QStringLiteral("u")))
        return amount;
    // Reached by stock units not handled above, and by stock in syringe units when the dose is a
    // mass or a volume in ml.
    return std::nullopt;
}

// Any text in schedule_days selects weekday mode and the interval is then ignored. "MON,WED,FRI"
// gives 3 / 7, about 0.43 dosing days per calendar day.
double dosing_days_per_day(const db::Record& schedule) {
    const QString days = text(schedule, "schedule_days").trimmed();
    if (!days.isEmpty()) {
        // A set, so that a weekday stored twice counts once. Unknown codes are passed over; if no
        // known code is left the result is 0, not the interval's rate.
        QSet<QString> chosen;
        for (const QString& code : days.split(QLatin1Char(','))) {
            const QString c = code.trimmed().toUpper();
            if (db::WEEKDAY_CODES.contains(c))
                chosen.insert(c);
        }
        return chosen.size() / 7.0;
    }
    // The interval is cut to whole days before it is tested: 3.9 counts as every third day, while
    // 0.5 becomes 0 and so falls back to daily.
    const double interval = std::floor(formats::safe_float(schedule.value(QStringLiteral("frequency_days")), 1.0));
    return interval >= 1.0 ? 1.0 / interval : 1.0;
}

int slots_per_dosing_day(const db::Record& schedule) {
    return static_cast<int>(db::parse_schedule_dose_times(text(schedule, "dose_time")).size());
}

namespace {

// The forecast with each schedule's dose in the stock unit as `dose_of` gives it.
template <typename DoseOf>
std::optional<RunOutForecast> forecast_from(double remaining, const db::Records& drawing_schedules, const QDate& today,
                                            DoseOf dose_of) {
    // An invalid today would leave no date to count from.
    if (drawing_schedules.isEmpty() || !today.isValid())
        return std::nullopt;
    double daily = 0.0;
    for (const db::Record& schedule : drawing_schedules) {
        // The conversion is left to the caller's function, which is all that sets the vial
        // forecast apart from the plain one.
        const std::optional<double> dose =
            dose_of(formats::safe_float(schedule.value(QStringLiteral("dose_amount"))), text(schedule, "dose_unit"));
        // One dose without a usable amount cancels the whole forecast. Skipping that schedule
        // would make the daily draw too small and the date too late.
        if (!dose || !std::isfinite(*dose))
            return std::nullopt;
        // The average draw per calendar day: 0.25 mg in one slot every third day adds 0.25 × 1 ×
        // 1/3, about 0.083 mg. A negative dose counts as 0, so it cannot offset what the other
        // schedules draw.
        daily += std::max(0.0, *dose) * slots_per_dosing_day(schedule) * dosing_days_per_day(schedule);
    }
    // Schedules that draw nothing (a zero dose, no weekday chosen) give no date.
    if (!(daily > 0.0) || !std::isfinite(daily))
        return std::nullopt;
    RunOutForecast forecast;
    forecast.daily_draw = daily;
    // A negative or non-finite remainder counts as empty stock, which gives 0 days instead of no
    // forecast. Below, the cap is applied before the cast because a double beyond int's range must
    // not be converted.
    const double left = std::max(0.0, std::isfinite(remaining) ? remaining : 0.0);
    // The small allowance keeps 5 mg at 0.25 mg every third day at 60 days, not 59.
    forecast.days_left = static_cast<int>(std::min(MAX_DAYS, std::floor(left / daily + 1e-9)));
    // With 0 days left this is today itself.
    forecast.until = today.addDays(forecast.days_left);
    return forecast;
}

} // namespace

std::optional<RunOutForecast> run_out_forecast(double remaining, const QString& stock_unit,
                                               const db::Records& drawing_schedules, const QDate& today,
                                               double mg_per_ml) {
    // The captures are references, which works because forecast_from calls the function only
    // before it returns and does not keep it.
    return forecast_from(remaining, drawing_schedules, today, [&](double amount, const QString& unit) {
        return dose_in_stock_unit(amount, unit, stock_unit, mg_per_ml);
    });
}

std::optional<RunOutForecast> vial_run_out_forecast(double remaining, const QVariant& requires_reconstitution,
                                                    const db::Records& drawing_schedules, const QDate& today) {
    return forecast_from(remaining, drawing_schedules, today, [&](double amount, const QString& unit) {
        // A schedule with no unit is drawn as mcg.
        return std::optional<double>(db::to_vial_amount(amount, db::dose_unit_or_mcg(unit), requires_reconstitution));
    });
}

// Unlinked schedules read as link 0, so without the test for a positive id a vial row lacking its
// id would collect them all.
db::Records schedules_drawing_from_vial(const db::Records& schedules, qint64 vial_id) {
    db::Records drawing;
    for (const db::Record& schedule : schedules) {
        if (vial_id > 0 && is_active(schedule) && link(schedule, "fridge_vial_id") == vial_id)
            drawing.append(schedule);
    }
    return drawing;
}

// A schedule linked to both a vial and an item draws from the vial. Leaving it out here keeps its
// dose from being counted against two stocks.
db::Records schedules_drawing_from_room_item(const db::Records& schedules, qint64 item_id) {
    db::Records drawing;
    for (const db::Record& schedule : schedules) {
        if (item_id > 0 && is_active(schedule) && link(schedule, "fridge_vial_id") == 0 &&
            link(schedule, "room_temp_item_id") == item_id)
            drawing.append(schedule);
    }
    return drawing;
}

// Takes either the full list of schedules or only this vial's group, since the filter leaves a
// matching group as it is.
std::optional<RunOutForecast> fridge_vial_forecast(const db::Record& vial, const db::Records& schedules,
                                                   const QDate& today) {
    return vial_run_out_forecast(formats::safe_float(vial.value(QStringLiteral("remaining_mg"))),
                                 vial.value(QStringLiteral("requires_reconstitution")),
                                 schedules_drawing_from_vial(schedules, link(vial, "id")), today);
}

std::optional<RunOutForecast> room_temp_forecast(const db::Record& item, const db::Records& schedules,
                                                 const QDate& today) {
    // A bottle whose amount is not tracked has nothing to run out of.
    if (!(formats::safe_float(item.value(QStringLiteral("original_strength_mg"))) > 0.0))
        return std::nullopt;
    // No concentration is passed, so only doses in mg or mcg convert; an active schedule on this
    // item dosed in ml or syringe units leaves it without a forecast.
    return run_out_forecast(formats::safe_float(item.value(QStringLiteral("remaining_mg"))), QStringLiteral("mg"),
                            schedules_drawing_from_room_item(schedules, link(item, "id")), today);
}

std::optional<RunOutForecast> board_item_forecast(const db::Record& item, const QVariant& requires_reconstitution,
                                                  const db::Records& schedules, const QDate& today) {
    // The dose is drawn from the schedule's own link: the vial when it has one,
    // else the room-temperature item.
    if (const qint64 vial = link(item, "fridge_vial_id"); vial > 0)
        return vial_run_out_forecast(formats::safe_float(item.value(QStringLiteral("remaining_mg"))),
                                     requires_reconstitution, schedules_drawing_from_vial(schedules, vial), today);
    // The board item holds its room-temperature fields under longer names, so they are copied to
    // the names room_temp_forecast reads. An item with neither link gets id 0 here, matches no
    // schedule and has no forecast.
    const db::Record room{
        {QStringLiteral("id"), item.value(QStringLiteral("room_temp_item_id"))},
        {QStringLiteral("remaining_mg"), item.value(QStringLiteral("room_temp_remaining_mg"))},
        {QStringLiteral("original_strength_mg"), item.value(QStringLiteral("room_temp_original_strength_mg"))}};
    return room_temp_forecast(room, schedules, today);
}

QString forecast_text(const RunOutForecast& forecast) {
    return QStringLiteral("⏳ Lasts %1 at current schedules (until %2)")
        .arg(days_text(forecast.days_left), formats::pretty_date(forecast.until));
}

// Puts each active schedule in at most one group, the vial link going before the item link as in
// the filters above. Schedules with neither link are left out, so key 0 is never stored.
SchedulesByStock schedules_by_stock(const db::Records& schedules) {
    SchedulesByStock sorted;
    for (const db::Record& schedule : schedules) {
        if (!is_active(schedule))
            continue;
        if (const qint64 vial = link(schedule, "fridge_vial_id"); vial != 0)
            sorted.by_vial[vial].append(schedule);
        else if (const qint64 item = link(schedule, "room_temp_item_id"); item != 0)
            sorted.by_item[item].append(schedule);
    }
    return sorted;
}

// Looks in the same order as board_item_forecast, vial first. A key that is not there, including 0
// for no link, gives an empty list.
db::Records SchedulesByStock::drawing_like(const db::Record& board_item) const {
    if (const qint64 vial = link(board_item, "fridge_vial_id"); vial > 0)
        return by_vial.value(vial);
    return by_item.value(link(board_item, "room_temp_item_id"));
}

QStringList run_out_alert_lines(const db::Records& fridge_vials, const db::Records& room_items,
                                const db::Records& schedules, const QDate& today) {
    QStringList lines;
    // Stocks without a forecast are passed over silently. The texts go in through a single arg
    // call, which fills the markers in one pass, so a name that itself contains "%3" is not filled
    // in.
    const auto add = [&lines](const QString& place, const QString& name, const std::optional<RunOutForecast>& f) {
        if (f && f->days_left <= ALERT_DAYS)
            lines.append(QStringLiteral("⏳ %1 — %2: runs out in %3 (until %4)")
                             .arg(place, name, days_text(f->days_left), formats::pretty_date(f->until)));
    };
    // The schedules of each vial and item, sorted out once rather than once per vial.
    const SchedulesByStock sorted = schedules_by_stock(schedules);
    const QHash<qint64, db::Records>& by_vial = sorted.by_vial;
    const QHash<qint64, db::Records>& by_item = sorted.by_item;
    // Vials come first and room items after them, each in the order given, not sorted by how soon
    // they run out.
    for (const db::Record& vial : fridge_vials)
        add(QStringLiteral("Fridge"), text(vial, "peptide_name"),
            fridge_vial_forecast(vial, by_vial.value(link(vial, "id")), today));
    for (const db::Record& item : room_items) {
        // The display name is preferred; the plain name stands in when it is empty.
        QString name = text(item, "display_name");
        if (name.isEmpty())
            name = text(item, "name");
        add(QStringLiteral("Room Temp"), name, room_temp_forecast(item, by_item.value(link(item, "id")), today));
    }
    return lines;
}

} // namespace rules
