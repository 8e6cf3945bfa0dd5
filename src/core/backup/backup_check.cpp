/*
 * Checks a backup folder before a restore and collects a readable problem for each fault found.
 * check finds the manifest, refuses links and non-regular files, reads and parses the manifest,
 * then checks that its model's presets fit the device. A problem at any of these steps ends the
 * check at once. Then, for each listed preset, it refuses a link or non-regular file, reads the
 * file, compares its sha256 with the manifest and parses it as a preset. Problems with one preset
 * are recorded and the loop goes on, so payloads always keeps one entry per manifest preset.
 */
#include "backup_check.h"

#include "readers/byte_order.h"
#include "readers/prst_file.h"
#include "resource/localizations.h"
#include "runtime/user_path.h"

#include <QDir>
#include <QFileInfo>

using namespace Qt::StringLiterals;
using ZkLocalizations::tr;

// Only an existing folder is mapped to the manifest inside it; any other path, including one that
// does not exist, is returned as given.
QString BackupCheck::manifestPath(const QString &path)
{
    if (QFileInfo(path).isDir())
        return QDir(path).filePath(QString::fromUtf16(BackupManifest::fileName));
    return path;
}

QString BackupCheck::ownFileProblem(const QString &path)
{
    // The QFileInfo does not follow the link, so isSymLink and isJunction ask about the entry
    // itself.
    const QFileInfo info(path);
    // Asked of the name itself, not of what a link leads to.
    if (info.isSymLink() || info.isJunction())
        return tr(u"a symbolic link; a backup holds its own files, not links to others");
    // A missing file gets no problem here; the later read reports it.
    if (info.exists() && !info.isFile())
        return info.isDir() ? tr(u"a folder, not a file")
                            : tr(u"not a regular file (a pipe, a device or a socket)");
    return {};
}

BackupCheck::CheckedBackup BackupCheck::check(const QString &path, const QString &deviceName)
{
    CheckedBackup result;
    const QString manifestFile = manifestPath(path);
    const QFileInfo manifestInfo(manifestFile);
    result.folder = manifestInfo.absolutePath();
    // Only the file name is compared, so a path to a file with any other name fails here.
    if (manifestInfo.fileName() != QString::fromUtf16(BackupManifest::fileName)) {
        result.problems << tr(u"%1: not a backup folder or its %2")
                               .arg(path, QString::fromUtf16(BackupManifest::fileName));
        return result;
    }
    if (const QString problem = ownFileProblem(manifestFile); !problem.isEmpty()) {
        result.problems << manifestFile + u": "_s + problem;
        return result;
    }
    const UserPath::UserPathRead read =
        UserPath::readFile(manifestFile, UserPath::Kind::backupManifest);
    if (!read.result.ok) {
        result.problems << manifestFile + u": "_s + read.result.reason;
        return result;
    }
    BackupManifest::ReadResult manifest = BackupManifest::read(read.bytes);
    if (!manifest.manifest) {
        result.problems << manifestFile + u": "_s + manifest.error;
        return result;
    }
    result.manifest = std::move(manifest.manifest);
    // The manifest's port name must be preset-compatible with the target device, or nothing else
    // is checked.
    if (!PrstFile::isPresetCompatible(result.manifest->portName, deviceName)) {
        result.problems << tr(u"%1: a backup of \"%2\" cannot go into \"%3\"")
                               .arg(manifestFile, result.manifest->portName, deviceName);
        return result;
    }

    const QDir folder(result.folder);
    for (const BackupManifest::Preset &preset : std::as_const(result.manifest->presets)) {
        const QString file = folder.filePath(preset.file);
        if (const QString problem = ownFileProblem(file); !problem.isEmpty()) {
            result.problems << file + u": "_s + problem;
            // An empty payload keeps payloads index-aligned with manifest presets for this and the
            // other failures below.
            result.payloads.append(ZkByteList());
            continue;
        }
        const UserPath::UserPathRead bytes = UserPath::readFile(file, UserPath::Kind::presetFile);
        if (!bytes.result.ok) {
            result.problems << file + u": "_s + bytes.result.reason;
            result.payloads.append(ZkByteList());
            continue;
        }
        // The digest is taken over the raw file bytes and compared as lowercase hex, matching what
        // the manifest holds.
        if (BackupManifest::sha256Hex(bytes.bytes) != preset.sha256) {
            result.problems << tr(u"%1: its sha256 is not the one in the manifest (the file "
                                  u"changed after the backup)")
                                   .arg(file);
            result.payloads.append(ZkByteList());
            continue;
        }
        PrstFile::ReadResult prst = PrstFile::read(ByteOrder::toByteList(bytes.bytes), deviceName);
        // A parse failure is recorded, and whatever payload read returned is still appended,
        // keeping the alignment; ok() is false anyway.
        if (!prst.ok)
            result.problems << file + u": "_s + prst.error;
        result.payloads.append(std::move(prst.payload));
    }
    return result;
}
