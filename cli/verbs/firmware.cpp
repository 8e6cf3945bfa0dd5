// brevane-cli firmware FILE.bin: the checks and the gates of "Update Now" (or of
// "Firmware Update" for a device already in its updater) through the session's
// connection step, the transfer with its progress on stderr, and the device's return
// in its normal firmware. Done only when the device came back with the file's
// version.
#include "cli_command.h"
#include "cli_progress.h"
#include "cli_session.h"
#include "cli_words.h"

#include "controller/firmware_update_controller.h"
#include "runtime/durations.h"
#include "usb_tools/device_commands.h"
#include "usb_tools/device_events.h"
#include "usb_tools/device_manager.h"

#include <vector>

using namespace Qt::StringLiterals;

namespace {

// How long the transfer may go without a progress report before it is given up.
constexpr std::chrono::milliseconds transferIdleLimit {30000};

// One update: follows the connection step's signals and the device's events
// through its stages.
class FirmwareUpdate final : public QObject
{
public:
    explicit FirmwareUpdate(CliSession *session);

    QCoro::Task<int> run(QString path);

private:
    enum class Stage { offering, transferring, returning, done, failed };

    int _fail(const QString &message);

    CliSession *_session;
    QTextStream &_err;
    Stage _stage = Stage::offering;
    QString _failure;
    bool _wentAway = false; // the device left the scan since the transfer ended
    int _globalData = 0; // global-data answers handled since the transfer ended
    int _reports = 0; // progress reports, to keep the idle wait going
    ProgressPrinter _progress;
    std::vector<GlobalEventBus::Subscription> _subscriptions;
};

FirmwareUpdate::FirmwareUpdate(CliSession *session)
    : _session(session)
    , _err(session->err())
    , _progress(session->err())
{
    FirmwareUpdateController *firmware = session->connectStep().firmwareUpdate();
    connect(firmware, &FirmwareUpdateController::firmwareRefused, this, [this](const QString &m) {
        _stage = Stage::failed;
        _failure = m.trimmed();
    });
    connect(firmware, &FirmwareUpdateController::gateFired, this, [this](bool proceeding) {
        if (proceeding || _stage == Stage::failed)
            return;
        _stage = Stage::failed;
        _failure = u"the device objected to this firmware version; nothing was transferred"_s;
    });
    connect(firmware, &FirmwareUpdateController::transferStarted, this, [this] {
        _stage = Stage::transferring;
        _err << u"transferring..."_s << Qt::endl;
    });
    connect(firmware, &FirmwareUpdateController::progressChanged, this,
            [this](double progress, double total) {
                ++_reports;
                if (progress > 0)
                    _progress.showLine(
                        u"progress: %1 / %2"_s.arg(qint64(progress)).arg(qint64(total)), false);
            });
    connect(firmware, &FirmwareUpdateController::transferEnded, this, [this](int state) {
        _progress.end();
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
            if (e.command == DeviceCommand::globalData && _stage == Stage::returning && _wentAway)
                ++_globalData;
        }));
}

int FirmwareUpdate::_fail(const QString &message)
{
    return _session->fail(CliSession::deviceFailure, message);
}

QCoro::Task<int> FirmwareUpdate::run(QString path)
{
    // The checks of "Update Now", or of "Firmware Update" on a device in its updater,
    // come before anything opens the file.
    const bool inUpdater = _session->inUpdater();
    const FirmwareFileCheck check = inUpdater ? FirmwareUpdateController::checkPickedFile(path)
                                              : FirmwareUpdateController::checkTypedPath(path);
    if (!check.ok)
        co_return _fail(u"firmware: "_s + check.message.trimmed());
    const QString version = DeviceManager::getVersionString(path);

    if (inUpdater) {
        _session->connectStep().firmwareUpdate()->updateFirmwareWithFile(path);
    } else {
        _err << u"restarting the device into its updater"_s << Qt::endl;
        FirmwareUpdateController::updateNow(path);
    }

    // The restart, the offer and the gate.
    const CliTimeouts::Table &timeouts = _session->timeouts();
    const auto gate =
        std::chrono::duration_cast<std::chrono::milliseconds>(Durations::current().firmwareGate);
    QCoro::Task<bool> offering = _session->waitUntil([this] { return _stage != Stage::offering; },
                                                     timeouts.connect + timeouts.answer + gate);
    const bool offered = co_await offering;
    if (!offered)
        co_return _fail(inUpdater ? u"the device did not take the firmware"_s
                                  : u"the device did not come back in its updater"_s);

    // The transfer, as long as progress keeps coming: each report starts the idle
    // limit afresh.
    while (_stage == Stage::transferring) {
        const int reports = _reports;
        QCoro::Task<bool> progressing = _session->waitUntil(
            [this, reports] { return _stage != Stage::transferring || _reports != reports; },
            transferIdleLimit);
        if (!co_await progressing)
            break;
    }
    if (_stage == Stage::transferring)
        co_return _fail(u"the transfer stopped reporting progress"_s);
    if (_stage == Stage::failed)
        co_return _fail(_failure);

    // The restart into the normal firmware, then its global data.
    QCoro::Task<bool> returning =
        _session->waitUntil([this] { return _stage == Stage::failed || _globalData > 0; },
                            timeouts.connect + timeouts.answer);
    const bool back = co_await returning;
    if (_stage == Stage::failed)
        co_return _fail(_failure);
    if (!back)
        co_return _fail(u"the device did not come back in its normal firmware"_s);
    const QString running = _session->data().globalModel().firmWareVersion;
    _session->out() << u"firmware: "_s << running << Qt::endl;
    if (running != version)
        co_return _fail(u"the device runs "_s + running + u", not "_s + version);
    co_return CliSession::done;
}

class FirmwareCommand final : public CliCommand
{
public:
    explicit FirmwareCommand(QString path)
        : _path(std::move(path))
    { }

    Needs needs() const override { return Needs::deviceOrUpdater; }
    QStringList words() const override { return {u"firmware"_s, _path}; }

    QCoro::Task<int> run(CliSession *session) override
    {
        FirmwareUpdate update(session);
        QCoro::Task<int> updating = update.run(_path);
        co_return co_await updating;
    }

private:
    QString _path;
};

} // namespace

CliParseResult parseFirmware(const CliVerbWords &words)
{
    if (words.args.size() != 1)
        return CliParseResult::usage(u"firmware: give one firmware file (.bin)"_s);
    // Compared exactly, as the window's file button does.
    if (const QString problem =
            cliFileTypeProblem(words.verb, words.args.first(), u"bin"_s, Qt::CaseSensitive);
        !problem.isEmpty())
        return CliParseResult::usage(problem);
    if (const QString problem =
            cliFileProblem(words.verb, words.args.first(), UserPath::Kind::firmwareFile);
        !problem.isEmpty())
        return CliParseResult::usage(problem);
    return CliParseResult::of(std::make_unique<FirmwareCommand>(words.args.first()));
}
