// The program beside a bare Qt Widgets window of the same size (bare_window), in
// one run on one virtual display: time to the first shown frame (median of several
// starts), resident memory some seconds after the start (the simulated device
// connected by then) and idle CPU over the following seconds, with ratios.
//
//   bench_side_by_side [--starts N] [--rss-at S] [--idle-seconds S]
//                      [--display :N] [--app PATH] [--bare PATH]
//
// Without --display it starts its own Xvfb. Both programs get the same
// environment: empty user folders (so the program starts at 950 x 740 like the
// bare window), the library stand-in with its one "Cinder Deck", and
// BREVANE_REPORT_FIRST_FRAME, on which each prints when its first frame is out.
// Linux only (it reads /proc).
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <unistd.h>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// Reads the steady clock in microseconds. firstFrame subtracts this value from the time the child
// prints, so the two values can be compared only if both come from the same monotonic clock.
long long nowMicroseconds()
{
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

struct Options
{
    // Counted starts per program; parse raises anything below 1 to 1. The single warm-up start for
    // each program in main is not counted.
    int starts = 7;
    // Seconds after the start at which settle reads VmRSS.
    int rssAtSeconds = 6;
    // Length of the window, in seconds, over which settle measures idle CPU as the difference of
    // two /proc readings.
    int idleSeconds = 10;
    // When this is empty, Bench::prepare starts its own Xvfb and uses the display that Xvfb
    // reports.
    QString display;
    QString app;
    QString bare;
};

struct Program
{
    QString name;
    QString path;
    // Each of these three lists gets one entry per counted start, in start order. main prints
    // their medians and then the raw lists.
    std::vector<double> firstFrameMs;
    std::vector<double> firstFrameCpuMs;
    std::vector<double> firstFrameMainCpuMs;
    double rssMb = 0;
    // CPU time divided by wall time, so it is a share of one core and can go above 100 when
    // several threads are busy.
    double idleCpuPercent = 0;
};

// What the program printed once its first frame was out: the monotonic clock, its
// CPU time so far and that of its UI thread, in microseconds.
struct FirstFrame
{
    long long at = 0;
    long long cpu = 0;
    long long mainThreadCpu = -1;
};

// Collects the child's stdout, checking every 100 ms, until a complete "first-frame " line ends in
// a newline. It returns nullopt if the process exits, if timeoutMs passes, or if any of the three
// numbers fails to parse. The timeout is only checked between waits, so it can be overrun by about
// 100 ms.
std::optional<FirstFrame> waitForFirstFrame(QProcess &process, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    QByteArray seen;
    while (clock.elapsed() < timeoutMs) {
        if (!process.waitForReadyRead(100)) {
            if (process.state() == QProcess::NotRunning)
                return std::nullopt;
            continue;
        }
        seen += process.readAllStandardOutput();
        // The search runs over everything read so far, so the marker can arrive split across
        // reads, and output printed before it is skipped.
        const qsizetype at = seen.indexOf("first-frame ");
        const qsizetype end = at >= 0 ? seen.indexOf('\n', at) : -1;
        if (end < 0)
            continue;
        // "first-frame <at> cpu <cpu> main <main>"
        const QList<QByteArray> words = seen.mid(at, end - at).simplified().split(' ');
        bool atOk = false;
        bool cpuOk = false;
        bool mainOk = false;
        const FirstFrame frame {words.value(1).toLongLong(&atOk), words.value(3).toLongLong(&cpuOk),
                                words.value(5).toLongLong(&mainOk)};
        if (!atOk || !cpuOk || !mainOk)
            return std::nullopt;
        return frame;
    }
    return std::nullopt;
}

// Sends a terminate request and waits up to 5 s, then kills and waits up to 5 s more, so a stop
// can take about 10 s at most.
void stop(QProcess &process)
{
    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(5000);
    }
}

// user + system CPU time of a process and all its threads, in milliseconds.
std::optional<double> cpuMs(qint64 pid)
{
    QFile file(u"/proc/%1/stat"_s.arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray line = file.readAll();
    // The command name may hold spaces: fields count from after its ')'.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return std::nullopt;
    const double ticks = fields[11].toDouble() + fields[12].toDouble(); // utime, stime
    // Converts clock ticks to ms. For example, 250 ticks at 100 ticks per second gives 2500 ms.
    return ticks * 1000.0 / double(sysconf(_SC_CLK_TCK));
}

// VmRSS is given in kB. A line "VmRSS:   122880 kB" yields 122880 / 1024 = 120.0 MB. The function
// returns nullopt if the file or the line is missing.
std::optional<double> rssMb(qint64 pid)
{
    QFile file(u"/proc/%1/status"_s.arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return std::nullopt;
}

QString loadAverage()
{
    QFile file(u"/proc/loadavg"_s);
    if (!file.open(QIODevice::ReadOnly))
        return u"?"_s;
    // Returns the first three fields of /proc/loadavg (the 1, 5 and 15 minute averages), or "?"
    // when the file cannot be read.
    return QString::fromLatin1(file.readAll().split(' ').mid(0, 3).join(' '));
}

// Takes the vector by value so that sorting leaves the caller's start-order lists intact for
// printing later. An even count averages the middle pair: {10, 20, 30, 40} gives 25. An empty list
// gives 0.
double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Sleeps in 20 ms steps, so it can overshoot the deadline by up to that much. It returns early as
// soon as the process is no longer running.
void sleepWhileRunning(QProcess &process, long long untilMicroseconds)
{
    while (nowMicroseconds() < untilMicroseconds && process.state() == QProcess::Running)
        QThread::msleep(20);
}

// Holds the environment shared by every child, the root folder for the per-start home folders, and
// an Xvfb it may own. prepare must succeed before firstFrame or settle are called. Each start gets
// a fresh home folder from setUp.
class Bench
{
public:
    explicit Bench(const Options &options)
        : _options(options)
    { }

    bool prepare(QString *error)
    {
        if (!_home.isValid()) {
            *error = u"no temporary folder"_s;
            return false;
        }
        QString display = _options.display;
        // Xvfb is started only when no --display was given. In that case the display number comes
        // back through startXvfb.
        if (display.isEmpty() && !startXvfb(&display, error))
            return false;
        _environment = QProcessEnvironment::systemEnvironment();
        _environment.insert(u"DISPLAY"_s, display);
        // Forces the X11 platform plugin, so both programs draw on the chosen X display even when
        // the inherited environment would select another platform.
        _environment.insert(u"QT_QPA_PLATFORM"_s, u"xcb"_s);
        _environment.insert(u"BREVANE_REPORT_FIRST_FRAME"_s, u"1"_s);
        _environment.remove(u"BREVANE_SIM_DEVICES"_s); // the stand-in's one "Cinder Deck"
        _displayName = display;
        return true;
    }

    ~Bench()
    {
        // With --display, _xvfb was never started and stays NotRunning, so the destructor stops
        // only an Xvfb this object launched.
        if (_xvfb.state() != QProcess::NotRunning)
            stop(_xvfb);
    }

    // One start up to the first frame, in milliseconds; nullopt when it never came.
    std::optional<FirstFrame> firstFrame(const Program &program)
    {
        QProcess process;
        setUp(process, program);
        // The clock is read before start(), so the measured time includes process launch. The CPU
        // figures are passed through exactly as the child reported them.
        const long long started = nowMicroseconds();
        process.start();
        const std::optional<FirstFrame> shown = waitForFirstFrame(process, 30000);
        // The child is stopped after every start, whether or not a frame was reported, so the next
        // start begins with nothing else running.
        stop(process);
        if (!shown)
            return std::nullopt;
        return FirstFrame {shown->at - started, shown->cpu, shown->mainThreadCpu};
    }

    // Memory at rssAt seconds after the start, then CPU over idleSeconds.
    bool settle(Program &program)
    {
        QProcess process;
        setUp(process, program);
        const long long started = nowMicroseconds();
        process.start();
        // The process ID is needed to read /proc, so settle gives up if the program has not
        // started within 10 s.
        if (!process.waitForStarted(10000))
            return false;
        const qint64 pid = process.processId();
        sleepWhileRunning(process, started + _options.rssAtSeconds * 1000000LL);
        const std::optional<double> rss = rssMb(pid);
        const std::optional<double> cpuBefore = cpuMs(pid);
        const long long idleFrom = nowMicroseconds();
        sleepWhileRunning(process, idleFrom + _options.idleSeconds * 1000000LL);
        const std::optional<double> cpuAfter = cpuMs(pid);
        // Uses the wall time actually elapsed rather than idleSeconds, because the sleep can
        // overshoot. For example, 150 ms of CPU over 10000 ms gives 1.5 %.
        const double wallMs = double(nowMicroseconds() - idleFrom) / 1000.0;
        // Checked before stop, because stop ends the process. A program that quit during the
        // window makes the whole settle fail.
        const bool running = process.state() == QProcess::Running;
        stop(process);
        if (!running || !rss || !cpuBefore || !cpuAfter)
            return false;
        program.rssMb = *rss;
        program.idleCpuPercent = (*cpuAfter - *cpuBefore) / wallMs * 100.0;
        return true;
    }

    QString displayName() const { return _displayName; }

private:
    // With -displayfd 1, Xvfb writes the display number to its stdout. The loop reads until a
    // newline or 10 s pass; "99\n" becomes ":99".
    bool startXvfb(QString *display, QString *error)
    {
        // -displayfd: Xvfb picks a free display and writes its number.
        _xvfb.start(u"Xvfb"_s,
                    {u"-displayfd"_s, u"1"_s, u"-screen"_s, u"0"_s, u"1920x1080x24"_s,
                     u"-nolisten"_s, u"tcp"_s});
        if (!_xvfb.waitForStarted(5000)) {
            *error = u"cannot start Xvfb (give --display of a running X server)"_s;
            return false;
        }
        QByteArray number;
        QElapsedTimer clock;
        clock.start();
        while (!number.contains('\n') && clock.elapsed() < 10000) {
            _xvfb.waitForReadyRead(100);
            number += _xvfb.readAllStandardOutput();
        }
        if (!number.contains('\n')) {
            *error = u"Xvfb did not say which display it took"_s;
            return false;
        }
        *display = u":"_s + QString::fromLatin1(number.trimmed());
        return true;
    }

    void setUp(QProcess &process, const Program &program)
    {
        // Fresh user folders for every start: default preferences, no stored sim state.
        const QString home = _home.filePath(u"run%1"_s.arg(++_runs));
        // Only the home folder is created here; the XDG and sim-state paths below it are left for
        // the child to make.
        QDir().mkpath(home);
        QProcessEnvironment environment = _environment;
        environment.insert(u"HOME"_s, home);
        environment.insert(u"XDG_CONFIG_HOME"_s, home + u"/config"_s);
        environment.insert(u"XDG_DATA_HOME"_s, home + u"/data"_s);
        environment.insert(u"XDG_CACHE_HOME"_s, home + u"/cache"_s);
        environment.insert(u"BREVANE_SIM_STATE"_s, home + u"/sim-state"_s);
        process.setProcessEnvironment(environment);
        process.setProgram(program.path);
        // stdout stays a separate pipe for the first-frame line, while stderr is discarded.
        process.setProcessChannelMode(QProcess::SeparateChannels);
        process.setStandardErrorFile(QProcess::nullDevice());
    }

    Options _options;
    // Root of every run folder. It is a QTemporaryDir, so it is removed along with this object.
    QTemporaryDir _home;
    QProcess _xvfb;
    QProcessEnvironment _environment;
    QString _displayName;
    // Incremented by each setUp call, so warm-up and counted starts of both programs each get
    // their own "runN" folder.
    int _runs = 0;
};

// Every option takes exactly one value. The default program paths are next to this executable. A
// word left at the end without a value reports "needs a value" even if it is not a known option.
// Only starts is clamped; rssAt and idle-seconds are taken as given.
std::optional<Options> parse(const QStringList &args, QString *error)
{
    Options options;
    const QString here = QCoreApplication::applicationDirPath();
    options.app = here + u"/brevane-manager"_s;
    options.bare = here + u"/bare_window"_s;
    // Starts at 1 to skip the program name in args[0].
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString arg = args[i];
        if (i + 1 >= args.size()) {
            *error = arg + u" needs a value"_s;
            return std::nullopt;
        }
        const QString value = args[++i];
        bool ok = true;
        if (arg == u"--starts")
            options.starts = value.toInt(&ok);
        else if (arg == u"--rss-at")
            options.rssAtSeconds = value.toInt(&ok);
        else if (arg == u"--idle-seconds")
            options.idleSeconds = value.toInt(&ok);
        else if (arg == u"--display")
            options.display = value;
        else if (arg == u"--app")
            options.app = value;
        else if (arg == u"--bare")
            options.bare = value;
        else
            ok = false;
        if (!ok) {
            *error = u"unknown option or bad value: "_s + arg + u" "_s + value;
            return std::nullopt;
        }
    }
    options.starts = std::max(1, options.starts);
    return options;
}

} // namespace

int main(int argc, char *argv[])
{
    // Exit code 2 marks usage or setup errors, and 1 marks a program that failed during
    // measurement.
    QCoreApplication core(argc, argv);
    QString error;
    const std::optional<Options> options = parse(core.arguments(), &error);
    if (!options) {
        std::fprintf(stderr, "bench_side_by_side: %s\n", qPrintable(error));
        return 2;
    }
    Program bare;
    bare.name = u"bare Qt window"_s;
    bare.path = options->bare;
    Program app;
    app.name = u"Brevane Manager"_s;
    app.path = options->app;
    // Both paths are checked before any Xvfb is started.
    for (const Program *p : {&bare, &app}) {
        if (!QFile::exists(p->path)) {
            std::fprintf(stderr, "bench_side_by_side: %s not found\n", qPrintable(p->path));
            return 2;
        }
    }

    Bench bench(*options);
    if (!bench.prepare(&error)) {
        std::fprintf(stderr, "bench_side_by_side: %s\n", qPrintable(error));
        return 2;
    }
    // Load averages are read before and after the measurements, so a busy machine shows in the
    // report.
    const QString loadBefore = loadAverage();

    // One start each to warm the file cache, then alternating starts.
    bench.firstFrame(bare);
    bench.firstFrame(app);
    // Bare and app starts alternate within each round, so drift over the run affects both about
    // equally.
    for (int i = 0; i < options->starts; ++i) {
        for (Program *p : {&bare, &app}) {
            const auto frame = bench.firstFrame(*p);
            if (!frame) {
                std::fprintf(stderr, "bench_side_by_side: %s showed no frame\n",
                             qPrintable(p->name));
                return 1;
            }
            p->firstFrameMs.push_back(double(frame->at) / 1000.0);
            p->firstFrameCpuMs.push_back(double(frame->cpu) / 1000.0);
            p->firstFrameMainCpuMs.push_back(double(frame->mainThreadCpu) / 1000.0);
        }
    }
    // One settle per program, run one after the other; each returns memory and idle CPU.
    for (Program *p : {&bare, &app}) {
        if (!bench.settle(*p)) {
            std::fprintf(stderr, "bench_side_by_side: %s did not keep running\n",
                         qPrintable(p->name));
            return 1;
        }
    }
    const QString loadAfter = loadAverage();

    const double bareFrame = median(bare.firstFrameMs);
    const double appFrame = median(app.firstFrameMs);
    std::printf("display %s, %d starts each, load average %s before, %s after\n\n",
                qPrintable(bench.displayName()), options->starts, qPrintable(loadBefore),
                qPrintable(loadAfter));
    std::printf("%-38s %12s %16s %8s\n", "", "bare window", "Brevane Manager", "ratio");
    // The ratio column is always app divided by bare.
    std::printf("%-38s %9.1f ms %13.1f ms %7.2fx\n", "first frame (median)", bareFrame, appFrame,
                appFrame / bareFrame);
    const double bareCpu = median(bare.firstFrameCpuMs);
    const double appCpu = median(app.firstFrameCpuMs);
    std::printf("%-38s %9.1f ms %13.1f ms %7.2fx\n", "CPU time to the first frame (median)",
                bareCpu, appCpu, appCpu / bareCpu);
    const double bareMain = median(bare.firstFrameMainCpuMs);
    const double appMain = median(app.firstFrameMainCpuMs);
    std::printf("%-38s %9.1f ms %13.1f ms %7.2fx\n", "  of it on the UI thread (median)", bareMain,
                appMain, appMain / bareMain);
    std::printf("%-38s %9.1f MB %13.1f MB %7.2fx\n",
                qPrintable(u"resident memory at %1 s"_s.arg(options->rssAtSeconds)), bare.rssMb,
                app.rssMb, app.rssMb / bare.rssMb);
    // Idle CPU gets no ratio column.
    std::printf("%-38s %10.2f %% %14.2f %%\n",
                qPrintable(u"idle CPU over %1 s (of one core)"_s.arg(options->idleSeconds)),
                bare.idleCpuPercent, app.idleCpuPercent);
    // Compares the app's memory with a budget derived from the bare window. For example, a bare
    // window at 40 MB gives 1.3 × 40 + 10 = 62 MB, and an app at 55 MB is 0.89x of that.
    std::printf("\nmemory against 1.3 x bare + 10 MB = %.1f MB: %.2fx of that\n",
                1.3 * bare.rssMb + 10, app.rssMb / (1.3 * bare.rssMb + 10));
    // Formats each value with one decimal, separated by spaces.
    const auto list = [](const std::vector<double> &v) {
        QStringList parts;
        for (double x : v)
            parts << QString::number(x, 'f', 1);
        return parts.join(u" "_s);
    };
    // Printed in start order, since median sorted only its own copy.
    std::printf("first frames, bare (ms): %s\n", qPrintable(list(bare.firstFrameMs)));
    std::printf("first frames, app (ms):  %s\n", qPrintable(list(app.firstFrameMs)));
    std::printf("CPU to first frame, bare (ms): %s\n", qPrintable(list(bare.firstFrameCpuMs)));
    std::printf("CPU to first frame, app (ms):  %s\n", qPrintable(list(app.firstFrameCpuMs)));
    return 0;
}
