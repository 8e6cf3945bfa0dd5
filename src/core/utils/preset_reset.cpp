#include "preset_utils.h"

#include "provider/device_data_provider.h"
#include "utils/debug_log.h"

using namespace Qt::StringLiterals;

QCoro::Task<bool> PresetUtils::resetPreset(QList<int> positions)
{
    DeviceDataProvider *provider = DeviceDataProvider::current();
    if (!provider) {
        debugErrorLog(u"reset: no device data"_s);
        co_return false;
    }
    // All requests back to back (each zeroes the count before any answer can
    // arrive); every acknowledged 0x1f counts.
    for (const int position : std::as_const(positions))
        provider->singlePresetReset(position);
    const bool acknowledged = co_await provider->waitPresetReset(int(positions.size()));
    co_return acknowledged;
}
