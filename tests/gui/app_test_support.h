// Shared by the application tests: the stand-in's control entries, shortened
// durations and a wait for the bus to drain.
#pragma once

#include "controller/global_event_bus.h"
#include "usb_tools/device_manager.h"
#include "utils/durations.h"
#include "zk_usb_api.h"

#include <QLibrary>
#include <QTest>

#include <chrono>

namespace AppTestSupport {

// The control entries of the library the program loads (same file, same instance).
struct Sim
{
    QLibrary library;
    simReset_fn reset = nullptr;
    simPlug_fn plug = nullptr;
    simUnplug_fn unplug = nullptr;
    simSetUpdaterMode_fn setUpdaterMode = nullptr;
    simRequestCount_fn requestCount = nullptr;

    bool load()
    {
        library.setFileName(DeviceManager::libraryPath());
        if (!library.load())
            return false;
        bool ok = true;
        const auto get = [&](auto &fn, const char *name) {
            fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(library.resolve(name));
            ok = ok && fn;
        };
        get(reset, "simReset");
        get(plug, "simPlug");
        get(unplug, "simUnplug");
        get(setUpdaterMode, "simSetUpdaterMode");
        get(requestCount, "simRequestCount");
        return ok;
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

struct FlushMarker
{
};

// True once everything posted on the bus so far has been delivered.
inline bool flushBus()
{
    bool seen = false;
    QObject context;
    auto subscription = GlobalEventBus::instance().on<FlushMarker>(
        &context, [&seen](const FlushMarker &) { seen = true; });
    GlobalEventBus::instance().fire(FlushMarker {});
    return QTest::qWaitFor([&seen] { return seen; }, 5000);
}

} // namespace AppTestSupport
