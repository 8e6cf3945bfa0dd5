// What the stand-in does when things go wrong or come in an awkward order: the
// default device, deferred scans, unplugging and closing with requests in flight,
// stale handles, malformed requests, and the faults the tests can ask for.

#include "test_main.h"

#include "sim_library_fixture.h"

#include <QSet>
#include <QtTest>

#include <climits>

namespace tst_sim_robustness {

using namespace simtest;
using namespace Qt::StringLiterals;

namespace {

// Function-local static, so the list outlives each call and is shared by both scan callbacks
// below; the callbacks take no context pointer, so this is where they record. Tests clear it
// before use because nothing else does.
QStringList &scanLog()
{
    static QStringList log;
    return log;
}

// Records only the last index of each reported list, or -1 when the list is empty. For example,
// indexes {3, 7} with count 2 log "in 7". This lets a test see which callback ran, in what order,
// and whether it found anything.
void onScanIn(int32_t *indexes, int32_t count)
{
    scanLog().append(u"in %1"_s.arg(count > 0 ? indexes[count - 1] : -1));
}

void onScanOut(int32_t *indexes, int32_t count)
{
    scanLog().append(u"out %1"_s.arg(count > 0 ? indexes[count - 1] : -1));
}

} // namespace

// QtTest runs the private slots in declaration order, and init() skips the reset only for the
// first one, so the declaration order of the tests matters.
class TestSimRobustness : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanupTestCase();

    // Must stay the first test: initTestCase unsets the device list and init() leaves the library
    // untouched only for this one.
    void oneCinderDeckWithoutConfiguration();

    void environmentChoosesModels_data();
    void environmentChoosesModels();
    void scanWithoutMatchCallsBackWithNothing();
    void deferredInputScanComesAtNextTimerCallback();
    void extraPortIndexesComeLast();
    void unplugWithRequestsInFlight();
    void disconnectWithRequestsInFlight_data();
    void disconnectWithRequestsInFlight();
    void staleAndMadeUpHandlesAreHarmless_data();
    void staleAndMadeUpHandlesAreHarmless();
    void malformedRequestsChangeNothing_data();
    void malformedRequestsChangeNothing();
    void refusedRequestsPostNothing();
    void nullCallbacksAreNeverPosted();
    void laterFeaturesAnswerFailure();
    void droppedReportsAndAnswers();
    void faultyAnswers();
    void answerDelay();
    void messageHandlesAreDistinctAndPositive();

private:
    // A full request and answer on another model: anything a closed device might
    // still have sent would be in the queue by the time this comes back.
    void roundTripElsewhere(const QString &portName);
    // Concatenates every preset payload and every slot state and name of one model, so a single
    // comparison catches a change anywhere in that model's storage.
    QByteArray storageSnapshot(const QString &portName);

    // Loaded once and shared by every test; init() resets it between tests, except before the
    // first.
    NativeLib lib;
};

void TestSimRobustness::initTestCase()
{
    // Cleared before loading, so the first test sees the library with no device list configured.
    qunsetenv("BREVANE_SIM_DEVICES");
    // On failure, prints the loader's error followed by the names in lib.missing, separated by
    // spaces.
    QVERIFY2(lib.load(), qPrintable(lib.library.errorString() + lib.missing.join(u' ')));
}

// The library as it came up, with nothing configured.
void TestSimRobustness::oneCinderDeckWithoutConfiguration()
{
    // With nothing configured, only "Cinder Deck" must show up, and in both directions; every
    // other port name must scan empty.
    for (const auto &name : portNames()) {
        const auto in = lib.scan(true, name);
        const auto out = lib.scan(false, name);
        QCOMPARE(in.isEmpty(), name != u"Cinder Deck"_s);
        QCOMPARE(out.isEmpty(), name != u"Cinder Deck"_s);
    }
    const OpenDevice device = open(lib, u"Cinder Deck"_s);
    QVERIFY(device.handle);
    QVERIFY(send(lib, device, 0x30) > 0);
    // A 0x30 request gives two messages on the port, and the second one's bytes must be four zero
    // bytes.
    QCOMPARE(queue().take(device.port, 2).at(1).bytes, QByteArray::fromHex("00000000"));
    lib.disConnectDevice(device.handle);
}

void TestSimRobustness::init()
{
    // The first test looks at the library exactly as it came up.
    if (qstrcmp(QTest::currentTestFunction(), "oneCinderDeckWithoutConfiguration") == 0)
        return;
    // Set before simReset so the reset plugs these five models for every later test.
    qputenv("BREVANE_SIM_DEVICES", "Cinder Deck,Ember Scout,Veloran 4,TONEKILN,Reef Otter");
    lib.simReset();
    // The null port name goes to simResetStorage as given, and the queue is emptied so messages
    // left over from the previous test cannot be taken here.
    lib.simResetStorage(nullptr);
    queue().clear();
}

void TestSimRobustness::cleanupTestCase()
{
    lib.simReset();
}

// QVERIFY and QCOMPARE return only from this helper, so a caller keeps running after a failure
// here. The test is still marked failed.
void TestSimRobustness::roundTripElsewhere(const QString &portName)
{
    const OpenDevice other = open(lib, portName);
    QVERIFY(other.handle);
    const int handle = send(lib, other, 0x30);
    QVERIFY(handle > 0);
    QCOMPARE(queue().take(other.port, 2).size(), 2);
    lib.disConnectDevice(other.handle);
}

QByteArray TestSimRobustness::storageSnapshot(const QString &portName)
{
    QByteArray all;
    const QByteArray port = portName.toUtf8();
    // The preset count is asked again on every pass, from the same UTF-8 name that the slot
    // queries below use.
    for (int i = 0; i < lib.simPresetCount(port.constData()); ++i)
        all += lib.presetPayload(portName, i);
    for (const int kind : {3, 4}) {
        for (int slot = 0; slot < 5; ++slot) {
            // Zeroed each time, so a slot with no name adds only its state byte; QByteArray(name)
            // stops at the first NUL.
            char name[32] = {};
            // The state is cut to one byte, which is enough to compare it before and after.
            all += char(lib.simSlotState(port.constData(), kind, slot, name, sizeof name));
            all += QByteArray(name);
        }
    }
    return all;
}

void TestSimRobustness::environmentChoosesModels_data()
{
    QTest::addColumn<QByteArray>("environment");
    QTest::addColumn<QStringList>("plugged");
    // An empty variable plugs nothing. The second row shows that spaces around names are trimmed
    // and that order does not matter. The third shows that unknown names and a trailing empty
    // entry are skipped.
    QTest::newRow("empty: none") << QByteArray("") << QStringList();
    QTest::newRow("two, spaced") << QByteArray(" Reef Otter ,TONEKILN")
                                 << QStringList {u"TONEKILN"_s, u"Reef Otter"_s};
    QTest::newRow("unknown names ignored")
        << QByteArray("Nope,Veloran 4,") << QStringList {u"Veloran 4"_s};
}

void TestSimRobustness::environmentChoosesModels()
{
    QFETCH(QByteArray, environment);
    QFETCH(QStringList, plugged);
    // Set before simReset, which is when the list is read again.
    qputenv("BREVANE_SIM_DEVICES", environment);
    lib.simReset();
    for (const auto &name : portNames())
        QCOMPARE(lib.scan(true, name).isEmpty(), !plugged.contains(name));
}

void TestSimRobustness::scanWithoutMatchCallsBackWithNothing()
{
    // Neither a prefix nor a wrong case matches, so matching is on the exact name.
    QCOMPARE(lib.scan(true, u"Cinder"_s), QList<int>());
    QCOMPARE(lib.scan(false, u"cinder deck"_s), QList<int>());
    scanCalls().clear();
    // A null name still calls back exactly once, with an empty list.
    lib.scanInDevice(nullptr, &onScan);
    QCOMPARE(scanCalls(), QList<QList<int>> {QList<int>()});
    // These two calls pass only by not crashing; with a null callback there is nothing to check.
    lib.scanOutDevice(nullptr, nullptr);
    char name[] = "Cinder Deck";
    lib.scanInDevice(name, nullptr);
}

void TestSimRobustness::deferredInputScanComesAtNextTimerCallback()
{
    // While deferral is on, the input scan's callback is held until the next timerCallback; the
    // output scan answers at once.
    lib.simSetDeferInputScan(1);
    scanLog().clear();
    char name[] = "Ember Scout";
    lib.scanInDevice(name, &onScanIn);
    lib.scanOutDevice(name, &onScanOut);
    // One entry so far, from the output scan, which shows the input callback was held back.
    QCOMPARE(scanLog().size(), 1);
    QVERIFY(scanLog().first().startsWith(u"out "_s));
    // The 9 is passed as given. This call delivers the held input scan, and the index it logs is
    // not -1, so the device was found.
    lib.timerCallback(nullptr, 9);
    QCOMPARE(scanLog().size(), 2);
    QVERIFY(scanLog().last().startsWith(u"in "_s));
    QVERIFY(!scanLog().last().endsWith(u"-1"_s));
    // A second timer callback adds nothing, so a deferred scan is delivered only once.
    lib.timerCallback(nullptr, 9);
    QCOMPARE(scanLog().size(), 2);

    // With deferral off, the input scan logs immediately and the size goes from 2 to 3.
    lib.simSetDeferInputScan(0);
    lib.scanInDevice(name, &onScanIn);
    QCOMPARE(scanLog().size(), 3);
}

void TestSimRobustness::extraPortIndexesComeLast()
{
    // Two extra indexes are added for one model and listed after its own index in the order they
    // were set: three entries, the last two being 40 and 41.
    lib.simSetExtraPortIndex("Veloran 4", 40);
    lib.simSetExtraPortIndex("Veloran 4", 41);
    const auto in = lib.scan(true, u"Veloran 4"_s);
    const auto out = lib.scan(false, u"Veloran 4"_s);
    QCOMPARE(in.size(), 3);
    QCOMPARE(in.mid(1), (QList<int> {40, 41}));
    QCOMPARE(out.mid(1), (QList<int> {40, 41}));
    const OpenDevice device = open(lib, u"Veloran 4"_s);
    QVERIFY(device.handle);
    int connectedIn = 0;
    int connectedOut = 0;
    // After open(), the recorded connection used 41 in both directions, the last index each scan
    // listed.
    QCOMPARE(lib.simLastConnection(&connectedIn, &connectedOut), 1);
    QCOMPARE(connectedIn, 41);
    QCOMPARE(connectedOut, 41);
    lib.disConnectDevice(device.handle);

    // -1 removes the extras, leaving the model's single index.
    lib.simSetExtraPortIndex("Veloran 4", -1);
    QCOMPARE(lib.scan(true, u"Veloran 4"_s).size(), 1);
}

void TestSimRobustness::unplugWithRequestsInFlight()
{
    // The delay keeps the ten writes unanswered while the cable is pulled.
    lib.simSetAnswerDelay(40);
    const OpenDevice device = open(lib, u"Cinder Deck"_s);
    QVERIFY(device.handle);
    for (int i = 0; i < 10; ++i)
        QVERIFY(send(lib, device, 0x4F, le32(i)) > 0);
    // After the unplug the old handle no longer reports connecting, and sending on it returns 0.
    QCOMPARE(lib.simUnplug("Cinder Deck"), 0);
    QVERIFY(!lib.checkDeviceConnecting(device.handle));
    QCOMPARE(send(lib, device, 0x30), 0);
    lib.disConnectDevice(device.handle);
    // Closing the unplugged handle still counts as exactly one disconnect and leaves no open
    // device.
    QCOMPARE(lib.simDisconnectCount(), 1);
    QCOMPARE(lib.simOpenDeviceCount(), 0);

    roundTripElsewhere(u"Ember Scout"_s);
    // At most the state report of the pulled cable; none of the answers.
    const int pending = queue().pending(device.port);
    QVERIFY(pending <= 1);
    for (const auto &message : queue().take(device.port, pending))
        QCOMPARE(message.kind(), qint64(ZK_KIND_STATE));

    // Plugged again, it is a new connection.
    QCOMPARE(lib.simPlug("Cinder Deck"), 0);
    // Plugging back in does not bring the old handle back; only a new open() gives a working
    // handle.
    QVERIFY(!lib.checkDeviceConnecting(device.handle));
    const OpenDevice again = open(lib, u"Cinder Deck"_s);
    QVERIFY(again.handle);
    lib.disConnectDevice(again.handle);
}

void TestSimRobustness::disconnectWithRequestsInFlight_data()
{
    QTest::addColumn<int>("delay");
    QTest::newRow("answering at once") << 0;
    QTest::newRow("answering later") << 30;
}

void TestSimRobustness::disconnectWithRequestsInFlight()
{
    QFETCH(int, delay);
    lib.simSetAnswerDelay(delay);
    const OpenDevice device = open(lib, u"Reef Otter"_s);
    QVERIFY(device.handle);
    // Sixty requests alternate 0x4F on even i and 0x40 on odd i, with payload i % 15. For example,
    // i = 0 sends 0x4F with 0, i = 1 sends 0x40 with 1, and i = 16 sends 0x4F with 1.
    for (int i = 0; i < 60; ++i)
        QVERIFY(send(lib, device, i % 2 ? 0x40 : 0x4F, le32(i % 15)) > 0);
    lib.disConnectDevice(device.handle);
    // Whatever had reached the port by the close is counted. The round trip elsewhere gives late
    // answers time to show up, and the count must not grow.
    const int atClose = queue().pending(device.port);
    roundTripElsewhere(u"TONEKILN"_s);
    QCOMPARE(queue().pending(device.port), atClose);
    // What did arrive before the close is still readable.
    for (const auto &message : queue().take(device.port, atClose)) {
        if (message.kind() == ZK_KIND_RECEIVE)
            QVERIFY(message.bytes.size() > 0);
    }
}

void TestSimRobustness::staleAndMadeUpHandlesAreHarmless_data()
{
    QTest::addColumn<int>("which");
    QTest::newRow("closed") << 0;
    QTest::newRow("null") << 1;
    QTest::newRow("made up") << 2;
}

// Rows: a handle that was opened and then closed, a null handle, and 0x1234, a pointer the library
// never handed out. Every entry point is called with it and must refuse or do nothing.
void TestSimRobustness::staleAndMadeUpHandlesAreHarmless()
{
    QFETCH(int, which);
    void *handle = nullptr;
    if (which == 0) {
        const OpenDevice device = open(lib, u"Cinder Deck"_s);
        QVERIFY(device.handle);
        lib.disConnectDevice(device.handle);
        handle = device.handle;
    } else if (which == 2) {
        handle = reinterpret_cast<void *>(uintptr_t(0x1234));
    }
    char payload[4] = {};
    uint8_t commands[2] = {0x4F, 0x1F};
    char path[] = "/nowhere/firmware.bin";
    QVERIFY(!lib.checkDeviceConnecting(handle));
    QCOMPARE(lib.sendMidiMessage(handle, 0x30, payload, 4, ZK_OPERATION_READ), 0);
    // Port 77 is registered only through the bad handle, so an empty queue on 77 at the end shows
    // that nothing was posted for this handle.
    lib.registerSendPort(handle, 77);
    QCOMPARE(lib.deviceProcessCallback(handle, &onProcess), -1);
    lib.setNoFilterArray(handle, commands, 2);
    QCOMPARE(lib.simNoFilterArray(nullptr, 0), -1);
    lib.timerCallback(handle, 0);
    lib.timerCallback(handle, 2);
    QVERIFY(lib.isRealFirmware(handle, path) != 0);
    // Closing twice must also do nothing.
    lib.disConnectDevice(handle);
    lib.disConnectDevice(handle);
    QCOMPARE(queue().pending(77), 0);
}

void TestSimRobustness::malformedRequestsChangeNothing_data()
{
    QTest::addColumn<int>("command");
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<int>("operation");
    // The position rows prefix a le32 value to preset.mid(4), 16 bytes, giving the same 20-byte
    // length as a full preset.
    const QByteArray preset = QByteArray(20, '\0');
    const int write = ZK_OPERATION_WRITE;
    QTest::newRow("rename, 3 bytes") << 0x4C << QByteArray("\x01\x00\x00", 3) << write;
    QTest::newRow("rename, position -1") << 0x4C << (le32(-1) + QByteArray(10, 'A')) << write;
    QTest::newRow("rename, position 100") << 0x4C << (le32(100) + QByteArray(10, 'A')) << write;
    QTest::newRow("write, 5 bytes") << 0x4F << QByteArray(5, '\x01') << write;
    QTest::newRow("write, position 100") << 0x4F << (le32(100) + preset.mid(4)) << write;
    QTest::newRow("write, position INT_MIN") << 0x4F << (le32(INT_MIN) + preset.mid(4)) << write;
    // A well-formed write payload, but with operation 0x55, which is neither read nor write.
    QTest::newRow("preset, unknown operation") << 0x4F << (le32(1) + preset.mid(4)) << 0x55;
    QTest::newRow("reset, 2 bytes") << 0x1F << QByteArray(2, '\0') << write;
    QTest::newRow("reset, position -1") << 0x1F << le32(-1) << write;
    QTest::newRow("reset, factory position") << 0x1F << le32(50) << write;
    QTest::newRow("reset, position INT_MAX") << 0x1F << le32(INT_MAX) << write;
    QTest::newRow("IR rename, short") << 0x22 << QByteArray(6, '\x11') << write;
    QTest::newRow("IR rename, unknown fxid")
        << 0x22 << (le32(424242) + QByteArray(16, 'X')) << write;
    QTest::newRow("clone rename, fxid 0") << 0x26 << (le32(0) + QByteArray(16, 'X')) << write;
    QTest::newRow("IR delete, 3 bytes") << 0x23 << QByteArray(3, '\x05') << write;
    QTest::newRow("clone delete, unknown ids") << 0x27 << (le32(1) + le32(-7)) << write;
    QTest::newRow("IR import, short") << 0x21 << QByteArray(10, '\0') << write;
    QTest::newRow("garbled bytes") << 0x4C << QByteArray::fromHex("ffffffff00ff7f80") << write;
}

void TestSimRobustness::malformedRequestsChangeNothing()
{
    QFETCH(int, command);
    QFETCH(QByteArray, payload);
    QFETCH(int, operation);
    const QString portName = u"Cinder Deck"_s;
    // Taken before the device is opened, so the comparison at the end covers everything the bad
    // request could have touched.
    const QByteArray before = storageSnapshot(portName);
    const OpenDevice device = open(lib, portName);
    QVERIFY(device.handle);
    // Even a malformed request gets a positive handle; it is refused later, without any notice or
    // answer.
    const int handle = send(lib, device, command, payload, operation);
    QVERIFY(handle > 0);
    QVERIFY(send(lib, device, 0x30) > 0);
    // The report of the bad request, then the next request's report and answer: no notice.
    const auto messages = queue().take(device.port, 3);
    QCOMPARE(messages.size(), 3);
    QCOMPARE(messages[0].kind(), qint64(ZK_KIND_SEND));
    QCOMPARE(messages[0].command(), qint64(command));
    QCOMPARE(messages[1].kind(), qint64(ZK_KIND_SEND));
    QCOMPARE(messages[2].command(), qint64(0x30));
    QCOMPARE(storageSnapshot(portName), before);
    lib.disConnectDevice(device.handle);
}

void TestSimRobustness::refusedRequestsPostNothing()
{
    const OpenDevice device = open(lib, u"Cinder Deck"_s);
    QVERIFY(device.handle);
    char payload[8] = {};
    // Negative lengths, a length of INT_MAX, and a null payload with a non-zero length are all
    // refused with 0 and post nothing.
    QCOMPARE(lib.sendMidiMessage(device.handle, 0x4F, payload, -1, ZK_OPERATION_READ), 0);
    QCOMPARE(lib.sendMidiMessage(device.handle, 0x4F, payload, INT_MIN, ZK_OPERATION_READ), 0);
    QCOMPARE(lib.sendMidiMessage(device.handle, 0x4F, nullptr, 4, ZK_OPERATION_READ), 0);
    QCOMPARE(lib.sendMidiMessage(device.handle, 0x4F, payload, INT_MAX, ZK_OPERATION_READ), 0);
    // A null payload of length 0 is an empty request.
    const int handle = lib.sendMidiMessage(device.handle, 0x30, nullptr, 0, ZK_OPERATION_READ);
    QVERIFY(handle > 0);
    const auto messages = queue().take(device.port, 2);
    QCOMPARE(messages.size(), 2);
    // The first two messages belong to the empty 0x30 request; values[4] of its report carries the
    // handle that sendMidiMessage returned.
    QCOMPARE(messages[0].values[4], qint64(handle));
    QCOMPARE(messages[1].command(), qint64(0x30));
    // Only one request is counted, so the four refused calls left no trace.
    QCOMPARE(lib.simRequestCount(-1), 1);

    // A null array with a non-zero or negative length is ignored, and the query still returns -1.
    // A null array with length 0 is accepted, and the query then returns 0.
    lib.setNoFilterArray(device.handle, nullptr, 3);
    lib.setNoFilterArray(device.handle, nullptr, -2);
    QCOMPARE(lib.simNoFilterArray(nullptr, 0), -1);
    lib.setNoFilterArray(device.handle, nullptr, 0);
    QCOMPARE(lib.simNoFilterArray(nullptr, 0), 0);
    lib.disConnectDevice(device.handle);
}

void TestSimRobustness::nullCallbacksAreNeverPosted()
{
    const auto in = lib.scan(true, u"Ember Scout"_s).last();
    const auto out = lib.scan(false, u"Ember Scout"_s).last();
    // All callbacks are null. The rename to "Quiet" in a 10-byte field still has to happen, which
    // the poll of up to 5000 ms checks through presetName.
    void *handle = lib.connectDevice(in, out, nullptr, nullptr, nullptr, nullptr);
    QVERIFY(handle);
    lib.registerSendPort(handle, 555);
    QByteArray rename = le32(2) + textField("Quiet", 10);
    QVERIFY(lib.sendMidiMessage(handle, 0x4C, rename.data(), int(rename.size()), ZK_OPERATION_WRITE)
            > 0);
    QTRY_COMPARE_WITH_TIMEOUT(lib.presetName(u"Ember Scout"_s, 2), u"Quiet"_s, 5000);
    lib.simUnplug("Ember Scout");
    lib.disConnectDevice(handle);
    // Nothing reached port 555 through the rename, the unplug or the close, because no callback
    // was given.
    QCOMPARE(queue().pending(555), 0);
}

void TestSimRobustness::laterFeaturesAnswerFailure()
{
    const OpenDevice device = open(lib, u"Cinder Deck"_s);
    char path[] = "/tmp/none.bin";
    char wav[] = "/tmp/none.wav";
    uint8_t buffer[16] = {};
    uint64_t size = 0;
    // Firmware, CRC and update calls answer non-zero for a missing file and for a null path;
    // getNormalWav answers null in both cases.
    QVERIFY(lib.isRealFirmware(device.handle, path) != 0);
    QVERIFY(lib.isRealFirmware(device.handle, nullptr) != 0);
    QVERIFY(lib.checkCrc(path) != 0);
    QVERIFY(lib.checkCrc(nullptr) != 0);
    QVERIFY(lib.deviceStartUpdate(device.handle, path) != 0);
    QCOMPARE(lib.getNormalWav(wav), nullptr);
    QCOMPARE(lib.getNormalWav(nullptr), nullptr);
    // The conversion starts, finds no files and writes nothing.
    QCOMPARE(lib.namConvertCloData(device.handle, wav, wav, path, buffer, &size), 0);
    QCOMPARE(size, uint64_t(0));
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(buffer), sizeof buffer),
             QByteArray(sizeof buffer, '\0'));
    QCOMPARE(lib.namConvertCloData(device.handle, nullptr, nullptr, nullptr, buffer, &size), 0);
    QVERIFY(lib.namConvertCloData(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr) != 0);
    lib.disConnectDevice(device.handle);
}

void TestSimRobustness::droppedReportsAndAnswers()
{
    const OpenDevice device = open(lib, u"Cinder Deck"_s);
    // Drops one send report for 0x30. The first request yields only its answer; the second yields
    // report and answer, giving RECEIVE, SEND, RECEIVE.
    lib.simDropSendReport(0x30, 1);
    send(lib, device, 0x30);
    send(lib, device, 0x30);
    auto messages = queue().take(device.port, 3);
    QCOMPARE(messages.size(), 3);
    QCOMPARE(messages[0].kind(), qint64(ZK_KIND_RECEIVE));
    QCOMPARE(messages[1].kind(), qint64(ZK_KIND_SEND));
    QCOMPARE(messages[2].kind(), qint64(ZK_KIND_RECEIVE));

    // With -1, the answers to all three 0x40 requests are dropped, leaving three reports followed
    // by the 0x30 report and answer: five messages, the last being 0x30.
    lib.simDropAnswer(0x40, -1);
    for (int i = 0; i < 3; ++i)
        send(lib, device, 0x40);
    send(lib, device, 0x30);
    messages = queue().take(device.port, 5);
    QCOMPARE(messages.size(), 5);
    for (int i = 0; i < 4; ++i)
        QCOMPARE(messages[i].kind(), qint64(ZK_KIND_SEND));
    QCOMPARE(messages[4].command(), qint64(0x30));

    // The notice of a change can be dropped too.
    lib.simDropAnswer(0x1b, 1);
    QByteArray rename = le32(1) + textField("A", 10);
    send(lib, device, 0x4C, rename, ZK_OPERATION_WRITE);
    send(lib, device, 0x4C, rename, ZK_OPERATION_WRITE);
    messages = queue().take(device.port, 3);
    QCOMPARE(messages.size(), 3);
    QCOMPARE(messages[2].command(), qint64(0x1b));
    lib.disConnectDevice(device.handle);
}

void TestSimRobustness::faultyAnswers()
{
    const OpenDevice device = open(lib, u"Cinder Deck"_s);
    send(lib, device, 0x20);
    const QByteArray normal = queue().take(device.port, 2).at(1).bytes;
    // The unchanged 0x20 answer is 85 bytes long. The faulty answers below are compared against
    // it.
    QCOMPARE(normal.size(), 85);

    lib.simSetFaultyAnswer(0x20, 1);
    send(lib, device, 0x20);
    // Fault 1 cuts the answer to its first 42 bytes. Fault 2 keeps 85 bytes but changes their
    // content. Fault 0 restores the normal answer.
    QCOMPARE(queue().take(device.port, 2).at(1).bytes, normal.left(42));

    lib.simSetFaultyAnswer(0x20, 2);
    send(lib, device, 0x20);
    const QByteArray garbled = queue().take(device.port, 2).at(1).bytes;
    QCOMPARE(garbled.size(), normal.size());
    QVERIFY(garbled != normal);

    lib.simSetFaultyAnswer(0x20, 0);
    send(lib, device, 0x20);
    QCOMPARE(queue().take(device.port, 2).at(1).bytes, normal);
    lib.disConnectDevice(device.handle);
}

void TestSimRobustness::answerDelay()
{
    // A delay far longer than the test holds the answers back, and closing the
    // device does not wait for them.
    const OpenDevice held = open(lib, u"Cinder Deck"_s);
    lib.simSetAnswerDelay(600000);
    send(lib, held, 0x30);
    // Waits up to 200 for a single message and gets none, because the answer is still held back.
    QCOMPARE(queue().take(held.port, 1, 200).size(), 0);
    lib.disConnectDevice(held.handle);
    // Nothing arrives after the close, so the held answer is discarded rather than waited for.
    QCOMPARE(queue().pending(held.port), 0);

    // Without a delay the report and the answer come.
    const OpenDevice device = open(lib, u"Cinder Deck"_s);
    // Set after opening the second device; the request sent next gets both its report and its
    // answer.
    lib.simSetAnswerDelay(0);
    send(lib, device, 0x30);
    QCOMPARE(queue().take(device.port, 2).size(), 2);
    lib.disConnectDevice(device.handle);
}

void TestSimRobustness::messageHandlesAreDistinctAndPositive()
{
    const OpenDevice device = open(lib, u"Cinder Deck"_s);
    QSet<int> handles;
    for (int i = 0; i < 50; ++i) {
        // Fifty requests of 0x77 must get fifty different positive handles. Fifty messages then
        // come back on the port, one per request.
        const int handle = send(lib, device, 0x77);
        QVERIFY(handle > 0);
        handles.insert(handle);
    }
    QCOMPARE(handles.size(), 50);
    QCOMPARE(queue().take(device.port, 50).size(), 50);
    lib.disConnectDevice(device.handle);
}

BREVANE_TEST_GUILESS_MAIN(TestSimRobustness)

} // namespace tst_sim_robustness

#include "tst_sim_robustness.moc"
