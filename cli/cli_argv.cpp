#include "cli_argv.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace Qt::StringLiterals;

CliArgv::CliArgv(int argc, char **argv)
{
#ifdef Q_OS_WIN
    // argv is in the ANSI code page, which has no room for most names: Qt reads the
    // wide command line instead.
    Q_UNUSED(argc);
    Q_UNUSED(argv);
    _words = QCoreApplication::arguments().mid(1);
    return;
#endif
    for (int i = 1; i < argc; ++i) {
        const QByteArray raw(argv[i]);
        QString word = QFile::decodeName(raw);
#ifdef Q_OS_UNIX
        struct stat status;
        if (QFile::encodeName(word) != raw && ::stat(raw.constData(), &status) == 0)
            word = _linkTo(raw, word);
#endif
        _words.append(word);
    }
}

QString CliArgv::_linkTo(const QByteArray &raw, const QString &decoded)
{
#ifdef Q_OS_UNIX
    if (!_links) {
        _links = std::make_unique<QTemporaryDir>(QDir::tempPath() + u"/brevane-cli-XXXXXX"_s);
        if (!_links->isValid())
            return decoded;
    }
    QByteArray target = raw;
    if (!target.startsWith('/')) {
        // The current folder as bytes: its name may not decode either.
        QByteArray here(4096, '\0');
        if (!::getcwd(here.data(), size_t(here.size())))
            return decoded;
        target = QByteArray(here.constData()) + '/' + raw;
    }
    // A folder per word: two names may decode alike.
    const QString folder = _links->filePath(QString::number(_words.size()));
    QString name = QFileInfo(decoded).fileName();
    if (name.isEmpty())
        name = u"file"_s;
    const QString link = folder + u'/' + name;
    if (!QDir().mkpath(folder)
        || ::symlink(target.constData(), QFile::encodeName(link).constData()) != 0)
        return decoded;
    return link;
#else
    Q_UNUSED(raw);
    return decoded;
#endif
}
