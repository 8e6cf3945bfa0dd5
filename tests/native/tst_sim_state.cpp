// The simulated devices remember what they store, like a real device across power
// cycles: one state file per model, written whole after every change.

#include "sim_library_fixture.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

using namespace simtest;
using namespace Qt::StringLiterals;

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
    void unwritableFolderKeepsWorkingInMemory();

private:
    void renameOnDevice(const QString &portName, int position, const QByteArray &name);

    NativeLib lib;
    QTemporaryDir _first;
    QTemporaryDir _second;
};

void TestSimState::initTestCase()
{
    qputenv("BREVANE_SIM_DEVICES", "Cinder Deck,Veloran 4,Reef Otter");
    QVERIFY2(lib.load(), qPrintable(lib.library.errorString() + lib.missing.join(u' ')));
    QVERIFY(_first.isValid() && _second.isValid());
}

void TestSimState::init()
{
    lib.simReset();
    lib.simSetStateDir(_first.path().toUtf8().constData());
    lib.simResetStorage(nullptr);
    queue().clear();
}

void TestSimState::cleanupTestCase()
{
    lib.simSetStateDir(nullptr);
    lib.simReset();
}

// A rename through the request, as the program sends it; waits for the notice.
void TestSimState::renameOnDevice(const QString &portName, int position, const QByteArray &name)
{
    const OpenDevice device = open(lib, portName);
    QVERIFY(device.handle);
    QVERIFY(send(lib, device, 0x4C, le32(position) + textField(name, 10), ZK_OPERATION_WRITE) > 0);
    const auto messages = queue().take(device.port, 2);
    QCOMPARE(messages.size(), 2);
    QCOMPARE(messages.last().command(), qint64(0x1b));
    lib.disConnectDevice(device.handle);
}

void TestSimState::changeIsWrittenWhole()
{
    renameOnDevice(u"Cinder Deck"_s, 2, "Kept");
    QFile file(_first.filePath(u"ktr7_state.json"_s));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const auto state = QJsonDocument::fromJson(file.readAll()).object();
    QCOMPARE(state.value(u"model"_s).toString(), u"KTR7"_s);
    const auto presets = state.value(u"presets"_s).toArray();
    QCOMPARE(presets.size(), 100);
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
    const QByteArray saved = qgetenv("BREVANE_SIM_STATE");
    qputenv("BREVANE_SIM_STATE", folder.path().toUtf8());
    lib.simSetStateDir(nullptr);
    renameOnDevice(u"Reef Otter"_s, 0, "Envy");
    QVERIFY(QFile::exists(folder.filePath(u"kro9_state.json"_s)));
    lib.simSetStateDir("");
    QCOMPARE(lib.presetName(u"Reef Otter"_s, 0), u"Envy"_s);
    qputenv("BREVANE_SIM_STATE", saved);
}

void TestSimState::unreadableStateMeansSeededContents_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("not JSON") << QByteArray("\x00\x01garbage{", 10);
    QTest::newRow("another model") << QByteArray(R"({"format":1,"model":"KTR3","presets":[]})");
    QTest::newRow("too few presets") << QByteArray(
        R"({"format":1,"model":"KRO9","presets":["00"],"irSlots":[],"cloneSlots":[]})");
    QTest::newRow("empty file") << QByteArray();
}

void TestSimState::unreadableStateMeansSeededContents()
{
    QFETCH(QByteArray, content);
    const QString seeded = lib.presetName(u"Reef Otter"_s, 0);
    renameOnDevice(u"Reef Otter"_s, 0, "Changed");

    QTemporaryDir folder;
    QFile file(folder.filePath(u"kro9_state.json"_s));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
    file.close();
    lib.simSetStateDir(folder.path().toUtf8().constData());
    QCOMPARE(lib.simPresetCount("Reef Otter"), 15);
    QCOMPARE(lib.presetName(u"Reef Otter"_s, 0), seeded);
    // And the device still works and stores from there.
    renameOnDevice(u"Reef Otter"_s, 0, "Again");
    QCOMPARE(lib.presetName(u"Reef Otter"_s, 0), u"Again"_s);
}

void TestSimState::resetStorageRestoresTheSeed()
{
    const QByteArray seeded = lib.presetPayload(u"Cinder Deck"_s, 1);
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

void TestSimState::unwritableFolderKeepsWorkingInMemory()
{
    QTemporaryDir folder;
    const QString blocker = folder.filePath(u"file"_s);
    QFile file(blocker);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    // A folder below a plain file can never be created.
    lib.simSetStateDir((blocker + u"/state"_s).toUtf8().constData());
    renameOnDevice(u"Cinder Deck"_s, 0, "Memory");
    QCOMPARE(lib.presetName(u"Cinder Deck"_s, 0), u"Memory"_s);
}

QTEST_GUILESS_MAIN(TestSimState)
#include "tst_sim_state.moc"
