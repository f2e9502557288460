/*
 * Turns loosely typed record values into trimmed texts, record lists and a unit lookup.
 */
#include "ui/common/record_values.h"

#include "database/database.h"

namespace ui {

QString text_or(const QVariant& value, const QString& fallback) {
    const QString text = value.toString().trimmed();
    // A null or all-blank value gives the fallback, which is returned untrimmed.
    return text.isEmpty() ? fallback : text;
}

db::Records records_of(const QVariant& value) {
    if (value.metaType() == QMetaType::fromType<db::Records>())
        return value.value<db::Records>();
    db::Records rows;
    // A value that is no list yields no rows.
    for (const QVariant& item : value.toList())
        rows.append(item.toMap());
    return rows;
}

QHash<qint64, QString> vial_stock_units(const db::Records& fridge_vials) {
    QHash<qint64, QString> units;
    // insert() replaces, so for a repeated id the last vial's unit stays.
    for (const db::Record& vial : fridge_vials)
        units.insert(vial.value(QStringLiteral("id")).toLongLong(),
                     db::vial_stock_unit(vial.value(QStringLiteral("requires_reconstitution"))));
    return units;
}

} // namespace ui
