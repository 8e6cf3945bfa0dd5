#include "single_instance_p.h"

#if defined(Q_OS_UNIX)

#include "runtime/durations.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace SingleInstanceChannel {

namespace {

// Where Qt's local socket of that name would be, so a window of an older build
// and a start of this one still find each other.
QByteArray socketPath(const QString &key)
{
    return QFile::encodeName(QDir(QDir::tempPath()).filePath(key));
}

bool socketAddress(const QByteArray &path, sockaddr_un *address)
{
    *address = {};
    address->sun_family = AF_UNIX;
    if (path.size() >= qsizetype(sizeof(address->sun_path)))
        return false;
    std::memcpy(address->sun_path, path.constData(), size_t(path.size()));
    return true;
}

class FileLock final : public Lock
{
public:
    explicit FileLock(int fd)
        : _fd(fd)
    { }
    ~FileLock() override { ::close(_fd); }

private:
    int _fd;
};

// One caller: reads its request, answers it, and closes.
class Caller final : public QObject
{
public:
    Caller(int fd, const std::function<void()> &onRaise, QObject *parent)
        : QObject(parent)
        , _fd(fd)
        , _onRaise(onRaise)
        , _notifier(fd, QSocketNotifier::Read, this)
    {
        connect(&_notifier, &QSocketNotifier::activated, this, &Caller::_read);
        // A caller that never sends its request does not keep the socket for ever.
        QTimer::singleShot(Durations::current().instanceHandover, this, &Caller::_close);
    }
    ~Caller() override { ::close(_fd); }

private:
    void _read()
    {
        char chunk[requestLimit];
        for (;;) {
            const ssize_t got = ::recv(_fd, chunk, sizeof chunk, 0);
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                break;
            if (got <= 0) // gone, or failed
                return _close();
            _received.append(chunk, got);
            if (_received.contains('\n') || _received.size() > requestLimit)
                break;
        }
        const qsizetype end = _received.indexOf('\n');
        if (end < 0) {
            if (_received.size() > requestLimit)
                _close();
            return;
        }
        if (QByteArrayView(_received).first(end + 1) == raiseRequest) {
            _onRaise();
            // Seven bytes into an empty socket buffer: sent whole, or the caller is gone.
            (void)::send(_fd, raisedAnswer.data(), size_t(raisedAnswer.size()), MSG_NOSIGNAL);
        }
        _close();
    }

    void _close()
    {
        _notifier.setEnabled(false);
        deleteLater();
    }

    int _fd;
    std::function<void()> _onRaise;
    QSocketNotifier _notifier;
    QByteArray _received;
};

class Listener final : public QObject
{
public:
    Listener(int fd, QByteArray path, std::function<void()> onRaise)
        : _fd(fd)
        , _path(std::move(path))
        , _onRaise(std::move(onRaise))
        , _notifier(fd, QSocketNotifier::Read, this)
    {
        connect(&_notifier, &QSocketNotifier::activated, this, &Listener::_accept);
    }
    ~Listener() override
    {
        ::close(_fd);
        ::unlink(_path.constData()); // the lock is still held: nobody else listens there
    }

private:
    void _accept()
    {
        for (;;) {
            const int caller = ::accept4(_fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (caller < 0) {
                if (errno == EINTR || errno == ECONNABORTED)
                    continue;
                return; // EAGAIN: no one else waits
            }
            new Caller(caller, _onRaise, this);
        }
    }

    int _fd;
    QByteArray _path;
    std::function<void()> _onRaise;
    QSocketNotifier _notifier;
};

// Waits until fd is ready for events, or the deadline passes.
bool waitFor(int fd, short events, const QDeadlineTimer &deadline)
{
    for (;;) {
        pollfd entry {fd, events, 0};
        const int ready = ::poll(&entry, 1, int(qMax<qint64>(0, deadline.remainingTime())));
        if (ready < 0 && errno == EINTR)
            continue;
        return ready > 0;
    }
}

} // namespace

LockAttempt tryLock(const QString &path, std::unique_ptr<Lock> *lock)
{
    // Not followed through a link, and never removed: a lock file that a start
    // removed could be locked by two starts at once, one on the old file and one
    // on a new one. The system releases the lock when its holder ends, however.
    int fd = -1;
    do
        fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW,
                    0600);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return LockAttempt::failed;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        *lock = std::make_unique<FileLock>(fd);
        return LockAttempt::taken;
    }
    const int error = errno;
    ::close(fd);
    return error == EWOULDBLOCK ? LockAttempt::held : LockAttempt::failed;
}

std::unique_ptr<QObject> listen(const QString &key, std::function<void()> onRaise, QString *error)
{
    const QByteArray path = socketPath(key);
    sockaddr_un address;
    if (!socketAddress(path, &address)) {
        *error = u"the socket's path is too long"_s;
        return nullptr;
    }
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        *error = QString::fromLocal8Bit(std::strerror(errno));
        return nullptr;
    }
    ::unlink(path.constData()); // left by a killed holder: the lock is ours now
    // The socket is only made the user's before anyone can connect (listen).
    if (::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0
        || ::chmod(path.constData(), S_IRUSR | S_IWUSR) != 0 || ::listen(fd, 8) != 0) {
        *error = QString::fromLocal8Bit(std::strerror(errno));
        ::close(fd);
        return nullptr;
    }
    return std::make_unique<Listener>(fd, path, std::move(onRaise));
}

bool handOver(const QString &key, int timeoutMs)
{
    const QDeadlineTimer deadline(qMax(0, timeoutMs));
    sockaddr_un address;
    if (!socketAddress(socketPath(key), &address))
        return false;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const auto closeFd = qScopeGuard([fd] { ::close(fd); });
    // A local socket connects at once or not at all (no listener yet, or a full queue).
    if (::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0)
        return false;
    if (!waitFor(fd, POLLOUT, deadline)
        || ::send(fd, raiseRequest.data(), size_t(raiseRequest.size()), MSG_NOSIGNAL)
            != ssize_t(raiseRequest.size()))
        return false;
    QByteArray answer;
    while (!answer.contains('\n') && answer.size() < requestLimit) {
        if (!waitFor(fd, POLLIN, deadline))
            return false;
        char chunk[requestLimit];
        const ssize_t got = ::recv(fd, chunk, sizeof chunk, 0);
        if (got < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (got <= 0)
            break;
        answer.append(chunk, got);
    }
    return answer == raisedAnswer.toByteArray();
}

void removeSocket(const QString &key)
{
    ::unlink(socketPath(key).constData());
}

} // namespace SingleInstanceChannel

#endif
