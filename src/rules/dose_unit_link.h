#pragma once

#include <QString>

#include <optional>
#include <utility>

namespace rules {

// The schedule editor's two dose units. The current dose's unit follows the
// starting dose's until the user picks it by hand (a starting dose set to mg
// under a current dose left at mcg is a thousandfold error), and again once
// the two agree. Saving with two different units is asked about once per pair.
class DoseUnitLink {
public:
    // A schedule read from the store follows when its two units agree; its
    // pair counts as accepted.
    void reset(const QString& starting_unit, const QString& current_unit);
    // The unit the current dose takes when the starting unit becomes `unit`;
    // nothing when the current unit was chosen by hand (and still differs).
    std::optional<QString> starting_changed(const QString& unit, const QString& current_unit);
    // The user chose the current unit.
    void current_chosen(const QString& current_unit, const QString& starting_unit);
    bool follows() const { return m_follows; }

    // Whether saving these units needs the question: they differ and the user
    // has not already accepted this pair.
    bool needs_question(const QString& starting_unit, const QString& current_unit) const;
    void accept_pair(const QString& starting_unit, const QString& current_unit);

private:
    bool m_follows = true;
    std::optional<std::pair<QString, QString>> m_accepted;
};

} // namespace rules
