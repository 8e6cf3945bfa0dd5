#include "cli_words.h"

#include <QFileInfo>

using namespace Qt::StringLiterals;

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
            result.error = words.verb + u": "_s + where + u": "_s + option + u" DIR"_s;
        } else {
            result.folder = words.args.at(++i);
            given = true;
            continue;
        }
        return result;
    }
    if (given && !QFileInfo(result.folder).isDir())
        result.error = words.verb + u": \""_s + result.folder + u"\" is not a folder"_s;
    return result;
}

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
