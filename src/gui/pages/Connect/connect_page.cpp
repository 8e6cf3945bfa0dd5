#include "connect_page.h"

#include "controller/connection_status_controller.h"
#include "extension/ex_string.h"
#include "firmwareUpdateWidget.h"
#include "firmware_up_widget.h"
#include "not_connected_widget.h"
#include "pages/update_helper/update_helper.h"
#include "product_picture.h"
#include "resource/localizations.h"
#include "usb_tools/ZkDeviceManager.h"
#include "usb_tools/device_commands.h"
#include "utils/debug_log.h"
#include "utils/durations.h"
#include "widget/loading.h"
#include "widget/root_navigator.h"

#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

QString listText(const QList<int> &values)
{
    QStringList parts;
    parts.reserve(values.size());
    for (int v : values)
        parts << QString::number(v);
    return u"["_s + parts.join(u", "_s) + u"]"_s;
}

bool isFamilyDevice(const QString &name)
{
    return ZkDeviceManager::supportedPortNames().contains(name);
}

// The firmware loading panel sits in the topmost route while it is open. Only
// such a route is closed on the page's behalf: a dialog that someone else
// opened stays.
bool closeTopLoadingRoute()
{
    RootNavigator *navigator = RootNavigator::current();
    if (!navigator)
        return false;
    NavigatorRoute *top = navigator->topRoute();
    if (!top || !top->content())
        return false;
    const bool isLoadingPanel = qobject_cast<LoadingDialog *>(top->content())
        || top->content()->findChild<LoadingDialog *>();
    if (!isLoadingPanel)
        return false;
    return navigator->removeRoute(top);
}

} // namespace

ConnectPage::ConnectPage(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(u"connectPage"_s);
    _layout = new QVBoxLayout(this);
    _layout->setContentsMargins(0, 0, 0, 0);

    // The home page registers the shared controller; a page on its own keeps one.
    _controller = ConnectionStatusController::find();
    if (!_controller)
        _controller = new ConnectionStatusController(this);
    connect(_controller, &ConnectionStatusController::statusChanged, this, &ConnectPage::_rebuild);

    ZkDeviceManager::instance().startScanTimer();
    listenEvent();
    _rebuild();
}

ConnectPage::~ConnectPage() = default;

ConnectionStatus ConnectPage::status() const
{
    return _controller ? _controller->status() : ConnectionStatus::notConnected;
}

void ConnectPage::listenEvent()
{
    _subscriptions.clear();
    auto &bus = GlobalEventBus::instance();
    _subscriptions.push_back(bus.on<ZkJumpFirmwareEvent>(
        this, [this](const ZkJumpFirmwareEvent &e) { _onJumpFirmware(e); }));
    _subscriptions.push_back(bus.on<ZkDeviceStateChangeEvent>(
        this, [this](const ZkDeviceStateChangeEvent &e) { _onStateChange(e); }));
    _subscriptions.push_back(bus.on<ZkMessageNoticeEvent>(
        this, [this](const ZkMessageNoticeEvent &e) { _onNotice(e); }));
    _subscriptions.push_back(bus.on<ZkMessageSendOverEvent>(
        this, [this](const ZkMessageSendOverEvent &e) { _onSendOver(e); }));
    _subscriptions.push_back(bus.on<ZkMessageProcessEvent>(
        this, [this](const ZkMessageProcessEvent &e) { _onProcess(e); }));
}

void ConnectPage::goConnected()
{
    closeTopLoadingRoute();
    _isLoadingShown = false;
    if (_controller)
        _controller->setStatus(ConnectionStatus::connected);
    GlobalEventBus::instance().fire(ZkDeviceStateChangeEvent {ConnectionStatus::connected});
}

void ConnectPage::goConnecting()
{
    _setProgress(0, _total);
    requestSoftState();
}

void ConnectPage::requestSoftState()
{
    QTimer::singleShot(Durations::current().softStateDelay, this, [] {
        if (ZkDevice *device = ZkDeviceManager::instance().getCurrentDevice())
            device->requestMessage(DeviceCommand::runningMode);
    });
}

void ConnectPage::_onJumpFirmware(const ZkJumpFirmwareEvent &event)
{
    // The loading panel of "Update Now" is now the firmware loading dialog.
    _firmwarePath = event.path;
    _isLoadingShown = true;
    _rebuild();
}

void ConnectPage::_onStateChange(const ZkDeviceStateChangeEvent &event)
{
    if (_controller)
        _controller->setStatus(event.status);
    switch (event.status) {
    case ConnectionStatus::connecting:
        goConnecting();
        break;
    case ConnectionStatus::notConnected:
        _setProgress(0, _total);
        break;
    case ConnectionStatus::connected:
    case ConnectionStatus::connectedFirmware:
        break;
    }
    _rebuild();
}

void ConnectPage::_onNotice(const ZkMessageNoticeEvent &event)
{
    if (event.command == DeviceCommand::firmwareVersion) {
        _isContinue = false; // the device objects to the offered version
        return;
    }
    if (event.command != DeviceCommand::runningMode)
        return;

    debugInfoLog(u"### 0x30 notice data="_s + listText(event.data) + u" firmwarePath="_s
                 + _firmwarePath.value_or(u"null"_s));
    if (event.data.size() < 2) {
        // Without the mode byte nothing can be decided; the device stays "connecting".
        debugErrorLog(u"running mode answer too short: "_s + listText(event.data));
        return;
    }
    if (event.data.at(1) == 0) {
        goConnected();
        return;
    }
    if (_controller)
        _controller->setStatus(ConnectionStatus::connectedFirmware);
    if (!_firmwarePath || !isFamilyDevice(currentDeviceName()))
        _dismissFirmwareLoadingDialog(true);
}

void ConnectPage::_onSendOver(const ZkMessageSendOverEvent &event)
{
    if (event.command != DeviceCommand::firmwareVersion)
        return;
    if (event.status == 3) {
        _isContinue = true;
        return;
    }
    _isContinue = false;
    _dismissFirmwareLoadingDialog();
    if (currentDeviceName() == QStringView(ZkDeviceManager::tonekiln))
        ExString::showWarningToast(
            ZkLocalizations::tr(u"The firmware file is not compatible with your device. "));
    else
        ExString::showWarningToast(ZkLocalizations::tr(
            u"This firmware version is lower than the current version and cannot be updated."));
    _setProgress(0, _total);
    if (ZkDevice *device = ZkDeviceManager::instance().getCurrentDevice())
        device->startJuceCallbackTimer(2, true);
}

void ConnectPage::_onProcess(const ZkMessageProcessEvent &event)
{
    // The first report of a transfer replaces the loading panel.
    closeTopLoadingRoute();
    _isLoadingShown = false;
    ZkDevice *device = ZkDeviceManager::instance().getCurrentDevice();
    if (event.state == 1) {
        if (event.total != 0)
            _setProgress(event.process, event.total);
        return;
    }
    if (event.state != 0)
        _setProgress(0, _total);
    if (device)
        device->startJuceCallbackTimer(2, true);
}

void ConnectPage::_setProgress(double progress, double total)
{
    if (progress == _progress && total == _total)
        return;
    _progress = progress;
    _total = total;
    Q_EMIT progressChanged(_progress, _total);
    _rebuild();
}

void ConnectPage::_dismissFirmwareLoadingDialog(bool force)
{
    if (!_isLoadingShown && !force)
        return;
    closeTopLoadingRoute();
    _isLoadingShown = false;
}

void ConnectPage::_rebuild()
{
    Screen wanted = Screen::notConnected;
    switch (status()) {
    case ConnectionStatus::notConnected:
    case ConnectionStatus::connecting:
        wanted = Screen::notConnected;
        break;
    case ConnectionStatus::connected:
        wanted = Screen::firmwareUp;
        break;
    case ConnectionStatus::connectedFirmware:
        wanted = Screen::update;
        break;
    }
    const QString device = currentDeviceName();

    // The screen stays (keeping what the user typed) unless another one is due
    // or another model is connected.
    if (_screen && _screenKind == wanted
        && (wanted == Screen::notConnected || _screenDevice == device)) {
        if (auto *update = qobject_cast<FirmwareUpdateWidget *>(_screen.data()))
            update->setProgress(_progress, _total);
        return;
    }

    if (_screen) {
        _layout->removeWidget(_screen);
        _screen->hide();
        _screen->deleteLater();
    }
    QWidget *screen = nullptr;
    switch (wanted) {
    case Screen::notConnected: {
        auto *notConnected = new NotConnectedWidget(this);
        connect(notConnected, &NotConnectedWidget::updateHelperRequested, this, [] {
            if (RootNavigator *navigator = RootNavigator::current())
                UpdateHelper::show(navigator);
        });
        screen = notConnected;
        break;
    }
    case Screen::firmwareUp:
        screen = new FirmwareUpWidget(device, this);
        break;
    case Screen::update:
        screen = new FirmwareUpdateWidget(device, _progress, _total, this);
        break;
    }
    _screen = screen;
    _screenKind = wanted;
    _screenDevice = device;
    _layout->addWidget(screen);
    screen->show();
}
