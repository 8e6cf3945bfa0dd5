// brevane-cli: the device's presets, clones and IRs from the command line.

#include "cli_command.h"
#include "cli_session.h"
#include "cli_timeouts.h"

#include "resource/localizations.h"
#include "usb_tools/device_manager.h"

#include <QCommandLineParser>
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

    QCommandLineParser parser;
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsPositionalArguments);
    const QCommandLineOption helpOption(QStringList {u"h"_s, u"help"_s});
    const QCommandLineOption libraryOption(u"native-lib"_s, QString(), u"PATH"_s);
    parser.addOption(helpOption);
    parser.addOption(libraryOption);
    if (!parser.parse(QCoreApplication::arguments())) {
        err << u"brevane-cli: "_s << parser.errorText() << Qt::endl
            << u"Try 'brevane-cli --help'."_s << Qt::endl;
        return CliSession::usageError;
    }
    if (parser.isSet(helpOption)) {
        out << cliHelpText();
        return 0;
    }
    const CliParseResult parsed = parseCliCommand(parser.positionalArguments());
    if (parsed.help) {
        out << cliHelpText();
        return 0;
    }
    if (!parsed.command) {
        err << u"brevane-cli: "_s << parsed.error << Qt::endl
            << u"Try 'brevane-cli --help'."_s << Qt::endl;
        return CliSession::usageError;
    }
    if (parser.isSet(libraryOption))
        DeviceManager::setLibraryPath(parser.value(libraryOption));

    ZkLocalizations::load(u"en"_s);
    const CliTimeouts::Table timeouts = CliTimeouts::setUp();
    CliSession session(timeouts, out, err);
    const int code = QCoro::waitFor(session.run(*parsed.command));
    out.flush();
    err.flush();
    return code;
}
