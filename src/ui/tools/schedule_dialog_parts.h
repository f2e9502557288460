#pragma once

#include "database/connection.h"
#include "formats/numbers.h"

#include <QComboBox>
#include <QString>
#include <QVariant>

#include <optional>

// What the schedule dialog's form building and its record half both use.
namespace ui::schedule_dialog_parts {

// Positions in the source list.
constexpr int SOURCE_INDEX_NONE = 0;
constexpr int SOURCE_INDEX_FRIDGE = 1;
constexpr int SOURCE_INDEX_ROOM_TEMP = 2;

// The peptide id beside each item of the peptide list.
constexpr int PEPTIDE_ROLE = Qt::UserRole + 1;

inline QString text_of(const db::Record& row, const char* key) {
    return row.value(QLatin1String(key)).toString();
}

// The unit, or the first when the list has no such unit.
inline void select_unit(QComboBox* combo, const QString& unit) {
    const int index = combo->findText(unit.trimmed());
    combo->setCurrentIndex(index >= 0 ? index : 0);
}

// The item whose data is this id; false (and nothing chosen) when there is none.
inline bool select_by_id(QComboBox* combo, const QVariant& id) {
    const std::optional<qint64> wanted = db::optional_id(id);
    if (!wanted)
        return false;
    for (int i = 0; i < combo->count(); ++i) {
        const std::optional<qint64> here = db::optional_id(combo->itemData(i));
        if (here && *here == *wanted) {
            combo->setCurrentIndex(i);
            return true;
        }
    }
    return false;
}

// In the vial's own stock unit (a bottle's in ml).
inline QString fridge_vial_text(const QVariant& label, const QVariant& peptide_name, const QVariant& original,
                                const QVariant& remaining, const QString& unit) {
    QString name = label.toString().trimmed();
    if (name.isEmpty())
        name = peptide_name.toString() + QLatin1Char(' ') + formats::amount_text(original, unit);
    return name + QStringLiteral(" — ") + formats::amount_text(remaining, unit) + QStringLiteral(" left");
}

} // namespace ui::schedule_dialog_parts
