#pragma once

#include <QString>
#include <QStringList>

// What the build tells the programs about themselves (CMake sets the values on
// build_info.cpp alone, so a new version recompiles one file).
namespace BuildInfo {

// The project version ("0.1.0"), printed by --version.
QString version();

// The reverse-DNS id shared by the desktop entry, the AppStream data and the icons.
QString appId();

// The folders where the USB-MIDI library is looked for, in order, for an executable
// in executableDir: assets/ beside it (the build tree, and the Windows and macOS
// layouts), then the program's own folder under lib in an installed tree, found
// relative to the executable so that a moved or unpacked tree still runs.
QStringList libraryFolders(const QString &executableDir);

} // namespace BuildInfo
