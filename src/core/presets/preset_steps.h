#pragma once

// Steps the preset workflows share (export, import, reset); not for callers
// outside presets/.

#include "presets/preset_utils.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

class DeviceDataProvider;

namespace PresetSteps {

// The port name of the connected model; empty without a device.
QString currentDeviceName();
// Whether the connected model labels its presets by bank (A01..E03).
bool currentHasBankLabels();

// The "Warning" prompt with content, "Cancel" and "OK"; true for "Cancel".
QCoro::Task<bool> askWarning(QString content, bool answerWithoutHost);

// Which presets an export or import leaves out after the two warnings, asked
// only when there are such presets, the IR warning first.
struct SkipChoice
{
    bool cancelled = false; // nothing would be left
    QList<int> skipped; // ascending places
};
QCoro::Task<SkipChoice> chooseSkipped(int count, QList<int> irPlaces, QList<int> clonePlaces,
                                      PresetUtils::WarningAction onIrWarning,
                                      PresetUtils::WarningAction onCloneWarning);

// Tells the device data what the presets whose payloads passed through use,
// once the model's catalogue is there to tell (without it every preset would
// seem to use nothing).
void notePresetUses(DeviceDataProvider &provider, const QList<int> &positions,
                    const QList<ZkByteList> &payloads);

} // namespace PresetSteps
