#include "connection_status_controller.h"

#include <QPointer>

namespace {
QPointer<ConnectionStatusController> registered;
} // namespace

ConnectionStatusController::ConnectionStatusController(QObject *parent)
    : QObject(parent)
{
    _stateEvents = GlobalEventBus::instance().on<ZkDeviceStateChangeEvent>(
        this, [this](const ZkDeviceStateChangeEvent &event) { setStatus(event.status); });
}

ConnectionStatusController::~ConnectionStatusController()
{
    if (registered == this)
        registered = nullptr;
}

void ConnectionStatusController::setStatus(ConnectionStatus status)
{
    if (_status == status)
        return;
    _status = status;
    Q_EMIT statusChanged(status);
}

void ConnectionStatusController::put(ConnectionStatusController *controller)
{
    registered = controller;
}

ConnectionStatusController *ConnectionStatusController::find()
{
    return registered.data();
}
