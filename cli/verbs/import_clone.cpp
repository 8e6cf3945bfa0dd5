// brevane-cli import-clone clone:NN FILE.nam: the tone-model import of the clone
// tab, with the file given instead of picked.
#include "cli_command.h"
#include "cli_progress.h"
#include "cli_session.h"
#include "cli_words.h"

#include "clones/tc_helper.h"
#include "ui_boundary/ui_facade.h"

#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace {

// import-clone verb: it checks that the clone slot exists on the device and may be replaced, then
// runs TcHelper::importFile with its progress printed.
class ImportCloneCommand final : public CliCommand
{
public:
    // The .nam path arrives already made absolute by parseImportClone.
    ImportCloneCommand(CliItemLabel label, QString namPath, bool force)
        : _label(label)
        , _namPath(std::move(namPath))
        , _force(force)
    { }

    QStringList words() const override
    {
        return QStringList {u"import-clone"_s, _label.text(), _namPath}
        + (_force ? QStringList {u"--force"_s} : QStringList());
    }

    // The conversion's progress goes to standard error (one updating line on a
    // terminal), the outcome text to standard output; 0 only on "Import success".
    QCoro::Task<int> run(CliSession *session) override
    {
        // The clone list is fetched before the catalogue's fxids are read.
        QCoro::Task<bool> fetching = session->fetchList(ItemKind::clone);
        if (!co_await fetching)
            co_return CliSession::deviceFailure;
        // The fxids are read only when the catalogue loaded. An empty list, whether from a failed
        // catalogue or a loaded one with no clone entries, is reported with the catalogue's
        // lastError.
        const QList<int> fxids =
            session->catalogueOk() ? session->slotFxids(ItemKind::clone) : QList<int>();
        if (fxids.isEmpty())
            co_return session->fail(CliSession::deviceFailure,
                                    u"the module catalogue of this device could not be loaded: "_s
                                        + session->modules().lastError);
        const int slot = _label.slot();
        // A slot at or beyond the number of fxids does not exist on this device.
        if (slot >= fxids.size())
            co_return session->fail(CliSession::deviceFailure,
                                    u"this device has no "_s + _label.text());

        // Asks, or with --force skips asking, before an existing clone is replaced. A refusal ends
        // the command with deviceFailure and no further message here.
        QCoro::Task<bool> asking = session->mayReplaceSlot(_label, _force);
        if (!co_await asking)
            co_return CliSession::deviceFailure;

        TcHelper::init();
        ProgressPrinter printer(session->err());
        // Routes progress dialog updates to the printer. The lambda holds a reference to the local
        // printer, so the sink must be cleared before the printer goes out of scope.
        ProgressDialog::setFallbackSink(
            [&printer](const ProgressInfo &info, bool closed) { printer.show(info, closed); });
        QCoro::Task<ImportTcResult> importing =
            TcHelper::importFile(fxids.at(slot), slot, _namPath, {}, true);
        const ImportTcResult result = co_await importing;
        // Cleared right after the import so no later progress reaches this command's printer.
        ProgressDialog::setFallbackSink({});

        if (!result.success)
            co_return session->fail(CliSession::deviceFailure, result.message);
        session->out() << result.message << Qt::endl;
        co_return CliSession::done;
    }

private:
    CliItemLabel _label;
    QString _namPath; // absolute
    bool _force = false;
};

} // namespace

CliParseResult parseImportClone(const CliVerbWords &words)
{
    // --force is split off from the operands; any flag taken turns force on.
    const CliFlagWords taken = takeFlagWords(words, {u"--force"_s});
    if (!taken.error.isEmpty())
        return CliParseResult::usage(taken.error);
    const QStringList &args = taken.operands;
    if (args.size() != 2)
        return CliParseResult::usage(u"import-clone: give a clone slot and a .nam file, as in: "
                                     u"import-clone clone:02 model.nam"_s);
    // A label of any other kind, such as an IR slot, is refused here.
    const std::optional<CliItemLabel> label = CliItemLabel::parse(args.first());
    if (!label || label->kind != ItemKind::clone)
        return CliParseResult::usage(u"import-clone: \""_s + args.first()
                                     + u"\" is not a clone slot (clone:01 .. clone:05)"_s);
    // The relative path is resolved against the current directory at parse time, and that absolute
    // path is what the command keeps.
    const QFileInfo file(args.at(1));
    // The .nam extension is checked before the file itself, so a wrong extension is reported even
    // for a file that does not exist.
    if (const QString problem = cliFileTypeProblem(words.verb, args.at(1), u"nam"_s);
        !problem.isEmpty())
        return CliParseResult::usage(problem);
    if (const QString problem = cliFileProblem(words.verb, args.at(1), UserPath::Kind::toneModel);
        !problem.isEmpty())
        return CliParseResult::usage(problem);
    return CliParseResult::of(std::make_unique<ImportCloneCommand>(*label, file.absoluteFilePath(),
                                                                   !taken.flags.isEmpty()));
}
