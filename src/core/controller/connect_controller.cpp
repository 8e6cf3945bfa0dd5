#include "connect_controller.h"

#include "controller/connection_status_controller.h"
#include "resource/localizations.h"
#include "usb_tools/ZkDeviceManager.h"
#include "usb_tools/device_commands.h"
#include "usb_tools/device_models.h"
#include "utils/debug_log.h"
#include "utils/durations.h"

#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

QPointer<ConnectController> registered;

// The send-over status with which the device accepts an offered firmware version.
constexpr int firmwareAccepted = 3;
// Progress report states: 1 a transfer step; any other ends the transfer.
constexpr int transferStep = 1;

QString listText(const QList<int> &values)
{
    QStringList parts;
    parts.reserve(values.size());
    for (int v : values)
        parts << QString::number(v);
    return u"["_s + parts.join(u", "_s) + u"]"_s;
}

} // namespace

ConnectController::ConnectController(ConnectionStatusController *status, QObject *parent)
    : QObject(parent)
    , _status(status ? status : new ConnectionStatusController(this))
{
    auto &bus = GlobalEventBus::instance();
    _stateEvents = bus.on<ZkDeviceStateChangeEvent>(
        this, [this](const ZkDeviceStateChangeEvent &e) { _onStateChange(e); });
    _noticeEvents =
        bus.on<ZkMessageNoticeEvent>(this, [this](const ZkMessageNoticeEvent &e) { _onNotice(e); });
    _sendOverEvents = bus.on<ZkMessageSendOverEvent>(
        this, [this](const ZkMessageSendOverEvent &e) { _onSendOver(e); });
    _processEvents = bus.on<ZkMessageProcessEvent>(
        this, [this](const ZkMessageProcessEvent &e) { _onProcess(e); });
}

ConnectController::~ConnectController()
{
    if (registered == this)
        registered = nullptr;
}

ConnectionStatusController *ConnectController::statusController() const
{
    return _status.data();
}

ConnectionStatus ConnectController::status() const
{
    return _status ? _status->status() : ConnectionStatus::notConnected;
}

void ConnectController::put(ConnectController *controller)
{
    registered = controller;
}

ConnectController *ConnectController::find()
{
    return registered.data();
}

void ConnectController::_setStatus(ConnectionStatus status)
{
    if (_status)
        _status->setStatus(status);
}

void ConnectController::_onStateChange(const ZkDeviceStateChangeEvent &event)
{
    switch (event.status) {
    case ConnectionStatus::connecting:
        _setProgress(0, _total);
        // The device needs a moment before it answers.
        QTimer::singleShot(Durations::current().softStateDelay, this,
                           &ConnectController::_requestRunningMode);
        break;
    case ConnectionStatus::notConnected:
        _setProgress(0, _total);
        break;
    case ConnectionStatus::connected:
    case ConnectionStatus::connectedFirmware:
        break;
    }
}

void ConnectController::_requestRunningMode()
{
    if (ZkDevice *device = ZkDeviceManager::instance().getCurrentDevice())
        device->requestMessage(DeviceCommand::runningMode);
}

void ConnectController::_onNotice(const ZkMessageNoticeEvent &event)
{
    if (event.command == DeviceCommand::firmwareVersion) {
        _isContinue = false; // the device objects to the offered version
        return;
    }
    if (event.command != DeviceCommand::runningMode)
        return;

    debugInfoLog(u"### 0x30 notice data="_s + listText(event.data));
    if (event.data.size() < 2) {
        // Without the mode byte nothing can be decided; the device stays "connecting".
        debugErrorLog(u"running mode answer too short: "_s + listText(event.data));
        return;
    }
    if (event.data.at(1) == 0) {
        Q_EMIT normalFirmwareFound();
        _setStatus(ConnectionStatus::connected);
        GlobalEventBus::instance().fire(ZkDeviceStateChangeEvent {ConnectionStatus::connected});
        return;
    }
    _setStatus(ConnectionStatus::connectedFirmware);
    Q_EMIT updaterFound();
}

void ConnectController::_onSendOver(const ZkMessageSendOverEvent &event)
{
    if (event.command != DeviceCommand::firmwareVersion)
        return;
    if (event.status == firmwareAccepted) {
        _isContinue = true;
        return;
    }
    _isContinue = false;
    const DeviceModel *found = ZkDeviceManager::instance().currentModel();
    const DeviceModel &model = found ? *found : DeviceModels::fallback();
    Q_EMIT firmwareRefused(ZkLocalizations::tr(model.firmwareRefusedText));
    _setProgress(0, _total);
    _stopFirmwarePump();
}

void ConnectController::_onProcess(const ZkMessageProcessEvent &event)
{
    Q_EMIT transferReported();
    if (event.state == transferStep) {
        if (event.total != 0)
            _setProgress(event.process, event.total);
        return;
    }
    if (event.state != 0)
        _setProgress(0, _total);
    _stopFirmwarePump();
}

void ConnectController::_stopFirmwarePump()
{
    if (ZkDevice *device = ZkDeviceManager::instance().getCurrentDevice())
        device->startJuceCallbackTimer(2, true);
}

void ConnectController::_setProgress(double progress, double total)
{
    if (progress == _progress && total == _total)
        return;
    _progress = progress;
    _total = total;
    Q_EMIT progressChanged(_progress, _total);
}
