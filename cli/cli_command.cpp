#include "cli_command.h"
#include "cli_import_ir.h"

#include "cli_import.h"

#include "cli_import_clone.h"

#include "utils/reg.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

std::optional<CliItemLabel> CliItemLabel::parse(const QString &text)
{
    static const QRegularExpression slotPattern(u"^(clone|ir):0?([1-9])$"_s,
                                                QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression presetPattern(u"^([A-Za-z])([0-9]{1,3})$"_s);
    const QString trimmed = text.trimmed();
    if (const auto match = slotPattern.match(trimmed); match.hasMatch()) {
        CliItemLabel label;
        label.kind = match.captured(1).compare(u"clone"_s, Qt::CaseInsensitive) == 0
            ? CliCommand::ItemKind::clone
            : CliCommand::ItemKind::ir;
        label.slot = match.captured(2).toInt() - 1;
        if (label.slot >= slotCount)
            return std::nullopt;
        return label;
    }
    if (const auto match = presetPattern.match(trimmed); match.hasMatch()) {
        // Labels are a letter and a two-digit number: "p3" and "P003" are P03.
        CliItemLabel label;
        label.presetLabel = match.captured(1).toUpper()
            + QString::number(match.captured(2).toInt()).rightJustified(2, u'0');
        return label;
    }
    return std::nullopt;
}

QString CliVerbWords::unknownOption(const QString &verb, const QString &option)
{
    return verb + u": unknown option \""_s + option
        + u"\" (put -- before a name or file that starts with '-')"_s;
}

CliArguments splitCliArguments(const QStringList &arguments)
{
    static const QString libraryOption = u"--native-lib"_s;
    CliArguments result;
    bool operandsOnly = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &word = arguments.at(i);
        if (operandsOnly) {
            result.words.append(word);
        } else if (word == u"--"_s) {
            operandsOnly = true;
            result.words.append(word);
        } else if (word == u"-h"_s || word == u"--help"_s) {
            result.help = true;
        } else if (word == u"--version"_s) {
            result.version = true;
        } else if (word == libraryOption) {
            if (i + 1 >= arguments.size()) {
                result.error = libraryOption + u" needs the path of a library"_s;
                return result;
            }
            result.libraryPath = arguments.at(++i);
        } else if (word.startsWith(libraryOption + u'=')) {
            result.libraryPath = word.mid(libraryOption.size() + 1);
        } else {
            result.words.append(word);
        }
    }
    if (result.libraryPath && result.libraryPath->isEmpty())
        result.error = libraryOption + u" needs the path of a library"_s;
    return result;
}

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

namespace {

// The command's words after the verb, with the "--" that ends options taken out.
CliVerbWords verbWords(const QStringList &words, qsizetype end)
{
    CliVerbWords result;
    result.args = words.mid(1);
    result.operandsFrom = end < 0 ? result.args.size() : end - 1;
    if (end >= 0)
        result.args.removeAt(result.operandsFrom);
    return result;
}

const QString unknownLabelHint =
    u" (presets: P01, F01, A01...; slots: clone:01..clone:05, ir:01..ir:05)"_s;

} // namespace

CliParseResult parseCliCommand(const QStringList &words)
{
    CliParseResult result;
    QStringList all = words;
    qsizetype end = all.indexOf(u"--"_s);
    const bool verbIsOperand = end == 0;
    if (verbIsOperand) { // "-- status": the verb itself comes after the end of options
        all.removeFirst();
        end = -1;
    }
    if (all.isEmpty()) {
        result.error = u"no command given"_s;
        return result;
    }
    const QString verb = all.first();
    const CliVerbWords verbArgs = verbWords(all, end);
    const QStringList &args = verbArgs.args;
    auto usage = [&](const QString &message) {
        result.error = message;
        return result;
    };
    auto oneLabel = [&](CliCommand &command) -> bool {
        if (args.isEmpty()) {
            result.error = verb + u": which item? Give a label such as P03 or ir:02"_s;
            return false;
        }
        command.labels = QStringList {args.first()};
        return true;
    };

    if (!verbIsOperand && verb.size() > 1 && verb.startsWith(u'-'))
        return usage(u"unknown option \""_s + verb + u"\""_s);

    CliCommand command;
    if (verb == u"help"_s) {
        result.help = true;
        return result;
    }
    const bool takesOptions = verb == u"export"_s || verb == u"import"_s;
    for (qsizetype i = 0; i < args.size() && !takesOptions; ++i) {
        if (verbArgs.isOption(i))
            return usage(CliVerbWords::unknownOption(verb, args.at(i)));
    }
    if (verb == u"status"_s) {
        if (!args.isEmpty())
            return usage(u"status takes no arguments"_s);
        command.kind = CliCommand::Kind::status;
    } else if (verb == u"list"_s) {
        if (args.size() != 1)
            return usage(u"list: say what to list: presets, clones or irs"_s);
        command.kind = CliCommand::Kind::list;
        const QString what = args.first().toLower();
        if (what == u"presets"_s)
            command.listKind = CliCommand::ItemKind::preset;
        else if (what == u"clones"_s)
            command.listKind = CliCommand::ItemKind::clone;
        else if (what == u"irs"_s)
            command.listKind = CliCommand::ItemKind::ir;
        else
            return usage(u"list: unknown list \""_s + args.first()
                         + u"\" (presets, clones or irs)"_s);
    } else if (verb == u"rename"_s) {
        command.kind = CliCommand::Kind::rename;
        if (!oneLabel(command))
            return result;
        if (args.size() != 2)
            return usage(args.size() < 2
                             ? u"rename: give the new name after the label"_s
                             : u"rename: too many arguments; quote a name that contains spaces"_s);
        command.name = args.at(1);
        if (const QString problem = checkItemName(command.name); !problem.isEmpty())
            return usage(u"rename: "_s + problem);
    } else if (verb == u"delete"_s) {
        command.kind = CliCommand::Kind::remove;
        if (!oneLabel(command))
            return result;
        if (args.size() != 1)
            return usage(u"delete: one slot at a time"_s);
    } else if (verb == u"reset"_s) {
        command.kind = CliCommand::Kind::reset;
        if (args.isEmpty())
            return usage(u"reset: which presets? Give one or more labels such as P03"_s);
        command.labels = args;
    } else if (takesOptions) {
        const bool isExport = verb == u"export"_s;
        command.kind = isExport ? CliCommand::Kind::exportPresets : CliCommand::Kind::importPresets;
        const QString problem = isExport ? parseCliExport(verbArgs, command.transfer)
                                         : parseCliImport(verbArgs, command.transfer);
        if (!problem.isEmpty())
            return usage(problem);
        // The preset labels are checked like those of the other commands.
        QStringList seen;
        for (const QString &text : std::as_const(command.transfer.labels)) {
            const auto label = CliItemLabel::parse(text);
            if (!label || label->kind != CliCommand::ItemKind::preset)
                return usage(verb + u": unknown label \""_s + text + u"\""_s + unknownLabelHint);
            if (seen.contains(label->presetLabel))
                return usage(verb + u": \""_s + text + u"\" is named twice"_s);
            seen.append(label->presetLabel);
        }
        command.transfer.labels = seen;
        if (!isExport) {
            if (const QString problem = checkCliImportFiles(command.transfer.files);
                !problem.isEmpty())
                return usage(problem);
        }
    } else if (verb == u"import-ir"_s) {
        if (const QString problem = parseImportIr(args, command); !problem.isEmpty())
            return usage(problem);
    } else if (verb == u"import-clone"_s) {
        if (!parseImportClone(args, command, result.error))
            return result;
    } else if (verb == u"firmware"_s) {
        command.kind = CliCommand::Kind::firmware;
        if (args.size() != 1)
            return usage(u"firmware: give one firmware file (.bin)"_s);
        if (const QString problem =
                cliFileProblem(verb, args.first(), UserPath::Kind::firmwareFile);
            !problem.isEmpty())
            return usage(problem);
        command.path = args.first();
    } else {
        return usage(u"unknown command \""_s + verb + u"\""_s);
    }

    for (const QString &text : std::as_const(command.labels)) {
        const auto label = CliItemLabel::parse(text);
        if (!label)
            return usage(u"unknown label \""_s + text + u"\""_s + unknownLabelHint);
        if (command.kind == CliCommand::Kind::remove && label->kind == CliCommand::ItemKind::preset)
            return usage(u"delete: presets cannot be deleted; use reset to restore a preset"_s);
        if (command.kind == CliCommand::Kind::reset && label->kind != CliCommand::ItemKind::preset)
            return usage(u"reset: only presets can be reset; use delete to empty a slot"_s);
    }
    result.command = command;
    return result;
}

QString cliFileProblem(const QString &verb, const QString &path, UserPath::Kind kind)
{
    const UserPath::UserPathResult check = UserPath::check(path, kind);
    if (check.ok)
        return {};
    return verb + u": cannot read \""_s + path + u"\": "_s + check.reason;
}

QString cliHelpText()
{
    return uR"HELP(Usage: brevane-cli [OPTIONS] COMMAND [ARGUMENTS]

Manage the presets, sound clones and user IRs of a connected Brevane device
without the window. The device is found and connected as the program does.

Commands:
  status                  model, firmware version, and whether file management
                          is offered
  list presets            one line per preset: label and name ("P01 Clean")
  list clones             one line per clone slot: "01 name", or "01 (empty)"
  list irs                one line per user-IR slot, like clones
  rename LABEL NAME       rename a preset, clone or IR; quote a NAME with spaces
  delete SLOT             empty a clone or IR slot
  reset LABEL [LABEL...]  return presets to their factory content
  export LABEL... --to DIR
                          write each preset to DIR as LABEL-name.prst (never
                          replacing a file: "(1)", "(2)"... are added); prints
                          each file written, then the outcome
  export --all --to DIR   the same for every preset
  import FILE... --to LABEL...
                          put .prst files into the presets named, one label
                          per file: the files, sorted by path, go to the
                          labels in ascending order; prints the outcome.
                          A file whose name starts with "-" goes after --:
                          import -- -x.prst --to P05 (after --, the first
                          --to still ends the files; a file named "--to" is
                          ./--to)
  --skip-ir, --skip-clone with export or import: leave out presets that use a
                          user IR or a sound clone (by default they go without
                          those files, with a warning)
  import-ir SLOT FILE     fill an IR slot (ir:01 .. ir:05) from a WAV file; the slot
                          is named after the file (at most 10 characters)
  import-clone SLOT FILE  convert a tone model (.nam) and store it in a clone
                          slot, named after the file (its first 10 characters)
  firmware FILE.bin       update the firmware: the device restarts into its
                          updater, is offered the file's version and, unless it
                          refuses, takes the file (progress on stderr); prints
                          the version the device runs afterwards. A device found
                          in its updater takes the file directly.

Every command but status and firmware needs a device that offers file
management (see status).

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
  -h, --help              show this text
  --version               show the program's name and version
  --                      ends the options: what follows is never an option,
                          as in: rename P08 -- --help

Exit status:
  0  done
  1  the device or its state refused: no device, no file management, no such
     preset or slot on this device, an empty slot, a factory preset to reset,
     a file whose content was refused, the device did not confirm, or any
     outcome but "Export success" / "Import success"; or standard output
     could not be written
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
