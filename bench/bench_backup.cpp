// What backing up and restoring a whole device costs: brings up a simulated
// "Cinder Deck" headless as brevane-cli does, then, for a few rounds, backs up
// its 100 presets into a new folder, changes every preset on the device (the
// backup's files imported one position further on, not measured), and restores
// the backup, which then sends all 100. Prints wall time and CPU per workflow;
// the device pump's ticks during the waits are taken off as in bench_presets.
//
//   bench_backup [--rounds N] [--native-lib PATH]
#include "backup/device_backup.h"
#include "backup/device_restore.h"
#include "presets/preset_import.h"
#include "presets/preset_utils.h"

#include "bench_device_session.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <qcoro/qcorotask.h>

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
    if (!session.bringUp() || !QCoro::waitFor(DeviceBackup::readLists())) {
        std::fprintf(stderr, "the device did not send its lists\n");
        return 1;
    }
    PumpCounter pump(ZkDeviceManager::instance().getCurrentDevice());
    const double uiPerTick = idleCostPerTick(pump);
    const PresetUtils::WarningAction ok = PresetUtils::warningPrompt(PresetUtils::importIrWarning);

    WorkflowRuns backups, restores;
    for (int round = 0; round < rounds; ++round) {
        QTemporaryDir parent;
        DeviceBackup::BackupResult backup;
        const Sample b =
            measure(pump, [&] { backup = QCoro::waitFor(DeviceBackup::backUp(parent.path())); });
        if (!backup.success || backup.presetCount != 100) {
            std::fprintf(stderr, "the backup failed in round %d: %s\n", round + 1,
                         qPrintable(backup.error));
            return 1;
        }

        // Every position gets its neighbour's preset.
        const QList<DeviceBackup::ListedBackup> listed = DeviceBackup::list(parent.path());
        QStringList files;
        QList<int> positions;
        for (const BackupManifest::Preset &preset : listed.first().manifest.presets) {
            files << backup.folder + u'/' + preset.file;
            positions << (preset.position + 1) % 100;
        }
        if (!QCoro::waitFor(PresetUtils::importPreset(files, positions, ok, ok)).success) {
            std::fprintf(stderr, "changing the presets failed in round %d\n", round + 1);
            return 1;
        }
        runUntil([] { return false; }, 500);

        DeviceRestore::RestoreResult restored;
        const Sample r = measure(pump, [&] {
            restored = QCoro::waitFor(DeviceRestore::restore(backup.folder, {}, false));
        });
        if (!restored.success()) {
            std::fprintf(stderr, "the restore failed in round %d\n", round + 1);
            return 1;
        }
        runUntil([] { return false; }, 500);

        const double bProgram = backups.add(b, uiPerTick);
        const double rProgram = restores.add(r, uiPerTick);
        std::printf("round %d: backup %.0f ms wall, UI thread %.1f ms (%d pump ticks), program "
                    "%.1f ms, other threads %.1f ms; restore of %lld presets %.0f ms wall, UI "
                    "thread %.1f ms (%d pump ticks), program %.1f ms, other threads %.1f ms\n",
                    round + 1, b.wallMs, b.uiMs, b.pumpTicks, bProgram, b.processMs - b.uiMs,
                    qlonglong(restored.restored.size()), r.wallMs, r.uiMs, r.pumpTicks, rProgram,
                    r.processMs - r.uiMs);
    }
    std::printf("median of %d rounds, 100 presets:\n"
                "  backup: %.0f ms wall, %.1f ms program CPU on the UI thread (waits excluded), "
                "%.1f ms on other threads (writers and simulated device)\n"
                "  restore: %.0f ms wall, %.1f ms program CPU on the UI thread (waits excluded), "
                "%.1f ms on other threads (simulated device)\n",
                rounds, median(backups.wall), median(backups.program), median(backups.other),
                median(restores.wall), median(restores.program), median(restores.other));
    return 0;
}
