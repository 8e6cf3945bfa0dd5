// What exporting and importing every preset of a device costs: brings up a
// simulated "Cinder Deck" headless as brevane-cli does, then, for a few rounds,
// exports all 100 presets to .prst files and imports those files back, and prints
// wall time and CPU time per round. The acknowledgement waits tick every
// millisecond here, so a round ends as soon as the device is done; what the
// waiting itself costs (the 1 ms device pump and the wait ticks) is measured
// idle beforehand and taken off, so "program CPU" is the work of the program.
//
//   bench_presets [--rounds N] [--native-lib PATH]
#include "provider/device_data_provider.h"
#include "provider/module_provider.h"
#include "provider/page_provider.h"
#include "usb_tools/ZkDeviceManager.h"
#include "usb_tools/device_manager.h"
#include "utils/durations.h"
#include "utils/headless_connector.h"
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
};

template<class Work> Sample measure(Work work)
{
    QElapsedTimer wall;
    const double process = processCpuMs();
    const double ui = threadCpuMs();
    wall.start();
    work();
    return {double(wall.nsecsElapsed()) / 1e6, processCpuMs() - process, threadCpuMs() - ui};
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

    auto &durations = Durations::current();
    durations.waitTick = Durations::ms(1);
    durations.softStateDelay = Durations::ms(50);

    DeviceDataProvider data;
    ModuleProvider modules;
    PageProvider pages(&data, &modules);
    HeadlessConnector connector;
    ZkDeviceManager &manager = ZkDeviceManager::instance();
    const bool ready = runUntil(
        [&] {
            return manager.getCurrentDevice() && !data.globalModel.firmWareVersion.isEmpty()
                && !modules.userIrFxids.isEmpty();
        },
        15000);
    if (!ready) {
        std::fprintf(stderr, "no device connected (library: %s)\n",
                     qPrintable(DeviceManager::libraryPath()));
        return 1;
    }
    manager.getCurrentDevice()->requestMessage(0x40);
    if (!runUntil([&] { return data.presetList.size() == 100; }, 5000)) {
        std::fprintf(stderr, "the device did not list 100 presets\n");
        return 1;
    }
    QList<int> positions;
    for (int p = 0; p < 100; ++p)
        positions << p;

    // The cost of waiting: the running device pump and nothing else.
    const Sample idle = measure([] { runUntil([] { return false; }, 1000); });
    const double idleProcessPerMs = idle.processMs / idle.wallMs;
    const double idleUiPerMs = idle.uiMs / idle.wallMs;
    std::printf("idle, device pump running: %.1f ms process CPU, %.1f ms UI thread per second\n",
                idleProcessPerMs * 1000, idleUiPerMs * 1000);

    // Without a screen the warnings answer "OK": every preset goes, without its IR or clone.
    const PresetUtils::WarningAction ok = PresetUtils::warningPrompt(PresetUtils::exportIrWarning);
    QList<double> exportProgram, importProgram, exportWall, importWall, exportProcess,
        importProcess;
    for (int round = 0; round < rounds; ++round) {
        QTemporaryDir folder;
        ExportPresetResult exported;
        const Sample e = measure([&] {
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
        const Sample i = measure([&] {
            imported = QCoro::waitFor(PresetUtils::importPreset(files, positions, ok, ok));
        });
        if (!imported.success) {
            std::fprintf(stderr, "import failed in round %d\n", round + 1);
            return 1;
        }
        // The device's change notices make the program read the list again; let
        // that settle outside the measurements.
        runUntil([] { return false; }, 300);

        const double eProgram = e.uiMs - idleUiPerMs * e.wallMs;
        const double iProgram = i.uiMs - idleUiPerMs * i.wallMs;
        std::printf("round %d: export %.0f ms wall, %.1f ms process CPU, %.1f ms UI thread, "
                    "%.1f ms program; import %.0f ms wall, %.1f ms process CPU, %.1f ms UI thread, "
                    "%.1f ms program\n",
                    round + 1, e.wallMs, e.processMs, e.uiMs, eProgram, i.wallMs, i.processMs,
                    i.uiMs, iProgram);
        exportProgram << eProgram;
        importProgram << iProgram;
        exportWall << e.wallMs;
        importWall << i.wallMs;
        exportProcess << e.processMs - idleProcessPerMs * e.wallMs;
        importProcess << i.processMs - idleProcessPerMs * i.wallMs;
    }
    std::printf("median of %d rounds, 100 presets:\n"
                "  export: %.0f ms wall, %.1f ms program CPU (UI thread, waits excluded), "
                "%.1f ms process CPU (waits excluded)\n"
                "  import: %.0f ms wall, %.1f ms program CPU (UI thread, waits excluded), "
                "%.1f ms process CPU (waits excluded)\n",
                rounds, median(exportWall), median(exportProgram), median(exportProcess),
                median(importWall), median(importProgram), median(importProcess));
    return 0;
}
