/*
 * Parses "import-ir" and runs the import of a WAV file into a user-IR slot on the session. The
 * parse checks two words, an IR label and a readable file, and fills the command.
 * CliSession::_importIr fetches the device's IR list, checks the module catalogue and the slot,
 * reads the file through ImportIRHelper, imports it into the slot's module id, and prints the
 * outcome and the slot's new name.
 */
#include "cli_import_ir.h"
#include "cli_session.h"

#include "utils/import_ir_helper.h"

using namespace Qt::StringLiterals;

QString parseImportIr(const QStringList &args, CliCommand &command)
{
    if (args.size() != 2)
        return u"import-ir: give the IR slot and the WAV file, as in: import-ir ir:02 MyCab.wav"_s;
    const auto label = CliItemLabel::parse(args.first());
    if (!label || label->kind != CliCommand::ItemKind::ir)
        return u"import-ir: \""_s + args.first() + u"\" is not an IR slot (ir:01 .. ir:05)"_s;
    if (const QString problem = cliFileProblem(u"import-ir"_s, args.at(1), UserPath::Kind::irWav);
        !problem.isEmpty())
        return problem;
    command.kind = CliCommand::Kind::importIr;
    command.labels = QStringList {args.first()};
    command.filePath = args.at(1);
    return {};
}

QCoro::Task<int> CliSession::_importIr(CliItemLabel label, QString path)
{
    // The label counts from 1 with two digits: slot 0 reads "ir:01".
    const QString slot = u"ir:"_s + QString::number(label.slot + 1).rightJustified(2, u'0');
    QCoro::Task<bool> fetching = _fetchList(CliCommand::ItemKind::ir);
    if (!co_await fetching)
        co_return _fail(deviceFailure, u"the device did not send the list"_s);
    if (!_catalogueOk)
        co_return _fail(deviceFailure,
                        u"the module catalogue of this device could not be loaded: "_s
                            + _modules.lastError);
    const QList<int> fxids = _modules.userIrFxids;
    // The slot must exist both among the catalogue's user-IR ids and in the list just fetched.
    if (label.slot >= fxids.size() || label.slot >= _data.irList().size())
        co_return _fail(deviceFailure, u"this device has no "_s + slot);

    const QStringList paths {path};
    const IRPickerResult picked = ImportIRHelper::readIrFiles(paths);
    const int fxId = fxids[label.slot];
    QCoro::Task<ImportIrResult> importing = ImportIRHelper::importPicked(picked, fxId, label.slot);
    const ImportIrResult result = co_await importing;
    // A refusal of the file is a usage error; an invalid file is a device failure with its first
    // reason.
    if (!picked.refusal.isEmpty())
        co_return _fail(usageError, picked.refusal);
    if (!picked.invalidNames.isEmpty())
        co_return _fail(deviceFailure, result.message + u": "_s + picked.invalidReasons.value(0));
    if (!result.success)
        co_return _fail(deviceFailure, result.message);
    _out << result.message << Qt::endl;
    // The name is read from the provider's list after the import.
    _out << slot << u" holds \""_s << _data.irList().value(label.slot).irName << u"\""_s
         << Qt::endl;
    co_return done;
}
