#pragma once

#include "presets/preset_utils.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

// The folder chosen for an export.
struct ExportPathResult
{
    QString path; // empty when none was chosen
    bool selected = false;
    QString message; // a localization key: empty, or "No export path selected"
};

struct ExportPresetResult
{
    bool success = false; // every preset that was to be exported is in its file
    QList<int> irPresets; // places (in export order) of presets that use a user IR
    QList<int> clonePresets; // places of presets that use a sound clone
    bool failedWithError = false; // the export stopped on an unexpected error
    bool cancelled = false; // nothing exported: the user's choice, or no folder
    QStringList writtenFiles; // paths of the files written, in export order
    QStringList writeErrors; // one line per file that could not be written
    // Positions left out by the user's answer to the IR and the clone warning
    // (a preset that uses both counts under the IR, asked about first).
    QList<int> leftOutForIr;
    QList<int> leftOutForClone;
    // Positions that did not reach their file, each with its reason (the device
    // did not send it, or its file could not be written).
    QList<int> failedPositions;
    QStringList failedReasons;
};

namespace PresetUtils {

// The file the export writes for a preset's payload: its label on the model, the
// preset's name, the file's first name (before "(1)", "(2)"... for a taken one)
// and its bytes for the model with the port name portName.
struct ExportedFile
{
    QString label;
    QString presetName;
    QString fileName;
    QByteArray bytes;
};
ExportedFile exportedFile(const QString &portName, bool bankLabels, int position,
                          const ZkByteList &payload);
// The same for the connected model.
ExportedFile exportedFile(int position, const ZkByteList &payload);

// Lets the user choose the export folder.
QCoro::Task<ExportPathResult> getExportPresetPath();

// Fetches the presets at the positions (in order) from the device, warns about
// user IRs (first) and clones, and writes one .prst file per preset into the
// folder on a worker thread, never replacing an existing file.
QCoro::Task<ExportPresetResult> exportPreset(QList<int> positions, WarningAction onCloneWarning,
                                             WarningAction onIrWarning, QString folder);

// "Export success", "Export timeout", "Export cancel" or "Export fail".
PresetOutcome exportOutcome(const ExportPresetResult &result);

} // namespace PresetUtils
