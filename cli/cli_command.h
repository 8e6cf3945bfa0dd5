#pragma once

#include "cli_export.h"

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

// One item as the user names it: a preset label ("P03", "F01", "A01"), or a
// slot "clone:03" / "ir:02" (slots 01 to 05, the leading zero optional).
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

// Parses the words after the options.
CliParseResult parseCliCommand(const QStringList &words);

// Checks a new item name against the rules of the rename dialog: 1 to 20
// characters of the item-name set. Empty when the name is good.
QString checkItemName(const QString &name);

inline constexpr int maxItemNameLength = 20;
inline constexpr int slotCount = 5;

QString cliHelpText();
