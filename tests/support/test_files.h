// Reading and writing whole files in tests: an unreadable file reads as empty,
// and a write says whether every byte went out.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

namespace TestFiles {

inline QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace TestFiles
