/*
 * Parses "import" as FILE... --to LABEL..., checks the named files, and runs the import into the
 * connected device. The run checks the files against the device's preset count, resolves the
 * labels to positions, and sorts them ascending. It builds warning actions from the skip flags,
 * calls PresetUtils::importPreset, prints each file's reason for being invalid, and on success
 * prints where each file went before finish gives the exit status.
 */
#include "cli_import.h"

#include "cli_command.h"
#include "cli_session.h"

#include "provider/device_data_provider.h"
#include "resource/localizations.h"

#include <QTextStream>

#include <algorithm>

using namespace Qt::StringLiterals;

QString parseCliImport(const CliVerbWords &words, CliPresetTransfer &transfer)
{
    bool toGiven = false;
    for (qsizetype i = 0; i < words.args.size(); ++i) {
        const QString &word = words.args.at(i);
        // After "--" the first "--to" still ends the files, so that a file whose
        // name starts with "-" can be imported: import -- -x.prst --to P05.
        if (word == u"--to"_s && !toGiven && !words.isOption(i)) {
            toGiven = true;
            continue;
        }
        // Words before --to are files, words after it are labels: "a.prst b.prst --to P05 P02"
        // gives two of each.
        if (!words.isOption(i))
            (toGiven ? transfer.labels : transfer.files).append(word);
        else if (word == u"--to"_s && toGiven)
            return u"import: one --to LABEL..."_s;
        else if (word == u"--to"_s)
            toGiven = true;
        else if (!CliPresetOptions::takeSkipOption(word, transfer))
            return CliVerbWords::unknownOption(u"import"_s, word);
    }
    if (!toGiven)
        return u"import: say where the presets go: FILE... --to LABEL..."_s;
    if (transfer.files.isEmpty())
        return u"import: which files? Give .prst files before --to"_s;
    // For example two files and one label give "import: 2 files need 2 labels after --to, not 1".
    if (transfer.labels.size() != transfer.files.size())
        return u"import: "_s + QString::number(transfer.files.size()) + u" files need "_s
            + QString::number(transfer.files.size()) + u" labels after --to, not "_s
            + QString::number(transfer.labels.size());
    return {};
}

QString checkCliImportFiles(const QStringList &files)
{
    // The first failing file decides; its type is checked before it is checked as a file.
    for (const QString &file : files) {
        if (!PresetUtils::isPresetFileName(file))
            return u"import: "_s + ZkLocalizations::tr(u"Incorrect file type") + u": \""_s + file
                + u"\""_s;
        if (const QString problem = cliFileProblem(u"import"_s, file, UserPath::Kind::presetFile);
            !problem.isEmpty())
            return problem;
    }
    return {};
}

QCoro::Task<int> runCliImport(CliPresetTransfer transfer, QTextStream *out, QTextStream *err)
{
    auto fail = [err](int code, const QString &message) {
        *err << u"brevane-cli: "_s << message << Qt::endl;
        return code;
    };
    // Without a current provider the preset count passed on is 0.
    const DeviceDataProvider *data = DeviceDataProvider::current();
    const PresetUtils::PickedPresets picked =
        PresetUtils::checkPickedPresets(transfer.files, data ? data->presetList().size() : 0);
    // Problems with the files are usage errors; unknown labels below are device failures.
    if (!picked.problem.isEmpty())
        co_return fail(CliSession::usageError, u"import: "_s + picked.problem);

    QList<int> locations;
    if (const QString problem = CliPresetOptions::positionsOf(transfer.labels, locations);
        !problem.isEmpty())
        co_return fail(CliSession::deviceFailure, u"import: "_s + problem);
    // Sorting means the typed order of labels does not matter: P05 P02 becomes P02, P05, paired by
    // index with picked.files.
    std::sort(locations.begin(), locations.end());

    const PresetUtils::WarningAction onClone = CliPresetOptions::warning(
        err, PresetUtils::importCloneWarning, transfer.skipClone, u"--skip-clone"_s);
    const PresetUtils::WarningAction onIr = CliPresetOptions::warning(
        err, PresetUtils::importIrWarning, transfer.skipIr, u"--skip-ir"_s);
    QCoro::Task<ImportPresetResult> importing =
        PresetUtils::importPreset(picked.files, locations, onClone, onIr);
    const ImportPresetResult result = co_await importing;

    // value(i) yields an empty reason when there are fewer reasons than invalid files.
    for (qsizetype i = 0; i < result.invalidFiles.size(); ++i)
        *err << u"brevane-cli: "_s << result.invalidFiles.at(i) << u": "_s
             << result.invalidReasons.value(i) << Qt::endl;
    if (result.success) {
        for (qsizetype i = 0; i < picked.files.size(); ++i) {
            // skippedFiles holds indices into picked.files; those locations were not written.
            const bool left = result.skippedFiles.contains(int(i));
            *out << CliPresetOptions::labelOf(locations.at(i))
                 << (left ? u" unchanged, left out: "_s : u" <- "_s) << picked.files.at(i)
                 << Qt::endl;
        }
    }
    co_return CliPresetOptions::finish(out, PresetUtils::importOutcome(result));
}
