#pragma once

#include "presets/preset_utils.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

struct ImportPresetResult
{
    bool success = false; // every sent preset was acknowledged in time
    QStringList invalidFiles; // picked files that failed the check
    QList<int> irFiles; // places (in file order) of files whose preset uses a user IR
    QList<int> cloneFiles; // places of files whose preset uses a sound clone
    bool allValid = false; // every file passed the check
    bool cancelled = false; // nothing sent, by the user's choice
    QStringList invalidReasons; // why, one per entry of invalidFiles
    QList<int> skippedFiles; // places left out after the warnings
};

namespace PresetUtils {

// Lets the user pick .prst files; sorted by path. Empty, after a warning toast,
// when nothing usable was picked.
QCoro::Task<QStringList> pickePreset();

// Whether a file name ends in ".prst" (compared exactly).
bool isPresetFileName(const QString &path);

// The rules a pick must meet, in the order they are tested: something picked,
// no more files than the device has presets, every name ending in ".prst", and
// every path a readable regular file no larger than a preset file can be
// (UserPath::check; the warning names the file and says why).
struct PickedPresets
{
    QStringList files; // sorted as texts; empty when refused
    QString problem; // translated warning when refused
};
PickedPresets checkPickedPresets(QStringList picked, qsizetype presetCount);

// Checks a whole file's bytes for the connected device (model, checksum) and
// notes in result whether its preset uses a user IR or a clone (at place). After
// a successful check bytes holds the preset payload only. error: why not.
bool checkPreset(ZkByteList &bytes, ImportPresetResult &result, int place,
                 QString *error = nullptr);

// Sends the files (in pickePreset order) to the locations (ascending, one per
// file: location i receives file i) after checking them all and warning about
// user IRs (first) and clones; true success once the device acknowledged every
// preset sent. The imported names show in the preset list only then.
QCoro::Task<ImportPresetResult> importPreset(QStringList files, QList<int> locations,
                                             WarningAction onCloneWarning,
                                             WarningAction onIrWarning);

// The import's requests: each payload (checked, head included) goes to its
// location (its preset number set to it), back to back; true once the device
// acknowledged every one. The names then show in the preset list.
QCoro::Task<bool> sendPresets(QList<ZkByteList> payloads, QList<int> locations);

// Which presets of a batch sent with sendPresets the device holds, as indexes
// into locations: all of them, with no request, when it acknowledged every one;
// otherwise the targets are read back with the export's requests and those that
// now hold what was sent count (none when they could not be read).
QCoro::Task<QList<int>> presetsHeld(QList<ZkByteList> payloads, QList<int> locations,
                                    bool acknowledged);

// "Import success", "Import cancel", "Import fail" or
// "Import failed, please check file content".
PresetOutcome importOutcome(const ImportPresetResult &result);

} // namespace PresetUtils
