#pragma once

#include <QString>
#include <QStringList>

// Lists of words as a sentence reads them.
namespace formats {

// "Miravel", "Miravel and Jordan", "Miravel, Jordan and Sam"; blank names are
// left out and no names give "".
QString name_list(const QStringList& names);

// How often an interval repeats: "every day" for 1 (and anything below),
// else "every 2 days", the count through counted().
QString every_days_text(qint64 days);

} // namespace formats
