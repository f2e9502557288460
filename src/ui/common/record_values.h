#pragma once

#include "database/connection.h"

#include <QHash>
#include <QString>
#include <QVariant>

// Reading our records: their keys, texts and nested lists.
namespace ui {

// A record key from one of our column names.
inline QString key(const char* name) {
    return QString::fromLatin1(name);
}

// The value's text, trimmed, or the fallback when that is empty.
QString text_or(const QVariant& value, const QString& fallback);

// A list of records held either as db::Records or as a variant list of maps.
db::Records records_of(const QVariant& value);

// Each fridge vial's stock unit ("mg" or "ml") by vial id.
QHash<qint64, QString> vial_stock_units(const db::Records& fridge_vials);

} // namespace ui
