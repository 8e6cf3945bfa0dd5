// The adaptive device pump through the library stand-in, on a real event loop:
// fast while anything is in flight, slow when the device is quiet, and nothing
// lost when the device speaks during a slow tick.
#include "test_main.h"

#include "controller/global_event_bus.h"
#include "runtime/durations.h"
#include "runtime/poll_wait.h"
#include "usb_tools/ZkDeviceManager.h"
#include "usb_tools/device_events.h"
#include "usb_tools/device_manager.h"
#include "usb_tools/message_port.h"
#include "zk_usb_api.h"

#include "bus_wait.h"
#include "sim_test_fixture.h"

#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <vector>

namespace tst_device_pump {

using namespace Qt::StringLiterals;
using BusWait::flushBus;
using BusWait::waitUntil;
using Durations::ms;

namespace {

constexpr const char *cinderDeck = "Cinder Deck";

// Messages the device link can get from a device without a request of ours,
// posted to the device's port as the library would.
enum class Spoken { notice, sendReport, stateReport, progressReport };

bool postToPort(qint64 port, const QList<qint64> &message)
{
    std::vector<int64_t> values(message.begin(), message.end());
    return ZkMessagePort::hostApi()->postIntList(port, values.data(), int32_t(values.size()));
}

qint64 entry(auto function)
{
    return qint64(reinterpret_cast<quintptr>(function));
}

// Runs the loop for at least `ticks` ticks of a timer (a timer never fires early,
// so this outlasts ticks x its interval without reading a clock).
bool outlast(QTimer *timer, int ticks)
{
    if (!timer)
        return false;
    QSignalSpy spy(timer, &QTimer::timeout);
    return waitUntil([&] { return spy.count() >= ticks; }, 10000);
}

} // namespace

class TestDevicePump : public QObject
{
    Q_OBJECT

private:
    SimTestFixture _fixture;
    SimControl &_sim = _fixture.sim;
    QObject _context;
    QList<ZkMessageNoticeEvent> _notices;
    std::vector<GlobalEventBus::Subscription> _subscriptions;

    ZkDeviceManager &manager() { return ZkDeviceManager::instance(); }

    ZkDevice *connectDevice()
    {
        if (_sim.plug(cinderDeck) != 0)
            return nullptr;
        if (!waitUntil([this] { return manager().getCurrentDevice() != nullptr; }))
            return nullptr;
        return manager().getCurrentDevice();
    }

    // A connected device after its first request has been answered and the
    // settle time has run out.
    ZkDevice *quietDevice()
    {
        ZkDevice *device = connectDevice();
        if (!device)
            return nullptr;
        device->requestMessage(0x30);
        if (!waitUntil([&] { return device->pumpTimer && !device->isPumpFast(); }))
            return nullptr;
        return device;
    }

    static bool runsSlow(const ZkDevice *device)
    {
        return device->pumpTimer && !device->isPumpFast()
            && device->pumpTimer->intervalAsDuration() == Durations::current().quietDevicePump;
    }

    static bool runsFast(const ZkDevice *device)
    {
        const QTimer *pump =
            device->firmwarePumpTimer ? device->firmwarePumpTimer : device->pumpTimer;
        return pump && device->isPumpFast()
            && pump->intervalAsDuration() == Durations::current().devicePump;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(_fixture.load(), qPrintable(_fixture.error()));
        _subscriptions.push_back(GlobalEventBus::instance().on<ZkMessageNoticeEvent>(
            &_context, [this](const ZkMessageNoticeEvent &e) { _notices << e; }));
    }

    void init()
    {
        _fixture.init();
        auto &d = Durations::current();
        d.quietDevicePump = ms(20);
        d.queuedRequestLimit = ms(60000);
        d.waitTick = ms(5);
        _sim.resetStorage(cinderDeck);
        QVERIFY(flushBus());
        _notices.clear();
    }

    void cleanup() { QVERIFY(_fixture.cleanup()); }

    void aRequestSpeedsThePumpUpAtOnce()
    {
        ZkDevice *device = quietDevice();
        QVERIFY(device);
        QVERIFY(runsSlow(device));

        device->requestMessage(0x30);
        QVERIFY(runsFast(device)); // before the library has answered anything
        QVERIFY(waitUntil([&] { return device->messageQueue.isEmpty(); }));
        // The settle time over, it slows down again.
        QVERIFY(waitUntil([&] { return runsSlow(device); }));
    }

    void theSettleTimeDecidesWhenItSlowsDown_data()
    {
        QTest::addColumn<int>("settleMs");
        QTest::addColumn<bool>("slowsDown");
        QTest::newRow("short settle") << 10 << true;
        QTest::newRow("settle longer than the test") << 600000 << false;
    }

    void theSettleTimeDecidesWhenItSlowsDown()
    {
        QFETCH(int, settleMs);
        QFETCH(bool, slowsDown);
        Durations::current().pumpSettle = ms(settleMs);
        ZkDevice *device = connectDevice();
        QVERIFY(device);
        device->requestMessage(0x30);
        QVERIFY(waitUntil([&] {
            return device->messageQueue.isEmpty()
                && std::any_of(_notices.begin(), _notices.end(),
                               [](const ZkMessageNoticeEvent &e) { return e.command == 0x30; });
        }));
        QVERIFY(outlast(device->pumpTimer, 50)); // well past the short settle time
        if (slowsDown)
            QVERIFY(waitUntil([&] { return runsSlow(device); }));
        else
            QVERIFY(runsFast(device));
    }

    void aDeviceMessageSpeedsThePumpUp_data()
    {
        QTest::addColumn<Spoken>("spoken");
        QTest::newRow("notice") << Spoken::notice;
        QTest::newRow("send report") << Spoken::sendReport;
        QTest::newRow("state report") << Spoken::stateReport;
        QTest::newRow("progress report") << Spoken::progressReport;
    }

    void aDeviceMessageSpeedsThePumpUp()
    {
        QFETCH(Spoken, spoken);
        ZkDevice *device = quietDevice();
        QVERIFY(device);
        QVERIFY(runsSlow(device));
        Durations::current().pumpSettle = ms(600000); // stays fast once sped up

        const qint64 port = device->messagePort->id();
        const DeviceManager::EntryPoints entries = DeviceManager::entryPoints();
        switch (spoken) {
        case Spoken::notice:
            _sim.renamePresetOnDevice(cinderDeck, 4, "Edited");
            break;
        case Spoken::sendReport:
            QVERIFY(postToPort(port, {3, entry(entries.send), 0, 0x7e, 99999, 0}));
            break;
        case Spoken::stateReport:
            QVERIFY(postToPort(port, {0, entry(entries.state), 0, 4}));
            break;
        case Spoken::progressReport:
            QVERIFY(postToPort(port, {2, entry(entries.process), 0, 1, 5, 10, 2}));
            break;
        }
        QVERIFY(waitUntil([&] { return device->isPumpFast(); }));
        QVERIFY(runsFast(device));
        if (spoken == Spoken::notice)
            QVERIFY(waitUntil([&] { return !_notices.isEmpty(); }));
    }

    void aHoldKeepsThePumpFast()
    {
        ZkDevice *device = quietDevice();
        QVERIFY(device);
        {
            ZkDevice::FastPumpHold hold;
            QVERIFY(runsFast(device));
            QVERIFY(outlast(device->pumpTimer, 50)); // the settle time is long gone
            QVERIFY(runsFast(device));

            ZkDevice::FastPumpHold moved = std::move(hold);
            hold.release(); // moved from: holds nothing
            QVERIFY(runsFast(device));
            moved.release();
            QVERIFY(runsSlow(device)); // nothing else in flight: slow at once
            moved.release(); // twice: harmless
            QVERIFY(runsSlow(device));
        }
        QVERIFY(runsSlow(device));
    }

    void aHoldCoversADeviceOpenedLater()
    {
        ZkDevice::FastPumpHold hold; // before any device, even before the manager
        ZkDevice *device = connectDevice();
        QVERIFY(device);
        device->requestMessage(0x30);
        QVERIFY(waitUntil([&] { return device->messageQueue.isEmpty(); }));
        QVERIFY(outlast(device->pumpTimer, 50));
        QVERIFY(runsFast(device));
        hold.release();
        QVERIFY(waitUntil([&] { return runsSlow(device); }));
    }

    void aWaitForAcknowledgementsHoldsThePump()
    {
        ZkDevice *device = quietDevice();
        QVERIFY(device);
        QList<bool> fastAtTick;
        QCoro::Task<bool> wait = pollUntil(
            nullptr, [&] { return fastAtTick.size() >= 20; }, 100,
            [&](int) { fastAtTick << runsFast(device); });
        QVERIFY(QCoro::waitFor(std::move(wait)));
        // 20 ticks of 5 ms: far past the 20 ms settle time, fast throughout.
        QCOMPARE(fastAtTick, QList<bool>(20, true));
        QVERIFY(runsSlow(device));
    }

    void aRequestWithoutItsSendReportHoldsThePumpForALimitedTime_data()
    {
        QTest::addColumn<int>("limitMs");
        QTest::addColumn<bool>("slowsDown");
        QTest::newRow("limit reached") << 30 << true;
        QTest::newRow("within the limit") << 600000 << false;
    }

    void aRequestWithoutItsSendReportHoldsThePumpForALimitedTime()
    {
        QFETCH(int, limitMs);
        QFETCH(bool, slowsDown);
        ZkDevice *device = quietDevice();
        QVERIFY(device);
        Durations::current().queuedRequestLimit = ms(limitMs);
        _sim.dropSendReport(0x30, -1);
        _sim.dropAnswer(0x30, -1);
        device->requestMessage(0x30);
        QVERIFY(runsFast(device));
        QVERIFY(outlast(device->pumpTimer, 60)); // past the settle time and the short limit
        QCOMPARE(device->messageQueue.size(), 1); // never reported
        if (slowsDown)
            QVERIFY(waitUntil([&] { return runsSlow(device); }));
        else
            QVERIFY(runsFast(device));
    }

    void theFirmwarePumpRunsFastUntilTheTransferEnds()
    {
        ZkDevice *device = quietDevice();
        QVERIFY(device);
        device->startJuceCallbackTimer(2, false);
        QVERIFY(runsFast(device));
        QVERIFY(outlast(device->firmwarePumpTimer, 50));
        QVERIFY(runsFast(device));

        device->startJuceCallbackTimer(2, true);
        QCOMPARE(device->firmwarePumpTimer, nullptr);
        QVERIFY(runsFast(device)); // the device may still report the end
        QVERIFY(waitUntil([&] { return runsSlow(device); }));
    }

    void noticesDuringTheSlowPumpAreAllDelivered()
    {
        // The device's messages now reach the program only when its pump runs.
        _sim.setPumpedDelivery(1);
        Durations::current().quietDevicePump = ms(100);
        ZkDevice *device = quietDevice();
        QVERIFY(device);
        Durations::current().pumpSettle = ms(600000); // once sped up, no slow tick is counted
        QVERIFY(flushBus());
        _notices.clear();

        // The device speaks right after a slow tick; then the slow ticks are counted
        // until its words have arrived.
        const QList<QByteArray> names {"One", "Two", "Three", "Four", "Five"};
        bool spoken = false;
        int slowTicks = 0;
        QObject ticks;
        connect(device->pumpTimer, &QTimer::timeout, &ticks, [&] {
            if (!spoken) {
                for (int i = 0; i < names.size(); ++i)
                    _sim.renamePresetOnDevice(cinderDeck, i, names[i].constData());
                spoken = true;
            } else if (!device->isPumpFast()) {
                ++slowTicks;
            }
        });

        QVERIFY(waitUntil([&] { return _notices.size() >= names.size(); }));
        QVERIFY(flushBus());
        QCOMPARE(_notices.size(), names.size()); // each once
        for (int i = 0; i < names.size(); ++i) {
            const ZkMessageNoticeEvent &notice = _notices[i];
            QCOMPARE(notice.command, 0x4a);
            QCOMPARE(notice.data.value(0), i); // in the order the device sent them
            QByteArray name;
            for (int b = 4; b < notice.data.size() && notice.data[b] != 0; ++b)
                name.append(char(notice.data[b]));
            QCOMPARE(name, names[i]);
        }
        // Picked up by the first slow tick after they were sent; fast from then on.
        QCOMPARE(slowTicks, 1);
        QVERIFY(device->isPumpFast());
    }

    void theGlobalPumpLeavesLoadingTheLibraryToTheScan()
    {
        // In the window the library loads after the first frame; the global pump,
        // which starts with the device link, must not load it before.
        ZkDeviceManager::resetForTests();
        DeviceManager::resetForTests();
        Durations::current().scanTick = ms(60000); // the test starts the one scan
        QCOMPARE(_sim.plug(cinderDeck), 0);
        _sim.setDeferInputScan(1); // the input port answers at the next pump

        QSignalSpy ticks(manager().globalPumpTimer, &QTimer::timeout);
        QVERIFY(ticks.wait());
        QVERIFY(ticks.wait());
        QVERIFY(!DeviceManager::existing());

        manager().startScanDevices();
        QVERIFY(DeviceManager::existing());
        // Only the global pump delivers the input port's answer: the device
        // connects once it pumps the loaded library.
        QVERIFY(waitUntil([this] { return manager().getCurrentDevice() != nullptr; }));
    }
};

BREVANE_TEST_GUILESS_MAIN(TestDevicePump)

} // namespace tst_device_pump

#include "tst_device_pump.moc"
