#pragma once

#include "usb_tools/ZkMIDIMessage.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>

class DeviceDataProvider;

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

// The outcome a screen (or the command line) shows: the localization key of its
// toast, and whether that is the success toast.
struct PresetOutcome
{
    QString textKey;
    bool success = false;
};

namespace PresetUtils {

// A warning shown before an export or import, answered asynchronously: true when
// the user pressed "Cancel" (leave those presets out), false for "OK".
using WarningAction = std::function<QCoro::Task<bool>()>;

inline constexpr const char16_t *exportCloneWarning =
    u"The preset you chose to export contains Clone files, these files will not be exported "
    u"with the preset";
inline constexpr const char16_t *exportIrWarning =
    u"The preset you chose to export contains third-party IR files, these files will not be "
    u"exported with the preset";
inline constexpr const char16_t *importCloneWarning =
    u"The preset you chose to import contains Clone files, these files will not be imported "
    u"with the preset";
inline constexpr const char16_t *importIrWarning =
    u"The preset you chose to import contains third-party IR files, these files will not be "
    u"imported with the preset";

// The "Warning" prompt with the translation of contentKey, "Cancel" and "OK".
// Without a screen (the command line) nothing is shown and it answers
// answerWithoutHost.
WarningAction warningPrompt(QStringView contentKey, bool answerWithoutHost = false);

// The label of a preset position: A01..D03, E01.. with bankLabels (a model row's
// PresetLabelStyle::banks, the KRO9); P01..P50, F01.. otherwise.
QString getPresetPrefix(bool bankLabels, int position);
// The position a label names on the connected model, in a list of presetCount
// presets; -1 when none.
int presetPosition(const QString &label, qsizetype presetCount);

// The presets of a selection that a reset returns to factory content, and
// those it leaves out (factory presets have none to return to: the device
// acknowledges their reset and changes nothing); each in selection order.
struct PresetResetPlan
{
    QList<int> positions;
    QList<int> leftOut;
};
PresetResetPlan planPresetReset(const DeviceDataProvider &data, const QList<int> &positions);

// Writing a factory preset (an import into F22, a rename of F03) changes what
// Reset of the matching user preset returns to. The warning for the positions
// that are factory presets (one sentence per preset, translated), asked before
// such a write; empty when none is one.
QString factoryWriteWarning(const DeviceDataProvider &data, const QList<int> &positions);

// Resets presets to their factory content; true when every reset was
// acknowledged in time. A position without factory content refuses the whole
// reset: nothing is sent and the answer is false.
QCoro::Task<bool> resetPreset(QList<int> positions);

// Whether a preset payload (head included) uses a user IR, or a sound clone in
// the clone slot, on the connected model with its loaded catalogue. A payload
// that cannot be read uses neither.
bool checkPresetIsContainUserIR(const ZkByteList &payload);
bool checkPresetIsContainSoundClone(const ZkByteList &payload);

// ---- export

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

// The export's requests: one per position, back to back, then the wait for every
// payload. The payloads in position order; empty when not every one came.
QCoro::Task<QList<ZkByteList>> fetchPresets(QList<int> positions);

// Lets the user choose the export folder.
QCoro::Task<ExportPathResult> getExportPresetPath();

// Fetches the presets at the positions (in order) from the device, warns about
// user IRs (first) and clones, and writes one .prst file per preset into the
// folder on a worker thread, never replacing an existing file.
QCoro::Task<ExportPresetResult> exportPreset(QList<int> positions, WarningAction onCloneWarning,
                                             WarningAction onIrWarning, QString folder);

// "Export success", "Export timeout", "Export cancel" or "Export fail".
PresetOutcome exportOutcome(const ExportPresetResult &result);

// ---- import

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

// Whether two preset payloads (or whole messages of one) hold the same preset:
// the import writes the target position into the first four bytes, the rest is
// the preset.
bool samePreset(const QByteArray &a, const QByteArray &b);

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
