#pragma once

#include <QByteArrayView>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

// What SingleInstance needs of the platform: a lock that only a living process
// holds, and a local socket that carries one request and its answer. On Unix they
// are an flock()ed file and an AF_UNIX socket with QtCore's socket notifier, so
// the window loads no network library; elsewhere QLockFile and Qt Network's local
// socket.
namespace SingleInstanceChannel {

inline constexpr QByteArrayView raiseRequest = "raise\n";
inline constexpr QByteArrayView raisedAnswer = "raised\n";
// Anything longer than the request is not one of ours.
inline constexpr qsizetype requestLimit = 64;

// Held while it exists; released by the system when the process ends, however.
class Lock
{
public:
    virtual ~Lock() = default;
};

enum class LockAttempt {
    taken,
    held, // by another living process
    failed, // the lock file cannot be made or locked
};

// Tries the lock at path once, without waiting; *lock holds it when taken.
LockAttempt tryLock(const QString &path, std::unique_ptr<Lock> *lock);

// Listens on the key's socket, the lock being held, with user access only; a
// socket left by a killed holder goes first. Every well-formed request calls
// onRaise and is answered; a caller that sends nothing is dropped after
// `Durations::instanceHandover`. nullptr with *error when it cannot listen.
std::unique_ptr<QObject> listen(const QString &key, std::function<void()> onRaise, QString *error);

// Sends the request to the key's socket and waits at most timeoutMs for the answer;
// true when the running program answered that it raised its window.
bool handOver(const QString &key, int timeoutMs);

// Removes what a killed program leaves of its socket (tests).
void removeSocket(const QString &key);

} // namespace SingleInstanceChannel
