// brevane-cli backup [--to DIR]: every preset and the slot names into a new
// backup folder under DIR (by default the backups folder of the user's data).
#include "cli_command.h"
#include "cli_interrupt.h"
#include "cli_progress.h"
#include "cli_session.h"
#include "cli_words.h"

#include "backup/device_backup.h"

using namespace Qt::StringLiterals;

namespace {

// Holds only the parent folder from the parse step; run fetches every list from the device and
// then hands the backup to DeviceBackup::backUp.
class BackupCommand final : public CliCommand
{
public:
    explicit BackupCommand(QString parent)
        : _parent(std::move(parent))
    { }

    // The command line this command stands for: --to appears only when a folder was given, so the
    // default gives just "backup".
    QStringList words() const override
    {
        return _parent.isEmpty() ? QStringList {u"backup"_s}
                                 : QStringList {u"backup"_s, u"--to"_s, _parent};
    }

    QCoro::Task<int> run(CliSession *session) override
    {
        // If any list cannot be fetched, backUp is never called and the device-failure status is
        // returned without a message from here.
        QCoro::Task<bool> fetching = session->fetchAllLists();
        if (!co_await fetching)
            co_return CliSession::deviceFailure;
        // An empty _parent means the default folder, looked up at run time, not at parse time.
        const QString parent = _parent.isEmpty() ? DeviceBackup::defaultParent() : _parent;
        const ScopedProgressPrinter printer(session->err());
        // Both guards are scoped to run and cover the whole backUp call; backUp is given
        // interrupt.flag() to watch.
        const InterruptCancels interrupt({});
        QCoro::Task<DeviceBackup::BackupResult> backingUp =
            DeviceBackup::backUp(parent, interrupt.flag());
        const DeviceBackup::BackupResult result = co_await backingUp;
        // Cancellation is checked before success so an interrupted backup gets its own message.
        if (result.cancelled)
            co_return session->fail(CliSession::deviceFailure,
                                    u"backup: interrupted; nothing was kept"_s);
        if (!result.success)
            co_return session->fail(CliSession::deviceFailure,
                                    u"backup: nothing was kept: "_s + result.error);
        // Source files left out are only warnings on stderr; the backup still counts as done and
        // its folder is printed on stdout.
        for (const QString &skipped : std::as_const(result.skippedSources))
            session->err() << u"backup: source file left out: "_s << skipped << Qt::endl;
        session->out() << result.folder << Qt::endl;
        co_return CliSession::done;
    }

private:
    QString _parent; // empty: the default
};

} // namespace

CliParseResult parseBackup(const CliVerbWords &words)
{
    const CliFolderOption parent =
        takeFolderOption(words, u"--to"_s, u"say where the backup goes"_s);
    if (!parent.error.isEmpty())
        return CliParseResult::usage(parent.error);
    return CliParseResult::of(std::make_unique<BackupCommand>(parent.folder));
}
