// The set-up the device tests share: the library stand-in that the program
// loads, with its control entries; no model plugged unless the test plugs one;
// shortened durations for every test; and the device link closed after it.
#pragma once

#include "bus_wait.h"
#include "sim_control.h"
#include "test_durations.h"

#include "runtime/durations.h"
#include "usb_tools/ZkDeviceManager.h"
#include "usb_tools/device_manager.h"

#include <QLibrary>
#include <QString>

#include <optional>

class SimTestFixture
{
public:
    SimControl sim;

    // initTestCase: false (with the reason in error()) when the library or one
    // of its control entries is missing.
    [[nodiscard]] bool load()
    {
        qputenv("BREVANE_SIM_DEVICES", ""); // every test plugs its own models
        _library.setFileName(DeviceManager::libraryPath());
        if (!_library.load())
            return false;
        return sim.resolve(_library);
    }
    QString error() const { return _library.errorString(); }

    // init: shortened durations until cleanup(), and the stand-in back to its start.
    void init()
    {
        _durations.emplace();
        TestDurations::shorten();
        sim.reset();
    }

    // cleanup: the device link forgotten, the stand-in reset, nothing left in flight.
    [[nodiscard]] bool cleanup()
    {
        ZkDeviceManager::resetForTests();
        sim.reset();
        const bool flushed = BusWait::flushBus();
        _durations.reset();
        return flushed;
    }

private:
    QLibrary _library;
    std::optional<Durations::Override> _durations;
};
