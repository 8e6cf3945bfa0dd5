// The one table of shortened durations for the tests: discovery, the
// running-mode request, the acknowledgement waits, toasts and the resize
// debounce in milliseconds instead of seconds. A test that needs another value
// sets it on top, inside a Durations::Override.
#pragma once

#include "runtime/durations.h"

#include <chrono>

namespace TestDurations {

inline void shorten()
{
    using namespace std::chrono_literals;
    auto &d = Durations::current();
    d.scanTick = 10ms;
    d.inputConnectDelay = 5ms;
    d.globalPump = 5ms;
    d.devicePump = 1ms;
    d.quietDevicePump = 5ms;
    d.pumpSettle = 20ms;
    d.waitTick = 3ms;
    d.softStateDelay = 5ms;
    d.firmwareGate = 50ms;
    d.conversionLimit = 500ms;
    d.toast = 200ms;
    d.toastAction = 600ms;
    d.toastAnimation = 50ms;
    d.resizeDebounce = 150ms;
}

} // namespace TestDurations
