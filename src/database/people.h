#pragma once

#include "database/connection.h"

// Profiles (the people whose doses are tracked) and application settings.
namespace db {

Records get_people();
// Trims the name; an empty name stores nothing and returns an empty record;
// an existing name (exact match) is returned as it is.
Record add_person(const QString& name);
void delete_person(qint64 person_id);

QString get_app_setting(const QString& key, const QString& default_value = QString());
void set_app_setting(const QString& key, const QVariant& value);

bool needs_initial_setup();

} // namespace db
