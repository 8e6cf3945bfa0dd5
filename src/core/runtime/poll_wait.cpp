/*
 * Implements the acknowledgement waits as coroutines over one QTimer. Each timeout wakes the loop,
 * which checks the context, reports the tick, tests the condition and asks a limit function
 * whether to stop. The two forms differ only in that function and in the deadline form's test
 * before any tick.
 */
#include "poll_wait.h"

#include "runtime/durations.h"
#include "usb_tools/ZkDeviceManager.h"

#include <QPointer>
#include <QPromise>
#include <QTimer>

#include <qcoro/qcorofuture.h>

#include <memory>

namespace {

// The loop of both forms: `over` says, after a tick whose condition failed,
// whether the wait has run out.
QCoro::Task<bool> pollLoop(QObject *context, std::function<bool()> condition,
                           std::chrono::milliseconds interval, std::function<bool(int tick)> over,
                           std::function<void(int tick)> onTick)
{
    // What the wait looks for arrives from the device: no slow pump ticks in between.
    const ZkDevice::FastPumpHold fastPump;
    // With a null context the guard is never consulted, so only a context that was given and then
    // destroyed ends the wait.
    const bool guarded = context != nullptr;
    const QPointer<QObject> guard(context);
    QTimer timer;
    timer.start(interval);
    for (int tick = 1;; ++tick) {
        QFuture<void> ticking = nextTimeout(timer);
        co_await ticking;
        if (guarded && !guard)
            co_return false;
        if (onTick)
            onTick(tick);
        if (condition())
            co_return true;
        if (over(tick))
            co_return false;
    }
}

} // namespace

QFuture<void> nextTimeout(QTimer &timer)
{
    // Shared so that the connected lambda keeps the promise alive; if the timer goes first, the
    // unfinished promise is dropped and its future is canceled.
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    QObject::connect(
        &timer, &QTimer::timeout, &timer, [promise] { promise->finish(); },
        Qt::SingleShotConnection);
    return promise->future();
}

QCoro::Task<bool> pollUntil(QObject *context, std::function<bool()> condition, int tickLimit,
                            std::function<void(int tick)> onTick)
{
    // A tickLimit of 0 still tests the condition once, at the first tick, about one waitTick after
    // the call.
    auto pastLimit = [tickLimit](int tick) {
        return tick > tickLimit;
    };
    QCoro::Task<bool> waiting = pollLoop(
        context, std::move(condition), Durations::current().waitTick, pastLimit, std::move(onTick));
    co_return co_await waiting;
}

QCoro::Task<bool> pollUntil(QObject *context, std::function<bool()> condition,
                            QDeadlineTimer deadline, std::chrono::milliseconds tick)
{
    // Tested before the timer starts, so a condition that already holds returns without waiting a
    // tick.
    if (condition())
        co_return true;
    auto expired = [deadline](int) {
        return deadline.hasExpired();
    };
    QCoro::Task<bool> waiting = pollLoop(context, std::move(condition), tick, expired, {});
    co_return co_await waiting;
}
