#pragma once

#include "controller/global_event_bus.h"
#include "model/file_manage_enum.h"
#include "model/global_model.h"
#include "model/ir_model.h"
#include "model/preset_model.h"
#include "model/sound_clone_model.h"
#include "usb_tools/ZkMIDIMessage.h"

#include <QList>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

class ZkDeviceManager;
struct ZkMessageNoticeEvent;
struct ZkMessageSendOverEvent;

// An integer whose observers hear of every change of its value.
class ObservableCount final : public QObject
{
    Q_OBJECT
public:
    int value() const { return _value; }
    void setValue(int value);
    void increment() { setValue(_value + 1); }

Q_SIGNALS:
    void valueChanged(int value);

private:
    int _value = 0;
};

// What the program knows about the connected device's contents: global data,
// the three stored-item lists with the user's selection, the preset payloads of
// an export, and the counters through which transfers learn that the device
// acknowledged them. It is also the receiving end of the device link: every
// response and acknowledgement on the bus is dispatched here by its command.
//
// Requests go to the current device; with none they are not sent and the
// waits run to their limit.
class DeviceDataProvider final : public QObject
{
    Q_OBJECT
public:
    explicit DeviceDataProvider(QObject *parent = nullptr);
    ~DeviceDataProvider() override;

    // The live instance (the frame, or the command-line front end, creates one);
    // null when there is none. Used by workflows that are not handed one.
    static DeviceDataProvider *current();

    ZkDeviceManager *deviceManager;
    GlobalModel globalModel;
    QList<int> selectSet; // insertion-ordered, no duplicates
    QList<PresetListItem> presetList;
    QList<SoundClone> soundCloneList;
    QList<UserIR> irList;
    bool allChecked = false;
    bool factoryResetting = false;
    QList<int> noFilterArray {0x4f, 0x1f};
    int resetSuccessCount = 0;
    QList<ZkByteList> exportDataList;
    int tcImportSuccessCount = 0;
    int irImportSuccessCount = 0;

    // Acknowledged preset imports, one count for the whole program.
    static ObservableCount &importPresetSuccessCount();

    void init();
    void requestGlobalData();
    // Empties the lists and the selection; announces nothing.
    void clearData();

    void requestExportPreset(int position);
    QCoro::Task<QList<ZkByteList>> waitExportPreset(int count);
    void importPreset(const ZkByteList &payload);
    QCoro::Task<bool> waitImportPreset(int count);

    // Lists and selection.
    void clearSelectList();
    void onCheck(FileManageEnum kind, bool value, int position, bool shiftHeld, int anchor);
    void allCheck();
    void updatePreset(ZkByteList &payload);
    void updateSoundCloneList(ZkByteList &payload);
    void updateIrList(ZkByteList &payload);
    void updateExportData(const ZkByteList &payload);

    // Single-item operations: the local entry changes at once, then the request goes out.
    void renameIR(int fxid, int position, const QString &name);
    void renameSoundclone(int position, int fxid, const QString &name);
    void renamePreset(int position, const QString &name);
    void deleteIR(const QList<int> &fxids, const QList<int> &positions);
    void deleteSC(const QList<int> &fxids, const QList<int> &positions);
    void singlePresetReset(int position);
    QCoro::Task<bool> waitPresetReset(int count);

    // Acknowledgements of IR and tone-capture imports.
    void importIRSuccess();
    void importTcSuccess();
    QCoro::Task<bool> waitImportIr();
    QCoro::Task<bool> waitImportTc();

    // Sends a tone-capture record to the clone slot with this module id; starts
    // the count that waitImportTc waits for.
    void importTC(int fxid, const QString &toneName, const ZkByteList &record);
    // The slot at this position holds the clone the device acknowledged.
    void setSoundCloneImported(int position, const QString &name);

    // Tick limits of the waits (failure at the tick after).
    static constexpr int exportPresetTickLimit = 60;
    static constexpr int importPresetTickLimit = 150;
    static constexpr int presetResetTickLimit = 90;
    static constexpr int importIrTickLimit = 90;
    static constexpr int importTcTickLimit = 90;

Q_SIGNALS:
    void changed();

private:
    bool _send(int command, const ZkFieldMap &fields, int operation);
    bool _request(int command);
    void _handleNotice(const ZkMessageNoticeEvent &event);
    void _handleSendOver(const ZkMessageSendOverEvent &event);
    void _applyFileManageRule();
    bool _handleDataChanged(const ZkByteList &data);
    void _handleFactoryResetState(ZkByteList data);
    void _handlePresetNameNotice(ZkByteList data);
    void _select(int position);
    bool _isOpenKro9() const;

    GlobalEventBus::Subscription _noticeEvents;
    GlobalEventBus::Subscription _sendOverEvents;
};
