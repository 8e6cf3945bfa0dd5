#pragma once

#include "backup/device_backup.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

// Putting a backup back onto the connected device: only the presets whose
// content differs are sent, after the backup passed its check.
namespace DeviceRestore {

// A preset whose content on the device differs from the backup's.
struct Change
{
    QString label;
    int position = 0;
    QString currentName;
    QString backupName;
};

struct Failure
{
    QString label;
    QString reason;
};

// A used IR or clone slot of the backup that differs from the device's (by name
// or use) and whose source file the backup holds (sources/"IR 02 - Room.wav",
// "Clone 01 - Lead.nam"): the restore sends it, made from that file as the IR
// import makes it, or converted again as the clone import converts a tone model.
struct SlotChange
{
    QString label; // "ir:02", "clone:01", as only names it
    QString kind; // "IR" or "clone"
    int slot = 1; // 1-based
    QString deviceName; // empty: the slot is empty
    QString backupName;
    QString source; // the file in the backup's sources/
};

// An IR or clone slot whose name (or use) differs from the backup's and that the
// restore does not put back: a device cannot give back a slot's content, so only
// a source file kept in the backup can.
struct SlotDifference
{
    QString kind; // "IR" or "clone"
    int slot = 1; // 1-based
    QString deviceName; // empty: the slot is empty
    QString backupName; // empty: it was empty
    QString source; // its source file when only left the slot out
};

struct RestoreResult
{
    QStringList problems; // why the backup was refused; nothing was sent
    QList<Change> changes; // every selected preset that differs, in device order
    QStringList restored; // labels
    QStringList unchanged; // labels
    QList<Failure> failed;
    QList<SlotChange> slotChanges; // slots sent (or, in a dry run, to be sent)
    QStringList slotsRestored; // their labels, once acknowledged
    QList<SlotDifference> slotDifferences;
    bool dryRun = false;

    bool refused() const { return !problems.isEmpty(); }
    bool success() const { return problems.isEmpty() && failed.isEmpty(); }
};

// Restores the backup at path (its folder or its backup.json) onto the
// connected device, whose preset, IR and clone lists the caller has read.
// only: labels of the backup's presets ("P02"), IR and clone slots ("ir:02",
// "clone:01") to restore (empty: all). The backup is checked first
// (BackupCheck), then the device's presets are fetched with the export's
// requests and each compared with the backup's after the preset number; the
// differing ones are sent with the import's requests, one at a time so that
// each has its own outcome, then the IR and clone slots of slotChanges (the
// clones' tone models converted before the first preset is sent). The history records them as one
// operation. A dry run stops before anything is sent.
QCoro::Task<RestoreResult> restore(QString path, QStringList only, bool dryRun,
                                   DeviceBackup::CancelFlag cancel = {});

} // namespace DeviceRestore
