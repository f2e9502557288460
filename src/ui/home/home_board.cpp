/*
 * Puts a board refresh off while a dialog holds it, and words the reason a vial needs replacing
 * once a dose is logged.
 */
#include "ui/home/home_board.h"

#include "database/database.h"
#include "formats/numbers.h"

namespace ui {

// --- Refresh hold ----------------------------------------------------------------

bool HomeBoard::postpone_refresh() {
    return ui::postpone_refresh(this, [this] { refresh(); });
}

// --- Vial after a dose -------------------------------------------------------------

QString vial_needs_recon_after_dose(const db::Record& item) {
    const QVariant vial_id = item.value(QStringLiteral("fridge_vial_id"));
    // No linked vial means there is nothing to replace, whereas a linked vial that is gone or
    // archived counts as empty.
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
    // The vial is read anew, so this weighs what is left against one more dose: 4 left for a dose
    // of 5 gives the text, 5 left does not.
    if (formats::safe_float(vial.value(QStringLiteral("remaining_mg")), 0.0, formats::Blank::Zero) < dose)
        return QStringLiteral("there isn't enough left for another full dose");
    return {};
}

} // namespace ui
