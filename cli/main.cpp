// brevane-cli: the device's presets, clones and IRs from the command line.

#include "cli_command.h"
#include "cli_session.h"
#include "cli_timeouts.h"

#include "resource/build_info.h"
#include "resource/localizations.h"
#include "usb_tools/device_manager.h"

#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>

#include <qcoro/qcorotask.h>

using namespace Qt::StringLiterals;

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(u"brevane-cli"_s);

    QTextStream out(stdout);
    QTextStream err(stderr);

    auto usageError = [&err](const QString &message) {
        err << u"brevane-cli: "_s << message << Qt::endl
            << u"Try 'brevane-cli --help'."_s << Qt::endl;
        return int(CliSession::usageError);
    };
    const CliArguments arguments = splitCliArguments(QCoreApplication::arguments().mid(1));
    if (!arguments.error.isEmpty())
        return usageError(arguments.error);
    const CliParseResult parsed = parseCliCommand(arguments.words);
    if (arguments.help || parsed.help) {
        out << cliHelpText();
        return 0;
    }
    if (arguments.version) {
        out << u"brevane-cli "_s << BuildInfo::version() << Qt::endl;
        return 0;
    }
    if (!parsed.command)
        return usageError(parsed.error);
    // The path is always set here, so that no later reader of the command line
    // mistakes an operand for the option.
    DeviceManager::setLibraryPath(
        arguments.libraryPath.value_or(DeviceManager::environmentLibraryPath()));

    ZkLocalizations::load(u"en"_s);
    const CliTimeouts::Table timeouts = CliTimeouts::setUp();
    CliSession session(timeouts, out, err);
    const int code = QCoro::waitFor(session.run(*parsed.command));
    out.flush();
    err.flush();
    return code;
}
