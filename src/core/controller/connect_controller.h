#pragma once

#include "controller/global_event_bus.h"
#include "usb_tools/device_events.h"

#include <QObject>
#include <QPointer>

class ConnectionStatusController;
class FirmwareUpdateController;

// The connection step, shared by the connect page and brevane-cli: one
// softStateDelay after `connecting` it asks the device for its running mode
// (0x30). An answer whose second byte is 0 (normal firmware) makes the status
// `connected` and posts ZkDeviceStateChangeEvent(connected) for the rest of the
// program; any other answer makes it `connectedFirmware` (the updater runs), and
// the firmware update it owns (firmwareUpdate()) goes on from there.
class ConnectController final : public QObject
{
    Q_OBJECT
public:
    // status: where the connection state is kept (not owned); with null the
    // controller makes one of its own.
    explicit ConnectController(ConnectionStatusController *status, QObject *parent = nullptr);
    ~ConnectController() override;

    ConnectionStatusController *statusController() const;
    ConnectionStatus status() const;
    // The firmware update across the device's restart (owned, never null).
    FirmwareUpdateController *firmwareUpdate() const { return _firmwareUpdate; }

    // The lookup of the shared controller: the home page registers the one it
    // creates; the connect page finds it here (null when none is registered).
    static void put(ConnectController *controller);
    static ConnectController *find();

Q_SIGNALS:
    // The running-mode answer: normal firmware (the status becomes `connected`
    // right after)...
    void normalFirmwareFound();
    // ...or the updater (the status is now `connectedFirmware`).
    void updaterFound();

private:
    void _onStateChange(const ZkDeviceStateChangeEvent &event);
    void _onNotice(const ZkMessageNoticeEvent &event);
    void _requestRunningMode();
    void _setStatus(ConnectionStatus status);

    QPointer<ConnectionStatusController> _status;
    FirmwareUpdateController *_firmwareUpdate = nullptr;
    GlobalEventBus::Subscription _stateEvents;
    GlobalEventBus::Subscription _noticeEvents;
};
