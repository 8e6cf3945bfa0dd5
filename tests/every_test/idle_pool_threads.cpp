// Linked into every test executable.
//
// Qt's threads are detached: QThreadPool's destructor at process exit waits for
// its workers to finish their run, not for the threads to end, so a worker may
// still be releasing its thread data when LeakSanitizer checks the heap right
// after. Then that data (152 bytes allocated when Qt made the thread) is reported
// as a leak, now in one test and now in another. Workers that leave as soon as
// they are idle are long gone by the end of the process.
#include <QCoreApplication>
#include <QThreadPool>

namespace {

void poolThreadsLeaveWhenIdle()
{
    QThreadPool::globalInstance()->setExpiryTimeout(0);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(poolThreadsLeaveWhenIdle)
