#include "connect_page.h"

#include "controller/connect_controller.h"
#include "controller/connection_status_controller.h"
#include "extension/ex_string.h"
#include "firmwareUpdateWidget.h"
#include "firmware_up_widget.h"
#include "not_connected_widget.h"
#include "product_picture.h"
#include "usb_tools/ZkDeviceManager.h"
#include "utils/debug_log.h"
#include "widget/loading.h"
#include "widget/root_navigator.h"

#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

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

    // The home page registers the shared controllers; a page on its own keeps its own.
    _connect = ConnectController::find();
    if (!_connect) {
        ConnectionStatusController *status = ConnectionStatusController::find();
        _connect = new ConnectController(status, this);
    }
    connect(_connect->statusController(), &ConnectionStatusController::statusChanged, this,
            &ConnectPage::_rebuild);
    connect(_connect, &ConnectController::progressChanged, this,
            [this](double progress, double total) {
                Q_EMIT progressChanged(progress, total);
                _rebuild();
            });
    // On `connected` and on the first report of a transfer the loading panel goes.
    connect(_connect, &ConnectController::normalFirmwareFound, this, [this] {
        closeTopLoadingRoute();
        _isLoadingShown = false;
    });
    connect(_connect, &ConnectController::transferReported, this, [this] {
        closeTopLoadingRoute();
        _isLoadingShown = false;
    });
    connect(_connect, &ConnectController::updaterFound, this, &ConnectPage::_onUpdaterFound);
    connect(_connect, &ConnectController::firmwareRefused, this, &ConnectPage::_onFirmwareRefused);

    ZkDeviceManager::instance().startScanTimer();
    listenEvent();
    _rebuild();
}

ConnectPage::~ConnectPage() = default;

ConnectionStatus ConnectPage::status() const
{
    return _connect ? _connect->status() : ConnectionStatus::notConnected;
}

ConnectController *ConnectPage::connectController() const
{
    return _connect.data();
}

ConnectionStatusController *ConnectPage::statusController() const
{
    return _connect ? _connect->statusController() : nullptr;
}

double ConnectPage::progress() const
{
    return _connect ? _connect->progress() : 0;
}

double ConnectPage::total() const
{
    return _connect ? _connect->total() : 0;
}

bool ConnectPage::isContinue() const
{
    return !_connect || _connect->isContinue();
}

void ConnectPage::listenEvent()
{
    _jumpEvents = GlobalEventBus::instance().on<ZkJumpFirmwareEvent>(
        this, [this](const ZkJumpFirmwareEvent &e) { _onJumpFirmware(e); });
}

void ConnectPage::_onJumpFirmware(const ZkJumpFirmwareEvent &event)
{
    // The loading panel of "Update Now" is now the firmware loading dialog.
    _firmwarePath = event.path;
    _isLoadingShown = true;
    _rebuild();
}

void ConnectPage::_onUpdaterFound()
{
    debugInfoLog(u"updater found, firmwarePath="_s + _firmwarePath.value_or(u"null"_s));
    if (!_firmwarePath || !ZkDeviceManager::instance().currentModel())
        _dismissFirmwareLoadingDialog(true);
}

void ConnectPage::_onFirmwareRefused(const QString &message)
{
    _dismissFirmwareLoadingDialog();
    ExString::showWarningToast(message);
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
    case Screen::notConnected:
        screen = new NotConnectedWidget(this);
        break;
    case Screen::firmwareUp:
        screen = new FirmwareUpWidget(device, this);
        break;
    case Screen::update:
        screen = new FirmwareUpdateWidget(device, progress(), total(), this);
        break;
    }
    _screen = screen;
    _screenKind = wanted;
    _screenDevice = device;
    _layout->addWidget(screen);
    screen->show();
}
