#pragma once

#include "usb_tools/ZkMIDIMessage.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <functional>

// The presets of the device as the workflows see them: labels, what a preset
// uses, the fetch of presets by the export's requests, and the rule by which two
// payloads hold the same preset. The workflows are beside it: preset_export.h,
// preset_import.h and preset_reset.h.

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

// Whether a preset payload (head included) uses a user IR, or a sound clone in
// the clone slot, on the connected model with its loaded catalogue. A payload
// that cannot be read uses neither.
bool checkPresetIsContainUserIR(const ZkByteList &payload);
bool checkPresetIsContainSoundClone(const ZkByteList &payload);

// ---- fetch and compare

// The export's requests: one per position, back to back, then the wait for every
// payload. The payloads in position order; empty when not every one came.
QCoro::Task<QList<ZkByteList>> fetchPresets(QList<int> positions);

// The first bytes of a payload hold the preset number: the import writes the
// target position there, the rest is the preset.
inline constexpr qsizetype presetNumberSize = 4;

// Whether two preset payloads (or whole messages of one) hold the same preset:
// the same bytes after the preset number. For QByteArray and ZkByteList alike.
template<class Bytes> bool samePreset(const Bytes &a, const Bytes &b)
{
    return a.size() >= presetNumberSize && a.size() == b.size()
        && std::equal(a.begin() + presetNumberSize, a.end(), b.begin() + presetNumberSize);
}

} // namespace PresetUtils
