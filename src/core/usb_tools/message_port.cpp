#include "message_port.h"

#include "zk_usb_api.h"

#include <QMetaObject>
#include <QMutex>
#include <QMutexLocker>

#include <deque>
#include <unordered_map>

namespace {

// What a library thread may touch: the queue of each open port. This is the one
// lock of the program; everything behind it runs on the UI thread.
struct PortQueue
{
    ZkMessagePort *port = nullptr;
    std::deque<QList<qint64>> pending;
    bool wakeScheduled = false;
};

struct Registry
{
    QMutex mutex;
    std::unordered_map<qint64, PortQueue> ports;
    qint64 nextId = 1;
};

Registry &registry()
{
    // Never destroyed: a library thread may still post during program exit.
    static Registry *r = new Registry;
    return *r;
}

bool hostPostIntList(int64_t port, const int64_t *values, int32_t count)
{
    return ZkMessagePort::post(port, values, count);
}

const HostApi theHostApi {ZK_HOST_API_VERSION, &hostPostIntList};

} // namespace

ZkMessagePort::ZkMessagePort(QObject *parent)
    : QObject(parent)
{
    Registry &r = registry();
    QMutexLocker lock(&r.mutex);
    _id = r.nextId++;
    r.ports[_id].port = this;
}

ZkMessagePort::~ZkMessagePort()
{
    close();
}

void ZkMessagePort::listen(Handler handler)
{
    _handler = std::move(handler);
    if (!_open || !_handler)
        return;
    Registry &r = registry();
    QMutexLocker lock(&r.mutex);
    auto it = r.ports.find(_id);
    if (it != r.ports.end() && !it->second.pending.empty() && !it->second.wakeScheduled) {
        it->second.wakeScheduled = true;
        QMetaObject::invokeMethod(this, &ZkMessagePort::_drain, Qt::QueuedConnection);
    }
}

void ZkMessagePort::close()
{
    if (!_open)
        return;
    _open = false;
    _handler = nullptr;
    Registry &r = registry();
    QMutexLocker lock(&r.mutex);
    r.ports.erase(_id);
}

const HostApi *ZkMessagePort::hostApi()
{
    return &theHostApi;
}

bool ZkMessagePort::post(qint64 portId, const int64_t *values, int count)
{
    if (count < 0 || count > maxMessageLength || (count > 0 && !values))
        return false;
    QList<qint64> message(values, values + count); // copied before the caller's buffer goes

    Registry &r = registry();
    QMutexLocker lock(&r.mutex);
    auto it = r.ports.find(portId);
    if (it == r.ports.end())
        return false;
    PortQueue &queue = it->second;
    queue.pending.push_back(std::move(message));
    if (!queue.wakeScheduled) {
        queue.wakeScheduled = true;
        // Still under the lock, so the port cannot be destroyed in between; a
        // queued call to a port destroyed later is discarded by Qt.
        QMetaObject::invokeMethod(queue.port, &ZkMessagePort::_drain, Qt::QueuedConnection);
    }
    return true;
}

void ZkMessagePort::_drain()
{
    if (_handling)
        return; // the outer drain further up the stack carries on
    _handling = true;
    Registry &r = registry();
    while (_open) {
        QList<qint64> message;
        {
            QMutexLocker lock(&r.mutex);
            auto it = r.ports.find(_id);
            if (it == r.ports.end())
                break;
            if (it->second.pending.empty() || !_handler) { // unheard messages wait for listen()
                it->second.wakeScheduled = false;
                break;
            }
            message = std::move(it->second.pending.front());
            it->second.pending.pop_front();
        }
        const Handler handler = _handler; // the handler may replace itself
        handler(message);
    }
    _handling = false;
}
