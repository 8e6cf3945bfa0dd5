#pragma once

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

namespace PresetUtils {

// The label of a preset position: A01..D03, E01.. with bankLabels (a model row's
// PresetLabelStyle::banks, the KRO9); P01..P50, F01.. otherwise.
QString getPresetPrefix(bool bankLabels, int position);

// Resets presets to their factory content; true when every reset was
// acknowledged in time.
QCoro::Task<bool> resetPreset(QList<int> positions);

} // namespace PresetUtils
