#pragma once

#include "controller/global_event_bus.h"
#include "usb_tools/device_events.h"

#include <QObject>

// The connection state that the connect page shows. It follows every
// ZkDeviceStateChangeEvent on the bus by itself, so that it is right even while
// the connect page is not on screen; ConnectController also sets it directly
// when the device's running mode is known.
class ConnectionStatusController final : public QObject
{
    Q_OBJECT
public:
    explicit ConnectionStatusController(QObject *parent = nullptr);
    ~ConnectionStatusController() override;

    ConnectionStatus status() const { return _status; }
    void setStatus(ConnectionStatus status);

    // The lookup of the shared controller: the home page registers the one it
    // creates; the connect page finds it here (null when none is registered).
    static void put(ConnectionStatusController *controller);
    static ConnectionStatusController *find();

Q_SIGNALS:
    void statusChanged(ConnectionStatus status);

private:
    ConnectionStatus _status = ConnectionStatus::notConnected;
    GlobalEventBus::Subscription _stateEvents;
};
