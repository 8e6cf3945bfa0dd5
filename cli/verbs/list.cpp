// brevane-cli list presets|clones|irs: one line per item.
#include "cli_command.h"
#include "cli_session.h"
#include "cli_words.h"

#include "extension/ex_int.h"

using namespace Qt::StringLiterals;

namespace {

class ListCommand final : public CliCommand
{
public:
    explicit ListCommand(CliItemKind kind)
        : _kind(kind)
    { }

    QStringList words() const override
    {
        return {u"list"_s,
                _kind == CliItemKind::preset      ? u"presets"_s
                    : _kind == CliItemKind::clone ? u"clones"_s
                                                  : u"irs"_s};
    }

    QCoro::Task<int> run(CliSession *session) override
    {
        QCoro::Task<bool> fetching = session->fetchList(_kind);
        if (!co_await fetching)
            co_return CliSession::deviceFailure;
        const DeviceDataProvider &data = session->data();
        QTextStream &out = session->out();
        switch (_kind) {
        case CliItemKind::preset:
            for (int p = 0; p < data.presetList().size(); ++p)
                out << ExInt::getPresetPrefix(p) << u' ' << data.presetList()[p].name << Qt::endl;
            break;
        case CliItemKind::clone:
            for (const SoundClone &clone : std::as_const(data.soundCloneList()))
                out << ExInt::toPadLeft2(clone.index + 1) << u' '
                    << (clone.isEmpty ? u"(empty)"_s : clone.scName) << Qt::endl;
            break;
        case CliItemKind::ir:
            for (int slot = 0; slot < data.irList().size(); ++slot)
                out << ExInt::toPadLeft2(slot + 1) << u' '
                    << (data.irList()[slot].isEmpty ? u"(empty)"_s : data.irList()[slot].irName)
                    << Qt::endl;
            break;
        }
        co_return CliSession::done;
    }

private:
    CliItemKind _kind;
};

} // namespace

CliParseResult parseList(const CliVerbWords &words)
{
    if (words.args.size() != 1)
        return CliParseResult::usage(u"list: say what to list: presets, clones or irs"_s);
    const QString what = words.args.first().toLower();
    CliItemKind kind = CliItemKind::preset;
    if (what == u"presets"_s)
        kind = CliItemKind::preset;
    else if (what == u"clones"_s)
        kind = CliItemKind::clone;
    else if (what == u"irs"_s)
        kind = CliItemKind::ir;
    else
        return CliParseResult::usage(u"list: unknown list \""_s + words.args.first()
                                     + u"\" (presets, clones or irs)"_s);
    return CliParseResult::of(std::make_unique<ListCommand>(kind));
}
