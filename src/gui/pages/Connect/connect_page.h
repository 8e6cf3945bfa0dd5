#pragma once

#include "controller/connection_status_controller.h"
#include "controller/global_event_bus.h"
#include "usb_tools/device_events.h"

#include <QPointer>
#include <QWidget>

#include <optional>
#include <vector>

class ConnectionStatusController;
class QVBoxLayout;

// The content of the "Firmware Upgrade" entry. It shows the not-connected
// screen, the firmware file panel or the update screen, following the
// connection status, and it brings a freshly found device to "connected": one
// softStateDelay after `connecting` it asks the device for its running mode
// (0x30) and answers the reply with `connected` or the updater screen.
class ConnectPage : public QWidget
{
    Q_OBJECT
public:
    explicit ConnectPage(QWidget *parent = nullptr);
    ~ConnectPage() override;

    ConnectionStatus status() const;
    ConnectionStatusController *statusController() const { return _controller; }
    double progress() const { return _progress; }
    double total() const { return _total; }
    std::optional<QString> firmwarePath() const { return _firmwarePath; }
    bool isContinue() const { return _isContinue; }
    bool isLoadingShown() const { return _isLoadingShown; }

    // The screen now shown: NotConnectedWidget, FirmwareUpWidget or FirmwareUpdateWidget.
    QWidget *currentScreen() const { return _screen; }

    // Empties the subscription list and subscribes to the five device events.
    void listenEvent();
    // The device runs its normal firmware.
    void goConnected();
    // A device was found: ask it for its running mode.
    void goConnecting();
    void requestSoftState();

Q_SIGNALS:
    void progressChanged(double progress, double total);

private:
    enum class Screen { notConnected, firmwareUp, update };

    void _onJumpFirmware(const ZkJumpFirmwareEvent &event);
    void _onStateChange(const ZkDeviceStateChangeEvent &event);
    void _onNotice(const ZkMessageNoticeEvent &event);
    void _onSendOver(const ZkMessageSendOverEvent &event);
    void _onProcess(const ZkMessageProcessEvent &event);
    void _setProgress(double progress, double total);
    void _dismissFirmwareLoadingDialog(bool force = false);
    void _rebuild();

    QPointer<ConnectionStatusController> _controller;
    double _progress = 0;
    double _total = 0;
    std::optional<QString> _firmwarePath;
    bool _isContinue = true;
    bool _isLoadingShown = false;
    std::vector<GlobalEventBus::Subscription> _subscriptions;

    QVBoxLayout *_layout;
    QPointer<QWidget> _screen;
    std::optional<Screen> _screenKind;
    QString _screenDevice;
};
