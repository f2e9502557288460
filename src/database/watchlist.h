#pragma once

#include "database/connection.h"

#include <optional>

// Peptides the user is considering but has not bought.
namespace db {

// Every row, newest first (created_at, then id, descending).
Records get_watchlist();
// Whether a row's name equals this one, both trimmed and compared without case;
// false for an empty name.
bool is_in_watchlist(const QString& name);
// Stores the trimmed name and note and returns the new id; a name that is empty
// once trimmed stores nothing. Existing rows of that name are not looked at.
std::optional<qint64> add_to_watchlist(const QString& name, const QString& note = QString());
// Deletes the row; no error when there is none.
void remove_from_watchlist(qint64 watchlist_id);

} // namespace db
