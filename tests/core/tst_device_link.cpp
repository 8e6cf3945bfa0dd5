// The device link through the library stand-in, on a real event loop: discovery,
// connection and drop, the callback messages and the send queue.
#include "test_main.h"

#include "controller/global_event_bus.h"
#include "resource/assets.h"
#include "runtime/durations.h"
#include "usb_tools/ZkDeviceManager.h"
#include "usb_tools/device_events.h"
#include "usb_tools/device_manager.h"
#include "usb_tools/message_port.h"
#include "zk_usb_api.h"

#include "sim_control.h"
#include "sim_test_fixture.h"

#include <QLibrary>
#include <QLibraryInfo>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <array>
#include <memory>
#include <optional>
#include <thread>

namespace tst_device_link {

using namespace Qt::StringLiterals;

} // namespace tst_device_link
// The macro sits outside the test namespace because Qt needs its metatype declarations at global
// scope; it lets forgedMessagesAreIgnored_data use QList<qint64> as a data column that
// forgedMessagesAreIgnored reads back with QFETCH.
Q_DECLARE_METATYPE(QList<qint64>)
namespace tst_device_link {

namespace {

// Carries no data; only its arrival matters, as the last event queued behind everything posted
// before it.
struct BusFlushed
{
};

using Sim = SimControl;

// Everything the device link posts on the bus, in arrival order.
struct Recorder
{
    // Passed as the receiver of every subscription below, so delivery is tied to this Recorder's
    // object rather than to the test class.
    QObject context;
    QList<ConnectionStatus> states;
    QList<std::pair<int, int>> sendOvers; // command, status
    QList<ZkMessageNoticeEvent> notices;
    QList<ZkMessageProcessEvent> processes;
    // Set only by the BusFlushed handler and cleared by flush(), so it answers only for the most
    // recent flush.
    bool flushed = false;
    // Kept for the Recorder's lifetime; the handlers capture this, so they must not outlive the
    // lists they append to.
    std::vector<GlobalEventBus::Subscription> subscriptions;

    Recorder()
    {
        auto &bus = GlobalEventBus::instance();
        subscriptions.push_back(bus.on<ZkDeviceStateChangeEvent>(
            &context, [this](const ZkDeviceStateChangeEvent &e) { states << e.status; }));
        subscriptions.push_back(
            bus.on<ZkMessageSendOverEvent>(&context, [this](const ZkMessageSendOverEvent &e) {
                sendOvers << std::pair {e.command, e.status};
            }));
        subscriptions.push_back(bus.on<ZkMessageNoticeEvent>(
            &context, [this](const ZkMessageNoticeEvent &e) { notices << e; }));
        subscriptions.push_back(bus.on<ZkMessageProcessEvent>(
            &context, [this](const ZkMessageProcessEvent &e) { processes << e; }));
        subscriptions.push_back(
            bus.on<BusFlushed>(&context, [this](const BusFlushed &) { flushed = true; }));
    }

    // Everything posted so far has been delivered once this returns true.
    bool flush()
    {
        // Without this reset, a true left by an earlier flush would end the wait at once, before
        // the new marker is delivered.
        flushed = false;
        GlobalEventBus::instance().fire(BusFlushed {});
        // qWaitFor spins the event loop until the marker is delivered, and returns false after
        // 5000 ms, which the callers turn into a test failure.
        return QTest::qWaitFor([this] { return flushed; }, 5000);
    }

    // Counts the send reports of one command, so a test can wait for its own report while reports
    // of other commands also arrive.
    int sendOversOf(int command) const
    {
        return int(std::count_if(sendOvers.begin(), sendOvers.end(),
                                 [command](const auto &s) { return s.first == command; }));
    }
};

// Placeholders in message tables for addresses known only at run time.
enum : qint64 {
    receiveEntry = -101,
    stateEntry = -102,
    sendEntry = -103,
    processEntry = -104,
    responseBytes = -105,
    queuedHandle = -106,
};

// Static storage keeps these bytes at a fixed address while a receive message that points at them
// is in flight; a length of 3 makes the notice data {1, 2, 3}.
const std::array<uint8_t, 3> kResponse {1, 2, 3};

// Takes the table by value and replaces each placeholder in place with its run-time address or
// with handle; every other value passes through unchanged, so a table must not use these negative
// numbers as plain data.
QList<qint64> resolveMessage(QList<qint64> message, int handle)
{
    // Read on each call, so the addresses always match the current DeviceManager entry points.
    const DeviceManager::EntryPoints entries = DeviceManager::entryPoints();
    for (qint64 &v : message) {
        switch (v) {
        case receiveEntry:
            // Addresses travel through quintptr into qint64 so they fit the integer message list
            // the port carries.
            v = qint64(reinterpret_cast<quintptr>(entries.receive));
            break;
        case stateEntry:
            v = qint64(reinterpret_cast<quintptr>(entries.state));
            break;
        case sendEntry:
            v = qint64(reinterpret_cast<quintptr>(entries.send));
            break;
        case processEntry:
            v = qint64(reinterpret_cast<quintptr>(entries.process));
            break;
        case responseBytes:
            v = qint64(reinterpret_cast<quintptr>(kResponse.data()));
            break;
        case queuedHandle:
            v = handle;
            break;
        default:
            break;
        }
    }
    return message;
}

// Posts through the same host API table that ZkMessagePort exposes, and returns whether the API
// accepted the message; the tests use false to show a refusal.
bool postToPort(qint64 port, const QList<qint64> &message)
{
    const HostApi *api = ZkMessagePort::hostApi();
    // Copied into a contiguous std::vector<int64_t> to match the element type postIntList takes.
    std::vector<int64_t> values(message.begin(), message.end());
    return api->postIntList(port, values.data(), int32_t(values.size()));
}

} // namespace

// Each slot runs between init() and cleanup(), so every test starts with fresh manager singletons,
// a new Recorder and a re-initialised fixture.
class TestDeviceLink : public QObject
{
    Q_OBJECT

private:
    SimTestFixture _fixture;
    // Binds to the fixture's sim, so _fixture must stay declared before this member to be built
    // first.
    Sim &_sim = _fixture.sim;
    // Rebuilt in init() and dropped in cleanup(), so no handler of an earlier test stays
    // subscribed.
    std::unique_ptr<Recorder> _events;

    ZkDeviceManager &manager() { return ZkDeviceManager::instance(); }

    // Waits for n more scan ticks; the manager's own tick handler has run by then.
    bool waitTicks(int n)
    {
        // The spy is created before the wait, so only ticks that happen after this call are
        // counted.
        QSignalSpy ticks(manager().scanTimer, &QTimer::timeout);
        return QTest::qWaitFor([&] { return ticks.count() >= n; }, 5000);
    }

    ZkDevice *waitForDevice()
    {
        // Returns nullptr after a 5000 ms timeout, so callers check the result before using it.
        if (!QTest::qWaitFor([this] { return manager().getCurrentDevice() != nullptr; }, 5000))
            return nullptr;
        return manager().getCurrentDevice();
    }

private Q_SLOTS:
    // Runs once for the whole class; if loading fails, the fixture's error text becomes the
    // failure message.
    void initTestCase() { QVERIFY2(_fixture.load(), qPrintable(_fixture.error())); }

    void init()
    {
        _fixture.init();
        _events = std::make_unique<Recorder>();
        // The flush can deliver events left over from the previous test into the new Recorder, so
        // the lists are cleared only after it.
        QVERIFY(_events->flush()); // nothing of the previous test is left in flight
        _events->states.clear();
        _events->sendOvers.clear();
        _events->notices.clear();
        _events->processes.clear();
    }

    void cleanup()
    {
        // The managers are reset before the Recorder goes, and the library path is cleared back to
        // the default because withoutTheLibraryNoDeviceIsFound sets its own path.
        ZkDeviceManager::resetForTests();
        DeviceManager::setLibraryPath(QString());
        DeviceManager::resetForTests();
        _events.reset();
        // Fixture cleanup comes last and is verified, so a test that leaves the sim in a bad state
        // fails here.
        QVERIFY(_fixture.cleanup());
    }

    void plugConnectsTheModel_data()
    {
        QTest::addColumn<QString>("portName");
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("picture");
        // Each row gives the name the sim plugs, the model whose predicate must be the only one
        // true, and the picture name, which equals the model in every row.
        QTest::newRow("KTR7") << u"Cinder Deck"_s << u"ktr7"_s << u"ktr7"_s;
        QTest::newRow("KTR3") << u"Ember Scout"_s << u"ktr3"_s << u"ktr3"_s;
        QTest::newRow("KVL8") << u"Veloran 4"_s << u"kvl8"_s << u"kvl8"_s;
        QTest::newRow("KCB4") << u"TONEKILN"_s << u"kcb4"_s << u"kcb4"_s;
        QTest::newRow("KRO9") << u"Reef Otter"_s << u"kro9"_s << u"kro9"_s;
    }

    void plugConnectsTheModel()
    {
        QFETCH(QString, portName);
        QFETCH(QString, model);
        QFETCH(QString, picture);
        // With no device connected, the image path falls back to the ktr3 picture.
        QCOMPARE(getProductImagePath(), u"assets/image/ktr3/Connect/ktr3.png"_s); // nothing yet

        QCOMPARE(_sim.plug(portName.toUtf8().constData()), 0);
        ZkDevice *device = waitForDevice();
        QVERIFY(device);
        QCOMPARE(device->name, portName);
        QVERIFY(device->nativeHandle);
        QVERIFY(_events->flush());
        // Connecting is the only state posted; no further change follows the first connection.
        QCOMPARE(_events->states, QList<ConnectionStatus> {ConnectionStatus::connecting});

        const QStringList predicates {u"ktr3"_s, u"ktr7"_s, u"kcb4"_s, u"kvl8"_s, u"kro9"_s};
        const QList<bool> answers {manager().isKtr3(), manager().isKtr7(), manager().isKCB4(),
                                   manager().isKVL8(), manager().isKRO9()};
        // For the KVL8 row, only isKVL8() is true and the four other predicates are false.
        for (qsizetype i = 0; i < predicates.size(); ++i)
            QCOMPARE(answers[i], predicates[i] == model);
        QCOMPARE(getProductImagePath(), u"assets/image/ktr3/Connect/"_s + picture + u".png"_s);
    }

    void unplugDropsTheDevice()
    {
        _sim.plug("Cinder Deck");
        QPointer<ZkDevice> device = waitForDevice();
        QVERIFY(device);
        // Passes the command as it stands.
        device->requestMessage(0x30); // starts the device pump
        QPointer<QTimer> pump = device->pumpTimer;
        QVERIFY(pump && pump->isActive());
        // The port id is kept before the unplug, because the device and its port are gone by the
        // time the closed port is checked.
        const qint64 port = device->messagePort->id();
        QVERIFY(postToPort(port, {9})); // an open port takes messages

        // The spy is armed before the unplug, so the next tick it sees is the one that scans with
        // the device gone.
        QSignalSpy ticks(manager().scanTimer, &QTimer::timeout);
        _sim.unplug("Cinder Deck");
        QVERIFY(ticks.wait(5000));
        // The first tick after the unplug has dropped it.
        QVERIFY(manager().devices.isEmpty());
        QCOMPARE(manager().getCurrentDevice(), nullptr);
        QCOMPARE(_sim.disconnectCount(), 1);
        QVERIFY(!pump || !pump->isActive());
        // A null QPointer counts as stopped, because the device may already be deleted at this
        // point.
        QVERIFY(!device || (!device->pumpTimer && !device->firmwarePumpTimer));
        QVERIFY(!postToPort(port, {0, 0, 0, 0})); // the port is closed
        QVERIFY(_events->flush());
        QCOMPARE(_events->states.last(), ConnectionStatus::notConnected);
        // QTRY_VERIFY keeps running the event loop until the device object is destroyed and the
        // QPointer reads null.
        QTRY_VERIFY(!device); // released

        // The next ticks scan again and find it when it comes back.
        _sim.plug("Cinder Deck");
        QVERIFY(waitForDevice());
        QVERIFY(_events->flush());
        // The full history shows the drop between the two connections: connecting, notConnected,
        // connecting.
        QCOMPARE(
            _events->states,
            (QList<ConnectionStatus> {ConnectionStatus::connecting, ConnectionStatus::notConnected,
                                      ConnectionStatus::connecting}));
    }

    void callbackOrders_data()
    {
        QTest::addColumn<bool>("deferInput");
        QTest::addColumn<QString>("portName");
        QTest::newRow("input first: connect at once") << false << u"Cinder Deck"_s;
        QTest::newRow("output first: connect after the delay") << true << u"Cinder Deck"_s;
        QTest::newRow("output first, later model") << true << u"TONEKILN"_s;
    }

    void callbackOrders()
    {
        QFETCH(bool, deferInput);
        QFETCH(QString, portName);
        _sim.plug(portName.toUtf8().constData());
        // When set, the sim reports the output port first and the input report arrives only during
        // a later pump.
        _sim.setDeferInputScan(deferInput ? 1 : 0);
        // A delay that outlives the test: a connection that does not wait for it shows.
        Durations::current().inputConnectDelay = std::chrono::hours(1);

        QSignalSpy ticks(manager().scanTimer, &QTimer::timeout);
        QVERIFY(ticks.wait(5000));
        if (!deferInput) {
            QVERIFY(manager().getCurrentDevice()); // within the scan call itself
        } else {
            // The input report came during a later pump: the connect waits.
            QVERIFY(waitTicks(3));
            QCOMPARE(manager().getCurrentDevice(), nullptr);
            // With a short delay the next scan's connect goes through.
            Durations::current().inputConnectDelay = std::chrono::milliseconds(5);
            QVERIFY(waitForDevice());
        }
        // In both orders the device that connects is the one that was plugged.
        QCOMPARE(manager().getCurrentDevice()->name, portName);
        QVERIFY(_events->flush());
        QCOMPARE(_events->states, QList<ConnectionStatus> {ConnectionStatus::connecting});
    }

    void onlyTheFirstModelInScanOrderConnects()
    {
        _sim.plug("Reef Otter");
        // Ember Scout is plugged after Reef Otter yet is the one that connects, so the order comes
        // from the scan and not from the plug calls.
        _sim.plug("Ember Scout");
        ZkDevice *device = waitForDevice();
        QVERIFY(device);
        QCOMPARE(device->name, u"Ember Scout"_s);
        // Three more ticks give the second model every chance to be added; it never is.
        QVERIFY(waitTicks(3));
        QCOMPARE(manager().devices.size(), 1);
        QCOMPARE(manager().getCurrentDevice(), device);
        QCOMPARE(_sim.openDeviceCount(), 1);
        QVERIFY(_events->flush());
        QCOMPARE(_events->states, QList<ConnectionStatus> {ConnectionStatus::connecting});
        // A second connect while one device is open is refused by the program itself.
        QCOMPARE(manager().connectDevice(5, 6, u"Reef Otter"_s), nullptr);
    }

    void theLastReportedPortIndexWins()
    {
        _sim.plug("Cinder Deck");
        _sim.setExtraPortIndex("Cinder Deck", 40);
        _sim.setExtraPortIndex("Cinder Deck", 41);
        QVERIFY(waitForDevice());
        // With two extra indices reported, 41 was used for both sides of the connection, so the
        // later report replaced 40.
        QCOMPARE(_sim.connection(), (std::pair<int, int>(41, 41)));
    }

    void aRefusedConnectionIsRetriedOnTheNextTick()
    {
        _sim.plug("Cinder Deck");
        // Only the first connection attempt is refused; later ones go through.
        _sim.refuseNextConnection();
        QSignalSpy ticks(manager().scanTimer, &QTimer::timeout);
        QVERIFY(ticks.wait(5000));
        QCOMPARE(manager().getCurrentDevice(), nullptr);
        // -1 in first means the library was never asked, so any other value shows a connect was
        // attempted.
        QVERIFY(_sim.connection().first != -1); // the library was asked
        QVERIFY(_events->flush());
        // A refused attempt posts no state at all, not even connecting.
        QVERIFY(_events->states.isEmpty());

        // The next tick connects, and only then is the single connecting state posted.
        QVERIFY(ticks.wait(5000));
        QVERIFY(manager().getCurrentDevice());
        QVERIFY(_events->flush());
        QCOMPARE(_events->states, QList<ConnectionStatus> {ConnectionStatus::connecting});
    }

    void requestsReachTheLibraryAsTheyAre()
    {
        _sim.plug("Cinder Deck");
        ZkDevice *device = waitForDevice();
        QVERIFY(device);
        // The pump is created lazily by the first send or request.
        QCOMPARE(device->pumpTimer, nullptr); // no request yet: no device pump

        // intField(4, 3) fills 4 bytes with 3, low byte first, and stringField(16, "A") fills 16
        // bytes with 'A' then zeros, giving the 20-value payload below.
        const ZkFieldMap fields {{u"fxid"_s, ZkMapDataEle::intField(4, 3)},
                                 {u"name"_s, ZkMapDataEle::stringField(16, u"A"_s)}};
        const ZkMIDIMessage sent = device->sendMessage(0x22, fields);
        QVERIFY(device->pumpTimer);
        QCOMPARE(sent.command, 0x22);
        // sendMessage goes out with operation 0x11, while requestMessage below uses 0x12.
        QCOMPARE(sent.operation, 0x11);
        QVERIFY(sent.result != 0);
        int operation = 0;
        QList<int> expected {3, 0, 0, 0, 'A'};
        expected.resize(20, 0);
        QCOMPARE(_sim.lastPayload(0x22, &operation), expected);
        QCOMPARE(operation, 0x11);

        const ZkMIDIMessage request = device->requestMessage(0x30);
        QCOMPARE(request.operation, 0x12);
        // A request carries no payload.
        QCOMPARE(_sim.lastPayload(0x30, &operation), QList<int> {});
        QCOMPARE(operation, 0x12);

        // The library's send reports empty the queue; the answer arrives as a notice.
        QTRY_VERIFY(device->messageQueue.isEmpty());
        QTRY_VERIFY(std::any_of(_events->notices.begin(), _events->notices.end(),
                                [](const ZkMessageNoticeEvent &e) { return e.command == 0x30; }));
        // Both reports arrive with status 0.
        QVERIFY(_events->sendOvers.contains(std::pair(0x22, 0)));
        QVERIFY(_events->sendOvers.contains(std::pair(0x30, 0)));
    }

    void misFramedRequestIsNotSent()
    {
        _sim.plug("Cinder Deck");
        ZkDevice *device = waitForDevice();
        QVERIFY(device);
        // Two of the three elements: the name would start 4 bytes early.
        const ZkFieldMap fields {{u"ids"_s, ZkMapDataEle::intArray(12, {1, 2})},
                                 {u"name"_s, ZkMapDataEle::stringField(16, u"A"_s)}};
        const ZkMIDIMessage sent = device->sendMessage(0x22, fields);
        // A result of 0 marks a message that was rejected: nothing is queued and the library never
        // sees the command.
        QCOMPARE(sent.result, 0);
        QVERIFY(device->messageQueue.isEmpty());
        QCOMPARE(_sim.requestCount(0x22), 0);
    }

    void sendReportRemovesTheMatchingMessage_data()
    {
        QTest::addColumn<int>("command");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("postedStatus");
        QTest::addColumn<bool>("matching");
        // The send report's status is posted unchanged for 0x69, posted as 0 for 0x21 and 0x4F,
        // and the last row uses a handle no queued message has.
        QTest::newRow("0x69 keeps its status") << 0x69 << 3 << 3 << true;
        QTest::newRow("0x21 reports 0") << 0x21 << 3 << 0 << true;
        QTest::newRow("0x4F reports 0") << 0x4F << 5 << 0 << true;
        QTest::newRow("no matching handle") << 0x69 << 2 << 2 << false;
    }

    void sendReportRemovesTheMatchingMessage()
    {
        QFETCH(int, command);
        QFETCH(int, status);
        QFETCH(int, postedStatus);
        QFETCH(bool, matching);
        _sim.plug("Cinder Deck");
        ZkDevice *device = waitForDevice();
        QVERIFY(device);
        // With the sim's own report and answer dropped (-1), the report below is the only one this
        // command gets.
        _sim.dropSendReport(command, -1); // the report comes from the test instead
        _sim.dropAnswer(command, -1);
        // The 0x30 request is also kept from reporting, so it stays queued as the message that
        // must survive.
        _sim.dropSendReport(0x30, -1);
        const ZkMIDIMessage other = device->requestMessage(0x30);
        const ZkMIDIMessage sent = device->sendMessage(command, {});
        QVERIFY(sent.result != 0);
        QCOMPARE(device->messageQueue.size(), 2);

        // Adding 1000 yields a handle no queued message holds, so nothing should be removed.
        const int handle = matching ? sent.result : sent.result + 1000;
        QVERIFY(postToPort(device->messagePort->id(),
                           resolveMessage({3, sendEntry, 0, command, handle, status}, 0)));
        // The report is still posted when no queued message matches its handle.
        QTRY_COMPARE(_events->sendOversOf(command), 1);
        QVERIFY(_events->sendOvers.contains(std::pair(command, postedStatus)));
        if (matching) {
            QCOMPARE(device->messageQueue.size(), 1);
            // The survivor is the 0x30 request, so only the message with the reported handle was
            // removed.
            QCOMPARE(device->messageQueue.first().result, other.result);
        } else {
            QCOMPARE(device->messageQueue.size(), 2);
        }
    }

    void repeatedRequestsOfCommand1KeepOneRecord_data()
    {
        QTest::addColumn<int>("command");
        QTest::addColumn<int>("records");
        // A repeated 0x01 replaces its queued record, while a repeated 0x4C keeps both.
        QTest::newRow("0x01 twice") << 0x01 << 1;
        QTest::newRow("0x4C twice") << 0x4C << 2;
    }

    void repeatedRequestsOfCommand1KeepOneRecord()
    {
        QFETCH(int, command);
        QFETCH(int, records);
        _sim.plug("Cinder Deck");
        ZkDevice *device = waitForDevice();
        QVERIFY(device);
        _sim.dropSendReport(command, -1);
        _sim.dropAnswer(command, -1);
        device->sendMessage(command, {});
        const ZkMIDIMessage second = device->sendMessage(command, {});
        QCOMPARE(device->messageQueue.size(), records);
        // For 0x01 the one remaining record is the second send.
        QCOMPARE(device->messageQueue.last().result, second.result);
        QCOMPARE(_sim.requestCount(command), 2); // the library has both
    }

    void callbackMessagesReachTheirCallbacks()
    {
        _sim.plug("Cinder Deck");
        ZkDevice *device = waitForDevice();
        QVERIFY(device);
        const qint64 port = device->messagePort->id();
        // A send report with 77 in its third slot is still taken; its status 2 is posted as it is.
        QVERIFY(postToPort(port, resolveMessage({3, sendEntry, 77, 0x69, 7, 2}, 0)));
        QVERIFY(
            postToPort(port, resolveMessage({1, receiveEntry, 0, 0x1b, responseBytes, 3, 0}, 0)));
        // A process message is kind 2, entry, 0, then state 1, process 5, total 10 and mode 2, as
        // the check below reads them back.
        QVERIFY(postToPort(port, resolveMessage({2, processEntry, 0, 1, 5, 10, 2}, 0)));
        QVERIFY(postToPort(port, resolveMessage({0, stateEntry, 0, 4}, 0)));
        // A zero address with zero length still gives a notice, with empty data.
        QVERIFY(postToPort(port, resolveMessage({1, receiveEntry, 0, 0x1c, 0, 0, 0}, 0)));

        // Waiting for both notices is enough, because the messages are handled in the order they
        // were posted.
        QTRY_COMPARE(_events->notices.size(), 2);
        QCOMPARE(_events->sendOvers, (QList<std::pair<int, int>> {{0x69, 2}}));
        QCOMPARE(_events->notices[0].command, 0x1b);
        QCOMPARE(_events->notices[0].data, (QList<int> {1, 2, 3}));
        QCOMPARE(_events->notices[1].command, 0x1c); // an empty response needs no address
        QVERIFY(_events->notices[1].data.isEmpty());
        QCOMPARE(_events->processes.size(), 1);
        const ZkMessageProcessEvent p = _events->processes.first();
        QCOMPARE((std::array {p.mode, p.state, p.process, p.total}), (std::array {2, 1, 5, 10}));
    }

    void forgedMessagesAreIgnored_data()
    {
        QTest::addColumn<QList<qint64>>("message");
        // Each row breaks one rule: an address that is no entry, an entry that does not match the
        // kind, the scan entry on a device port, an unknown kind, messages shorter than their kind
        // needs, an empty message, and receive data that is null, negatively sized or huge.
        QTest::newRow("unknown entry address") << QList<qint64> {3, 0x12345678, 0, 0x69, 7, 2};
        QTest::newRow("entry of another kind") << QList<qint64> {3, receiveEntry, 0, 0x69, 7, 2};
        QTest::newRow("scan entry") << QList<qint64> {
            0, qint64(reinterpret_cast<quintptr>(DeviceManager::entryPoints().scanIn)), 0, 1};
        QTest::newRow("unknown kind") << QList<qint64> {9, sendEntry, 0, 0x69, 7, 2};
        QTest::newRow("send too short") << QList<qint64> {3, sendEntry, 0, 0x69, 7};
        QTest::newRow("process too short") << QList<qint64> {2, processEntry, 0, 1, 5, 10};
        QTest::newRow("state too short") << QList<qint64> {0, stateEntry, 0};
        QTest::newRow("empty") << QList<qint64> {};
        QTest::newRow("response at null") << QList<qint64> {1, receiveEntry, 0, 0x30, 0, 5, 0};
        QTest::newRow("negative length")
            << QList<qint64> {1, receiveEntry, 0, 0x30, responseBytes, -1, 0};
        QTest::newRow("absurd length")
            << QList<qint64> {1, receiveEntry, 0, 0x30, responseBytes, qint64(1) << 40, 0};
    }

    void forgedMessagesAreIgnored()
    {
        QFETCH(QList<qint64>, message);
        _sim.plug("Cinder Deck");
        ZkDevice *device = waitForDevice();
        QVERIFY(device);
        const qint64 port = device->messagePort->id();
        // The forged message is still accepted by the port; it is the handler that must drop it.
        QVERIFY(postToPort(port, resolveMessage(message, 0)));
        // Handled in arrival order: once the marker is through, the forged one was too.
        QVERIFY(postToPort(port, resolveMessage({3, sendEntry, 0, 0x7e, 1, 0}, 0)));
        QTRY_COMPARE(_events->sendOversOf(0x7e), 1);
        QVERIFY(_events->flush());
        // The marker's report is the only event, so the forged message posted nothing.
        QCOMPARE(_events->sendOvers.size(), 1);
        QVERIFY(_events->notices.isEmpty());
        QVERIFY(_events->processes.isEmpty());
        QVERIFY(manager().getCurrentDevice()); // and the program runs on
    }

    void portsRefuseWhatTheyCannotTake()
    {
        // A bare port with no device behind it tests the port on its own.
        ZkMessagePort port;
        QList<QList<qint64>> heard;
        port.listen([&](const QList<qint64> &m) { heard << m; });
        // An id that no port holds is refused.
        QVERIFY(!postToPort(port.id() + 1000, {1, 2, 3})); // unknown port
        // One value over maxMessageLength is refused.
        QVERIFY(!postToPort(port.id(), QList<qint64>(ZkMessagePort::maxMessageLength + 1, 0)));
        const HostApi *api = ZkMessagePort::hostApi();
        QCOMPARE(api->version, 1);
        // A null data pointer with a non-zero count is refused.
        QVERIFY(!api->postIntList(port.id(), nullptr, 3));

        // Posts from another thread arrive on this one, in order.
        std::thread poster([&] {
            for (int i = 0; i < 100; ++i) {
                const int64_t v = i;
                api->postIntList(port.id(), &v, 1);
            }
        });
        // All posts are made before the event loop runs again, so QTRY_COMPARE below delivers them
        // on the test thread.
        poster.join();
        QTRY_COMPARE(heard.size(), 100);
        // Each message arrives once, in posting order.
        for (int i = 0; i < 100; ++i)
            QCOMPARE(heard[i], QList<qint64> {i});

        port.close();
        // Once closed, the port refuses posts to its old id.
        QVERIFY(!postToPort(port.id(), {1}));
    }

    void pumpsFollowTheFirmwareTransfer()
    {
        _sim.plug("Cinder Deck");
        ZkDevice *device = waitForDevice();
        QVERIFY(device);
        device->requestMessage(0x30);
        QVERIFY(device->pumpTimer);
        QCOMPARE(device->firmwarePumpTimer, nullptr);

        // Mode 2 with false replaces the normal pump with a firmware pump.
        device->startJuceCallbackTimer(2, false);
        QCOMPARE(device->pumpTimer, nullptr);
        QPointer<QTimer> firstFirmwarePump = device->firmwarePumpTimer;
        QVERIFY(firstFirmwarePump && firstFirmwarePump->isActive());

        // Mode 2 with true stops the firmware pump and brings the normal pump back.
        device->startJuceCallbackTimer(2, true);
        QCOMPARE(device->firmwarePumpTimer, nullptr);
        QVERIFY(device->pumpTimer && device->pumpTimer->isActive());

        // The previous firmware pump is released, which QTRY_VERIFY below waits for through its
        // QPointer.
        device->startJuceCallbackTimer(2, false); // a second transfer gets a new pump
        QVERIFY(device->firmwarePumpTimer && device->firmwarePumpTimer->isActive());
        QTRY_VERIFY(!firstFirmwarePump);
        // Mode 0 with true leaves the firmware pump running, since there is no normal pump to
        // stop.
        device->startJuceCallbackTimer(0, true); // no normal pump to stop
        device->startJuceCallbackTimer(7, false); // unknown mode: nothing
        QVERIFY(device->firmwarePumpTimer);
        QCOMPARE(device->pumpTimer, nullptr);
    }

    void noFilterListKeepsTheLowByte()
    {
        _sim.plug("Cinder Deck");
        QVERIFY(waitForDevice());
        // Only the low byte of each entry reaches the library: 0x1234 becomes 0x34.
        manager().setNoFilterArray({0x4F, 0x1F, 0x1234});
        std::array<uint8_t, 16> bytes {};
        // The sim returns how many bytes it holds, 3 here.
        QCOMPARE(_sim.noFilterArray(bytes.data(), int32_t(bytes.size())), 3);
        QCOMPARE((std::array {bytes[0], bytes[1], bytes[2]}),
                 (std::array<uint8_t, 3> {0x4F, 0x1F, 0x34}));
    }

    void withoutTheLibraryNoDeviceIsFound_data()
    {
        QTest::addColumn<QString>("library");
        QTest::newRow("missing file") << u"missing"_s;
        QTest::newRow("library without the entries") << u"foreign"_s;
    }

    void withoutTheLibraryNoDeviceIsFound()
    {
        QFETCH(QString, library);
        QTemporaryDir dir;
        // The file is never created in the fresh temporary directory, so loading finds nothing at
        // this path.
        QString path = dir.filePath(u"7342USB.so"_s);
        if (library == u"foreign"_s) {
            // Qt's core library loads, but lacks the device entries.
            path = QLibraryInfo::path(QLibraryInfo::LibrariesPath) + u"/libQt6Core.so.6"_s;
            if (!QFile::exists(path))
                QSKIP("no foreign library at hand on this platform");
        }
        ZkDeviceManager::resetForTests();
        // Both singletons are reset before the path is set, so the next load uses the new path.
        DeviceManager::resetForTests();
        DeviceManager::setLibraryPath(path);
        _sim.plug("Cinder Deck");

        QVERIFY(waitTicks(3));
        QCOMPARE(manager().getCurrentDevice(), nullptr);
        DeviceManager &dm = DeviceManager::instance();
        if (library == u"missing"_s) {
            QVERIFY(!dm.isLoaded());
            // The load error names the path that failed.
            QVERIFY(dm.loadError().contains(path));
        }
        // Every call answers safely; no file is vouched for.
        QVERIFY(dm.deviceCheckCrcFirmware(u"x.bin"_s) != 0);
        QVERIFY(dm.deviceCheckFirmware(nullptr, u"x.bin"_s) != 0);
        QCOMPARE(dm.getNormalWav(u"x.wav"_s), QString());
        QVERIFY(!dm.checkDeviceConnecting(nullptr));
        QCOMPARE(dm.sendMidiMessage(nullptr, 0x30, nullptr, 0, 0x12), 0);
        QVERIFY(_events->flush());
        // Without a usable library, no connection state is ever posted.
        QVERIFY(_events->states.isEmpty());
    }

    void firmwareVersionTexts_data()
    {
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("versionNum");
        // Builds a file of 28 filler bytes, then the 4 version bytes at offsets 28 to 31, then
        // extra zero bytes.
        const auto file = [](std::array<char, 4> tail, int extra) {
            QByteArray bytes(28, '\x55');
            bytes.append(tail.data(), 4);
            bytes.append(extra, '\x00');
            return bytes;
        };
        // 'V' with bytes 1, 2, 3 gives "V1.2.3" and the joined digits "V123".
        QTest::newRow("V1.2.3") << file({'V', 1, 2, 3}, 100) << u"V1.2.3"_s << u"V123"_s;
        // A zero first byte adds no letter, giving "1.0.12" and "1012".
        QTest::newRow("no letter") << file({0, 1, 0, 12}, 0) << u"1.0.12"_s << u"1012"_s;
        // Bytes 200 and 255 are read as unsigned, giving "B200.255.7".
        QTest::newRow("high bytes")
            << file({'B', char(200), char(255), 7}, 4) << u"B200.255.7"_s << u"B2002557"_s;
        // 31 bytes fall one short of the 4-byte field at offset 28, so both texts are empty.
        QTest::newRow("31 bytes") << QByteArray(31, 'V') << QString() << QString();
        QTest::newRow("empty") << QByteArray() << QString() << QString();
    }

    void firmwareVersionTexts()
    {
        QFETCH(QByteArray, head);
        QFETCH(QString, version);
        QFETCH(QString, versionNum);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"firmware.bin"_s);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(head);
        file.close();
        QCOMPARE(DeviceManager::getVersionString(path), version);
        QCOMPARE(DeviceManager::getVersionNumString(path), versionNum);
        // A file that does not exist also gives an empty text.
        QCOMPARE(DeviceManager::getVersionString(dir.filePath(u"none.bin"_s)), QString());
    }
};

BREVANE_TEST_GUILESS_MAIN(TestDeviceLink)

} // namespace tst_device_link

#include "tst_device_link.moc"
