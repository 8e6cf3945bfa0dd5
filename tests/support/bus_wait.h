// Waiting on a real event loop without real sleeps between looks.
#pragma once

#include "controller/global_event_bus.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QObject>
#include <QTimer>

#include <functional>

namespace BusWait {

// Runs the event loop until the condition holds or the time is up. QTRY_* and
// QTest::qWaitFor sleep between looks, which adds up along a chain of answers;
// this looks every millisecond.
inline bool waitUntil(const std::function<bool()> &condition, int timeoutMs = 5000)
{
    if (condition())
        return true;
    QEventLoop loop;
    QTimer look;
    const QDeadlineTimer deadline(timeoutMs);
    QObject::connect(&look, &QTimer::timeout, &loop, [&] {
        if (condition() || deadline.hasExpired())
            loop.quit();
    });
    look.start(1);
    loop.exec();
    return condition();
}

struct FlushMarker
{
};

// True once everything posted on the bus before the call has been delivered.
inline bool flushBus()
{
    bool seen = false;
    QObject context;
    auto subscription = GlobalEventBus::instance().on<FlushMarker>(
        &context, [&seen](const FlushMarker &) { seen = true; });
    GlobalEventBus::instance().fire(FlushMarker {});
    return waitUntil([&seen] { return seen; });
}

} // namespace BusWait
