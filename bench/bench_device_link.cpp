// What an idle connected device costs: runs the device link headless with one
// simulated device connected, lets it sit idle and prints the CPU time the whole
// process (program and library threads) used per second of wall time.
//
//   bench_device_link [--seconds N] [--native-lib PATH]
#include "usb_tools/ZkDeviceManager.h"
#include "usb_tools/device_manager.h"

#include "bench_support.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <cstdio>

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
    // As the connect page does after a connection: the first request starts the 1 ms pump.
    device->requestMessage(0x30);
    runUntil([&] { return device->messageQueue.isEmpty(); }, 5000);
    runUntil([] { return false; }, 500); // let the answer settle

    // Counted beside the device's own pump, to show how often it actually ran.
    int pumpTicks = 0;
    if (device->pumpTimer)
        QObject::connect(device->pumpTimer, &QTimer::timeout, &app, [&pumpTicks] { ++pumpTicks; });

    QElapsedTimer wall;
    const double cpuBefore = BenchSupport::processCpuMs();
    wall.start();
    QTimer::singleShot(seconds * 1000, Qt::PreciseTimer, &app, &QCoreApplication::quit);
    app.exec();
    const double wallMs = double(wall.elapsed());
    const double cpuMs = BenchSupport::processCpuMs() - cpuBefore;

    const bool stillConnected = manager.getCurrentDevice() == device;
    std::printf("device: %s, connected and idle for %.1f s%s\n", qPrintable(device->name),
                wallMs / 1000.0, stillConnected ? "" : " (lost during the run!)");
    std::printf("CPU time: %.1f ms in total, %.1f ms per wall second (%.2f %% of one core)\n",
                cpuMs, cpuMs / (wallMs / 1000.0), cpuMs / wallMs * 100.0);
    std::printf("device pump: %.0f ticks per second\n", pumpTicks / (wallMs / 1000.0));
    return stillConnected ? 0 : 1;
}
