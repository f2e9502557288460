#include "ui/home/home_board.h"

#include "clock.h"
#include "database/database.h"
#include "ui/common/record_values.h"
#include "formats/numbers.h"
#include "rules/run_out_forecast.h"

#include <QTime>

namespace ui {

// --- Refresh hold ----------------------------------------------------------------

bool HomeBoard::postpone_refresh() {
    return ui::postpone_refresh(this, [this] { refresh(); });
}

// --- What the last refresh read ----------------------------------------------------

void HomeBoard::set_schedules(const db::Records& schedules) {
    m_schedules.clear();
    for (const db::Record& schedule : schedules)
        m_schedules.insert(schedule.value(QStringLiteral("id")).toLongLong(), schedule);
    m_schedules_by_stock = rules::schedules_by_stock(schedules);
    m_forecasts.clear();
    m_steps.clear();
    m_steps_loaded = false;
}

void HomeBoard::set_titration_steps(QHash<qint64, db::Records> steps) {
    m_steps = std::move(steps);
    m_steps_loaded = true;
}

void HomeBoard::set_fridge_vials(const db::Records& vials) {
    m_vial_units = ui::vial_stock_units(vials);
    m_vial_flags.clear();
    for (const db::Record& vial : vials)
        m_vial_flags.insert(vial.value(QStringLiteral("id")).toLongLong(),
                            vial.value(QStringLiteral("requires_reconstitution")));
    m_forecasts.clear();
}

QString HomeBoard::vial_stock_unit(qint64 vial_id) const {
    return db::vial_stock_unit(m_vial_flags.value(vial_id));
}

const db::Record* HomeBoard::schedule_record(qint64 schedule_id) const {
    const auto found = m_schedules.constFind(schedule_id);
    return found == m_schedules.constEnd() ? nullptr : &*found;
}

const db::Records* HomeBoard::titration_steps(qint64 schedule_id) const {
    if (!m_steps_loaded)
        return nullptr;
    static const db::Records none;
    const auto found = m_steps.constFind(schedule_id);
    return found == m_steps.constEnd() ? &none : &*found;
}

const HomeBoard::Forecast& HomeBoard::forecast_of(const db::Record& item) const {
    const QDate today = tvx::today();
    if (today != m_forecast_day) {
        m_forecasts.clear();
        m_forecast_day = today;
    }
    // What the forecast reads of the item: its vial's or room item's amounts,
    // each value as it is stored (no text conversion of every number).
    QByteArray key;
    for (const char* field : {"fridge_vial_id", "remaining_mg", "room_temp_item_id", "room_temp_remaining_mg",
                              "room_temp_original_strength_mg"}) {
        const QVariant value = item.value(QLatin1String(field));
        const int type = value.typeId();
        key.append(reinterpret_cast<const char*>(&type), sizeof type);
        if (type == QMetaType::Double) {
            const double number = value.toDouble();
            key.append(reinterpret_cast<const char*>(&number), sizeof number);
        } else if (type == QMetaType::LongLong || type == QMetaType::Int) {
            const qlonglong number = value.toLongLong();
            key.append(reinterpret_cast<const char*>(&number), sizeof number);
        } else if (!value.isNull()) {
            const QString text = value.toString();
            const qsizetype size = text.size();
            key.append(reinterpret_cast<const char*>(&size), sizeof size);
            key.append(reinterpret_cast<const char*>(text.constData()), size * qsizetype(sizeof(QChar)));
        }
    }
    if (const auto known = m_forecasts.constFind(key); known != m_forecasts.cend())
        return *known;
    // Doses count as the draw takes them from the vial; one the refresh did not
    // read counts as mixed, as the draw reads an empty flag.
    const std::optional<qint64> vial = db::optional_id(item.value(QStringLiteral("fridge_vial_id")));
    const QVariant flag = vial ? m_vial_flags.value(*vial) : QVariant();
    // Only the schedules drawing from the same vial or item (the forecast picks them out again).
    Forecast worked;
    worked.forecast = rules::board_item_forecast(item, flag, m_schedules_by_stock.drawing_like(item), today);
    if (worked.forecast)
        worked.key =
            rules::forecast_text(*worked.forecast) + (worked.forecast->is_short() ? QStringLiteral(" !") : QString());
    return *m_forecasts.insert(key, worked);
}

std::optional<rules::RunOutForecast> HomeBoard::run_out_forecast(const db::Record& item) const {
    return forecast_of(item).forecast;
}

QString HomeBoard::run_out_key(const db::Record& item) const {
    return forecast_of(item).key;
}

QString slot_as_scheduled(const QString& slot, const QString& schedule_times) {
    const QString wanted = db::normalized_time(slot);
    for (const QString& piece : db::parse_schedule_dose_times(schedule_times)) {
        if (db::normalized_time(piece) == wanted)
            return piece.trimmed();
    }
    const QTime time = QTime::fromString(wanted, QStringLiteral("HH:mm"));
    return time.isValid() ? time.toString(QStringLiteral("h:mm AP")) : slot;
}

// --- Vial after a dose -------------------------------------------------------------

QString vial_needs_recon_after_dose(const db::Record& item) {
    const QVariant vial_id = item.value(QStringLiteral("fridge_vial_id"));
    if (vial_id.isNull() || vial_id.toString().trimmed().isEmpty())
        return {};
    const db::Record vial = db::get_fridge_vial_by_id(vial_id.toLongLong());
    if (vial.isEmpty() || vial.value(QStringLiteral("is_archived")).toLongLong() == 1)
        return QStringLiteral("it's now empty");
    // In the vial's own stock unit, as the dose was drawn.
    const double dose =
        db::to_vial_amount(formats::safe_float(item.value(QStringLiteral("dose_amount")), 0.0, formats::Blank::Zero),
                           db::dose_unit_or_mcg(item.value(QStringLiteral("dose_unit"))),
                           vial.value(QStringLiteral("requires_reconstitution")));
    if (!(dose > 0.0))
        return {};
    if (formats::safe_float(vial.value(QStringLiteral("remaining_mg")), 0.0, formats::Blank::Zero) < dose)
        return QStringLiteral("there isn't enough left for another full dose");
    return {};
}

} // namespace ui
