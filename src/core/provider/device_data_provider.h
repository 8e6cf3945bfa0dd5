#pragma once

#include "controller/global_event_bus.h"
#include "model/global_model.h"
#include "model/ir_model.h"
#include "model/preset_model.h"
#include "model/sound_clone_model.h"
#include "provider/file_manage_enum.h"
#include "ui_boundary/ui_facade.h"
#include "usb_tools/ZkMIDIMessage.h"
#include "usb_tools/device_commands.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <optional>

#include <qcoro/qcorotask.h>

class ZkDeviceManager;
struct ZkDeviceStateChangeEvent;
struct ZkMessageNoticeEvent;
struct ZkMessageSendOverEvent;
struct ZkMessageRefusedEvent;

// An integer whose observers hear of every change of its value. Only
// DeviceDataProvider sets it.
class ObservableCount final : public QObject
{
    Q_OBJECT
public:
    int value() const { return _value; }

Q_SIGNALS:
    void valueChanged(int value);

private:
    friend class DeviceDataProvider;
    void setValue(int value);
    void increment() { setValue(_value + 1); }

    int _value = 0;
};

// What the program knows about the connected device's contents: global data,
// the three stored-item lists with the user's selection, the preset payloads of
// an export, and the counters through which transfers learn that the device
// acknowledged them. It is also the receiving end of the device link: every
// response and acknowledgement on the bus is dispatched here by its command.
//
// Its state is read through the getters and changes only through its own
// operations, which announce what they change. Every acknowledgement counter is
// set to 0 by the request that starts its wait (requests of one batch go back
// to back, without waiting in between, so no acknowledgement of the batch is
// lost). Requests go to the current device; with none they are not sent and
// the waits run to their limit.
class DeviceDataProvider final : public QObject
{
    Q_OBJECT
public:
    explicit DeviceDataProvider(QObject *parent = nullptr);
    ~DeviceDataProvider() override;

    // The live instance (the frame, or the command-line front end, creates one);
    // null when there is none. Used by workflows that are not handed one.
    static DeviceDataProvider *current();

    // ---- state ---------------------------------------------------------------
    const GlobalModel &globalModel() const { return _globalModel; }
    const QList<int> &selectSet() const { return _selectSet; } // insertion order, no duplicates
    const QList<PresetListItem> &presetList() const { return _presetList; }
    const QList<SoundClone> &soundCloneList() const { return _soundCloneList; }
    const QList<UserIR> &irList() const { return _irList; }
    bool allChecked() const { return _allChecked; }
    // True from the device's first factory-reset notice until the reset ends
    // (its next notice, or the device going away).
    bool factoryResetting() const { return _factoryResetting; }
    // Whether the connected device's firmware offers file management (its
    // global data said so); false until then and after a disconnection.
    bool fileManageOffered() const { return _fileManageOffered; }
    // What the preset at position is known to use; none until its payload has
    // passed through the program on this connection (an export, the details, a
    // backup, an import, a restore).
    std::optional<PresetUse> presetUse(int position) const;
    // Commands the library is told not to filter.
    const QList<int> &noFilterArray() const { return _noFilterArray; }
    // Preset payloads received since the last export request, in arrival order.
    const QList<ZkByteList> &exportDataList() const { return _exportDataList; }
    int resetSuccessCount() const { return _resetSuccessCount; }
    int irImportSuccessCount() const { return _irImportSuccessCount; }
    int tcImportSuccessCount() const { return _tcImportSuccessCount; }
    // Acknowledged preset imports, one count for the whole program.
    static const ObservableCount &importPresetSuccessCount();

    void init();
    void requestGlobalData();
    // Empties the lists and the selection; announces nothing.
    void clearData();

    // ---- preset export and import ----------------------------------------------
    // Empties exportDataList, then asks for one preset's payload.
    void requestExportPreset(int position);
    QCoro::Task<QList<ZkByteList>> waitExportPreset(int count);
    // Sets importPresetSuccessCount to 0, then sends one payload.
    void importPreset(const ZkByteList &payload);
    QCoro::Task<bool> waitImportPreset(int count);

    // ---- lists and selection -------------------------------------------------
    void clearSelectList();
    void onCheck(FileManageEnum kind, bool value, int position, bool shiftHeld, int anchor);
    // Selects every preset, or clears the selection when every one is selected.
    void allCheck();
    // Select all among the presets a search shows: the selection becomes those
    // (rows it hides leave it), or empty when it is exactly those already.
    void allCheckAmong(const QList<int> &shown);
    void updatePreset(ZkByteList &payload);
    void updateSoundCloneList(ZkByteList &payload);
    void updateIrList(ZkByteList &payload);
    void updateExportData(const ZkByteList &payload);

    // Local changes of a transfer, each announced: a preset's new name after
    // an import, an IR or clone slot that now holds the imported item.
    void setPresetName(int position, const QString &name);
    void setIrSlotUsed(int slot, const QString &name);
    // An IR slot back to an entry it showed before (a failed import).
    void setIrSlot(int slot, const UserIR &entry);
    void setCloneSlotUsed(int slot, const QString &name);
    // What the presets at the positions use, learnt from their payloads; one
    // announcement when anything changed.
    void notePresetUses(const QList<int> &positions, const QList<PresetUse> &uses);

    // ---- single-item operations: the local entry changes at once, then the request goes out
    // Mind the argument order: renameIR(fxid, slot, ...) but renameSoundclone(slot, fxid, ...).
    void renameIR(int fxid, int position, const QString &name);
    void renameSoundclone(int position, int fxid, const QString &name);
    void renamePreset(int position, const QString &name);
    void deleteIR(const QList<int> &fxids, const QList<int> &positions);
    void deleteSC(const QList<int> &fxids, const QList<int> &positions);
    // Sets resetSuccessCount to 0, then asks for one preset's factory content.
    void singlePresetReset(int position);
    // Where a reset of the preset at position takes its name from: the factory
    // preset fifty positions up, or the preset itself on models with a factory
    // copy inside; none for a factory preset or a position outside the list.
    std::optional<int> factorySource(int position) const;
    QCoro::Task<bool> waitPresetReset(int count);

    // ---- IR and tone-capture imports ---------------------------------------------
    // Each sets its acknowledgement count to 0, then sends the slot's new
    // content: irData is the 2048-byte sample block, record the tone-capture record.
    void importIR(int fxid, const QString &name, const ZkByteList &irData);
    void importTC(int fxid, const QString &toneName, const ZkByteList &record);
    QCoro::Task<bool> waitImportIr();
    QCoro::Task<bool> waitImportTc();

    // Tick limits of the waits (failure at the tick after).
    static constexpr int exportPresetTickLimit = 60;
    static constexpr int importPresetTickLimit = 150;
    static constexpr int presetResetTickLimit = 90;
    static constexpr int importIrTickLimit = 90;
    static constexpr int importTcTickLimit = 90;

Q_SIGNALS:
    // Anything a screen shows has changed.
    void changed();
    void factoryResettingChanged(bool resetting);
    // The device acknowledged a request: command (0x4f, 0x21, 0x25 or 0x1f) and
    // the acknowledgement count of that kind now.
    void acknowledged(int command, int count);

private:
    static ObservableCount &_importPresetSuccessCount();
    bool _send(int command, const ZkFieldMap &fields, int operation);
    bool _request(int command);
    void _handleNotice(const ZkMessageNoticeEvent &event);
    void _handleSendOver(const ZkMessageSendOverEvent &event);
    bool _refused(int command) const { return _refusals.contains(command); }
    void _handleState(const ZkDeviceStateChangeEvent &event);
    void _applyFileManageRule();
    bool _handleDataChanged(const ZkByteList &data);
    void _handleFactoryResetState(ZkByteList data);
    void _handlePresetNameNotice(ZkByteList data);
    void _setFactoryResetting(bool resetting);
    void _select(int position);

    ZkDeviceManager *_deviceManager;
    GlobalModel _globalModel;
    QList<int> _selectSet;
    // Kept across list reads: a rename or a re-read leaves what a preset uses as
    // it was; a reset, a factory reset and a new connection forget it.
    QHash<int, PresetUse> _presetUses;
    QList<PresetListItem> _presetList;
    QList<SoundClone> _soundCloneList;
    QList<UserIR> _irList;
    bool _allChecked = false;
    bool _factoryResetting = false;
    bool _fileManageOffered = false;
    // Open while the device resets; closing it never touches a dialog above it.
    BusyOverlay _resetOverlay;
    const QList<int> _noFilterArray {DeviceCommand::presetTransfer, DeviceCommand::presetReset};
    int _resetSuccessCount = 0;
    QList<ZkByteList> _exportDataList;
    int _tcImportSuccessCount = 0;
    int _irImportSuccessCount = 0;
    // Commands the device refused since the request that started their wait: the
    // wait ends at once, as a failure.
    QSet<int> _refusals;

    GlobalEventBus::Subscription _noticeEvents;
    GlobalEventBus::Subscription _sendOverEvents;
    GlobalEventBus::Subscription _refusedEvents;
    GlobalEventBus::Subscription _stateEvents;
};
