/*
 * Keeps the home screen's page list and reacts to bus events. A text event that enables file
 * management puts the File Manage page first and shows it. A connection starts the catalogue load
 * and asks for global data, and a disconnection clears the data and drops that page. The providers
 * are looked up per event, either the live instances or the ones handed in, and the handlers end
 * by emitting changed.
 */
#include "page_provider.h"

#include "provider/device_data_provider.h"
#include "provider/module_provider.h"
#include "resource/localizations.h"
#include "runtime/debug_log.h"
#include "usb_tools/ZkDeviceManager.h"
#include "usb_tools/device_events.h"

using namespace Qt::StringLiterals;

namespace {
QString fileManageTitle()
{
    return ZkLocalizations::tr(u"File Manage");
}
} // namespace

PageProvider::PageProvider(QObject *parent)
    : QObject(parent)
{
    // A screen starts with only the firmware-upgrade page.
    pageTitles = QStringList {ZkLocalizations::tr(u"Firmware Upgrade")};
    pages = QList<HomeContentEnum> {HomeContentEnum::fmUpgrade};
    // Creating the device manager starts the device scan and the library pump.
    ZkDeviceManager::instance();
    // The second constructor delegates here, so it subscribes too before switching to the
    // providers handed in.
    init();
}

PageProvider::PageProvider(DeviceDataProvider *data, ModuleProvider *modules, QObject *parent)
    : PageProvider(parent)
{
    _useLiveProviders = false;
    _data = data;
    _modules = modules;
}

DeviceDataProvider *PageProvider::_dataProvider() const
{
    // A handed-in provider that has been destroyed reads as null, and the handlers then skip it.
    return _useLiveProviders ? DeviceDataProvider::current() : _data.data();
}

ModuleProvider *PageProvider::_moduleProvider() const
{
    return _useLiveProviders ? ModuleProvider::current() : _modules.data();
}

void PageProvider::changeCurrentIndex(int index)
{
    currentIndex = index;
    Q_EMIT changed();
}

void PageProvider::changeCurrentPageKey(HomeContentEnum key)
{
    currentPageKey = key;
    Q_EMIT changed();
}

void PageProvider::init()
{
    auto &bus = GlobalEventBus::instance();
    _textEvents = bus.on<QString>(this, [this](const QString &text) { _handleText(text); });
    _stateEvents = bus.on<ZkDeviceStateChangeEvent>(
        this, [this](const ZkDeviceStateChangeEvent &event) { _handleState(event); });
}

void PageProvider::_handleText(const QString &text)
{
    // Any other text falls through and still emits changed.
    if (text == QStringView(enableFileManageEvent)) {
        const QString title = fileManageTitle();
        // A repeated enable event finds the translated title and returns without emitting.
        if (pageTitles.contains(title))
            return; // offered already
        // The title goes to the front of pageTitles, while the key is appended at the end of
        // pages.
        pageTitles.insert(0, title);
        currentPageKey = HomeContentEnum::fileManage;
        if (!pages.contains(HomeContentEnum::fileManage))
            pages.append(HomeContentEnum::fileManage);
    }
    Q_EMIT changed();
}

void PageProvider::_handleState(const ZkDeviceStateChangeEvent &event)
{
    switch (event.status) {
    case ConnectionStatus::connected: {
        if (ModuleProvider *modules = _moduleProvider()) {
            // The task is not awaited; its outcome arrives through loadFinished.
            [[maybe_unused]] auto loading = modules->init(); // not waited for
        }
        DeviceDataProvider *data = _dataProvider();
        ZkDeviceManager &manager = ZkDeviceManager::instance();
        // The no-filter list is only passed on while the manager has a current device.
        if (data && manager.getCurrentDevice())
            manager.setNoFilterArray(data->noFilterArray());
        if (data)
            data->requestGlobalData();
        break;
    }
    case ConnectionStatus::notConnected:
        debugInfoLog(u"disconnect"_s);
        currentIndex = 0;
        if (DeviceDataProvider *data = _dataProvider())
            data->clearData();
        // More than one page means File Manage was added, so the view returns to firmware upgrade.
        if (pages.size() > 1) {
            currentPageKey = HomeContentEnum::fmUpgrade;
            pages.removeAll(HomeContentEnum::fileManage);
            pageTitles.removeAll(fileManageTitle());
        }
        break;
    // Nothing changes in these states, yet changed is still emitted below.
    case ConnectionStatus::connecting:
    case ConnectionStatus::connectedFirmware:
        break;
    }
    Q_EMIT changed();
}
