// The firmware update through the stand-in on a real event loop: the checks of a
// file, "Update Now" across the restart into the updater, the gates and the
// updater's answers, the transfer and the device's return with the new version.
#include "source_tree.h"
#include "test_main.h"

#include "controller/connect_controller.h"
#include "controller/firmware_update_controller.h"
#include "data_fixture.h"
#include "scripted_ui_host.h"
#include "sim_test_fixture.h"
#include "usb_tools/device_commands.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

namespace tst_firmware {

using namespace Qt::StringLiterals;
using namespace DataFixture;

namespace {

constexpr const char *cinderDeck = "Cinder Deck";
constexpr const char *tonekiln = "TONEKILN";

const QString lowerVersion =
    u"This firmware version is lower than the current version and cannot be updated."_s;
const QString notCompatible = u"The firmware file is not compatible with your device. "_s;
const QString damaged = u"The firmware file is damaged. "_s;

QString example(const QString &name)
{
    return SourceTree::path(QStringLiteral("examples/firmware/")) + name;
}

} // namespace

class TestFirmware : public QObject
{
    Q_OBJECT

private:
    SimTestFixture _fixture;
    SimControl &_sim = _fixture.sim;
    std::unique_ptr<Rig> _rig;
    std::unique_ptr<ScriptedUiHost> _ui;
    FirmwareUpdateController *_firmware = nullptr; // the rig's firmware update
    QTemporaryDir _dir;
    QStringList _refusals; // the warnings the connection step handed on

    // What the controller reported, in order.
    QStringList _events;
    QList<ConnectionStatus> _states;
    QObject _context;
    GlobalEventBus::Subscription _stateEvents;

    bool connectModel(const char *port)
    {
        _sim.resetStorage(port);
        if (!_rig->connect(_sim, port))
            return false;
        _states.clear();
        return true;
    }

    // The running firmware as the simulated device keeps it.
    QString installed(const char *port) const
    {
        int major = -1, minor = -1, patch = -1;
        _sim.firmwareVersion(port, &major, &minor, &patch);
        return u"V%1.%2.%3"_s.arg(major).arg(minor).arg(patch);
    }

    // A sample file copied so that a test can change it; fails when it is missing.
    QString copyOf(const QString &name, const std::function<void(QByteArray &)> &change = {})
    {
        QFile in(example(name));
        if (!in.open(QIODevice::ReadOnly))
            return {};
        QByteArray bytes = in.readAll();
        if (change)
            change(bytes);
        const QString path = _dir.filePath(name);
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return {};
        out.write(bytes);
        return path;
    }

    bool waitForEvent(const QString &event, int timeoutMs = 5000)
    {
        return waitUntil([&] { return _events.contains(event); }, timeoutMs);
    }

    // "Update Now" with a file that passes the checks.
    bool updateNow(const QString &path)
    {
        const FirmwareFileCheck check = FirmwareUpdateController::checkTypedPath(path);
        if (!check.ok) {
            qWarning() << "refused:" << check.message;
            return false;
        }
        return FirmwareUpdateController::updateNow(path);
    }

    bool backConnectedWith(const QString &version)
    {
        return waitUntil([&] {
            return _states.contains(ConnectionStatus::connected)
                && _rig->data->globalModel().firmWareVersion == version;
        });
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(_fixture.load(), qPrintable(_fixture.error()));
        QVERIFY(_dir.isValid());
        QVERIFY2(QFile::exists(example(u"ktr7-V1.3.0-newer.bin"_s)), "sample files missing");
        _stateEvents = GlobalEventBus::instance().on<ZkDeviceStateChangeEvent>(
            &_context, [this](const ZkDeviceStateChangeEvent &e) { _states << e.status; });
    }

    void init()
    {
        _fixture.init();
        Durations::current().firmwareGate = Durations::ms(80);
        _sim.setFirmwareTimings(60, 120);
        _rig = std::make_unique<Rig>();
        _ui = std::make_unique<ScriptedUiHost>();
        _firmware = _rig->connector->firmwareUpdate();
        _events.clear();
        _refusals.clear();
        connect(_firmware, &FirmwareUpdateController::gateFired, &_context,
                [this](bool on) { _events << (on ? u"gate open"_s : u"gate closed"_s); });
        connect(_firmware, &FirmwareUpdateController::transferStarted, &_context,
                [this] { _events << u"transfer"_s; });
        connect(_firmware, &FirmwareUpdateController::firmwareRefused, &_context,
                [this](const QString &message) {
                    _events << u"refused"_s;
                    _refusals << message;
                });
        connect(_firmware, &FirmwareUpdateController::transferEnded, &_context,
                [this](int state) { _events << u"ended %1"_s.arg(state); });
        QVERIFY(flushBus());
    }

    void cleanup()
    {
        _ui.reset();
        _rig.reset();
        _sim.resetStorage(nullptr);
        QVERIFY(_fixture.cleanup());
    }

    void aNewerFileGoesThroughBothStages()
    {
        QVERIFY(connectModel(cinderDeck));
        QCOMPARE(_rig->data->globalModel().firmWareVersion, u"V1.2.0"_s);
        QVERIFY(updateNow(example(u"ktr7-V1.3.0-newer.bin"_s)));
        QVERIFY(flushBus()); // the path travels on the bus
        QCOMPARE(_firmware->firmwarePath(), example(u"ktr7-V1.3.0-newer.bin"_s));

        // Restart into the updater, the offer, the gate, the transfer, the return.
        QVERIFY(waitForEvent(u"transfer"_s));
        QCOMPARE(_sim.requestCount(DeviceCommand::firmwareVersion), 1);
        QCOMPARE(_sim.lastPayload(DeviceCommand::firmwareVersion),
                 (QList<int> {'V', '1', '3', '0', 0}));
        QVERIFY(!_firmware->firmwarePath());
        QVERIFY(waitForEvent(u"ended 0"_s));
        QVERIFY(_firmware->total() > 0);
        QVERIFY(backConnectedWith(u"V1.3.0"_s));
        QCOMPARE(installed(cinderDeck), u"V1.3.0"_s);
        QCOMPARE(_sim.firmwareTransferCount(cinderDeck), 1);
        QCOMPARE(_events, (QStringList {u"gate open"_s, u"transfer"_s, u"ended 0"_s}));
        QVERIFY(_ui->toasts.isEmpty());
        // Gone once for the restart and once after the transfer.
        QCOMPARE(_states.count(ConnectionStatus::notConnected), 2);
    }

    // A version the device would refuse is refused before it is restarted into
    // its updater, saying which version it runs.
    void anOlderOrSameFileIsRefusedBeforeTheRestart_data()
    {
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("message");
        QTest::newRow("Cinder Deck, older") << u"Cinder Deck"_s << u"ktr7-V1.1.9-older.bin"_s
                                            << u"V1.1.9 is older than the V1.2.0 the device runs"_s;
        QTest::newRow("Cinder Deck, same")
            << u"Cinder Deck"_s << u"ktr7-V1.2.0-same.bin"_s << u"the device already runs V1.2.0"_s;
        QTest::newRow("Reef Otter, older") << u"Reef Otter"_s << u"kro9-V1.0.1-older.bin"_s
                                           << u"V1.0.1 is older than the V1.0.2 the device runs"_s;
        QTest::newRow("TONEKILN, older") << u"TONEKILN"_s << u"kcb4-V1.1.3-older.bin"_s
                                         << u"V1.1.3 is older than the V1.1.4 the device runs"_s;
    }

    void anOlderOrSameFileIsRefusedBeforeTheRestart()
    {
        QFETCH(QString, port);
        QFETCH(QString, file);
        QFETCH(QString, message);
        const QByteArray name = port.toUtf8();
        const QString before = installed(name.constData());
        QVERIFY(connectModel(name.constData()));
        QVERIFY(flushBus());
        const FirmwareFileCheck check = FirmwareUpdateController::checkTypedPath(example(file));
        QVERIFY(!check.ok);
        QCOMPARE(check.message, message);
        QVERIFY(flushBus());
        QCOMPARE(_sim.requestCount(DeviceCommand::enterUpdater), 0);
        QVERIFY(!_states.contains(ConnectionStatus::notConnected)); // never restarted
        QCOMPARE(installed(name.constData()), before);
    }

    // A device found in its updater is offered the file as it is; its refusal
    // says how to leave the updater.
    void anUpdaterRefusalSaysHowToLeaveIt_data()
    {
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("message");
        const QString leave = u" The device stays in its updater: switch it off and on again to "
                              u"start the firmware it has, or update it with a newer file."_s;
        QTest::newRow("Cinder Deck, older")
            << u"Cinder Deck"_s << u"ktr7-V1.1.9-older.bin"_s << lowerVersion + leave;
        QTest::newRow("Cinder Deck, same")
            << u"Cinder Deck"_s << u"ktr7-V1.2.0-same.bin"_s << lowerVersion + leave;
        QTest::newRow("TONEKILN, older")
            << u"TONEKILN"_s << u"kcb4-V1.1.3-older.bin"_s << notCompatible.trimmed() + leave;
    }

    void anUpdaterRefusalSaysHowToLeaveIt()
    {
        QFETCH(QString, port);
        QFETCH(QString, file);
        QFETCH(QString, message);
        const QByteArray name = port.toUtf8();
        _sim.setUpdaterMode(name.constData(), 1);
        QSignalSpy updater(_rig->connector.get(), &ConnectController::updaterFound);
        _sim.resetStorage(name.constData());
        _sim.plug(name.constData());
        QVERIFY(waitUntil([&] { return updater.size() == 1; }));
        const QString before = installed(name.constData());
        QVERIFY(_firmware->updateFirmwareWithFile(example(file)));
        QVERIFY(waitForEvent(u"refused"_s));
        QCOMPARE(_refusals, QStringList {message});
        QVERIFY(waitForEvent(u"gate closed"_s));
        QVERIFY(!_events.contains(u"transfer"_s));
        QCOMPARE(_sim.firmwareTransferCount(name.constData()), 0);
        QCOMPARE(installed(name.constData()), before);
    }

    // The updater takes the offer, then objects to it: the gate stops the
    // transfer and reports the objection once, asking to close the dialog.
    void anObjectionStopsTheTransferAndIsReported()
    {
        _sim.setFirmwareObjection(cinderDeck, 1);
        QVERIFY(connectModel(cinderDeck));
        QSignalSpy dismissed(_firmware, &FirmwareUpdateController::dismissLoadingRequested);
        QVERIFY(updateNow(example(u"ktr7-V1.3.0-newer.bin"_s)));
        QVERIFY(waitForEvent(u"gate closed"_s));
        QVERIFY(flushBus());
        QCOMPARE(_events, (QStringList {u"gate closed"_s, u"refused"_s}));
        QCOMPARE(_refusals,
                 QStringList {
                     u"The device objected to this firmware version; nothing was transferred. "
                     u"The device stays in its updater: switch it off and on again to start the "
                     u"firmware it has, or update it with a newer file."_s});
        QCOMPARE(dismissed.size(), 1);
        QVERIFY(_ui->toasts.isEmpty()); // the screen shows it
        QVERIFY(!_firmware->isContinue());
        // Done with: the next answer from the updater does not offer it again.
        QVERIFY(!_firmware->firmwarePath());
        QCOMPARE(_sim.firmwareTransferCount(cinderDeck), 0);
        QCOMPARE(installed(cinderDeck), u"V1.2.0"_s);
    }

    void aSilentUpdaterGetsTheTransferAfterTheGate()
    {
        _sim.dropSendReport(DeviceCommand::firmwareVersion, -1);
        QVERIFY(connectModel(cinderDeck));
        QVERIFY(updateNow(example(u"ktr7-V1.3.0-newer.bin"_s)));
        QVERIFY(waitForEvent(u"transfer"_s));
        QCOMPARE(_events.first(), u"gate open"_s);
        QVERIFY(backConnectedWith(u"V1.3.0"_s));
    }

    // The restart, the mode answer and an objection arrive while the device would
    // otherwise have settled to its quiet pump: the gate is kept on the fast one.
    void theDeviceIsPumpedFastUntilTheGateDecides()
    {
        Durations::current().firmwareGate = Durations::ms(200); // well past pumpSettle
        QVERIFY(connectModel(cinderDeck));
        bool fastAtTheGate = false;
        connect(_firmware, &FirmwareUpdateController::gateFired, &_context, [&fastAtTheGate] {
            const ZkDevice *device = ZkDeviceManager::instance().getCurrentDevice();
            fastAtTheGate = device && device->isPumpFast();
        });
        QVERIFY(updateNow(example(u"ktr7-V1.3.0-newer.bin"_s)));
        QVERIFY(waitForEvent(u"gate open"_s));
        QVERIFY(fastAtTheGate);
        QVERIFY(backConnectedWith(u"V1.3.0"_s));
    }

    // An earlier refusal left isContinue false; the next offer gets no report at all.
    void aRefusedOfferDoesNotStallTheNextUpdate()
    {
        QVERIFY(connectModel(cinderDeck));
        _sim.setFirmwareObjection(cinderDeck, 1);
        QVERIFY(updateNow(example(u"ktr7-V1.3.0-newer.bin"_s)));
        QVERIFY(waitForEvent(u"gate closed"_s));
        QVERIFY(!_firmware->isContinue());
        _sim.setFirmwareObjection(cinderDeck, 0);
        // The refused device still runs its updater: back to its normal firmware.
        _sim.unplug(cinderDeck);
        _sim.setUpdaterMode(cinderDeck, 0);
        QVERIFY(waitUntil([&] { return _states.contains(ConnectionStatus::notConnected); }));
        _states.clear();
        _sim.plug(cinderDeck);
        QVERIFY(waitUntil([&] { return _states.contains(ConnectionStatus::connected); }));

        _events.clear();
        _sim.dropSendReport(DeviceCommand::firmwareVersion, -1);
        QVERIFY(updateNow(example(u"ktr7-V1.3.0-newer.bin"_s)));
        QVERIFY(waitForEvent(u"transfer"_s));
        QVERIFY(backConnectedWith(u"V1.3.0"_s));
        QCOMPARE(_refusals.size(), 1); // the first refusal only
    }

    void theChecksRefuseAFile_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("typedMessage");
        QTest::addColumn<QString>("pickedMessage");
        const QString checkPath =
            u"Please check the file path you want to update and try again. "_s;
        const QString checkFile = u"Please check the file you want to update and try again. "_s;
        QTest::newRow("another model's")
            << copyOf(u"kcb4-V1.2.0-newer.bin"_s) << notCompatible << notCompatible;
        QTest::newRow("damaged") << copyOf(u"ktr7-V1.3.0-damaged.bin"_s) << damaged << damaged;
        QTest::newRow("cut short")
            << copyOf(u"ktr7-V1.3.0-newer.bin"_s, [](QByteArray &b) { b.chop(10); }) << damaged
            << damaged;
        QTest::newRow("without its mark")
            << copyOf(u"ktr7-V1.3.0-newer.bin"_s, [](QByteArray &b) { b[16] = 'X'; }) << damaged
            << damaged;
        QTest::newRow("another model's, damaged")
            << copyOf(u"kcb4-V1.2.0-damaged.bin"_s) << damaged << damaged;
        QTest::newRow("missing") << _dir.filePath(u"none.bin"_s) << checkPath << notCompatible;
        QTest::newRow("empty path") << QString() << checkPath << checkFile;
        // The extension matters to the file button only, and in lower case.
        const QString capitals = _dir.filePath(u"KTR7.BIN"_s);
        QFile::copy(example(u"ktr7-V1.3.0-newer.bin"_s), capitals);
        QTest::newRow("BIN") << capitals << QString() << checkFile;
        const QString noExtension = _dir.filePath(u"ktr7-firmware"_s);
        QFile::copy(example(u"ktr7-V1.3.0-newer.bin"_s), noExtension);
        QTest::newRow("no extension") << noExtension << QString() << checkFile;
        QTest::newRow("good") << example(u"ktr7-V1.3.0-newer.bin"_s) << QString() << QString();
    }

    void theChecksRefuseAFile()
    {
        QFETCH(QString, file);
        QFETCH(QString, typedMessage);
        QFETCH(QString, pickedMessage);
        QVERIFY(connectModel(cinderDeck));
        const FirmwareFileCheck typed = FirmwareUpdateController::checkTypedPath(file);
        QCOMPARE(typed.ok, typedMessage.isEmpty());
        QCOMPARE(typed.message, typedMessage);
        const FirmwareFileCheck picked = FirmwareUpdateController::checkPickedFile(file);
        QCOMPARE(picked.ok, pickedMessage.isEmpty());
        QCOMPARE(picked.message, pickedMessage);
        // Nothing was sent to the device.
        QCOMPARE(_sim.requestCount(DeviceCommand::enterUpdater), 0);
    }

    void unpluggingDuringTheTransferKeepsTheVersion()
    {
        _sim.setFirmwareTimings(60, 3000);
        QVERIFY(connectModel(cinderDeck));
        QVERIFY(updateNow(example(u"ktr7-V1.3.0-newer.bin"_s)));
        QVERIFY(waitUntil([&] { return _firmware->progress() > 0; }));
        _states.clear();
        _sim.unplug(cinderDeck);
        QVERIFY(waitUntil([&] { return _states.contains(ConnectionStatus::notConnected); }));
        QCOMPARE(_firmware->progress(), 0.0);
        QCOMPARE(installed(cinderDeck), u"V1.2.0"_s);
        // Plugged in again it still runs its updater; the path is gone with the transfer.
        QSignalSpy updater(_rig->connector.get(), &ConnectController::updaterFound);
        _sim.plug(cinderDeck);
        QVERIFY(waitUntil([&] { return updater.size() == 1; }));
        QVERIFY(!_firmware->firmwarePath());
        QCOMPARE(_sim.firmwareTransferCount(cinderDeck), 1);
    }

    void theManualGateOnTheUpdateScreen()
    {
        _sim.setUpdaterMode(tonekiln, 1);
        QSignalSpy updater(_rig->connector.get(), &ConnectController::updaterFound);
        _sim.resetStorage(tonekiln);
        _sim.plug(tonekiln);
        QVERIFY(waitUntil([&] { return updater.size() == 1; }));
        // Nothing to offer: the controller only closes the loading dialog.
        QVERIFY(_events.isEmpty());

        // Cancelled file dialog: nothing else happens.
        QSignalSpy dismissed(_firmware, &FirmwareUpdateController::dismissLoadingRequested);
        QVERIFY(QCoro::waitFor(_firmware->updateFirmware()));
        QCOMPARE(dismissed.size(), 1);
        QCOMPARE(_sim.requestCount(DeviceCommand::firmwareVersion), 0);

        // A refused pick.
        _ui->fileAnswers.enqueue({copyOf(u"kcb4-V1.2.0-damaged.bin"_s)});
        QVERIFY(!QCoro::waitFor(_firmware->updateFirmware()));
        QCOMPARE(_ui->lastToast(), damaged);

        // An earlier objection is forgotten; the newer file goes through.
        _ui->fileAnswers.enqueue({example(u"kcb4-V1.2.0-newer.bin"_s)});
        QVERIFY(QCoro::waitFor(_firmware->updateFirmware()));
        QVERIFY(waitForEvent(u"transfer"_s));
        QVERIFY(backConnectedWith(u"V1.2.0"_s));
        QCOMPARE(installed(tonekiln), u"V1.2.0"_s);
    }
};

BREVANE_TEST_GUILESS_MAIN(TestFirmware)

} // namespace tst_firmware

#include "tst_firmware.moc"
