/*
 * Tracks whether the current dose's unit still follows the starting dose's, and which pair of
 * units was last accepted. Accepting another pair replaces the one before.
 */
#include "rules/dose_unit_link.h"

namespace rules {

void DoseUnitLink::reset(const QString& starting_unit, const QString& current_unit) {
    m_follows = starting_unit == current_unit;
    // A stored pair was settled when it was saved (or by a titration step).
    m_accepted = std::make_pair(starting_unit, current_unit);
}

std::optional<QString> DoseUnitLink::starting_changed(const QString& unit, const QString& current_unit) {
    // Agreement switches following back on: with mcg picked by hand under mg, changing the
    // starting unit to mcg lets later changes carry over again.
    if (unit == current_unit)
        m_follows = true;
    if (!m_follows)
        return std::nullopt;
    return unit;
}

void DoseUnitLink::current_chosen(const QString& current_unit, const QString& starting_unit) {
    m_follows = current_unit == starting_unit;
}

bool DoseUnitLink::needs_question(const QString& starting_unit, const QString& current_unit) const {
    if (starting_unit == current_unit)
        return false;
    // Before a pair is set, the empty optional equals none, so differing units need the question.
    return m_accepted != std::make_pair(starting_unit, current_unit);
}

void DoseUnitLink::accept_pair(const QString& starting_unit, const QString& current_unit) {
    m_accepted = std::make_pair(starting_unit, current_unit);
}

} // namespace rules
