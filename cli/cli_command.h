#pragma once

#include "cli_export.h"

#include "utils/user_path.h"

#include <QString>
#include <QStringList>

#include <optional>

// What the user asked for on the command line.
struct CliCommand
{
    enum class Kind {
        status, list, rename, remove, reset, exportPresets, importPresets, importIr, importClone, firmware
    };
    enum class ItemKind { preset, clone, ir };

    Kind kind = Kind::status;
    ItemKind listKind = ItemKind::preset; // for list
    QStringList labels; // rename and delete: one; reset: one or more
    QString name; // rename
    CliPresetTransfer transfer; // export and import
    QString filePath; // import-ir
    QString path; // import-clone: the model file; firmware: the .bin file
};

// One item as the user names it: a preset label ("P03", "F01", "A01"; "P3" is
// P03), or a slot "clone:03" / "ir:02" (slots 01 to 05, the leading zero optional).
struct CliItemLabel
{
    CliCommand::ItemKind kind = CliCommand::ItemKind::preset;
    QString presetLabel; // upper case, for presets
    int slot = -1; // 0-based, for clones and IRs

    // None when the text is neither a preset label nor a slot.
    static std::optional<CliItemLabel> parse(const QString &text);
};

struct CliParseResult
{
    std::optional<CliCommand> command;
    QString error; // usage error; empty with a command or with help
    bool help = false;
};

// The program's own options, taken from anywhere before "--": -h/--help, --version
// and --native-lib PATH (or --native-lib=PATH). Everything else stays in words, in
// order, the first "--" included, for the command to read.
struct CliArguments
{
    bool help = false;
    bool version = false;
    std::optional<QString> libraryPath;
    QStringList words;
    QString error; // usage error
};
CliArguments splitCliArguments(const QStringList &arguments); // without the program name

// The words of one command after its verb: those before a "--" may be options,
// those after it are operands only (so `rename P08 -- --help` names a preset
// "--help").
struct CliVerbWords
{
    QStringList args; // the "--" taken out
    qsizetype operandsFrom = 0; // args from here on are never options

    bool isOption(qsizetype i) const
    {
        return i < operandsFrom && args.at(i).size() > 1 && args.at(i).startsWith(u'-');
    }
    // The usage error for an option the verb does not know.
    static QString unknownOption(const QString &verb, const QString &option);
};

// Parses the words after the program's options (see splitCliArguments).
CliParseResult parseCliCommand(const QStringList &words);

// Checks a new item name against the rules of the rename dialog: 1 to 20
// characters of the item-name set. Empty when the name is good.
QString checkItemName(const QString &name);

inline constexpr int maxItemNameLength = 20;
inline constexpr int slotCount = 5;

QString cliHelpText();

// The usage error for a file named on the command line that is not a readable
// regular file within the cap of its kind (UserPath::check), naming the file as
// given; empty when the file may be opened.
QString cliFileProblem(const QString &verb, const QString &path, UserPath::Kind kind);
