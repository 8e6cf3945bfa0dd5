/*
 * Writes a new file so that it appears under its final name only when whole and synced, and
 * renames without ever replacing what stands at the target. writeNewFile() has writeTemporary()
 * make a hidden .part file beside the target through writeWhole(), which opens with NewOnly and
 * syncs with syncToDisk(). It then moves that file into place with renameNoReplace() and removes
 * the temporary on any outcome but done. randomPart() supplies names that keep concurrent writers
 * apart, and removeStale() clears working files and folders left behind by a run. The separate
 * taken and failed results let callers try another name only when the name was taken.
 */
#include "working_files.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iterator>

#if defined(Q_OS_WIN)
#include <io.h>
#include <windows.h>
#elif defined(Q_OS_UNIX)
#include <fcntl.h>
#include <unistd.h>
#endif

using namespace Qt::StringLiterals;

namespace WorkingFiles {

#if defined(Q_OS_UNIX)
namespace {

// Gives the system's text for an errno value when the caller asked for one, and answers failed in
// every case.
Rename failedWith(int code, QString *error)
{
    if (error)
        *error = QString::fromLocal8Bit(std::strerror(code));
    return Rename::failed;
}

} // namespace
#endif

// Each platform branch reports a taken name as taken rather than failed, so renameToFreeName can
// move on to its next name.
Rename renameNoReplace(const QString &from, const QString &to, QString *error)
{
#if defined(Q_OS_WIN)
    // Without MOVEFILE_REPLACE_EXISTING the move refuses a name that is taken.
    const QString source = QDir::toNativeSeparators(from);
    const QString target = QDir::toNativeSeparators(to);
    // MOVEFILE_WRITE_THROUGH makes the call return only once the move has been written to disk.
    if (MoveFileExW(reinterpret_cast<LPCWSTR>(source.utf16()),
                    reinterpret_cast<LPCWSTR>(target.utf16()), MOVEFILE_WRITE_THROUGH))
        return Rename::done;
    const DWORD code = GetLastError();
    if (code == ERROR_ALREADY_EXISTS || code == ERROR_FILE_EXISTS)
        return Rename::taken;
    if (error)
        *error = u"cannot rename (error %1)"_s.arg(code);
    return Rename::failed;
#elif defined(Q_OS_UNIX)
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
#if defined(Q_OS_LINUX) && defined(RENAME_NOREPLACE)
    // RENAME_NOREPLACE makes the kernel refuse an existing target with EEXIST in one atomic step.
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE)
        == 0)
        return Rename::done;
    if (errno == EEXIST)
        return Rename::taken;
    // A kernel or file system without the flag: a hard link refuses a taken name too.
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
        return failedWith(errno, error);
#endif
    // This is reached without renameat2, or when the flag is not supported. link() refuses an
    // existing target with EEXIST, and the file carries both names until the source is unlinked.
    if (::link(source.constData(), target.constData()) != 0)
        return errno == EEXIST ? Rename::taken : failedWith(errno, error);
    // The file is whole under its new name; a second name left behind is removed
    // as stale by a later run.
    ::unlink(source.constData());
    return Rename::done;
#else
#error "renameNoReplace needs a rename that refuses a taken name on this platform"
#endif
}

// flush() only hands Qt's buffer to the system; _commit or fsync on the handle then asks the
// system to write its own caches to the device. On a platform with neither, a successful flush is
// enough.
bool syncToDisk(QFileDevice &file)
{
    if (!file.flush())
        return false;
#if defined(Q_OS_WIN)
    return _commit(file.handle()) == 0;
#elif defined(Q_OS_UNIX)
    return ::fsync(file.handle()) == 0;
#else
    return true;
#endif
}

QString randomPart(int length)
{
    static constexpr char16_t characters[] =
        u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    // count leaves out the terminating null: 26 + 26 + 10 = 62 characters, so bounded(62) picks an
    // index from 0 to 61.
    constexpr int count = int(std::size(characters)) - 1;
    QString part;
    part.reserve(length);
    for (int i = 0; i < length; ++i)
        part.append(QChar(characters[QRandomGenerator::system()->bounded(count)]));
    return part;
}

Written writeWhole(const QString &path, const QByteArray &bytes, QString *error)
{
    QFile file(path);
    // NewOnly fails when anything stands at path. Asking exists() afterwards tells a taken name
    // apart from any other failure, and the error text is set in both cases.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        *error = file.errorString();
        return QFileInfo::exists(path) ? Written::taken : Written::failed;
    }
    // A short write or a failed sync counts as a failure. close() can raise an error of its own,
    // which is why error() is tested after it. The partial file is removed so that nothing is left
    // behind.
    const bool whole = file.write(bytes) == bytes.size() && syncToDisk(file);
    file.close();
    if (whole && file.error() == QFileDevice::NoError)
        return Written::done;
    *error = file.errorString();
    file.remove();
    return Written::failed;
}

QString writeTemporary(const QString &folder, const QString &finalName, const QByteArray &bytes,
                       QString *error)
{
    for (int attempt = 0; attempt < 16; ++attempt) {
        // For finalName "song.prst" in "/data", a name reads like "/data/.song.prst.Ab3xQ9.part".
        // Only a taken name moves on to the next of the 16 tries; any other failure ends the loop
        // with the file's error text.
        const QString path = folder + u"/."_s + finalName + u'.' + randomPart() + u".part"_s;
        QString fileError;
        switch (writeWhole(path, bytes, &fileError)) {
        case Written::done:
            return path;
        case Written::taken:
            continue; // another program drew the same name
        case Written::failed:
            break;
        }
        *error = folder + u'/' + finalName + u": "_s + fileError;
        return {};
    }
    *error = folder + u": no free temporary name for "_s + finalName;
    return {};
}

Rename writeNewFile(const QString &path, const QByteArray &bytes, QString *error)
{
    const QFileInfo info(path);
    // info.path() puts the temporary in the target's own folder, so the rename stays inside one
    // file system. When the temporary cannot be made, writeTemporary has already set error.
    const QString temporary = writeTemporary(info.path(), info.fileName(), bytes, error);
    if (temporary.isEmpty())
        return Rename::failed;
    const Rename named = renameNoReplace(temporary, path, error);
    if (named != Rename::done)
        QFile::remove(temporary);
    // On taken, the rename's text is replaced; on failed, it is kept and prefixed with the path.
    if (named == Rename::taken)
        *error = path + u": a file of that name already exists"_s;
    else if (named == Rename::failed)
        *error = path + u": "_s + *error;
    return named;
}

int removeStale(const QString &folder, const QStringList &nameFilters,
                std::chrono::milliseconds age)
{
    // The cut-off is now minus age, in UTC, and an entry changed at or after it is kept. With an
    // age of one hour, a file changed 59 minutes ago stays.
    const QDateTime before = QDateTime::currentDateTimeUtc().addMSecs(-qint64(age.count()));
    // NoSymLinks leaves links out, so neither a link nor what it points to is removed. Hidden is
    // needed because temporary names begin with a dot.
    const QFileInfoList candidates = QDir(folder).entryInfoList(
        nameFilters,
        QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::NoSymLinks);
    int removed = 0;
    for (const QFileInfo &info : candidates) {
        if (info.lastModified() >= before)
            continue;
        // A working folder changes whenever its run adds a file to it.
        if (info.isDir() ? QDir(info.filePath()).removeRecursively()
                         : QFile::remove(info.filePath()))
            ++removed;
    }
    // Only entries actually removed are counted; a removal that fails is skipped.
    return removed;
}

} // namespace WorkingFiles
