// Several programs at once on one simulated device memory, as a user runs the
// window and brevane-cli side by side: every change each of them reports done is
// kept.
#include "test_main.h"

#include "cli_run.h"

#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace tst_shared_device_memory {

using namespace Qt::StringLiterals;

// Runs the command-line program as separate processes against one state directory and checks that
// renames made at the same time all survive.
class TestSharedDeviceMemory : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // Fails the whole case up front when the program is not built, instead of each start
        // failing on its own.
        QVERIFY2(QFileInfo(CliRun::program()).isExecutable(),
                 qPrintable(CliRun::program() + u" is not built"_s));
    }

    void parallelRenamesAreAllKept()
    {
        QTemporaryDir state;
        QVERIFY(state.isValid());
        const QStringList labels {u"P05"_s, u"P06"_s, u"P07"_s, u"P08"_s};
        // Three rounds reuse the same state, and each name carries its round, so a rename lost to
        // another process leaves an older name, e.g. "05 round 0" where "05 round 1" is expected.
        for (int round = 0; round < 3; ++round) {
            std::vector<std::unique_ptr<QProcess>> runs;
            QStringList names;
            for (const QString &label : labels) {
                names << label.sliced(1) + u" round "_s + QString::number(round);
                runs.push_back(std::make_unique<QProcess>());
                // All four processes are started before any is finished, so the renames run at the
                // same time.
                CliRun::start(*runs.back(), state.path(), {u"rename"_s, label, names.last()});
            }
            for (size_t i = 0; i < runs.size(); ++i) {
                const CliRun run = CliRun::finish(*runs[i]);
                QVERIFY2(run.exitCode == 0, qPrintable(run.errors));
            }
            const CliRun list = CliRun::run(state.path(), {u"list"_s, u"presets"_s});
            QCOMPARE(list.exitCode, 0);
            for (int i = 0; i < labels.size(); ++i)
                QCOMPARE(list.lines.value(4 + i), labels.at(i) + u' ' + names.at(i));
        }
    }
};

BREVANE_TEST_GUILESS_MAIN(TestSharedDeviceMemory)

} // namespace tst_shared_device_memory

#include "tst_shared_device_memory.moc"
