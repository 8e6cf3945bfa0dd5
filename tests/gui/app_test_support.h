// Shared by the application tests: the stand-in's control entries, shortened
// durations and a wait for the bus to drain.
#pragma once

#include "controller/global_event_bus.h"
#include "usb_tools/device_manager.h"
#include "utils/durations.h"
#include "zk_usb_api.h"

#include "bus_wait.h"
#include "sim_control.h"
#include "test_durations.h"

#include <QLibrary>
#include <QTest>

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

using BusWait::flushBus;

} // namespace AppTestSupport
