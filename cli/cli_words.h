#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

// The program's own options, taken from anywhere before "--": -h/--help, --version,
// --native-lib PATH (or --native-lib=PATH) and --device PORTNAME (or
// --device=PORTNAME). Everything else stays in words, in
// order, the first "--" included, for the command to read.
struct CliArguments
{
    bool help = false;
    bool version = false;
    std::optional<QString> libraryPath;
    std::optional<QString> devicePort; // --device PORTNAME
    QStringList words;
    QString error; // usage error
};
CliArguments splitCliArguments(const QStringList &arguments); // without the program name

// The words of one command after its verb: those before a "--" may be options,
// those after it are operands only (so `rename P08 -- --help` names a preset
// "--help").
struct CliVerbWords
{
    QString verb;
    QStringList args; // the "--" taken out
    qsizetype operandsFrom = 0; // args from here on are never options

    bool isOption(qsizetype i) const
    {
        return i < operandsFrom && args.at(i).size() > 1 && args.at(i).startsWith(u'-');
    }
    // The usage error for an option the verb does not know.
    static QString unknownOption(const QString &verb, const QString &option);
};

// The one optional "OPTION DIR" of a verb that takes nothing else (backup --to,
// backups --in): the folder as given (empty when the option is not), or the
// usage error. where: what the folder is for, as in "say where the backup goes".
struct CliFolderOption
{
    QString folder;
    QString error;
};
CliFolderOption takeFolderOption(const CliVerbWords &words, const QString &option,
                                 const QString &where);

// The words of a look-inside verb (show, diff, inspect-ir, inspect-nam): its
// operands, "--json", and the options that take a value (inspect-ir --plot FILE),
// each at most once.
struct CliLookWords
{
    QStringList operands;
    bool json = false;
    QHash<QString, QString> values; // option -> its value
    QString error; // usage error
};
CliLookWords takeLookWords(const CliVerbWords &words, const QStringList &valueOptions = {});

// The words of a verb whose options are flags (import-ir and import-clone
// --force): its operands in order and the flags given, each at most once.
struct CliFlagWords
{
    QStringList operands;
    QStringList flags;
    QString error; // usage error
};
CliFlagWords takeFlagWords(const CliVerbWords &words, const QStringList &flags);
