#include "startup.h"

#include "app_frame.h"
#include "clones/tc_helper.h"
#include "first_frame_probe.h"
#include "pages/Connect/not_connected_widget.h"
#include "pages/home/home_guide_widget.h"
#include "resource/app_identity.h"
#include "resource/build_info.h"
#include "resource/localizations.h"
#include "resource/resFunction.h"
#include "single_instance.h"
#include "startup_preload.h"
#include "style/app_style.h"
#include "usb_tools/device_manager.h"
#include "utils/sp_utils.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLocale>
#include <QPixmap>
#include <QScreen>
#include <QTextStream>
#include <QTimer>
#include <QWindow>

#include <chrono>
#include <functional>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

// Centred on the screen, but never with the title bar above or left of the
// usable area (a screen smaller than the window would push it off).
QPoint centredPosition(const QSize &size, const QRect &available)
{
    QRect frame(QPoint(0, 0), size);
    frame.moveCenter(available.center());
    return {qMax(frame.left(), available.left()), qMax(frame.top(), available.top())};
}

QSize savedSize(const QSizeF &stored)
{
    // Large enough for anything real, small enough to stay a sane int.
    constexpr double largest = 16384;
    return QSize(qRound(qBound(1.0, stored.width(), largest)),
                 qRound(qBound(1.0, stored.height(), largest)));
}

// Runs work once the window has shown its first frame, or after a second should it
// not be shown by then: what the first screen does not need waits for it.
class AfterFirstFrame final : public QObject
{
public:
    static void run(QWidget *window, std::function<void()> work)
    {
        auto *watcher = new AfterFirstFrame(std::move(work), window);
        if (QWindow *handle = window->windowHandle())
            handle->installEventFilter(watcher);
        QTimer::singleShot(std::chrono::seconds(1), watcher, &AfterFirstFrame::_finish);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The widgets paint while the first exposure is handled: after it, the
        // frame is on screen.
        if (event->type() == QEvent::Expose && static_cast<QWindow *>(watched)->isExposed())
            QTimer::singleShot(0, this, &AfterFirstFrame::_finish);
        return false;
    }

private:
    AfterFirstFrame(std::function<void()> work, QObject *parent)
        : QObject(parent)
        , _work(std::move(work))
    { }

    void _finish()
    {
        if (!_work)
            return;
        const std::function<void()> work = std::exchange(_work, {});
        work();
        deleteLater();
    }

    std::function<void()> _work;
};

void scheduleScreenshot(MyApp *frame, const StartupOptions &options)
{
    QTimer::singleShot(options.screenshotDelayMs, frame, [frame, path = options.screenshotPath] {
        const bool saved = frame->grab().save(path, "PNG");
        if (!saved)
            QTextStream(stderr) << "brevane-manager: cannot write the screenshot to " << path
                                << "\n";
        QCoreApplication::exit(saved ? 0 : 1);
    });
}

} // namespace

std::optional<StartupOptions> parseStartupOptions(const QStringList &arguments, QString *error)
{
    StartupOptions options;
    auto valueOf = [&](qsizetype &i, const QString &name, QString *value) {
        const QString arg = arguments.at(i);
        if (arg == name) {
            if (i + 1 >= arguments.size())
                return false;
            *value = arguments.at(++i);
            return true;
        }
        *value = arg.mid(name.size() + 1); // "--name=value"
        return true;
    };
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString arg = arguments.at(i);
        QString value;
        if (arg == u"--screenshot" || arg.startsWith(u"--screenshot=")) {
            if (!valueOf(i, u"--screenshot"_s, &value) || value.isEmpty()) {
                *error = u"--screenshot needs a file name"_s;
                return std::nullopt;
            }
            options.screenshotPath = value;
        } else if (arg == u"--screenshot-delay" || arg.startsWith(u"--screenshot-delay=")) {
            bool ok = false;
            const int delay = valueOf(i, u"--screenshot-delay"_s, &value) ? value.toInt(&ok) : -1;
            if (!ok || delay < 0) {
                *error = u"--screenshot-delay needs a number of milliseconds"_s;
                return std::nullopt;
            }
            options.screenshotDelayMs = delay;
        } else if (arg == u"-h" || arg == u"--help") {
            options.help = true;
        } else if (arg == u"--version") {
            options.version = true;
        }
    }
    return options;
}

QString startupHelpText()
{
    return uR"HELP(Usage: brevane-manager [OPTIONS]

Manage the presets, sound clones and user IRs of a Brevane multi-effects device
connected over USB: rename, empty and reset them, export presets to .prst files
and import them, import IRs from WAV files and tone models (.nam) into clone
slots, and update the device firmware. The window speaks English and Chinese.

Options:
  --native-lib PATH       load this USB-MIDI library instead of 7342USB.so in
                          assets/ beside the program or, when installed, in
                          the program's folder under lib
  --screenshot PATH       save a picture of the window to PATH (PNG) after the
                          delay, then quit
  --screenshot-delay MS   the delay before the picture, in milliseconds
                          (default 3000)
  -h, --help              show this text
  --version               show the program's name and version

The toolkit's own options (such as -platform NAME) are accepted too.

Environment:
  BREVANE_NATIVE_LIB      the USB-MIDI library to load when --native-lib is not
                          given
  BREVANE_SIM_DEVICES     the models the library stand-in presents, as a
                          comma-separated list of port names ("Cinder Deck",
                          "Ember Scout", "Veloran 4", "TONEKILN", "Reef Otter");
                          empty for none; unset: one "Cinder Deck"
  BREVANE_SIM_STATE       the folder where the simulated devices keep what they
                          store between runs (default: the per-user data folder)
)HELP"_s;
}

std::optional<int> answerInformationRequest(const QStringList &arguments, QTextStream &out)
{
    QString error;
    const std::optional<StartupOptions> options = parseStartupOptions(arguments, &error);
    if (!options)
        return std::nullopt;
    if (options->help) {
        out << startupHelpText();
        return 0;
    }
    if (options->version) {
        out << u"brevane-manager "_s << BuildInfo::version() << Qt::endl;
        return 0;
    }
    return std::nullopt;
}

std::optional<int> answerInformationRequest(int argc, char *argv[])
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    QTextStream out(stdout);
    return answerInformationRequest(arguments, out);
}

std::unique_ptr<MyApp> startApplication(QApplication &app)
{
    setApplicationIdentity();
    // Lets the desktop match the window to its menu entry and icon.
    QGuiApplication::setDesktopFileName(BuildInfo::appId());

    // Preferences, then the saved size and the language of this run.
    PreferenceUtils::init();
    const GlobalPreferences preferences = getGlobalPreferences();
    ZkLocalizations::load(preferences.language);
    const bool chinese = preferences.language == u"zh";
    QLocale::setDefault(chinese ? QLocale(QLocale::Chinese, QLocale::China)
                                : QLocale(QLocale::English, QLocale::UnitedStates));
    applyAppStyle(app);
    // The first screen's pictures and the font list, readied beside the widgets.
    StartupPreload::start({resPath(QString::fromUtf16(HomeGuideWidget::logoAsset)),
                           resPath(QString::fromUtf16(NotConnectedWidget::brandPicture))},
                          QApplication::font());

    auto frame = std::make_unique<MyApp>(preferences.language);

    // Prepared at the default size, centred, with that as the minimum; then
    // sized to what the user left it at.
    frame->resize(Startup::preparedSize);
    if (const QScreen *screen =
            frame->screen() ? frame->screen() : QGuiApplication::primaryScreen())
        frame->move(centredPosition(Startup::preparedSize, screen->availableGeometry()));
    frame->setMinimumSize(Startup::preparedSize);
    frame->resize(savedSize(preferences.windowSize));

    frame->show();
    frame->raise();
    frame->activateWindow();
    // The conversion's working files, and its progress reports from then on: no
    // conversion can start before a device has been found, a scan tick later.
    AfterFirstFrame::run(frame.get(), [] { TcHelper::init(); });
    // Without the library no device can ever be found: say why. Loading it (the
    // device scan would otherwise be first) waits for the first frame.
    AfterFirstFrame::run(frame.get(), [] {
        DeviceManager &library = DeviceManager::instance();
        if (!library.isLoaded())
            QTextStream(stderr) << "brevane-manager: the USB-MIDI library could not be loaded ("
                                << DeviceManager::libraryPath() << "): " << library.loadError()
                                << "\n";
    });
    // Watched last, so that its report (when the benchmark asks for one) comes
    // right after the first frame, before the work that waited for the frame.
    FirstFrameProbe::watch(frame.get());
    return frame;
}

int runApplication(QApplication &app)
{
    QString error;
    const std::optional<StartupOptions> options = parseStartupOptions(app.arguments(), &error);
    if (!options) {
        QTextStream(stderr) << "brevane-manager: " << error << "\n";
        return 2;
    }

    // A screenshot run takes its own picture beside a running window.
    SingleInstance instance(SingleInstance::defaultKey());
    if (options->screenshotPath.isEmpty()) {
        QString message;
        const SingleInstance::Role role = instance.start(&message);
        if (!message.isEmpty())
            QTextStream(stderr) << "brevane-manager: " << message << "\n";
        if (role == SingleInstance::Role::handedOver)
            return 0;
        if (role == SingleInstance::Role::failed)
            return 1;
    }

    std::unique_ptr<MyApp> frame = startApplication(app);
    QObject::connect(&instance, &SingleInstance::raiseRequested, frame.get(),
                     [window = frame.get()] { SingleInstance::bringToFront(window); });
    if (!options->screenshotPath.isEmpty())
        scheduleScreenshot(frame.get(), *options);
    return app.exec();
}
