/*
 * Runs the connection step: the constructor subscribes to device state changes and notices on the
 * bus, a `connecting` state schedules a running-mode request after softStateDelay, and the answer
 * to that request decides between normal firmware and the updater. The decision sets the shared
 * status, emits a signal and hands control to the owned firmware update.
 */
#include "connect_controller.h"

#include "controller/connection_status_controller.h"
#include "controller/firmware_update_controller.h"
#include "runtime/debug_log.h"
#include "runtime/durations.h"
#include "usb_tools/ZkDeviceManager.h"
#include "usb_tools/device_commands.h"

#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

// A QPointer becomes null when the registered controller is destroyed, so find() returns null
// rather than a dangling pointer.
QPointer<ConnectController> registeredConnect;

// Formats values for the log, e.g. {1, 0} as "[1, 0]"; an empty list gives "[]".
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
    , _firmwareUpdate(new FirmwareUpdateController(this))
{
    auto &bus = GlobalEventBus::instance();
    _stateEvents = bus.on<ZkDeviceStateChangeEvent>(
        this, [this](const ZkDeviceStateChangeEvent &e) { _onStateChange(e); });
    _noticeEvents =
        bus.on<ZkMessageNoticeEvent>(this, [this](const ZkMessageNoticeEvent &e) { _onNotice(e); });
}

ConnectController::~ConnectController()
{
    // Clears the registration only when it points at this controller, so destroying an
    // unregistered one leaves another's registration in place.
    if (registeredConnect == this)
        registeredConnect = nullptr;
}

ConnectionStatusController *ConnectController::statusController() const
{
    return _status.data();
}

ConnectionStatus ConnectController::status() const
{
    // The status controller may be deleted elsewhere, since it is not owned when passed in; the
    // answer then falls back to notConnected.
    return _status ? _status->status() : ConnectionStatus::notConnected;
}

void ConnectController::put(ConnectController *controller)
{
    registeredConnect = controller;
}

ConnectController *ConnectController::find()
{
    return registeredConnect.data();
}

void ConnectController::_setStatus(ConnectionStatus status)
{
    if (_status)
        _status->setStatus(status);
}

void ConnectController::_onStateChange(const ZkDeviceStateChangeEvent &event)
{
    // The `connected` event this controller fires itself also arrives here and is ignored by this
    // check.
    if (event.status != ConnectionStatus::connecting)
        return;
    // The device needs a moment before it answers.
    QTimer::singleShot(Durations::current().softStateDelay, this,
                       &ConnectController::_requestRunningMode);
}

void ConnectController::_requestRunningMode()
{
    // When no device is current by the time the delay ends, nothing is asked and the status stays
    // `connecting`.
    if (ZkDevice *device = ZkDeviceManager::instance().getCurrentDevice())
        device->requestMessage(DeviceCommand::runningMode);
}

void ConnectController::_onNotice(const ZkMessageNoticeEvent &event)
{
    if (event.command != DeviceCommand::runningMode)
        return;

    debugInfoLog(u"### 0x30 notice data="_s + listText(event.data));
    if (event.data.size() < 2) {
        // Without the mode byte nothing can be decided; the device stays "connecting".
        debugErrorLog(u"running mode answer too short: "_s + listText(event.data));
        return;
    }
    // The second byte is the mode: an answer of [1, 0] means normal firmware, and [1, 1] means the
    // updater.
    if (event.data.at(1) == 0) {
        _firmwareUpdate->normalFirmwareFound();
        Q_EMIT normalFirmwareFound();
        // The status is set before the event is fired. The status controller also follows that
        // event, but setStatus ignores an unchanged value, so statusChanged is emitted only once.
        _setStatus(ConnectionStatus::connected);
        GlobalEventBus::instance().fire(ZkDeviceStateChangeEvent {ConnectionStatus::connected});
        return;
    }
    _setStatus(ConnectionStatus::connectedFirmware);
    Q_EMIT updaterFound();
    _firmwareUpdate->updaterFound();
}
