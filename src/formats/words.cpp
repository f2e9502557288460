/*
 * Joins names and repeat intervals into the wording a sentence needs.
 */
#include "formats/words.h"

#include "formats/numbers.h"

namespace formats {

QString name_list(const QStringList& names) {
    QStringList kept;
    for (const QString& name : names) {
        const QString trimmed = name.trimmed();
        if (!trimmed.isEmpty())
            kept.append(trimmed);
    }
    // A single name comes back alone and none gives an empty string; from here on there are at
    // least two, so something always stands before the "and".
    if (kept.size() < 2)
        return kept.join(QString());
    const QString last = kept.takeLast();
    return kept.join(QStringLiteral(", ")) + QStringLiteral(" and ") + last;
}

QString every_days_text(qint64 days) {
    if (days <= 1)
        return QStringLiteral("every day");
    return QStringLiteral("every ") + counted(double(days), QStringLiteral("day"));
}

} // namespace formats
