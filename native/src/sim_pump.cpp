/*
 * Implements the pump gate. While the gate is enabled, hold copies a device's message into a
 * shared queue under the mutex. release later hands that device's messages, in arrival order, to
 * the caller's post function, and drop discards them when the device closes. clear turns the gate
 * off and empties the queue. The atomic _pending flag mirrors whether anything is held, so a pump
 * with nothing waiting returns without taking the lock.
 */
#include "sim_pump.h"

#include <algorithm>

namespace sim {

void PumpGate::setEnabled(bool on)
{
    _enabled.store(on, std::memory_order_release);
}

// A negative count is refused because it would make the copied range invalid. Returning false
// tells the caller the message was not kept. The values are copied because the caller's array need
// not outlive the call.
bool PumpGate::hold(void *device, int64_t port, const int64_t *values, int32_t count)
{
    if (!_enabled.load(std::memory_order_acquire) || count < 0)
        return false;
    std::lock_guard lock(_mutex);
    _held.push_back({device, port, std::vector<int64_t>(values, values + count)});
    _pending.store(true, std::memory_order_release);
    return true;
}

void PumpGate::release(void *device, Post post)
{
    if (!_pending.load(std::memory_order_acquire))
        return;
    std::vector<Held> due;
    {
        std::lock_guard lock(_mutex);
        for (auto it = _held.begin(); it != _held.end();) {
            if (it->device == device) {
                due.push_back(std::move(*it));
                it = _held.erase(it);
            } else {
                ++it;
            }
        }
        // _pending stays true while other devices still hold messages, so their next pump still
        // takes the lock and finds them.
        _pending.store(!_held.empty(), std::memory_order_release);
    }
    // Outside the lock: the host may take its time queueing.
    for (const Held &message : due)
        post(message.port, message.values.data(), static_cast<int32_t>(message.values.size()));
}

void PumpGate::drop(void *device)
{
    std::lock_guard lock(_mutex);
    _held.erase(std::remove_if(_held.begin(), _held.end(),
                               [device](const Held &m) { return m.device == device; }),
                _held.end());
    _pending.store(!_held.empty(), std::memory_order_release);
}

void PumpGate::clear()
{
    _enabled.store(false, std::memory_order_release);
    std::lock_guard lock(_mutex);
    _held.clear();
    _pending.store(false, std::memory_order_release);
}

} // namespace sim
