// brevane-cli restore BACKUP [--only LABEL...] [--dry-run]: the presets of a
// backup that differ from the device's, sent after the backup passed its check.
#include "cli_command.h"
#include "cli_interrupt.h"
#include "cli_progress.h"
#include "cli_session.h"
#include "cli_words.h"

#include "backup/backup_check.h"
#include "backup/device_restore.h"

#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace {

// Quotes a name for display, e.g. Lead becomes "Lead". An empty name shows as (empty) with no
// quotes.
QString shown(const QString &name)
{
    return name.isEmpty() ? u"(empty)"_s : u'"' + name + u'"';
}

// Command that fetches every list, then has DeviceRestore::restore check the backup, compare it
// with the device and send what differs, or only report it on a dry run. It then prints the
// changes, what was restored, failures and slot differences, and ends with a retry line when
// anything failed.
class RestoreCommand final : public CliCommand
{
public:
    RestoreCommand(QString backup, QList<CliItemLabel> only, bool dryRun)
        : _backup(std::move(backup))
        , _only(std::move(only))
        , _dryRun(dryRun)
    { }

    QStringList words() const override
    {
        QStringList words {u"restore"_s, _backup};
        // --only is followed by every chosen label, matching how parseRestore collects them.
        if (!_only.isEmpty())
            words << u"--only"_s << CliItemLabel::texts(_only);
        if (_dryRun)
            words << u"--dry-run"_s;
        return words;
    }

    QCoro::Task<int> run(CliSession *session) override
    {
        // All lists are fetched, because the restore can touch both presets and slots.
        QCoro::Task<bool> fetching = session->fetchAllLists();
        if (!co_await fetching)
            co_return CliSession::deviceFailure;
        // Progress goes to err for as long as run() holds this printer, keeping out for the
        // results.
        const ScopedProgressPrinter printer(session->err());
        const InterruptCancels interrupt({});
        QCoro::Task<DeviceRestore::RestoreResult> restoring =
            DeviceRestore::restore(_backup, CliItemLabel::texts(_only), _dryRun, interrupt.flag());
        const DeviceRestore::RestoreResult result = co_await restoring;
        QTextStream &out = session->out();
        // A refused backup prints each problem on err and fails before anything is printed on out.
        if (result.refused()) {
            for (const QString &problem : result.problems)
                session->err() << u"brevane-cli: restore: "_s << problem << Qt::endl;
            co_return session->fail(CliSession::deviceFailure,
                                    u"restore: the backup was refused; nothing was sent"_s);
        }
        // A dry run prints each preset and slot change as "label: current -> backup", e.g. P03:
        // "Clean" -> "Lead". Slot lines also name the source.
        if (_dryRun) {
            for (const DeviceRestore::Change &change : result.changes)
                out << change.label << u": "_s << shown(change.currentName) << u" -> "_s
                    << shown(change.backupName) << Qt::endl;
            for (const DeviceRestore::SlotChange &change : result.slotChanges)
                out << change.label << u": "_s << shown(change.deviceName) << u" -> "_s
                    << shown(change.backupName) << u" (from "_s << change.source << u')'
                    << Qt::endl;
            if (result.changes.isEmpty() && result.slotChanges.isEmpty())
                out << u"Nothing would change: the device holds the backup's presets"_s << Qt::endl;
        } else {
            // Restored preset labels come first, then slot labels, all joined by single spaces.
            const QStringList restored = result.restored + result.slotsRestored;
            if (!restored.isEmpty())
                out << u"restored: "_s << restored.join(u' ') << Qt::endl;
            out << u"unchanged: "_s << result.unchanged.size() << u" presets"_s << Qt::endl;
            for (const DeviceRestore::Failure &failure : result.failed)
                out << u"failed: "_s << failure.label << u" ("_s << failure.reason << u')'
                    << Qt::endl;
            if (restored.isEmpty() && result.failed.isEmpty())
                out << u"Nothing to send: the device holds the backup's presets"_s << Qt::endl;
        }
        // Slot differences are printed in both modes. One with no source file cannot be restored.
        // Otherwise the hint shows the --only label that would restore it, e.g. kind "IR" with
        // slot 3 gives "--only ir:03".
        for (const DeviceRestore::SlotDifference &slot : result.slotDifferences)
            out << slot.kind << u" slot "_s << slot.slot << u": "_s << shown(slot.deviceName)
                << u" on the device, "_s << shown(slot.backupName)
                << (slot.source.isEmpty()
                        ? u" in the backup (not restored: the backup holds no source file for it)"_s
                        : u" in the backup (not chosen: --only %1:%2 restores it)"_s
                              .arg(slot.kind.toLower())
                              .arg(slot.slot, 2, 10, QChar(u'0')))
                << Qt::endl;
        // When any preset failed, a retry command is printed with the failed labels and the exit
        // code is the device-failure code.
        if (result.failed.isEmpty())
            co_return CliSession::done;
        QStringList labels;
        for (const DeviceRestore::Failure &failure : result.failed)
            labels << failure.label;
        out << u"To try the failed presets again: brevane-cli restore "_s << _backup
            << u" --only "_s << labels.join(u' ') << Qt::endl;
        co_return CliSession::deviceFailure;
    }

private:
    QString _backup;
    QList<CliItemLabel> _only;
    bool _dryRun = false;
};

} // namespace

// Needs exactly one backup operand. Words after --only are collected as labels, and a label named
// twice is rejected rather than merged.
CliParseResult parseRestore(const CliVerbWords &words)
{
    QStringList operands;
    QStringList labels;
    bool dryRun = false;
    bool onlyGiven = false;
    bool inOnly = false; // words after --only are labels until the next option
    for (qsizetype i = 0; i < words.args.size(); ++i) {
        const QString &word = words.args.at(i);
        if (!words.isOption(i)) {
            (inOnly ? labels : operands).append(word);
        } else if (word == u"--only"_s) {
            onlyGiven = true;
            inOnly = true;
        } else if (word == u"--dry-run"_s) {
            dryRun = true;
            inOnly = false;
        } else {
            return CliParseResult::usage(CliVerbWords::unknownOption(words.verb, word));
        }
    }
    if (operands.size() != 1)
        return CliParseResult::usage(u"restore: name one backup: its folder or its backup.json"_s);
    // --only with no labels after it is refused, rather than read as restoring everything.
    if (onlyGiven && labels.isEmpty())
        return CliParseResult::usage(u"restore: which presets? Give labels after --only"_s);
    QList<CliItemLabel> chosen;
    for (const QString &text : std::as_const(labels)) {
        const std::optional<CliItemLabel> label = CliItemLabel::parse(text);
        if (!label)
            return CliParseResult::usage(words.verb + u": "_s + CliItemLabel::unknown(text));
        if (chosen.contains(*label))
            return CliParseResult::usage(words.verb + u": \""_s + text + u"\" is named twice"_s);
        chosen.append(*label);
    }
    const QString backup = operands.first();
    // The path must be a directory, or a file whose name is the manifest file name. Other files
    // are refused before the manifest check.
    if (!QFileInfo(backup).isDir()
        && QFileInfo(backup).fileName() != QString::fromUtf16(BackupManifest::fileName))
        return CliParseResult::usage(u"restore: \""_s + backup
                                     + u"\" is neither a backup folder nor its backup.json"_s);
    // The manifest that the backup path resolves to is checked as a backup-manifest user file.
    if (const QString problem = cliFileProblem(words.verb, BackupCheck::manifestPath(backup),
                                               UserPath::Kind::backupManifest);
        !problem.isEmpty())
        return CliParseResult::usage(problem);
    return CliParseResult::of(std::make_unique<RestoreCommand>(backup, chosen, dryRun));
}
