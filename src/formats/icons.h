#pragma once

#include <QString>

// The emoji a compound's category is shown with.
namespace formats {

// Icon for a peptide category (the common rules).
QString get_icon(const QString& category);
// Icon of the reference library; the catalogue also knows "Longevity".
QString get_library_icon(const QString& category, bool catalogue = false);

} // namespace formats
