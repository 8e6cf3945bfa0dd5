/*
 * Turns the build's compile-time definitions into strings, and the #error stops any build of this
 * file that leaves one undefined.
 */
#include "build_info.h"

#include <QDir>

#if !defined(BREVANE_VERSION) || !defined(BREVANE_APP_ID) || !defined(BREVANE_LIBRARY_DIR_FROM_BIN)
#error "src/core/CMakeLists.txt sets these on this file"
#endif

using namespace Qt::StringLiterals;

namespace BuildInfo {

QString version()
{
    return QStringLiteral(BREVANE_VERSION);
}

QString appId()
{
    return QStringLiteral(BREVANE_APP_ID);
}

QStringList libraryFolders(const QString &executableDir)
{
    // cleanPath removes ".." steps and doubled separators, so the relative library path becomes a
    // plain folder path.
    return {QDir::cleanPath(executableDir + u"/assets"_s),
            QDir::cleanPath(executableDir + u'/' + QStringLiteral(BREVANE_LIBRARY_DIR_FROM_BIN))};
}

} // namespace BuildInfo
