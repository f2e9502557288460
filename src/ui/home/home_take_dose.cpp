/*
 * Logs one board item as taken, then shows a single closing dialog. The store call comes first and
 * is the only step that can end in false; once it succeeds the result is true, however the dialog
 * is closed.
 */
#include "ui/home/home_take_dose.h"

#include "database/database.h"
#include "formats/dates.h"
#include "ui/common/prompts.h"
#include "ui/common/refresh_hold.h"
#include "ui/home/home_board.h"
#include "ui/home/home_dialogs.h"
#include "ui/home/home_parts.h"

#include <exception>

namespace ui {

using namespace home_parts;

bool take_board_item(QWidget* parent, const db::Record& item, const QString& viewed_day) {
    // The board must not be rebuilt under the messages below.
    const RefreshHold hold;
    const QString peptide = text_of(item, "peptide_name").trimmed();
    const QString name = peptide.isEmpty() ? QStringLiteral("this dose") : peptide;
    // Only the first listed time is logged: "8:00 AM, 8:00 PM" gives "8:00 AM", and an item
    // without times gives an empty slot.
    const QString slot = item_time_text(item).section(QLatin1Char(','), 0, 0).trimmed();
    QString next_date;
    try {
        next_date = db::mark_schedule_taken(item.value(QStringLiteral("id")).toLongLong(), viewed_day,
                                            QStringLiteral("Taken from Home Today/Tomorrow checklist"), slot);
    } catch (const std::exception& error) {
        prompts::warning(parent, QStringLiteral("Could not mark taken"), error_text(error));
        return false;
    }
    // Asked only after the dose is stored; a non-empty reason replaces the success message, so the
    // next date is not shown then.
    const QString reason = vial_needs_recon_after_dose(item);
    if (!reason.isEmpty()) {
        ReconReminderDialog dialog(name, reason, parent);
        dialog.exec();
    } else {
        SuccessDialog dialog(
            QStringLiteral("✨ Dose Logged!"),
            QStringLiteral("%1 was added to History.\n\nNext dose: %2").arg(name, formats::pretty_date(next_date)),
            parent);
        dialog.exec();
    }
    return true;
}

} // namespace ui
