/*
 * Switches the firmware page between three screens following the connection status, and tracks the
 * firmware loading dialog and the running transfer. The constructor wires the status and firmware
 * controller signals. Each status change or progress report reaches _rebuild, which keeps the
 * current screen when its kind and device still match and otherwise replaces it. _isLoadingShown
 * records whether a loading route the page opened is up, so show and dismiss requests are not
 * doubled. _transferPath holds the path from transferStarted until the transfer ends or the device
 * disconnects, and a toast then reports the outcome.
 */
#include "connect_page.h"

#include "controller/connect_controller.h"
#include "controller/connection_status_controller.h"
#include "controller/firmware_update_controller.h"
#include "extension/ex_string.h"
#include "firmwareUpdateWidget.h"
#include "firmware_loading.h"
#include "firmware_up_widget.h"
#include "not_connected_widget.h"
#include "pages/update_helper/update_helper.h"
#include "product_picture.h"
#include "resource/localizations.h"
#include "runtime/debug_log.h"
#include "usb_tools/ZkDeviceManager.h"
#include "usb_tools/device_manager.h"
#include "widget/root_navigator.h"

#include <QVBoxLayout>

#include <utility>

using namespace Qt::StringLiterals;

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
        // A controller found through find() is not owned here; one made here has the page as
        // parent and goes with it.
        _connect = new ConnectController(status, this);
    }
    _firmware = _connect->firmwareUpdate();
    // Qt calls slots in connection order, so on a status change the screen is rebuilt before
    // _onStatusChanged (connected below) reports a cut-off transfer.
    connect(_connect->statusController(), &ConnectionStatusController::statusChanged, this,
            &ConnectPage::_rebuild);
    connect(_firmware, &FirmwareUpdateController::progressChanged, this,
            [this](double progress, double total) {
                // The signal goes out before the rebuild, so listeners get the new numbers even
                // when the screen is replaced.
                Q_EMIT progressChanged(progress, total);
                _rebuild();
            });
    // On `connected` and on the first report of a transfer the loading panel goes.
    connect(_connect, &ConnectController::normalFirmwareFound, this, [this] {
        // Closes the top loading route without looking at _isLoadingShown first.
        closeTopLoadingRoute();
        _isLoadingShown = false;
    });
    connect(_firmware, &FirmwareUpdateController::transferReported, this, [this] {
        closeTopLoadingRoute();
        _isLoadingShown = false;
    });
    connect(_firmware, &FirmwareUpdateController::firmwareRefused, this, &ConnectPage::_onFirmwareRefused);
    connect(_firmware, &FirmwareUpdateController::transferStarted, this,
            [this](const QString &path) { _transferPath = path; });
    connect(_firmware, &FirmwareUpdateController::transferEnded, this,
            &ConnectPage::_onTransferEnded);
    connect(_connect->statusController(), &ConnectionStatusController::statusChanged, this,
            &ConnectPage::_onStatusChanged);
    connect(_firmware, &FirmwareUpdateController::jumpReceived, this, [this] {
        // The loading panel of "Update Now" is now the firmware loading dialog.
        _isLoadingShown = true;
        _rebuild();
    });
    connect(_firmware, &FirmwareUpdateController::showLoadingRequested, this,
            &ConnectPage::_showFirmwareLoadingDialog);
    connect(_firmware, &FirmwareUpdateController::dismissLoadingRequested, this,
            &ConnectPage::_dismissFirmwareLoadingDialog);

    ZkDeviceManager::instance().startScanTimer();
    listenEvent();
    // Builds the first screen from the current status, so the page is not empty before any signal
    // arrives.
    _rebuild();
}

ConnectPage::~ConnectPage() = default;

ConnectionStatus ConnectPage::status() const
{
    // Without a controller the page reads as not connected; likewise progress and total read 0 and
    // isContinue true.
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
    return _firmware ? _firmware->progress() : 0;
}

double ConnectPage::total() const
{
    return _firmware ? _firmware->total() : 0;
}

bool ConnectPage::isContinue() const
{
    return !_firmware || _firmware->isContinue();
}

std::optional<QString> ConnectPage::firmwarePath() const
{
    return _firmware ? _firmware->firmwarePath() : std::nullopt;
}

void ConnectPage::listenEvent() { }

void ConnectPage::updateFirmware()
{
    // Runs on by itself; the controller guards itself across the file dialog.
    [](QPointer<FirmwareUpdateController> firmware) -> QCoro::Task<> {
        if (firmware)
            co_await firmware->updateFirmware();
    }(_firmware);
}

void ConnectPage::_onFirmwareRefused(const QString &message)
{
    // The controller has asked to close the loading dialog already.
    ExString::showWarningToast(message);
}

void ConnectPage::_onTransferEnded(int state)
{
    // Clearing the path first means a second end report, such as a disconnect after the transfer
    // ended, finds it empty, and _onStatusChanged does not report again.
    const QString path = std::exchange(_transferPath, QString());
    // Any nonzero state counts as cut off; _onStatusChanged passes -1.
    if (state != 0) {
        ExString::showWarningToast(ZkLocalizations::tr(
            u"The firmware transfer was cut off. The device will come back in its updater: "
            u"choose the file and update again."));
        return;
    }
    ExString::showSuccessToast(ZkLocalizations::tr(u"Firmware updated: the device now runs %1")
                                   .arg(DeviceManager::getVersionString(path)));
}

void ConnectPage::_onStatusChanged(ConnectionStatus status)
{
    // Unplugged (or gone) in the middle of a transfer.
    if (status == ConnectionStatus::notConnected && !_transferPath.isEmpty())
        _onTransferEnded(-1);
}

void ConnectPage::_showFirmwareLoadingDialog()
{
    // Nothing is opened while the page is hidden or already shows one, so the page opens at most
    // one loading route.
    if (_isLoadingShown || !isVisible())
        return;
    NavigatorRoute *route =
        showFirmwareLoadingPanel(false, ZkLocalizations::tr(u"Waiting for the device to answer"));
    // No route: nothing opened, and the flag stays false.
    if (!route)
        return;
    _isLoadingShown = true;
    // Also resets the flag when the route is closed by something other than this page.
    connect(route, &NavigatorRoute::popped, this, [this] { _isLoadingShown = false; });
}

void ConnectPage::_dismissFirmwareLoadingDialog(bool force)
{
    // force closes the top loading route even if this page did not open one, but still only while
    // the page is visible.
    if ((!_isLoadingShown && !force) || !isVisible())
        return;
    closeTopLoadingRoute();
    _isLoadingShown = false;
}

void ConnectPage::_rebuild()
{
    // Connecting still shows the not-connected screen; connected shows the file panel and
    // connectedFirmware (the updater) the update screen.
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
        // Only the update screen is refreshed in place, with the new progress.
        if (auto *update = qobject_cast<FirmwareUpdateWidget *>(_screen.data()))
            update->setProgress(progress(), total());
        return;
    }

    if (_screen) {
        _layout->removeWidget(_screen);
        // Hidden at once, because deleteLater destroys it only once control is back in the event
        // loop.
        _screen->hide();
        _screen->deleteLater();
    }
    QWidget *screen = nullptr;
    switch (wanted) {
    case Screen::notConnected: {
        auto *notConnected = new NotConnectedWidget(this);
        // The navigator is looked up at click time, and nothing happens when there is none.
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
        // Built with the current progress, so a rebuild during a transfer shows the bar straight
        // away.
        auto *update = new FirmwareUpdateWidget(device, progress(), total(), this);
        connect(update, &FirmwareUpdateWidget::firmwareUpdateRequested, this,
                &ConnectPage::updateFirmware);
        screen = update;
        break;
    }
    }
    _screen = screen;
    _screenKind = wanted;
    // Kept for the device comparison at the top of the next rebuild.
    _screenDevice = device;
    _layout->addWidget(screen);
    screen->show();
}
