// How long the UI loop stalls while the file manage page follows the device:
// opens the application window with one simulated "Cinder Deck" (100 presets),
// waits for the preset tab, then repeats changes announced by the device data
// and tab switches while a 1 ms heartbeat timer runs on the UI loop. Each round
// reports the longest gap between two heartbeats (the stall the user would
// feel; a frame lasts 16 ms) and the most CPU time the UI thread spent between
// two heartbeats (our own work, without what other processes take from the
// CPU on a busy machine).
//
//   bench_file_manage [--rounds N] [--native-lib PATH]
#include "app_frame.h"
#include "bench_support.h"
#include "pages/file_manage/file_manage_list_item_widget.h"
#include "pages/file_manage/file_manage_list_widget.h"
#include "pages/file_manage/file_manage_page.h"
#include "pages/home/home_page.h"
#include "provider/device_data_provider.h"
#include "resource/app_identity.h"
#include "style/app_style.h"
#include "usb_tools/device_events.h"
#include "usb_tools/device_manager.h"
#include "utils/sp_utils.h"
#include "zk_usb_api.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLibrary>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

using BenchSupport::runUntil;
using BenchSupport::threadCpuMs;

struct Round
{
    double gapMs; // the longest gap between two heartbeats, less 1 ms
    double busyCpuMs; // the most CPU time the UI thread spent between two heartbeats
};

constexpr int settleMs = 40; // after the list shows the change: late repaints count too

void runFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

// A 1 ms timer on the UI loop that remembers the longest gap between its
// ticks, and how much CPU time the UI thread spent within the busiest gap.
class Heartbeat
{
public:
    Heartbeat()
    {
        _timer.setTimerType(Qt::PreciseTimer);
        _timer.setInterval(1);
        QObject::connect(&_timer, &QTimer::timeout, [this] { _tick(); });
    }

    void start()
    {
        _longestGapMs = 0;
        _mostCpuMs = 0;
        _clock.start();
        _lastWallMs = 0;
        _lastCpuMs = threadCpuMs();
        _timer.start();
    }

    // Ends the round; the gaps exclude the 1 ms the timer waits.
    Round stop()
    {
        _tick();
        _timer.stop();
        return {std::max(0.0, _longestGapMs - 1.0), std::max(0.0, _mostCpuMs)};
    }

private:
    void _tick()
    {
        const double wallMs = double(_clock.nsecsElapsed()) / 1e6;
        const double cpuMs = threadCpuMs();
        _longestGapMs = std::max(_longestGapMs, wallMs - _lastWallMs);
        _mostCpuMs = std::max(_mostCpuMs, cpuMs - _lastCpuMs);
        _lastWallMs = wallMs;
        _lastCpuMs = cpuMs;
    }

    QTimer _timer;
    QElapsedTimer _clock;
    double _lastWallMs = 0;
    double _lastCpuMs = 0;
    double _longestGapMs = 0;
    double _mostCpuMs = 0;
};

struct Scenario
{
    const char *name;
    std::vector<Round> rounds;
    int failures = 0;
};

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double worst(const std::vector<double> &values)
{
    return *std::max_element(values.begin(), values.end());
}

void report(const Scenario &scenario)
{
    if (scenario.rounds.empty()) {
        std::printf("%-42s no round completed\n", scenario.name);
        return;
    }
    std::vector<double> gaps;
    std::vector<double> cpus;
    for (const Round &round : scenario.rounds) {
        gaps.push_back(round.gapMs);
        cpus.push_back(round.busyCpuMs);
    }
    std::printf("%-42s %6.1f %6.1f | %6.1f %6.1f%s\n", scenario.name, median(gaps), worst(gaps),
                median(cpus), worst(cpus), scenario.failures ? "  (some rounds timed out)" : "");
}

} // namespace

int main(int argc, char *argv[])
{
    // The stand-in presents one "Cinder Deck" unless told otherwise.
    if (!qEnvironmentVariableIsSet("BREVANE_SIM_DEVICES"))
        qputenv("BREVANE_SIM_DEVICES", "Cinder Deck");
    QApplication app(argc, argv);
    setApplicationIdentity();
    PreferenceUtils::init();
    applyAppStyle(app);

    int rounds = 30;
    const QStringList args = app.arguments();
    const qsizetype at = args.indexOf(u"--rounds"_s);
    if (at >= 0 && at + 1 < args.size())
        rounds = std::max(1, args[at + 1].toInt());

    QLibrary library(DeviceManager::libraryPath());
    auto renameOnDevice =
        reinterpret_cast<simRenamePresetOnDevice_fn>(library.resolve("simRenamePresetOnDevice"));
    auto resetStorage = reinterpret_cast<simResetStorage_fn>(library.resolve("simResetStorage"));
    if (!renameOnDevice || !resetStorage) {
        std::fprintf(stderr, "the library stand-in's control entries are missing (%s)\n",
                     qPrintable(DeviceManager::libraryPath()));
        return 1;
    }
    resetStorage("Cinder Deck");

    MyApp frame(u"en"_s);
    frame.resize(950, 740);
    frame.show();

    // The connect page brings the device up; the home page then shows file management.
    FileManagePage *page = nullptr;
    const bool opened = runUntil(
        [&] {
            page = qobject_cast<FileManagePage *>(frame.homePage()->currentContent());
            return page && page->list()->rowCount() == 100;
        },
        20000);
    if (!opened) {
        std::fprintf(stderr, "the preset tab did not show 100 presets\n");
        return 1;
    }
    runFor(200);
    DeviceDataProvider *data = frame.deviceDataProvider();
    FileManageListWidget *list = page->list();

    // Answers of the device, by command, to wait for the list a change leads to.
    QList<int> answers;
    QObject context;
    auto subscription = GlobalEventBus::instance().on<ZkMessageNoticeEvent>(
        &context, [&answers](const ZkMessageNoticeEvent &event) { answers << event.command; });

    Heartbeat heartbeat;
    auto startRound = [&] {
        heartbeat.start();
    };
    auto endRound = [&](Scenario &scenario, bool done) {
        runFor(settleMs);
        const Round round = heartbeat.stop();
        if (done)
            scenario.rounds.push_back(round);
        else
            ++scenario.failures;
        runFor(20);
    };
    auto measure = [&](Scenario &scenario, const std::function<bool()> &round) {
        for (int i = 0; i < rounds; ++i) {
            startRound();
            endRound(scenario, round());
        }
    };

    // Nothing happens: what the loop gives anyway on this machine.
    Scenario idle {"idle (baseline)", {}, 0};
    measure(idle, [] {
        runFor(30);
        return true;
    });

    // A name changed on the device: its 0x4a notice renames one row.
    Scenario notice {"preset renamed on the device (0x4a)", {}, 0};
    int counter = 0;
    measure(notice, [&] {
        const int position = counter % 100;
        const QByteArray name = "Bench " + QByteArray::number(counter++);
        renameOnDevice("Cinder Deck", position, name.constData());
        return runUntil([&] { return list->row(position)->name() == QString::fromLatin1(name); },
                        5000);
    });

    // A rename from the program: the row changes at once, then the device's
    // 0x1b notice makes the provider read the whole list again.
    Scenario rename {"rename, 0x1b, the 100-preset list again", {}, 0};
    measure(rename, [&] {
        const qsizetype before = answers.count(0x40);
        data->renamePreset(counter % 50, u"Tone %1"_s.arg(counter));
        ++counter;
        return runUntil([&] { return answers.count(0x40) > before; }, 5000);
    });

    // Select all, then none: every row changes its fill.
    Scenario selectAll {"select all / none (100 rows)", {}, 0};
    measure(selectAll, [&] {
        const bool wasEmpty = data->selectSet().isEmpty();
        data->allCheck();
        return runUntil([&] { return list->row(99)->isSelected() == wasEmpty; }, 5000);
    });

    // Tab switches: the preset tab gives way to the IR tab, then comes back
    // with its 100 rows and reads the list again.
    Scenario toIr {"switch presets -> IRs (5 rows)", {}, 0};
    Scenario toPresets {"switch IRs -> presets (100 rows)", {}, 0};
    for (int i = 0; i < rounds; ++i) {
        startRound();
        qsizetype before = answers.count(0x20);
        page->changeTab(FileManageEnum::irManage);
        endRound(toIr, runUntil([&] { return answers.count(0x20) > before; }, 5000));

        startRound();
        before = answers.count(0x40);
        page->changeTab(FileManageEnum::presetManage);
        endRound(toPresets, runUntil([&] { return answers.count(0x40) > before; }, 5000));
    }

    std::printf("per round, in ms, median and worst: the longest gap between two 1 ms\n"
                "heartbeats (less 1 ms) | the most UI-thread CPU time spent between two\n"
                "heartbeats\n");
    for (const Scenario *scenario : {&idle, &notice, &rename, &selectAll, &toIr, &toPresets})
        report(*scenario);
    return 0;
}
