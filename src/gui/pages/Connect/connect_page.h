#pragma once

#include "controller/connection_status_controller.h"
#include "controller/firmware_update_controller.h"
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
// (0x30) and answers the reply with `connected` or the updater screen. The
// firmware update itself is its FirmwareUpdateController's; the page shows the
// firmware loading dialog for it.
class ConnectPage : public QWidget
{
    Q_OBJECT
public:
    explicit ConnectPage(QWidget *parent = nullptr);
    ~ConnectPage() override;

    ConnectionStatus status() const;
    ConnectionStatusController *statusController() const { return _controller; }
    FirmwareUpdateController *firmware() const { return _firmware; }
    double progress() const { return _firmware->progress(); }
    double total() const { return _firmware->total(); }
    std::optional<QString> firmwarePath() const { return _firmware->firmwarePath(); }
    bool isContinue() const { return _firmware->isContinue(); }
    bool isLoadingShown() const { return _isLoadingShown; }

    // The screen now shown: NotConnectedWidget, FirmwareUpWidget or FirmwareUpdateWidget.
    QWidget *currentScreen() const { return _screen; }

    // Empties the subscription list and subscribes to the device's state changes
    // and answers (the firmware controller follows the firmware events).
    void listenEvent();
    // The device runs its normal firmware.
    void goConnected();
    // A device was found: ask it for its running mode.
    void goConnecting();
    void requestSoftState();
    // "Firmware Update" on the update screen.
    void updateFirmware();

Q_SIGNALS:
    void progressChanged(double progress, double total);

private:
    enum class Screen { notConnected, firmwareUp, update };

    void _onStateChange(const ZkDeviceStateChangeEvent &event);
    void _onNotice(const ZkMessageNoticeEvent &event);
    void _showFirmwareLoadingDialog();
    void _dismissFirmwareLoadingDialog(bool force = false);
    void _rebuild();

    QPointer<ConnectionStatusController> _controller;
    FirmwareUpdateController *_firmware;
    bool _isLoadingShown = false;
    std::vector<GlobalEventBus::Subscription> _subscriptions;

    QVBoxLayout *_layout;
    QPointer<QWidget> _screen;
    std::optional<Screen> _screenKind;
    QString _screenDevice;
};
