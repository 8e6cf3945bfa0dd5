#pragma once

#include <QEvent>
#include <QObject>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <time.h>

// For the start-up benchmark: with BREVANE_REPORT_FIRST_FRAME set, prints one line
// "first-frame <at> cpu <process> main <thread>" on standard output once the
// window has shown its first frame, all in microseconds: the monotonic clock
// (std::chrono::steady_clock, shared by all processes on Linux, so the bench that
// started the program subtracts its own reading), the CPU time of the whole
// process so far and that of the UI thread alone (-1 where the platform does not
// tell). CPU times are not inflated by other work on a busy machine; the UI
// thread's is the start's critical path. Header-only and Qt-only, so that the bare
// window the bench compares with uses the very same probe.
class FirstFrameProbe final : public QObject
{
public:
    static void watch(QWidget *window)
    {
        if (!qEnvironmentVariableIsSet("BREVANE_REPORT_FIRST_FRAME"))
            return;
        window->winId(); // makes the native window, so there is a handle to watch
        if (QWindow *handle = window->windowHandle())
            handle->installEventFilter(new FirstFrameProbe(handle));
    }

    // CPU time of the calling thread, in microseconds; -1 where unknown.
    static long long threadCpuMicroseconds()
    {
#if defined(CLOCK_THREAD_CPUTIME_ID)
        timespec t {};
        if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t) == 0)
            return static_cast<long long>(t.tv_sec) * 1000000 + t.tv_nsec / 1000;
#endif
        return -1;
    }

    static long long nowMicroseconds()
    {
        using namespace std::chrono;
        return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The widgets paint and flush while the first exposure is handled; this
        // runs right after it.
        if (event->type() == QEvent::Expose && !_seen
            && static_cast<QWindow *>(watched)->isExposed()) {
            _seen = true;
            QTimer::singleShot(0, this, [this] {
                const auto cpu =
                    static_cast<long long>(double(std::clock()) * 1e6 / CLOCKS_PER_SEC);
                std::printf("first-frame %lld cpu %lld main %lld\n", nowMicroseconds(), cpu,
                            threadCpuMicroseconds());
                std::fflush(stdout);
                deleteLater();
            });
        }
        return false;
    }

private:
    using QObject::QObject;
    bool _seen = false;
};
