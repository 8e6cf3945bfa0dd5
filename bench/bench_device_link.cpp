// What an idle connected device costs: runs the device link headless with one
// simulated device connected and prints the CPU time the whole process (program
// and library threads) used per second of wall time, twice: with the device quiet
// (the pump at its slow rate) and with the fast pump held, as while a transfer or
// a wait is in flight (what the program paid all the time before the pump adapted).
//
//   bench_device_link [--seconds N] [--native-lib PATH]
#include "usb_tools/ZkDeviceManager.h"
#include "usb_tools/device_manager.h"

#include "bench_support.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <cstdio>
#include <ctime>
#include <functional>

#if defined(Q_OS_UNIX)
#include <sys/resource.h>
#endif

using namespace Qt::StringLiterals;

using BenchSupport::runUntil;


int main(int argc, char *argv[])
{
    // The stand-in presents one "Cinder Deck" unless told otherwise.
    if (!qEnvironmentVariableIsSet("BREVANE_SIM_DEVICES"))
        qputenv("BREVANE_SIM_DEVICES", "Cinder Deck");
    QCoreApplication app(argc, argv);

    int seconds = 10;
    const QStringList args = app.arguments();
    const qsizetype at = args.indexOf(u"--seconds"_s);
    if (at >= 0 && at + 1 < args.size())
        seconds = std::max(1, args[at + 1].toInt());

    ZkDeviceManager &manager = ZkDeviceManager::instance();
    if (!runUntil([&] { return manager.getCurrentDevice() != nullptr; }, 10000)) {
        std::fprintf(stderr, "no device connected (library: %s)\n",
                     qPrintable(DeviceManager::libraryPath()));
        return 1;
    }
    ZkDevice *device = manager.getCurrentDevice();
    // As the connect page does after a connection: the first request starts the device pump.
    device->requestMessage(0x30);
    runUntil([&] { return device->messageQueue.isEmpty(); }, 5000);
    // The settle time after the answer runs out: the device is quiet.
    if (!runUntil([&] { return device->pumpTimer && !device->isPumpFast(); }, 5000)) {
        std::fprintf(stderr, "the device pump never slowed down\n");
        return 1;
    }

    // Counted beside the device's own pump, to show how often it actually ran.
    int pumpTicks = 0;
    QObject::connect(device->pumpTimer, &QTimer::timeout, &app, [&pumpTicks] { ++pumpTicks; });

    struct Figure
    {
        double wallMs = 0;
        double cpuMs = 0;
        int ticks = 0;
    };
    const auto sitIdle = [&] {
        pumpTicks = 0;
        QElapsedTimer wall;
        const double cpuBefore = BenchSupport::processCpuMs();
        wall.start();
        QTimer::singleShot(seconds * 1000, Qt::PreciseTimer, &app, &QCoreApplication::quit);
        app.exec();
        return Figure {double(wall.elapsed()), BenchSupport::processCpuMs() - cpuBefore, pumpTicks};
    };
    const auto print = [](const char *what, const Figure &f) {
        std::printf("%s: CPU %.1f ms in %.1f s, %.2f ms per wall second (%.2f %% of one core); "
                    "device pump %.0f ticks per second\n",
                    what, f.cpuMs, f.wallMs / 1000.0, f.cpuMs / (f.wallMs / 1000.0),
                    f.cpuMs / f.wallMs * 100.0, f.ticks / (f.wallMs / 1000.0));
    };

    const Figure quiet = sitIdle();
    const bool quietStayedQuiet = !device->isPumpFast();
    Figure held;
    {
        const ZkDevice::FastPumpHold hold;
        held = sitIdle();
    }

    const bool stillConnected = manager.getCurrentDevice() == device;
    std::printf("device: %s, connected and idle%s\n", qPrintable(device->name),
                stillConnected ? "" : " (lost during the run!)");
    print("quiet device (slow pump)", quiet);
    print("fast pump held (in flight)", held);
    if (!quietStayedQuiet)
        std::printf("warning: the pump was fast at the end of the quiet run\n");
    return stillConnected ? 0 : 1;
}
