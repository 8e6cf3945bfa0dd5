// Shared by the application tests: the stand-in's control entries, shortened
// durations and a wait for the bus to drain.
#pragma once

#include "controller/global_event_bus.h"
#include "usb_tools/device_manager.h"
#include "utils/durations.h"
#include "zk_usb_api.h"

#include "bus_wait.h"
#include "sim_control.h"

#include <QLibrary>
#include <QTest>

#include <chrono>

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
};

// Device discovery, the running-mode request and the resize debounce in a few
// tens of milliseconds instead of seconds.
inline void shortenDurations()
{
    using namespace std::chrono_literals;
    auto &d = Durations::current();
    d.scanTick = 20ms;
    d.inputConnectDelay = 5ms;
    d.softStateDelay = 10ms;
    d.waitTick = 20ms;
    d.firmwareGate = 50ms;
    d.toast = 200ms;
    d.toastAnimation = 50ms;
    d.resizeDebounce = 150ms;
}

using BusWait::flushBus;

} // namespace AppTestSupport
