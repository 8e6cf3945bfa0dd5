// Ctrl+C during a backup or restore: the first signal only sets the run's cancel
// flag, a second would end the program, and the earlier handler is back after.
#include "test_main.h"

#include "cli_interrupt.h"

#include <QTest>

#include <csignal>

namespace tst_interrupt {

#if defined(Q_OS_UNIX)
namespace {

volatile std::sig_atomic_t earlierHandlerCalls = 0;

void earlierHandler(int)
{
    earlierHandlerCalls = earlierHandlerCalls + 1;
}

bool handlerIs(int signal, void (*handler)(int))
{
    struct sigaction current
    {
    };
    sigaction(signal, nullptr, &current);
    return current.sa_handler == handler;
}

} // namespace
#endif

class TestInterrupt : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void firstSignalCancelsThenTheEarlierHandlerReturns_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("Ctrl+C") << SIGINT;
        QTest::newRow("terminate") << SIGTERM;
    }

    void firstSignalCancelsThenTheEarlierHandlerReturns()
    {
#if !defined(Q_OS_UNIX)
        QSKIP("a console's Ctrl+C cannot be sent to the test itself");
#else
        QFETCH(int, signal);
        std::signal(signal, earlierHandler);
        earlierHandlerCalls = 0;
        {
            auto flag = std::make_shared<std::atomic_bool>(false);
            const InterruptCancels interrupt(flag);
            QCOMPARE(interrupt.flag(), flag);
            std::raise(signal);
            QVERIFY(flag->load());
            QCOMPARE(int(earlierHandlerCalls), 0);
            // A second signal of either kind would end the program.
            QVERIFY(handlerIs(SIGINT, SIG_DFL));
            QVERIFY(handlerIs(SIGTERM, SIG_DFL));
        }
        QVERIFY(handlerIs(signal, earlierHandler));
        std::raise(signal);
        QCOMPARE(int(earlierHandlerCalls), 1);
        std::signal(signal, SIG_DFL);
#endif
    }

    void withoutAFlagItMakesItsOwn()
    {
        const InterruptCancels interrupt({});
        QVERIFY(interrupt.flag());
        QVERIFY(!interrupt.flag()->load());
#if !defined(Q_OS_UNIX)
        QSKIP("a console's Ctrl+C cannot be sent to the test itself");
#endif
        std::raise(SIGINT);
        QVERIFY(interrupt.flag()->load());
    }
};

BREVANE_TEST_GUILESS_MAIN(TestInterrupt)

} // namespace tst_interrupt

#include "tst_interrupt.moc"
