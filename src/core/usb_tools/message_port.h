#pragma once

#include <QList>
#include <QObject>

#include <cstdint>

#include <functional>

struct HostApi;

// A receiving end for the library's callback messages. The library knows a port
// only by its id; it posts lists of 64-bit integers through the host API table
// from any of its threads. Each list is copied and queued, and the port handles
// them on its own (the UI) thread one at a time, in arrival order. A closed port
// drops whatever still arrives for it.
class ZkMessagePort final : public QObject
{
public:
    using Handler = std::function<void(const QList<qint64> &message)>;

    explicit ZkMessagePort(QObject *parent = nullptr);
    ~ZkMessagePort() override; // closes the port

    qint64 id() const { return _id; }
    bool isOpen() const { return _open; }

    // Messages that arrive from now on go to the handler; earlier ones that are
    // still queued go there too.
    void listen(Handler handler);
    void close();

    // The host API table handed to the library (version 1).
    static const HostApi *hostApi();
    // What the table's post function does: false when the port is unknown or closed.
    static bool post(qint64 portId, const int64_t *values, int count);

    // A callback message longer than this is refused (the longest has 7 elements).
    static constexpr int maxMessageLength = 1024;

private:
    void _drain();

    qint64 _id = 0;
    bool _open = true;
    bool _handling = false;
    Handler _handler;
};
