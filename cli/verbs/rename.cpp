// brevane-cli rename LABEL NAME: a preset, clone or IR renamed as the rename dialog does.
#include "cli_command.h"
#include "cli_session.h"
#include "cli_words.h"

#include "extension/ex_string.h"
#include "presets/preset_reset.h"
#include "usb_tools/device_commands.h"

using namespace Qt::StringLiterals;

namespace {

using ExString::presetNameBytes;
using ExString::slotNameBytes;

// Command that renames one preset, clone or IR slot on the device, then waits for the device to
// acknowledge that rename command before reporting the name kept.
class RenameCommand final : public CliCommand
{
public:
    RenameCommand(CliItemLabel label, QString name, bool force)
        : _label(label)
        , _name(std::move(name))
        , _force(force)
    { }

    QStringList words() const override
    {
        QStringList words {u"rename"_s, _label.text(), _name};
        if (_force)
            words << u"--force"_s;
        return words;
    }

    QCoro::Task<int> run(CliSession *session) override
    {
        // The list of the label's kind is fetched first, so the preset position or slot fxids
        // below come from the device's current list.
        QCoro::Task<bool> fetching = session->fetchList(_label.kind);
        if (!co_await fetching)
            co_return CliSession::deviceFailure;

        int command = 0;
        // Starts at the slot-name byte limit for clones and IRs. The preset branch switches it to
        // presetNameBytes.
        int keptBytes = slotNameBytes;
        DeviceDataProvider &data = session->data();
        if (_label.kind == ItemKind::preset) {
            const int position = session->presetPosition(_label);
            // A negative position means the device's preset list has no preset for this label.
            if (position < 0)
                co_return session->fail(CliSession::deviceFailure,
                                        _label.text() + u": this device has no such preset"_s);
            // A factory-write warning blocks the rename unless --force was given. With --force the
            // warning is neither printed nor acted on.
            if (const QString warning = PresetUtils::factoryWriteWarning(data, {position});
                !warning.isEmpty() && !_force)
                co_return session->fail(
                    CliSession::deviceFailure,
                    u"rename: "_s + warning
                        + u" Nothing was changed; --force renames it all the same"_s);
            command = DeviceCommand::presetRename;
            keptBytes = presetNameBytes;
            // The acknowledgement count is read before the request is sent, so waitForAck waits
            // for an acknowledgement newer than this count, not one already received.
            const int before = session->acks(command);
            data.renamePreset(position, _name);
            QCoro::Task<bool> acknowledging = session->waitForAck(command, before);
            if (!co_await acknowledging)
                co_return session->fail(CliSession::deviceFailure,
                                        u"the device did not confirm the rename"_s);
        } else {
            const bool isClone = _label.kind == ItemKind::clone;
            const QList<int> fxids = session->slotFxids(_label.kind);
            // The slot problem is checked before fxids is indexed by the label's slot below.
            if (const QString problem = session->slotProblem(_label); !problem.isEmpty())
                co_return session->fail(CliSession::deviceFailure, problem);
            command = isClone ? DeviceCommand::cloneRename : DeviceCommand::irRename;
            const int before = session->acks(command);
            if (isClone)
                data.renameSoundclone(_label.slot(), fxids[_label.slot()], _name);
            else
                data.renameIR(fxids[_label.slot()], _label.slot(), _name);
            QCoro::Task<bool> acknowledging = session->waitForAck(command, before);
            if (!co_await acknowledging)
                co_return session->fail(CliSession::deviceFailure,
                                        u"the device did not confirm the rename"_s);
        }
        // The name the device keeps, as the list and the history show it.
        const QString kept = ExString::keptName(_name, keptBytes);
        session->out() << _label.text() << u" renamed to \""_s << kept << u"\""_s << Qt::endl;
        // When the device's byte limit shortened the name, the out line already shows the kept
        // name, and err adds a note with the name as given and as kept.
        if (kept != _name)
            session->err() << u"note: the device keeps "_s << keptBytes << u" bytes of a name: \""_s
                           << _name << u"\" is kept as \""_s << kept << u"\""_s << Qt::endl;
        co_return CliSession::done;
    }

private:
    CliItemLabel _label;
    QString _name;
    bool _force = false;
};

} // namespace

// Takes --force anywhere among the words and rejects every other option. The rest must be exactly
// two words: the label, then the new name.
CliParseResult parseRename(const CliVerbWords &words)
{
    QStringList args;
    bool force = false;
    for (qsizetype i = 0; i < words.args.size(); ++i) {
        if (!words.isOption(i))
            args << words.args.at(i);
        else if (words.args.at(i) == u"--force"_s)
            force = true;
        else
            return CliParseResult::usage(CliVerbWords::unknownOption(words.verb, words.args.at(i)));
    }
    // No words gives the missing-label message. One word asks for the name, and three or more
    // suggest quoting a name with spaces.
    if (args.isEmpty())
        return CliParseResult::usage(CliItemLabel::missing(words.verb));
    if (args.size() != 2)
        return CliParseResult::usage(
            args.size() < 2 ? u"rename: give the new name after the label"_s
                            : u"rename: too many arguments; quote a name that contains spaces"_s);
    // The name is checked before the label is parsed, so a bad name is reported even when the
    // label is also bad.
    if (const QString problem = checkItemName(args.at(1)); !problem.isEmpty())
        return CliParseResult::usage(u"rename: "_s + problem);
    const std::optional<CliItemLabel> label = CliItemLabel::parse(args.first());
    if (!label)
        return CliParseResult::usage(CliItemLabel::unknown(args.first()));
    return CliParseResult::of(std::make_unique<RenameCommand>(*label, args.at(1), force));
}
