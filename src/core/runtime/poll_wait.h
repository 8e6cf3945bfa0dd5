#pragma once

#include <QDeadlineTimer>
#include <QFuture>
#include <QObject>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>

// The one shape of every acknowledgement wait: once per Durations::waitTick the
// tick count goes up by one, onTick (when given) sees it, then the condition is
// tested. True as soon as it holds; false once the count exceeds tickLimit, so a
// limit of 90 fails at the 91st tick. No other way out.
//
// The wait also ends with false at the first tick after `context` (when not
// null) was destroyed, so a condition that reads the context never touches a
// dead object.
//
// While it waits, the device pump runs at the fast rate (ZkDevice::FastPumpHold).
QCoro::Task<bool> pollUntil(QObject *context, std::function<bool()> condition, int tickLimit,
                            std::function<void(int tick)> onTick = {});

// The same wait bounded by time instead of ticks, for callers that give up after
// a duration (the command line): the condition is tested at once, then every
// `tick`; false at the first tick that finds `deadline` expired and the
// condition still false.
QCoro::Task<bool> pollUntil(QObject *context, std::function<bool()> condition,
                            QDeadlineTimer deadline, std::chrono::milliseconds tick);

class QTimer;

// The next timeout of a running timer, as a future to co_await. The timer's own
// signal carries a private argument that QCoro's signal awaiter binds to a null
// reference (undefined behaviour, which the sanitizer build stops at); a future
// needs nothing of QCoro's compiled library either. Canceled when the timer goes
// first.
QFuture<void> nextTimeout(QTimer &timer);
