/*
 * Waits in waitTick steps, checking a condition after each tick, until it holds, the tick limit
 * passes or the context object is destroyed.
 */
#include "poll_wait.h"

#include "usb_tools/ZkDeviceManager.h"
#include "utils/durations.h"

#include <QPointer>
#include <QTimer>

#include <qcoro/qcorotimer.h>

QCoro::Task<bool> pollUntil(QObject *context, std::function<bool()> condition, int tickLimit,
                            std::function<void(int tick)> onTick)
{
    // What the wait looks for arrives from the device: no slow pump ticks in between.
    const ZkDevice::FastPumpHold fastPump;
    const bool guarded = context != nullptr;
    const QPointer<QObject> guard(context);
    QTimer timer;
    timer.start(Durations::current().waitTick);
    for (int tick = 1;; ++tick) {
        co_await timer;
        // A null context means no guard; a destroyed one ends the wait with false before the
        // condition is called.
        if (guarded && !guard)
            co_return false;
        if (onTick)
            onTick(tick);
        if (condition())
            co_return true;
        // The condition is checked tickLimit + 1 times before giving up: with tickLimit 2 it is
        // checked on ticks 1, 2 and 3.
        if (tick > tickLimit)
            co_return false;
    }
}
