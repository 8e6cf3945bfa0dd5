#pragma once

#include "backup/backup_manifest.h"
#include "ui_boundary/ui_facade.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <atomic>
#include <memory>

// Backing up the whole connected device into one folder: every preset as the
// preset export writes it, and backup.json.
namespace DeviceBackup {

// Set from elsewhere (a dialog's Cancel) to stop a running backup or restore
// between two steps; what it had written is removed.
using CancelFlag = std::shared_ptr<std::atomic_bool>;

// Asks the connected device for its preset, IR and clone lists, one after the
// other, and waits until each has been handled: what a backup and a restore
// read. False when a list did not come.
QCoro::Task<bool> readLists();

// The progress a backup or restore shows, with "Cancel" setting the flag when
// there is one.
ProgressInfo cancellable(ProgressInfo info, const CancelFlag &cancel);

// "backups" in the window's per-user data folder (windowDataPath(), also from
// brevane-cli).
QString defaultParent();

// "<port name> <yyyy-MM-dd HH.mm.ss>" of the local time.
QString folderName(const QString &portName, const QDateTime &time);

struct BackupResult
{
    bool success = false;
    bool cancelled = false;
    QString folder; // the backup's folder, when it succeeded
    QString error; // why it failed
    int presetCount = 0;
    // Source files of IRs and clones that could not be copied in, each with why:
    // they are an extra, so the backup is kept without them.
    QStringList skippedSources;
};

// Backs up the connected device under parent (made when missing): the
// preset, IR and clone lists must have been read. The presets are fetched with
// the export's requests, written under a hidden temporary folder beside the
// final one, and the folder gets its name only when every file and the manifest
// are whole and synced. A failed or cancelled backup leaves nothing behind, and
// a backup never replaces anything: a taken name gets " (2)", " (3)"...
// Progress goes through a ProgressDialog (standard error without a window).
QCoro::Task<BackupResult> backUp(QString parent, CancelFlag cancel = {});

struct ListedBackup
{
    QString folder;
    BackupManifest::Manifest manifest;
};

// The backups directly under parent, newest first (by their manifests'
// creation time). Hidden folders (a backup being written or one stopped on
// the way) and folders without a readable manifest are left out.
QList<ListedBackup> list(const QString &parent);

} // namespace DeviceBackup
