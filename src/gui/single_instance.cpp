#include "single_instance.h"

#include "runtime/durations.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QThread>
#include <QTimer>
#include <QWidget>

#if defined(Q_OS_UNIX)
#include <unistd.h>
#endif

using namespace Qt::StringLiterals;

namespace {

constexpr QByteArrayView raiseRequest = "raise\n";
constexpr QByteArrayView raisedAnswer = "raised\n";
// Anything longer than the request is not one of ours.
constexpr qint64 requestLimit = 64;

} // namespace

SingleInstance::SingleInstance(const QString &key, QObject *parent)
    : QObject(parent)
    , _key(key)
{ }

SingleInstance::~SingleInstance() = default;

QString SingleInstance::keyFor(const QString &home, const QString &runtimeDir)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
#if defined(Q_OS_UNIX)
    hash.addData(QByteArray::number(qulonglong(::getuid())));
#endif
    hash.addData(QByteArrayView("\n"));
    hash.addData(home.toUtf8());
    hash.addData(QByteArrayView("\n"));
    hash.addData(runtimeDir.toUtf8());
    // Short: the socket's path must fit the platform's limit of about 100 bytes.
    return u"brevane-manager-"_s + QString::fromLatin1(hash.result().toHex().left(20));
}

QString SingleInstance::defaultKey()
{
    return keyFor(QDir::homePath(), qEnvironmentVariable("XDG_RUNTIME_DIR"));
}

QString SingleInstance::lockPath(const QString &key)
{
    return QDir(QDir::tempPath()).filePath(key + u".lock"_s);
}

SingleInstance::Role SingleInstance::start(QString *message)
{
    message->clear();
    _lock = std::make_unique<QLockFile>(lockPath(_key));
    // Held for the whole run: only a dead holder makes a lock stale, never its age.
    _lock->setStaleLockTime(0);
    const QDeadlineTimer deadline(Durations::current().instanceHandover);
    // The holder may still be on its way to listening, or may have died since:
    // each round tries the lock again before it asks.
    for (;;) {
        if (_lock->tryLock(0))
            break;
        if (_lock->error() != QLockFile::LockFailedError) {
            *message = u"cannot make the lock file %1; starting without the one-window check"_s.arg(
                lockPath(_key));
            _lock.reset();
            return Role::first;
        }
        if (_handOver(int(deadline.remainingTime())))
            return Role::handedOver;
        if (deadline.hasExpired()) {
            *message = u"another Brevane Manager is running but did not answer; close it and "
                       u"start again"_s;
            _lock.reset();
            return Role::failed;
        }
        QThread::msleep(20);
    }

    // Ours now: a socket left by a killed holder goes first.
    QLocalServer::removeServer(_key);
    _server = new QLocalServer(this);
    _server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(_server, &QLocalServer::newConnection, this, &SingleInstance::_onConnection);
    if (!_server->listen(_key))
        *message = u"cannot listen on %1 (%2); a second start will not find this window"_s.arg(
            _key, _server->errorString());
    return Role::first;
}

bool SingleInstance::_handOver(int timeoutMs)
{
    QLocalSocket socket;
    socket.connectToServer(_key);
    const QDeadlineTimer deadline(qMax(0, timeoutMs));
    if (!socket.waitForConnected(int(deadline.remainingTime())))
        return false;
    socket.write(raiseRequest.data(), raiseRequest.size());
    if (!socket.waitForBytesWritten(int(deadline.remainingTime())))
        return false;
    QByteArray answer;
    while (!answer.contains('\n') && answer.size() < requestLimit) {
        if (!socket.waitForReadyRead(int(deadline.remainingTime())))
            break;
        answer += socket.readAll();
    }
    return answer == raisedAnswer.toByteArray();
}

void SingleInstance::_onConnection()
{
    while (QLocalSocket *socket = _server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { _answer(socket); });
        // A caller that never sends its request does not keep the socket for ever.
        QTimer::singleShot(Durations::current().instanceHandover, socket, &QLocalSocket::abort);
    }
}

void SingleInstance::_answer(QLocalSocket *socket)
{
    if (!socket->canReadLine()) {
        if (socket->bytesAvailable() > requestLimit)
            socket->abort();
        return;
    }
    const QByteArray line = socket->readLine(requestLimit);
    if (line != raiseRequest.toByteArray()) {
        socket->abort();
        return;
    }
    Q_EMIT raiseRequested();
    socket->write(raisedAnswer.data(), raisedAnswer.size());
    socket->disconnectFromServer(); // after the answer is written
}

void SingleInstance::bringToFront(QWidget *window)
{
    if (!window)
        return;
    window->setWindowState((window->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    window->show();
    window->raise();
    window->activateWindow();
}
