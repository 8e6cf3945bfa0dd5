// The checkout's files the tests read (examples, test data, assets). The checkout
// is found at run time, not compiled in: a path in the compile line would differ
// in every clone and keep the compiler cache from reusing the test compiles.
#pragma once

#include <QCoreApplication>
#include <QFile>
#include <QString>
#include <QtGlobal>

namespace SourceTree {

// The checkout's folder: BREVANE_SOURCE_DIR (CTest sets it), else the one the
// build folder was configured from (the executable runs from <build>/bin).
inline QString root()
{
    static const QString folder = [] {
        QString dir = qEnvironmentVariable("BREVANE_SOURCE_DIR");
        if (!dir.isEmpty())
            return dir;
        QFile cache(QCoreApplication::applicationDirPath() + QStringLiteral("/../CMakeCache.txt"));
        if (cache.open(QIODevice::ReadOnly)) {
            const QByteArray key = "CMAKE_HOME_DIRECTORY:INTERNAL=";
            while (!cache.atEnd()) {
                const QByteArray line = cache.readLine().trimmed();
                if (line.startsWith(key))
                    return QString::fromUtf8(line.mid(key.size()));
            }
        }
        qFatal("The checkout's folder is unknown: set BREVANE_SOURCE_DIR or run the tests from "
               "their build folder");
        return QString();
    }();
    return folder;
}

// A path below the checkout's folder: path("examples/nam/tiny_linear.nam").
inline QString path(const QString &relative)
{
    return root() + u'/' + relative;
}

} // namespace SourceTree
