#pragma once

#include "controller/global_event_bus.h"
#include "usb_tools/device_events.h"

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

// The outcome of the checks of a chosen firmware file: ok, or the warning to show.
struct FirmwareFileCheck
{
    bool ok = false;
    QString message; // translated; empty when ok
};

// The firmware update across the device's restart into its updater, without a
// widget: the checks of a file, "Update Now" (restart into the updater), the
// gates that offer the file's version (0x69) and wait for an objection, the
// transfer and its progress. The connect page and brevane-cli drive it; the
// connection step tells it when the device answered from its updater
// (onUpdaterMode). The page shows the firmware loading dialog on its signals.
//
// The transfer is followed through the device's progress events, not through an
// acknowledgement wait: the firmware pump (1 ms, mode 2) runs while it lasts.
class FirmwareUpdateController final : public QObject
{
    Q_OBJECT
public:
    explicit FirmwareUpdateController(QObject *parent = nullptr);
    ~FirmwareUpdateController() override;

    double progress() const { return _progress; }
    double total() const { return _total; }
    std::optional<QString> firmwarePath() const { return _firmwarePath; }
    bool isContinue() const { return _isContinue; }
    bool isGatePending() const { return _gatePending; }

    // A file chosen with the file button: no file, an extension other than "bin"
    // (compared exactly) or a failed native check is refused.
    static FirmwareFileCheck checkPickedFile(const QString &path);
    // The text of the path field at "Update Now": empty or missing, or a failed
    // native check, is refused. The extension is not examined.
    static FirmwareFileCheck checkTypedPath(const QString &path);
    // After checkTypedPath: the device restarts into its updater (0x6F) and the
    // path travels with ZkJumpFirmwareEvent. False without a device.
    static bool updateNow(const QString &path);

    // The warning when the updater refuses a version: per model.
    static QString refusalMessage(const QString &deviceName);

    // "Firmware Update" on the update screen (device already in its updater):
    // the file dialog, the checks, then the manual gate. The answer is false when a
    // chosen file was refused; cancelling the dialog answers true.
    QCoro::Task<bool> updateFirmware();
    // The same from the checks on, with a file already chosen (brevane-cli).
    bool updateFirmwareWithFile(const QString &path);

    // The connection step found the device in its updater.
    void onUpdaterMode();

Q_SIGNALS:
    void progressChanged(double progress, double total);
    // The loading panel of "Update Now" is now the firmware loading dialog.
    void jumpReceived(const QString &path);
    void showLoadingRequested();
    void dismissLoadingRequested(bool force);
    // The first progress report replaces the loading dialog.
    void transferReported();
    void gateFired(bool proceeding);
    void transferStarted(const QString &path);
    // The updater refused the offered version; the warning was shown.
    void offerRefused(const QString &message);
    // state 0: done; any other state: failed.
    void transferEnded(int state);

private:
    void _onJump(const ZkJumpFirmwareEvent &event);
    void _onStateChange(const ZkDeviceStateChangeEvent &event);
    void _onNotice(const ZkMessageNoticeEvent &event);
    void _onSendOver(const ZkMessageSendOverEvent &event);
    void _onProcess(const ZkMessageProcessEvent &event);
    // Offers the file's version and starts the transfer when nothing objected
    // within the gate time.
    void _runGate(const QString &path, const char *name);
    void _startTransfer(const QString &path);
    void _setProgress(double progress, double total);

    double _progress = 0;
    double _total = 0;
    std::optional<QString> _firmwarePath;
    bool _isContinue = true;
    bool _gatePending = false;
    std::vector<GlobalEventBus::Subscription> _subscriptions;
};
