// brevane-cli diff A B [--json]: what differs between two presets' chains, each a
// preset of the connected device or a .prst file. Exits as diff does: 0 when the
// chains are the same, 1 when they differ, 2 when either cannot be read.
#include "cli_command.h"
#include "cli_preset_source.h"
#include "cli_session.h"
#include "cli_words.h"

#include "look_inside/chain_diff.h"

using namespace Qt::StringLiterals;

namespace {

// Reads both sides into chains, compares them and chooses the exit status from whether any change
// was found.
class DiffCommand final : public CliCommand
{
public:
    DiffCommand(CliPresetSource a, CliPresetSource b, bool json)
        : _a(std::move(a))
        , _b(std::move(b))
        , _json(json)
    { }

    // The device's file management is needed only when at least one side is a label; two .prst
    // files diff with no device.
    Needs needs() const override
    {
        return _a.label || _b.label ? Needs::fileManagement : Needs::nothing;
    }

    // Device trouble ends with the usage-error status, the same status run uses when a side cannot
    // be read.
    int deviceTroubleStatus() const override { return CliSession::usageError; }

    QStringList words() const override
    {
        return QStringList {u"diff"_s, _a.text(), _b.text()}
        + (_json ? QStringList {u"--json"_s} : QStringList());
    }

    QCoro::Task<int> run(CliSession *session) override
    {
        // A is read and checked before B is asked for, so when both fail only A's error is
        // printed.
        QCoro::Task<PresetChainResult> readingA = cliPresetChain(session, _a);
        const PresetChainResult a = co_await readingA;
        if (!a.ok())
            co_return session->fail(CliSession::usageError, u"diff: "_s + a.error);
        QCoro::Task<PresetChainResult> readingB = cliPresetChain(session, _b);
        const PresetChainResult b = co_await readingB;
        if (!b.ok())
            co_return session->fail(CliSession::usageError, u"diff: "_s + b.error);

        // An empty change list means the chains match, which picks done over differ below; the
        // text lines are formatted against a's chain.
        const QList<ChainChange> changes = ChainDiff::compare(*a.chain, *b.chain);
        if (_json) {
            session->printJson(ChainDiff::toJson(changes));
        } else {
            for (const QString &line : ChainDiff::toText(changes, *a.chain))
                session->out() << line << Qt::endl;
        }
        co_return changes.isEmpty() ? CliSession::done : differ;
    }

private:
    // The exit status for "the chains differ".
    static constexpr int differ = 1;

    CliPresetSource _a;
    CliPresetSource _b;
    bool _json = false;
};

} // namespace

CliParseResult parseDiff(const CliVerbWords &words)
{
    const CliLookWords taken = takeLookWords(words);
    if (!taken.error.isEmpty())
        return CliParseResult::usage(taken.error);
    // Exactly two operands; --json is the only option, as no value options are passed to
    // takeLookWords.
    if (taken.operands.size() != 2)
        return CliParseResult::usage(
            u"diff: give two presets (labels or .prst files), as in: diff P03 Lead.prst"_s);
    QString error;
    // Each operand becomes a label or a file here, at parse time; B is parsed only if A was, and
    // the one error string serves both.
    std::optional<CliPresetSource> a =
        CliPresetSource::parse(words.verb, taken.operands.at(0), &error);
    if (!a)
        return CliParseResult::usage(error);
    std::optional<CliPresetSource> b =
        CliPresetSource::parse(words.verb, taken.operands.at(1), &error);
    if (!b)
        return CliParseResult::usage(error);
    return CliParseResult::of(std::make_unique<DiffCommand>(*a, *b, taken.json));
}
