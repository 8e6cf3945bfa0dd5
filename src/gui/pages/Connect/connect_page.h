#pragma once

#include "controller/global_event_bus.h"
#include "usb_tools/device_events.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class ConnectController;
class FirmwareUpdateController;
class ConnectionStatusController;
class QVBoxLayout;

// The content of the "Firmware Upgrade" entry. It shows the not-connected
// screen, the firmware file panel or the update screen, following the
// connection status that ConnectController (core) keeps; the connection step
// and the firmware update themselves run there, and the page shows the firmware
// loading dialog for them.
class ConnectPage : public QWidget
{
    Q_OBJECT
public:
    explicit ConnectPage(QWidget *parent = nullptr);
    ~ConnectPage() override;

    ConnectionStatus status() const;
    ConnectionStatusController *statusController() const;
    ConnectController *connectController() const;
    double progress() const;
    double total() const;
    std::optional<QString> firmwarePath() const;
    bool isContinue() const;
    bool isLoadingShown() const { return _isLoadingShown; }

    // The screen now shown: NotConnectedWidget, FirmwareUpWidget or FirmwareUpdateWidget.
    QWidget *currentScreen() const { return _screen; }

    // The page's device events all reach it through ConnectController now; kept
    // for the callers that set the page up.
    void listenEvent();
    // "Firmware Update" on the update screen.
    void updateFirmware();

Q_SIGNALS:
    void progressChanged(double progress, double total);

private:
    enum class Screen { notConnected, firmwareUp, update };

    void _onFirmwareRefused(const QString &message);
    // The end of a transfer: the version now installed, or that it was cut off.
    void _onTransferEnded(int state);
    void _onStatusChanged(ConnectionStatus status);
    void _showFirmwareLoadingDialog();
    void _dismissFirmwareLoadingDialog(bool force = false);
    void _rebuild();

    QPointer<ConnectController> _connect;
    QPointer<FirmwareUpdateController> _firmware; // owned by _connect
    bool _isLoadingShown = false;
    QString _transferPath; // of the transfer running; empty when none

    QVBoxLayout *_layout;
    QPointer<QWidget> _screen;
    std::optional<Screen> _screenKind;
    QString _screenDevice;
};
