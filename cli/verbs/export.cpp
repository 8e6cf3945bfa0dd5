// brevane-cli export LABEL... --to DIR, or --all --to DIR: presets written as .prst files.
#include "cli_command.h"
#include "cli_preset_transfer.h"
#include "cli_session.h"
#include "cli_words.h"

#include "presets/preset_export.h"

#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace {

// Export verb built by parseExport: it keeps the parsed transfer and, when run, resolves which
// presets to export and hands them to PresetUtils::exportPreset with the chosen folder.
class ExportCommand final : public CliCommand
{
public:
    explicit ExportCommand(CliPresetTransfer transfer)
        : _transfer(std::move(transfer))
    { }

    QStringList words() const override
    {
        // Rebuilds the command line from the parsed state: the verb, the labels, --all if set,
        // --to with the folder, then the skip options. For labels P03 and P05 with folder out, it
        // starts "export P03 P05 --to out".
        return QStringList {u"export"_s} + CliItemLabel::texts(_transfer.labels)
            + (_transfer.all ? QStringList {u"--all"_s} : QStringList())
            + QStringList {u"--to"_s, _transfer.folder} + _transfer.skipOptions();
    }

    QCoro::Task<int> run(CliSession *session) override
    {
        // The preset list has to be fetched before it can be counted for --all or used to resolve
        // labels; if the fetch fails, the command ends with deviceFailure and prints nothing more
        // here.
        QCoro::Task<bool> fetching = session->fetchList(ItemKind::preset);
        if (!co_await fetching)
            co_return CliSession::deviceFailure;
        QList<int> positions;
        if (_transfer.all) {
            // --all takes each position of the fetched list in order: a device listing 3 presets
            // gives positions 0, 1, 2.
            for (int p = 0; p < session->data().presetList().size(); ++p)
                positions.append(p);
        } else if (const QString problem = _transfer.positionsOn(*session, positions);
                   !problem.isEmpty()) {
            // A label that cannot be resolved on this device stops the export before any file is
            // written.
            co_return session->fail(CliSession::deviceFailure, u"export: "_s + problem);
        }
        // This is reached when nothing was selected, for example --all on a device whose preset
        // list came back empty.
        if (positions.isEmpty())
            co_return session->fail(CliSession::deviceFailure,
                                    u"export: the device lists no presets"_s);

        QTextStream *out = &session->out();
        QTextStream *err = &session->err();
        // The warnings are built around the error stream and passed to the export as its callbacks
        // for clone and IR cases.
        const CliPresetTransfer::Warnings warnings =
            _transfer.warnings(err, PresetUtils::exportCloneWarning, PresetUtils::exportIrWarning);
        QCoro::Task<ExportPresetResult> exporting =
            PresetUtils::exportPreset(positions, warnings.onClone, warnings.onIr, _transfer.folder);
        const ExportPresetResult result = co_await exporting;

        // Each written path goes to standard output on its own line, so a script can collect the
        // files. Each file that failed goes to standard error. Both lists are printed, so a partly
        // successful export reports both.
        for (const QString &path : result.writtenFiles)
            *out << path << Qt::endl;
        for (const QString &error : result.writeErrors)
            *err << u"brevane-cli: not written: "_s << error << Qt::endl;
        // The exit code comes from the outcome of the whole result, not only from whether any file
        // was written.
        co_return CliPresetTransfer::finish(out, PresetUtils::exportOutcome(result));
    }

private:
    CliPresetTransfer _transfer;
};

} // namespace

CliParseResult parseExport(const CliVerbWords &words)
{
    CliPresetTransfer transfer;
    QStringList labels;
    // Kept apart from the folder text so that a second --to is refused even when the first one
    // named an empty folder; an empty name is then left for cliFolderProblem to judge.
    bool folderGiven = false;
    for (qsizetype i = 0; i < words.args.size(); ++i) {
        const QString &word = words.args.at(i);
        if (!words.isOption(i)) {
            labels.append(word);
        } else if (word == u"--all"_s) {
            transfer.all = true;
        } else if (word == u"--to"_s) {
            if (folderGiven)
                return CliParseResult::usage(u"export: one --to DIR"_s);
            // A --to at the very end has no folder after it.
            if (i + 1 >= words.args.size())
                return CliParseResult::usage(u"export: say where the files go: --to DIR"_s);
            // The pre-increment consumes the folder word so the loop does not also take it as a
            // label: in "--to out P03" the folder is out and P03 is a label.
            transfer.folder = words.args.at(++i);
            folderGiven = true;
        } else if (!transfer.takeSkipOption(word)) {
            return CliParseResult::usage(CliVerbWords::unknownOption(words.verb, word));
        }
    }
    if (!folderGiven)
        return CliParseResult::usage(u"export: say where the files go: --to DIR"_s);
    if (transfer.all && !labels.isEmpty())
        return CliParseResult::usage(u"export: give labels or --all, not both"_s);
    if (!transfer.all && labels.isEmpty())
        return CliParseResult::usage(u"export: which presets? Give labels such as P03, or --all"_s);
    // The folder is checked before the labels, so a bad folder is reported first even when the
    // labels are bad too.
    if (const QString problem = cliFolderProblem(words.verb, transfer.folder); !problem.isEmpty())
        return CliParseResult::usage(problem);
    // The label texts go to transfer.takeLabels, and a non-empty return is a usage message.
    if (const QString problem = transfer.takeLabels(words.verb, labels); !problem.isEmpty())
        return CliParseResult::usage(problem);
    return CliParseResult::of(std::make_unique<ExportCommand>(transfer));
}
