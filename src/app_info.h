#pragma once

#include <QString>

// Product identity, shown in titles, the splash badge and the About card.
namespace tvx {

inline const QString APP_NAME = QStringLiteral("Tressvane");
inline const QString APP_VERSION = QStringLiteral("1.1.7");
inline const QString APP_EDITION = QStringLiteral("Household Edition");
inline const QString APP_TAGLINE = QStringLiteral("Multi User Platform");
inline const QString ORGANIZATION_NAME = QStringLiteral("Miravel Corvelle");
inline const QString APP_USER_MODEL_ID = QStringLiteral("MiravelCorvelle.Tressvane");

// Deployment settings, fixed at build time.
extern const QString SUPPORT_EMAIL;
extern const QString UPDATE_MANIFEST_URL;

// "Tressvane v1.1.7": the title of the splash and of the main window.
QString full_title();

// Folder the program's resource files (assets/...) are looked up in.
QString resource_dir();
QString resource_path(const QString& relative);

} // namespace tvx
