#pragma once

#include "database/connection.h"

#include <QList>
#include <QPair>
#include <QString>

// Saved results of the dose calculators.
namespace db {

// The inputs of a calculation in the order the calculator lists them.
using CalcInputs = QList<QPair<QString, QString>>;

// The inputs as one JSON object: members in the given order, ", " between
// members, ": " after each key, everything beyond ASCII as \u escapes.
QString calc_inputs_json(const CalcInputs& inputs);

// Inserts one calc_logs row; saved_at takes the database's UTC default.
void save_calc_log(const QString& calc_type, const QString& label, const CalcInputs& inputs, const QString& result,
                   const QString& notes = QString());
// The same with inputs already in text form, stored as given.
void save_calc_log(const QString& calc_type, const QString& label, const QString& inputs, const QString& result,
                   const QString& notes = QString());

// Up to `limit` rows, newest first (rows of the same second: the later insert first).
Records get_calc_logs(int limit = 50);
// No error when the row is gone already.
void delete_calc_log(qint64 calc_id);

} // namespace db
