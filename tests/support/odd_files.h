// Paths a hostile user could name: a FIFO, a link to a device, a folder, a
// sparse file larger than any file of its kind.
#pragma once

#include <QDir>
#include <QFile>
#include <QString>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#if defined(Q_OS_UNIX)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace OddFiles {

// Windows has no FIFO in its file system: the rows that need one fail there
// (docs/portability.md).
inline bool makeFifo(const QString &path)
{
#if defined(Q_OS_UNIX)
    return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
#else
    Q_UNUSED(path);
    return false;
#endif
}

// A file of `size` bytes that takes no room on the disk.
inline bool makeSparse(const QString &path, qint64 size)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.resize(size);
}

// Makes the named kind of path: "fifo", "zero" (a link to /dev/zero), "folder",
// "missing" (nothing), or "large:N" (a sparse file of N bytes).
inline bool make(const QString &kind, const QString &path)
{
    if (kind == QStringLiteral("fifo"))
        return makeFifo(path);
    if (kind == QStringLiteral("zero"))
        return QFile::link(QStringLiteral("/dev/zero"), path);
    if (kind == QStringLiteral("folder"))
        return QDir().mkdir(path);
    if (kind == QStringLiteral("missing"))
        return !QFile::exists(path);
    if (kind.startsWith(QStringLiteral("large:")))
        return makeSparse(path, kind.mid(6).toLongLong());
    return false;
}

// A program that opens a FIFO for reading waits for a writer for ever. Once the
// limit has passed, this opens the FIFO for writing whenever a reader waits, so
// such a reader reads an empty file and the test fails instead of hanging. It does
// nothing while no one blocks past the limit.
class FifoRelease
{
public:
    FifoRelease(const QString &path, std::chrono::milliseconds limit)
        : _path(QFile::encodeName(path))
        , _thread([this, limit] { _run(limit); })
    { }
    ~FifoRelease()
    {
        {
            const std::lock_guard lock(_mutex);
            _stop = true;
        }
        _wake.notify_all();
        _thread.join();
    }
    FifoRelease(const FifoRelease &) = delete;
    FifoRelease &operator=(const FifoRelease &) = delete;

private:
    void _run(std::chrono::milliseconds limit)
    {
        std::unique_lock lock(_mutex);
        if (_wake.wait_for(lock, limit, [this] { return _stop; }))
            return;
        while (!_wake.wait_for(lock, std::chrono::milliseconds(50), [this] { return _stop; })) {
            // Succeeds only while a reader has it open.
#if defined(Q_OS_UNIX)
            const int fd = ::open(_path.constData(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0)
                ::close(fd);
#endif
        }
    }

    const QByteArray _path;
    std::mutex _mutex;
    std::condition_variable _wake;
    bool _stop = false;
    std::thread _thread;
};

} // namespace OddFiles
