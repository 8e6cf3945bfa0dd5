// brevane-cli backups [--in DIR]: the backups found, newest first, without a device.
#include "cli_command.h"
#include "cli_session.h"
#include "cli_words.h"

#include "backup/device_backup.h"

#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace {

class BackupsCommand final : public CliCommand
{
public:
    explicit BackupsCommand(QString parent)
        : _parent(std::move(parent))
    { }

    Needs needs() const override { return Needs::nothing; }

    QStringList words() const override
    {
        return _parent.isEmpty() ? QStringList {u"backups"_s}
                                 : QStringList {u"backups"_s, u"--in"_s, _parent};
    }

    QCoro::Task<int> run(CliSession *session) override
    {
        const QString parent = _parent.isEmpty() ? DeviceBackup::defaultParent() : _parent;
        // One line each, tab-separated: folder, model, created, presets.
        for (const DeviceBackup::ListedBackup &backup : DeviceBackup::list(parent)) {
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
    QString parent;
    bool given = false;
    for (qsizetype i = 0; i < words.args.size(); ++i) {
        const QString &word = words.args.at(i);
        if (!words.isOption(i))
            return CliParseResult::usage(u"backups: unexpected \""_s + word
                                         + u"\"; name the folder with --in DIR"_s);
        if (word != u"--in"_s)
            return CliParseResult::usage(CliVerbWords::unknownOption(words.verb, word));
        if (given)
            return CliParseResult::usage(u"backups: one --in DIR"_s);
        if (i + 1 >= words.args.size())
            return CliParseResult::usage(u"backups: say where to look: --in DIR"_s);
        parent = words.args.at(++i);
        given = true;
    }
    if (given && !QFileInfo(parent).isDir())
        return CliParseResult::usage(u"backups: \""_s + parent + u"\" is not a folder"_s);
    return CliParseResult::of(std::make_unique<BackupsCommand>(parent));
}
