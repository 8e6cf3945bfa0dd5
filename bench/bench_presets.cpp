// What exporting and importing every preset of a device costs: brings up a
// simulated "Cinder Deck" headless as brevane-cli does, then, for a few rounds,
// exports all 100 presets to .prst files and imports those files back, and prints
// wall time and CPU time per round. The acknowledgement waits tick every
// millisecond here, so a round ends as soon as the device is done; what the
// waiting itself costs (the ticks of the 1 ms device pump) is measured idle
// beforehand and taken off, so "program CPU" is the work of the program.
//
//   bench_presets [--rounds N] [--native-lib PATH]
#include "presets/preset_export.h"
#include "presets/preset_import.h"
#include "presets/preset_utils.h"

#include "bench_device_session.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

using namespace Qt::StringLiterals;
using namespace BenchSupport;
using namespace BenchDevice;

int main(int argc, char *argv[])
{
    // The simulated device keeps its memory in a folder of this run only.
    QTemporaryDir state;
    useSimulatedDevice(state);
    QCoreApplication app(argc, argv);
    const int rounds = prepare(app.arguments());

    Session session;
    if (!session.bringUp())
        return 1;
    ZkDeviceManager &manager = ZkDeviceManager::instance();
    QList<int> positions;
    for (int p = 0; p < 100; ++p)
        positions << p;

    // What waiting costs: the running device pump and nothing else.
    PumpCounter pump(manager.getCurrentDevice());
    const double uiPerTick = idleCostPerTick(pump);

    // Without a screen the warnings answer "OK": every preset goes, without its IR or clone.
    const PresetUtils::WarningAction ok = PresetUtils::warningPrompt(PresetUtils::exportIrWarning);
    WorkflowRuns exports, imports;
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
        const double eProgram = exports.add(e, uiPerTick);
        const double iProgram = imports.add(i, uiPerTick);
        std::printf("round %d: export %.0f ms wall, UI thread %.1f ms (%d pump ticks), program "
                    "%.1f ms, other threads %.1f ms; import %.0f ms wall, UI thread %.1f ms (%d "
                    "pump ticks), program %.1f ms, other threads %.1f ms\n",
                    round + 1, e.wallMs, e.uiMs, e.pumpTicks, eProgram, e.processMs - e.uiMs,
                    i.wallMs, i.uiMs, i.pumpTicks, iProgram, i.processMs - i.uiMs);
    }
    std::printf("median of %d rounds, 100 presets:\n"
                "  export: %.0f ms wall, %.1f ms program CPU on the UI thread (waits excluded), "
                "%.1f ms on other threads (writer and simulated device)\n"
                "  import: %.0f ms wall, %.1f ms program CPU on the UI thread (waits excluded), "
                "%.1f ms on other threads (simulated device)\n",
                rounds, median(exports.wall), median(exports.program), median(exports.other),
                median(imports.wall), median(imports.program), median(imports.other));
    return 0;
}
