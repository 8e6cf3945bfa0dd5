#pragma once

#include "controller/global_event_bus.h"
#include "usb_tools/ZkDeviceManager.h"
#include "usb_tools/device_events.h"

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

// The outcome of the checks of a chosen firmware file: ok, or the warning to show.
struct FirmwareFileCheck
{
    bool ok = false;
    QString message; // translated; empty when ok
};

// The firmware update across the device's restart into its updater, shared by the
// connect page and brevane-cli: the checks of a file, "Update Now" (0x6F and
// ZkJumpFirmwareEvent), the gates that offer the file's version (0x69) and wait
// for an objection, the transfer, the answers about the offer and the progress
// reports. Screens only show what it reports (the page shows the firmware loading
// dialog on its signals). Only one may run at a time.
//
// The connection step (ConnectController) owns it and tells it when the device
// answered from its normal firmware or from its updater.
//
// The transfer is followed through the device's progress events, not through an
// acknowledgement wait: the firmware pump (1 ms, mode 2) runs while it lasts.
class FirmwareUpdateController final : public QObject
{
    Q_OBJECT
public:
    explicit FirmwareUpdateController(QObject *parent = nullptr);

    // The transfer's progress: process and total of the last report (0, 0 before one).
    double progress() const { return _progress; }
    double total() const { return _total; }
    // False once the device objected to the offered firmware version.
    bool isContinue() const { return _isContinue; }
    // The file of "Update Now", kept across the restart until the transfer starts.
    std::optional<QString> firmwarePath() const { return _firmwarePath; }

    // A file chosen with a file dialog: no file, an extension other than "bin"
    // (compared exactly), a path that UserPath::check refuses, or a failed native
    // check is refused. The library is handed only a readable regular file.
    static FirmwareFileCheck checkPickedFile(const QString &path);
    // A damaged file (a head of the wrong shape or length, or a wrong checksum)
    // is refused as damaged, a whole file for another model as not compatible.
    //
    // The text of the path field at "Update Now": empty, missing or a folder, a
    // path that UserPath::check refuses, a file refused as above, or a version
    // the device would refuse (older than or the same as the one it runs) is
    // refused, all before the device is restarted. The extension is not examined.
    static FirmwareFileCheck checkTypedPath(const QString &path);
    // What to do about a device left in its updater (translated).
    static QString leaveUpdaterText();
    // After checkTypedPath: the device restarts into its updater (0x6F) and the
    // path travels with ZkJumpFirmwareEvent. False without a device.
    static bool updateNow(const QString &path);

    // "Firmware Update" on the update screen (device already in its updater): the
    // file dialog, the checks, then the manual gate. The answer is false when a
    // chosen file was refused; cancelling the dialog answers true.
    QCoro::Task<bool> updateFirmware();
    // The same from the checks on, with a file already chosen (brevane-cli).
    bool updateFirmwareWithFile(const QString &path);

    // From the connection step, after it announced the running mode: the device
    // runs its normal firmware (the update's fast pump ends)...
    void normalFirmwareFound();
    // ...or its updater: the auto gate when a file waits.
    void updaterFound();

Q_SIGNALS:
    // The device refused the offered firmware (the model's warning) or objected to
    // it once the gate decided (the objection's warning), followed by how to leave
    // the updater; message translated. The loading dialog has been asked to close.
    void firmwareRefused(const QString &message);
    // A progress report of a transfer arrived (before progress is updated).
    void transferReported();
    void progressChanged(double progress, double total);
    // The loading panel of "Update Now" is now the firmware loading dialog.
    void jumpReceived(const QString &path);
    void showLoadingRequested();
    void dismissLoadingRequested(bool force);
    void gateFired(bool proceeding);
    void transferStarted(const QString &path);
    // state 0: done; any other state: failed.
    void transferEnded(int state);

private:
    void _onJump(const ZkJumpFirmwareEvent &event);
    void _onStateChange(const ZkDeviceStateChangeEvent &event);
    void _onNotice(const ZkMessageNoticeEvent &event);
    void _onSendOver(const ZkMessageSendOverEvent &event);
    void _onProcess(const ZkMessageProcessEvent &event);
    void _setProgress(double progress, double total);
    // Offers the file's version and starts the transfer when nothing objected
    // within the gate time.
    void _runGate(const QString &path, const char *name);
    void _startTransfer(const QString &path);
    // Ends an offer the device would not take: the dialog closes, the user is told.
    void _refuse(const QString &message);
    static void _stopFirmwarePump();

    double _progress = 0;
    double _total = 0;
    bool _isContinue = true;
    std::optional<QString> _firmwarePath;
    bool _gatePending = false;
    bool _offerRefused = false; // the current offer's refusal has been reported
    // From "Update Now" until the gate has decided (or the device came back in its
    // normal firmware), the device is pumped fast, so that the restart, the mode
    // answer and an objection to the offer are not held up by the quiet pump.
    std::optional<ZkDevice::FastPumpHold> _updatePump;
    GlobalEventBus::Subscription _jumpEvents;
    GlobalEventBus::Subscription _stateEvents;
    GlobalEventBus::Subscription _noticeEvents;
    GlobalEventBus::Subscription _sendOverEvents;
    GlobalEventBus::Subscription _processEvents;
};
