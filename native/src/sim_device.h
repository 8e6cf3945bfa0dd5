#pragma once

#include "sim_bytes.h"
#include "zk_device_commands.h"
#include "zk_usb_api.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace sim {

// The command numbers by the names the program gives them too.
namespace Command {
#define SIM_DEVICE_COMMAND(name, number) constexpr int32_t name = number;
ZK_DEVICE_COMMANDS(SIM_DEVICE_COMMAND)
#undef SIM_DEVICE_COMMAND
} // namespace Command

struct Request
{
    int32_t command = 0;
    int32_t operation = 0;
    int32_t handle = 0;
    Bytes payload;
};

// One callback message the device sends to the program.
struct Outgoing
{
    int kind = ZK_KIND_RECEIVE;
    int32_t command = 0;
    int32_t handle = 0; // send reports
    int32_t status = 0; // send reports
    int32_t state = 0; // state and process reports
    int32_t process = 0;
    int32_t total = 0;
    int32_t mode = 0;
    Bytes bytes; // responses and notices
};

// An open device: takes requests from the program and answers them, in order, on a
// thread of its own. After close() returns it posts nothing more.
class SimDevice
{
public:
    using Clock = std::chrono::steady_clock;

    SimDevice(int model, void *handle, ZkReceiveCallback receive, ZkStateCallback state,
              ZkSendCallback send);
    ~SimDevice();
    SimDevice(const SimDevice &) = delete;
    SimDevice &operator=(const SimDevice &) = delete;

    int model() const { return _model; }
    void *handle() const { return _handle; }

    void setPort(int64_t port);
    void setProcessCallback(ZkProcessCallback process);
    bool isGone();

    void submit(Request request, Clock::time_point due);
    // Messages of the device's own (notices, progress), sent after what is queued.
    void notify(std::vector<Outgoing> messages, Clock::time_point due);
    // Something the device does of its own (a restart, the end of a transfer), on its
    // thread after what is queued; dropped when the device goes away first.
    void schedule(std::function<void()> action, Clock::time_point due);
    // The cable was pulled: queued requests are lost, a state report goes out.
    void unplug();
    void close();

private:
    struct Job
    {
        Clock::time_point due;
        bool isRequest = false;
        Request request;
        std::vector<Outgoing> messages;
        std::function<void()> action;
    };

    void _enqueue(Job job);
    void _run();
    void _deliverLocked(Outgoing &message);

    const int _model;
    void *const _handle;
    const ZkReceiveCallback _receive;
    const ZkStateCallback _state;
    const ZkSendCallback _send;

    std::mutex _mutex;
    std::condition_variable _wake;
    std::deque<Job> _jobs;
    ZkProcessCallback _process = nullptr;
    int64_t _port = 0;
    bool _hasPort = false;
    bool _gone = false;
    bool _closed = false;
    std::thread _thread;
};

} // namespace sim
