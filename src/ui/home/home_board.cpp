#include "ui/home/home_board.h"

#include "clock.h"
#include "database/database.h"
#include "ui/common/display.h"

namespace ui {

// --- Refresh hold ----------------------------------------------------------------

HomeBoard::RefreshHold::RefreshHold(HomeBoard* board) : m_board(board) {
    if (m_board)
        ++m_board->m_holds;
}

HomeBoard::RefreshHold::RefreshHold(RefreshHold&& other) noexcept : m_board(other.m_board) {
    other.m_board = nullptr;
}

HomeBoard::RefreshHold::~RefreshHold() {
    if (m_board)
        m_board->release_hold();
}

void HomeBoard::release_hold() {
    if (m_holds > 0)
        --m_holds;
    if (m_holds == 0 && m_refresh_pending) {
        m_refresh_pending = false;
        refresh();
    }
}

bool HomeBoard::postpone_refresh() {
    m_refresh_pending = m_holds > 0;
    return m_refresh_pending;
}

// --- What the last refresh read ----------------------------------------------------

void HomeBoard::set_schedules(const db::Records& schedules) {
    m_schedules.clear();
    for (const db::Record& schedule : schedules)
        m_schedules.insert(schedule.value(QStringLiteral("id")).toLongLong(), schedule);
    m_steps.clear();
    m_steps_loaded = false;
}

void HomeBoard::set_titration_steps(QHash<qint64, db::Records> steps) {
    m_steps = std::move(steps);
    m_steps_loaded = true;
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

std::optional<RunOutForecast> HomeBoard::run_out_forecast(const db::Record& item) const {
    // The board counts vial stock in mg.
    return board_item_forecast(item, QStringLiteral("mg"), m_schedules.values(), tvx::today());
}

// --- Vial after a dose -------------------------------------------------------------

QString vial_needs_recon_after_dose(const db::Record& item) {
    const QVariant vial_id = item.value(QStringLiteral("fridge_vial_id"));
    if (vial_id.isNull() || vial_id.toString().trimmed().isEmpty())
        return {};
    const db::Record vial = db::get_fridge_vial_by_id(vial_id.toLongLong());
    if (vial.isEmpty() || vial.value(QStringLiteral("is_archived")).toLongLong() == 1)
        return QStringLiteral("it's now empty");
    double dose = ui::safe_float_home(item.value(QStringLiteral("dose_amount")));
    if (item.value(QStringLiteral("dose_unit")).toString().trimmed().toLower() == QStringLiteral("mcg"))
        dose /= 1000.0;
    if (!(dose > 0.0))
        return {};
    if (ui::safe_float_home(vial.value(QStringLiteral("remaining_mg"))) < dose)
        return QStringLiteral("there isn't enough left for another full dose");
    return {};
}

} // namespace ui
