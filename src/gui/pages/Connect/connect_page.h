#pragma once

#include "controller/global_event_bus.h"
#include "usb_tools/device_events.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class ConnectController;
class ConnectionStatusController;
class QVBoxLayout;

// The content of the "Firmware Upgrade" entry. It shows the not-connected
// screen, the firmware file panel or the update screen, following the
// connection status that ConnectController (core) keeps; the connection step
// itself runs there.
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
    std::optional<QString> firmwarePath() const { return _firmwarePath; }
    bool isContinue() const;
    bool isLoadingShown() const { return _isLoadingShown; }

    // The screen now shown: NotConnectedWidget, FirmwareUpWidget or FirmwareUpdateWidget.
    QWidget *currentScreen() const { return _screen; }

    // Empties the subscription list and subscribes to the page's device events.
    void listenEvent();

Q_SIGNALS:
    void progressChanged(double progress, double total);

private:
    enum class Screen { notConnected, firmwareUp, update };

    void _onJumpFirmware(const ZkJumpFirmwareEvent &event);
    void _onUpdaterFound();
    void _onFirmwareRefused(const QString &message);
    void _dismissFirmwareLoadingDialog(bool force = false);
    void _rebuild();

    QPointer<ConnectController> _connect;
    std::optional<QString> _firmwarePath;
    bool _isLoadingShown = false;
    GlobalEventBus::Subscription _jumpEvents;

    QVBoxLayout *_layout;
    QPointer<QWidget> _screen;
    std::optional<Screen> _screenKind;
    QString _screenDevice;
};
