#include "preset_reset.h"

#include "extension/ex_int.h"
#include "history/history_hooks.h"
#include "provider/device_data_provider.h"
#include "resource/localizations.h"
#include "runtime/debug_log.h"

#include <QPointer>

using namespace Qt::StringLiterals;
using ZkLocalizations::tr;

namespace {

// The items at the indexes, in their order; an empty list stays empty (a list
// that was not read).
template<class T> QList<T> picked(const QList<T> &items, const QList<int> &indexes)
{
    QList<T> kept;
    if (items.isEmpty())
        return kept;
    for (const int i : indexes)
        kept << items.at(i);
    return kept;
}

} // namespace

PresetUtils::PresetResetPlan PresetUtils::planPresetReset(const DeviceDataProvider &data,
                                                          const QList<int> &positions)
{
    PresetResetPlan plan;
    for (const int position : positions) {
        if (data.factorySource(position))
            plan.positions.append(position);
        else
            plan.leftOut.append(position);
    }
    return plan;
}

QString PresetUtils::factoryWriteWarning(const DeviceDataProvider &data,
                                         const QList<int> &positions)
{
    QStringList sentences;
    for (const int target : positions) {
        QStringList users;
        for (int p = 0; p < data.presetList().size(); ++p) {
            if (p != target && data.factorySource(p) == target)
                users << ExInt::getPresetPrefix(p);
        }
        if (users.isEmpty())
            continue;
        sentences << tr(u"%1 is a factory preset: Reset of %2 will then return to what is put "
                        u"there, not to the factory sound.")
                         .arg(ExInt::getPresetPrefix(target), users.join(u", "_s));
    }
    return sentences.join(u' ');
}

QCoro::Task<bool> PresetUtils::resetPreset(QList<int> positions)
{
    DeviceDataProvider *provider = DeviceDataProvider::current();
    if (!provider) {
        debugErrorLog(u"reset: no device data"_s);
        co_return false;
    }
    if (const QList<int> leftOut = planPresetReset(*provider, positions).leftOut;
        !leftOut.isEmpty()) {
        debugErrorLog(u"reset: no factory content for position "_s
                      + QString::number(leftOut.first()) + u", nothing reset"_s);
        co_return false;
    }
    // What the reset replaces, for the history.
    QPointer<DeviceDataProvider> guarded = provider;
    QCoro::Task<QList<ZkByteList>> fetchingBefore = fetchPresets(positions);
    const QList<ZkByteList> before = co_await fetchingBefore;
    // In the history before the first request; what the reset puts there is
    // known only after it.
    HistoryHooks::PresetBatch batch(HistoryKind::presetReset, positions, before, {});
    QCoro::Task<> recording = batch.start();
    co_await recording;
    if (!guarded)
        co_return false;
    // All requests back to back (each zeroes the count before any answer can
    // arrive); every acknowledged 0x1f counts.
    for (const int position : std::as_const(positions))
        guarded->singlePresetReset(position);
    const bool acknowledged = co_await guarded->waitPresetReset(int(positions.size()));
    // What the reset put there, asked as the export asks.
    QCoro::Task<QList<ZkByteList>> fetchingAfter = fetchPresets(positions);
    const QList<ZkByteList> after = co_await fetchingAfter;
    QList<int> changed;
    if (acknowledged) {
        for (int i = 0; i < positions.size(); ++i)
            changed << i;
    } else if (before.size() == positions.size()) {
        // Presets reset without their acknowledgement changed the device all the
        // same: those that no longer hold what they held are recorded.
        for (int i = 0; i < after.size(); ++i) {
            if (!samePreset(before.at(i), after.at(i)))
                changed << i;
        }
    }
    QCoro::Task<qint64> finishing = batch.finish(
        changed, after.size() == positions.size() ? picked(after, changed) : QList<ZkByteList>());
    co_await finishing;
    co_return acknowledged;
}
