// brevane-cli backup [--to DIR]: every preset and the slot names into a new
// backup folder under DIR (by default the backups folder of the user's data).
#include "cli_command.h"
#include "cli_progress.h"
#include "cli_session.h"
#include "cli_words.h"

#include "backup/device_backup.h"

#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace {

class BackupCommand final : public CliCommand
{
public:
    explicit BackupCommand(QString parent)
        : _parent(std::move(parent))
    { }

    QStringList words() const override
    {
        return _parent.isEmpty() ? QStringList {u"backup"_s}
                                 : QStringList {u"backup"_s, u"--to"_s, _parent};
    }

    QCoro::Task<int> run(CliSession *session) override
    {
        for (const CliItemKind kind : {CliItemKind::preset, CliItemKind::ir, CliItemKind::clone}) {
            QCoro::Task<bool> fetching = session->fetchList(kind);
            if (!co_await fetching)
                co_return CliSession::deviceFailure;
        }
        const QString parent = _parent.isEmpty() ? DeviceBackup::defaultParent() : _parent;
        const ScopedProgressPrinter printer(session->err());
        QCoro::Task<DeviceBackup::BackupResult> backingUp = DeviceBackup::backUp(parent);
        const DeviceBackup::BackupResult result = co_await backingUp;
        if (!result.success)
            co_return session->fail(CliSession::deviceFailure,
                                    u"backup: nothing was kept: "_s + result.error);
        session->out() << result.folder << Qt::endl;
        co_return CliSession::done;
    }

private:
    QString _parent; // empty: the default
};

} // namespace

CliParseResult parseBackup(const CliVerbWords &words)
{
    QString parent;
    bool given = false;
    for (qsizetype i = 0; i < words.args.size(); ++i) {
        const QString &word = words.args.at(i);
        if (!words.isOption(i))
            return CliParseResult::usage(u"backup: unexpected \""_s + word
                                         + u"\"; say where with --to DIR"_s);
        if (word != u"--to"_s)
            return CliParseResult::usage(CliVerbWords::unknownOption(words.verb, word));
        if (given)
            return CliParseResult::usage(u"backup: one --to DIR"_s);
        if (i + 1 >= words.args.size())
            return CliParseResult::usage(u"backup: say where the backup goes: --to DIR"_s);
        parent = words.args.at(++i);
        given = true;
    }
    if (given && !QFileInfo(parent).isDir())
        return CliParseResult::usage(u"backup: \""_s + parent + u"\" is not a folder"_s);
    return CliParseResult::of(std::make_unique<BackupCommand>(parent));
}
