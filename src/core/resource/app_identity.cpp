#include "app_identity.h"

#include <QCoreApplication>
#include <QDir>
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

QString applicationSupportFolder()
{
    const QString path = applicationSupportPath();
    if (!path.isEmpty())
        QDir().mkpath(path);
    return path;
}

QString windowDataPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + u'/'
        + AppIdentity::organizationName + u'/' + AppIdentity::applicationName;
}
