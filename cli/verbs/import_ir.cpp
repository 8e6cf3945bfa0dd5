// brevane-cli import-ir SLOT FILE: a user-IR slot filled from a WAV file with the
// program's own checks, name rule and outcome texts.
#include "cli_command.h"
#include "cli_session.h"
#include "cli_words.h"

#include "irs/import_ir_helper.h"

using namespace Qt::StringLiterals;

namespace {

// import-ir verb: it checks the IR slot against the device, reads the WAV through ImportIRHelper,
// asks before replacing, then imports and reports the slot's new name.
class ImportIrCommand final : public CliCommand
{
public:
    // Unlike import-clone, the path is kept as typed, not made absolute.
    ImportIrCommand(CliItemLabel label, QString path, bool force)
        : _label(label)
        , _path(std::move(path))
        , _force(force)
    { }

    QStringList words() const override
    {
        return QStringList {u"import-ir"_s, _label.text(), _path}
        + (_force ? QStringList {u"--force"_s} : QStringList());
    }

    QCoro::Task<int> run(CliSession *session) override
    {
        QCoro::Task<bool> fetching = session->fetchList(ItemKind::ir);
        if (!co_await fetching)
            co_return CliSession::deviceFailure;
        // Without the catalogue there are no fxids to import into.
        if (!session->catalogueOk())
            co_return session->fail(CliSession::deviceFailure,
                                    u"the module catalogue of this device could not be loaded: "_s
                                        + session->modules().lastError);
        const QList<int> fxids = session->slotFxids(ItemKind::ir);
        const int slot = _label.slot();
        // The slot must exist both in the catalogue's fxids and in the device's IR list.
        if (slot >= fxids.size() || slot >= session->data().irList().size())
            co_return session->fail(CliSession::deviceFailure,
                                    u"this device has no "_s + _label.text());

        const QStringList paths {_path};
        // The file is read before any question is asked, so an unreadable file never triggers the
        // replace prompt.
        const IRPickerResult picked = ImportIRHelper::readIrFiles(paths);
        // The replace question is asked only for a valid file. An invalid file still goes to
        // importPicked, and its error is reported afterwards.
        if (picked.invalidNames.isEmpty()) {
            QCoro::Task<bool> asking = session->mayReplaceSlot(_label, _force);
            if (!co_await asking)
                co_return CliSession::deviceFailure;
        }
        // The import is awaited even when the file was refused or invalid; its message is used to
        // word the invalid-file error.
        QCoro::Task<ImportIrResult> importing =
            ImportIRHelper::importPicked(picked, fxids[slot], slot, {}, true);
        const ImportIrResult result = co_await importing;
        // The checks run in order: a refusal ends as a usage error, an invalid file as a device
        // failure with its first reason, then an unsuccessful import.
        if (!picked.refusal.isEmpty())
            co_return session->fail(CliSession::usageError, picked.refusal);
        if (!picked.invalidNames.isEmpty())
            co_return session->fail(CliSession::deviceFailure,
                                    result.message + u": "_s + picked.invalidReasons.value(0));
        if (!result.success)
            co_return session->fail(CliSession::deviceFailure, result.message);
        session->out() << result.message << Qt::endl;
        // The name is read back from the device's IR list after the import, so it shows the name
        // the slot now holds.
        session->out() << _label.text() << u" holds \""_s
                       << session->data().irList().value(slot).irName << u"\""_s << Qt::endl;
        co_return CliSession::done;
    }

private:
    CliItemLabel _label;
    QString _path;
    bool _force = false;
};

} // namespace

CliParseResult parseImportIr(const CliVerbWords &words)
{
    // --force is split off from the operands; any flag taken turns force on.
    const CliFlagWords taken = takeFlagWords(words, {u"--force"_s});
    if (!taken.error.isEmpty())
        return CliParseResult::usage(taken.error);
    const QStringList &args = taken.operands;
    if (args.size() != 2)
        return CliParseResult::usage(
            u"import-ir: give the IR slot and the WAV file, as in: import-ir ir:02 MyCab.wav"_s);
    const std::optional<CliItemLabel> label = CliItemLabel::parse(args.first());
    // A label of any other kind, such as a clone slot, is refused here.
    if (!label || label->kind != ItemKind::ir)
        return CliParseResult::usage(u"import-ir: \""_s + args.first()
                                     + u"\" is not an IR slot (ir:01 .. ir:05)"_s);
    // The .wav extension is checked before the file itself.
    if (const QString problem = cliFileTypeProblem(words.verb, args.at(1), u"wav"_s);
        !problem.isEmpty())
        return CliParseResult::usage(problem);
    if (const QString problem = cliFileProblem(words.verb, args.at(1), UserPath::Kind::irWav);
        !problem.isEmpty())
        return CliParseResult::usage(problem);
    return CliParseResult::of(
        std::make_unique<ImportIrCommand>(*label, args.at(1), !taken.flags.isEmpty()));
}
