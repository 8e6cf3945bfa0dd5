// The simulated updater: the file checks, the answer to an offered version, the
// restarts after 0x6F and after a transfer, and what a pulled cable leaves.

#include "source_tree.h"
#include "test_main.h"

#include "sim_library_fixture.h"

#include <QTemporaryDir>
#include <QtTest>

namespace tst_sim_firmware {

using namespace simtest;
using namespace Qt::StringLiterals;

namespace {

// Commands used by these tests: `offer` sends a version text, and `enterUpdater` restarts the
// device into its updater.
constexpr int offer = 0x69;
constexpr int enterUpdater = 0x6F;
// Short restart and transfer times, set in `init`, so each restart finishes well within the
// 5-second waits.
constexpr int restartMs = 150;
constexpr int transferMs = 200;

// Read from the source tree's `examples/firmware`. An empty array on failure is why
// `checksOfTheFile_data` checks the size of the newer file, and why `writeExample` fails the test.
QByteArray exampleFile(const QString &name)
{
    QFile file(SourceTree::path(QStringLiteral("examples/firmware/")) + name);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// The -1 defaults stay when nothing is filled in, so a version that was never read never equals a
// real one.
struct Version
{
    int major = -1;
    int minor = -1;
    int patch = -1;
    bool operator==(const Version &) const = default;
};

} // namespace

class TestSimFirmware : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        qputenv("BREVANE_SIM_DEVICES", "Cinder Deck,Ember Scout,Veloran 4,TONEKILN,Reef Otter");
        QVERIFY2(lib.load(), qPrintable(lib.library.errorString() + lib.missing.join(u' ')));
        QVERIFY(_dir.isValid());
    }

    void init()
    {
        // Resets each of the following before every test: controls, stored data of all models
        // (null), timings, and the queue.
        lib.simReset();
        lib.simResetStorage(nullptr);
        lib.simSetFirmwareTimings(restartMs, transferMs);
        // Cleared after the resets, so nothing queued before the test starts can be taken by it.
        queue().clear();
    }

    void cleanupTestCase() { lib.simReset(); }

    // `fitsDevice` is the expected outcome of `isRealFirmware` and `checksumGood` that of
    // `checkCrc`; 0 from either means yes. Most rows are single-byte edits or cuts of the newer
    // file, so each failure can be traced to one change.
    void checksOfTheFile_data()
    {
        QTest::addColumn<QString>("device");
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<bool>("fitsDevice");
        QTest::addColumn<bool>("checksumGood");

        const QByteArray newer = exampleFile(u"ktr7-V1.3.0-newer.bin"_s);
        // Checked here, because the rows below edit bytes 16 and 20 and cut the file at 31 and 32
        // bytes.
        QVERIFY(newer.size() > 36);
        QTest::newRow("newer") << u"Cinder Deck"_s << newer << true << true;
        QTest::newRow("older") << u"Cinder Deck"_s << exampleFile(u"ktr7-V1.1.9-older.bin"_s)
                               << true << true;
        QTest::newRow("another model's") << u"Ember Scout"_s << newer << false << true;
        QTest::newRow("damaged") << u"Cinder Deck"_s << exampleFile(u"ktr7-V1.3.0-damaged.bin"_s)
                                 << true << false;
        QTest::newRow("cut short")
            << u"Cinder Deck"_s << newer.left(newer.size() - 1) << true << false;
        QTest::newRow("one byte more") << u"Cinder Deck"_s << newer + '\0' << true << false;
        QByteArray longer = newer;
        longer[20] = char(0xFF); // payload length no longer matches the size
        QTest::newRow("length field wrong") << u"Cinder Deck"_s << longer << true << false;
        QByteArray unmarked = newer;
        // Changing byte 16 makes both checks fail.
        unmarked[16] = 'X';
        QTest::newRow("without our mark") << u"Cinder Deck"_s << unmarked << false << false;
        QTest::newRow("header only") << u"Cinder Deck"_s << newer.left(32) << true << false;
        QTest::newRow("31 bytes") << u"Cinder Deck"_s << newer.left(31) << false << false;
        QTest::newRow("empty") << u"Cinder Deck"_s << QByteArray() << false << false;
        QByteArray prefixName = newer;
        // Replaces the first 16 bytes with "Cinder" padded with NULs: a name that is only a prefix
        // of the model's name fits neither check.
        prefixName.replace(0, 16, textField("Cinder", 16));
        QTest::newRow("name a prefix of the model's")
            << u"Cinder Deck"_s << prefixName << false << false;
    }

    void checksOfTheFile()
    {
        QFETCH(QString, device);
        QFETCH(QByteArray, file);
        QFETCH(bool, fitsDevice);
        QFETCH(bool, checksumGood);
        // Every row writes to the same file name; the file is truncated each time, so no row sees
        // another's bytes.
        QByteArray path = writeFile(u"check.bin"_s, file);
        const OpenDevice open = simtest::open(lib, device);
        QVERIFY(open.handle);
        QCOMPARE(lib.isRealFirmware(open.handle, path.data()) == 0, fitsDevice);
        QCOMPARE(lib.checkCrc(path.data()) == 0, checksumGood);
        lib.disConnectDevice(open.handle);
    }

    void theUpdaterAnswersAnOfferedVersion_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("status");
        // The "Cinder Deck" runs 1.2.0 (120).
        QTest::newRow("newer") << QByteArray("V130") << 3;
        QTest::newRow("newer by a two-digit minor") << QByteArray("V1100") << 3;
        QTest::newRow("same") << QByteArray("V120") << 2;
        QTest::newRow("older") << QByteArray("V119") << 2;
        QTest::newRow("test build letter") << QByteArray("B130") << 3;
        QTest::newRow("points in the text") << QByteArray("V1.3.") << 2;
        QTest::newRow("no digits") << QByteArray("V") << 2;
        QTest::newRow("no letter") << QByteArray("130") << 2;
        QTest::newRow("empty") << QByteArray() << 2;
    }

    void theUpdaterAnswersAnOfferedVersion()
    {
        QFETCH(QByteArray, text);
        QFETCH(int, status);
        // Set before `open`, so the device connects while in its updater.
        lib.simSetUpdaterMode("Cinder Deck", 1);
        const OpenDevice device = simtest::open(lib, u"Cinder Deck"_s);
        QVERIFY(device.handle);
        // The text is padded to 5 bytes, so "V1100" fills the field with no NUL.
        send(lib, device, offer, textField(text, 5), ZK_OPERATION_WRITE);
        const auto messages = queue().take(device.port, 1);
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages.first().kind(), qint64(ZK_KIND_SEND));
        // The status is `values[5]` of the send report.
        QCOMPARE(messages.first().values.value(5), qint64(status));
        // Nothing else follows the report.
        send(lib, device, 0x30);
        const auto next = queue().take(device.port, 2);
        QCOMPARE(next.size(), 2);
        QCOMPARE(next.at(1).command(), qint64(0x30));
        lib.disConnectDevice(device.handle);
    }

    void anObjectingUpdaterSendsANotice()
    {
        lib.simSetUpdaterMode("TONEKILN", 1);
        lib.simSetFirmwareObjection("TONEKILN", 1);
        const OpenDevice device = simtest::open(lib, u"TONEKILN"_s);
        send(lib, device, offer, textField("V999", 5), ZK_OPERATION_WRITE);
        const auto messages = queue().take(device.port, 2);
        QCOMPARE(messages.size(), 2);
        QCOMPARE(messages.at(0).kind(), qint64(ZK_KIND_SEND));
        QCOMPARE(messages.at(1).kind(), qint64(ZK_KIND_RECEIVE));
        QCOMPARE(messages.at(1).command(), qint64(offer));
        lib.disConnectDevice(device.handle);
    }

    void restartIntoTheUpdater()
    {
        const OpenDevice device = simtest::open(lib, u"Veloran 4"_s);
        QVERIFY(device.handle);
        // The normal firmware's answer to 0x30; after the restart the same question gets a
        // different answer.
        QCOMPARE(ask(device, 0x30), QByteArray::fromHex("00000000"));
        send(lib, device, enterUpdater, {}, ZK_OPERATION_WRITE);
        // The report, then the device is gone (a state report) and not in the scan.
        const auto messages = queue().take(device.port, 2);
        QCOMPARE(messages.size(), 2);
        QCOMPARE(messages.at(0).kind(), qint64(ZK_KIND_SEND));
        // The device leaving shows up as a state message.
        QCOMPARE(messages.at(1).kind(), qint64(ZK_KIND_STATE));
        QVERIFY(!lib.checkDeviceConnecting(device.handle));
        // An empty list, not {-1}: the scan callback ran but reported no index.
        QCOMPARE(lib.scan(true, u"Veloran 4"_s), QList<int> {});
        // The old handle is disconnected before the device is reopened after its restart.
        lib.disConnectDevice(device.handle);

        // Back after the restart time, in its updater.
        QTRY_VERIFY_WITH_TIMEOUT(!lib.scan(true, u"Veloran 4"_s).isEmpty(), 5000);
        const OpenDevice updater = simtest::open(lib, u"Veloran 4"_s);
        QVERIFY(updater.handle);
        QCOMPARE(ask(updater, 0x30), QByteArray::fromHex("00010000"));
        lib.disConnectDevice(updater.handle);
    }

    void aTransferInstallsTheVersion()
    {
        const QByteArray path = writeExample(u"kro9-V1.1.0-newer.bin"_s);
        lib.simSetUpdaterMode("Reef Otter", 1);
        const OpenDevice device = simtest::open(lib, u"Reef Otter"_s);
        QVERIFY(device.handle);
        QCOMPARE(lib.deviceStartUpdate(device.handle, const_cast<char *>(path.data())), 0);
        // Exactly one transfer was counted for the model.
        QCOMPARE(lib.simFirmwareTransferCount("Reef Otter"), 1);

        // Progress up to the payload size, the end, then the restart.
        const int steps = 20;
        // 20 progress reports, then a report with `values[3]` 0, then the state message of the
        // restart.
        const auto messages = queue().take(device.port, steps + 2);
        QCOMPARE(messages.size(), steps + 2);
        qint64 last = 0;
        for (int i = 0; i < steps; ++i) {
            const auto &report = messages.at(i);
            // Each progress report has `values[3]` 1, a rising `values[4]`, `values[5]` 4096 and
            // `values[6]` 2; the last one reaches 4096.
            QCOMPARE(report.kind(), qint64(ZK_KIND_PROCESS));
            QCOMPARE(report.values.value(3), qint64(1));
            QVERIFY(report.values.value(4) > last);
            last = report.values.value(4);
            QCOMPARE(report.values.value(5), qint64(4096));
            QCOMPARE(report.values.value(6), qint64(2));
        }
        QCOMPARE(last, qint64(4096));
        QCOMPARE(messages.at(steps).values.value(3), qint64(0));
        QCOMPARE(messages.at(steps + 1).kind(), qint64(ZK_KIND_STATE));
        QVERIFY(!lib.checkDeviceConnecting(device.handle));
        lib.disConnectDevice(device.handle);
        // Already changed from the factory 1.0.2 before the device comes back.
        QCOMPARE(version("Reef Otter"), (Version {1, 1, 0}));

        // Back in its normal firmware with the new version, also in its global data.
        QTRY_VERIFY_WITH_TIMEOUT(!lib.scan(true, u"Reef Otter"_s).isEmpty(), 5000);
        const OpenDevice normal = simtest::open(lib, u"Reef Otter"_s);
        QCOMPARE(ask(normal, 0x30), QByteArray::fromHex("00000000"));
        QVERIFY(ask(normal, 0x10).contains(QByteArray::fromHex("0101040000010101")));
        lib.disConnectDevice(normal.handle);

        // Kept with the model's data: a reset of the controls keeps it, a reset of the
        // stored data brings the factory version back.
        lib.simReset();
        QCOMPARE(version("Reef Otter"), (Version {1, 1, 0}));
        lib.simResetStorage("Reef Otter");
        QCOMPARE(version("Reef Otter"), (Version {1, 0, 2}));
    }

    void theInstalledVersionIsReadFromTheStateFolder()
    {
        const QByteArray path = writeExample(u"ktr3-V1.1.0-newer.bin"_s);
        QTemporaryDir state;
        // The installed version is kept per state folder, so the same model shows different
        // versions in different folders.
        lib.simSetStateDir(state.path().toUtf8().constData());
        lib.simSetUpdaterMode("Ember Scout", 1);
        const OpenDevice device = simtest::open(lib, u"Ember Scout"_s);
        QCOMPARE(lib.deviceStartUpdate(device.handle, const_cast<char *>(path.data())), 0);
        // Waits for the device to leave instead of taking messages; the queue is cleared in the
        // next `init`.
        QTRY_VERIFY_WITH_TIMEOUT(!lib.checkDeviceConnecting(device.handle), 5000);
        lib.disConnectDevice(device.handle);
        QCOMPARE(version("Ember Scout"), (Version {1, 1, 0}));

        // Another folder: the factory version; the first one again: the installed one.
        QTemporaryDir other;
        lib.simSetStateDir(other.path().toUtf8().constData());
        QCOMPARE(version("Ember Scout"), (Version {1, 0, 9}));
        lib.simSetStateDir(state.path().toUtf8().constData());
        QCOMPARE(version("Ember Scout"), (Version {1, 1, 0}));
        // Null goes back to the default folder, so later tests do not read the temporary ones,
        // which are removed at the end of this test.
        lib.simSetStateDir(nullptr);
    }

    void pullingTheCableDuringATransferKeepsTheVersion()
    {
        // A 5-second transfer, so the unplug lands mid-transfer after the first progress report.
        lib.simSetFirmwareTimings(restartMs, 5000);
        const QByteArray path = writeExample(u"ktr7-V1.3.0-newer.bin"_s);
        lib.simSetUpdaterMode("Cinder Deck", 1);
        const OpenDevice device = simtest::open(lib, u"Cinder Deck"_s);
        QCOMPARE(lib.deviceStartUpdate(device.handle, const_cast<char *>(path.data())), 0);
        const auto first = queue().take(device.port, 1);
        QCOMPARE(first.size(), 1);
        QCOMPARE(first.first().kind(), qint64(ZK_KIND_PROCESS));
        lib.simUnplug("Cinder Deck");
        const auto gone = queue().take(device.port, 1);
        QCOMPARE(gone.size(), 1);
        QCOMPARE(gone.first().kind(), qint64(ZK_KIND_STATE));
        lib.disConnectDevice(device.handle);
        // The factory 1.2.0 is kept, because the transfer never ended.
        QCOMPARE(version("Cinder Deck"), (Version {1, 2, 0}));

        // Plugged in again it still runs its updater.
        lib.simPlug("Cinder Deck");
        const OpenDevice again = simtest::open(lib, u"Cinder Deck"_s);
        QVERIFY(again.handle);
        QCOMPARE(ask(again, 0x30), QByteArray::fromHex("00010000"));
        lib.disConnectDevice(again.handle);
    }

    // Outside the updater the start is refused without a report. In the updater each refusal sends
    // a process report with `values[3]` 2. No transfer is counted in any row.
    void aTransferIsRefused_data()
    {
        QTest::addColumn<bool>("updater");
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("failureReport");
        QTest::newRow("normal firmware") << false << u"kvl8-V1.4.0-newer.bin"_s << false;
        QTest::newRow("damaged") << true << u"kvl8-V1.4.0-damaged.bin"_s << true;
        QTest::newRow("another model's") << true << u"kcb4-V1.2.0-newer.bin"_s << true;
        QTest::newRow("missing file") << true << QString() << true;
    }

    void aTransferIsRefused()
    {
        QFETCH(bool, updater);
        QFETCH(QString, file);
        QFETCH(bool, failureReport);
        // The empty-file row points to a path under a folder that does not exist.
        QByteArray path = file.isEmpty() ? QByteArray("/nowhere/firmware.bin") : writeExample(file);
        lib.simSetUpdaterMode("Veloran 4", updater ? 1 : 0);
        const OpenDevice device = simtest::open(lib, u"Veloran 4"_s);
        QVERIFY(lib.deviceStartUpdate(device.handle, path.data()) != 0);
        QCOMPARE(lib.simFirmwareTransferCount("Veloran 4"), 0);
        if (failureReport) {
            const auto messages = queue().take(device.port, 1);
            QCOMPARE(messages.size(), 1);
            QCOMPARE(messages.first().kind(), qint64(ZK_KIND_PROCESS));
            QCOMPARE(messages.first().values.value(3), qint64(2));
        }
        // Still there, nothing more sent, version unchanged.
        QVERIFY(lib.checkDeviceConnecting(device.handle));
        // After the refusal, a read yields exactly its own two messages, first the send report, so
        // the refusal left nothing more queued.
        send(lib, device, 0x30);
        const auto next = queue().take(device.port, 2);
        QCOMPARE(next.size(), 2);
        QCOMPARE(next.first().kind(), qint64(ZK_KIND_SEND));
        // Still the factory version.
        QCOMPARE(version("Veloran 4"), (Version {1, 3, 1}));
        lib.disConnectDevice(device.handle);
    }

private:
    // Returns an empty path if the file cannot be opened. The path is returned as UTF-8 because
    // the library takes C strings.
    QByteArray writeFile(const QString &name, const QByteArray &bytes)
    {
        const QString path = _dir.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return {};
        file.write(bytes);
        return path.toUtf8();
    }

    // A sample file from examples/firmware, copied so that the test fails when it is missing.
    QByteArray writeExample(const QString &name)
    {
        const QByteArray bytes = exampleFile(name);
        if (bytes.isEmpty())
            QTest::qFail(qPrintable(u"missing sample "_s + name), __FILE__, __LINE__);
        return writeFile(name, bytes);
    }

    Version version(const char *port)
    {
        Version v;
        // Fields the library does not write keep -1.
        lib.simFirmwareVersion(port, &v.major, &v.minor, &v.patch);
        return v;
    }

    // Sends a read and returns the bytes of the second message, the reply, which `take` copies. If
    // fewer than two messages arrive within 5 seconds, the result is empty.
    QByteArray ask(const OpenDevice &device, int command)
    {
        send(lib, device, command);
        const auto messages = queue().take(device.port, 2);
        if (messages.size() < 2)
            return {};
        return messages.at(1).bytes;
    }

    // Loaded once in `initTestCase` and used by every test.
    NativeLib lib;
    // Lives for the whole run; files with the same name are overwritten.
    QTemporaryDir _dir;
};

// Runs without a GUI application, since only the native library is exercised.
BREVANE_TEST_GUILESS_MAIN(TestSimFirmware)

} // namespace tst_sim_firmware

#include "tst_sim_firmware.moc"
