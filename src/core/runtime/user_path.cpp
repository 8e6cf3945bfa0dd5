/*
 * Screens a path the user named before anything opens it, and reads it whole under a byte cap
 * chosen by its kind. check() runs the path through an ordered chain of tests and stops at the
 * first that fails. refusal() then turns the Problem into a translated reason, plus a message that
 * begins with the file's name. readFile() calls check() first, then reads at most one byte past
 * the cap so that a file grown after the check is still caught. maxBytes() and capText() give the
 * same cap to the size test and to the message.
 */
#include "user_path.h"

#include "backup/backup_manifest.h"
#include "extension/ex_string.h"
#include "readers/prst_file.h"
#include "resource/localizations.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <algorithm>
#include <new>

using namespace Qt::StringLiterals;
using ZkLocalizations::tr;

namespace {

// Picks the sentence for the kind and fills %1 with capText(), so the message names the same cap
// that maxBytes() enforces.
QString tooLargeReason(UserPath::Kind kind)
{
    const char16_t *key = u"";
    switch (kind) {
    case UserPath::Kind::presetFile:
        key = u"larger than any preset file (at most %1)";
        break;
    case UserPath::Kind::irWav:
        key = u"larger than any IR file (at most %1)";
        break;
    case UserPath::Kind::toneModel:
        key = u"larger than any tone model (at most %1)";
        break;
    case UserPath::Kind::firmwareFile:
        key = u"larger than any firmware file (at most %1)";
        break;
    case UserPath::Kind::backupManifest:
        key = u"larger than any backup manifest (at most %1)";
        break;
    }
    return tr(key).arg(UserPath::capText(kind));
}

// Problem::none yields ok with an empty reason and message; every other problem sets both.
// unreadable and readFailed share one reason but keep their own Problem value.
UserPath::UserPathResult refusal(const QString &path, UserPath::Kind kind,
                                 UserPath::Problem problem)
{
    using Problem = UserPath::Problem;
    UserPath::UserPathResult result;
    result.problem = problem;
    switch (problem) {
    case Problem::none:
        result.ok = true;
        return result;
    case Problem::missing:
        result.reason = tr(u"no such file");
        break;
    case Problem::folder:
        result.reason = tr(u"a folder, not a file");
        break;
    case Problem::notRegular:
        result.reason = tr(u"not a regular file (a pipe, a device or a socket)");
        break;
    case Problem::unreadable:
    case Problem::readFailed:
        result.reason = tr(u"cannot be read");
        break;
    case Problem::tooLarge:
        result.reason = tooLargeReason(kind);
        break;
    }
    const QString name = QFileInfo(path).fileName();
    // For a missing "/tmp/a.prst" the untranslated message reads "a.prst: no such file"; a path
    // whose name part is empty, such as one ending in a separator, is shown whole.
    result.message = (name.isEmpty() ? path : name) + u": "_s + result.reason;
    return result;
}

// Windows opens a device, not a file, for "\\.\NUL", "CON", "C:\folder\nul.txt"
// and their like, whether or not a file of that name is there.
bool isWindowsDevice(const QString &path)
{
#if defined(Q_OS_WIN)
    return QDir::toNativeSeparators(path).startsWith(u"\\\\.\\"_s)
        || ExString::isWindowsDeviceName(QFileInfo(path).fileName());
#else
    Q_UNUSED(path);
    return false;
#endif
}

} // namespace

// Preset files and backup manifests take their cap from their own readers. The trailing 0 covers a
// value outside the enumeration, and it makes any non-empty file too large.
qint64 UserPath::maxBytes(Kind kind)
{
    switch (kind) {
    case Kind::presetFile:
        return PrstFile::maxFileSize;
    case Kind::irWav:
        return maxIrWavBytes;
    case Kind::toneModel:
        return maxToneModelBytes;
    case Kind::firmwareFile:
        return maxFirmwareBytes;
    case Kind::backupManifest:
        return BackupManifest::maxFileSize;
    }
    return 0;
}

QString UserPath::capText(Kind kind)
{
    // The C locale with IEC units and no decimals writes 64 * 1024 * 1024 bytes as "64 MiB",
    // whatever the user's locale.
    return QLocale::c().formattedDataSize(maxBytes(kind), 0, QLocale::DataSizeIecFormat);
}

UserPath::UserPathResult UserPath::check(const QString &path, Kind kind)
{
    // QFileInfo follows links for everything asked below.
    const QFileInfo info(path);
    Problem problem = Problem::none;
    // The order matters: an empty path reaches no QFileInfo query, and a reserved device name is
    // refused as notRegular before exists() is asked. The size is read only once the path is known
    // to be a readable regular file.
    if (path.isEmpty())
        problem = Problem::missing;
    else if (isWindowsDevice(path))
        problem = Problem::notRegular;
    else if (!info.exists())
        problem = Problem::missing;
    else if (info.isDir())
        problem = Problem::folder;
    else if (!info.isFile())
        problem = Problem::notRegular;
    else if (!info.isReadable())
        problem = Problem::unreadable;
    else if (info.size() > maxBytes(kind))
        problem = Problem::tooLarge;
    return refusal(path, kind, problem);
}

// Only what stands at path now is checked. exists() follows links, so isSymLink() is what catches
// a link whose target is gone. For a bare name, info.path() is ".", which is the current folder.
QString UserPath::newFileProblem(const QString &path)
{
    const QFileInfo info(path);
    if (path.isEmpty())
        return tr(u"no file name given");
    if (isWindowsDevice(path))
        return tr(u"not a regular file (a pipe, a device or a socket)");
    if (info.exists() || info.isSymLink())
        return tr(u"already exists; a new file never replaces anything there");
    if (!QFileInfo(info.path()).isDir())
        return tr(u"its folder does not exist");
    return {};
}

UserPath::UserPathRead UserPath::readFile(const QString &path, Kind kind)
{
    UserPathRead read;
    read.result = check(path, kind);
    if (!read.result.ok)
        return read;
    QFile file(path);
    // A file that passed check() can still fail to open if it was removed or its rights changed in
    // between; that case is readFailed, not missing.
    if (!file.open(QIODevice::ReadOnly)) {
        read.result = refusal(path, kind, Problem::readFailed);
        return read;
    }
    const qint64 cap = maxBytes(kind);
    // The request is the reported size clamped to 0..cap, plus one. A 10-byte file asks for 11
    // bytes and gets 10. A file grown past a 64 MiB cap returns 64 MiB + 1 bytes, which the size
    // test below refuses. An allocation that throws bad_alloc becomes readFailed.
    try {
        // One byte past what is expected shows a file that grew past the cap.
        read.bytes = file.read(std::clamp<qint64>(file.size(), 0, cap) + 1);
    } catch (const std::bad_alloc &) {
        read.bytes.clear();
        read.result = refusal(path, kind, Problem::readFailed);
        return read;
    }
    // An I/O error is reported ahead of the size. On any refusal the bytes are dropped, so they
    // are kept only when the result is ok.
    if (file.error() != QFileDevice::NoError)
        read.result = refusal(path, kind, Problem::readFailed);
    else if (read.bytes.size() > cap)
        read.result = refusal(path, kind, Problem::tooLarge);
    if (!read.result.ok)
        read.bytes.clear();
    return read;
}
