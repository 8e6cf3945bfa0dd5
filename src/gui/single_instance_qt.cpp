/*
 * On platforms other than Unix, lets one instance of the program hold a key through a QLockFile,
 * with a QLocalServer beside it, and lets a later instance ask it to raise itself. tryLock takes
 * the lock file without waiting. listen starts a Listener, which answers a connection that sends
 * exactly the raise request line by running onRaise and writing the raised answer back. handOver
 * is the asking side: it sends the request and waits for that exact answer within one deadline.
 * raiseRequest, raisedAnswer and requestLimit are shared by both sides.
 */
#include "single_instance_p.h"

#if !defined(Q_OS_UNIX)

#include "runtime/durations.h"

#include <QDeadlineTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QTimer>

namespace SingleInstanceChannel {

namespace {

// Owns the taken QLockFile, so the lock lasts as long as this object; QLockFile's destructor
// unlocks it.
class QtLock final : public Lock
{
public:
    explicit QtLock(std::unique_ptr<QLockFile> file)
        : _file(std::move(file))
    { }

private:
    std::unique_ptr<QLockFile> _file;
};

class Listener final : public QObject
{
public:
    explicit Listener(std::function<void()> onRaise)
        : _onRaise(std::move(onRaise))
    {
        // UserAccessOption limits the socket to the current user, so another user's process cannot
        // connect to this server.
        _server.setSocketOptions(QLocalServer::UserAccessOption);
        connect(&_server, &QLocalServer::newConnection, this, &Listener::_onConnection);
    }

    bool listen(const QString &key, QString *error)
    {
        QLocalServer::removeServer(key); // left by a killed holder: the lock is ours now
        if (_server.listen(key))
            return true;
        *error = _server.errorString();
        return false;
    }

private:
    void _onConnection()
    {
        // Drains every pending connection, since one newConnection signal can stand for several
        // sockets.
        while (QLocalSocket *socket = _server.nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] { _answer(socket); });
            // A caller that never sends its request does not keep the socket for ever.
            QTimer::singleShot(Durations::current().instanceHandover, socket, &QLocalSocket::abort);
        }
    }

    void _answer(QLocalSocket *socket)
    {
        // Without a whole line it waits for more data, but more than requestLimit bytes with no
        // newline ends the connection.
        if (!socket->canReadLine()) {
            if (socket->bytesAvailable() > requestLimit)
                socket->abort();
            return;
        }
        const QByteArray line = socket->readLine(requestLimit);
        // Any line other than the exact request closes the socket without calling onRaise.
        if (line != raiseRequest.toByteArray()) {
            socket->abort();
            return;
        }
        // onRaise runs before the answer is written, so the caller gets the answer only after the
        // raise has been asked for.
        _onRaise();
        socket->write(raisedAnswer.data(), raisedAnswer.size());
        socket->disconnectFromServer(); // after the answer is written
    }

    std::function<void()> _onRaise;
    QLocalServer _server;
};

} // namespace

LockAttempt tryLock(const QString &path, std::unique_ptr<Lock> *lock)
{
    auto file = std::make_unique<QLockFile>(path);
    // Held for the whole run: only a dead holder makes a lock stale, never its age.
    file->setStaleLockTime(0);
    if (file->tryLock(0)) {
        *lock = std::make_unique<QtLock>(std::move(file));
        return LockAttempt::taken;
    }
    // LockFailedError means another process holds the lock; any other error, such as a permission
    // error, is failed. *lock stays untouched in both cases.
    return file->error() == QLockFile::LockFailedError ? LockAttempt::held : LockAttempt::failed;
}

// On a listen error this returns null with the server's message in *error; otherwise the caller
// owns the Listener.
std::unique_ptr<QObject> listen(const QString &key, std::function<void()> onRaise, QString *error)
{
    auto listener = std::make_unique<Listener>(std::move(onRaise));
    if (!listener->listen(key, error))
        return nullptr;
    return listener;
}

bool handOver(const QString &key, int timeoutMs)
{
    QLocalSocket socket;
    socket.connectToServer(key);
    // One deadline covers connecting, writing and reading. For example, with timeoutMs 500 and a
    // 100 ms connect, the write may wait about 400 ms more. A negative timeout is clamped to 0, so
    // no wait is ever unbounded (-1).
    const QDeadlineTimer deadline(qMax(0, timeoutMs));
    if (!socket.waitForConnected(int(deadline.remainingTime())))
        return false;
    socket.write(raiseRequest.data(), raiseRequest.size());
    if (!socket.waitForBytesWritten(int(deadline.remainingTime())))
        return false;
    QByteArray answer;
    // Reads until a newline or requestLimit bytes. A timed-out wait ends the loop, and only the
    // exact raised answer counts as handed over.
    while (!answer.contains('\n') && answer.size() < requestLimit) {
        if (!socket.waitForReadyRead(int(deadline.remainingTime())))
            break;
        answer += socket.readAll();
    }
    return answer == raisedAnswer.toByteArray();
}

void removeSocket(const QString &key)
{
    QLocalServer::removeServer(key);
}

} // namespace SingleInstanceChannel

#endif
