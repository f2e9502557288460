/*
 * Carries out what the user does on a card: take, undo, log by hand, skip or delete. Each slot
 * keeps a RefreshHold for its whole run, asks for confirmation where needed, changes the store,
 * and then asks the board to refresh. The card does not redraw itself to show the result; that is
 * left to the board. Store errors in undo, skip and delete are caught and shown as warnings, so
 * they do not escape into Qt's event loop.
 */
#include "ui/home/home_dose_card.h"

#include "database/database.h"
#include "formats/dates.h"
#include "ui/common/prompts.h"
#include "ui/home/home_board.h"
#include "ui/home/home_dialogs.h"
#include "ui/home/home_parts.h"
#include "ui/home/home_take_dose.h"

#include <QCheckBox>
#include <QSignalBlocker>

#include <exception>

namespace ui {

using namespace home_parts;

// --- Actions ---------------------------------------------------------------------

void DoseCard::refresh_board() {
    // The QPointer turns null if the board is destroyed, which can happen while a modal dialog is
    // open, so it is tested at the time of use.
    if (m_board)
        m_board->refresh();
}

void DoseCard::mark_taken_from_checkbox(bool checked) {
    // Only ticking takes a dose; clearing the box does nothing.
    if (!checked)
        return;
    const RefreshHold hold;
    if (!take_board_item(this, m_item, m_viewed_day)) {
        // The dose was not taken, and no refresh follows to reset the box, so the tick is removed
        // here. The blocker keeps that from emitting toggled and calling this slot again.
        const QSignalBlocker blocker(m_check);
        m_check->setChecked(false);
        return;
    }
    refresh_board();
}

void DoseCard::undo_taken() {
    const RefreshHold hold;
    const QString name = dose_name(QStringLiteral("this dose"));
    const QVariant log_id = m_item.value(QStringLiteral("log_id"));
    // Undo works by log id, so without one there is nothing to delete.
    if (is_empty_value(log_id)) {
        prompts::warning(this, QStringLiteral("Cannot undo"), QStringLiteral("No dose log found to undo."));
        return;
    }
    if (!prompts::question(
            this, QStringLiteral("Undo dose?"),
            QStringLiteral("Remove the logged dose of %1? The dose will return to Due status.\n\nNote: if "
                           "this dose decremented a vial, the remaining amount will not be automatically "
                           "restored.")
                .arg(name)))
        return;
    try {
        // The schedule id is optional here, unlike the log id checked above.
        db::delete_dose_log(log_id.toLongLong(), db::optional_id(m_item.value(QStringLiteral("id"))), m_viewed_day);
    } catch (const std::exception& error) {
        prompts::warning(this, QStringLiteral("Could not undo"), error_text(error));
        return;
    }
    refresh_board();
}

void DoseCard::log_dose() {
    const RefreshHold hold;
    // False covers a cancelled dialog as well as one that could not open, so nothing was logged
    // and no refresh is needed.
    if (!log_dose_by_hand(this, m_item, m_viewed_day))
        return;
    SuccessDialog done(QStringLiteral("✨ Dose Logged!"),
                       QStringLiteral("Dose was added to History and linked vial remaining mg was updated."), this);
    done.exec();
    refresh_board();
}

void DoseCard::skip_dose() {
    const RefreshHold hold;
    const QString name = dose_name(QStringLiteral("this dose"));
    if (!prompts::question(this, QStringLiteral("Skip dose?"),
                           QStringLiteral("Skip %1 for %2 and move it to the next scheduled date?")
                               .arg(name, text_of(m_item, "person_name")))) {
        // Declining refreshes the board as well, unlike in undo_taken.
        refresh_board();
        return;
    }
    QString next_date;
    try {
        // Returns the date the schedule moved to, which the closing message shows.
        next_date = db::skip_schedule_once(m_item.value(QStringLiteral("id")).toLongLong(), m_viewed_day);
    } catch (const std::exception& error) {
        prompts::warning(this, QStringLiteral("Could not skip dose"), error_text(error));
        refresh_board();
        return;
    }
    SuccessDialog done(
        QStringLiteral("⏭ Dose Skipped"),
        QStringLiteral("No history entry was created.\n\nNext dose: %1").arg(formats::pretty_date(next_date)), this);
    done.exec();
    refresh_board();
}

void DoseCard::delete_schedule() {
    const RefreshHold hold;
    const QString name = dose_name(QStringLiteral("this schedule"));
    if (!prompts::question(this, QStringLiteral("Delete schedule?"),
                           QStringLiteral("Delete the %1 schedule for %2?\n\nThis does not delete dose history.")
                               .arg(name, text_of(m_item, "person_name")))) {
        refresh_board();
        return;
    }
    try {
        db::delete_schedule_from_home(m_item.value(QStringLiteral("id")).toLongLong());
    } catch (const std::exception& error) {
        prompts::warning(this, QStringLiteral("Could not delete schedule"), error_text(error));
    }
    // Reached after a failed delete too, so the board shows what the store really holds.
    refresh_board();
}

} // namespace ui
