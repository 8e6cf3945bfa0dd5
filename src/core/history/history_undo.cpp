#include "history_undo.h"

#include "controller/global_event_bus.h"
#include "extension/ex_string.h"
#include "history/history_hooks.h"
#include "history/history_recorder.h"
#include "presets/preset_import.h"
#include "presets/preset_utils.h"
#include "provider/device_data_provider.h"
#include "readers/byte_order.h"
#include "readers/prst_file.h"
#include "resource/localizations.h"
#include "runtime/poll_wait.h"
#include "usb_tools/ZkDeviceManager.h"
#include "usb_tools/device_commands.h"
#include "usb_tools/device_events.h"

#include <QPointer>

using namespace Qt::StringLiterals;

namespace {

using ZkLocalizations::tr;

// A slot's content before the operation, not known to this program: put there
// by something else, so undo can only empty the slot.
bool contentUnknown(const HistoryEntry &entry)
{
    return entry.item != ItemKind::preset && entry.contentChanged && !entry.nameBefore.isEmpty()
        && !(entry.beforeKnown && !entry.before.isEmpty());
}

// Ticks a rename or delete waits for its send report.
constexpr int sendReportTickLimit = 10;
using ExString::presetNameBytes;
using ExString::slotNameBytes;

// The device keeps the first bytes of a long name: a name it shortened is the
// name the history recorded.
bool sameName(const QString &shown, const QString &recorded, int keptBytes)
{
    if (shown == recorded)
        return true;
    const QByteArray kept = recorded.toUtf8().left(keptBytes);
    return recorded.toUtf8().size() > keptBytes && shown.toUtf8() == kept;
}

QString quoted(const QString &name)
{
    return name.isEmpty() ? tr(u"(empty)") : u'"' + name + u'"';
}

// Sends one request through the provider and waits for its send report; false
// when the device refused it or no report came.
QCoro::Task<bool> sendAndWait(int command, std::function<void()> send)
{
    int reports = 0;
    bool refused = false;
    QObject context;
    GlobalEventBus &bus = GlobalEventBus::instance();
    const GlobalEventBus::Subscription reported = bus.on<ZkMessageSendOverEvent>(
        &context, [&reports, command](const ZkMessageSendOverEvent &e) {
            if (e.command == command)
                ++reports;
        });
    const GlobalEventBus::Subscription refusals = bus.on<ZkMessageRefusedEvent>(
        &context, [&refused, command](const ZkMessageRefusedEvent &e) {
            if (e.command == command)
                refused = true;
        });
    {
        // The undo records itself: the provider's own record stays silent.
        const HistoryHooks::Silence quiet;
        send();
    }
    std::function<bool()> answered = [&reports, &refused] {
        return reports > 0 || refused;
    };
    QCoro::Task<bool> waiting = pollUntil(&context, answered, sendReportTickLimit);
    co_await waiting;
    co_return reports > 0 && !refused;
}

// Whether the undo may go on past what the lines tell: forced, or confirmed by
// the one asked (none to ask: no).
QCoro::Task<bool> mayGoOn(bool force, HistoryUndoOptions::Question ask, QStringList lines)
{
    if (lines.isEmpty() || force)
        co_return true;
    if (!ask)
        co_return false;
    QCoro::Task<bool> asking = ask(lines);
    co_return co_await asking;
}

// How one entry of the operation is put back.
enum class Step {
    payload, // a preset's earlier content sent whole
    wholeName, // a preset rename whose earlier name the rename request cannot carry:
               // the preset sent whole with that name
    presetName,
    slotName,
    slotContent, // an IR block or clone record sent again
    emptySlot,
    leave, // a stopped operation never changed it
};

struct Planned
{
    int entry = 0;
    Step step = Step::leave;
    int fetched = -1; // where its preset is among those fetched
    ZkByteList payload; // what is sent for payload and wholeName
};

bool sentWhole(Step step)
{
    return step == Step::payload || step == Step::wholeName;
}

// The name the device shows now for the entry's item.
QString nameNow(const DeviceDataProvider &data, const HistoryEntry &entry)
{
    return entry.item == ItemKind::preset ? data.presetList().value(entry.position).name
                                          : HistoryHooks::slotName(entry.item, entry.position);
}

// ---- plan: how each entry goes back ---------------------------------------------

// One step per entry; the positions of the presets to fetch (those sent whole)
// in plan order. An entry that cannot be undone is a problem of the result.
QList<Planned> planEntries(const HistoryOperation &operation, QList<int> *positions,
                           HistoryUndoResult *result)
{
    QList<Planned> plan;
    for (int i = 0; i < operation.entries.size(); ++i) {
        const HistoryEntry &entry = operation.entries.at(i);
        Planned planned;
        planned.entry = i;
        if (entry.item == ItemKind::preset && entry.contentChanged) {
            if (const QString block = HistoryUndo::entryBlock(entry, {}); !block.isEmpty()) {
                result->problems << block;
                continue;
            }
            planned.step = Step::payload;
            planned.fetched = int(positions->size());
            *positions << entry.position;
        } else if (entry.item == ItemKind::preset) {
            const bool fits =
                ExString::keptName(entry.nameBefore, presetNameBytes) == entry.nameBefore;
            planned.step = fits ? Step::presetName : Step::wholeName;
            if (!fits) {
                planned.fetched = int(positions->size());
                *positions << entry.position;
            }
        } else if (!entry.contentChanged) {
            planned.step = Step::slotName;
        } else if (entry.nameBefore.isEmpty()) {
            planned.step = Step::emptySlot;
        } else {
            planned.step =
                entry.beforeKnown && !entry.before.isEmpty() ? Step::slotContent : Step::emptySlot;
        }
        plan << planned;
    }
    return plan;
}

// ---- check: what the device holds now, against what the operation left ----------

void checkPayload(const HistoryEntry &entry, bool stopped, const ZkByteList &nowPayload,
                  Planned &planned, HistoryUndoResult *result)
{
    planned.payload = ByteOrder::toByteList(entry.before);
    if (stopped && PresetUtils::samePreset(ByteOrder::toByteArray(nowPayload), entry.before)) {
        planned.step = Step::leave;
        result->notes
            << tr(u"%1: the stopped operation did not change it; left as it is").arg(entry.label);
    } else if (!entry.afterKnown) {
        result->changed << tr(u"%1: the device now holds %2, and what the stopped operation "
                              u"left there is not known")
                               .arg(entry.label, quoted(PrstFile::presetName(nowPayload)));
    } else if (!PresetUtils::samePreset(ByteOrder::toByteArray(nowPayload), entry.after)) {
        result->changed << tr(u"%1: the device now holds %2, not what the operation left (%3)")
                               .arg(entry.label, quoted(PrstFile::presetName(nowPayload)),
                                    quoted(entry.nameAfter));
    }
}

void checkName(const HistoryEntry &entry, bool stopped, const QString &now, Planned &planned,
               HistoryUndoResult *result)
{
    const int kept = entry.item == ItemKind::preset ? presetNameBytes : slotNameBytes;
    if (stopped && now == entry.nameBefore) {
        planned.step = Step::leave;
        result->notes
            << tr(u"%1: the stopped operation did not change it; left as it is").arg(entry.label);
        return;
    }
    if (!sameName(now, entry.nameAfter, kept))
        result->changed << tr(u"%1: the device now shows %2, not what the operation left (%3)")
                               .arg(entry.label, quoted(now), quoted(entry.nameAfter));
    if (const QString block = HistoryUndo::entryBlock(entry, now); !block.isEmpty()) {
        result->problems << block;
    } else if (planned.step == Step::emptySlot && contentUnknown(entry)) {
        result->emptied << tr(u"%1: what it held before (%2) was not put there by this "
                              u"program; undo can only empty the slot")
                               .arg(entry.label, quoted(entry.nameBefore));
    }
}

void checkEntries(const HistoryOperation &operation, const QList<ZkByteList> &current,
                  const DeviceDataProvider &data, QList<Planned> &plan, HistoryUndoResult *result)
{
    for (Planned &planned : plan) {
        const HistoryEntry &entry = operation.entries.at(planned.entry);
        const bool stopped = !operation.finished && !entry.done;
        if (planned.step == Step::payload) {
            checkPayload(entry, stopped, current.at(planned.fetched), planned, result);
            continue;
        }
        if (planned.step == Step::wholeName)
            planned.payload =
                PrstFile::withPresetName(current.at(planned.fetched), entry.nameBefore);
        checkName(entry, stopped, nameNow(data, entry), planned, result);
    }
}

// ---- confirm ---------------------------------------------------------------------

// Whether the changes since and the slots to empty may be passed over; a
// problem of the result when not.
QCoro::Task<bool> confirmUndo(HistoryUndoOptions options, HistoryUndoResult *result)
{
    QCoro::Task<bool> askingChanged =
        mayGoOn(options.force, options.confirmChanged, result->changed);
    if (!co_await askingChanged) {
        result->problems << tr(u"the device changed since the operation; nothing was changed");
        co_return false;
    }
    QCoro::Task<bool> askingEmpty = mayGoOn(options.force, options.confirmEmpty, result->emptied);
    if (!co_await askingEmpty) {
        result->problems << tr(u"emptying a slot whose earlier content is unknown needs a "
                               u"confirmation; nothing was changed");
        co_return false;
    }
    co_return true;
}

// ---- apply -----------------------------------------------------------------------

// The history entry of putting one entry back: what the device holds now
// becomes its "before", what the entry held before its "after".
HistoryEntry reversedEntry(const Planned &planned, const HistoryEntry &entry,
                           const QList<ZkByteList> &current, const DeviceDataProvider &data)
{
    HistoryEntry back = entry;
    back.id = 0;
    back.lookUpBefore = false;
    back.done = true;
    if (sentWhole(planned.step)) {
        const ZkByteList &nowPayload = current.at(planned.fetched);
        back.contentChanged = true;
        back.before = ByteOrder::toByteArray(nowPayload);
        back.nameBefore = PrstFile::presetName(nowPayload);
        back.beforeKnown = true;
        back.after = ByteOrder::toByteArray(planned.payload);
        back.nameAfter = PrstFile::presetName(planned.payload);
        back.afterKnown = true;
        back.sourceFile.clear();
        back.sourceBytes.clear();
        return back;
    }
    back.nameBefore = nameNow(data, entry);
    back.nameAfter = entry.nameBefore;
    back.before = entry.after;
    back.beforeKnown = entry.afterKnown;
    back.after = entry.before;
    back.afterKnown = entry.beforeKnown;
    if (entry.contentChanged) {
        // The file of what is put back is not known here.
        back.sourceFile.clear();
        back.sourceBytes.clear();
    }
    if (planned.step == Step::emptySlot) {
        back.nameAfter.clear();
        back.after.clear();
        back.afterKnown = true;
    }
    return back;
}

// The order in which the plan is applied: the presets sent whole first (one
// batch), then the other steps; the entries left alone not at all.
QList<int> applyOrder(const QList<Planned> &plan, int *sentWholeCount)
{
    QList<int> order; // indexes into plan
    for (int p = 0; p < plan.size(); ++p) {
        if (sentWhole(plan.at(p).step))
            order << p;
    }
    *sentWholeCount = int(order.size());
    for (int p = 0; p < plan.size(); ++p) {
        if (!sentWhole(plan.at(p).step) && plan.at(p).step != Step::leave)
            order << p;
    }
    return order;
}

// One function per step that is not a whole preset: true once the device took it.
QCoro::Task<bool> putBackPresetName(QPointer<DeviceDataProvider> data, HistoryEntry entry)
{
    const int position = entry.position;
    const QString name = entry.nameBefore;
    std::function<void()> send = [data, position, name] {
        if (data)
            data->renamePreset(position, name);
    };
    QCoro::Task<bool> waiting = sendAndWait(DeviceCommand::presetRename, send);
    co_return co_await waiting;
}

QCoro::Task<bool> emptySlot(QPointer<DeviceDataProvider> data, HistoryEntry entry)
{
    const bool isIr = entry.item == ItemKind::ir;
    const QList<int> fxids {entry.fxid};
    const QList<int> slots {entry.position};
    std::function<void()> send = [data, isIr, fxids, slots] {
        if (!data)
            return;
        if (isIr)
            data->deleteIR(fxids, slots);
        else
            data->deleteSC(fxids, slots);
    };
    const int command = isIr ? DeviceCommand::irDelete : DeviceCommand::cloneDelete;
    QCoro::Task<bool> waiting = sendAndWait(command, send);
    co_return co_await waiting;
}

QCoro::Task<bool> putBackSlotName(QPointer<DeviceDataProvider> data, HistoryEntry entry)
{
    const bool isIr = entry.item == ItemKind::ir;
    const int fxid = entry.fxid;
    const int slot = entry.position;
    const QString name = entry.nameBefore;
    std::function<void()> send = [data, isIr, fxid, slot, name] {
        if (!data)
            return;
        if (isIr)
            data->renameIR(fxid, slot, name);
        else
            data->renameSoundclone(slot, fxid, name);
    };
    const int command = isIr ? DeviceCommand::irRename : DeviceCommand::cloneRename;
    QCoro::Task<bool> waiting = sendAndWait(command, send);
    co_return co_await waiting;
}

QCoro::Task<bool> putBackSlotContent(QPointer<DeviceDataProvider> data, HistoryEntry entry)
{
    const ZkByteList content = ByteOrder::toByteList(entry.before);
    bool ok = false;
    if (entry.item == ItemKind::ir) {
        data->importIR(entry.fxid, entry.nameBefore, content);
        QCoro::Task<bool> waiting = data->waitImportIr();
        ok = co_await waiting;
        if (ok && data)
            data->setIrSlotUsed(entry.position, entry.nameBefore);
    } else {
        data->importTC(entry.fxid, entry.nameBefore, content);
        QCoro::Task<bool> waiting = data->waitImportTc();
        ok = co_await waiting;
        if (ok && data)
            data->setCloneSlotUsed(entry.position, entry.nameBefore);
    }
    co_return ok;
}

using PutBack = QCoro::Task<bool> (*)(QPointer<DeviceDataProvider>, HistoryEntry);

PutBack putBackOf(Step step)
{
    switch (step) {
    case Step::presetName:
        return putBackPresetName;
    case Step::emptySlot:
        return emptySlot;
    case Step::slotName:
        return putBackSlotName;
    default:
        return putBackSlotContent;
    }
}

} // namespace

QString HistoryUndo::entryBlock(const HistoryEntry &entry, const QString &nameNow)
{
    if (!entry.contentChanged)
        return {};
    if (entry.item == ItemKind::preset) {
        // A stopped operation's entry that was not done may have no content after.
        if (entry.beforeKnown && (entry.afterKnown || !entry.done))
            return {};
        return tr(u"%1: its content before the operation was not read; it cannot be put back")
            .arg(entry.label);
    }
    // A slot whose earlier content is unknown can be emptied, but an empty slot
    // (a deleted clone) has nothing to go back to.
    if (!contentUnknown(entry) || !nameNow.isEmpty())
        return {};
    return tr(u"%1: what it held before (%2) was not put there by this program; it cannot be "
              u"put back")
        .arg(entry.label, quoted(entry.nameBefore));
}

QStringList HistoryUndo::blocks(const HistoryOperation &operation)
{
    QStringList reasons;
    for (HistoryEntry entry : operation.entries) {
        // Loaded without contents, a known content of a named slot is there.
        if (entry.beforeKnown && entry.before.isEmpty() && !entry.nameBefore.isEmpty())
            entry.before = QByteArray(1, '\0');
        const QString block = entryBlock(entry, entry.nameAfter);
        if (!block.isEmpty())
            reasons << block;
    }
    return reasons;
}

QCoro::Task<qint64> HistoryUndo::latest()
{
    const ZkDevice *device = ZkDeviceManager::instance().getCurrentDevice();
    if (!device)
        co_return 0;
    QCoro::Task<QList<HistoryOperation>> listing =
        HistoryRecorder::instance().list(1, device->name);
    const QList<HistoryOperation> newest = co_await listing;
    co_return newest.isEmpty() ? 0 : newest.first().id;
}

QCoro::Task<HistoryUndoResult> HistoryUndo::undo(qint64 id, HistoryUndoOptions options)
{
    HistoryUndoResult result;
    QPointer<DeviceDataProvider> data = DeviceDataProvider::current();
    const ZkDevice *device = ZkDeviceManager::instance().getCurrentDevice();
    if (!data || !device) {
        result.problems << tr(u"no device is connected");
        co_return result;
    }
    const QString port = device->name;
    HistoryRecorder &history = HistoryRecorder::instance();
    QCoro::Task<std::optional<HistoryOperation>> loading = history.load(id);
    const std::optional<HistoryOperation> found = co_await loading;
    if (!found) {
        QCoro::Task<QString> checking = history.openProblem();
        const QString problem = co_await checking;
        result.problems << (problem.isEmpty() ? tr(u"the history has no operation #%1").arg(id)
                                              : problem);
        co_return result;
    }
    const HistoryOperation &operation = *found;
    result.label = u'#' + QString::number(id) + u' ' + operation.kind + u": "_s + operation.what;
    if (operation.port != port) {
        result.problems << tr(u"operation #%1 was made on \"%2\", not on the connected \"%3\"")
                               .arg(QString::number(id), operation.port, port);
        co_return result;
    }

    // Plan; the presets sent whole are fetched first.
    QList<int> positions; // of the planned payloads, in plan order
    QList<Planned> plan = planEntries(operation, &positions, &result);
    if (!result.problems.isEmpty())
        co_return result;
    QList<ZkByteList> current; // per entry of positions
    if (!positions.isEmpty()) {
        QCoro::Task<QList<ZkByteList>> fetching = PresetUtils::fetchPresets(positions);
        current = co_await fetching;
        if (current.size() != positions.size()) {
            result.problems << tr(u"the device did not send its presets; nothing was changed");
            co_return result;
        }
    }
    if (!data) {
        result.problems << tr(u"no device is connected");
        co_return result;
    }

    // Check, then confirm. Changes made since that the history could not record
    // are passed over only when the one who asked knows which operation this
    // puts back.
    checkEntries(operation, current, *data, plan, &result);
    for (const QString &line : history.unrecordedSince(port, operation.time))
        result.changed << ZkLocalizations::tr(u"not in the history of changes: %1").arg(line);
    if (!result.problems.isEmpty())
        co_return result;
    QCoro::Task<bool> confirming = confirmUndo(options, &result);
    if (!co_await confirming)
        co_return result;
    if (!data) {
        result.problems << tr(u"no device is connected");
        co_return result;
    }

    // Apply. The undo's own operation is recorded before anything is sent: one
    // entry per planned step, the presets sent whole first.
    HistoryOperation undoing = HistoryHooks::begin(HistoryKind::undo);
    undoing.undoOf = id;
    int payloadCount = 0;
    const QList<int> order = applyOrder(plan, &payloadCount);
    for (const int p : order)
        undoing.entries << reversedEntry(plan.at(p), operation.entries.at(plan.at(p).entry),
                                         current, *data);
    undoing.what = u"#"_s + QString::number(id) + u": "_s + historyWhat(undoing.entries);
    QCoro::Task<qint64> recording = history.begin(undoing);
    const qint64 undoId = co_await recording;
    QList<int> doneEntries; // indexes into undoing.entries

    if (payloadCount > 0) {
        QList<ZkByteList> payloads;
        QList<int> targets;
        for (int k = 0; k < payloadCount; ++k) {
            const Planned &planned = plan.at(order.at(k));
            payloads << planned.payload;
            targets << operation.entries.at(planned.entry).position;
        }
        QCoro::Task<bool> sending = PresetUtils::sendPresets(payloads, targets);
        const bool acknowledged = co_await sending;
        // Presets put back without their acknowledgement are recorded all the same.
        QCoro::Task<QList<int>> checking =
            PresetUtils::presetsHeld(payloads, targets, acknowledged);
        const QList<int> held = co_await checking;
        history.markDone(undoId, held);
        doneEntries << held;
        if (!acknowledged)
            result.problems << tr(u"the device did not acknowledge the presets");
    }
    for (int k = payloadCount; k < order.size(); ++k) {
        if (!data)
            break;
        const Planned &planned = plan.at(order.at(k));
        const HistoryEntry &entry = operation.entries.at(planned.entry);
        QCoro::Task<bool> puttingBack = putBackOf(planned.step)(data, entry);
        if (!co_await puttingBack) {
            result.problems
                << tr(u"%1: the device did not acknowledge the request").arg(entry.label);
            continue;
        }
        history.markDone(undoId, {k});
        doneEntries << k;
    }
    for (const int k : std::as_const(doneEntries))
        result.done << historyEntryText(undoing.entries.at(k));
    result.success = result.problems.isEmpty();
    QCoro::Task<qint64> finishing = history.finish(undoId, undoing, doneEntries);
    result.operation = co_await finishing;
    co_return result;
}
