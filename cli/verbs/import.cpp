// brevane-cli import FILE... --to LABEL...: .prst files put into presets.
#include "cli_command.h"
#include "cli_preset_transfer.h"
#include "cli_session.h"
#include "cli_words.h"

#include "extension/ex_int.h"
#include "presets/preset_import.h"
#include "presets/preset_reset.h"
#include "resource/localizations.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Import verb built by parseImport: it keeps the files, the target labels and --force, and when
// run checks the picked files and targets before calling PresetUtils::importPreset.
class ImportCommand final : public CliCommand
{
public:
    ImportCommand(CliPresetTransfer transfer, bool force)
        : _transfer(std::move(transfer))
        , _force(force)
    { }

    QStringList words() const override
    {
        // The options come before "--" and the files after it, so a replayed command stays valid
        // even for a file whose name starts with "-", as in "import -- -x.prst --to P01".
        return QStringList {u"import"_s} + _transfer.skipOptions()
            + (_force ? QStringList {u"--force"_s} : QStringList()) + QStringList {u"--"_s}
        + _transfer.files + QStringList {u"--to"_s} + CliItemLabel::texts(_transfer.labels);
    }

    QCoro::Task<int> run(CliSession *session) override
    {
        // The preset list is needed both for the count given to checkPickedPresets and to resolve
        // the labels.
        QCoro::Task<bool> fetching = session->fetchList(ItemKind::preset);
        if (!co_await fetching)
            co_return CliSession::deviceFailure;
        const PresetUtils::PickedPresets picked =
            PresetUtils::checkPickedPresets(_transfer.files, session->data().presetList().size());
        // Problems with the picked files are reported as usage errors even though they are only
        // found once the device list is known.
        if (!picked.problem.isEmpty())
            co_return session->fail(CliSession::usageError, u"import: "_s + picked.problem);

        QList<int> locations;
        if (const QString problem = _transfer.positionsOn(*session, locations); !problem.isEmpty())
            co_return session->fail(CliSession::deviceFailure, u"import: "_s + problem);
        // The locations are sorted, so in the printed lines the i-th picked file is paired with
        // the i-th lowest location, not with the i-th label as typed.
        std::sort(locations.begin(), locations.end());
        // Writing over factory presets is refused unless --force was given, and in that case
        // nothing has been sent yet.
        if (const QString warning = PresetUtils::factoryWriteWarning(session->data(), locations);
            !warning.isEmpty() && !_force)
            co_return session->fail(CliSession::deviceFailure,
                                    u"import: "_s + warning
                                        + u" Nothing was sent; --force imports it all the same"_s);

        QTextStream *out = &session->out();
        QTextStream *err = &session->err();
        const CliPresetTransfer::Warnings warnings =
            _transfer.warnings(err, PresetUtils::importCloneWarning, PresetUtils::importIrWarning);
        QCoro::Task<ImportPresetResult> importing =
            PresetUtils::importPreset(picked.files, locations, warnings.onClone, warnings.onIr);
        const ImportPresetResult result = co_await importing;

        // value(i) gives an empty reason if the reasons list is shorter than the list of invalid
        // files.
        for (qsizetype i = 0; i < result.invalidFiles.size(); ++i)
            *err << u"brevane-cli: "_s << result.invalidFiles.at(i) << u": "_s
                 << result.invalidReasons.value(i) << Qt::endl;
        if (result.success) {
            // Each picked file is listed against its location; a file whose index is in
            // skippedFiles is reported as left out, and that preset is unchanged.
            for (qsizetype i = 0; i < picked.files.size(); ++i) {
                const bool left = result.skippedFiles.contains(int(i));
                *out << ExInt::getPresetPrefix(locations.at(i))
                     << (left ? u" unchanged, left out: "_s : u" <- "_s) << picked.files.at(i)
                     << Qt::endl;
            }
        }
        // The exit code comes from the overall import outcome.
        co_return CliPresetTransfer::finish(out, PresetUtils::importOutcome(result));
    }

private:
    CliPresetTransfer _transfer;
    bool _force = false;
};

// The usage error for the first file that is no .prst file or that may not be
// opened; empty when all may be read.
QString fileProblem(const QStringList &files)
{
    // Each file is checked in turn for its type and then for access, and the first problem found
    // ends the check.
    for (const QString &file : files) {
        // The message uses the program's localized "Incorrect file type" text with the file name
        // in quotes.
        if (!PresetUtils::isPresetFileName(file))
            return u"import: "_s + ZkLocalizations::tr(u"Incorrect file type") + u": \""_s + file
                + u"\""_s;
        if (const QString problem = cliFileProblem(u"import"_s, file, UserPath::Kind::presetFile);
            !problem.isEmpty())
            return problem;
    }
    // An empty string means every file passed both checks.
    return {};
}

} // namespace

CliParseResult parseImport(const CliVerbWords &words)
{
    CliPresetTransfer transfer;
    QStringList labels;
    bool toGiven = false;
    bool force = false; // writes factory presets
    for (qsizetype i = 0; i < words.args.size(); ++i) {
        const QString &word = words.args.at(i);
        // After "--" the first "--to" still ends the files, so that a file whose
        // name starts with "-" can be imported: import -- -x.prst --to P05.
        if (word == u"--to"_s && !toGiven && !words.isOption(i)) {
            toGiven = true;
            // The "--to" word itself is neither a file nor a label.
            continue;
        }
        // Before --to, plain words are files; after it they are labels.
        if (!words.isOption(i))
            (toGiven ? labels : transfer.files).append(word);
        else if (word == u"--to"_s && toGiven)
            return CliParseResult::usage(u"import: one --to LABEL..."_s);
        else if (word == u"--to"_s)
            toGiven = true;
        else if (word == u"--force"_s)
            force = true;
        else if (!transfer.takeSkipOption(word))
            return CliParseResult::usage(CliVerbWords::unknownOption(words.verb, word));
    }
    if (!toGiven)
        return CliParseResult::usage(u"import: say where the presets go: FILE... --to LABEL..."_s);
    if (transfer.files.isEmpty())
        return CliParseResult::usage(u"import: which files? Give .prst files before --to"_s);
    // Files and labels must pair one to one: 3 files with 2 labels gives "import: 3 files need 3
    // labels after --to, not 2".
    if (labels.size() != transfer.files.size()) {
        const qsizetype files = transfer.files.size();
        return CliParseResult::usage(
            u"import: "_s
            + (files == 1 ? u"1 file needs 1 label"_s : u"%1 files need %1 labels"_s.arg(files))
            + u" after --to, not "_s + QString::number(labels.size()));
    }
    // Labels are checked before the files, so a bad label is reported ahead of a missing or
    // wrongly typed file.
    if (const QString problem = transfer.takeLabels(words.verb, labels); !problem.isEmpty())
        return CliParseResult::usage(problem);
    if (const QString problem = fileProblem(transfer.files); !problem.isEmpty())
        return CliParseResult::usage(problem);
    return CliParseResult::of(std::make_unique<ImportCommand>(transfer, force));
}
