#include "cli_words.h"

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
