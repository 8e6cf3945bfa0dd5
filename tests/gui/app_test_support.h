// Shared by the application tests: the stand-in's control entries, shortened
// durations and a wait for the bus to drain.
#pragma once

#include "controller/global_event_bus.h"
#include "pages/Connect/connect_page.h"
#include "resource/app_identity.h"
#include "runtime/durations.h"
#include "usb_tools/ZkDeviceManager.h"
#include "usb_tools/device_manager.h"
#include "utils/sp_utils.h"
#include "widget/app_ui_host.h"
#include "zk_usb_api.h"

#include "bus_wait.h"
#include "sim_control.h"
#include "test_durations.h"

#include <QLibrary>
#include <QTest>
#include <QVBoxLayout>

#include <chrono>
#include <memory>

namespace AppTestSupport {

// The control entries of the library the program loads (same file, same instance).
struct Sim : SimControl
{
    QLibrary library;

    bool load()
    {
        library.setFileName(DeviceManager::libraryPath());
        return library.load() && resolve(library);
    }

    void unplugAll()
    {
        for (const QString &name : ZkDeviceManager::supportedPortNames())
            unplug(name.toUtf8().constData());
    }
};

using BusWait::flushBus;

// The start of every application test: short durations, the application's identity
// and preferences, and the stand-in's control entries.
inline bool startUp(Sim &sim)
{
    TestDurations::shorten();
    setApplicationIdentity();
    PreferenceUtils::init();
    return sim.load();
}

// A window of the usual size holding only a connect page, with the real UI host.
struct ConnectPageWindow
{
    std::unique_ptr<QWidget> window;
    ConnectPage *page = nullptr;

    bool open()
    {
        window = std::make_unique<QWidget>();
        window->resize(950, 740);
        auto *layout = new QVBoxLayout(window.get());
        page = new ConnectPage(window.get());
        layout->addWidget(page);
        AppUiHost::install(window.get());
        window->show();
        return QTest::qWaitForWindowExposed(window.get());
    }

    void close()
    {
        window.reset();
        page = nullptr;
    }
};

} // namespace AppTestSupport
