#pragma once

#include "ui/library/peptide_add_helper.h"
#include "support/modal_driver.h"

#include <QPlainTextEdit>
#include <QPushButton>

// Steps of the add flow's two dialogs for a ModalDriver.
namespace tvx_test {

// Presses "📦 Add to Inventory" or "👀 Add to Watchlist" (or Cancel, for any other choice).
inline void choose(ModalDriver& driver, const QString& choice) {
    driver.expect<ui::PeptideChoiceDialog>([choice](ui::PeptideChoiceDialog* dialog) {
        if (choice == ui::INVENTORY)
            dialog->inventory_button()->click();
        else if (choice == ui::WATCHLIST)
            dialog->watchlist_button()->click();
        else
            dialog->reject();
    });
}

// Types the note and presses "👀 Add to Watchlist".
inline void write_note(ModalDriver& driver, const QString& note) {
    driver.expect<ui::AddToWatchlistDialog>([note](ui::AddToWatchlistDialog* dialog) {
        dialog->note_field()->setPlainText(note);
        dialog->add_button()->click();
    });
}

inline void cancel_note(ModalDriver& driver) {
    driver.expect<ui::AddToWatchlistDialog>([](ui::AddToWatchlistDialog* dialog) { dialog->reject(); });
}

} // namespace tvx_test
