#pragma once

#include "cli_timeouts.h"

#include "controller/global_event_bus.h"

#include <QObject>
#include <QTextStream>

#include <qcoro/qcorotask.h>

class ConnectController;
class DeviceDataProvider;

// brevane-cli firmware FILE.bin: the checks and the gates of "Update Now" (or of
// "Firmware Update" for a device already in its updater) through the session's
// connection step, the transfer with its progress on stderr, and the device's return
// in its normal firmware. Done only when the device came back with the file's
// version.
class CliFirmware final : public QObject
{
    Q_OBJECT
public:
    // How long the transfer may go without a progress report before it is given up.
    static constexpr std::chrono::milliseconds transferIdleLimit {30000};

    CliFirmware(CliTimeouts::Table timeouts, ConnectController &connectStep,
                const DeviceDataProvider &data, QTextStream &out, QTextStream &err,
                QObject *parent = nullptr);

    // inUpdater: the device was found running its updater. The result is the exit status.
    QCoro::Task<int> run(QString path, bool inUpdater);

private:
    enum class Stage { offering, transferring, returning, done, failed };

    QCoro::Task<bool> _waitFor(std::function<bool()> condition, std::chrono::milliseconds limit,
                               bool restartOnProgress);
    int _fail(const QString &message);

    CliTimeouts::Table _timeouts;
    const DeviceDataProvider &_data;
    QTextStream &_out;
    QTextStream &_err;
    ConnectController &_firmware;

    Stage _stage = Stage::offering;
    QString _failure;
    bool _connected = false;
    bool _wentAway = false; // the device left the scan since the transfer ended
    int _globalData = 0; // global-data answers handled since the transfer ended
    int _reports = 0; // progress reports, to keep the idle wait going
    std::vector<GlobalEventBus::Subscription> _subscriptions;
};
