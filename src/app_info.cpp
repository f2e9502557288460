/*
 * Turns the build-time deployment settings into strings and composes the window title and the
 * addresses of compiled-in resources.
 */
#include "app_info.h"

namespace tvx {

const QString SUPPORT_EMAIL = QStringLiteral(TVX_SUPPORT_EMAIL);
const QString UPDATE_MANIFEST_URL = QStringLiteral(TVX_UPDATE_MANIFEST_URL);

QString full_title() {
    return APP_NAME + QStringLiteral(" v") + APP_VERSION;
}

QString resource_path(const QString& relative) {
    return QStringLiteral(":/") + relative;
}

} // namespace tvx
