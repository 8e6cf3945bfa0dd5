// Renders the firmware screens of the connect page and the update helper against
// the library stand-in and writes PNGs, so the look can be checked by eye:
// grab_firmware_screens <output folder>.

#include "controller/global_event_bus.h"
#include "grab_support.h"
#include "pages/Connect/connect_page.h"
#include "pages/Connect/not_connected_widget.h"
#include "pages/update_helper/update_helper.h"
#include "resource/app_identity.h"
#include "resource/localizations.h"
#include "runtime/durations.h"
#include "sim_control.h"
#include "style/app_style.h"
#include "ui_boundary/ui_facade.h"
#include "usb_tools/ZkDeviceManager.h"
#include "usb_tools/device_events.h"
#include "usb_tools/device_manager.h"
#include "utils/sp_utils.h"
#include "widget/app_ui_host.h"
#include "widget/root_navigator.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdio>

using namespace Qt::StringLiterals;
using Grab::save;
using Grab::settle;
using Grab::waitFor;

namespace {

// Sends one progress event on the global event bus, with 2 as its first field and the given state
// and counts. It then runs the event loop for 30 ms so the page can repaint before the next grab.
void fireProcess(int state, int process, int total)
{
    GlobalEventBus::instance().fire(ZkMessageProcessEvent {2, state, process, total});
    settle(30);
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    applyAppStyle(app);
    setApplicationIdentity();
    PreferenceUtils::init();
    // The first argument names the output folder, with docs/screenshots as the default. mkpath
    // creates the folder and any missing parents.
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : u"docs/screenshots"_s;
    QDir().mkpath(folder);
    // Shortens the shared timings so scanning and connecting finish well inside the waits below.
    // They are set before the page exists, so its first scan already uses them.
    auto &durations = Durations::current();
    durations.scanTick = Durations::ms(20);
    durations.inputConnectDelay = Durations::ms(5);
    durations.softStateDelay = Durations::ms(10);

    QLibrary library(DeviceManager::libraryPath());
    SimControl sim;
    // The library and the simulator hooks must both resolve before any simulated device can be set
    // up. If either fails, the tool exits with 1 before writing any picture.
    if (!library.load() || !sim.resolve(library)) {
        std::fprintf(stderr, "cannot load the library stand-in\n");
        return 1;
    }
    sim.reset();
    // The simulator is reset first, then the named device is put into updater mode. The page
    // should then reach the connected-firmware status awaited below.
    sim.setUpdaterMode("Cinder Deck", 1);
    // Every wait and save result is folded in with &=, so one failure makes the exit code 1 while
    // the later pictures are still attempted.
    bool ok = true;

    auto *window = new QWidget;
    window->setWindowTitle(u"Brevane Manager"_s);
    window->setAutoFillBackground(true);
    window->resize(950, 740);
    auto *layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *page = new ConnectPage(window);
    layout->addWidget(page);
    AppUiHost::install(window);
    window->show();

    // The update screen before, during and after a transfer.
    ok &= waitFor([&] { return page->status() == ConnectionStatus::connectedFirmware; });
    ok &= save(window, folder, u"firmware_update_before.png"_s);
    // State 1 at 1843 of 4096 catches the transfer part way, at about 45 percent.
    fireProcess(1, 1843, 4096);
    ok &= save(window, folder, u"firmware_update_during.png"_s);
    // A full count followed by state 2 with zero counts moves the page to its finished view before
    // the third picture.
    fireProcess(0, 4096, 4096);
    fireProcess(2, 0, 0);
    ok &= save(window, folder, u"firmware_update_after.png"_s);

    // The update helper, from the not-connected screen.
    sim.unplug("Cinder Deck");
    ok &= waitFor([&] { return page->status() == ConnectionStatus::notConnected; });
    ok &= save(window, folder, u"firmware_not_connected.png"_s);
    // show returns the pushed route; its content is cast to UpdateHelper so that entry 3 can be
    // selected before the grab.
    auto *helper =
        qobject_cast<UpdateHelper *>(UpdateHelper::show(RootNavigator::current())->content());
    helper->select(3);
    ok &= save(window, folder, u"update_helper_veloran4.png"_s);
    // Pops the helper so the next one is shown over the not-connected screen again.
    RootNavigator::current()->pop();

    // The language is both stored and loaded before the helper is shown again, so the second
    // helper picture comes out in Chinese.
    PreferenceUtils::storeLanguage(u"zh"_s);
    ZkLocalizations::load(u"zh"_s);
    UpdateHelper::show(RootNavigator::current());
    ok &= save(window, folder, u"update_helper_zh.png"_s);
    RootNavigator::current()->pop();
    // Removes the stored language key afterward, so the zh choice made for the picture does not
    // stay in the preferences.
    PreferenceUtils::store().remove(QString::fromUtf16(PreferenceUtils::softwareLanguageKey));

    // The window and its page are deleted first, then the device manager and the simulator are
    // reset.
    delete window;
    ZkDeviceManager::resetForTests();
    sim.reset();
    return ok ? 0 : 1;
}
