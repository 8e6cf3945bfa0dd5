// What exporting and importing every preset of a device costs: brings up a
// simulated "Cinder Deck" headless as brevane-cli does, then, for a few rounds,
// exports all 100 presets to .prst files and imports those files back, and prints
// wall time and CPU time per round. The acknowledgement waits tick every
// millisecond here, so a round ends as soon as the device is done; what the
// waiting itself costs (the ticks of the 1 ms device pump) is measured idle
// beforehand and taken off, so "program CPU" is the work of the program.
//
//   bench_presets [--rounds N] [--native-lib PATH]
#include "controller/connect_controller.h"
#include "provider/device_data_provider.h"
#include "provider/module_provider.h"
#include "provider/page_provider.h"
#include "runtime/durations.h"
#include "usb_tools/ZkDeviceManager.h"
#include "usb_tools/device_manager.h"
#include "utils/preset_utils.h"

#include "bench_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

using namespace Qt::StringLiterals;
using namespace BenchSupport;

namespace {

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
    const double process = processCpuMs();
    const double ui = threadCpuMs();
    const int ticks = pump.ticks;
    wall.start();
    work();
    return {double(wall.nsecsElapsed()) / 1e6, processCpuMs() - process, threadCpuMs() - ui,
            pump.ticks - ticks};
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values.at(values.size() / 2);
}

} // namespace

int main(int argc, char *argv[])
{
    if (!qEnvironmentVariableIsSet("BREVANE_SIM_DEVICES"))
        qputenv("BREVANE_SIM_DEVICES", "Cinder Deck");
    // The simulated device keeps its memory in a folder of this run only.
    QTemporaryDir state;
    if (!qEnvironmentVariableIsSet("BREVANE_SIM_STATE"))
        qputenv("BREVANE_SIM_STATE", state.path().toUtf8());
    QCoreApplication app(argc, argv);

    int rounds = 5;
    const QStringList args = app.arguments();
    if (const qsizetype at = args.indexOf(u"--rounds"_s); at >= 0 && at + 1 < args.size())
        rounds = std::max(1, args[at + 1].toInt());
    if (const qsizetype at = args.indexOf(u"--native-lib"_s); at >= 0 && at + 1 < args.size())
        DeviceManager::setLibraryPath(args[at + 1]);

    // Short ticks, so that a wait ends soon after the device is done; long enough
    // that the 150 ticks of the import wait outlast the simulated device, which
    // writes its whole memory to disk after every stored preset.
    auto &durations = Durations::current();
    durations.waitTick = Durations::ms(20);
    durations.softStateDelay = Durations::ms(50);

    DeviceDataProvider data;
    ModuleProvider modules;
    PageProvider pages(&data, &modules);
    ConnectController connector(nullptr);
    ZkDeviceManager &manager = ZkDeviceManager::instance();
    const bool ready = runUntil(
        [&] {
            return manager.getCurrentDevice() && !data.globalModel().firmWareVersion.isEmpty()
                && !modules.userIrFxids.isEmpty();
        },
        15000);
    if (!ready) {
        std::fprintf(stderr, "no device connected (library: %s)\n",
                     qPrintable(DeviceManager::libraryPath()));
        return 1;
    }
    manager.getCurrentDevice()->requestMessage(0x40);
    if (!runUntil([&] { return data.presetList().size() == 100; }, 5000)) {
        std::fprintf(stderr, "the device did not list 100 presets\n");
        return 1;
    }
    QList<int> positions;
    for (int p = 0; p < 100; ++p)
        positions << p;

    // What waiting costs: the running device pump and nothing else.
    PumpCounter pump(manager.getCurrentDevice());
    const Sample idle = measure(pump, [] { runUntil([] { return false; }, 2000); });
    const double uiPerTick = idle.pumpTicks > 0 ? idle.uiMs / idle.pumpTicks : 0;
    std::printf("idle, device pump running: %.1f ms UI thread CPU per second, %.0f pump ticks per "
                "second, %.1f us per tick\n",
                idle.uiMs / idle.wallMs * 1000, idle.pumpTicks / idle.wallMs * 1000,
                uiPerTick * 1000);

    // Without a screen the warnings answer "OK": every preset goes, without its IR or clone.
    const PresetUtils::WarningAction ok = PresetUtils::warningPrompt(PresetUtils::exportIrWarning);
    QList<double> exportProgram, importProgram, exportWall, importWall, exportOther, importOther;
    for (int round = 0; round < rounds; ++round) {
        QTemporaryDir folder;
        ExportPresetResult exported;
        const Sample e = measure(pump, [&] {
            exported = QCoro::waitFor(PresetUtils::exportPreset(positions, ok, ok, folder.path()));
        });
        if (!exported.success || exported.writtenFiles.size() != 100) {
            std::fprintf(stderr, "export failed in round %d\n", round + 1);
            return 1;
        }
        QStringList files = QDir(folder.path()).entryList(QDir::Files, QDir::Name);
        for (QString &file : files)
            file = folder.path() + u'/' + file;
        ImportPresetResult imported;
        const Sample i = measure(pump, [&] {
            imported = QCoro::waitFor(PresetUtils::importPreset(files, positions, ok, ok));
        });
        if (!imported.success) {
            std::fprintf(stderr, "import failed in round %d\n", round + 1);
            return 1;
        }
        // The device's change notices make the program read the list again; let
        // that settle outside the measurements.
        runUntil([] { return false; }, 500);

        // The UI thread's share, without the pump ticks of the waits; other
        // threads: the .prst writer (export) and the simulated device.
        const double eProgram = e.uiMs - e.pumpTicks * uiPerTick;
        const double iProgram = i.uiMs - i.pumpTicks * uiPerTick;
        std::printf("round %d: export %.0f ms wall, UI thread %.1f ms (%d pump ticks), program "
                    "%.1f ms, other threads %.1f ms; import %.0f ms wall, UI thread %.1f ms (%d "
                    "pump ticks), program %.1f ms, other threads %.1f ms\n",
                    round + 1, e.wallMs, e.uiMs, e.pumpTicks, eProgram, e.processMs - e.uiMs,
                    i.wallMs, i.uiMs, i.pumpTicks, iProgram, i.processMs - i.uiMs);
        exportProgram << eProgram;
        importProgram << iProgram;
        exportWall << e.wallMs;
        importWall << i.wallMs;
        exportOther << e.processMs - e.uiMs;
        importOther << i.processMs - i.uiMs;
    }
    std::printf("median of %d rounds, 100 presets:\n"
                "  export: %.0f ms wall, %.1f ms program CPU on the UI thread (waits excluded), "
                "%.1f ms on other threads (writer and simulated device)\n"
                "  import: %.0f ms wall, %.1f ms program CPU on the UI thread (waits excluded), "
                "%.1f ms on other threads (simulated device)\n",
                rounds, median(exportWall), median(exportProgram), median(exportOther),
                median(importWall), median(importProgram), median(importOther));
    return 0;
}
