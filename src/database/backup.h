#pragma once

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
void write_backup(const QString& destination);

} // namespace db
