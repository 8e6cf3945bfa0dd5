// Shared by the benchmarks of workflows against a simulated device: the headless
// program as brevane-cli brings it up, and the measurement of one workflow in
// wall time, UI-thread CPU and process CPU, with the device pump's ticks counted
// so that what waiting costs can be taken off.
#pragma once

#include "controller/connect_controller.h"
#include "provider/device_data_provider.h"
#include "provider/module_provider.h"
#include "provider/page_provider.h"
#include "runtime/durations.h"
#include "runtime/poll_wait.h"
#include "usb_tools/ZkDeviceManager.h"
#include "usb_tools/device_commands.h"
#include "usb_tools/device_manager.h"

#include "bench_support.h"

#include <QElapsedTimer>
#include <QList>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <cstdio>

namespace BenchDevice {

struct Sample
{
    double wallMs = 0;
    double processMs = 0;
    double uiMs = 0;
    int pumpTicks = 0;
};

// Counts the ticks of the open device's pump, which runs while anything waits.
class PumpCounter
{
public:
    explicit PumpCounter(ZkDevice *device)
    {
        if (device && device->pumpTimer)
            QObject::connect(device->pumpTimer, &QTimer::timeout, &_context, [this] { ++ticks; });
    }
    int ticks = 0;

private:
    QObject _context;
};

template<class Work> Sample measure(PumpCounter &pump, Work work)
{
    QElapsedTimer wall;
    const double process = BenchSupport::processCpuMs();
    const double ui = BenchSupport::threadCpuMs();
    const int ticks = pump.ticks;
    wall.start();
    work();
    return {double(wall.nsecsElapsed()) / 1e6, BenchSupport::processCpuMs() - process,
            BenchSupport::threadCpuMs() - ui, pump.ticks - ticks};
}

inline double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values.at(values.size() / 2);
}

// The rounds of one workflow: the program's CPU time on the UI thread (the pump
// ticks of its waits taken out), the wall time, and the other threads' time.
struct WorkflowRuns
{
    QList<double> program, wall, other;

    // Adds a round; answers its program share.
    double add(const Sample &sample, double uiPerTick)
    {
        const double share = sample.uiMs - sample.pumpTicks * uiPerTick;
        program << share;
        wall << sample.wallMs;
        other << sample.processMs - sample.uiMs;
        return share;
    }
};

// Before the application: a simulated "Cinder Deck" (unless BREVANE_SIM_DEVICES
// names others) keeping its memory in `state`, a folder of this run (unless
// BREVANE_SIM_STATE names one).
inline void useSimulatedDevice(const QTemporaryDir &state)
{
    if (!qEnvironmentVariableIsSet("BREVANE_SIM_DEVICES"))
        qputenv("BREVANE_SIM_DEVICES", "Cinder Deck");
    if (!qEnvironmentVariableIsSet("BREVANE_SIM_STATE"))
        qputenv("BREVANE_SIM_STATE", state.path().toUtf8());
}

// The options every workflow benchmark takes: --rounds N (default 5) and
// --native-lib PATH; answers the rounds. Also shortens the waits' ticks, so that
// a wait ends soon after the device is done, while the 150 ticks of the import
// wait still outlast the simulated device, which writes its whole memory to disk
// after every stored preset.
inline int prepare(const QStringList &args)
{
    int rounds = 5;
    if (const qsizetype at = args.indexOf(QStringLiteral("--rounds"));
        at >= 0 && at + 1 < args.size())
        rounds = std::max(1, args[at + 1].toInt());
    if (const qsizetype at = args.indexOf(QStringLiteral("--native-lib"));
        at >= 0 && at + 1 < args.size())
        DeviceManager::setLibraryPath(args[at + 1]);
    auto &durations = Durations::current();
    durations.waitTick = Durations::ms(20);
    durations.softStateDelay = Durations::ms(50);
    return rounds;
}

// The providers and the connection step, as brevane-cli uses them.
struct Session
{
    DeviceDataProvider data;
    ModuleProvider modules;
    PageProvider pages {&data, &modules};
    ConnectController connector {nullptr};

    // Waits for the simulated device and its 100 presets; false (with a message
    // on standard error) when they do not come.
    bool bringUp()
    {
        ZkDeviceManager &manager = ZkDeviceManager::instance();
        const bool ready = BenchSupport::runUntil(
            [&] {
                return manager.getCurrentDevice() && !data.globalModel().firmWareVersion.isEmpty()
                    && !modules.userIrFxids.isEmpty();
            },
            15000);
        if (!ready) {
            std::fprintf(stderr, "no device connected (library: %s)\n",
                         qPrintable(DeviceManager::libraryPath()));
            return false;
        }
        manager.getCurrentDevice()->requestMessage(DeviceCommand::presetList);
        if (!BenchSupport::runUntil([&] { return data.presetList().size() == 100; }, 5000)) {
            std::fprintf(stderr, "the device did not list 100 presets\n");
            return false;
        }
        return true;
    }
};

// What waiting costs: the UI thread's CPU per pump tick while a workflow's wait
// runs (pollUntil, which holds the pump at its fast rate, awaited as the
// workflows are) and nothing else does: 100 ticks of a condition that never holds.
inline double idleCostPerTick(PumpCounter &pump)
{
    const Sample idle = measure(pump, [] {
        QCoro::waitFor(pollUntil(nullptr, [] { return false; }, 100));
    });
    const double perTick = idle.pumpTicks > 0 ? idle.uiMs / idle.pumpTicks : 0;
    std::printf("a wait alone, device pump running: %.1f ms UI thread CPU per second, %.0f pump "
                "ticks per second, %.1f us per tick\n",
                idle.uiMs / idle.wallMs * 1000, idle.pumpTicks / idle.wallMs * 1000,
                perTick * 1000);
    return perTick;
}

} // namespace BenchDevice
