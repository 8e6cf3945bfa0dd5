#include "firmware_update_controller.h"

#include "extension/ex_string.h"
#include "provider/device_data_provider.h"
#include "readers/firmware_version.h"
#include "resource/localizations.h"
#include "runtime/debug_log.h"
#include "runtime/durations.h"
#include "runtime/user_path.h"
#include "ui_boundary/ui_facade.h"
#include "usb_tools/device_commands.h"
#include "usb_tools/device_manager.h"
#include "usb_tools/device_models.h"

#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

// The send-over status with which the device accepts an offered firmware version.
constexpr int firmwareAccepted = 3;
// Progress report states: 1 a transfer step; any other ends the transfer.
constexpr int transferStep = 1;
constexpr int versionFieldBytes = 5; // the offered version text ("V123")
constexpr int transferMode = 2; // the firmware pump

QString notCompatible()
{
    return ZkLocalizations::tr(u"The firmware file is not compatible with your device. ");
}

// What the file's head and the library's two checks say, damage first: a file
// whose head or checksum is wrong is damaged, whatever model it names; a whole
// file must be firmware for this device. Only called for a file that
// UserPath::check took.
FirmwareFileCheck checkFileItself(const QString &path)
{
    ZkDevice *device = ZkDeviceManager::instance().getCurrentDevice();
    if (!device)
        return {false, notCompatible()};
    QFile file(path);
    // A picked file gone meanwhile is refused as the library refuses it.
    if (!file.open(QIODevice::ReadOnly))
        return {false, notCompatible()};
    const QByteArray head = file.read(firmwareHeadBytes);
    const FirmwareHead read = readFirmwareHead(head, QFileInfo(path).size());
    if (!read.problem.isEmpty() || !device->isCrcFirmware(path)) {
        debugErrorLog(u"firmware file "_s + path + u" is damaged: "_s
                      + (read.problem.isEmpty() ? u"its checksum is wrong"_s : read.problem));
        return {false, ZkLocalizations::tr(u"The firmware file is damaged. ")};
    }
    if (!device->isDeviceFirmware(path))
        return {false, notCompatible()};
    return {true, {}};
}

// The device refuses a version older than or the same as the one it runs: say so
// before it is restarted into its updater for nothing.
FirmwareFileCheck checkVersion(const QString &path)
{
    const DeviceDataProvider *data = DeviceDataProvider::current();
    const QString running = data ? data->globalModel().firmWareVersion : QString();
    // Until the device has said what it runs, the comparison cannot be made, and
    // a file it would refuse would restart it into its updater for nothing.
    if (running.isEmpty())
        return {false,
                ZkLocalizations::tr(u"The device has not said which firmware it runs yet: "
                                    u"try again in a moment")};
    const QString version = DeviceManager::getVersionString(path);
    switch (compareFirmwareVersions(version, running)) {
    case FirmwareVersionOrder::older:
        return {
            false,
            ZkLocalizations::tr(u"%1 is older than the %2 the device runs").arg(version, running)};
    case FirmwareVersionOrder::same:
        return {false, ZkLocalizations::tr(u"the device already runs %1").arg(running)};
    case FirmwareVersionOrder::newer:
    case FirmwareVersionOrder::unknown:
        break;
    }
    return {true, {}};
}

} // namespace

FirmwareUpdateController::FirmwareUpdateController(QObject *parent)
    : QObject(parent)
{
    auto &bus = GlobalEventBus::instance();
    _jumpEvents =
        bus.on<ZkJumpFirmwareEvent>(this, [this](const ZkJumpFirmwareEvent &e) { _onJump(e); });
    _stateEvents = bus.on<ZkDeviceStateChangeEvent>(
        this, [this](const ZkDeviceStateChangeEvent &e) { _onStateChange(e); });
    _noticeEvents =
        bus.on<ZkMessageNoticeEvent>(this, [this](const ZkMessageNoticeEvent &e) { _onNotice(e); });
    _sendOverEvents = bus.on<ZkMessageSendOverEvent>(
        this, [this](const ZkMessageSendOverEvent &e) { _onSendOver(e); });
    _processEvents = bus.on<ZkMessageProcessEvent>(
        this, [this](const ZkMessageProcessEvent &e) { _onProcess(e); });
}

void FirmwareUpdateController::_onStateChange(const ZkDeviceStateChangeEvent &event)
{
    if (event.status == ConnectionStatus::connecting
        || event.status == ConnectionStatus::notConnected)
        _setProgress(0, _total);
}

void FirmwareUpdateController::_onNotice(const ZkMessageNoticeEvent &event)
{
    if (event.command == DeviceCommand::firmwareVersion)
        _isContinue = false; // the device objects to the offered version
}

void FirmwareUpdateController::normalFirmwareFound()
{
    _updatePump.reset();
}

void FirmwareUpdateController::_onSendOver(const ZkMessageSendOverEvent &event)
{
    if (event.command != DeviceCommand::firmwareVersion)
        return;
    if (event.status == firmwareAccepted) {
        _isContinue = true;
        return;
    }
    _isContinue = false;
    const DeviceModel *found = ZkDeviceManager::instance().currentModel();
    const DeviceModel &model = found ? *found : DeviceModels::fallback();
    _refuse(ZkLocalizations::tr(model.firmwareRefusedText));
}

QString FirmwareUpdateController::leaveUpdaterText()
{
    return ZkLocalizations::tr(u"The device stays in its updater: switch it off and on again to "
                               u"start the firmware it has, or update it with a newer file.");
}

void FirmwareUpdateController::_refuse(const QString &message)
{
    _offerRefused = true;
    Q_EMIT dismissLoadingRequested(false);
    // Every refusal comes from the updater, which the device does not leave by itself.
    Q_EMIT firmwareRefused(message.trimmed() + u' ' + leaveUpdaterText());
    _setProgress(0, _total);
    _stopFirmwarePump();
}

void FirmwareUpdateController::_onProcess(const ZkMessageProcessEvent &event)
{
    Q_EMIT transferReported();
    if (event.state == transferStep) {
        if (event.total != 0)
            _setProgress(event.process, event.total);
        return;
    }
    if (event.state != 0)
        _setProgress(0, _total);
    _stopFirmwarePump();
    Q_EMIT transferEnded(event.state);
}

FirmwareFileCheck FirmwareUpdateController::checkPickedFile(const QString &path)
{
    if (path.isEmpty() || QFileInfo(path).suffix() != u"bin"_s)
        return {false,
                ZkLocalizations::tr(u"Please check the file you want to update and try again. ")};
    // The library opens the file: a missing one it refuses as not compatible.
    if (const UserPath::UserPathResult file = UserPath::check(path, UserPath::Kind::firmwareFile);
        !file.ok && file.problem != UserPath::Problem::missing)
        return {false, file.message};
    return checkFileItself(path);
}

FirmwareFileCheck FirmwareUpdateController::checkTypedPath(const QString &path)
{
    const UserPath::UserPathResult file = UserPath::check(path, UserPath::Kind::firmwareFile);
    if (file.problem == UserPath::Problem::missing || file.problem == UserPath::Problem::folder)
        return {
            false,
            ZkLocalizations::tr(u"Please check the file path you want to update and try again. ")};
    if (!file.ok)
        return {false, file.message};
    if (const FirmwareFileCheck itself = checkFileItself(path); !itself.ok)
        return itself;
    return checkVersion(path);
}

bool FirmwareUpdateController::updateNow(const QString &path)
{
    ZkDevice *device = ZkDeviceManager::instance().getCurrentDevice();
    if (!device)
        return false;
    device->sendMessage(DeviceCommand::enterUpdater, {});
    GlobalEventBus::instance().fire(ZkJumpFirmwareEvent {path});
    return true;
}

QCoro::Task<bool> FirmwareUpdateController::updateFirmware()
{
    Q_EMIT showLoadingRequested();
    const QString title = ZkLocalizations::tr(u"Firmware Update");
    const QStringList anyType;
    const QPointer<FirmwareUpdateController> self(this);
    const QStringList files = co_await FilePicker::pickFiles(title, anyType, false);
    if (!self)
        co_return false; // the page went away while the dialog was open
    if (files.isEmpty()) {
        Q_EMIT dismissLoadingRequested(false);
        co_return true;
    }
    co_return updateFirmwareWithFile(files.first());
}

bool FirmwareUpdateController::updateFirmwareWithFile(const QString &path)
{
    const FirmwareFileCheck check = checkPickedFile(path);
    if (!check.ok) {
        ExString::showWarningToast(check.message);
        Q_EMIT dismissLoadingRequested(false);
        return false;
    }
    if (ZkDeviceManager::instance().currentModel())
        _runGate(path, "manual");
    else
        _startTransfer(path); // a device outside the family takes the file at once
    return true;
}

void FirmwareUpdateController::_onJump(const ZkJumpFirmwareEvent &event)
{
    _firmwarePath = event.path;
    _updatePump.emplace();
    Q_EMIT jumpReceived(event.path);
}

void FirmwareUpdateController::updaterFound()
{
    debugInfoLog(u"updater found, firmwarePath="_s + _firmwarePath.value_or(u"null"_s));
    const bool family = ZkDeviceManager::instance().currentModel() != nullptr;
    if (!_firmwarePath || !family) {
        Q_EMIT dismissLoadingRequested(true);
        if (!_firmwarePath)
            return;
    }
    if (!family) {
        _startTransfer(*_firmwarePath);
        return;
    }
    // One offer per restart, even when the device is asked for its mode again.
    if (!_gatePending)
        _runGate(*_firmwarePath, "auto");
}

void FirmwareUpdateController::_runGate(const QString &path, const char *name)
{
    ZkDevice *device = ZkDeviceManager::instance().getCurrentDevice();
    if (!device)
        return;
    // An objection to an earlier offer must not stall this one: only an answer to
    // this offer may stop it.
    _isContinue = true;
    _offerRefused = false;
    const QString version = DeviceManager::getVersionNumString(path);
    device->sendMessage(DeviceCommand::firmwareVersion,
                        {{u"data"_s, ZkMapDataEle::stringField(versionFieldBytes, version)}});
    const QString gate = QString::fromLatin1(name);
    debugInfoLog(u"### "_s + gate + u" gate scheduled"_s);
    _gatePending = true;
    _updatePump.emplace();
    QTimer::singleShot(Durations::current().firmwareGate, this, [this, path, gate] {
        _gatePending = false;
        debugInfoLog(u"### "_s + gate + u" gate fired, isContinue="_s
                     + (_isContinue ? u"true"_s : u"false"_s));
        const bool proceeding = _isContinue && !path.isEmpty();
        Q_EMIT gateFired(proceeding);
        _updatePump.reset(); // a transfer runs the firmware pump of its own
        if (proceeding) {
            _startTransfer(path);
            return;
        }
        // The file is done with: a later answer from the updater does not offer it again.
        _firmwarePath.reset();
        // An objection comes as a notice after the offer was taken: nothing has
        // closed the loading dialog or told the user yet.
        if (!_offerRefused)
            _refuse(ZkLocalizations::tr(
                u"The device objected to this firmware version; nothing was transferred."));
    });
}

void FirmwareUpdateController::_startTransfer(const QString &path)
{
    ZkDevice *device = ZkDeviceManager::instance().getCurrentDevice();
    if (!device)
        return; // gone while the gate waited: nothing to transfer to
    device->startUpdateFirmware(path);
    device->startJuceCallbackTimer(transferMode, false);
    _firmwarePath.reset();
    Q_EMIT transferStarted(path);
}

void FirmwareUpdateController::_stopFirmwarePump()
{
    if (ZkDevice *device = ZkDeviceManager::instance().getCurrentDevice())
        device->startJuceCallbackTimer(transferMode, true);
}

void FirmwareUpdateController::_setProgress(double progress, double total)
{
    if (progress == _progress && total == _total)
        return;
    _progress = progress;
    _total = total;
    Q_EMIT progressChanged(_progress, _total);
}
