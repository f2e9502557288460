#pragma once

#include "database/connection.h"

#include <QDateTime>
#include <QList>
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
// the copy fails, CopyCancelled when `progress` asked to stop.
void write_backup(const QString& destination, const CopyProgress& progress = {});

// Throws StoreError with a message a user can act on unless `path` is a
// SQLite database that passes its integrity check, holds this program's tables
// and was not written by a newer version. The file is never changed: it is
// read through a copy of its own (with its write-ahead log, when it has one).
void check_backup_file(const QString& path);

// Replaces all current data with the backup at `source`, in stages, so that
// nothing is replaced unless all of it worked:
//  1. a copy of the current data is written to `safety_copy` (through SQLite;
//     a file that SQLite cannot read any more is copied as it lies);
//  2. the backup is copied into a private folder beside the database and that
//     copy is checked and brought up to date (triggers and views in it are
//     dropped first, so nothing it carries runs);
//  3. only the program's own tables' rows move from it into a new file that the
//     program's own schema made (no trigger, view, foreign table or index of
//     the backup comes along; the page size is the program's own);
//  4. that file passes the integrity and foreign-key checks and the start-up
//     steps, and then takes the place of the database file in one rename.
// Any failure before the rename leaves the database file as it was.
void restore_backup(const QString& source, const QString& safety_copy, const CopyProgress& progress = {});

// Runs stages 2 to 4 of a restore of `path` without replacing anything: throws
// what restore_backup would, else the backup can be restored.
void verify_backup(const QString& path);

struct BackupFile {
    QString path;
    QDateTime modified; // local time
    qint64 size = 0;
};
// The backups in `folder` (files ending in ".db") that verify_backup accepts,
// newest first, at most `limit` of them.
QList<BackupFile> restorable_backups(const QString& folder, int limit = 10);

} // namespace db
