/*
 * Checks GlobalEventBus. on<T> subscribes a handler to one event type, and fire() only queues the
 * event, so handlers run later on the bus's thread, in posting order and then in subscription
 * order. A subscription ends when its handle is cancelled or its context object is destroyed, and
 * a handler may cancel its own handle while running. BusWait::flushBus waits for pending
 * deliveries before the counts are checked.
 */
#include "test_main.h"

#include "controller/global_event_bus.h"

#include "bus_wait.h"

#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <thread>

namespace tst_event_bus {

using namespace Qt::StringLiterals;

namespace {
struct Ping
{
    int n;
};
struct Pong
{
    QString text;
};
} // namespace

class TestEventBus : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void deliversLaterInPostingAndSubscriptionOrder()
    {
        auto &bus = GlobalEventBus::instance();
        QStringList seen;
        QObject owner;
        // Two Ping handlers and one Pong handler share one owner, so the order across event types
        // is checked too.
        auto first = bus.on<Ping>(&owner, [&](const Ping &p) { seen << u"a%1"_s.arg(p.n); });
        auto second = bus.on<Ping>(&owner, [&](const Ping &p) { seen << u"b%1"_s.arg(p.n); });
        auto other = bus.on<Pong>(&owner, [&](const Pong &p) { seen << p.text; });

        bus.fire(Ping {1});
        bus.fire(Pong {u"pong"_s});
        bus.fire(Ping {2});
        QVERIFY(seen.isEmpty()); // nothing is delivered inside fire()

        // Expected a1 b1 pong a2 b2: events in the order fired, and each event's handlers in the
        // order subscribed.
        QTRY_COMPARE(seen.size(), 5);
        QCOMPARE(seen, (QStringList {u"a1"_s, u"b1"_s, u"pong"_s, u"a2"_s, u"b2"_s}));
    }

    void subscriptionEndsWithHandleOrContext()
    {
        auto &bus = GlobalEventBus::instance();
        int byHandle = 0;
        int byContext = 0;
        auto context = std::make_unique<QObject>();
        {
            // With a null context, this subscription ends only through its handle.
            auto handle = bus.on<Ping>(nullptr, [&](const Ping &) { ++byHandle; });
            auto kept = bus.on<Ping>(context.get(), [&](const Ping &) { ++byContext; });
            bus.fire(Ping {1});
            QTRY_COMPARE(byHandle, 1);
            handle.cancel();
            context.reset(); // the context dies while its handle still exists
            // Both subscriptions are gone, even though kept was never cancelled.
            QCOMPARE(bus.subscriberCount<Ping>(), 0);
            bus.fire(Ping {2});
            QVERIFY(BusWait::flushBus());
        }
        QCOMPARE(byHandle, 1);
        // Ping 2 reached neither handler.
        QCOMPARE(byContext, 1);
    }

    void firedFromAnotherThreadArrivesOnTheBusThread()
    {
        auto &bus = GlobalEventBus::instance();
        QObject owner;
        QThread *seenOn = nullptr;
        auto sub = bus.on<Ping>(&owner, [&](const Ping &) { seenOn = QThread::currentThread(); });
        std::thread worker([&] { bus.fire(Ping {7}); });
        worker.join();
        QTRY_VERIFY(seenOn != nullptr);
        // Fired from a worker thread, the event is handled on the test's own thread.
        QCOMPARE(seenOn, QThread::currentThread());
    }

    void handlerMayUnsubscribeItselfDuringDelivery()
    {
        auto &bus = GlobalEventBus::instance();
        QObject owner;
        int calls = 0;
        GlobalEventBus::Subscription self;
        self = bus.on<Ping>(&owner, [&](const Ping &) {
            ++calls;
            self.cancel();
        });
        bus.fire(Ping {1});
        // The handler cancelled itself during its first call, so Ping 2 finds no subscriber.
        bus.fire(Ping {2});
        QVERIFY(BusWait::flushBus());
        QCOMPARE(calls, 1);
    }
};

BREVANE_TEST_GUILESS_MAIN(TestEventBus)

} // namespace tst_event_bus

#include "tst_event_bus.moc"
