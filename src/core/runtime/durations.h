#pragma once

#include <chrono>

// Every duration of the program, in one place. Timers read the value when they
// start, so tests shorten a duration by assigning to Durations::current() (or with
// Durations::Override) before the code under test starts its timer.
namespace Durations {

using ms = std::chrono::milliseconds;

struct Table
{
    ms scanTick{1000}; // device scan and watch
    ms inputConnectDelay{1000}; // connect after the input port was reported last
    ms globalPump{33}; // library pump without a device
    ms devicePump{1}; // library pump of the open device while anything is in flight
    ms quietDevicePump{33}; // library pump of a quiet device: the global pump's rate
    ms pumpSettle{500}; // the fast pump goes on this long after the device's last message
    ms queuedRequestLimit{10000}; // a request without its send report stays in flight this long
    ms waitTick{1000}; // one tick of the acknowledgement waits
    ms softStateDelay{1000}; // running-mode request after a connection
    ms firmwareGate{3000}; // the device may object to a firmware version this long
    ms conversionLimit{180000}; // tone-model conversion
    ms toast{2000}; // a toast stays this long
    ms toastAction{6000}; // a toast with a button ("Undo") stays at least this long
    ms toastAnimation{1000}; // toast slide and fade, each way
    ms resizeDebounce{500}; // window size stored after the last resize
    ms staleWorkingFile{600000}; // a working file untouched this long belongs to a stopped run
    ms instanceHandover {5000}; // a second start waits this long for the running window
    ms historyBusy {10000}; // a history write waits this long for another program's write
};

Table &current();

// Restores the table it found when it goes out of scope.
class Override
{
public:
    Override() : _saved(current()) { }
    ~Override() { current() = _saved; }
    Override(const Override &) = delete;
    Override &operator=(const Override &) = delete;
    Table *operator->() { return &current(); }

private:
    Table _saved;
};

} // namespace Durations
