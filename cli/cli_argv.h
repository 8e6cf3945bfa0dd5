#pragma once

#include <QStringList>
#include <QTemporaryDir>

#include <memory>

// The command line's words (on Windows as Qt reads the wide command line; the
// QCoreApplication must exist), decoded as the platform decodes file names
// (QFile::decodeName). On Linux a name is bytes, and one that is not UTF-8 does
// not survive the decoding: such a word that names an existing file is handed on
// as a link to that file, in a folder of this run's own, named as the word
// decodes. The links go with this object.
class CliArgv
{
public:
    CliArgv(int argc, char **argv);

    const QStringList &words() const { return _words; } // without the program name

private:
    QString _linkTo(const QByteArray &raw, const QString &decoded);

    QStringList _words;
    std::unique_ptr<QTemporaryDir> _links;
};
