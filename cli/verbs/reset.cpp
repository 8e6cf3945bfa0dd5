// brevane-cli reset LABEL...: presets returned to their factory content.
#include "cli_command.h"
#include "cli_session.h"
#include "cli_words.h"

#include "presets/preset_reset.h"

using namespace Qt::StringLiterals;

namespace {

// Command that returns one or more presets to their factory content with a single reset request,
// sent only after every label has passed its checks.
class ResetCommand final : public CliCommand
{
public:
    explicit ResetCommand(QList<CliItemLabel> labels)
        : _labels(std::move(labels))
    { }

    QStringList words() const override
    {
        return QStringList {u"reset"_s} + CliItemLabel::texts(_labels);
    }

    QCoro::Task<int> run(CliSession *session) override
    {
        // Only the preset list is fetched, since every label was parsed as a preset.
        QCoro::Task<bool> fetching = session->fetchList(ItemKind::preset);
        if (!co_await fetching)
            co_return CliSession::deviceFailure;
        // Every label is checked before the first request goes out: a refused one
        // leaves all presets as they are.
        QList<int> positions;
        for (const CliItemLabel &label : std::as_const(_labels)) {
            const int position = session->presetPosition(label);
            if (position < 0)
                co_return session->fail(CliSession::deviceFailure,
                                        label.text() + u": this device has no such preset"_s);
            // A preset with no factory source is refused, and the message calls it a factory
            // preset.
            if (!session->data().factorySource(position))
                co_return session->fail(
                    CliSession::deviceFailure,
                    label.text()
                        + u" is a factory preset: it has no factory content to return to"_s);
            positions.append(position);
        }
        // All positions go into one resetPreset call. An unconfirmed reset fails the whole command
        // and prints no per-label lines.
        QCoro::Task<bool> resetting = PresetUtils::resetPreset(positions);
        if (!co_await resetting)
            co_return session->fail(CliSession::deviceFailure,
                                    u"the device did not confirm the reset"_s);
        // After a confirmed reset, one line is printed per label, in the order the labels were
        // given.
        for (const CliItemLabel &label : std::as_const(_labels))
            session->out() << label.text() << u" reset"_s << Qt::endl;
        co_return CliSession::done;
    }

private:
    QList<CliItemLabel> _labels; // each once
};

} // namespace

// Requires at least one word, and each word must parse as a preset label. Any other kind is
// refused with a pointer to delete.
CliParseResult parseReset(const CliVerbWords &words)
{
    if (words.args.isEmpty())
        return CliParseResult::usage(
            u"reset: which presets? Give one or more labels such as P03"_s);
    QList<CliItemLabel> labels;
    for (const QString &text : words.args) {
        const std::optional<CliItemLabel> label = CliItemLabel::parse(text);
        if (!label)
            return CliParseResult::usage(CliItemLabel::unknown(text));
        if (label->kind != ItemKind::preset)
            return CliParseResult::usage(
                u"reset: only presets can be reset; use delete to empty a slot"_s);
        // "P03 p3 P003" name one preset: it is reset once.
        if (!labels.contains(*label))
            labels.append(*label);
    }
    return CliParseResult::of(std::make_unique<ResetCommand>(labels));
}
