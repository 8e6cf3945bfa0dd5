/*
 * Sets the running program's Qt names and builds its per-user folder paths from them.
 */
#include "app_identity.h"

#include <QCoreApplication>
#include <QStandardPaths>

void setApplicationIdentity()
{
    QCoreApplication::setOrganizationName(AppIdentity::organizationName.toString());
    QCoreApplication::setApplicationName(AppIdentity::applicationName.toString());
}

QString applicationSupportPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

QString windowDataPath()
{
    // Joins the fixed names instead of asking Qt, so a program running under another name still
    // reaches this same folder.
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + u'/'
        + AppIdentity::organizationName + u'/' + AppIdentity::applicationName;
}
