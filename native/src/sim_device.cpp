/*
 * Runs each open simulated device as a worker thread that drains a queue of jobs: requests
 * answered by the Simulator, ready-made messages, and actions. submit, notify and schedule append
 * jobs under the mutex and wake the thread. unplug and close drop what is queued and refuse new
 * jobs. The thread turns each outgoing message into an integer array (kind, callback address, user
 * handle, fields) and posts it through Simulator::postFromDevice to the port given by setPort.
 */
#include "sim_device.h"

#include "sim_process.h"
#include "simulator.h"

namespace sim {

namespace {

// The callback's address as an integer, so it can travel in the posted value array.
template<typename Fn> int64_t entryAddress(Fn fn)
{
    return static_cast<int64_t>(reinterpret_cast<intptr_t>(fn));
}

} // namespace

// The thread starts in the initialiser list; _thread is declared after every other member, so all
// the fields _run reads are set before it begins.
SimDevice::SimDevice(int model, void *handle, ZkReceiveCallback receive, ZkStateCallback state,
                     ZkSendCallback send)
    : _model(model)
    , _handle(handle)
    , _receive(receive)
    , _state(state)
    , _send(send)
    , _thread([this] { _run(); })
{ }

SimDevice::~SimDevice()
{
    // close stops the worker, joining it unless the process is ending, before the members it uses
    // are destroyed.
    close();
}

void SimDevice::setPort(int64_t port)
{
    std::lock_guard lock(_mutex);
    _port = port;
    _hasPort = true;
}

void SimDevice::setProcessCallback(ZkProcessCallback process)
{
    std::lock_guard lock(_mutex);
    _process = process;
}

bool SimDevice::isGone()
{
    std::lock_guard lock(_mutex);
    return _gone || _closed;
}

void SimDevice::submit(Request request, Clock::time_point due)
{
    Job job;
    job.due = due;
    job.isRequest = true;
    job.request = std::move(request);
    _enqueue(std::move(job));
}

void SimDevice::notify(std::vector<Outgoing> messages, Clock::time_point due)
{
    Job job;
    job.due = due;
    job.messages = std::move(messages);
    _enqueue(std::move(job));
}

void SimDevice::schedule(std::function<void()> action, Clock::time_point due)
{
    Job job;
    job.due = due;
    job.action = std::move(action);
    _enqueue(std::move(job));
}

void SimDevice::_enqueue(Job job)
{
    {
        std::lock_guard lock(_mutex);
        if (_closed || _gone)
            return;
        // Jobs go to the back whatever their due time, and _run waits only on the front one, so
        // jobs run in the order they were queued.
        _jobs.push_back(std::move(job));
    }
    _wake.notify_one();
}

void SimDevice::unplug()
{
    {
        std::lock_guard lock(_mutex);
        if (_closed || _gone)
            return;
        // _gone refuses further jobs without stopping the thread, which still delivers the state 0
        // report queued here as the only job left.
        _gone = true;
        _jobs.clear();
        Outgoing report;
        report.kind = ZK_KIND_STATE;
        report.state = 0;
        Job job;
        job.due = Clock::now();
        job.messages.push_back(std::move(report));
        _jobs.push_back(std::move(job));
    }
    _wake.notify_one();
}

void SimDevice::close()
{
    {
        std::lock_guard lock(_mutex);
        // Unlike unplug, no state report is queued; _run leaves its loop at its next check of
        // _closed.
        _closed = true;
        _jobs.clear();
    }
    _wake.notify_one();
    // The thread may be posting right now; once it has stopped nothing more goes out.
    if (_thread.joinable() && processIsEnding())
        _thread.detach();
    else if (_thread.joinable() && _thread.get_id() != std::this_thread::get_id())
        _thread.join();
}

void SimDevice::_run()
{
    std::unique_lock lock(_mutex);
    while (!_closed) {
        if (_jobs.empty()) {
            _wake.wait(lock);
            continue;
        }
        // Only the front job's due time is waited on: a job due in 100 ms queued before one due
        // now holds the second back for those 100 ms.
        const auto due = _jobs.front().due;
        if (Clock::now() < due) {
            // The wait can end early on a new job or a spurious wakeup; the loop then checks again
            // from the top.
            _wake.wait_until(lock, due);
            continue;
        }
        // The job is taken off the queue before any unlock, so a clear() by unplug or close cannot
        // remove it while it runs.
        Job job = std::move(_jobs.front());
        _jobs.pop_front();
        std::vector<Outgoing> messages;
        if (job.action) {
            // Without the lock: the action may unplug this very device.
            lock.unlock();
            job.action();
            lock.lock();
            continue;
        }
        if (job.isRequest) {
            lock.unlock();
            // Simulator code such as _firmwareAnswerLocked schedules jobs on devices, which takes
            // this _mutex, so the lock is released while the answer is built.
            messages = Simulator::instance().answer(_model, job.request);
            lock.lock();
            // A device pulled while it worked sends nothing more about the request.
            if (_closed || _gone)
                continue;
        } else {
            messages = std::move(job.messages);
        }
        // Posting under the lock: close() waits for a post in progress.
        for (auto &message : messages)
            _deliverLocked(message);
    }
}

void SimDevice::_deliverLocked(Outgoing &message)
{
    // Without a port the message is dropped, not kept for later.
    if (!_hasPort)
        return;
    const auto user = static_cast<int64_t>(reinterpret_cast<intptr_t>(_handle));
    // Seven slots fit the longest message; count tells how many are used: 6 for send, 7 for
    // receive and process, 4 for state.
    int64_t values[7] = {};
    int32_t count = 0;
    switch (message.kind) {
    case ZK_KIND_SEND:
        if (!_send)
            return;
        values[0] = ZK_KIND_SEND;
        values[1] = entryAddress(_send);
        values[2] = user;
        values[3] = message.command;
        values[4] = message.handle;
        values[5] = message.status;
        count = 6;
        break;
    case ZK_KIND_RECEIVE: {
        if (!_receive)
            return;
        // The size is taken before the bytes are moved into park, which empties message.bytes and
        // hands back the address that goes in the array.
        const auto size = static_cast<int64_t>(message.bytes.size());
        const uint8_t *bytes = Simulator::instance().park(std::move(message.bytes));
        values[0] = ZK_KIND_RECEIVE;
        values[1] = entryAddress(_receive);
        values[2] = user;
        values[3] = message.command;
        values[4] = static_cast<int64_t>(reinterpret_cast<intptr_t>(bytes));
        values[5] = size;
        values[6] = 0;
        count = 7;
        break;
    }
    case ZK_KIND_STATE:
        if (!_state)
            return;
        values[0] = ZK_KIND_STATE;
        values[1] = entryAddress(_state);
        values[2] = user;
        values[3] = message.state;
        count = 4;
        break;
    case ZK_KIND_PROCESS:
        if (!_process)
            return;
        values[0] = ZK_KIND_PROCESS;
        values[1] = entryAddress(_process);
        values[2] = user;
        values[3] = message.state;
        values[4] = message.process;
        values[5] = message.total;
        values[6] = message.mode;
        count = 7;
        break;
    // Messages of any other kind are dropped.
    default:
        return;
    }
    Simulator::instance().postFromDevice(_handle, _port, values, count);
}

} // namespace sim
