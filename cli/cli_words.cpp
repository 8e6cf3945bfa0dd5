/*
 * Splits the program's command line into its own options and the command's words, and gives the
 * verbs' parse steps three shared ways to read those words. splitCliArguments runs first over the
 * arguments without the program name: it pulls -h/--help, --version, --native-lib and --device out
 * of everything before the first "--", and keeps every other word, that "--" included, in order.
 * Each take helper then walks a CliVerbWords, where isOption decides for each index whether a word
 * may be an option, and most of their errors return at once with only the error text meaningful.
 * unknownOption builds the one message all of them use for an option the verb does not know.
 */
#include "cli_words.h"

#include "cli_command.h"

#include <QFileInfo>

#include <algorithm>
#include <iterator>

using namespace Qt::StringLiterals;

// The hint names "--" because isOption never treats a word at or after operandsFrom as an option;
// ("rename", "-x") gives: rename: unknown option "-x" (put -- before a name or file that starts
// with '-').
QString CliVerbWords::unknownOption(const QString &verb, const QString &option)
{
    return verb + u": unknown option \""_s + option
        + u"\" (put -- before a name or file that starts with '-')"_s;
}

CliArguments splitCliArguments(const QStringList &arguments)
{
    CliArguments result;
    // The program's options that take a value: "--option VALUE" or "--option=VALUE".
    struct ValueOption
    {
        QString name;
        QString needs; // the usage error without a value
        std::optional<QString> *value;
    };
    // The pointers aim into result, which is declared above and outlives this array, so writing
    // through them fills what is returned.
    const ValueOption valueOptions[] = {
        {u"--native-lib"_s, u"--native-lib needs the path of a library"_s, &result.libraryPath},
        {u"--device"_s, u"--device needs the port name of a device"_s, &result.devicePort},
    };
    // Set by the first "--"; after it every word, even -h or --device, is kept as an operand.
    bool operandsOnly = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &word = arguments.at(i);
        // The match runs on every word, but it is only used in branches reached before "--".
        // "--device=X" matches by the prefix "--device=", while "--devices" matches neither name.
        const auto option = std::find_if(
            std::begin(valueOptions), std::end(valueOptions), [&word](const ValueOption &o) {
                return word == o.name || word.startsWith(o.name + u'=');
            });
        if (operandsOnly) {
            result.words.append(word);
        } else if (word == u"--"_s) {
            operandsOnly = true;
            result.words.append(word);
        } else if (word == u"-h"_s || word == u"--help"_s) {
            result.help = true;
        } else if (word == u"--version"_s) {
            result.version = true;
        } else if (option != std::end(valueOptions) && word == option->name) {
            if (i + 1 >= arguments.size()) {
                result.error = option->needs;
                return result;
            }
            *option->value = arguments.at(++i);
        } else if (option != std::end(valueOptions)) {
            *option->value = word.mid(option->name.size() + 1);
        } else {
            result.words.append(word);
        }
    }
    // An empty value, from "--device=" or an empty next argument, is caught only here, after the
    // whole line is split; when both options are empty the --device message is kept, as it is
    // checked last.
    for (const ValueOption &option : valueOptions) {
        if (*option.value && (*option.value)->isEmpty())
            result.error = option.needs;
    }
    return result;
}

// Accepts nothing, or exactly one "OPTION DIR": an operand, another option, a second OPTION or an
// OPTION with no word after it is an error, returned at once. The DIR word is taken with ++i, so a
// folder starting with '-' is accepted. With no option, folder and error both stay empty.
CliFolderOption takeFolderOption(const CliVerbWords &words, const QString &option,
                                 const QString &where)
{
    CliFolderOption result;
    bool given = false;
    for (qsizetype i = 0; i < words.args.size(); ++i) {
        const QString &word = words.args.at(i);
        if (!words.isOption(i)) {
            result.error = words.verb + u": unexpected \""_s + word + u"\"; give the folder with "_s
                + option + u" DIR"_s;
        } else if (word != option) {
            result.error = CliVerbWords::unknownOption(words.verb, word);
        } else if (given) {
            result.error = words.verb + u": one "_s + option + u" DIR"_s;
        } else if (i + 1 >= words.args.size()) {
            // E.g. "backup --to" gives: backup: say where the backup goes: --to DIR.
            result.error = words.verb + u": "_s + where + u": "_s + option + u" DIR"_s;
        } else {
            result.folder = words.args.at(++i);
            given = true;
            // continue skips the return below, which every error branch reaches.
            continue;
        }
        return result;
    }
    // Only a folder that was given is checked; with none the caller falls back to its own default.
    if (given)
        result.error = cliFolderProblem(words.verb, result.folder);
    return result;
}

// Operands keep their order; "--json" and each option in valueOptions may appear once. A value
// option takes the next word even if it starts with '-', so "--plot -x.png" stores "-x.png" for
// --plot.
CliLookWords takeLookWords(const CliVerbWords &words, const QStringList &valueOptions)
{
    CliLookWords result;
    for (qsizetype i = 0; i < words.args.size(); ++i) {
        const QString &word = words.args.at(i);
        if (!words.isOption(i)) {
            result.operands.append(word);
        } else if (word == u"--json"_s && !result.json) {
            result.json = true;
        } else if (valueOptions.contains(word) && !result.values.contains(word)) {
            // The message says "needs a file name" whichever value option it is.
            if (i + 1 >= words.args.size()) {
                result.error = words.verb + u": "_s + word + u" needs a file name"_s;
                return result;
            }
            result.values.insert(word, words.args.at(++i));
        } else if (word == u"--json"_s || valueOptions.contains(word)) {
            result.error = words.verb + u": "_s + word + u" given twice"_s;
            return result;
        } else {
            result.error = CliVerbWords::unknownOption(words.verb, word);
            return result;
        }
    }
    return result;
}

// Like takeLookWords, but every option is a bare flag: only those in flags are accepted, each
// once, and result.flags keeps them in the order given.
CliFlagWords takeFlagWords(const CliVerbWords &words, const QStringList &flags)
{
    CliFlagWords result;
    for (qsizetype i = 0; i < words.args.size(); ++i) {
        const QString &word = words.args.at(i);
        if (!words.isOption(i)) {
            result.operands.append(word);
        } else if (!flags.contains(word)) {
            result.error = CliVerbWords::unknownOption(words.verb, word);
            return result;
        } else if (result.flags.contains(word)) {
            result.error = words.verb + u": "_s + word + u" given twice"_s;
            return result;
        } else {
            result.flags.append(word);
        }
    }
    return result;
}
