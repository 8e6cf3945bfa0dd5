// brevane-cli: the device's presets, clones and IRs from the command line.

#include "cli_argv.h"
#include "cli_command.h"
#include "cli_session.h"
#include "cli_timeouts.h"
#include "cli_words.h"

#include "history/history_recorder.h"
#include "resource/build_info.h"
#include "resource/localizations.h"
#include "usb_tools/ZkDeviceManager.h"
#include "usb_tools/device_manager.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTextStream>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include <qcoro/qcorotask.h>

#ifdef Q_OS_WIN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#endif

using namespace Qt::StringLiterals;

namespace {

// Whether everything printed on standard output reached it: a full disk,
// /dev/full or a closed output loses it without a word otherwise.
bool outputWritten(QTextStream &out)
{
    out.flush();
    errno = 0;
    const bool flushed = std::fflush(stdout) == 0;
    return out.status() == QTextStream::Ok && flushed && !std::ferror(stdout);
}

// inspect-ir --plot draws with QtGui, which needs a QGuiApplication; every other
// command runs without one. The words are looked at before anything else, as
// the application must exist before they are decoded.
bool drawsPictures(int argc, char *argv[])
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--") == 0)
            return false;
        if (std::strcmp(argv[i], "--plot") == 0)
            return true;
    }
    return false;
}

std::unique_ptr<QCoreApplication> makeApplication(int &argc, char *argv[])
{
    if (!drawsPictures(argc, argv))
        return std::make_unique<QCoreApplication>(argc, argv);
    // The command line shows no window: no display is needed for a picture.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    return std::make_unique<QGuiApplication>(argc, argv);
}

} // namespace

int main(int argc, char *argv[])
{
    const std::unique_ptr<QCoreApplication> app = makeApplication(argc, argv);
    QCoreApplication::setApplicationName(u"brevane-cli"_s);
    ZkLocalizations::load(u"en"_s);

#ifdef Q_OS_WIN
    // What we print is UTF-8 (QTextStream's encoding): the console shows it as such.
    SetConsoleOutputCP(CP_UTF8);
#endif
    QTextStream out(stdout);
    QTextStream err(stderr);

    auto finish = [&out, &err](int code) {
        if (!outputWritten(out)) {
            const int error = errno;
            err << u"brevane-cli: standard output could not be written"_s
                << (error ? u": "_s + QString::fromLocal8Bit(std::strerror(error)) : QString())
                << Qt::endl;
            return int(CliSession::deviceFailure);
        }
        err.flush();
        return code;
    };
    auto usageError = [&err, &finish](const QString &message) {
        err << u"brevane-cli: "_s << message << Qt::endl
            << u"Try 'brevane-cli --help'."_s << Qt::endl;
        return finish(CliSession::usageError);
    };
    const CliArgv argv8(argc, argv);
    const CliArguments arguments = splitCliArguments(argv8.words());
    if (!arguments.error.isEmpty())
        return usageError(arguments.error);
    const CliParseResult parsed = parseCliCommand(arguments.words);
    if (arguments.help || parsed.help) {
        out << cliHelpText();
        return finish(0);
    }
    if (arguments.version) {
        out << u"brevane-cli "_s << BuildInfo::version() << Qt::endl;
        return finish(0);
    }
    if (!parsed.command)
        return usageError(parsed.error);
    // The path is always set here, so that no later reader of the command line
    // mistakes an operand for the option. A name without a folder is in the
    // current folder, as for every other path, not on the system's library path.
    QString libraryPath = arguments.libraryPath.value_or(DeviceManager::environmentLibraryPath());
    if (arguments.libraryPath && QFileInfo(libraryPath).isRelative())
        libraryPath = QFileInfo(libraryPath).absoluteFilePath();
    DeviceManager::setLibraryPath(libraryPath);
    if (arguments.devicePort) {
        const QStringList family = ZkDeviceManager::supportedPortNames();
        if (!family.contains(*arguments.devicePort))
            return usageError(u"--device: no model has the port name \""_s + *arguments.devicePort
                              + u"\" ("_s + family.join(u", "_s) + u')');
        ZkDeviceManager::instance().setPortNameFilter(*arguments.devicePort);
    }

    const CliTimeouts::Table timeouts = CliTimeouts::setUp();
    CliSession session(timeouts, out, err);
    HistoryRecorder &history = HistoryRecorder::instance();
    QObject::connect(&history, &HistoryRecorder::notice, &session, [&err](const QString &message) {
        err << u"brevane-cli: "_s << message << Qt::endl;
    });
    const int code = QCoro::waitFor(session.run(parsed.command.get()));
    // What the command changed is in the history before the program ends.
    if (!history.waitForWrites())
        err << u"brevane-cli: the history of changes could not be written in time"_s << Qt::endl;
    // The writes' outcomes (a damaged history kept aside) are printed by notice().
    QCoreApplication::processEvents();
    return finish(code);
}
