/*
 * Parses "export" into a CliPresetTransfer and runs it against the connected device, and holds the
 * CliPresetOptions helpers that import shares. The run turns labels into preset positions from the
 * current DeviceDataProvider's preset list. It builds two warning actions that print on stderr and
 * answer from the skip flags, hands them to PresetUtils::exportPreset, lists the written files and
 * write errors, and lets finish turn the outcome into the exit status.
 */
#include "cli_export.h"

#include "cli_session.h"

#include "extension/ex_int.h"
#include "provider/device_data_provider.h"
#include "resource/localizations.h"

#include <QFileInfo>
#include <QTextStream>

using namespace Qt::StringLiterals;

namespace {

// With no current provider the list is empty, so label lookups fail and --all finds no presets.
QList<PresetListItem> currentPresets()
{
    const DeviceDataProvider *data = DeviceDataProvider::current();
    return data ? data->presetList() : QList<PresetListItem>();
}

} // namespace

bool CliPresetOptions::takeSkipOption(const QString &word, CliPresetTransfer &transfer)
{
    if (word == u"--skip-ir"_s)
        transfer.skipIr = true;
    else if (word == u"--skip-clone"_s)
        transfer.skipClone = true;
    else
        return false;
    return true;
}

// Positions follow the order of the labels and are not sorted; the first unknown label stops the
// loop and its text is the result, leaving positions only partly filled.
QString CliPresetOptions::positionsOf(const QStringList &labels, QList<int> &positions)
{
    const qsizetype count = currentPresets().size();
    positions.clear();
    for (const QString &label : labels) {
        const int position = PresetUtils::presetPosition(label, count);
        if (position < 0)
            return label + u": this device has no such preset"_s;
        positions.append(position);
    }
    return {};
}

QString CliPresetOptions::labelOf(int position)
{
    return ExInt::getPresetPrefix(position);
}

// The note tells the user what the flag did: skip true gives " (--skip-ir: left out)", false names
// the option that would have left them out. The warning is printed only when the prompt is asked.
PresetUtils::WarningAction CliPresetOptions::warning(QTextStream *err, const char16_t *contentKey,
                                                     bool skip, const QString &skipOption)
{
    const PresetUtils::WarningAction prompt = PresetUtils::warningPrompt(contentKey, skip);
    const QString note = skip
        ? QString(u" ("_s + skipOption + u": left out)"_s)
        : QString(u" (carried on without them; "_s + skipOption + u" leaves them out)"_s);
    const QString text = ZkLocalizations::tr(contentKey) + note;
    // err and the prompt are captured by value, so the stream must outlive the export that calls
    // this action.
    return [err, prompt, text] {
        *err << u"brevane-cli: warning: "_s << text << Qt::endl;
        return prompt();
    };
}

int CliPresetOptions::finish(QTextStream *out, const PresetOutcome &outcome)
{
    *out << ZkLocalizations::tr(outcome.textKey) << Qt::endl;
    return outcome.success ? CliSession::done : CliSession::deviceFailure;
}

QString parseCliExport(const CliVerbWords &words, CliPresetTransfer &transfer)
{
    const QString verb = u"export"_s;
    QStringList labels;
    bool folderGiven = false;
    // Words that are not options are labels; "--to" consumes the next word as the folder even if
    // it looks like an option.
    for (qsizetype i = 0; i < words.args.size(); ++i) {
        const QString &word = words.args.at(i);
        if (!words.isOption(i)) {
            labels.append(word);
        } else if (word == u"--all"_s) {
            transfer.all = true;
        } else if (word == u"--to"_s) {
            if (folderGiven)
                return u"export: one --to DIR"_s;
            if (i + 1 >= words.args.size())
                return u"export: say where the files go: --to DIR"_s;
            transfer.folder = words.args.at(++i);
            folderGiven = true;
        } else if (!CliPresetOptions::takeSkipOption(word, transfer)) {
            return CliVerbWords::unknownOption(verb, word);
        }
    }
    if (!folderGiven)
        return u"export: say where the files go: --to DIR"_s;
    // For example "export P03 --all --to out" stops here, while "export --to out" stops on the
    // next check.
    if (transfer.all && !labels.isEmpty())
        return u"export: give labels or --all, not both"_s;
    if (!transfer.all && labels.isEmpty())
        return u"export: which presets? Give labels such as P03, or --all"_s;
    // The folder is checked last, so a usage mistake is reported before a missing folder.
    if (!QFileInfo(transfer.folder).isDir())
        return u"export: \""_s + transfer.folder + u"\" is not a folder"_s;
    transfer.labels = labels;
    return {};
}

QCoro::Task<int> runCliExport(CliPresetTransfer transfer, QTextStream *out, QTextStream *err)
{
    auto fail = [err](int code, const QString &message) {
        *err << u"brevane-cli: "_s << message << Qt::endl;
        return code;
    };
    QList<int> positions;
    if (transfer.all) {
        // --all takes every position from 0 up to the list size, in device order.
        for (int p = 0; p < currentPresets().size(); ++p)
            positions.append(p);
    } else if (const QString problem = CliPresetOptions::positionsOf(transfer.labels, positions);
               !problem.isEmpty()) {
        co_return fail(CliSession::deviceFailure, u"export: "_s + problem);
    }
    // Only --all can reach this with no positions, when the device's list is empty.
    if (positions.isEmpty())
        co_return fail(CliSession::deviceFailure, u"export: the device lists no presets"_s);

    const PresetUtils::WarningAction onClone = CliPresetOptions::warning(
        err, PresetUtils::exportCloneWarning, transfer.skipClone, u"--skip-clone"_s);
    const PresetUtils::WarningAction onIr = CliPresetOptions::warning(
        err, PresetUtils::exportIrWarning, transfer.skipIr, u"--skip-ir"_s);
    QCoro::Task<ExportPresetResult> exporting =
        PresetUtils::exportPreset(positions, onClone, onIr, transfer.folder);
    const ExportPresetResult result = co_await exporting;

    // Written paths go to stdout one per line, failures to stderr, and the outcome text follows on
    // stdout.
    for (const QString &path : result.writtenFiles)
        *out << path << Qt::endl;
    for (const QString &error : result.writeErrors)
        *err << u"brevane-cli: not written: "_s << error << Qt::endl;
    co_return CliPresetOptions::finish(out, PresetUtils::exportOutcome(result));
}
