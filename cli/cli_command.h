#pragma once

#include "runtime/user_path.h"

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <memory>

class CliSession;
struct CliVerbWords;

// One command of brevane-cli as its verb's parse step made it from the words,
// labels already typed. Every verb has the same two steps: a parse step (the
// verb table in cli_verbs.cpp names it) that turns the words into a command or a
// usage error, and the command's run step on a session that brought the device up.
class CliCommand
{
public:
    // What the session brings up before the command runs.
    enum class Needs {
        fileManagement, // a device in its normal firmware that offers file management
        device, // a device in its normal firmware
        deviceOrUpdater, // a device in its normal firmware or in its updater
        nothing, // no device: the command reads only files
    };

    virtual ~CliCommand() = default;

    virtual Needs needs() const { return Needs::fileManagement; }
    // The exit status when the device cannot be brought up; diff keeps 1 for
    // "the presets differ", as diff(1) does.
    virtual int deviceTroubleStatus() const { return 1; }
    // The command in one spelling: the verb, then options and operands as the
    // run step reads them (labels as CliItemLabel::text writes them).
    virtual QStringList words() const = 0;
    // The exit status (CliSession::ExitCode).
    virtual QCoro::Task<int> run(CliSession *session) = 0;
};

// What a parse step makes of the words: a command, a request for the help, or a
// usage error.
struct CliParseResult
{
    std::unique_ptr<CliCommand> command;
    QString error; // usage error; empty with a command or with help
    bool help = false;

    static CliParseResult usage(const QString &message);
    static CliParseResult of(std::unique_ptr<CliCommand> command);
};

// Parses the words after the program's options (see splitCliArguments) through
// the verb table.
CliParseResult parseCliCommand(const QStringList &words);

// Checks a new item name against the rules of the rename dialog: 1 to 20
// characters of the item-name set. Empty when the name is good.
QString checkItemName(const QString &name);

inline constexpr int maxItemNameLength = 20;

QString cliHelpText();

// The usage error for a file named on the command line that is not a readable
// regular file within the cap of its kind (UserPath::check), naming the file as
// given; empty when the file may be opened.
QString cliFileProblem(const QString &verb, const QString &path, UserPath::Kind kind);

// The usage error for a file named on the command line whose name does not end
// in "." and suffix (in any case unless caseSensitivity says otherwise), as in
// `import-ir: "x.txt" is not a .wav file`; empty when it does.
QString cliFileTypeProblem(const QString &verb, const QString &path, const QString &suffix,
                           Qt::CaseSensitivity caseSensitivity = Qt::CaseInsensitive);

// The usage error for a folder named on the command line (export --to, backup
// --to, backups --in) that does not exist or is not a folder; empty when it is one.
QString cliFolderProblem(const QString &verb, const QString &folder);
