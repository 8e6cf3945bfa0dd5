/*
 * Drives a firmware update as a stage machine: offering, then transferring, then returning, or
 * failed at any point. The ConnectController signals and the event-bus events handled in the
 * constructor move _stage and fill _failure and the counters; run only starts the update and polls
 * that shared state through _waitFor against deadlines. Handlers are connected in the constructor,
 * so they are live before run starts the update. The run is done when the device comes back and
 * reports the file's version.
 */
#include "cli_firmware.h"

#include "controller/connect_controller.h"
#include "provider/device_data_provider.h"
#include "usb_tools/ZkDeviceManager.h"
#include "usb_tools/device_commands.h"
#include "usb_tools/device_events.h"
#include "usb_tools/device_manager.h"
#include "utils/durations.h"

#include <QDeadlineTimer>
#include <QTimer>

#include <qcoro/qcorotimer.h>

using namespace Qt::StringLiterals;

namespace {

// How often _waitFor rechecks its condition; between checks the event loop delivers the signals
// that change the stage.
constexpr std::chrono::milliseconds pollInterval(10);

} // namespace

CliFirmware::CliFirmware(CliTimeouts::Table timeouts, ConnectController &connectStep,
                         const DeviceDataProvider &data, QTextStream &out, QTextStream &err,
                         QObject *parent)
    : QObject(parent)
    , _timeouts(timeouts)
    , _data(data)
    , _out(out)
    , _err(err)
    , _firmware(connectStep)
{
    // A refusal ends the offering wait because the stage is no longer offering.
    QObject::connect(&_firmware, &ConnectController::firmwareRefused, this,
                     [this](const QString &m) {
                         _stage = Stage::failed;
                         _failure = m.trimmed();
                     });
    // A refused gate keeps any earlier message from firmwareRefused instead of overwriting it.
    QObject::connect(&_firmware, &ConnectController::gateFired, this, [this](bool proceeding) {
        if (proceeding || _stage == Stage::failed)
            return;
        _stage = Stage::failed;
        _failure = u"the device objected to this firmware version; nothing was transferred"_s;
    });
    QObject::connect(&_firmware, &ConnectController::transferStarted, this, [this] {
        _stage = Stage::transferring;
        _err << u"transferring..."_s << Qt::endl;
    });
    // Every report counts for the idle deadline, even one with progress 0, which is not printed.
    QObject::connect(&_firmware, &ConnectController::progressChanged, this,
                     [this](double progress, double total) {
                         ++_reports;
                         if (progress > 0)
                             _err << u"progress: "_s << qint64(progress) << u" / "_s
                                  << qint64(total) << Qt::endl;
                     });
    // Only state 0 counts as a good transfer; any other value fails with that number in the
    // message.
    QObject::connect(&_firmware, &ConnectController::transferEnded, this, [this](int state) {
        if (state == 0) {
            _stage = Stage::returning;
            _err << u"transfer done; waiting for the device to restart"_s << Qt::endl;
            return;
        }
        _stage = Stage::failed;
        _failure = u"the device reported a failed transfer (state %1)"_s.arg(state);
    });

    auto &bus = GlobalEventBus::instance();
    _subscriptions.push_back(
        bus.on<ZkDeviceStateChangeEvent>(this, [this](const ZkDeviceStateChangeEvent &e) {
            _connected = e.status == ConnectionStatus::connected;
            if (e.status != ConnectionStatus::notConnected)
                return;
            if (_stage == Stage::returning) {
                _wentAway = true;
            } else if (_stage == Stage::transferring) {
                _stage = Stage::failed;
                _failure = u"the device was disconnected during the transfer; its firmware "
                           u"is unchanged"_s;
            }
        }));
    // Subscribed after the data provider: its version is up to date when this runs.
    _subscriptions.push_back(
        bus.on<ZkMessageNoticeEvent>(this, [this](const ZkMessageNoticeEvent &e) {
            // Global data counts only after the device left, so an answer from before the restart
            // cannot pass as its return.
            if (e.command == DeviceCommand::globalData && _stage == Stage::returning && _wentAway)
                ++_globalData;
        }));
}

// 1 is the exit status run returns for every failure.
int CliFirmware::_fail(const QString &message)
{
    _err << u"brevane-cli: "_s << message << Qt::endl;
    return 1;
}

// True once condition holds, false if the deadline passes first. With restartOnProgress, a new
// report resets the full limit: with the 30 s idle limit, a report at 25 s moves the end to 55 s.
QCoro::Task<bool> CliFirmware::_waitFor(std::function<bool()> condition,
                                        std::chrono::milliseconds limit, bool restartOnProgress)
{
    QDeadlineTimer deadline(limit);
    int reports = _reports;
    // The repeating timer resumes the loop on each tick.
    QTimer poll;
    poll.start(pollInterval);
    while (!condition()) {
        if (restartOnProgress && _reports != reports) {
            reports = _reports;
            deadline.setRemainingTime(limit);
        }
        if (deadline.hasExpired())
            co_return false;
        co_await poll;
    }
    co_return true;
}

QCoro::Task<int> CliFirmware::run(QString path, bool inUpdater)
{
    // The checks of "Update Now", or of "Firmware Update" on a device in its updater,
    // come before anything opens the file.
    const FirmwareFileCheck check = inUpdater ? ConnectController::checkPickedFile(path)
                                              : ConnectController::checkTypedPath(path);
    if (!check.ok)
        co_return _fail(check.message.trimmed());
    const QString version = DeviceManager::getVersionString(path);

    // A device already in its updater takes the file directly; otherwise updateNow restarts it
    // into the updater first.
    if (inUpdater) {
        _firmware.updateFirmwareWithFile(path);
    } else {
        _err << u"restarting the device into its updater"_s << Qt::endl;
        ConnectController::updateNow(path);
    }

    // The restart, the offer and the gate.
    const auto gate =
        std::chrono::duration_cast<std::chrono::milliseconds>(Durations::current().firmwareGate);
    // The offer may take a connection, an answer and the gate; with connect 5 s, answer 2 s and a
    // 10 s gate, 17 s.
    const auto offerLimit = _timeouts.connect + _timeouts.answer + gate;
    QCoro::Task<bool> offering =
        _waitFor([this] { return _stage != Stage::offering; }, offerLimit, false);
    // A refusal also ends this wait with true; the failed stage then passes through the transfer
    // wait at once and is reported below.
    const bool offered = co_await offering;
    if (!offered)
        co_return _fail(inUpdater ? u"the device did not take the firmware"_s
                                  : u"the device did not come back in its updater"_s);

    // The transfer, as long as progress keeps coming.
    QCoro::Task<bool> transferring =
        _waitFor([this] { return _stage != Stage::transferring; }, transferIdleLimit, true);
    // The result is not needed: the stage tells whether the wait timed out or the transfer ended.
    co_await transferring;
    if (_stage == Stage::transferring)
        co_return _fail(u"the transfer stopped reporting progress"_s);
    if (_stage == Stage::failed)
        co_return _fail(_failure);

    // The restart into the normal firmware, then its global data.
    QCoro::Task<bool> returning =
        _waitFor([this] { return _stage == Stage::failed || _globalData > 0; },
                 _timeouts.connect + _timeouts.answer, false);
    const bool back = co_await returning;
    if (_stage == Stage::failed)
        co_return _fail(_failure);
    if (!back)
        co_return _fail(u"the device did not come back in its normal firmware"_s);
    // The running version comes from the data provider, refreshed before this object's handler
    // counted the answer.
    const QString running = _data.globalModel().firmWareVersion;
    _out << u"firmware: "_s << running << Qt::endl;
    // The version texts must match exactly.
    if (running != version)
        co_return _fail(u"the device runs "_s + running + u", not "_s + version);
    co_return 0;
}
