#pragma once

#include <chrono>

// How long the command-line front end waits for the device before it gives up.
namespace CliTimeouts {

using ms = std::chrono::milliseconds;

struct Table
{
    ms connect {5000}; // until the device is connected and runs its normal firmware
    ms answer {5000}; // for each answer or acknowledgement after that
    ms poll {10}; // how often a wait looks again: the facts are set by handlers on this loop
};

// With BREVANE_FAST_TIMERS=1 in the environment (a test aid), shortens these
// and the program's own scan, connect and wait durations.
Table setUp();

} // namespace CliTimeouts
