/*
 * Turns the command line's words into a command by looking up the first word in the table from
 * cliVerbs() and handing the remaining words to that row's parse. parseCliCommand is the entry
 * point. It takes out the "--" that ends options, rejects option-like words unless the verb reads
 * its own options, and returns either a command or a usage message in CliParseResult. The check
 * helpers below return an empty string when all is well and a ready-made message otherwise. The
 * help text joins each verb's help between fixed sections.
 */
#include "cli_command.h"

#include "cli_verbs.h"
#include "cli_words.h"

#include "utils/reg.h"

#include <QFileInfo>

#include <algorithm>

using namespace Qt::StringLiterals;

// Only error is set; command stays empty, which is how a caller can tell a usage failure from a
// command.
CliParseResult CliParseResult::usage(const QString &message)
{
    CliParseResult result;
    result.error = message;
    return result;
}

CliParseResult CliParseResult::of(std::unique_ptr<CliCommand> command)
{
    CliParseResult result;
    result.command = std::move(command);
    return result;
}

// Checks run in order: empty, then length, then character set. The first problem found is the one
// reported, and an empty result means the name passes.
QString checkItemName(const QString &name)
{
    if (name.isEmpty())
        return u"the name is empty"_s;
    if (name.size() > maxItemNameLength)
        return u"the name is longer than %1 characters"_s.arg(maxItemNameLength);
    if (!Reg::isDataFileName(name))
        return u"the name may hold only ASCII letters, digits, spaces and ~!@#%.&*,_+/-'\\();:<=>[]`{}"_s;
    return {};
}

CliParseResult parseCliCommand(const QStringList &words)
{
    QStringList all = words;
    // Only the first "--" counts; any later "--" stays as an ordinary word.
    qsizetype end = all.indexOf(u"--"_s);
    // With ["--", "status"], end is 0: the "--" is dropped, end becomes -1, and "status" is still
    // taken as the verb.
    const bool verbIsOperand = end == 0;
    if (verbIsOperand) { // "-- status": the verb itself comes after the end of options
        all.removeFirst();
        end = -1;
    }
    if (all.isEmpty())
        return CliParseResult::usage(u"no command given"_s);

    // The command's words after the verb, with the "--" that ends options taken out.
    CliVerbWords verbWords;
    verbWords.verb = all.first();
    verbWords.args = all.mid(1);
    // For ["rename", "P08", "--", "--help"], end is 2, args become ["P08", "--", "--help"] and
    // operandsFrom is 1. Removing index 1 leaves ["P08", "--help"], with operands starting at
    // index 1. Without "--", operandsFrom equals args.size().
    verbWords.operandsFrom = end < 0 ? verbWords.args.size() : end - 1;
    if (end >= 0)
        verbWords.args.removeAt(verbWords.operandsFrom);
    const QString &verb = verbWords.verb;

    // A lone "-" is allowed through as a verb, and so is a dash word that came after "--". Such a
    // verb only fails later, at the table lookup.
    if (!verbIsOperand && verb.size() > 1 && verb.startsWith(u'-'))
        return CliParseResult::usage(u"unknown option \""_s + verb + u"\""_s);

    const std::span<const CliVerb> verbs = cliVerbs();
    const auto row = std::find_if(verbs.begin(), verbs.end(),
                                  [&verb](const CliVerb &v) { return v.name == verb; });
    const bool readsOptions = row != verbs.end() && row->readsOptions;
    // Option words are checked before the verb lookup, so "foo --bar" reports the unknown option
    // rather than the unknown command.
    for (qsizetype i = 0; i < verbWords.args.size() && !readsOptions; ++i) {
        if (verbWords.isOption(i))
            return CliParseResult::usage(CliVerbWords::unknownOption(verb, verbWords.args.at(i)));
    }
    if (row == verbs.end())
        return CliParseResult::usage(u"unknown command \""_s + verb + u"\""_s);
    return row->parse(verbWords);
}

QString cliFileProblem(const QString &verb, const QString &path, UserPath::Kind kind)
{
    // Delegates to UserPath::check for the given kind and prefixes its reason with the verb and
    // the path.
    const UserPath::UserPathResult check = UserPath::check(path, kind);
    if (check.ok)
        return {};
    return verb + u": cannot read \""_s + path + u"\": "_s + check.reason;
}

QString cliFileTypeProblem(const QString &verb, const QString &path, const QString &suffix,
                           Qt::CaseSensitivity caseSensitivity)
{
    // Only the file name is tested, and suffix is given without the dot. With a case-insensitive
    // check, "dir/a.PRST" passes for "prst".
    if (QFileInfo(path).fileName().endsWith(u'.' + suffix, caseSensitivity))
        return {};
    return verb + u": \""_s + path + u"\" is not a ."_s + suffix + u" file"_s;
}

QString cliFolderProblem(const QString &verb, const QString &folder)
{
    const QFileInfo info(folder);
    if (info.isDir())
        return {};
    // QFileInfo follows links, so a link to a folder passes. A link that points nowhere exists
    // neither as a link target nor as a folder, and is reported as "not a folder" rather than as
    // missing.
    if (!info.exists() && !info.isSymLink())
        return verb + u": the folder \""_s + folder + u"\" does not exist"_s;
    return verb + u": \""_s + folder + u"\" is not a folder"_s;
}

QString cliHelpText()
{
    QString commands;
    // Verb help texts appear in the table's order, each added exactly as written.
    for (const CliVerb &verb : cliVerbs())
        commands += verb.help;
    // The arg call applies to the whole joined text, verb help included. The four size caps fill
    // its lowest-numbered % markers, so any such marker in a verb's help would be replaced as
    // well.
    return uR"HELP(Usage: brevane-cli [OPTIONS] COMMAND [ARGUMENTS]

Manage the presets, sound clones and user IRs of a connected Brevane device
without the window. The device is found and connected as the program does.

Commands:
)HELP"_s + commands
        + uR"HELP(
Every command but status, firmware and backups needs a device that offers
file management (see status); backups needs none.

Labels:
  presets                 as "list presets" shows them: P01..P50 and F01..F50,
                          A01..E03 on the Reef Otter (case does not matter;
                          "P3" is P03)
  slots                   clone:01 .. clone:05 and ir:01 .. ir:05
                          ("clone:3" works too)

Names: 1 to 20 characters: ASCII letters, digits, spaces and
~!@#%.&*,_+/-'\();:<=>[]`{}
The device keeps the first 10 characters of a preset name and the first 16 of
a clone or IR name.

Options (before or after the command):
  --native-lib PATH       load this USB-MIDI library instead of assets/7342USB
                          (a PATH without a folder is in the current folder)
  --device PORTNAME       work on the device of this port name ("Cinder Deck",
                          "Ember Scout", "Veloran 4", "TONEKILN", "Reef Otter");
                          without it the first found is used and, when several
                          are connected, standard error says which
  -h, --help              show this text
  --version               show the program's name and version
  --                      ends the options: what follows is never an option,
                          as in: rename P08 -- --help

Exit status:
  0  done
  1  the device or its state refused: no device, no file management, no such
     preset or slot on this device, an empty slot, a factory preset to reset,
     a file whose content was refused, the device did not confirm, a backup
     that failed or whose check refused it, a preset a restore could not send,
     or any outcome but "Export success" / "Import success"; or standard
     output could not be written
  2  usage error: unknown command, option or label, a name outside the rules,
     a missing file, a file of the wrong type (by its extension, or not a
     regular file: a folder, a pipe, a device), an unreadable file, a file
     larger than any of its kind (a preset file %1, an IR file %2, a tone
     model %3, a firmware file %4), a folder that is not one

Environment (test aid): BREVANE_FAST_TIMERS=1 shortens the scan, the
running-mode delay, the acknowledgement waits and the firmware gate so that
scripted tests run fast.
)HELP"_s.arg(UserPath::capText(UserPath::Kind::presetFile),
             UserPath::capText(UserPath::Kind::irWav), UserPath::capText(UserPath::Kind::toneModel),
             UserPath::capText(UserPath::Kind::firmwareFile));
}
