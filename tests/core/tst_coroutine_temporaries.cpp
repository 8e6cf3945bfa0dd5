// What GCC does with temporaries inside a co_await expression: the task a call
// returns, the arguments of that call, a lambda turned into std::function on the
// way. Every object is counted at construction and destruction, and every
// destruction must meet a live object. The coroutines suspend on the event loop,
// as the program's do.
//
// GCC 12.2 gets two shapes wrong: a lambda with a capture that has a destructor,
// written inside the co_await expression, has that capture destroyed twice (the
// row below expects the failure there); and `co_await (c ? f() : g())` crashes
// when the task ends, so it has no row. scripts/check-coroutine-shapes.py keeps
// both shapes out of the program.

#include "test_main.h"

#include "runtime/poll_wait.h"

#include <QTest>
#include <QTimer>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

#include <functional>
#include <set>

namespace tst_coroutine_temporaries {

namespace {

struct Census
{
    std::set<const void *> live;
    int constructed = 0;
    int destroyedTwice = 0;

    void born(const void *object)
    {
        ++constructed;
        live.insert(object);
    }
    void died(const void *object)
    {
        if (live.erase(object) == 0)
            ++destroyedTwice;
    }
};

Census census;

// Non-trivial in every way: user-written copy, move and destructor. It holds no
// heap memory, so that a shape the compiler gets wrong shows in the census
// rather than as undefined behaviour further on.
struct Tracked
{
    int value = 0;

    explicit Tracked(int v)
        : value(v)
    {
        census.born(this);
    }
    Tracked(const Tracked &other)
        : value(other.value)
    {
        census.born(this);
    }
    Tracked(Tracked &&other) noexcept
        : value(other.value)
    {
        census.born(this);
    }
    Tracked &operator=(const Tracked &) = default;
    Tracked &operator=(Tracked &&) noexcept = default;
    ~Tracked() { census.died(this); }
};

Tracked copyOf(const Tracked &value)
{
    return value;
}

QCoro::Task<> nextTurn()
{
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(0);
    QFuture<void> ticking = nextTimeout(timer);
    co_await ticking;
}

QCoro::Task<Tracked> makeTracked(int value)
{
    QCoro::Task<> turning = nextTurn();
    co_await turning;
    co_return Tracked(value);
}

QCoro::Task<int> echo(Tracked tracked)
{
    QCoro::Task<> turning = nextTurn();
    co_await turning;
    co_return tracked.value;
}

QCoro::Task<int> callWithOneAndTwo(std::function<int(int)> f)
{
    QCoro::Task<> turning = nextTurn();
    co_await turning;
    co_return f(1) + f(2);
}

// The shapes a caller may write; each returns the value it got back.
QCoro::Task<int> awaitCall()
{
    const Tracked got = co_await makeTracked(1);
    co_return got.value;
}

QCoro::Task<int> awaitCallWithTemporaryArgument()
{
    co_return co_await echo(Tracked(2));
}

QCoro::Task<int> awaitCallWithBoundTemporary()
{
    co_return co_await echo(copyOf(Tracked(3)));
}

QCoro::Task<int> awaitMovedTask()
{
    QCoro::Task<Tracked> task = makeTracked(4);
    const Tracked got = co_await std::move(task);
    co_return got.value;
}

QCoro::Task<int> awaitNamedTask()
{
    QCoro::Task<Tracked> task = makeTracked(5);
    const Tracked got = co_await task;
    co_return got.value;
}

QCoro::Task<int> awaitEitherNamedTask()
{
    QCoro::Task<Tracked> a = makeTracked(6);
    QCoro::Task<Tracked> b = makeTracked(7);
    const bool first = census.constructed < 0; // false, unknown to the compiler
    const Tracked got = co_await (first ? a : b);
    co_await (first ? b : a);
    co_return got.value;
}

QCoro::Task<int> awaitCallWithNamedLambda()
{
    const Tracked captured(8);
    const auto closure = [captured](int n) {
        return captured.value * n;
    };
    co_return co_await callWithOneAndTwo(closure);
}

QCoro::Task<int> awaitCallWithLambdaWritten()
{
    const Tracked captured(9);
    co_return co_await callWithOneAndTwo([captured](int n) { return captured.value * n; });
}

} // namespace

class TstCoroutineTemporaries : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void everyTemporaryIsDestroyedOnce_data();
    void everyTemporaryIsDestroyedOnce();
};

void TstCoroutineTemporaries::everyTemporaryIsDestroyedOnce_data()
{
    QTest::addColumn<std::function<QCoro::Task<int>()>>("shape");
    QTest::addColumn<int>("expected");

    QTest::newRow("co_await call()") << std::function(awaitCall) << 1;
    QTest::newRow("co_await call(Temporary())")
        << std::function(awaitCallWithTemporaryArgument) << 2;
    QTest::newRow("co_await call(f(Temporary()))")
        << std::function(awaitCallWithBoundTemporary) << 3;
    QTest::newRow("co_await std::move(task)") << std::function(awaitMovedTask) << 4;
    QTest::newRow("co_await task") << std::function(awaitNamedTask) << 5;
    QTest::newRow("co_await (c ? task : task)") << std::function(awaitEitherNamedTask) << 7;
    QTest::newRow("co_await call(closure)") << std::function(awaitCallWithNamedLambda) << 8 * 3;
    QTest::newRow("co_await call([capture] {})")
        << std::function(awaitCallWithLambdaWritten) << 9 * 3;
}

void TstCoroutineTemporaries::everyTemporaryIsDestroyedOnce()
{
    QFETCH(std::function<QCoro::Task<int>()>, shape);
    QFETCH(int, expected);

    census = {};
    {
        QCoro::Task<int> running = shape();
        QCOMPARE(QCoro::waitFor(running), expected);
    }
    QVERIFY(census.constructed > 0);
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ == 12
    if (QByteArrayView(QTest::currentDataTag()) == "co_await call([capture] {})")
        QEXPECT_FAIL("", "GCC 12 destroys the capture of a lambda written inside co_await twice",
                     Continue);
#endif
    QCOMPARE(census.destroyedTwice, 0);
    QCOMPARE(census.live.size(), size_t(0));
}

BREVANE_TEST_GUILESS_MAIN(TstCoroutineTemporaries)

} // namespace tst_coroutine_temporaries

#include "tst_coroutine_temporaries.moc"
