/*
 * Keeps at most one device of the supported family open on the USB-MIDI ports: a scan timer looks
 * for it by port name and later checks that it is still connected. Library callbacks for
 * responses, send reports, state changes and progress are turned into global event bus events.
 * Each open device pumps the library on its own timer. That timer runs fast while a request is in
 * flight, a FastPumpHold lives, or the device spoke within the settle window, and runs at the
 * quiet rate otherwise. A separate global pump ticks the library only once it is loaded. The
 * file-level s_manager and s_fastPumpHolds tie holds to whatever device is open.
 */
#include "ZkDeviceManager.h"

#include "controller/global_event_bus.h"
#include "device_commands.h"
#include "device_events.h"
#include "device_manager.h"
#include "device_models.h"
#include "message_port.h"
#include "readers/byte_order.h"
#include "runtime/debug_log.h"
#include "runtime/durations.h"

#include <QDateTime>
#include <QPointer>
#include <QTimer>

#include <memory>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

// Set by instance() and cleared by resetForTests(); while it is null, a change in the hold count
// has no device to update.
ZkDeviceManager *s_manager = nullptr;
// Any positive count makes _updatePumpRate choose the fast rate.
int s_fastPumpHolds = 0; // outlives the manager: holds may be older than a test's manager

// A library pump of the open device; a tick does nothing once the handle is gone.
QTimer *startPump(ZkDevice *device, int mode)
{
    // Parented to the device so it dies with it; it starts at the fast interval, and
    // _updatePumpRate may lower it afterwards.
    auto *timer = new QTimer(device);
    timer->setInterval(Durations::current().devicePump);
    // The mode is captured by value so that one lambda serves both the normal pump (0) and the
    // firmware pump (2).
    QObject::connect(timer, &QTimer::timeout, device, [device, mode] {
        if (device->nativeHandle)
            DeviceManager::instance().timerCallback(device->nativeHandle, mode);
    });
    timer->start();
    return timer;
}

QTimer *singleShotTimer(QObject *parent)
{
    auto *timer = new QTimer(parent);
    // The settle and queue timers are used as windows: while one is active it keeps the pump fast,
    // and its single timeout reruns _updatePumpRate.
    timer->setSingleShot(true);
    return timer;
}

void cancelPump(QTimer *&timer)
{
    if (!timer)
        return;
    timer->stop();
    timer->deleteLater(); // it may be the timer whose tick we are in
    // Clearing the caller's pointer is how startJuceCallbackTimer and isPumpFast tell whether a
    // pump still exists.
    timer = nullptr;
}

} // namespace

// ---- ZkDevice ---------------------------------------------------------------

ZkDevice::FastPumpHold::FastPumpHold()
{
    // _held starts true, so each constructed hold counts once; the rate is recomputed at once so
    // that an open device speeds up without waiting.
    ++s_fastPumpHolds;
    ZkDevice::_fastPumpHoldsChanged();
}

ZkDevice::FastPumpHold::~FastPumpHold()
{
    release();
}

// The moved-from hold gives up its count, so only one of the two objects ever decrements it.
ZkDevice::FastPumpHold::FastPumpHold(FastPumpHold &&other) noexcept
    : _held(std::exchange(other._held, false))
{ }

ZkDevice::FastPumpHold &ZkDevice::FastPumpHold::operator=(FastPumpHold &&other) noexcept
{
    // Without this guard a self-move would release the hold and then take back false, ending the
    // hold.
    if (this != &other) {
        release();
        _held = std::exchange(other._held, false);
    }
    return *this;
}

void ZkDevice::FastPumpHold::release()
{
    // Clearing _held first makes an early release followed by the destructor decrement the count
    // only once.
    if (!_held)
        return;
    _held = false;
    --s_fastPumpHolds;
    ZkDevice::_fastPumpHoldsChanged();
}

void ZkDevice::_fastPumpHoldsChanged()
{
    if (!s_manager)
        return;
    for (ZkDevice *device : std::as_const(s_manager->devices))
        device->_updatePumpRate();
}

ZkDevice::ZkDevice(QObject *parent)
    : QObject(parent)
    , messagePort(new ZkMessagePort(this))
    , _settleTimer(singleShotTimer(this))
    , _queueTimer(singleShotTimer(this))
{
    // When either window expires, the rate is recomputed so the pump can drop to the quiet
    // interval.
    connect(_settleTimer, &QTimer::timeout, this, &ZkDevice::_updatePumpRate);
    connect(_queueTimer, &QTimer::timeout, this, &ZkDevice::_updatePumpRate);
}

ZkDevice::~ZkDevice() = default; // the port and the pumps are children

ZkMIDIMessage ZkDevice::sendMIDIMessage(int command, const ZkFieldMap &fields, int operation)
{
    // Nothing is queued and the returned result is 0, which no send report is matched against.
    if (!nativeHandle) {
        // A disposed device: the library must never see a null handle with a request.
        debugErrorLog(u"request 0x%1 not sent: the device is closed"_s.arg(command, 0, 16));
        return ZkMIDIMessage {command, operation, 0};
    }
    QString error;
    const std::optional<ZkByteList> payload =
        ZkMessageManager::instance().makeDataList(fields, &error);
    if (!payload) {
        // A mis-framed request would write the wrong bytes into the device.
        debugErrorLog(u"request 0x%1 not sent: %2"_s.arg(command, 0, 16).arg(error));
        return ZkMIDIMessage {command, operation, 0};
    }
    // An empty queue means the normal pump may not be running, so it is started to bring back this
    // request's send report.
    if (!messageQueue.isEmpty()) {
        // The library already has the earlier request; only its record goes.
        if (isNeedRemovePrev(command, operation))
            messageQueue.removeLast();
    } else {
        startJuceCallbackTimer(0, false);
    }

    ZkMIDIMessage message {command, operation, 0};
    DeviceManager &manager = DeviceManager::instance();
    // The payload goes to the library as a native buffer of payload->size() bytes.
    quint8 *buffer = manager.newNativeBuffer(*payload);
    debugInfoLog(QDateTime::currentDateTime().toString(u"yyyy-MM-dd HH:mm:ss.zzz"_s)
                 + u"-上位机发送的请求命令地址："_s + QString::number(command, 16));
    // The library's return value is what sendMessageOver later matches against to remove this
    // record.
    message.result =
        manager.sendMidiMessage(nativeHandle, command, buffer, int(payload->size()), operation);
    messageQueue.append(message);
    // The pump stays fast while the queue holds records and this window runs. If no report arrives
    // within queuedRequestLimit, the pump goes quiet even though records remain.
    _queueTimer->start(Durations::current().queuedRequestLimit);
    _updatePumpRate();
    return message;
}

ZkMIDIMessage ZkDevice::sendMessage(int command, const ZkFieldMap &fields)
{
    return sendMIDIMessage(command, fields, ZkMIDIMessage::operationWrite);
}

ZkMIDIMessage ZkDevice::requestMessage(int command)
{
    // A charArray of length 0 adds no bytes, so the request goes out with an empty payload.
    const ZkFieldMap fields {{u"data"_s, ZkMapDataEle::charArray(0, {})}};
    return sendMIDIMessage(command, fields, ZkMIDIMessage::operationRead);
}

void ZkDevice::startJuceCallbackTimer(int mode, bool stop)
{
    // After dispose() closes the port, no pump of either mode is started or stopped.
    if (!messagePort->isOpen())
        return; // disposed: no pump comes back
    // Modes other than 0 and 2 are ignored.
    if (mode == 0) {
        if (stop) {
            cancelPump(pumpTimer);
        } else if (!pumpTimer) {
            pumpTimer = startPump(this, 0);
            _updatePumpRate();
        }
    } else if (mode == 2) {
        if (stop) {
            cancelPump(firmwarePumpTimer);
            // The device may still report the end of the transfer or restart.
            _settleTimer->start(Durations::current().pumpSettle);
            startJuceCallbackTimer(0, false);
            _updatePumpRate();
        } else {
            // Only one pump ticks the handle at a time: starting the firmware pump removes the
            // normal one.
            cancelPump(pumpTimer);
            if (!firmwarePumpTimer)
                firmwarePumpTimer = startPump(this, 2);
        }
    }
}

bool ZkDevice::isPumpFast() const
{
    // The firmware pump always counts as fast; the normal pump counts only with _pumpFast set;
    // with no pump this is false.
    return firmwarePumpTimer || (pumpTimer && _pumpFast);
}

void ZkDevice::_noteDeviceMessage()
{
    _settleTimer->start(Durations::current().pumpSettle);
    _updatePumpRate();
}

void ZkDevice::_updatePumpRate()
{
    // The firmware pump always runs fast: it exists only during a transfer.
    const bool queueInFlight = !messageQueue.isEmpty() && _queueTimer->isActive();
    // Example: one queued record with _queueTimer active gives fast. The same record after the
    // timer expired gives quiet, unless a hold exists or the settle window runs.
    _pumpFast = s_fastPumpHolds > 0 || _settleTimer->isActive() || queueInFlight;
    // The flag is still updated without a pump; only the interval change needs one.
    if (!pumpTimer)
        return;
    const auto wanted =
        _pumpFast ? Durations::current().devicePump : Durations::current().quietDevicePump;
    // Changing the interval restarts the timer: only when the rate really changes,
    // so that a stream of messages never keeps postponing the next tick.
    if (pumpTimer->intervalAsDuration() != wanted)
        pumpTimer->setInterval(wanted);
}

bool ZkDevice::isNeedRemovePrev(int command, int operation) const
{
    if (messageQueue.isEmpty())
        return false;
    const ZkMIDIMessage &last = messageQueue.last();
    // Only command 0x01 coalesces, and only against the newest record. With a last record of
    // {0x01, read}, a new {0x01, read} gives true, while {0x01, write} gives false.
    return last.command == command && last.operation == operation && command == 0x01;
}

void ZkDevice::receiveMessage(int command, const void *bytes, int length)
{
    // A negative length, or a positive length with null bytes, is dropped; length 0 with null
    // bytes yields an empty list.
    if (length < 0 || (length > 0 && !bytes))
        return;
    ZkByteList data =
        ByteOrder::toByteList(QByteArrayView(static_cast<const char *>(bytes), length));
    // Responses are published on the bus rather than returned to the sender.
    GlobalEventBus::instance().fire(ZkMessageNoticeEvent {command, std::move(data)});
    _noteDeviceMessage();
}

void ZkDevice::sendMessageOver(int handle, int status, int command)
{
    // A refusal is no acknowledgement: counting it would report a transfer done
    // that the device never stored.
    const bool offer = command == DeviceCommand::firmwareVersion; // its status is the verdict
    // Example: a refused firmwareVersion fires SendOver carrying the refusal status; a refusal of
    // any other command fires Refused; every other report fires SendOver with status 0.
    if (status == ZK_SEND_REFUSED && !offer)
        GlobalEventBus::instance().fire(ZkMessageRefusedEvent {command});
    else
        GlobalEventBus::instance().fire(ZkMessageSendOverEvent {command, offer ? status : 0});
    // Only the first record with this handle is removed. An unknown handle leaves the queue and
    // its window as they were.
    for (qsizetype i = 0; i < messageQueue.size(); ++i) {
        if (messageQueue[i].result == handle) {
            messageQueue.removeAt(i);
            _queueTimer->start(Durations::current().queuedRequestLimit); // the queue moves
            break;
        }
    }
    _noteDeviceMessage();
}

void ZkDevice::deviceStateChange()
{
    debugInfoLog(u"deviceStateChange"_s);
    _noteDeviceMessage();
}

bool ZkDevice::isCrcFirmware(const QString &path)
{
    // The library's 0 means the check passed; any other value gives false.
    return DeviceManager::instance().deviceCheckCrcFirmware(path) == 0;
}

bool ZkDevice::isDeviceFirmware(const QString &path)
{
    return DeviceManager::instance().deviceCheckFirmware(nativeHandle, path) == 0;
}

int ZkDevice::startUpdateFirmware(const QString &path)
{
    return DeviceManager::instance().deviceStartUpdateFirmware(nativeHandle, path);
}

void ZkDevice::dispose()
{
    debugInfoLog(u"ZkDevice disposed"_s);
    // The handle is cleared first, so a pump tick already queued and any later sendMIDIMessage
    // find the device closed.
    nativeHandle = nullptr;
    cancelPump(pumpTimer);
    cancelPump(firmwarePumpTimer);
    _settleTimer->stop();
    _queueTimer->stop();
    // With the port closed, startJuceCallbackTimer can no longer restart a pump.
    messagePort->close();
}

// ---- ZkDeviceManager --------------------------------------------------------

ZkDeviceManager &ZkDeviceManager::instance()
{
    if (!s_manager)
        s_manager = new ZkDeviceManager; // lives until the program ends
    return *s_manager;
}

void ZkDeviceManager::resetForTests()
{
    if (!s_manager)
        return;
    // Each device is disconnected in the library before dispose() clears its handle, as in
    // disConnectDevice, but without firing the notConnected event.
    for (ZkDevice *device : std::as_const(s_manager->devices)) {
        DeviceManager::instance().disconnectDevice(device->nativeHandle);
        device->dispose();
    }
    s_manager->devices.clear();
    delete s_manager; // takes its timers, pending connects and devices along
    s_manager = nullptr;
}

QStringList ZkDeviceManager::supportedPortNames()
{
    return DeviceModels::portNamesInScanOrder();
}

ZkDeviceManager::ZkDeviceManager()
{
    // Scanning begins as soon as the manager is created.
    startScanTimer();
    if (!globalPumpTimer) {
        globalPumpTimer = new QTimer(this);
        globalPumpTimer->setInterval(Durations::current().globalPump);
        // Pumps the library once the scan (or the window, after its first frame)
        // has loaded it: there is nothing to pump before, and loading it here
        // would put the load in front of the first frame.
        connect(globalPumpTimer, &QTimer::timeout, this, [] {
            if (DeviceManager *library = DeviceManager::existing())
                library->timerCallback(nullptr, 9);
        });
        globalPumpTimer->start();
    }
}

void ZkDeviceManager::startScanTimer()
{
    // The old timer is stopped and deleted later, so only the new one keeps ticking.
    if (scanTimer) {
        scanTimer->stop();
        scanTimer->deleteLater();
    }
    scanTimer = new QTimer(this);
    scanTimer->setInterval(Durations::current().scanTick);
    connect(scanTimer, &QTimer::timeout, this, [this] {
        // With a device open, each tick checks it and drops it once the library reports it gone;
        // with none, each tick scans again.
        if (!devices.isEmpty()) {
            if (!checkDeviceConnecting(devices.first()))
                disConnectDevice(devices.first());
        } else {
            startScanDevices();
        }
    });
    scanTimer->start();
}

void ZkDeviceManager::startScanDevices()
{
    for (const QString &name : supportedPortNames()) {
        // An empty filter scans every supported name; otherwise only an exact match is scanned.
        if (_portNameFilter.isEmpty() || name == _portNameFilter)
            scanDeviceWithName(name);
    }
}

QStringList ZkDeviceManager::presentPortNames()
{
    QStringList present;
    for (const QString &name : supportedPortNames()) {
        // A name counts only if the library answers before scanOutDevice returns; the shared flag
        // keeps a later answer writing to live memory.
        auto found = std::make_shared<bool>(false);
        DeviceManager::instance().scanOutDevice(
            name, [found](const QList<int> &indexes) { *found = *found || !indexes.isEmpty(); });
        if (*found)
            present.append(name);
    }
    return present;
}

void ZkDeviceManager::scanDeviceWithName(const QString &name)
{
    // The port indexes found by this one scan; with several matches the last wins.
    struct Found
    {
        int in = -1;
        int out = -1;
    };
    // Both callbacks share this record, and whichever sees both indexes set connects. Example: out
    // reports 3 first, then in reports 5, so the in callback connects after inputConnectDelay; in
    // the reverse order the out callback connects at once.
    auto found = std::make_shared<Found>();

    DeviceManager::instance().scanInDevice(name, [this, found, name](const QList<int> &indexes) {
        for (int index : indexes) {
            found->in = index;
            debugInfoLog(u"scanInDevice---"_s + QString::number(index));
        }
        if (found->in != -1 && found->out != -1) {
            // The output port was reported first: give the device a moment.
            QTimer::singleShot(Durations::current().inputConnectDelay, this,
                               [this, found, name] { connectDevice(found->in, found->out, name); });
        }
    });
    DeviceManager::instance().scanOutDevice(name, [this, found, name](const QList<int> &indexes) {
        for (int index : indexes) {
            found->out = index;
            debugInfoLog(u"scanOutDevice---"_s + QString::number(index));
        }
        if (found->in != -1 && found->out != -1)
            connectDevice(found->in, found->out, name);
    });
}

ZkDevice *ZkDeviceManager::connectDevice(int in, int out, const QString &name)
{
    if (!devices.isEmpty())
        return nullptr; // one device at a time

    // Owned by the manager; the QPointer makes every library callback a no-op once the device has
    // been deleted.
    auto *device = new ZkDevice(this);
    device->name = name;
    const QPointer<ZkDevice> target(device);
    void *handle = DeviceManager::instance().connectDevice(
        in, out, device->messagePort,
        [target](void *, quint32 command, const void *data, quint32 length, qint32) {
            if (target)
                target->receiveMessage(int(command), data, int(length));
        },
        [target](void *, qint32) {
            if (target)
                target->deviceStateChange();
        },
        [target](void *, qint32 messageHandle, qint32 status, qint32 command) {
            if (target)
                target->sendMessageOver(messageHandle, status, command);
        });
    // A null handle means the library did not open the ports, and the device is never listed.
    if (!handle) {
        debugErrorLog(u"the USB library refused to open %1"_s.arg(name));
        delete device; // closes its port
        return nullptr;
    }

    device->nativeHandle = handle;
    devices.append(device);
    GlobalEventBus::instance().fire(ZkDeviceStateChangeEvent {ConnectionStatus::connecting});
    DeviceManager::instance().setDeviceProcess(
        handle, [target](void *, qint32 state, qint32 process, qint32 total, qint32 mode) {
            GlobalEventBus::instance().fire(ZkMessageProcessEvent {mode, state, process, total});
            if (target)
                target->_noteDeviceMessage();
        });
    return device;
}

void ZkDeviceManager::disConnectDevice(ZkDevice *device)
{
    // notConnected is fired even when the device is null or not listed.
    GlobalEventBus::instance().fire(ZkDeviceStateChangeEvent {ConnectionStatus::notConnected});
    if (!device || !devices.contains(device))
        return;
    // The library is told first, because dispose() clears the handle this call needs.
    DeviceManager::instance().disconnectDevice(device->nativeHandle);
    device->dispose();
    devices.removeAll(device);
    device->deleteLater(); // callers may still hold it for the rest of this turn
}

bool ZkDeviceManager::checkDeviceConnecting(ZkDevice *device)
{
    if (!device || !devices.contains(device))
        return false;
    return DeviceManager::instance().checkDeviceConnecting(device->nativeHandle);
}

ZkDevice *ZkDeviceManager::getCurrentDevice() const
{
    return devices.isEmpty() ? nullptr : devices.first();
}

void ZkDeviceManager::setNoFilterArray(const QList<int> &commands)
{
    ZkDevice *device = getCurrentDevice();
    if (!device) {
        debugErrorLog(u"setNoFilterArray without an open device"_s);
        return;
    }
    DeviceManager::instance().setNoFilterArray(device->nativeHandle, commands);
}

const DeviceModel *ZkDeviceManager::currentModel() const
{
    const ZkDevice *device = getCurrentDevice();
    // The model is looked up by the port name the device was found under.
    return device ? DeviceModels::byPortName(device->name) : nullptr;
}

bool ZkDeviceManager::_isModel(QStringView code) const
{
    const DeviceModel *model = currentModel();
    // Without a device or a model, every model check gives false.
    return model && model->code == code;
}

bool ZkDeviceManager::isKtr3() const
{
    return _isModel(u"KTR3");
}

bool ZkDeviceManager::isKtr7() const
{
    return _isModel(u"KTR7");
}

bool ZkDeviceManager::isKCB4() const
{
    return _isModel(u"KCB4");
}

bool ZkDeviceManager::isKVL8() const
{
    return _isModel(u"KVL8");
}

bool ZkDeviceManager::isKRO9() const
{
    return _isModel(u"KRO9");
}
