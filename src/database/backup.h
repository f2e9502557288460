#pragma once

#include "database/connection.h"

#include <QDateTime>
#include <QString>

namespace db {

// "tressvane_backup_20260315_142501.db" for that local time.
QString backup_file_name(const QDateTime& local_time);
// The folder "backups" beside the database file.
QString backup_folder();

// Writes a consistent copy of the database to `destination`. The copy is
// taken through SQLite, so commits still waiting in the write-ahead log are in
// it and other connections may stay open; it is written beside the
// destination and renamed into place only when complete (a failure leaves no
// partial file and never replaces a good one), and carries the database
// file's timestamps. Throws StoreError when the database file is missing or
// the copy fails.
void write_backup(const QString& destination, const CopyProgress& progress = {});

// Throws StoreError with a message a user can act on unless `path` is a
// SQLite database that passes its integrity check and holds this program's
// tables. The file is only read.
void check_backup_file(const QString& path);

// Replaces all current data with the backup at `source`. Nothing is replaced
// unless the backup passes check_backup_file and a copy of the current data
// has been written to `safety_copy` and checked; the data is copied in one
// transaction through SQLite (a failure leaves the current database exactly as
// it was), then brought up to date like a backup of an older version.
void restore_backup(const QString& source, const QString& safety_copy, const CopyProgress& progress = {});

} // namespace db
