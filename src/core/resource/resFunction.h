#pragma once

#include <QString>

// Packaged assets are compiled in as Qt resources under their asset path:
// "assets/image/ktr3/Connect/ktr3.png" is read from ":/assets/image/ktr3/Connect/ktr3.png".
QString resPath(const QString &assetPath);
