// How long the UI loop stalls while the file manage page follows the device:
// opens the application window with one simulated "Cinder Deck" (100 presets),
// waits for the preset tab, then repeats changes announced by the device data
// and tab switches. Each round reports the longest gap between the ticks of a
// 1 ms heartbeat timer on the UI loop (what the user would feel; a frame lasts
// 16 ms), and the longest single event the loop handled, in wall time and in
// the UI thread's CPU time (which leaves out other processes on a busy machine).
//
//   bench_file_manage [--rounds N] [--native-lib PATH]
#include "app_frame.h"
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
#include <ctime>
#include <functional>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

constexpr int settleMs = 40; // after the list shows the change: late repaints count too

// Runs the event loop until the condition holds or the time is up.
bool runUntil(const std::function<bool()> &done, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QEventLoop loop;
        QTimer::singleShot(1, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

void runFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

// A 1 ms timer on the UI loop that remembers the longest gap between its ticks.
class Heartbeat
{
public:
    Heartbeat()
    {
        _timer.setTimerType(Qt::PreciseTimer);
        _timer.setInterval(1);
        QObject::connect(&_timer, &QTimer::timeout, [this] {
            const qint64 now = _clock.nsecsElapsed();
            _longest = std::max(_longest, now - _last);
            _last = now;
        });
    }

    void start()
    {
        _longest = 0;
        _clock.start();
        _last = 0;
        _timer.start();
    }

    // The longest gap since start, in milliseconds, less the 1 ms interval.
    double stop()
    {
        _timer.stop();
        return std::max(0.0, double(_longest) / 1e6 - 1.0);
    }

private:
    QTimer _timer;
    QElapsedTimer _clock;
    qint64 _last = 0;
    qint64 _longest = 0;
};

struct Round
{
    double heartbeatGapMs; // longest gap between two heartbeats, less 1 ms
    double eventWallMs; // longest single event, wall time
    double eventCpuMs; // longest single event, CPU time of the UI thread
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
    std::vector<double> walls;
    std::vector<double> cpus;
    for (const Round &round : scenario.rounds) {
        gaps.push_back(round.heartbeatGapMs);
        walls.push_back(round.eventWallMs);
        cpus.push_back(round.eventCpuMs);
    }
    std::printf("%-42s %5.1f %5.1f | %5.1f %5.1f | %5.1f %5.1f%s\n", scenario.name, median(gaps),
                worst(gaps), median(walls), worst(walls), median(cpus), worst(cpus),
                scenario.failures ? "  (some rounds timed out)" : "");
}

// Times every event the UI loop handles at the top level: a stall is one
// such event taking long. Wall time includes what other processes take from
// the CPU meanwhile; the thread's CPU time is what our code costs.
class MeasuringApp : public QApplication
{
public:
    using QApplication::QApplication;

    bool notify(QObject *receiver, QEvent *event) override
    {
        if (_depth > 0 || !_measuring)
            return QApplication::notify(receiver, event);
        const double cpuBefore = threadCpuMs();
        QElapsedTimer wall;
        wall.start();
        ++_depth;
        const bool handled = QApplication::notify(receiver, event);
        --_depth;
        longestWallMs = std::max(longestWallMs, double(wall.nsecsElapsed()) / 1e6);
        longestCpuMs = std::max(longestCpuMs, threadCpuMs() - cpuBefore);
        return handled;
    }

    void startMeasuring()
    {
        longestWallMs = 0;
        longestCpuMs = 0;
        _measuring = true;
    }
    void stopMeasuring() { _measuring = false; }

    double longestWallMs = 0;
    double longestCpuMs = 0;

private:
    static double threadCpuMs()
    {
        timespec now {};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
    }

    int _depth = 0;
    bool _measuring = false;
};

} // namespace

int main(int argc, char *argv[])
{
    // The stand-in presents one "Cinder Deck" unless told otherwise.
    if (!qEnvironmentVariableIsSet("BREVANE_SIM_DEVICES"))
        qputenv("BREVANE_SIM_DEVICES", "Cinder Deck");
    MeasuringApp app(argc, argv);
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
        app.startMeasuring();
    };
    auto endRound = [&](Scenario &scenario, bool done) {
        runFor(settleMs);
        app.stopMeasuring();
        const double gap = heartbeat.stop();
        if (done)
            scenario.rounds.push_back({gap, app.longestWallMs, app.longestCpuMs});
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

    std::printf("per round, in ms: median and worst of\n"
                "  the longest gap between 1 ms heartbeats (less 1 ms) | the longest single\n"
                "  event, wall time | the same event's CPU time on the UI thread\n");
    for (const Scenario *scenario : {&idle, &notice, &rename, &selectAll, &toIr, &toPresets})
        report(*scenario);
    return 0;
}
