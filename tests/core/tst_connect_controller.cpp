// The connection step in core, which the connect page and brevane-cli both
// drive: the running-mode request after `connecting`, its answer, and the
// device's side of a firmware transfer.
#include "test_main.h"

#include "data_fixture.h"

#include "controller/connection_status_controller.h"
#include "usb_tools/device_commands.h"

#include <QSignalSpy>

namespace tst_connect_controller {

using namespace Qt::StringLiterals;
using namespace DataFixture;

// Each test gets a fresh Rig over the simulated devices: init builds it and then clears the
// statuses posted while it was built, and cleanup destroys it before the fixture is cleaned up.
class TestConnectController : public QObject
{
    Q_OBJECT

private:
    SimTestFixture _fixture;
    // A reference into _fixture, declared after it so that _fixture is built first.
    Sim &_sim = _fixture.sim;
    std::unique_ptr<Rig> _rig;
    // Every status posted on the global bus by a ZkDeviceStateChangeEvent, in order; filled
    // through the subscription in _states with _listener as its context.
    QList<ConnectionStatus> _posted;
    QObject _listener;
    GlobalEventBus::Subscription _states;

    ConnectController &step() { return *_rig->connector; }
    FirmwareUpdateController &firmware() { return *_rig->connector->firmwareUpdate(); }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(_fixture.load(), qPrintable(_fixture.error()));
        // Subscribed once for the whole run; init clears _posted, so each test sees only its own
        // statuses.
        _states = GlobalEventBus::instance().on<ZkDeviceStateChangeEvent>(
            &_listener, [this](const ZkDeviceStateChangeEvent &e) { _posted << e.status; });
    }

    void init()
    {
        _fixture.init();
        _rig = std::make_unique<Rig>();
        // The bus is flushed before the clear, so events queued while building the rig are not
        // counted.
        QVERIFY(flushBus());
        _posted.clear();
    }

    void cleanup()
    {
        _rig.reset();
        QVERIFY(_fixture.cleanup());
    }

    void runningModeDecidesTheStatus_data()
    {
        QTest::addColumn<bool>("updater");
        QTest::newRow("normal firmware") << false;
        QTest::newRow("updater") << true;
    }

    void runningModeDecidesTheStatus()
    {
        QFETCH(bool, updater);
        QSignalSpy normal(&step(), &ConnectController::normalFirmwareFound);
        QSignalSpy updaterFound(&step(), &ConnectController::updaterFound);
        // The mode is set before the plug, so the device's answer to its running-mode request
        // carries it.
        _sim.setUpdaterMode("Cinder Deck", updater ? 1 : 0);
        _sim.plug("Cinder Deck");
        const ConnectionStatus expected =
            updater ? ConnectionStatus::connectedFirmware : ConnectionStatus::connected;
        DATA_TRY_COMPARE(step().status(), expected);
        QVERIFY(flushBus());
        // Exactly one running-mode request is expected per connection, in either mode.
        QCOMPARE(_sim.requestCount(DeviceCommand::runningMode), 1);
        QCOMPARE(normal.count(), updater ? 0 : 1);
        QCOMPARE(updaterFound.count(), updater ? 1 : 0);
        // Only the normal firmware is announced as connected to the rest.
        QCOMPARE(_posted,
                 updater ? QList<ConnectionStatus> {ConnectionStatus::connecting}
                         : (QList<ConnectionStatus> {ConnectionStatus::connecting,
                                                     ConnectionStatus::connected}));
        if (!updater)
            DATA_TRY_VERIFY(!data().globalModel().firmWareVersion.isEmpty());
    }

    void aShortAnswerDecidesNothing()
    {
        // Answers of one value and of none leave the status at notConnected and post nothing.
        fireNotice(DeviceCommand::runningMode, {1});
        fireNotice(DeviceCommand::runningMode, {});
        QVERIFY(flushBus());
        QCOMPARE(step().status(), ConnectionStatus::notConnected);
        QVERIFY(_posted.isEmpty());
    }

    void refusedFirmwareWarnsPerModel_data()
    {
        QTest::addColumn<QString>("device");
        QTest::addColumn<QString>("message");
        // Each model's refusal, then how to leave the updater it happened in.
        const QString leave = u" The device stays in its updater: switch it off and on again to "
                              u"start the firmware it has, or update it with a newer file."_s;
        QTest::newRow("TONEKILN") << u"TONEKILN"_s
                                  << u"The firmware file is not compatible with your device."_s
                + leave;
        QTest::newRow("Cinder Deck")
            << u"Cinder Deck"_s
            << u"This firmware version is lower than the current version and cannot be updated."_s
                + leave;
    }

    void refusedFirmwareWarnsPerModel()
    {
        QFETCH(QString, device);
        QFETCH(QString, message);
        // The model name picks the simulated device, and so which refusal text is expected.
        _sim.plug(device.toUtf8().constData());
        DATA_TRY_COMPARE(step().status(), ConnectionStatus::connected);
        QSignalSpy refused(&firmware(), &FirmwareUpdateController::firmwareRefused);

        // The device accepts the offered version...
        GlobalEventBus::instance().fire(ZkMessageSendOverEvent {DeviceCommand::firmwareVersion, 3});
        QVERIFY(flushBus());
        QVERIFY(firmware().isContinue());
        QCOMPARE(refused.count(), 0);
        // ...objects to it with a notice...
        fireNotice(DeviceCommand::firmwareVersion, {});
        QVERIFY(flushBus());
        QVERIFY(!firmware().isContinue());
        // ...or refuses it.
        GlobalEventBus::instance().fire(ZkMessageSendOverEvent {DeviceCommand::firmwareVersion, 1});
        QVERIFY(flushBus());
        QVERIFY(!firmware().isContinue());
        // Only the refusal emits firmwareRefused, once, with the model's text; the notice before
        // it only stops the transfer.
        QCOMPARE(refused.count(), 1);
        QCOMPARE(refused.first().first().toString(), message);
    }

    void progressFollowsTheTransferReports()
    {
        QSignalSpy reports(&firmware(), &FirmwareUpdateController::transferReported);
        // Fires a process event with the given state, progress and total, then flushes the bus and
        // returns whether that succeeded.
        auto report = [](int state, int process, int total) {
            GlobalEventBus::instance().fire(ZkMessageProcessEvent {0, state, process, total});
            return flushBus();
        };
        QVERIFY(report(1, 12, 345));
        QCOMPARE(firmware().progress(), 12.0);
        QCOMPARE(firmware().total(), 345.0);
        QVERIFY(report(1, 99, 0)); // no total: nothing changes
        QCOMPARE(firmware().progress(), 12.0);
        QVERIFY(report(2, 0, 0)); // the transfer ended
        QCOMPARE(firmware().progress(), 0.0);
        // All three reports were emitted, including the one that changed nothing.
        QCOMPARE(reports.count(), 3);

        // A new connection starts from 0.
        QVERIFY(report(1, 40, 345));
        // The notConnected status alone resets the progress to 0.
        GlobalEventBus::instance().fire(ZkDeviceStateChangeEvent {ConnectionStatus::notConnected});
        QVERIFY(flushBus());
        QCOMPARE(firmware().progress(), 0.0);
    }

private:
    DeviceDataProvider &data() { return *_rig->data; }
};

BREVANE_TEST_GUILESS_MAIN(TestConnectController)

} // namespace tst_connect_controller

#include "tst_connect_controller.moc"
