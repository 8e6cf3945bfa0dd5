#pragma once

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

namespace PresetUtils {

// The label of a preset position: A01..D03, E01.. on KRO9; P01..P50, F01.. elsewhere.
QString getPresetPrefix(bool isKro9, int position);

// Resets presets to their factory content; true when every reset was
// acknowledged in time.
QCoro::Task<bool> resetPreset(QList<int> positions);

} // namespace PresetUtils
