// The simulated devices remember what they store, like a real device across power
// cycles: one state file per model, written whole after every change, shared by
// every program that simulates the model.

#include "source_tree.h"
#include "test_main.h"

#include "cli_run.h"
#include "sim_library_fixture.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <unistd.h>

namespace tst_sim_state {

using namespace simtest;
using namespace Qt::StringLiterals;

namespace {

// runningMode is the command that request() sends behind each request, and its answer closes the
// collection. dataChanged is the command the tests look for to tell whether a device announced a
// change.
constexpr int runningMode = 0x30;
constexpr int dataChanged = 0x1b;

// Standard error goes to a file while the object lives: the stand-in reports there.
class StandardErrorCapture
{
public:
    // The file is truncated on open, so each capture starts empty. The old descriptor 2 is
    // duplicated before dup2 so that the destructor can put it back.
    explicit StandardErrorCapture(const QString &path)
    {
        // Flushing first keeps text buffered before the capture out of the file.
        std::fflush(stderr);
        _saved = ::dup(2);
        const int fd = ::open(path.toLocal8Bit().constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(fd, 2);
        ::close(fd);
    }
    // Flushing again pushes what was written during the capture into the file before descriptor 2
    // points back at the saved copy, which is then closed.
    ~StandardErrorCapture()
    {
        std::fflush(stderr);
        ::dup2(_saved, 2);
        ::close(_saved);
    }

private:
    int _saved = -1;
};

// An unopenable or missing file yields an empty array, so it compares equal to an empty file.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Names that start with the state file's name, other than the file itself and its lock.
QStringList keptAside(const QString &folder, const QString &stateName)
{
    // For "kro9_state.json", the name "kro9_state.json.x" is listed, "kro9_state.json.lock" is
    // not, and "kro9_state.json" itself fails the test for a dot after the name.
    QStringList kept;
    for (const QString &name : QDir(folder).entryList(QDir::Files)) {
        if (name.startsWith(stateName + u'.') && name != stateName + u".lock"_s)
            kept << name;
    }
    return kept;
}

} // namespace

// All tests share one loaded library and two temporary state folders. Before each test, init()
// points the library at the first folder with reset storage, so tests do not see each other's
// presets.
class TestSimState : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void changeIsWrittenWhole();
    void memorySurvivesSwitchingFolders();
    void defaultFolderComesFromTheEnvironment();
    void unreadableStateMeansSeededContents_data();
    void unreadableStateMeansSeededContents();
    void resetStorageRestoresTheSeed();
    void unwritableFolderRefusesTheChange();
    void damagedStateIsKeptAside_data();
    void damagedStateIsKeptAside();
    void changesOfAnotherProgramAreKept();
    void presetPayloadsTheDeviceCannotStoreAreRefused_data();
    void presetPayloadsTheDeviceCannotStoreAreRefused();
    void updaterModeOfACutTransferIsKept();

private:
    // Fails the calling test unless the port yields exactly two messages, the last with command
    // 0x1b. The handle is disconnected each time, so every call opens the device anew.
    void renameOnDevice(const QString &portName, int position, const QByteArray &name);
    // Sends a request, then a running-mode question behind it: the device answers in
    // order, so everything the request caused has arrived with that answer.
    QList<Message> request(const OpenDevice &device, int command, const QByteArray &payload);

    // Loaded once in initTestCase() and used by every test.
    NativeLib lib;
    QTemporaryDir _first;
    // A second folder for tests that switch away from the first one and back.
    QTemporaryDir _second;
};

void TestSimState::initTestCase()
{
    // Set before the library is loaded; the tests open devices by these three names.
    qputenv("BREVANE_SIM_DEVICES", "Cinder Deck,Veloran 4,Reef Otter");
    // On failure, the message joins the loader's error with the names listed in missing.
    QVERIFY2(lib.load(), qPrintable(lib.library.errorString() + lib.missing.join(u' ')));
    QVERIFY(_first.isValid() && _second.isValid());
}

void TestSimState::init()
{
    // The order matters: the simulation is reset, the first folder is chosen, and storage is reset
    // without naming a device. Clearing the queue last keeps messages from earlier tests out of
    // take().
    lib.simReset();
    lib.simSetStateDir(_first.path().toUtf8().constData());
    lib.simResetStorage(nullptr);
    queue().clear();
}

void TestSimState::cleanupTestCase()
{
    // A null folder hands the choice back to the environment, as
    // defaultFolderComesFromTheEnvironment shows.
    lib.simSetStateDir(nullptr);
    lib.simReset();
}

// A rename through the request, as the program sends it; waits for the notice.
void TestSimState::renameOnDevice(const QString &portName, int position, const QByteArray &name)
{
    const OpenDevice device = open(lib, portName);
    QVERIFY(device.handle);
    // The payload is a little-endian position followed by a ten-byte name field.
    QVERIFY(send(lib, device, 0x4C, le32(position) + textField(name, 10), ZK_OPERATION_WRITE) > 0);
    const auto messages = queue().take(device.port, 2);
    QCOMPARE(messages.size(), 2);
    QCOMPARE(messages.last().command(), qint64(0x1b));
    lib.disConnectDevice(device.handle);
}

void TestSimState::changeIsWrittenWhole()
{
    renameOnDevice(u"Cinder Deck"_s, 2, "Kept");
    // Cinder Deck stores its state in ktr7_state.json, with the model KTR7, 100 presets as hex
    // strings, and five IR and five clone slots.
    QFile file(_first.filePath(u"ktr7_state.json"_s));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const auto state = QJsonDocument::fromJson(file.readAll()).object();
    QCOMPARE(state.value(u"model"_s).toString(), u"KTR7"_s);
    const auto presets = state.value(u"presets"_s).toArray();
    QCOMPARE(presets.size(), 100);
    // Preset 2 is decoded from hex and must match, byte for byte, what the library reports for
    // that position.
    const QByteArray stored = QByteArray::fromHex(presets.at(2).toString().toLatin1());
    QCOMPARE(stored, lib.presetPayload(u"Cinder Deck"_s, 2));
    QCOMPARE(state.value(u"irSlots"_s).toArray().size(), 5);
    QCOMPARE(state.value(u"cloneSlots"_s).toArray().size(), 5);
    // Written through a temporary file that does not stay behind.
    QCOMPARE(QDir(_first.path()).entryList({u"*.tmp"_s}, QDir::Files), QStringList());
}

void TestSimState::memorySurvivesSwitchingFolders()
{
    renameOnDevice(u"Veloran 4"_s, 5, "Kept");
    QCOMPARE(lib.presetName(u"Veloran 4"_s, 5), u"Kept"_s);

    // Another folder holds no memory yet: the seeded contents.
    lib.simSetStateDir(_second.path().toUtf8().constData());
    QVERIFY(lib.presetName(u"Veloran 4"_s, 5) != u"Kept"_s);
    renameOnDevice(u"Veloran 4"_s, 5, "Other");

    // Back to the first folder: what was stored there is read again.
    lib.simSetStateDir(_first.path().toUtf8().constData());
    QCOMPARE(lib.presetName(u"Veloran 4"_s, 5), u"Kept"_s);
    lib.simSetStateDir(_second.path().toUtf8().constData());
    QCOMPARE(lib.presetName(u"Veloran 4"_s, 5), u"Other"_s);
}

void TestSimState::defaultFolderComesFromTheEnvironment()
{
    QTemporaryDir folder;
    // The old value is saved so the variable can be restored at the end.
    const QByteArray saved = qgetenv("BREVANE_SIM_STATE");
    qputenv("BREVANE_SIM_STATE", folder.path().toUtf8());
    lib.simSetStateDir(nullptr);
    renameOnDevice(u"Reef Otter"_s, 0, "Envy");
    // The null folder made the library write into the folder named by the environment.
    QVERIFY(QFile::exists(folder.filePath(u"kro9_state.json"_s)));
    // Passing an empty string must still leave the stored name readable.
    lib.simSetStateDir("");
    QCOMPARE(lib.presetName(u"Reef Otter"_s, 0), u"Envy"_s);
    qputenv("BREVANE_SIM_STATE", saved);
}

void TestSimState::unreadableStateMeansSeededContents_data()
{
    QTest::addColumn<QByteArray>("content");
    // The explicit length keeps the leading zero bytes: two control bytes, seven letters and a
    // brace make 10.
    QTest::newRow("not JSON") << QByteArray("\x00\x01garbage{", 10);
    QTest::newRow("another model") << QByteArray(R"({"format":1,"model":"KTR3","presets":[]})");
    QTest::newRow("too few presets") << QByteArray(
        R"({"format":1,"model":"KRO9","presets":["00"],"irSlots":[],"cloneSlots":[]})");
    QTest::newRow("empty file") << QByteArray();
}

void TestSimState::unreadableStateMeansSeededContents()
{
    QFETCH(QByteArray, content);
    // Read right after init(), so this is the seeded name.
    const QString seeded = lib.presetName(u"Reef Otter"_s, 0);
    // The rename lands in the first folder, so the seeded name read below cannot come from that
    // folder's file.
    renameOnDevice(u"Reef Otter"_s, 0, "Changed");

    QTemporaryDir folder;
    QFile file(folder.filePath(u"kro9_state.json"_s));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
    file.close();
    lib.simSetStateDir(folder.path().toUtf8().constData());
    // The count stays at 15 rather than following the damaged file.
    QCOMPARE(lib.simPresetCount("Reef Otter"), 15);
    QCOMPARE(lib.presetName(u"Reef Otter"_s, 0), seeded);
    // And the device still works and stores from there.
    renameOnDevice(u"Reef Otter"_s, 0, "Again");
    QCOMPARE(lib.presetName(u"Reef Otter"_s, 0), u"Again"_s);
}

void TestSimState::resetStorageRestoresTheSeed()
{
    const QByteArray seeded = lib.presetPayload(u"Cinder Deck"_s, 1);
    // The rename of Reef Otter shows that a reset naming one device leaves the others alone.
    renameOnDevice(u"Cinder Deck"_s, 1, "Gone Soon");
    renameOnDevice(u"Reef Otter"_s, 1, "Stays");
    lib.simResetStorage("Cinder Deck");
    QCOMPARE(lib.presetPayload(u"Cinder Deck"_s, 1), seeded);
    QCOMPARE(lib.presetName(u"Reef Otter"_s, 1), u"Stays"_s);
    // The file was rewritten with the seed too.
    lib.simSetStateDir(_second.path().toUtf8().constData());
    lib.simSetStateDir(_first.path().toUtf8().constData());
    QCOMPARE(lib.presetPayload(u"Cinder Deck"_s, 1), seeded);
}

QList<Message> TestSimState::request(const OpenDevice &device, int command,
                                     const QByteArray &payload)
{
    // The request's own send result is not checked here; its report arrives through the queue.
    send(lib, device, command, payload, ZK_OPERATION_WRITE);
    send(lib, device, runningMode);
    QList<Message> messages;
    // At most eight messages are taken one at a time. Collection stops early on an empty queue or
    // on the receive for runningMode, and that answer is included in the list.
    for (int i = 0; i < 8; ++i) {
        const auto next = queue().take(device.port, 1);
        if (next.isEmpty())
            break;
        messages << next.first();
        if (next.first().kind() == ZK_KIND_RECEIVE && next.first().command() == runningMode)
            break;
    }
    return messages;
}

void TestSimState::unwritableFolderRefusesTheChange()
{
    QTemporaryDir folder;
    // An empty plain file, so that "file/state" cannot be made into a folder.
    const QString blocker = folder.filePath(u"file"_s);
    QFile file(blocker);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    // A folder below a plain file can never be created.
    lib.simSetStateDir((blocker + u"/state"_s).toUtf8().constData());
    const QString before = lib.presetName(u"Cinder Deck"_s, 0);
    const OpenDevice device = open(lib, u"Cinder Deck"_s);
    QVERIFY(device.handle);
    // Same command and payload layout as renameOnDevice, sent through request() so the refusal
    // report is collected.
    const auto messages = request(device, 0x4C, le32(0) + textField("Memory", 10));
    lib.disConnectDevice(device.handle);

    // The send report says so, no change is announced, and the device keeps its name.
    QCOMPARE(messages.size(), 3);
    QCOMPARE(messages.first().kind(), qint64(ZK_KIND_SEND));
    QCOMPARE(messages.first().command(), qint64(0x4C));
    // Field 5 of the send report holds its status.
    QCOMPARE(messages.first().values.value(5), qint64(ZK_SEND_REFUSED));
    for (const auto &message : messages)
        QVERIFY(message.command() != dataChanged);
    QCOMPARE(lib.presetName(u"Cinder Deck"_s, 0), before);
}

void TestSimState::damagedStateIsKeptAside_data()
{
    QTest::addColumn<QString>("damage");
    QTest::newRow("cut short") << u"cut short"_s;
    QTest::newRow("invalid JSON") << u"invalid JSON"_s;
    QTest::newRow("a preset missing") << u"a preset missing"_s;
}

void TestSimState::damagedStateIsKeptAside()
{
    QFETCH(QString, damage);
    renameOnDevice(u"Reef Otter"_s, 3, "Mine");
    const QByteArray whole = readFile(_first.filePath(u"kro9_state.json"_s));
    QVERIFY(whole.contains("presets"));
    QByteArray content;
    if (damage == u"cut short"_s) {
        // Keeps the first half of the bytes, so the JSON ends mid-object.
        content = whole.first(whole.size() / 2);
    } else if (damage == u"invalid JSON"_s) {
        content = whole;
        // Doubling every comma keeps the structure readable but invalid.
        content.replace(",", ",,");
    } else {
        // Still valid JSON, but one preset short: Reef Otter's 15 entries become 14.
        QJsonObject fewer = QJsonDocument::fromJson(whole).object();
        QJsonArray presets = fewer.value(u"presets"_s).toArray();
        presets.removeLast();
        fewer.insert(u"presets"_s, presets);
        content = QJsonDocument(fewer).toJson();
    }
    // Resetting makes the name read next the factory one, which the damaged file must not replace.
    lib.simResetStorage("Reef Otter");
    const QString seeded = lib.presetName(u"Reef Otter"_s, 3);
    const QString stateName = u"kro9_state.json"_s;
    QTemporaryDir folder;
    QTemporaryDir logs;
    const QString statePath = folder.filePath(stateName);
    // Overwrites the state file with the damaged bytes and is true only when all of them were
    // written.
    auto spoil = [&] {
        QFile file(statePath);
        return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
    };
    QVERIFY(spoil());
    {
        // The capture is scoped so that standard error is restored before the log is read.
        StandardErrorCapture capture(logs.filePath(u"first"_s));
        lib.simSetStateDir(folder.path().toUtf8().constData());
        QCOMPARE(lib.simPresetCount("Reef Otter"), 15);
        QCOMPARE(lib.presetName(u"Reef Otter"_s, 3), seeded);
    }
    // Kept under a new name beside it, said once on standard error.
    QStringList kept = keptAside(folder.path(), stateName);
    // Exactly one copy beside the state file, holding the damaged bytes unchanged.
    QCOMPARE(kept.size(), 1);
    QCOMPARE(readFile(folder.filePath(kept.first())), content);
    const QStringList said =
        QString::fromUtf8(readFile(logs.filePath(u"first"_s))).split(u'\n', Qt::SkipEmptyParts);
    // One non-empty line naming both the damaged path and the copy.
    QCOMPARE(said.size(), 1);
    QVERIFY2(said.first().contains(statePath) && said.first().contains(kept.first()),
             qPrintable(said.first()));

    // The device works from its factory contents and saves its changes anew.
    renameOnDevice(u"Reef Otter"_s, 3, "Fresh");
    QCOMPARE(lib.presetName(u"Reef Otter"_s, 3), u"Fresh"_s);
    // After the rename, the state file is a JSON object again.
    QVERIFY(QJsonDocument::fromJson(readFile(statePath)).isObject());

    // Damaged again at once: a second copy, the first one untouched.
    QVERIFY(spoil());
    {
        StandardErrorCapture capture(logs.filePath(u"second"_s));
        // Switching away and back makes the library read the spoiled file a second time.
        lib.simSetStateDir(_second.path().toUtf8().constData());
        lib.simSetStateDir(folder.path().toUtf8().constData());
        QCOMPARE(lib.presetName(u"Reef Otter"_s, 3), seeded);
    }
    kept = keptAside(folder.path(), stateName);
    // Two copies with equal contents show that the second copy did not overwrite the first.
    QCOMPARE(kept.size(), 2);
    for (const QString &name : std::as_const(kept))
        QCOMPARE(readFile(folder.filePath(name)), content);
    // Leaves the library on the first folder, as init() sets it.
    lib.simSetStateDir(_first.path().toUtf8().constData());
}

void TestSimState::changesOfAnotherProgramAreKept()
{
    const QString path = _first.filePath(u"ktr7_state.json"_s);
    renameOnDevice(u"Cinder Deck"_s, 0, "Mine One");

    // Another program renames P02 in the same file meanwhile.
    QJsonObject state = QJsonDocument::fromJson(readFile(path)).object();
    QJsonArray presets = state.value(u"presets"_s).toArray();
    // Bytes 4 to 19 of a preset payload hold a 16-byte name field, replaced here with "Theirs".
    QByteArray payload = QByteArray::fromHex(presets.at(1).toString().toLatin1());
    payload.replace(4, 16, textField("Theirs", 16));
    presets.replace(1, QString::fromLatin1(payload.toHex()));
    state.insert(u"presets"_s, presets);
    // QSaveFile replaces the file whole, as another program's writer would.
    QSaveFile other(path);
    QVERIFY(other.open(QIODevice::WriteOnly));
    other.write(QJsonDocument(state).toJson());
    QVERIFY(other.commit());
    // The library sees the outside change without a folder switch.
    QCOMPARE(lib.presetName(u"Cinder Deck"_s, 1), u"Theirs"_s);

    // This save must merge with the file on disk rather than write back the library's older copy,
    // so preset 1 keeps "Theirs".
    renameOnDevice(u"Cinder Deck"_s, 2, "Mine Two");
    const QJsonArray stored =
        QJsonDocument::fromJson(readFile(path)).object().value(u"presets"_s).toArray();
    const QStringList expected {u"Mine One"_s, u"Theirs"_s, u"Mine Two"_s};
    for (int i = 0; i < 3; ++i) {
        const QByteArray bytes = QByteArray::fromHex(stored.at(i).toString().toLatin1());
        // Twelve bytes from offset 4, with zero bytes stripped, give the name.
        QCOMPARE(QString::fromLatin1(bytes.mid(4, 12)).remove(QChar(0)), expected.at(i));
    }
    // Only the state file and its lock: no temporary file stays behind.
    QCOMPARE(QDir(_first.path()).entryList({u"ktr7*"_s}, QDir::Files),
             QStringList({u"ktr7_state.json"_s, u"ktr7_state.json.lock"_s}));
}

void TestSimState::presetPayloadsTheDeviceCannotStoreAreRefused_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("position");
    QTest::addColumn<bool>("stored");
    // Rows around the limit: the largest payload is stored, one byte more is refused. The 19-byte
    // row cuts the 20-byte head of position and name, and position 100 lies past Cinder Deck's 100
    // presets, numbered 0 to 99.
    QTest::newRow("the largest payload") << ZK_MAX_PRESET_PAYLOAD_BYTES << 4 << true;
    QTest::newRow("one byte more") << ZK_MAX_PRESET_PAYLOAD_BYTES + 1 << 4 << false;
    QTest::newRow("90,551 bytes") << 90551 << 4 << false;
    QTest::newRow("head cut short") << 19 << 4 << false;
    QTest::newRow("no such position") << 200 << 100 << false;
}

void TestSimState::presetPayloadsTheDeviceCannotStoreAreRefused()
{
    QFETCH(int, size);
    QFETCH(int, position);
    QFETCH(bool, stored);
    const QByteArray before = lib.presetPayload(u"Cinder Deck"_s, 4);
    QByteArray payload = le32(position) + textField("Large", 16);
    // resize pads with 0x5a up to size, or truncates; size 19 drops the last byte of the name
    // field.
    payload.resize(size, '\x5a'); // the head-only row cuts the name area short
    const OpenDevice device = open(lib, u"Cinder Deck"_s);
    QVERIFY(device.handle);
    const auto messages = request(device, 0x4F, payload);
    lib.disConnectDevice(device.handle);

    QVERIFY(!messages.isEmpty());
    QCOMPARE(messages.first().kind(), qint64(ZK_KIND_SEND));
    // Status 0 when the payload is stored.
    QCOMPARE(messages.first().values.value(5), qint64(stored ? 0 : ZK_SEND_REFUSED));
    bool announced = false;
    for (const auto &message : messages)
        announced = announced || message.command() == dataChanged;
    QCOMPARE(announced, stored);
    // A stored payload must equal the sent bytes exactly; a refused one leaves the old payload.
    QCOMPARE(lib.presetPayload(u"Cinder Deck"_s, 4), stored ? payload : before);
}

void TestSimState::updaterModeOfACutTransferIsKept()
{
    const QString example =
        SourceTree::path(QStringLiteral("examples/firmware/ktr7-V1.3.0-newer.bin"));
    QByteArray path = QFile::encodeName(example);
    QVERIFY(QFile::exists(example));
    QVERIFY2(QFileInfo(CliRun::program()).isExecutable(), qPrintable(CliRun::program()));
    // Timings are set before the transfer starts; the device is then put in updater mode 1.
    lib.simSetFirmwareTimings(20, 60000);
    lib.simSetUpdaterMode("Cinder Deck", 1);
    const OpenDevice device = open(lib, u"Cinder Deck"_s);
    QVERIFY(device.handle);
    QCOMPARE(lib.deviceStartUpdate(device.handle, path.data()), 0);
    // One progress report confirms that the transfer began before the device is unplugged.
    QCOMPARE(queue().take(device.port, 1).size(), 1); // the first progress report
    lib.simUnplug("Cinder Deck"); // cut off
    lib.disConnectDevice(device.handle);

    // A later run finds the device in its updater, which takes the file directly.
    const CliRun found = CliRun::run(_first.path(), {u"status"_s});
    QCOMPARE(found.exitCode, 1);
    QVERIFY2(found.errors.contains(u"runs its updater"_s), qPrintable(found.errors));
    // The firmware command succeeds with the same file, and status afterwards reports V1.3.0 with
    // exit code 0.
    const CliRun update = CliRun::run(_first.path(), {u"firmware"_s, example});
    QVERIFY2(update.exitCode == 0, qPrintable(update.errors));
    // The completed transfer ends the mode.
    const CliRun after = CliRun::run(_first.path(), {u"status"_s});
    QVERIFY2(after.exitCode == 0, qPrintable(after.errors));
    QVERIFY2(after.lines.join(u'\n').contains(u"V1.3.0"_s), qPrintable(after.lines.join(u'\n')));
}

BREVANE_TEST_GUILESS_MAIN(TestSimState)

} // namespace tst_sim_state

#include "tst_sim_state.moc"
