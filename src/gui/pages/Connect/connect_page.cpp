#include "connect_page.h"

#include "controller/connection_status_controller.h"
#include "firmwareUpdateWidget.h"
#include "firmware_loading.h"
#include "firmware_up_widget.h"
#include "not_connected_widget.h"
#include "pages/update_helper/update_helper.h"
#include "product_picture.h"
#include "usb_tools/ZkDeviceManager.h"
#include "usb_tools/device_commands.h"
#include "utils/debug_log.h"
#include "utils/durations.h"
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

} // namespace

ConnectPage::ConnectPage(QWidget *parent)
    : QWidget(parent)
    , _firmware(new FirmwareUpdateController(this))
{
    setObjectName(u"connectPage"_s);
    _layout = new QVBoxLayout(this);
    _layout->setContentsMargins(0, 0, 0, 0);

    // The home page registers the shared controller; a page on its own keeps one.
    _controller = ConnectionStatusController::find();
    if (!_controller)
        _controller = new ConnectionStatusController(this);
    connect(_controller, &ConnectionStatusController::statusChanged, this, &ConnectPage::_rebuild);

    connect(_firmware, &FirmwareUpdateController::progressChanged, this,
            [this](double progress, double total) {
                Q_EMIT progressChanged(progress, total);
                _rebuild();
            });
    connect(_firmware, &FirmwareUpdateController::jumpReceived, this, [this] {
        // The loading panel of "Update Now" is now the firmware loading dialog.
        _isLoadingShown = true;
        _rebuild();
    });
    connect(_firmware, &FirmwareUpdateController::showLoadingRequested, this,
            &ConnectPage::_showFirmwareLoadingDialog);
    connect(_firmware, &FirmwareUpdateController::dismissLoadingRequested, this,
            &ConnectPage::_dismissFirmwareLoadingDialog);
    connect(_firmware, &FirmwareUpdateController::transferReported, this, [this] {
        if (!isVisible())
            return;
        // The first report of a transfer replaces the loading panel.
        closeTopLoadingRoute();
        _isLoadingShown = false;
    });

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
    _subscriptions.push_back(bus.on<ZkDeviceStateChangeEvent>(
        this, [this](const ZkDeviceStateChangeEvent &e) { _onStateChange(e); }));
    _subscriptions.push_back(bus.on<ZkMessageNoticeEvent>(
        this, [this](const ZkMessageNoticeEvent &e) { _onNotice(e); }));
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
    // The firmware controller puts the progress back to 0 on the same event.
    requestSoftState();
}

void ConnectPage::requestSoftState()
{
    QTimer::singleShot(Durations::current().softStateDelay, this, [] {
        if (ZkDevice *device = ZkDeviceManager::instance().getCurrentDevice())
            device->requestMessage(DeviceCommand::runningMode);
    });
}

void ConnectPage::updateFirmware()
{
    // Runs on by itself; the page keeps the controller alive as long as it lives.
    [](QPointer<FirmwareUpdateController> firmware) -> QCoro::Task<> {
        if (firmware)
            co_await firmware->updateFirmware();
    }(_firmware);
}

void ConnectPage::_onStateChange(const ZkDeviceStateChangeEvent &event)
{
    if (_controller)
        _controller->setStatus(event.status);
    if (event.status == ConnectionStatus::connecting)
        goConnecting();
    _rebuild();
}

void ConnectPage::_onNotice(const ZkMessageNoticeEvent &event)
{
    if (event.command != DeviceCommand::runningMode)
        return;

    const auto path = _firmware->firmwarePath();
    debugInfoLog(u"### 0x30 notice data="_s + listText(event.data) + u" firmwarePath="_s
                 + path.value_or(u"null"_s));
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
    _firmware->onUpdaterMode();
}

void ConnectPage::_showFirmwareLoadingDialog()
{
    if (_isLoadingShown || !isVisible())
        return;
    NavigatorRoute *route = showFirmwareLoadingPanel(false);
    if (!route)
        return;
    _isLoadingShown = true;
    connect(route, &NavigatorRoute::popped, this, [this] { _isLoadingShown = false; });
}

void ConnectPage::_dismissFirmwareLoadingDialog(bool force)
{
    if ((!_isLoadingShown && !force) || !isVisible())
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
            update->setProgress(progress(), total());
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
    case Screen::update: {
        auto *update = new FirmwareUpdateWidget(device, progress(), total(), this);
        connect(update, &FirmwareUpdateWidget::firmwareUpdateRequested, this,
                &ConnectPage::updateFirmware);
        screen = update;
        break;
    }
    }
    _screen = screen;
    _screenKind = wanted;
    _screenDevice = device;
    _layout->addWidget(screen);
    screen->show();
}
