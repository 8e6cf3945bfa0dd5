/*
 * Keeps the last connection status and emits statusChanged only when the value actually changes.
 * Updates come from bus state events or from direct setStatus calls.
 */
#include "connection_status_controller.h"

#include <QPointer>

namespace {
// Becomes null when the registered controller is destroyed.
QPointer<ConnectionStatusController> registeredStatus;
} // namespace

ConnectionStatusController::ConnectionStatusController(QObject *parent)
    : QObject(parent)
{
    _stateEvents = GlobalEventBus::instance().on<ZkDeviceStateChangeEvent>(
        this, [this](const ZkDeviceStateChangeEvent &event) { setStatus(event.status); });
}

ConnectionStatusController::~ConnectionStatusController()
{
    if (registeredStatus == this)
        registeredStatus = nullptr;
}

void ConnectionStatusController::setStatus(ConnectionStatus status)
{
    // Repeated equal states, such as a direct set followed by the same bus event, emit nothing.
    if (_status == status)
        return;
    _status = status;
    Q_EMIT statusChanged(status);
}

void ConnectionStatusController::put(ConnectionStatusController *controller)
{
    registeredStatus = controller;
}

ConnectionStatusController *ConnectionStatusController::find()
{
    return registeredStatus.data();
}
