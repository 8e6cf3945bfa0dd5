// brevane-cli show LABEL|FILE.prst [--json]: a preset's signal chain, slot by slot.
#include "cli_command.h"
#include "cli_preset_source.h"
#include "cli_session.h"
#include "cli_words.h"

using namespace Qt::StringLiterals;

namespace {

// Command that prints a preset's signal chain, read either from the device by label or from a
// .prst file, as text lines or as JSON.
class ShowCommand final : public CliCommand
{
public:
    ShowCommand(CliPresetSource source, bool json)
        : _source(std::move(source))
        , _json(json)
    { }

    // Only a device label needs file management. A .prst source needs nothing, so it works with no
    // device.
    Needs needs() const override { return _source.label ? Needs::fileManagement : Needs::nothing; }

    QStringList words() const override
    {
        return QStringList {u"show"_s, _source.text()}
        + (_json ? QStringList {u"--json"_s} : QStringList());
    }

    QCoro::Task<int> run(CliSession *session) override
    {
        // cliPresetChain reads from whichever source was parsed. Its error is printed after the
        // "show: " prefix.
        QCoro::Task<PresetChainResult> reading = cliPresetChain(session, _source);
        const PresetChainResult result = co_await reading;
        if (!result.ok())
            co_return session->fail(CliSession::deviceFailure, u"show: "_s + result.error);
        if (_json) {
            session->printJson(PresetChainReader::toJson(*result.chain));
        } else {
            for (const QString &line : PresetChainReader::toText(*result.chain))
                session->out() << line << Qt::endl;
        }
        co_return CliSession::done;
    }

private:
    CliPresetSource _source;
    bool _json = false;
};

} // namespace

// Needs exactly one operand besides --json. CliPresetSource::parse decides whether it is a label
// or a file and fills error when it is neither.
CliParseResult parseShow(const CliVerbWords &words)
{
    const CliLookWords taken = takeLookWords(words);
    if (!taken.error.isEmpty())
        return CliParseResult::usage(taken.error);
    if (taken.operands.size() != 1)
        return CliParseResult::usage(
            u"show: give one preset label or .prst file, as in: show P03 or show Lead.prst"_s);
    QString error;
    std::optional<CliPresetSource> source =
        CliPresetSource::parse(words.verb, taken.operands.first(), &error);
    if (!source)
        return CliParseResult::usage(error);
    return CliParseResult::of(std::make_unique<ShowCommand>(*source, taken.json));
}
