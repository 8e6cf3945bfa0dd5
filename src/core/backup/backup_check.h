#pragma once

#include "backup/backup_manifest.h"
#include "usb_tools/ZkMIDIMessage.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The check of a backup before a restore: nothing is sent unless it passes.
namespace BackupCheck {

struct CheckedBackup
{
    QString folder; // the backup's folder
    std::optional<BackupManifest::Manifest> manifest; // when backup.json could be read
    QList<ZkByteList> payloads; // per manifest preset, the preset payload of its file
    QStringList problems; // one per problem, each naming the file; empty: it passed

    bool ok() const { return manifest && problems.isEmpty(); }
};

// Where the manifest of a backup named by path (its folder, or its backup.json) is.
QString manifestPath(const QString &path);

// Why the file at path is not a file of the backup's own, or empty when it is:
// a backup's files are regular files inside its folder, so a symbolic link (to
// anything, anywhere) or a folder, pipe or device in a file's place is refused.
QString ownFileProblem(const QString &path);

// Checks the backup at path for the device with the port name deviceName: its
// manifest (a regular file, no larger than the cap, of format 1), a backup of a
// model whose presets the device accepts, and every listed file present as a
// file of its own (ownFileProblem), with
// the sha256 the manifest lists and a preset file the device accepts (the
// preset import's check). Every problem is listed, not only the first.
CheckedBackup check(const QString &path, const QString &deviceName);

} // namespace BackupCheck
