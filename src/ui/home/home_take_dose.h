#pragma once

#include "database/connection.h"

#include <QString>

class QWidget;

namespace ui {

// Checking a due board item off, as the Taken box of a dose card does (and a
// reminder's "✅ Taken"): the dose is logged for the slot on `viewed_day`,
// then the reminder to mix a new vial or the "✨ Dose Logged!" message shows.
// A store failure is warned about ("Could not mark taken") and returns false;
// nothing was logged then. The caller refreshes the board.
bool take_board_item(QWidget* parent, const db::Record& item, const QString& viewed_day);

} // namespace ui
