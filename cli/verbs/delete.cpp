// brevane-cli delete SLOT: a clone or IR slot emptied.
#include "cli_command.h"
#include "cli_session.h"
#include "cli_words.h"

#include "usb_tools/device_commands.h"

using namespace Qt::StringLiterals;

namespace {

// Empties one clone or IR slot and reports success only after the device acknowledges it.
class DeleteCommand final : public CliCommand
{
public:
    explicit DeleteCommand(CliItemLabel label)
        : _label(label)
    { }

    QStringList words() const override { return {u"delete"_s, _label.text()}; }

    QCoro::Task<int> run(CliSession *session) override
    {
        // Only the list of the label's kind is fetched; parseDelete has already refused preset
        // labels.
        QCoro::Task<bool> fetching = session->fetchList(_label.kind);
        if (!co_await fetching)
            co_return CliSession::deviceFailure;
        // A non-empty problem from slotProblem ends the run with that text before anything is
        // sent.
        if (const QString problem = session->slotProblem(_label); !problem.isEmpty())
            co_return session->fail(CliSession::deviceFailure, problem);
        const bool isClone = _label.kind == ItemKind::clone;
        // The slot's fxid comes from the list just fetched, indexed by the label's slot number.
        const int fxid = session->slotFxids(_label.kind)[_label.slot()];
        const int command = isClone ? DeviceCommand::cloneDelete : DeviceCommand::irDelete;
        // The acknowledgement count is read before the delete is sent, so waitForAck measures from
        // it and a reply that comes at once is still counted.
        const int before = session->acks(command);
        if (isClone)
            session->data().deleteSC({fxid}, {_label.slot()});
        else
            session->data().deleteIR({fxid}, {_label.slot()});
        QCoro::Task<bool> acknowledging = session->waitForAck(command, before);
        if (!co_await acknowledging)
            co_return session->fail(CliSession::deviceFailure,
                                    u"the device did not confirm the delete"_s);
        session->out() << _label.text() << u" deleted"_s << Qt::endl;
        co_return CliSession::done;
    }

private:
    CliItemLabel _label;
};

} // namespace

CliParseResult parseDelete(const CliVerbWords &words)
{
    const QStringList &args = words.args;
    // No word gives the missing-label message; more than one gives "one slot at a time".
    if (args.isEmpty())
        return CliParseResult::usage(CliItemLabel::missing(words.verb));
    if (args.size() != 1)
        return CliParseResult::usage(u"delete: one slot at a time"_s);
    const std::optional<CliItemLabel> label = CliItemLabel::parse(args.first());
    if (!label)
        return CliParseResult::usage(CliItemLabel::unknown(args.first()));
    // A preset label parses but is refused here, pointing to reset instead.
    if (label->kind == ItemKind::preset)
        return CliParseResult::usage(
            u"delete: presets cannot be deleted; use reset to restore a preset"_s);
    return CliParseResult::of(std::make_unique<DeleteCommand>(*label));
}
