#pragma once

#include "presets/preset_utils.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

class DeviceDataProvider;

namespace PresetUtils {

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

} // namespace PresetUtils
