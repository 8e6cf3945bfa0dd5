#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

namespace sim {

// A library that reads the USB pipe only while it is pumped: when enabled, the
// messages of an open device wait here until the program pumps that device
// (timerCallback with its handle, mode 0 or 2), and then go out in order. Off,
// every message is posted at once. Thread-safe; the flag keeps an idle pump cheap.
class PumpGate
{
public:
    using Post = bool (*)(int64_t port, const int64_t *values, int32_t count);

    void setEnabled(bool on);
    // True when the message was kept for the next pump of `device`.
    bool hold(void *device, int64_t port, const int64_t *values, int32_t count);
    // Posts what `device` holds, in arrival order.
    void release(void *device, Post post);
    // A closed device posts nothing more: its held messages go.
    void drop(void *device);
    void clear(); // off, nothing held

private:
    struct Held
    {
        void *device = nullptr;
        int64_t port = 0;
        std::vector<int64_t> values;
    };

    std::atomic<bool> _enabled {false};
    std::atomic<bool> _pending {false};
    std::mutex _mutex;
    std::deque<Held> _held;
};

} // namespace sim
