// pollUntil's deadline form, as the command line waits for the device: the same
// loop as the tick form, bounded by a deadline and ticking at the caller's rate.
#include "test_main.h"

#include "runtime/poll_wait.h"

#include <QTest>

#include <qcoro/qcorotask.h>

#include <memory>

namespace tst_poll_wait {

using namespace std::chrono_literals;

class TestPollWait : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void deadlineForm_data()
    {
        QTest::addColumn<int>("trueFromCall"); // 0: never
        QTest::addColumn<bool>("expired"); // the deadline has passed when the wait starts
        QTest::addColumn<bool>("result");
        QTest::addColumn<int>("calls");

        QTest::newRow("holds at once") << 1 << true << true << 1;
        QTest::newRow("holds at the third look") << 3 << false << true << 3;
        // A deadline that has passed still gets the one tick that finds it so.
        QTest::newRow("never, deadline passed") << 0 << true << false << 2;
        QTest::newRow("holds at the first tick, deadline passed") << 2 << true << true << 2;
    }

    void deadlineForm()
    {
        QFETCH(int, trueFromCall);
        QFETCH(bool, expired);
        QFETCH(bool, result);
        QFETCH(int, calls);
        int called = 0;
        auto condition = [&] {
            return ++called == trueFromCall;
        };
        const QDeadlineTimer deadline = expired ? QDeadlineTimer(0) : QDeadlineTimer::Forever;
        QCoro::Task<bool> wait = pollUntil(nullptr, condition, deadline, 1ms);
        // A condition that already holds costs no tick.
        QCOMPARE(wait.isReady(), trueFromCall == 1);
        QCOMPARE(QCoro::waitFor(std::move(wait)), result);
        QCOMPARE(called, calls);
    }

    void deadlineFormEndsWithItsContext()
    {
        auto context = std::make_unique<QObject>();
        int called = 0;
        QCoro::Task<bool> wait = pollUntil(
            context.get(), [&] { return ++called > 1000; }, QDeadlineTimer::Forever, 1ms);
        QTRY_VERIFY(called >= 2);
        context.reset();
        QVERIFY(!QCoro::waitFor(std::move(wait)));
        QVERIFY(called < 1000);
    }
};

BREVANE_TEST_GUILESS_MAIN(TestPollWait)

} // namespace tst_poll_wait

#include "tst_poll_wait.moc"
