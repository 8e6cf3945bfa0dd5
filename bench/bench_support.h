// Shared by the benchmark programs: CPU clocks and an event loop that runs until
// something holds.
#pragma once

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <ctime>
#include <functional>

#if defined(Q_OS_UNIX)
#include <sys/resource.h>
#endif

namespace BenchSupport {

// CPU time of the whole process so far (program and library threads), in ms.
inline double processCpuMs()
{
#if defined(Q_OS_UNIX)
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    const auto ms = [](const timeval &t) {
        return double(t.tv_sec) * 1000.0 + double(t.tv_usec) / 1000.0;
    };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
#else
    return double(std::clock()) * 1000.0 / CLOCKS_PER_SEC;
#endif
}

// CPU time of the calling thread so far, in ms (the whole process where the
// platform has no thread clock).
inline double threadCpuMs()
{
#if defined(Q_OS_UNIX)
    timespec t {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1000.0 + double(t.tv_nsec) / 1e6;
#else
    return processCpuMs();
#endif
}

// Runs the event loop until the condition holds or the time is up.
inline bool runUntil(const std::function<bool()> &done, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QEventLoop loop;
        QTimer::singleShot(5, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

} // namespace BenchSupport
