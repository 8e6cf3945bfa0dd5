/*
 * Restores a checked backup folder onto the connected device. restore checks the backup on a
 * worker and confirms the same device is still there. It then picks presets by the --only labels,
 * compares the IR and clone slots with compareSlots, and lets chooseSlots choose the slots that
 * have source files. It reads the chosen presets back from the device and skips those that already
 * match. A dry run stops at that point. Otherwise it records a history batch of every target's
 * before and after content, sends presets one at a time, then sends slots, marks each held entry,
 * and finishes the batch. A single RestoreResult collects differences, problems, changes and
 * outcomes through every step.
 */
#include "device_restore.h"

#include "backup/backup_check.h"
#include "clones/tc_helper.h"
#include "extension/ex_int.h"
#include "history/history_hooks.h"
#include "irs/import_ir_helper.h"
#include "presets/preset_import.h"
#include "presets/preset_utils.h"
#include "provider/device_data_provider.h"
#include "provider/module_provider.h"
#include "readers/byte_order.h"
#include "readers/prst_file.h"
#include "resource/localizations.h"
#include "runtime/debug_log.h"
#include "ui_boundary/ui_facade.h"
#include "usb_tools/ZkDeviceManager.h"
#include "usb_tools/device_models.h"

#include <QDir>
#include <QPointer>
#include <QSet>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <algorithm>

using namespace Qt::StringLiterals;
using ZkLocalizations::tr;

namespace {

// Matches each backup slot with the device entry at slot - 1, treating an unused slot as an empty
// name. Example: backup slot 2 is used as "Room" and device entry 1 is used as "Hall", which gives
// a difference {kind, 2, "Hall", "Room"}. Device slots that are in use but absent from the
// backup's list are added afterwards with an empty backup name.
void compareSlots(const QString &kind, const QList<BackupManifest::Slot> &backup,
                  const QList<std::pair<bool, QString>> &device,
                  QList<DeviceRestore::SlotDifference> &differences)
{
    QSet<int> seen;
    for (const BackupManifest::Slot &slot : backup) {
        seen.insert(slot.slot);
        // A backup slot past the end of the device's list compares against an unused, empty entry.
        const std::pair<bool, QString> now = device.value(slot.slot - 1, {false, QString()});
        const QString deviceName = now.first ? now.second : QString();
        const QString backupName = slot.used ? slot.name : QString();
        if (deviceName != backupName)
            differences.append({kind, slot.slot, deviceName, backupName, {}});
    }
    // Only slots the backup did not list are added here, so no slot is reported twice.
    for (int i = 0; i < device.size(); ++i) {
        if (!seen.contains(i + 1) && device.at(i).first)
            differences.append({kind, i + 1, device.at(i).second, QString(), {}});
    }
}

// Any kind other than "IR" counts as a clone. The callers here pass only "IR" or "clone".
ItemKind itemOf(const QString &kind)
{
    return kind == u"IR"_s ? ItemKind::ir : ItemKind::clone;
}

// "ir:02", "clone:02": how --only names a slot (1-based).
QString slotLabel(ItemKind item, int slot)
{
    return (item == ItemKind::ir ? u"ir:"_s : u"clone:"_s) + ExInt::toPadLeft2(slot);
}

// The source file the backup holds for a slot (1-based), as the backup names
// it: sources/"IR 02 - <the file's name>", "Clone 01 - <...>"; empty when it
// holds none.
QString sourceOf(const QString &folder, ItemKind item, int slot)
{
    // The first entry in name order whose name starts with the prefix wins. Hidden and system
    // entries are listed too, so any such file with the prefix counts as the slot's source.
    const QDir sources(QDir(folder).filePath(u"sources"_s));
    const QString prefix = HistoryHooks::slotLabel(item, slot - 1) + u" - "_s;
    const QStringList names = sources.entryList(
        QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &name : names) {
        if (name.startsWith(prefix))
            return sources.filePath(name);
    }
    return {};
}

// The IR and clone slots the restore sends: those of the backup that differ
// from the device and have a source file (their differences leave
// result.slotDifferences). only's slot labels must each be a slot of the
// backup with a source file.
void chooseSlots(const QString &folder, const BackupManifest::Manifest &manifest,
                 const QStringList &only, const QStringList &slotOnly,
                 DeviceRestore::RestoreResult &result)
{
    // Differences whose backup side is empty, or whose slot has no source file, stay in
    // slotDifferences. A source that BackupCheck refuses becomes a problem. With no --only at all,
    // every remaining slot is sent. With an --only that names just presets, slotOnly is empty, so
    // no slot is sent and each one is kept with its source noted.
    QList<DeviceRestore::SlotDifference> kept;
    for (const DeviceRestore::SlotDifference &difference : std::as_const(result.slotDifferences)) {
        const ItemKind item = itemOf(difference.kind);
        const QString label = slotLabel(item, difference.slot);
        const QString source =
            difference.backupName.isEmpty() ? QString() : sourceOf(folder, item, difference.slot);
        if (source.isEmpty()) {
            kept.append(difference);
            continue;
        }
        if (const QString problem = BackupCheck::ownFileProblem(source); !problem.isEmpty()) {
            result.problems << source + u": "_s + problem;
        } else if (only.isEmpty() || slotOnly.contains(label)) {
            result.slotChanges.append({label, difference.kind, difference.slot,
                                       difference.deviceName, difference.backupName, source});
        } else {
            DeviceRestore::SlotDifference notChosen = difference;
            notChosen.source = source;
            kept.append(notChosen);
        }
    }
    result.slotDifferences = kept;
    // A requested slot that produced no change is fine only when the backup has it in use with a
    // source file. In that case there was no difference, so the device already shows the backup's
    // name. Anything else is a problem, and a problem stops the restore.
    for (const QString &label : slotOnly) {
        const bool sent = std::any_of(
            result.slotChanges.begin(), result.slotChanges.end(),
            [&label](const DeviceRestore::SlotChange &change) { return change.label == label; });
        if (sent)
            continue;
        const ItemKind item = label.startsWith(u"ir:"_s) ? ItemKind::ir : ItemKind::clone;
        const QList<BackupManifest::Slot> &slots =
            item == ItemKind::ir ? manifest.irSlots : manifest.cloneSlots;
        const auto slot =
            std::find_if(slots.begin(), slots.end(), [&label, item](const BackupManifest::Slot &s) {
                return slotLabel(item, s.slot) == label;
            });
        if (slot != slots.end() && slot->used && !sourceOf(folder, item, slot->slot).isEmpty())
            result.unchanged << label; // the device shows the backup's name
        else if (item == ItemKind::ir)
            result.problems
                << tr(u"%1: the backup holds no source file for this IR slot").arg(label);
        else
            result.problems
                << tr(u"%1: the backup holds no source file for this clone slot").arg(label);
    }
}

// A slot's content made from its source file, as the IR import and the clone
// import make it; failure says why there is none.
struct SlotContent
{
    ZkByteList block;
    // Stays -1 when there is no module provider or the slot lies past its fxid list. Such a slot
    // gets no history entry and is reported as having no such slot.
    int fxid = -1;
    QString failure;
};

QCoro::Task<SlotContent> slotContent(DeviceRestore::SlotChange change)
{
    SlotContent content;
    const ItemKind item = itemOf(change.kind);
    if (const ModuleProvider *modules = ModuleProvider::current())
        content.fxid = (item == ItemKind::ir ? modules->userIrFxids : modules->cloneFxids)
                           .value(change.slot - 1, -1);
    if (item == ItemKind::ir) {
        // Read synchronously. Only the first invalid reason is reported.
        const IRPickerResult read = ImportIRHelper::readIrFiles({change.source});
        if (read.validData.isEmpty())
            content.failure = change.source + u": "_s + read.invalidReasons.value(0);
        else
            content.block = read.validData.first();
        co_return content;
    }
    // A clone's tone model is converted again from its source, asynchronously. An empty record
    // means failure.
    QCoro::Task<TcHelper::ConvertedModel> converting = TcHelper::convertModel(change.source);
    const TcHelper::ConvertedModel converted = co_await converting;
    if (converted.record.isEmpty())
        content.failure = change.source + u": "_s + converted.failure;
    else
        content.block = ByteOrder::toByteList(converted.record);
    co_return content;
}

} // namespace

// Needs the lists from DeviceBackup::readLists to be current. only may mix preset labels ("P01")
// with slot labels ("ir:02"). Problems are gathered before anything is sent, and any problem means
// nothing is sent.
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
    // The device is compared by name with the one the check ran for, because the check's port-name
    // match would not hold for a different device.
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
    // The order here fixes the order of positions and of the fetched presets: current.at(c)
    // belongs to chosen.at(c).
    QList<int> chosen; // indexes into the manifest's presets
    QSet<QString> labels;
    for (int i = 0; i < manifest.presets.size(); ++i)
        labels.insert(manifest.presets[i].label);
    QStringList slotOnly;
    // Slot labels are set aside for chooseSlots. Preset labels are checked against the backup, but
    // only preset labels that are missing are reported.
    for (const QString &label : std::as_const(only)) {
        if (label.startsWith(u"ir:"_s) || label.startsWith(u"clone:"_s))
            slotOnly << label;
        else if (!labels.contains(label))
            result.problems << tr(u"%1: no such preset in this backup").arg(label);
    }
    for (int i = 0; i < manifest.presets.size(); ++i) {
        const BackupManifest::Preset &preset = manifest.presets[i];
        if (!only.isEmpty() && !only.contains(preset.label))
            continue;
        // A preset that is out of range or whose label differs at that position is still appended,
        // because the problem alone keeps the restore from sending.
        if (preset.position >= data->presetList().size()
            || PresetUtils::getPresetPrefix(bankLabels, preset.position) != preset.label) {
            result.problems << tr(u"%1: %2 is not a preset of \"%3\"")
                                   .arg(preset.file, preset.label, device->name);
        }
        chosen.append(i);
    }
    QList<std::pair<bool, QString>> irs;
    for (const UserIR &ir : data->irList())
        irs.append({!ir.isEmpty, ir.irName});
    QList<std::pair<bool, QString>> clones;
    for (const SoundClone &clone : data->soundCloneList())
        clones.append({!clone.isEmpty, clone.scName});
    compareSlots(u"IR"_s, manifest.irSlots, irs, result.slotDifferences);
    compareSlots(u"clone"_s, manifest.cloneSlots, clones, result.slotDifferences);
    chooseSlots(checked.folder, manifest, only, slotOnly, result);
    // Stops before the device is read, so a dry run also ends here when there are problems.
    if (!result.problems.isEmpty())
        co_return result;

    QList<int> positions;
    for (const int i : std::as_const(chosen))
        positions.append(manifest.presets[i].position);
    ProgressDialog progress(DeviceBackup::cancellable(
        {tr(u"Restore from Backup"), tr(u"Reading the presets from the device"), 0.0,
         u"0/"_s + QString::number(positions.size())},
        cancel));
    QList<ZkByteList> current;
    if (!positions.isEmpty()) {
        QCoro::Task<QList<ZkByteList>> fetching = PresetUtils::fetchPresets(positions);
        current = co_await fetching;
    }
    // With no presets chosen, both lists are empty and the restore goes on to the slots. Any other
    // mismatch, such as an empty list from a failed fetch, stops the restore before anything is
    // sent.
    if (current.size() != positions.size()) {
        result.problems << tr(u"the device did not send its presets; nothing was sent");
        co_return result;
    }

    QList<int> toSend; // indexes into chosen
    for (int c = 0; c < chosen.size(); ++c) {
        const BackupManifest::Preset &preset = manifest.presets[chosen.at(c)];
        if (PresetUtils::samePreset(current.at(c), checked.payloads.at(chosen.at(c)))) {
            result.unchanged << preset.label;
            continue;
        }
        result.changes.append({preset.label, preset.position, PrstFile::presetName(current.at(c)),
                               PrstFile::presetName(checked.payloads.at(chosen.at(c)))});
        toSend.append(c);
    }
    // A dry run reports changes, unchanged labels and slot differences without recording or
    // sending anything.
    if (dryRun)
        co_return result;

    // In the history before the first preset is sent, with every target's
    // content now, so that a restore stopped part way (a crash, a kill, a power
    // cut) can be undone; each preset the device takes is marked as it goes.
    const int total = int(toSend.size());
    QList<int> targets;
    QList<ZkByteList> targetsBefore;
    QList<ZkByteList> targetsAfter;
    QStringList targetFiles;
    for (const int c : std::as_const(toSend)) {
        const BackupManifest::Preset &preset = manifest.presets[chosen.at(c)];
        targets << preset.position;
        targetsBefore << current.at(c);
        targetsAfter << checked.payloads.at(chosen.at(c));
        targetFiles << QDir(checked.folder).filePath(preset.file);
    }
    // The slots' contents, made from their source files now (a clone's tone
    // model converted again) so that the history holds them with the presets
    // before anything is sent; each slot's entry follows the presets'
    // (slotEntryAt: its index, -1 when it has none).
    QList<SlotContent> slotContents;
    QList<int> slotEntryAt;
    QList<HistoryEntry> slotEntries;
    for (const SlotChange &change : std::as_const(result.slotChanges)) {
        SlotContent content;
        if (cancel && cancel->load()) {
            content.failure = u"not sent: the restore was cancelled"_s;
        } else {
            QCoro::Task<SlotContent> making = slotContent(change);
            content = co_await making;
        }
        slotContents << content;
        if (content.block.isEmpty() || content.fxid < 0) {
            slotEntryAt << -1;
            continue;
        }
        // Slot entries are numbered after the presets in the batch. Example: with 3 presets to
        // send, the first slot with content gets index 3, the next 4, and a slot without content
        // gets -1 and takes no index.
        slotEntryAt << int(total + slotEntries.size());
        slotEntries << HistoryHooks::slotImportEntry(
            itemOf(change.kind), change.slot - 1, content.fxid, change.deviceName,
            change.backupName, ByteOrder::toByteArray(content.block), change.source);
    }
    HistoryHooks::PresetBatch batch(HistoryKind::restore, targets, targetsBefore, targetsAfter,
                                    targetFiles, slotEntries);
    QCoro::Task<> recording = batch.start();
    // The batch is recorded before the first send, so every target's earlier content is already in
    // the history.
    co_await recording;
    QList<int> restoredIndexes;
    // One at a time: an acknowledgement that does not come fails that preset alone.
    for (int n = 0; n < total; ++n) {
        const int index = chosen.at(toSend.at(n));
        const BackupManifest::Preset &preset = manifest.presets[index];
        // A cancel does not break the loop. Each remaining preset is listed as failed and the
        // batch is still finished.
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
        // What decides whether the preset is marked held is what presetsHeld reports, not the
        // acknowledgement. An unacknowledged preset that the device stored is still recorded, so
        // it can be undone.
        if (held.isEmpty())
            continue;
        batch.held({n});
        restoredIndexes << n;
    }
    // The IR and clone slots, each sent as the imports send them.
    for (int n = 0; n < result.slotChanges.size(); ++n) {
        const SlotChange &change = result.slotChanges.at(n);
        const SlotContent &content = slotContents.at(n);
        if (cancel && cancel->load()) {
            result.failed.append({change.label, u"not sent: the restore was cancelled"_s});
            continue;
        }
        progress.update(
            {tr(u"Restore from Backup"), tr(u"Sending IRs and clones"),
             double(n) / result.slotChanges.size(),
             QString::number(n + 1) + u'/' + QString::number(result.slotChanges.size())});
        // A failure is recorded only for the slot whose content could not be made. The loop then
        // continues with the next slot.
        if (!content.failure.isEmpty()) {
            result.failed.append({change.label, content.failure});
            continue;
        }
        const QPointer<DeviceDataProvider> provider = DeviceDataProvider::current();
        // A negative entry index means an empty block or no fxid, so there is nothing this device
        // can take in that slot.
        if (!provider || slotEntryAt.at(n) < 0) {
            result.failed.append({change.label, u"this device has no such slot"_s});
            continue;
        }
        const bool ir = itemOf(change.kind) == ItemKind::ir;
        bool acknowledged = false;
        if (ir) {
            provider->importIR(content.fxid, change.backupName, content.block);
            QCoro::Task<bool> waiting = provider->waitImportIr();
            acknowledged = co_await waiting;
        } else {
            provider->importTC(content.fxid, change.backupName, content.block);
            QCoro::Task<bool> waiting = provider->waitImportTc();
            acknowledged = co_await waiting;
        }
        // The provider is checked again after the wait because the device may have gone while
        // waiting.
        if (!acknowledged || !provider) {
            result.failed.append({change.label, u"the device did not acknowledge it"_s});
            continue;
        }
        // The provider's own slot list is updated to the backup's name, so later comparisons see
        // the slot as in use.
        if (ir)
            provider->setIrSlotUsed(change.slot - 1, change.backupName);
        else
            provider->setCloneSlotUsed(change.slot - 1, change.backupName);
        result.slotsRestored << change.label;
        batch.held({slotEntryAt.at(n)});
        restoredIndexes << slotEntryAt.at(n);
    }
    // restoredIndexes holds the batch indexes of presets and slot entries the device holds.
    // Presets come first, by their n, then slot entries by their slotEntryAt value.
    QCoro::Task<qint64> finishing = batch.finish(restoredIndexes);
    co_await finishing;
    debugSuccessLog(QString::number(result.restored.size()) + u" restored"_s);
    co_return result;
}
