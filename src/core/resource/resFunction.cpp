/*
 * Adds ":/" only when missing, so calling it twice changes nothing.
 */
#include "resFunction.h"

using namespace Qt::StringLiterals;

QString resPath(const QString &assetPath)
{
    if (assetPath.startsWith(u":/"_s))
        return assetPath;
    return u":/"_s + assetPath;
}
