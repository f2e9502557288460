#pragma once

#include "database/database.h"

#include <QString>

// Shared fixture pieces for every test executable.
namespace tvx_test {

// Call from initTestCase(): points TVX_TEST_DB at a private temporary folder
// (before the store resolves its file), switches prompts to test mode and turns
// Qt SQL's warnings about leaked or duplicate connections into failures.
void init_test_environment();

// Call from init(): removes the database file (and its WAL companions);
// when asked, creates it afresh with initialize_database().
void reset_database(bool initialize = true);

QString database_path();

// Runs raw SQL on a fresh connection (to build old file shapes or to peek).
db::Records query(const QString& sql, const db::Binds& binds = {});
QVariant scalar(const QString& sql, const db::Binds& binds = {});
void exec(const QString& sql, const db::Binds& binds = {});

} // namespace tvx_test
