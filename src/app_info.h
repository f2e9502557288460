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
// Reverse-DNS identity of the desktop entry, icons and AppStream file.
inline const QString APP_ID = QStringLiteral(TVX_APP_ID);

// Deployment settings, fixed at build time.
extern const QString SUPPORT_EMAIL;
extern const QString UPDATE_MANIFEST_URL;

// "Tressvane v1.1.7": the title of the splash and of the main window.
QString full_title();

// The program's resource files ("assets/splash_screen.png", ...) are compiled
// in; resource_path gives the address to open one by.
QString resource_path(const QString& relative);

} // namespace tvx
