/*
 * Keeps the app's copy of the connected device's data and turns user operations into device
 * requests. That data is the global data, the preset, clone and IR lists, the selection and what
 * each preset uses. init subscribes to the global event bus: notices feed the lists through
 * _handleNotice, acknowledgements raise counters in _handleSendOver, refusals land in _refusals,
 * and a lost connection can end a factory reset. Each import or reset zeroes its counter and
 * clears its refusal before sending. A wait coroutine then polls until the counter reaches its
 * target, the command is refused, or the tick limit passes. current() returns the most recently
 * constructed live instance.
 */
#include "device_data_provider.h"

#include "extension/ex_string.h"

#include "history/history_hooks.h"
#include "model/item_list_reader.h"
#include "model/sub_data_model.h"
#include "readers/version_number.h"
#include "runtime/debug_log.h"
#include "runtime/import_file_logger.h"
#include "runtime/poll_wait.h"
#include "ui_boundary/ui_facade.h"
#include "usb_tools/ZkDeviceManager.h"
#include "usb_tools/device_commands.h"
#include "usb_tools/device_events.h"
#include "usb_tools/device_models.h"

#include <QPointer>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

namespace Command = DeviceCommand;

// Distance from a user preset to its factory copy in the preset list when the model does not reset
// from its own copy: position 3's source is 53.
constexpr int factoryPresetOffset = 50;
constexpr int importNameSize = 16;
constexpr int importParameterCount = 8; // fPara: eight reals, all 0
// An IR import's data field is always declared this long.
constexpr int irDataSize = 2048;

// Holds the provider current() returns; a QPointer turns null when its object is destroyed.
QPointer<DeviceDataProvider> &liveData()
{
    static QPointer<DeviceDataProvider> instance;
    return instance;
}

QString hex(int command)
{
    return u"0x"_s + QString::number(command, 16);
}

// The request that fills an IR or clone slot: its module id, its new name and
// the data (the parameters are unused and sent as zeros).
ZkFieldMap slotImportFields(int fxid, const QString &name, int dataLength, const ZkByteList &data)
{
    // nId is always 0 and strNode is empty. The name fields are importNameSize long, and the data
    // field is dataLength long whatever data's own size.
    return {{u"nId"_s, ZkMapDataEle::intField(4, 0)},
            {u"fxId"_s, ZkMapDataEle::intField(4, fxid)},
            {u"strName"_s, ZkMapDataEle::stringField(importNameSize, name)},
            {u"strNode"_s, ZkMapDataEle::stringField(importNameSize, QString())},
            {u"fPara"_s,
             ZkMapDataEle::floatArray(importParameterCount * 4,
                                      QList<double>(importParameterCount, 0.0))},
            {u"data"_s, ZkMapDataEle::charArray(dataLength, data)}};
}

// The slots of a delete that the list has, with their fxids; the others are
// logged and left out (of the list and of the history).
struct SlotSelection
{
    QList<int> slots;
    QList<int> fxids;
};

// fxids pair with positions by index, and a position without an fxid gets -1. Example: positions
// {1, 9, 2}, fxids {10, 11}, slotCount 5: slot 9 is logged and dropped, giving slots {1, 2} and
// fxids {10, -1}.
SlotSelection existingSlots(const QList<int> &positions, const QList<int> &fxids,
                            qsizetype slotCount, const char *caller)
{
    SlotSelection existing;
    for (qsizetype i = 0; i < positions.size(); ++i) {
        const int position = positions.at(i);
        if (position < 0 || position >= slotCount) {
            debugErrorLog(QLatin1StringView(caller) + u": no slot "_s + QString::number(position));
            continue;
        }
        existing.slots << position;
        existing.fxids << fxids.value(i, -1);
    }
    return existing;
}

} // namespace

// Emits only on a real change, so setting 0 twice in a row signals once.
void ObservableCount::setValue(int value)
{
    if (value == _value)
        return;
    _value = value;
    Q_EMIT valueChanged(value);
}

DeviceDataProvider::DeviceDataProvider(QObject *parent)
    : QObject(parent)
    , _deviceManager(&ZkDeviceManager::instance())
{
    // Each new provider takes over current(), replacing any earlier one.
    liveData() = this;
    init();
}

DeviceDataProvider::~DeviceDataProvider()
{
    // Clears the shared pointer only while it still names this provider, so destroying an older
    // provider leaves a newer one current.
    if (liveData() == this)
        liveData() = nullptr;
}

DeviceDataProvider *DeviceDataProvider::current()
{
    return liveData();
}

// One count for the whole process, shared by every provider instance.
ObservableCount &DeviceDataProvider::_importPresetSuccessCount()
{
    static ObservableCount count;
    return count;
}

const ObservableCount &DeviceDataProvider::importPresetSuccessCount()
{
    return _importPresetSuccessCount();
}

void DeviceDataProvider::init()
{
    auto &bus = GlobalEventBus::instance();
    // Each subscription is made with this provider as its context and kept in a member; the
    // handlers call back into this provider.
    _sendOverEvents = bus.on<ZkMessageSendOverEvent>(
        this, [this](const ZkMessageSendOverEvent &event) { _handleSendOver(event); });
    _refusedEvents =
        bus.on<ZkMessageRefusedEvent>(this, [this](const ZkMessageRefusedEvent &event) {
            debugErrorLog(u"the device refused a request of command "_s
                          + QString::number(event.command, 16));
            // A refusal stays recorded per command until the next request of that command removes
            // it; the waits read it to end early with false.
            _refusals.insert(event.command);
        });
    _noticeEvents = bus.on<ZkMessageNoticeEvent>(
        this, [this](const ZkMessageNoticeEvent &event) { _handleNotice(event); });
    _stateEvents = bus.on<ZkDeviceStateChangeEvent>(
        this, [this](const ZkDeviceStateChangeEvent &event) { _handleState(event); });
}

// Returns false without a device. The callers in this file ignore the result, so an operation
// still updates the local lists when nothing is sent.
bool DeviceDataProvider::_send(int command, const ZkFieldMap &fields, int operation)
{
    ZkDevice *device = _deviceManager->getCurrentDevice();
    if (!device) {
        debugInfoLog(u"no device: request "_s + hex(command) + u" not sent"_s);
        return false;
    }
    device->sendMIDIMessage(command, fields, operation);
    return true;
}

bool DeviceDataProvider::_request(int command)
{
    ZkDevice *device = _deviceManager->getCurrentDevice();
    if (!device) {
        debugInfoLog(u"no device: request "_s + hex(command) + u" not sent"_s);
        return false;
    }
    device->requestMessage(command);
    return true;
}

void DeviceDataProvider::requestGlobalData()
{
    // The answer arrives as a globalData notice, which _handleNotice handles.
    _send(Command::globalData, {}, ZkMIDIMessage::operationRead);
}

// The global model, the export payloads, the counters and the refusals are left as they are.
void DeviceDataProvider::clearData()
{
    _selectSet.clear();
    _presetList.clear();
    _presetUses.clear();
    _soundCloneList.clear();
    _irList.clear();
    _allChecked = false;
    _fileManageOffered = false;
}

// ---- receive dispatch -----------------------------------------------------

void DeviceDataProvider::_handleNotice(const ZkMessageNoticeEvent &event)
{
    // Copied because the list updaters take a non-const reference.
    ZkByteList data = event.data;
    switch (event.command) {
    case Command::globalData:
        _globalModel.updateGlobalData(data);
        // File management is decided again on every global data notice, since the firmware version
        // arrives with it.
        _applyFileManageRule();
        break;
    case Command::dataChanged:
        if (!_handleDataChanged(data))
            return; // a kind-1 notice changes nothing
        break;
    case Command::irList:
        updateIrList(data);
        break;
    case Command::cloneList:
        updateSoundCloneList(data);
        break;
    case Command::factoryResetState:
        _handleFactoryResetState(data);
        break;
    case Command::presetList:
        updatePreset(data);
        break;
    case Command::presetNameNotice:
        _handlePresetNameNotice(data);
        break;
    case Command::presetTransfer:
        updateExportData(data);
        break;
    default:
        break;
    }
    // Every command, including unknown ones, ends in changed(); only a kind-1 data-changed notice
    // returns before it.
    Q_EMIT changed();
}

void DeviceDataProvider::_handleSendOver(const ZkMessageSendOverEvent &event)
{
    // The preset import count is the shared static one, incremented and then read; the other
    // counters are members. Commands other than these four return without emitting acknowledged.
    int count = 0;
    switch (event.command) {
    case Command::presetTransfer:
        _importPresetSuccessCount().increment();
        count = _importPresetSuccessCount().value();
        break;
    case Command::irImport:
        count = ++_irImportSuccessCount;
        break;
    case Command::cloneImport:
        ImportFileLogger::info(u"DeviceDataProvider.importTC.ack"_s,
                               u"received tcImportExport ack, status="_s
                                   + QString::number(event.status));
        count = ++_tcImportSuccessCount;
        break;
    case Command::presetReset:
        count = ++_resetSuccessCount;
        debugInfoLog(u"reset: total"_s + QString::number(_selectSet.size()) + u" resetSuccess:"_s
                     + QString::number(_resetSuccessCount));
        break;
    default:
        return;
    }
    Q_EMIT acknowledged(event.command, count);
}

void DeviceDataProvider::_handleState(const ZkDeviceStateChangeEvent &event)
{
    if (event.status != ConnectionStatus::notConnected || !_factoryResetting)
        return;
    // The device that was resetting is gone (unplugged, or restarting): its
    // closing notice will never come, so the reset ends here.
    debugInfoLog(u"device gone during a factory reset: reset ended"_s);
    _resetOverlay.close();
    _setFactoryResetting(false);
    clearSelectList();
    Q_EMIT changed();
}

void DeviceDataProvider::_applyFileManageRule()
{
    const QString version = _globalModel.firmWareVersion;
    // Each call starts from not offered, so later global data with an unknown or too old version
    // withdraws the offer. Only enableFileManage sets the flag and fires the event.
    _fileManageOffered = false;
    auto enableFileManage = [this] {
        _fileManageOffered = true;
        GlobalEventBus::instance().fire(QString::fromUtf16(enableFileManageEvent));
    };
    if (version.isEmpty()) {
        debugErrorLog(u"no firmware version known: file management not offered"_s);
        return;
    }
    if (!_globalModel.firmWareisRelease()) {
        enableFileManage(); // test firmware offers everything
        return;
    }
    const DeviceModel *model = _deviceManager->currentModel();
    if (!model) {
        debugErrorLog(u"device gone before its global data was handled"_s);
        return;
    }
    QString error;
    const auto number = VersionNumber::fromString(version, &error);
    if (!number) {
        debugErrorLog(u"file management not offered: "_s + error);
        return;
    }
    // Offered when the parsed firmware number is equal to or above the model row's
    // fileManageFirmware.
    if (number->toInt() >= model->fileManageFirmware)
        enableFileManage();
}

bool DeviceDataProvider::_handleDataChanged(const ZkByteList &data)
{
    if (_factoryResetting)
        return true; // the reset's end reads every list anyway
    // A notice too short to hold its kind counts as an unknown kind.
    const qint64 kind = data.size() >= 4 ? ZkMIDIMessage::coverCharListToInt(data, 4) : -1;
    // Kind 1 returns false, so _handleNotice skips changed(). Every other kind, including an
    // unknown one, reloads a list.
    if (kind == 1)
        return false;
    // A kind that is neither clones nor IRs, including -1 from a short notice, reloads the preset
    // list.
    int command = Command::presetList;
    if (kind == ZK_LIST_KIND_CLONES)
        command = Command::cloneList;
    else if (kind == ZK_LIST_KIND_IRS)
        command = Command::irList;
    // The selection is dropped each time a list is reloaded.
    clearSelectList();
    _request(command);
    return true;
}

void DeviceDataProvider::_handleFactoryResetState(ZkByteList data)
{
    // The first four bytes hold the state; an empty head is treated as an answer that was cut
    // short.
    const ZkByteList head = ZkMIDIMessage::readDataWithLength(data, 4);
    if (head.isEmpty()) {
        debugErrorLog(u"deviceResetFactory: answer cut short, ignored"_s);
        return;
    }
    const qint64 value = ZkMIDIMessage::coverCharListToInt(head, 4);
    debugInfoLog(u"deviceResetFactory: "_s + QString::number(value));
    // A 1 outside a reset starts one and shows the overlay. Any value while resetting, a repeated
    // 1 included, ends the reset: the overlay closes and all three lists are requested again. A
    // value other than 1 outside a reset is only logged.
    if (value == 1 && !_factoryResetting) {
        _setFactoryResetting(true);
        _resetOverlay = DialogHelper::showCustomDialog();
    } else if (_factoryResetting) {
        _resetOverlay.close();
        _setFactoryResetting(false);
        clearSelectList();
        _request(Command::presetList);
        _request(Command::cloneList);
        _request(Command::irList);
    }
}

void DeviceDataProvider::_setFactoryResetting(bool resetting)
{
    // Setting the same state again does nothing and emits nothing.
    if (_factoryResetting == resetting)
        return;
    _factoryResetting = resetting;
    if (resetting)
        _presetUses.clear(); // every preset goes back to its factory content
    Q_EMIT factoryResettingChanged(resetting);
}

void DeviceDataProvider::_handlePresetNameNotice(ZkByteList data)
{
    const ZkByteList head = ZkMIDIMessage::readDataWithLength(data, 4);
    if (head.isEmpty()) {
        debugErrorLog(u"preset name notice cut short, ignored"_s);
        return;
    }
    const qint64 position = ZkMIDIMessage::coverCharListToInt(head, 4);
    // A position outside the current list is logged and dropped; this also covers a notice that
    // arrives before any list.
    if (position < 0 || position >= _presetList.size()) {
        debugErrorLog(u"preset name notice for position "_s + QString::number(position)
                      + u" outside the list, ignored"_s);
        return;
    }
    _presetList[position].name = ZkMIDIMessage::getDataString(data);
}

// ---- lists and selection --------------------------------------------------

void DeviceDataProvider::updatePreset(ZkByteList &payload)
{
    // Each list notice replaces its whole list rather than merging with the previous one.
    _presetList = ItemListReader::readPresetList(payload);
}

void DeviceDataProvider::updateSoundCloneList(ZkByteList &payload)
{
    _soundCloneList = ItemListReader::readCloneList(payload);
}

void DeviceDataProvider::updateIrList(ZkByteList &payload)
{
    _irList = ItemListReader::readIrList(payload);
}

void DeviceDataProvider::updateExportData(const ZkByteList &payload)
{
    if (debugLogEnabled()) // a hundred payloads' texts are not free
        debugSuccessLog(byteListText(payload));
    // Payloads build up until the next requestExportPreset clears them; waitExportPreset compares
    // this size with its target.
    _exportDataList.append(payload);
    debugSuccessLog(QString::number(_exportDataList.size()));
}

void DeviceDataProvider::clearSelectList()
{
    _selectSet.clear();
}

void DeviceDataProvider::_select(int position)
{
    // Keeps the selection free of duplicates, in the order positions were first selected.
    if (!_selectSet.contains(position))
        _selectSet.append(position);
}

void DeviceDataProvider::setPresetName(int position, const QString &name)
{
    if (position < 0 || position >= _presetList.size()) {
        debugErrorLog(u"setPresetName: no preset at "_s + QString::number(position));
        return;
    }
    _presetList[position].name = name;
    Q_EMIT changed();
}

void DeviceDataProvider::setIrSlotUsed(int slot, const QString &name)
{
    if (slot < 0 || slot >= _irList.size()) {
        debugErrorLog(u"setIrSlotUsed: no IR slot "_s + QString::number(slot));
        return;
    }
    _irList[slot].irName = name;
    _irList[slot].isEmpty = false;
    Q_EMIT changed();
}

void DeviceDataProvider::setIrSlot(int slot, const UserIR &entry)
{
    if (slot < 0 || slot >= _irList.size()) {
        debugErrorLog(u"setIrSlot: no IR slot "_s + QString::number(slot));
        return;
    }
    _irList[slot] = entry;
    Q_EMIT changed();
}

void DeviceDataProvider::setCloneSlotUsed(int slot, const QString &name)
{
    if (slot < 0 || slot >= _soundCloneList.size()) {
        debugErrorLog(u"setCloneSlotUsed: no clone slot "_s + QString::number(slot));
        return;
    }
    _soundCloneList[slot].scName = name;
    _soundCloneList[slot].isEmpty = false;
    Q_EMIT changed();
}

// A shift range is clamped to the list: position 5 with anchor 12 in a list of 10 rows covers
// 5..9. Without a range, checking a clone or IR replaces the whole selection, while unchecking
// removes only that position.
void DeviceDataProvider::onCheck(FileManageEnum kind, bool value, int position, bool shiftHeld,
                                 int anchor)
{
    if (kind == FileManageEnum::presetManage && shiftHeld && anchor != -1) {
        // Only rows that exist can be part of a range.
        const int from = std::max(std::min(position, anchor), 0);
        const int to = std::min(std::max(position, anchor), int(_presetList.size()) - 1);
        for (int p = from; p <= to; ++p) {
            if (value)
                _select(p);
            else
                _selectSet.removeAll(p);
        }
    } else if (!value) {
        _selectSet.removeAll(position);
    } else {
        if (kind != FileManageEnum::presetManage)
            _selectSet.clear(); // one clone or IR at a time
        _select(position);
    }
    Q_EMIT changed();
}

void DeviceDataProvider::allCheck()
{
    // One press selects all unless all are selected already: a toggle kept on
    // its own would clear first after a selection cleared elsewhere.
    const bool everySelected =
        std::all_of(_presetList.cbegin(), _presetList.cend(), [this](const PresetListItem &item) {
            // Items whose index names no row are ignored, so they cannot stop the list counting as
            // all selected. An empty list counts as all selected, so a press on it only clears.
            return item.index < 0 || item.index >= _presetList.size()
                || _selectSet.contains(item.index);
        });
    _allChecked = !everySelected;
    if (_allChecked) {
        for (const auto &item : std::as_const(_presetList)) {
            // A number that names no row would point the selection's users past the list.
            if (item.index < 0 || item.index >= _presetList.size()) {
                debugErrorLog(u"select all: preset number "_s + QString::number(item.index)
                              + u" names no row, skipped"_s);
                continue;
            }
            _select(item.index);
        }
    } else {
        _selectSet.clear();
    }
    Q_EMIT changed();
}

// Keeps the shown positions that name rows, once each. If the selection is exactly those rows in
// any order, the press clears it; otherwise it becomes those rows in shown order. Example: shown
// {4, 2, 4, 30} in a list of 10 gives rows {4, 2}; a selection {2, 4} is cleared, a selection {2}
// becomes {4, 2}.
void DeviceDataProvider::allCheckAmong(const QList<int> &shown)
{
    QList<int> rows;
    for (const int position : shown) {
        if (position >= 0 && position < _presetList.size() && !rows.contains(position))
            rows.append(position);
    }
    const bool exactlyThose = _selectSet.size() == rows.size()
        && std::all_of(rows.cbegin(), rows.cend(),
                       [this](int position) { return _selectSet.contains(position); });
    _selectSet.clear();
    if (!exactlyThose)
        _selectSet = rows;
    _allChecked = false;
    Q_EMIT changed();
}

// ---- single-item operations -----------------------------------------------

void DeviceDataProvider::renameIR(int fxid, int position, const QString &given)
{
    // The list and the history hold the name the device keeps.
    const QString name = ExString::keptName(given, ExString::slotNameBytes);
    // The history gets the slot's old name before the list takes the new one. A position outside
    // the list skips both, but the rename is still sent.
    if (position >= 0 && position < _irList.size()) {
        HistoryHooks::slotRenamed(ItemKind::ir, position, fxid,
                                  HistoryHooks::slotName(ItemKind::ir, position), name);
        _irList[position].irName = name;
    } else
        debugErrorLog(u"renameIR: no IR slot "_s + QString::number(position));
    _send(Command::irRename,
          {{u"fxid"_s, ZkMapDataEle::intField(4, fxid)},
           {u"name"_s, ZkMapDataEle::stringField(16, name)}},
          ZkMIDIMessage::operationWrite);
    Q_EMIT changed();
}

// Takes position before fxid, the reverse of renameIR's order.
void DeviceDataProvider::renameSoundclone(int position, int fxid, const QString &given)
{
    const QString name = ExString::keptName(given, ExString::slotNameBytes);
    if (position >= 0 && position < _soundCloneList.size()) {
        HistoryHooks::slotRenamed(ItemKind::clone, position, fxid,
                                  HistoryHooks::slotName(ItemKind::clone, position), name);
        _soundCloneList[position].scName = name;
    } else
        debugErrorLog(u"renameSoundclone: no clone slot "_s + QString::number(position));
    _send(Command::cloneRename,
          {{u"fxid"_s, ZkMapDataEle::intField(4, fxid)},
           {u"name"_s, ZkMapDataEle::stringField(16, name)}},
          ZkMIDIMessage::operationWrite);
    Q_EMIT changed();
}

void DeviceDataProvider::renamePreset(int position, const QString &given)
{
    // The device keeps ten bytes of a preset name: the list and the history hold those.
    const QString name = ExString::keptName(given, ExString::presetNameBytes);
    debugInfoLog(QString::number(position) + u' ' + name);
    if (position >= 0 && position < _presetList.size()) {
        HistoryHooks::presetRenamed(position, _presetList[position].name, name);
        _presetList[position].name = name;
    } else
        debugErrorLog(u"renamePreset: no preset at "_s + QString::number(position));
    // Addressed by position, while the IR and clone renames are addressed by fxid.
    _send(Command::presetRename,
          {{u"data"_s, ZkMapDataEle::intField(4, position)},
           {u"name"_s, ZkMapDataEle::stringField(10, name)}},
          ZkMIDIMessage::operationWrite);
    Q_EMIT changed();
}

void DeviceDataProvider::deleteIR(const QList<int> &fxids, const QList<int> &positions)
{
    // Only slots in the list are emptied locally and recorded in history. The request still
    // carries every fxid given, including those of dropped positions.
    const SlotSelection existing = existingSlots(positions, fxids, _irList.size(), "deleteIR");
    HistoryHooks::slotsDeleted(ItemKind::ir, existing.slots, existing.fxids);
    for (const int position : existing.slots) {
        // An emptied IR slot takes the reader's default name for its position, while an emptied
        // clone slot is named "Empty".
        _irList[position].irName = ItemListReader::defaultIrName(position);
        _irList[position].isEmpty = true;
    }
    _send(Command::irDelete,
          {{u"fxidList"_s, ZkMapDataEle::intArray(int(fxids.size()) * 4, fxids)}},
          ZkMIDIMessage::operationWrite);
    Q_EMIT changed();
}

void DeviceDataProvider::deleteSC(const QList<int> &fxids, const QList<int> &positions)
{
    const SlotSelection existing =
        existingSlots(positions, fxids, _soundCloneList.size(), "deleteSC");
    HistoryHooks::slotsDeleted(ItemKind::clone, existing.slots, existing.fxids);
    for (const int position : existing.slots) {
        _soundCloneList[position].scName = u"Empty"_s;
        _soundCloneList[position].isEmpty = true;
    }
    _send(Command::cloneDelete,
          {{u"fxidList"_s, ZkMapDataEle::intArray(int(fxids.size()) * 4, fxids)}},
          ZkMIDIMessage::operationWrite);
    Q_EMIT changed();
}

std::optional<PresetUse> DeviceDataProvider::presetUse(int position) const
{
    // nullopt means nothing is known about that preset yet, not that it uses nothing.
    const auto found = _presetUses.constFind(position);
    if (found == _presetUses.cend())
        return std::nullopt;
    return *found;
}

// Pairs positions and uses by index up to the shorter list. changed() is emitted only when some
// entry is new or different, so noting known uses again is silent.
void DeviceDataProvider::notePresetUses(const QList<int> &positions, const QList<PresetUse> &uses)
{
    bool learnt = false;
    for (qsizetype i = 0; i < positions.size() && i < uses.size(); ++i) {
        const auto found = _presetUses.constFind(positions.at(i));
        if (found != _presetUses.cend() && *found == uses.at(i))
            continue;
        _presetUses.insert(positions.at(i), uses.at(i));
        learnt = true;
    }
    if (learnt)
        Q_EMIT changed();
}

// Without resetFromOwnCopy or without a model: position 2 in a 60-preset list has source 52, while
// position 12 has source 62, past the list, so nullopt. With resetFromOwnCopy the source is the
// position itself.
std::optional<int> DeviceDataProvider::factorySource(int position) const
{
    const DeviceModel *model = _deviceManager->currentModel();
    const bool ownCopy = model && model->resetFromOwnCopy;
    const int source = ownCopy ? position : position + factoryPresetOffset;
    if (position < 0 || position >= _presetList.size() || source >= _presetList.size())
        return std::nullopt;
    return source;
}

void DeviceDataProvider::singlePresetReset(int position)
{
    const DeviceModel *model = _deviceManager->currentModel();
    // The factory content is unknown until it is read.
    _presetUses.remove(position);
    // The shown name is taken from the factory source right away, before the device answers.
    if (const std::optional<int> source = factorySource(position))
        _presetList[position].name = _presetList[*source].name;
    else
        debugErrorLog(u"reset: no factory preset for position "_s + QString::number(position)
                      + u", name kept"_s);

    // Requests of one reset go back to back, so no acknowledgement is counted
    // before the last request zeroes the count.
    _resetSuccessCount = 0;
    // A refusal left from an earlier reset would otherwise end waitPresetReset at once.
    _refusals.remove(Command::presetReset);
    const ZkFieldMap fields {{u"fxid"_s, ZkMapDataEle::intField(4, position)}};
    _send(Command::presetReset, fields, ZkMIDIMessage::operationWrite);
    // Some models get a second request with the same fields; _handleSendOver counts
    // acknowledgements of presetReset only.
    if (model && model->resetNeedsSecondRequest)
        _send(Command::presetResetKro9, fields, ZkMIDIMessage::operationWrite);
    Q_EMIT changed();
}

// ---- transfers and waits --------------------------------------------------

void DeviceDataProvider::requestExportPreset(int position)
{
    // Clearing on every request means a batch must send all its requests before any answer
    // arrives, or earlier payloads are lost; fetchPresets keeps that order.
    _exportDataList.clear();
    _send(Command::presetTransfer, {{u"data"_s, ZkMapDataEle::intField(4, position)}},
          ZkMIDIMessage::operationRead);
}

void DeviceDataProvider::importPreset(const ZkByteList &payload)
{
    // Zeroing the shared count before sending makes the wait count this transfer's
    // acknowledgements.
    _importPresetSuccessCount().setValue(0);
    _refusals.remove(Command::presetTransfer);
    _send(Command::presetTransfer,
          {{u"data"_s, ZkMapDataEle::int8Array(int(payload.size()), payload)}},
          ZkMIDIMessage::operationWrite);
}

// Completes only when exactly count payloads are held; on timeout the caller gets an empty list.
QCoro::Task<QList<ZkByteList>> DeviceDataProvider::waitExportPreset(int count)
{
    const auto allArrived = [this, count] {
        return _exportDataList.size() == count;
    };
    const bool complete = co_await pollUntil(this, allArrived, exportPresetTickLimit);
    co_return complete ? _exportDataList : QList<ZkByteList>();
}

// Ends when the shared count equals count or on a refusal; true only when it ended in time without
// a refusal.
QCoro::Task<bool> DeviceDataProvider::waitImportPreset(int count)
{
    const auto answered = [this, count] {
        return _importPresetSuccessCount().value() == count || _refused(Command::presetTransfer);
    };
    const bool ended = co_await pollUntil(this, answered, importPresetTickLimit);
    co_return ended && !_refused(Command::presetTransfer);
}

// Ends once acknowledged resets reach count, or on a refusal; logProgress logs the totals each
// time pollUntil calls it, ignoring the tick.
QCoro::Task<bool> DeviceDataProvider::waitPresetReset(int count)
{
    const auto answered = [this, count] {
        return _resetSuccessCount >= count || _refused(Command::presetReset);
    };
    const auto logProgress = [this, count](int) {
        debugInfoLog(u"total:"_s + QString::number(count) + u" currentsuccess:"_s
                     + QString::number(_resetSuccessCount));
    };
    const bool ended = co_await pollUntil(this, answered, presetResetTickLimit, logProgress);
    co_return ended && !_refused(Command::presetReset);
}

void DeviceDataProvider::importIR(int fxid, const QString &name, const ZkByteList &irData)
{
    _irImportSuccessCount = 0;
    _refusals.remove(Command::irImport);
    debugSuccessLog(u"fxId: "_s + QString::number(fxid) + u"  fileName: "_s + name + u"  data: "_s
                    + byteListText(irData));
    // IR data longer than irDataSize is cut; the field stays irDataSize long whatever the block's
    // size.
    const ZkByteList block = irData.first(std::min<qsizetype>(irData.size(), irDataSize));
    _send(Command::irImport, slotImportFields(fxid, name, irDataSize, block),
          ZkMIDIMessage::operationWrite);
}

// Unlike importIR, a missing device is checked here so the import log records it, after the
// counter and refusal are already reset; the data field takes the record's own length.
void DeviceDataProvider::importTC(int fxid, const QString &toneName, const ZkByteList &record)
{
    _tcImportSuccessCount = 0;
    _refusals.remove(Command::cloneImport);
    const QString tag = u"DeviceDataProvider.importTC"_s;
    const QString what = u"fxid="_s + QString::number(fxid) + u", filename="_s + toneName
        + u", dataLength="_s + QString::number(record.size());
    const ZkDevice *device = _deviceManager->getCurrentDevice();
    if (!device) {
        ImportFileLogger::error(tag, u"current device is null, "_s + what);
        return;
    }
    ImportFileLogger::info(tag, u"send tc import, device="_s + device->name + u", "_s + what);
    _send(Command::cloneImport, slotImportFields(fxid, toneName, int(record.size()), record),
          ZkMIDIMessage::operationWrite);
}

QCoro::Task<bool> DeviceDataProvider::waitImportIr()
{
    // Any acknowledgement ends the wait, since importIR sends a single request.
    const auto answered = [this] {
        return _irImportSuccessCount > 0 || _refused(Command::irImport);
    };
    const bool ended = co_await pollUntil(this, answered, importIrTickLimit);
    const bool done = ended && !_refused(Command::irImport);
    if (done)
        Q_EMIT changed();
    co_return done;
}

QCoro::Task<bool> DeviceDataProvider::waitImportTc()
{
    const QString tag = u"DeviceDataProvider.waitImportTc"_s;
    ImportFileLogger::info(tag, u"start wait, targetLength=1"_s);
    int seconds = 0;
    const std::function<bool()> received = [this] {
        return _tcImportSuccessCount > 0 || _refused(Command::cloneImport);
    };
    // Stores the last tick pollUntil reports so the log can give how long the wait ran; seconds
    // lives in this coroutine's frame across the await.
    const std::function<void(int)> countTicks = [&seconds](int tick) {
        seconds = tick;
    };
    QCoro::Task<bool> waiting = pollUntil(this, received, importTcTickLimit, countTicks);
    const bool ended = co_await waiting;
    const bool done = ended && !_refused(Command::cloneImport);
    // Without success the count is 0 (or the provider is gone): this is not read then.
    const QString facts = u"targetLength=1, successCount="_s
        + QString::number(done ? _tcImportSuccessCount : 0) + u", seconds="_s
        + QString::number(seconds);
    if (done) {
        ImportFileLogger::info(tag, u"success, "_s + facts);
        Q_EMIT changed();
    } else {
        ImportFileLogger::warning(tag, u"timeout, "_s + facts);
    }
    co_return done;
}
