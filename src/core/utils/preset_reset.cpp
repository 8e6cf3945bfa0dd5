/*
 * Splits the requested positions by whether the device data holds a factory source for them.
 * Presets are reset only when every position has one, and every request is sent before the
 * acknowledgements are awaited.
 */
#include "preset_utils.h"

#include "provider/device_data_provider.h"
#include "utils/debug_log.h"

using namespace Qt::StringLiterals;

PresetUtils::PresetResetPlan PresetUtils::planPresetReset(const DeviceDataProvider &data,
                                                          const QList<int> &positions)
{
    PresetResetPlan plan;
    // The given order is kept, and a duplicate position appears twice in its list.
    for (const int position : positions) {
        if (data.factorySource(position))
            plan.positions.append(position);
        else
            plan.leftOut.append(position);
    }
    return plan;
}

QCoro::Task<bool> PresetUtils::resetPreset(QList<int> positions)
{
    DeviceDataProvider *provider = DeviceDataProvider::current();
    if (!provider) {
        debugErrorLog(u"reset: no device data"_s);
        co_return false;
    }
    // One position without factory content cancels the whole batch; only the first such position
    // is named in the log.
    if (const QList<int> leftOut = planPresetReset(*provider, positions).leftOut;
        !leftOut.isEmpty()) {
        debugErrorLog(u"reset: no factory content for position "_s
                      + QString::number(leftOut.first()) + u", nothing reset"_s);
        co_return false;
    }
    // All requests back to back (each zeroes the count before any answer can
    // arrive); every acknowledged 0x1f counts.
    for (const int position : std::as_const(positions))
        provider->singlePresetReset(position);
    // The wait is told how many requests went out; duplicates count once each.
    const bool acknowledged = co_await provider->waitPresetReset(int(positions.size()));
    co_return acknowledged;
}
