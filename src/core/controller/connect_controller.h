#pragma once

#include "controller/global_event_bus.h"
#include "usb_tools/device_events.h"

#include <QObject>
#include <QPointer>
#include <QString>

class ConnectionStatusController;

// The connection step, shared by the connect page and brevane-cli: one
// softStateDelay after `connecting` it asks the device for its running mode
// (0x30). An answer whose second byte is 0 (normal firmware) makes the status
// `connected` and posts ZkDeviceStateChangeEvent(connected) for the rest of the
// program; any other answer makes it `connectedFirmware` (the updater runs).
// It also follows the device's side of a firmware transfer: the answers about an
// offered firmware version (0x69) and the progress reports. Screens only show
// what it reports. Only one may run at a time.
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
    // The transfer's progress: process and total of the last report (0, 0 before one).
    double progress() const { return _progress; }
    double total() const { return _total; }
    // False once the device objected to the offered firmware version.
    bool isContinue() const { return _isContinue; }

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
    // The device refused the offered firmware; message is the model's warning, translated.
    void firmwareRefused(const QString &message);
    // A progress report of a transfer arrived (before progress is updated).
    void transferReported();
    void progressChanged(double progress, double total);

private:
    void _onStateChange(const ZkDeviceStateChangeEvent &event);
    void _onNotice(const ZkMessageNoticeEvent &event);
    void _onSendOver(const ZkMessageSendOverEvent &event);
    void _onProcess(const ZkMessageProcessEvent &event);
    void _requestRunningMode();
    void _setProgress(double progress, double total);
    void _setStatus(ConnectionStatus status);
    static void _stopFirmwarePump();

    QPointer<ConnectionStatusController> _status;
    double _progress = 0;
    double _total = 0;
    bool _isContinue = true;
    GlobalEventBus::Subscription _stateEvents;
    GlobalEventBus::Subscription _noticeEvents;
    GlobalEventBus::Subscription _sendOverEvents;
    GlobalEventBus::Subscription _processEvents;
};
