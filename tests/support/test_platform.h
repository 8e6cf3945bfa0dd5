// What the tests need to know or do that differs per platform.
#pragma once

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QString>

#if defined(Q_OS_WIN)
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace TestPlatform {

// Whether taking a file's read permission away keeps it from being read: not for
// root, and not on Windows, where Qt can only set the read-only attribute.
inline bool permissionsStopReading()
{
#if defined(Q_OS_WIN)
    return false;
#else
    return ::geteuid() != 0;
#endif
}

// Whether a read-only file cannot be written: root writes it all the same.
inline bool permissionsStopWriting()
{
#if defined(Q_OS_WIN)
    return true;
#else
    return ::geteuid() != 0;
#endif
}

// Sets when a file or a folder last changed.
inline bool setModified(const QString &path, const QDateTime &time)
{
#if defined(Q_OS_WIN)
    HANDLE handle =
        CreateFileW(reinterpret_cast<LPCWSTR>(QDir::toNativeSeparators(path).utf16()),
                    FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    // 100-nanosecond steps since 1601.
    const quint64 steps = quint64(time.toMSecsSinceEpoch() + 11644473600000LL) * 10000;
    FILETIME when {DWORD(steps & 0xffffffffu), DWORD(steps >> 32)};
    const bool set = SetFileTime(handle, nullptr, &when, &when);
    CloseHandle(handle);
    return set;
#else
    const timespec times[2] = {{time.toSecsSinceEpoch(), 0}, {time.toSecsSinceEpoch(), 0}};
    return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0;
#endif
}

} // namespace TestPlatform
