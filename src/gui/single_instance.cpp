/*
 * Decides at startup whether this process runs the window or hands over to one already running.
 * start() loops under one deadline: it tries the lock file, and when the lock is taken it listens
 * on the key's socket, emitting raiseRequested for each later start. While another process holds
 * the lock it asks that holder to raise its window, retrying every 20 ms. If the lock file cannot
 * be made at all, this start runs without the check. The key hashes the Unix user id, the home
 * folder and the runtime folder.
 */
#include "single_instance.h"

#include "runtime/durations.h"
#include "single_instance_p.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QThread>
#include <QWidget>

#if defined(Q_OS_UNIX)
#include <unistd.h>
#endif

using namespace Qt::StringLiterals;
namespace Channel = SingleInstanceChannel;

SingleInstance::SingleInstance(const QString &key, QObject *parent)
    : QObject(parent)
    , _key(key)
{ }

SingleInstance::~SingleInstance() = default;

// Newlines between the fields keep home "a" with runtime "bc" apart from home "ab" with "c". The
// name is the prefix plus the first 20 hex digits of the SHA-256 digest, 36 characters in all.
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

void SingleInstance::removeLeftoverSocket(const QString &key)
{
    Channel::removeSocket(key);
}

SingleInstance::Role SingleInstance::start(QString *message)
{
    message->clear();
    // One deadline for all rounds: each handOver() gets only the time that is left.
    const QDeadlineTimer deadline(Durations::current().instanceHandover);
    // The holder may still be on its way to listening, or may have died since:
    // each round tries the lock again before it asks.
    for (;;) {
        const Channel::LockAttempt attempt = Channel::tryLock(lockPath(_key), &_lock);
        if (attempt == Channel::LockAttempt::taken)
            break;
        if (attempt == Channel::LockAttempt::failed) {
            *message = u"cannot make the lock file %1; starting without the one-window check"_s.arg(
                lockPath(_key));
            return Role::first;
        }
        if (Channel::handOver(_key, int(deadline.remainingTime())))
            return Role::handedOver;
        if (deadline.hasExpired()) {
            *message = u"another Brevane Manager is running but did not answer; close it and "
                       u"start again"_s;
            return Role::failed;
        }
        // A short pause before the next round, so a holder that is still starting to listen is not
        // polled in a tight loop.
        QThread::msleep(20);
    }

    QString error;
    _listener = Channel::listen(
        _key, [this] { Q_EMIT raiseRequested(); }, &error);
    if (!_listener)
        *message = u"cannot listen on %1 (%2); a second start will not find this window"_s.arg(
            _key, error);
    return Role::first;
}

void SingleInstance::bringToFront(QWidget *window)
{
    if (!window)
        return;
    // Only the minimised bit is cleared; other state bits such as maximised stay.
    window->setWindowState((window->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    window->show();
    window->raise();
    window->activateWindow();
}
