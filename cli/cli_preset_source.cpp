/*
 * Resolves a show or diff argument into a preset chain. parse decides once, when the command line
 * is read, whether the word is a device preset label or a file. Later, cliPresetChain reads the
 * chain from the file or fetches it from the connected device. Failures come back as text, not as
 * exit codes.
 */
#include "cli_preset_source.h"

#include "cli_command.h"
#include "cli_session.h"

#include "look_inside/look_sources.h"

using namespace Qt::StringLiterals;

std::optional<CliPresetSource> CliPresetSource::parse(const QString &verb, const QString &word,
                                                      QString *error)
{
    CliPresetSource source;
    // A word that parses as a clone or IR slot is no preset label, so it falls through and is
    // checked as a file name.
    if (const std::optional<CliItemLabel> label = CliItemLabel::parse(word);
        label && label->kind == ItemKind::preset) {
        source.label = label;
        return source;
    }
    if (const QString problem = cliFileProblem(verb, word, UserPath::Kind::presetFile);
        !problem.isEmpty()) {
        *error = problem;
        return std::nullopt;
    }
    source.path = word;
    return source;
}

QCoro::Task<PresetChainResult> cliPresetChain(CliSession *session, CliPresetSource source)
{
    if (!source.label)
        co_return LookSources::chainOfFile(source.path);

    PresetChainResult failed;
    // presetPosition measures against the fetched preset list's size, so the list must arrive
    // first.
    QCoro::Task<bool> listing = session->fetchList(ItemKind::preset);
    if (!co_await listing) {
        failed.error = u"the device did not send its preset list"_s;
        co_return failed;
    }
    const int position = session->presetPosition(*source.label);
    if (position < 0) {
        failed.error = u"this device has no preset "_s + source.label->text();
        co_return failed;
    }
    QCoro::Task<LookSources::DeviceChains> fetching = LookSources::chainsOfDevice({position});
    const LookSources::DeviceChains fetched = co_await fetching;
    if (!fetched.sent) {
        failed.error = u"the device did not send preset "_s + source.label->text();
        co_return failed;
    }
    // Only one position was asked for, so the first chain belongs to this label. A failed chain's
    // reason gets the label in front, as in "P03: reason".
    PresetChainResult result = fetched.chains.first();
    if (!result.ok())
        result.error = source.label->text() + u": "_s + result.error;
    co_return result;
}
