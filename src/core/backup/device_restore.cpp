#include "device_restore.h"

#include "backup/backup_check.h"
#include "history/history_hooks.h"
#include "provider/device_data_provider.h"
#include "readers/prst_file.h"
#include "resource/localizations.h"
#include "runtime/debug_log.h"
#include "ui_boundary/ui_facade.h"
#include "usb_tools/ZkDeviceManager.h"
#include "usb_tools/device_models.h"
#include "utils/preset_utils.h"

#include <QDir>
#include <QSet>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

using namespace Qt::StringLiterals;
using ZkLocalizations::tr;

namespace {

// The preset number leads every payload: the import sets it to the target
// position, so two payloads of one content differ there only.
constexpr qsizetype presetNumberSize = 4;

bool sameContent(const ZkByteList &a, const ZkByteList &b)
{
    return a.size() == b.size() && a.size() >= presetNumberSize
        && std::equal(a.begin() + presetNumberSize, a.end(), b.begin() + presetNumberSize);
}

void compareSlots(const QString &kind, const QList<BackupManifest::Slot> &backup,
                  const QList<std::pair<bool, QString>> &device,
                  QList<DeviceRestore::SlotDifference> &differences)
{
    QSet<int> seen;
    for (const BackupManifest::Slot &slot : backup) {
        seen.insert(slot.slot);
        const std::pair<bool, QString> now = device.value(slot.slot - 1, {false, QString()});
        const QString deviceName = now.first ? now.second : QString();
        const QString backupName = slot.used ? slot.name : QString();
        if (deviceName != backupName)
            differences.append({kind, slot.slot, deviceName, backupName});
    }
    for (int i = 0; i < device.size(); ++i) {
        if (!seen.contains(i + 1) && device.at(i).first)
            differences.append({kind, i + 1, device.at(i).second, QString()});
    }
}

} // namespace

QCoro::Task<DeviceRestore::RestoreResult>
DeviceRestore::restore(QString path, QStringList only, bool dryRun, DeviceBackup::CancelFlag cancel)
{
    RestoreResult result;
    result.dryRun = dryRun;
    const ZkDevice *device = ZkDeviceManager::instance().getCurrentDevice();
    if (!DeviceDataProvider::current() || !device) {
        result.problems << tr(u"no device is connected");
        co_return result;
    }
    // A hundred files read and hashed: on a worker, off the window's thread.
    QFuture<BackupCheck::CheckedBackup> checking =
        QtConcurrent::run(BackupCheck::check, path, device->name);
    const QString checkedFor = device->name;
    const BackupCheck::CheckedBackup checked = co_await checking;
    // The device may have gone (or another come) meanwhile.
    const DeviceDataProvider *data = DeviceDataProvider::current();
    device = ZkDeviceManager::instance().getCurrentDevice();
    const DeviceModel *model = ZkDeviceManager::instance().currentModel();
    if (!data || !device || !model || device->name != checkedFor) {
        result.problems << tr(u"no device is connected");
        co_return result;
    }
    if (!checked.ok()) {
        result.problems = checked.problems;
        co_return result;
    }
    const BackupManifest::Manifest &manifest = *checked.manifest;

    // The presets chosen, each a preset of the backup at the same place on this model.
    const bool bankLabels = model->presetLabels == PresetLabelStyle::banks;
    QList<int> chosen; // indexes into the manifest's presets
    QSet<QString> labels;
    for (int i = 0; i < manifest.presets.size(); ++i)
        labels.insert(manifest.presets[i].label);
    for (const QString &label : std::as_const(only)) {
        if (!labels.contains(label))
            result.problems << tr(u"%1: no such preset in this backup").arg(label);
    }
    for (int i = 0; i < manifest.presets.size(); ++i) {
        const BackupManifest::Preset &preset = manifest.presets[i];
        if (!only.isEmpty() && !only.contains(preset.label))
            continue;
        if (preset.position >= data->presetList().size()
            || PresetUtils::getPresetPrefix(bankLabels, preset.position) != preset.label) {
            result.problems << tr(u"%1: %2 is not a preset of \"%3\"")
                                   .arg(preset.file, preset.label, device->name);
        }
        chosen.append(i);
    }
    if (!result.problems.isEmpty())
        co_return result;

    QList<std::pair<bool, QString>> irs;
    for (const UserIR &ir : data->irList())
        irs.append({!ir.isEmpty, ir.irName});
    QList<std::pair<bool, QString>> clones;
    for (const SoundClone &clone : data->soundCloneList())
        clones.append({!clone.isEmpty, clone.scName});
    compareSlots(u"IR"_s, manifest.irSlots, irs, result.slotDifferences);
    compareSlots(u"clone"_s, manifest.cloneSlots, clones, result.slotDifferences);

    QList<int> positions;
    for (const int i : std::as_const(chosen))
        positions.append(manifest.presets[i].position);
    ProgressDialog progress(DeviceBackup::cancellable(
        {tr(u"Restore from Backup"), tr(u"Reading the presets from the device"), 0.0,
         u"0/"_s + QString::number(positions.size())},
        cancel));
    QCoro::Task<QList<ZkByteList>> fetching = PresetUtils::fetchPresets(positions);
    const QList<ZkByteList> current = co_await fetching;
    if (current.size() != positions.size()) {
        result.problems << tr(u"the device did not send its presets; nothing was sent");
        co_return result;
    }

    QList<int> toSend; // indexes into chosen
    for (int c = 0; c < chosen.size(); ++c) {
        const BackupManifest::Preset &preset = manifest.presets[chosen.at(c)];
        if (sameContent(current.at(c), checked.payloads.at(chosen.at(c)))) {
            result.unchanged << preset.label;
            continue;
        }
        result.changes.append({preset.label, preset.position, PrstFile::presetName(current.at(c)),
                               PrstFile::presetName(checked.payloads.at(chosen.at(c)))});
        toSend.append(c);
    }
    if (dryRun)
        co_return result;

    // One at a time: an acknowledgement that does not come fails that preset alone.
    const int total = int(toSend.size());
    QList<int> restoredPositions;
    QList<ZkByteList> restoredBefore;
    QList<ZkByteList> restoredAfter;
    QStringList restoredFiles;
    for (int n = 0; n < total; ++n) {
        const int index = chosen.at(toSend.at(n));
        const BackupManifest::Preset &preset = manifest.presets[index];
        if (cancel && cancel->load()) {
            result.failed.append({preset.label, u"not sent: the restore was cancelled"_s});
            continue;
        }
        progress.update({tr(u"Restore from Backup"), tr(u"Sending presets"), double(n) / total,
                         QString::number(n + 1) + u'/' + QString::number(total)});
        QCoro::Task<bool> sending =
            PresetUtils::sendPresets({checked.payloads.at(index)}, {preset.position});
        const bool acknowledged = co_await sending;
        if (acknowledged)
            result.restored << preset.label;
        else
            result.failed.append({preset.label, u"the device did not acknowledge it"_s});
        // Unacknowledged, it may still have been stored: the history holds what
        // the device holds, so that an undo can take it back.
        QCoro::Task<QList<int>> holding =
            PresetUtils::presetsHeld({checked.payloads.at(index)}, {preset.position}, acknowledged);
        const QList<int> held = co_await holding;
        if (held.isEmpty())
            continue;
        restoredPositions << preset.position;
        restoredBefore << current.at(toSend.at(n));
        restoredAfter << checked.payloads.at(index);
        restoredFiles << QDir(checked.folder).filePath(preset.file);
    }
    HistoryHooks::presetsWritten(HistoryKind::restore, restoredPositions, restoredBefore,
                                 restoredAfter, restoredFiles);
    debugSuccessLog(QString::number(result.restored.size()) + u" restored"_s);
    co_return result;
}
