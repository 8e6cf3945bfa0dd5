/*
 * Parses "import-clone" and runs a tone-model import into a clone slot. The parse checks for two
 * words, a clone label, a .nam name and a readable file, and records the label and the absolute
 * path. The run checks the module catalogue and the slot, then routes the conversion's progress to
 * a ProgressPrinter through ProgressDialog's fallback sink for the length of TcHelper::importFile.
 * It prints the result message on stdout or stderr.
 */
#include "cli_import_clone.h"

#include "cli_session.h"

#include "utils/tc_helper.h"
#include "utils/ui_facade.h"

#include <QFileInfo>

#include <cstdio>

#ifdef Q_OS_WIN
#include <io.h>
// The Windows runtime spells the POSIX isatty and fileno with a leading underscore.
#define brevaneIsATty _isatty
#define brevaneFileNo _fileno
#else
#include <unistd.h>
#define brevaneIsATty isatty
#define brevaneFileNo fileno
#endif

using namespace Qt::StringLiterals;

namespace {

// A nonzero answer from isatty means stderr is a terminal.
bool stderrIsTerminal()
{
    return brevaneIsATty(brevaneFileNo(stderr)) != 0;
}

// Prints the conversion's progress: on a terminal one line rewritten in place,
// elsewhere one line per new percentage.
class ProgressPrinter
{
public:
    explicit ProgressPrinter(QTextStream &err)
        : _err(err)
        , _terminal(stderrIsTerminal())
    { }

    // A repeated line is not printed again. On a terminal, "\r\x1b[2K" returns to the line start
    // and clears it, so each line overwrites the last without a newline. closed ends that line
    // once and resets the state, so the next progress run starts fresh.
    void show(const ProgressInfo &info, bool closed)
    {
        const QString line = info.message + u' ' + info.countText;
        if (line != _last) {
            _last = line;
            if (_terminal)
                _err << u"\r\x1b[2K"_s << line;
            else
                _err << line << Qt::endl;
            _shown = true;
        }
        if (closed && _terminal && _shown)
            _err << Qt::endl;
        // The flush is needed on a terminal, where no endl follows the line.
        _err.flush();
        if (closed) {
            _last.clear();
            _shown = false;
        }
    }

private:
    QTextStream &_err;
    const bool _terminal;
    QString _last;
    bool _shown = false;
};

} // namespace

bool parseImportClone(const QStringList &args, CliCommand &command, QString &error)
{
    command.kind = CliCommand::Kind::importClone;
    if (args.size() != 2) {
        error = u"import-clone: give a clone slot and a .nam file, as in: "
                "import-clone clone:02 model.nam"_s;
        return false;
    }
    const auto label = CliItemLabel::parse(args.first());
    if (!label || label->kind != CliCommand::ItemKind::clone) {
        error = u"import-clone: \""_s + args.first()
            + u"\" is not a clone slot (clone:01 .. clone:05)"_s;
        return false;
    }
    // Only the file name is checked for the suffix, in any case: "Model.NAM" passes.
    const QFileInfo file(args.at(1));
    if (!file.fileName().endsWith(u".nam"_s, Qt::CaseInsensitive)) {
        error = u"import-clone: \""_s + args.at(1) + u"\" is not a .nam file"_s;
        return false;
    }
    if (const QString problem =
            cliFileProblem(u"import-clone"_s, args.at(1), UserPath::Kind::toneModel);
        !problem.isEmpty()) {
        error = problem;
        return false;
    }
    command.labels = QStringList {args.first()};
    command.path = file.absoluteFilePath();
    return true;
}

QCoro::Task<int> runImportClone(CliImportCloneContext context, QTextStream &out, QTextStream &err)
{
    // An empty list of clone ids means the catalogue did not load.
    if (context.cloneFxids.isEmpty()) {
        err << u"brevane-cli: the module catalogue of this device could not be loaded: "_s
            << context.catalogueError << Qt::endl;
        co_return CliSession::deviceFailure;
    }
    // The message counts from 1 with two digits: slot 6 reads "clone:07".
    if (context.slot < 0 || context.slot >= context.cloneFxids.size()) {
        err << u"brevane-cli: this device has no clone:"_s
            << QString::number(context.slot + 1).rightJustified(2, u'0') << Qt::endl;
        co_return CliSession::deviceFailure;
    }

    TcHelper::init();
    ProgressPrinter printer(err);
    // The sink holds printer by reference, so it is cleared below before printer goes out of
    // scope.
    ProgressDialog::setFallbackSink(
        [&printer](const ProgressInfo &info, bool closed) { printer.show(info, closed); });
    QCoro::Task<ImportTcResult> importing =
        TcHelper::importFile(context.cloneFxids.at(context.slot), context.slot, context.namPath);
    const ImportTcResult result = co_await importing;
    ProgressDialog::setFallbackSink({});

    if (!result.success) {
        err << u"brevane-cli: "_s << result.message << Qt::endl;
        co_return CliSession::deviceFailure;
    }
    out << result.message << Qt::endl;
    co_return CliSession::done;
}
