#pragma once

#include <QObject>
#include <QString>

#include <memory>

class QWidget;

namespace SingleInstanceChannel {
class Lock;
}

// One window per user and home folder, as desktop programs keep it: the first
// start holds a lock file and listens on a local socket; a later start finds the
// lock held, asks the running program to raise its window, waits for its answer
// and ends. The lock decides who is first without a race, and a lock left by a
// killed program (its process gone) is taken over. brevane-cli takes no part.
// On Unix the check needs no network library and no disk flush (see
// single_instance_p.h): it runs before the window is made.
class SingleInstance final : public QObject
{
    Q_OBJECT
public:
    enum class Role {
        first, // this start runs the window (also when no lock could be made at all)
        handedOver, // the running program raised its window: end this start
        failed, // the lock is held but its holder did not answer
    };

    // key: the socket's name and the lock file's base name (keyFor()).
    explicit SingleInstance(const QString &key, QObject *parent = nullptr);
    ~SingleInstance() override;

    // A name of this user, home folder and runtime folder, so that two users or two
    // test homes never meet.
    static QString keyFor(const QString &home, const QString &runtimeDir);
    // The key of this process's environment.
    static QString defaultKey();
    static QString lockPath(const QString &key);
    // Removes the socket a killed program left with its lock (tests).
    static void removeLeftoverSocket(const QString &key);

    // Takes the lock and listens, or hands over to the program holding the lock.
    // *message says what went wrong for `failed`, and what was given up when this
    // start runs without the check; empty otherwise.
    Role start(QString *message);

    // Shows the window in front, restored when it was minimised.
    static void bringToFront(QWidget *window);

Q_SIGNALS:
    // A later start asked for the window.
    void raiseRequested();

private:
    QString _key;
    // Declared after the lock, so destroyed first: the socket closes while the lock
    // is still held.
    std::unique_ptr<SingleInstanceChannel::Lock> _lock;
    std::unique_ptr<QObject> _listener;
};
