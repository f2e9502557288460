#pragma once

#include "database/database.h"

#include <QList>
#include <QString>

// Shared fixture pieces for every test executable.
namespace tvx_test {

// Call from initTestCase(): points TVX_TEST_DB at a private temporary folder
// (before the store resolves its file), switches prompts to test mode and turns
// Qt SQL's warnings about leaked or duplicate connections into failures.
void init_test_environment();

// Call from init(): closes the store's kept connections, removes the database
// file (and its WAL companions); when asked, creates it afresh with
// initialize_database(). A test that overwrites the file in place calls
// db::close_all_connections() first, as a restore would.
void reset_database(bool initialize = true);

QString database_path();

// Runs raw SQL on a fresh connection (to build old file shapes or to peek).
db::Records query(const QString& sql, const db::Binds& binds = {});
QVariant scalar(const QString& sql, const db::Binds& binds = {});
void exec(const QString& sql, const db::Binds& binds = {});

// Every row of every table and the schema itself, to prove that a failed
// operation left the file exactly as it was.
QList<db::Records> snapshot();

// The id of the compound of that name, or 0 when there is none.
qint64 peptide_id(const QString& name);

// Adds an active daily schedule of 250 mcg at 8:00 AM (next dose 2026-03-06,
// cycle start 2026-03-02, no weekdays). `fields` adds person_id and peptide_id
// and may replace any of those values; `overrides` replace fields in turn.
qint64 add_test_schedule(const db::Record& fields, const db::Record& overrides = {});

// Stores what the getting-started guide's first four steps look for: BAC water
// stocked in the fridge, an injectable and an unopened freezer lot.
void complete_guide_steps_1_to_4();

} // namespace tvx_test
