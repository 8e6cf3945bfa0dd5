/*
 * Turns operations on the device into history records. begin stamps an operation with the time and
 * the current device's port, model and firmware. The per-kind functions add one entry per changed
 * preset or slot, and record hands the result to HistoryRecorder. Renames and deletes are skipped
 * while any Silence guard is alive; a shared depth counter lets guards nest. PresetBatch splits a
 * preset write into start, held and finish calls on the recorder, so the operation is stored
 * before the writes and completed after them.
 */
#include "history_hooks.h"

#include "extension/ex_int.h"
#include "history/history_recorder.h"
#include "provider/device_data_provider.h"
#include "readers/byte_order.h"
#include "readers/prst_file.h"
#include "usb_tools/ZkDeviceManager.h"
#include "usb_tools/device_models.h"

using namespace Qt::StringLiterals;

namespace {

// A depth rather than a flag, so nested Silence objects end the silence only when the last one is
// destroyed.
int silenceDepth = 0;

// An entry of an IR or clone slot, its content before looked up when written.
HistoryEntry slotEntry(ItemKind item, int slot, int fxid)
{
    HistoryEntry entry;
    entry.item = item;
    entry.position = slot;
    entry.fxid = fxid;
    entry.label = HistoryHooks::slotLabel(item, slot);
    // The slot's earlier content is not passed in; the recorder fills it from earlier history when
    // it writes the entry.
    entry.lookUpBefore = true;
    return entry;
}

} // namespace

HistoryHooks::Silence::Silence()
{
    ++silenceDepth;
}

HistoryHooks::Silence::~Silence()
{
    --silenceDepth;
}

bool HistoryHooks::Silence::active()
{
    return silenceDepth > 0;
}

HistoryOperation HistoryHooks::begin(QStringView kind)
{
    HistoryOperation operation;
    operation.time = QDateTime::currentDateTimeUtc();
    operation.kind = kind.toString();
    ZkDeviceManager &devices = ZkDeviceManager::instance();
    // With no device connected the port stays empty, and record and PresetBatch then store
    // nothing.
    if (const ZkDevice *device = devices.getCurrentDevice())
        operation.port = device->name;
    if (const DeviceModel *model = devices.currentModel())
        operation.model = model->code;
    if (const DeviceDataProvider *data = DeviceDataProvider::current())
        operation.firmware = data->globalModel().firmWareVersion;
    return operation;
}

void HistoryHooks::record(HistoryOperation operation)
{
    if (operation.entries.isEmpty() || operation.port.isEmpty())
        return;
    // "what" is built here from the final entries, after every caller has filled them in.
    operation.what = historyWhat(operation.entries);
    HistoryRecorder::instance().record(std::move(operation));
}

QString HistoryHooks::presetLabel(int position)
{
    return ExInt::getPresetPrefix(position);
}

QString HistoryHooks::slotLabel(ItemKind item, int slot)
{
    // Slots count from zero but labels count from one: IR slot 2 gives "IR 03". Any item other
    // than ir is labelled as a clone.
    return (item == ItemKind::ir ? u"IR "_s : u"Clone "_s) + ExInt::toPadLeft2(slot + 1);
}

QString HistoryHooks::slotName(ItemKind item, int slot)
{
    const DeviceDataProvider *data = DeviceDataProvider::current();
    if (!data)
        return {};
    if (item == ItemKind::ir) {
        // An index outside the IR list reads as an empty slot and yields an empty name.
        const UserIR ir = data->irList().value(slot, UserIR {true, QString()});
        return ir.isEmpty ? QString() : ir.irName;
    }
    const SoundClone clone = data->soundCloneList().value(slot);
    return clone.isEmpty ? QString() : clone.scName;
}

namespace {

QList<HistoryEntry> presetEntries(const QList<int> &positions, const QList<ZkByteList> &before,
                                  const QList<ZkByteList> &after, const QStringList &sources)
{
    QList<HistoryEntry> entries;
    for (qsizetype i = 0; i < positions.size(); ++i) {
        HistoryEntry entry;
        entry.item = ItemKind::preset;
        entry.position = positions.at(i);
        entry.label = HistoryHooks::presetLabel(entry.position);
        // before and after may be shorter than positions; a missing payload marks that side
        // unknown instead of shifting later entries. For example, with three positions and two
        // befores, the third entry's content before is unknown.
        entry.beforeKnown = i < before.size();
        entry.afterKnown = i < after.size();
        if (entry.beforeKnown) {
            entry.before = ByteOrder::toByteArray(before.at(i));
            entry.nameBefore = PrstFile::presetName(before.at(i));
        }
        if (entry.afterKnown) {
            entry.after = ByteOrder::toByteArray(after.at(i));
            entry.nameAfter = PrstFile::presetName(after.at(i));
        }
        // value(i) gives an empty string when there are fewer sources than positions.
        entry.sourceFile = sources.value(i);
        entries.append(entry);
    }
    return entries;
}

} // namespace

void HistoryHooks::presetsWritten(QStringView kind, const QList<int> &positions,
                                  const QList<ZkByteList> &before, const QList<ZkByteList> &after,
                                  const QStringList &sources)
{
    HistoryOperation operation = begin(kind);
    operation.entries = presetEntries(positions, before, after, sources);
    record(std::move(operation));
}

HistoryHooks::PresetBatch::PresetBatch(QStringView kind, const QList<int> &positions,
                                       const QList<ZkByteList> &before,
                                       const QList<ZkByteList> &after, const QStringList &sources,
                                       const QList<HistoryEntry> &slots)
    : _operation(HistoryHooks::begin(kind))
{
    _operation.entries = presetEntries(positions, before, after, sources);
    // Slot entries follow the preset entries, so indexes for held and finish count presets first:
    // with four positions, index 4 is the first slot.
    _operation.entries.append(slots);
}

QCoro::Task<> HistoryHooks::PresetBatch::start()
{
    // Without a connected device nothing is written, and _id stays 0.
    if (_operation.port.isEmpty())
        co_return;
    _operation.what = historyWhat(_operation.entries);
    QCoro::Task<qint64> writing = HistoryRecorder::instance().begin(_operation);
    // Until this completes, _id is 0, and held and finish would pass 0 to the recorder.
    _id = co_await writing;
}

void HistoryHooks::PresetBatch::held(const QList<int> &indexes)
{
    HistoryRecorder::instance().markDone(_id, indexes);
}

QCoro::Task<qint64> HistoryHooks::PresetBatch::finish(QList<int> indexes, QList<ZkByteList> afters)
{
    if (_operation.port.isEmpty())
        co_return 0;
    // Contents after that were not known when the batch started.
    for (int k = 0; k < indexes.size() && k < afters.size(); ++k) {
        // indexes and afters pair up by their order, and surplus items in either list are ignored.
        // Each index must lie within the entries.
        HistoryEntry &entry = _operation.entries[indexes.at(k)];
        entry.after = ByteOrder::toByteArray(afters.at(k));
        entry.afterKnown = true;
        entry.nameAfter = PrstFile::presetName(afters.at(k));
    }
    // The same indexes that received their content after are the ones passed to the recorder as
    // held.
    QCoro::Task<qint64> finishing = HistoryRecorder::instance().finish(_id, _operation, indexes);
    co_return co_await finishing;
}

void HistoryHooks::presetRenamed(int position, const QString &before, const QString &after)
{
    // While an undo holds a Silence, the undo records the rename in its own operation.
    if (Silence::active())
        return;
    HistoryOperation operation = begin(HistoryKind::presetRename);
    HistoryEntry entry;
    entry.item = ItemKind::preset;
    entry.position = position;
    entry.label = presetLabel(position);
    entry.nameBefore = before;
    entry.nameAfter = after;
    // Only the name changed, so the entry carries no payloads and neither side is marked known.
    entry.contentChanged = false;
    operation.entries.append(entry);
    record(std::move(operation));
}

void HistoryHooks::slotRenamed(ItemKind item, int slot, int fxid, const QString &before,
                               const QString &after)
{
    if (Silence::active())
        return;
    HistoryOperation operation =
        begin(item == ItemKind::ir ? HistoryKind::irRename : HistoryKind::cloneRename);
    HistoryEntry entry = slotEntry(item, slot, fxid);
    entry.nameBefore = before;
    entry.nameAfter = after;
    entry.contentChanged = false;
    operation.entries.append(entry);
    record(std::move(operation));
}

void HistoryHooks::slotsDeleted(ItemKind item, const QList<int> &slots, const QList<int> &fxids)
{
    if (Silence::active())
        return;
    HistoryOperation operation =
        begin(item == ItemKind::ir ? HistoryKind::irDelete : HistoryKind::cloneDelete);
    for (qsizetype i = 0; i < slots.size(); ++i) {
        // A missing fxid falls back to -1, the value a HistoryEntry has by default.
        HistoryEntry entry = slotEntry(item, slots.at(i), fxids.value(i, -1));
        // The name comes from the provider's current list, so it shows the slot's name only while
        // the provider still lists it.
        entry.nameBefore = slotName(item, entry.position);
        entry.afterKnown = true; // an empty slot
        operation.entries.append(entry);
    }
    record(std::move(operation));
}

void HistoryHooks::slotImported(ItemKind item, int slot, int fxid, const QString &before,
                                const QString &after, const QByteArray &content,
                                const QString &sourceFile)
{
    HistoryOperation operation =
        begin(item == ItemKind::ir ? HistoryKind::irImport : HistoryKind::cloneImport);
    operation.entries.append(slotImportEntry(item, slot, fxid, before, after, content, sourceFile));
    record(std::move(operation));
}

HistoryEntry HistoryHooks::slotImportEntry(ItemKind item, int slot, int fxid, const QString &before,
                                           const QString &after, const QByteArray &content,
                                           const QString &sourceFile)
{
    HistoryEntry entry = slotEntry(item, slot, fxid);
    entry.nameBefore = before;
    entry.nameAfter = after;
    // An empty name before means an empty slot, whose empty content is known and needs no lookup.
    // A named slot, such as one called "Room A", has its earlier content looked up in the history
    // instead.
    entry.beforeKnown = before.isEmpty(); // an empty slot held nothing
    entry.lookUpBefore = !before.isEmpty();
    entry.after = content;
    entry.afterKnown = true;
    entry.sourceFile = sourceFile;
    return entry;
}
