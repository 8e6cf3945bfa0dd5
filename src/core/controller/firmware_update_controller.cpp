#include "firmware_update_controller.h"

#include "extension/ex_string.h"
#include "resource/localizations.h"
#include "usb_tools/ZkDeviceManager.h"
#include "usb_tools/device_commands.h"
#include "usb_tools/device_manager.h"
#include "utils/debug_log.h"
#include "utils/durations.h"
#include "utils/ui_facade.h"

#include <QFileInfo>
#include <QPointer>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

constexpr int offerAccepted = 3; // send-report status of 0x69 when the updater takes it
constexpr int versionFieldBytes = 5;
constexpr int transferMode = 2; // the firmware pump

QString notCompatible()
{
    return ZkLocalizations::tr(u"The firmware file is not compatible with your device. ");
}

QString currentName()
{
    ZkDevice *device = ZkDeviceManager::instance().getCurrentDevice();
    return device ? device->name : QString();
}

bool isFamilyDevice(const QString &name)
{
    return ZkDeviceManager::supportedPortNames().contains(name);
}

// The library's two checks, both needed: the file is firmware for this device and
// its checksum is right.
bool passesNativeChecks(const QString &path)
{
    ZkDevice *device = ZkDeviceManager::instance().getCurrentDevice();
    return device && device->isDeviceFirmware(path) && device->isCrcFirmware(path);
}

} // namespace

FirmwareUpdateController::FirmwareUpdateController(QObject *parent)
    : QObject(parent)
{
    auto &bus = GlobalEventBus::instance();
    _subscriptions.push_back(
        bus.on<ZkJumpFirmwareEvent>(this, [this](const ZkJumpFirmwareEvent &e) { _onJump(e); }));
    _subscriptions.push_back(bus.on<ZkDeviceStateChangeEvent>(
        this, [this](const ZkDeviceStateChangeEvent &e) { _onStateChange(e); }));
    _subscriptions.push_back(bus.on<ZkMessageNoticeEvent>(
        this, [this](const ZkMessageNoticeEvent &e) { _onNotice(e); }));
    _subscriptions.push_back(bus.on<ZkMessageSendOverEvent>(
        this, [this](const ZkMessageSendOverEvent &e) { _onSendOver(e); }));
    _subscriptions.push_back(bus.on<ZkMessageProcessEvent>(
        this, [this](const ZkMessageProcessEvent &e) { _onProcess(e); }));
}

FirmwareUpdateController::~FirmwareUpdateController() = default;

FirmwareFileCheck FirmwareUpdateController::checkPickedFile(const QString &path)
{
    if (path.isEmpty() || QFileInfo(path).suffix() != u"bin"_s)
        return {false,
                ZkLocalizations::tr(u"Please check the file you want to update and try again. ")};
    if (!passesNativeChecks(path))
        return {false, notCompatible()};
    return {true, {}};
}

FirmwareFileCheck FirmwareUpdateController::checkTypedPath(const QString &path)
{
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return {
            false,
            ZkLocalizations::tr(u"Please check the file path you want to update and try again. ")};
    if (!passesNativeChecks(path))
        return {false, notCompatible()};
    return {true, {}};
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

QString FirmwareUpdateController::refusalMessage(const QString &deviceName)
{
    // The TONEKILN's updater refuses a file of another kind with the same answer.
    if (deviceName == QStringView(ZkDeviceManager::tonekiln))
        return notCompatible();
    return ZkLocalizations::tr(
        u"This firmware version is lower than the current version and cannot be updated.");
}

QCoro::Task<bool> FirmwareUpdateController::updateFirmware()
{
    Q_EMIT showLoadingRequested();
    // Named arguments: GCC 12 destroys temporaries of a co_await expression twice.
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
    if (isFamilyDevice(currentName())) {
        _runGate(path, "manual");
        return true;
    }
    _startTransfer(path);
    return true;
}

void FirmwareUpdateController::onUpdaterMode()
{
    const bool family = isFamilyDevice(currentName());
    if (!_firmwarePath || !family) {
        Q_EMIT dismissLoadingRequested(true);
        if (!_firmwarePath)
            return;
    }
    if (family) {
        // One offer per restart, even when the device is asked for its mode again.
        if (!_gatePending)
            _runGate(*_firmwarePath, "auto");
        return;
    }
    _startTransfer(*_firmwarePath);
}

void FirmwareUpdateController::_runGate(const QString &path, const char *name)
{
    ZkDevice *device = ZkDeviceManager::instance().getCurrentDevice();
    if (!device)
        return;
    // An objection to an earlier offer must not stall this one: only an answer to
    // this offer may stop it.
    _isContinue = true;
    const QString version = DeviceManager::getVersionNumString(path);
    device->sendMessage(DeviceCommand::firmwareVersion,
                        {{u"data"_s, ZkMapDataEle::stringField(versionFieldBytes, version)}});
    const QString gate = QString::fromLatin1(name);
    debugInfoLog(u"### "_s + gate + u" gate scheduled"_s);
    _gatePending = true;
    QTimer::singleShot(Durations::current().firmwareGate, this, [this, path, gate] {
        _gatePending = false;
        debugInfoLog(u"### "_s + gate + u" gate fired, isContinue="_s
                     + (_isContinue ? u"true"_s : u"false"_s));
        const bool proceeding = _isContinue && !path.isEmpty();
        Q_EMIT gateFired(proceeding);
        if (proceeding)
            _startTransfer(path);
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

void FirmwareUpdateController::_onJump(const ZkJumpFirmwareEvent &event)
{
    _firmwarePath = event.path;
    Q_EMIT jumpReceived(event.path);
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
        _isContinue = false; // the updater objects to the offered version
}

void FirmwareUpdateController::_onSendOver(const ZkMessageSendOverEvent &event)
{
    if (event.command != DeviceCommand::firmwareVersion)
        return;
    if (event.status == offerAccepted) {
        _isContinue = true;
        return;
    }
    _isContinue = false;
    Q_EMIT dismissLoadingRequested(false);
    const QString message = refusalMessage(currentName());
    ExString::showWarningToast(message);
    _setProgress(0, _total);
    if (ZkDevice *device = ZkDeviceManager::instance().getCurrentDevice())
        device->startJuceCallbackTimer(transferMode, true);
    Q_EMIT offerRefused(message);
}

void FirmwareUpdateController::_onProcess(const ZkMessageProcessEvent &event)
{
    Q_EMIT transferReported();
    if (event.state == 1) {
        if (event.total != 0)
            _setProgress(event.process, event.total);
        return;
    }
    if (event.state != 0)
        _setProgress(0, _total);
    if (ZkDevice *device = ZkDeviceManager::instance().getCurrentDevice())
        device->startJuceCallbackTimer(transferMode, true);
    Q_EMIT transferEnded(event.state);
}

void FirmwareUpdateController::_setProgress(double progress, double total)
{
    if (progress == _progress && total == _total)
        return;
    _progress = progress;
    _total = total;
    Q_EMIT progressChanged(_progress, _total);
}
