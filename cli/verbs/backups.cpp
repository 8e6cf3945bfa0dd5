// brevane-cli backups [--in DIR]: the backups found, newest first, without a device.
#include "cli_command.h"
#include "cli_session.h"
#include "cli_words.h"

#include "backup/device_backup.h"

using namespace Qt::StringLiterals;

namespace {

// Lists the backups under a folder; Needs::nothing lets it run with no device connected.
class BackupsCommand final : public CliCommand
{
public:
    explicit BackupsCommand(QString parent)
        : _parent(std::move(parent))
    { }

    Needs needs() const override { return Needs::nothing; }

    // As for backup: "--in" is written back only when a folder was given.
    QStringList words() const override
    {
        return _parent.isEmpty() ? QStringList {u"backups"_s}
                                 : QStringList {u"backups"_s, u"--in"_s, _parent};
    }

    QCoro::Task<int> run(CliSession *session) override
    {
        // An empty _parent means the default folder, looked up here at run time.
        const QString parent = _parent.isEmpty() ? DeviceBackup::defaultParent() : _parent;
        // One line each, tab-separated: folder, model, created, presets.
        for (const DeviceBackup::ListedBackup &backup : DeviceBackup::list(parent)) {
            // One tab-separated line per backup: the creation time is written as ISO 8601 text and
            // the last column is the number of presets in its manifest. No backups print nothing
            // and still return done.
            session->out() << backup.folder << u'\t' << backup.manifest.model << u'\t'
                           << backup.manifest.created.toString(Qt::ISODate) << u'\t'
                           << backup.manifest.presets.size() << Qt::endl;
        }
        co_return CliSession::done;
    }

private:
    QString _parent;
};

} // namespace

CliParseResult parseBackups(const CliVerbWords &words)
{
    const CliFolderOption parent = takeFolderOption(words, u"--in"_s, u"say where to look"_s);
    if (!parent.error.isEmpty())
        return CliParseResult::usage(parent.error);
    return CliParseResult::of(std::make_unique<BackupsCommand>(parent.folder));
}
