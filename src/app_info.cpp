#include "app_info.h"

#include <QCoreApplication>
#include <QDir>

namespace tvx {

const QString SUPPORT_EMAIL = QStringLiteral(TVX_SUPPORT_EMAIL);
const QString UPDATE_MANIFEST_URL = QStringLiteral(TVX_UPDATE_MANIFEST_URL);

QString full_title() {
    return APP_NAME + QStringLiteral(" v") + APP_VERSION;
}

QString resource_dir() {
#ifdef TVX_PACKAGED
    // An installed build carries its assets beside the executable.
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    return QDir::currentPath();
#else
    // A development run reads them straight from the source tree, wherever it is started from.
    return QStringLiteral(TVX_SOURCE_DIR);
#endif
}

QString resource_path(const QString& relative) {
    return QDir(resource_dir()).filePath(relative);
}

} // namespace tvx
