#pragma once

#include "database/connection.h"

#include <optional>

// Body metrics: one weight (pounds), body-fat percentage and note per person and
// day, and the goal weights kept in metric_settings.
namespace db {

// Keys of `data`: person_id (the default person), entry_date (today), weight
// (0), body_fat (empty allowed), notes (""). An entry of the same person and
// date is overwritten in place (its id and created_at stay). Returns the id.
// Throws when no person can be chosen or a number is not finite.
qint64 add_metric_entry(const Record& data);
// The person's entries (the default person when none is given) with
// person_name, newest date first, at most `limit`.
Records get_metric_entries(std::optional<qint64> person_id = std::nullopt, int limit = 365);
// The person's newest entry, or an empty record.
Record get_latest_metric_entry(std::optional<qint64> person_id = std::nullopt);

void set_metric_setting(const QString& key, const QVariant& value);
QString get_metric_setting(const QString& key, const QString& default_value = QString());

// Under "goal_weight_person_{id}", or the shared "goal_weight" without a person.
void set_goal_weight(double weight, std::optional<qint64> person_id = std::nullopt);
// The person's own goal, else the shared goal, else the default; a stored text
// that is no finite number gives the default.
double get_goal_weight(double default_value = 155, std::optional<qint64> person_id = std::nullopt);

// The metrics screen's reads, one statement each however many profiles there
// are: every person's entries (newest date first, at most `limit_per_person`
// each, ordered by person id), and every metric setting (key → value text).
Records get_all_metric_entries(int limit_per_person = 365);
Record get_metric_settings();
// get_goal_weight's rule applied to settings already read.
double goal_weight_from(const Record& settings, double default_value, std::optional<qint64> person_id);

} // namespace db
