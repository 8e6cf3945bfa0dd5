// The library stand-in as the program meets it: loaded by path, entries resolved by
// name, every request of every model answered with the bytes the layouts describe.

#include "test_main.h"

#include "sim_library_fixture.h"

#include <QtTest>

namespace tst_sim_library {

using namespace simtest;
using namespace Qt::StringLiterals;

namespace {

// Expected facts of one simulated model, compared with what the library reports: its preset count,
// how many positions are user positions, whether factory copies sit in the same list, and the slot
// (0 to 9) where a clone may appear.
struct ModelFacts
{
    int presets = 0;
    int userPresets = 0;
    // When true, the tests find the factory copy of a position 50 places further on: position 54
    // for position 4, position 50 for position 0.
    bool factoryInList = false;
    // Index into a preset's ten module ids, and also the bit tested in its mask: 1u << 9 = 0x200
    // for slot 9, 0x100 for slot 8.
    int cloneSlot = 9;
    QByteArray firmware; // patch, minor, major, release flag
};

// Picks the facts by exact port name. Any name not listed, here "Reef Otter", gets the last set:
// 15 presets, all of them user positions, no factory copies in the list, and clone slot 8.
ModelFacts facts(const QString &portName)
{
    if (portName == u"Cinder Deck"_s)
        return {100, 50, true, 9, QByteArray::fromHex("00020101")};
    if (portName == u"Ember Scout"_s)
        return {100, 50, true, 9, QByteArray::fromHex("09000101")};
    if (portName == u"Veloran 4"_s)
        return {50, 50, false, 9, QByteArray::fromHex("01030101")};
    if (portName == u"TONEKILN"_s)
        return {100, 50, true, 8, QByteArray::fromHex("04010101")};
    return {15, 15, false, 8, QByteArray::fromHex("02000101")};
}

} // namespace

// Each private slot is one test, and each _data slot fills the rows of the test of the same name.
// The helpers stack: exchange checks the send report and the receive layouts, ask and expectChange
// build on exchange, and expectReportOnly uses both exchange and ask.
class TestSimLibrary : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void exportsEveryEntry();
    void scanReportsEachPluggedModel_data();
    void scanReportsEachPluggedModel();
    void connectOpensOnlyOnePluggedModelsPair();
    void walkEveryRequest_data();
    void walkEveryRequest();
    void factoryPresetsUseUserIrsAndClones_data();
    void factoryPresetsUseUserIrsAndClones();
    void hundredPresetExportKeepsEveryPayloadValid();
    void deviceNoticesFromControls();
    void firmwareVersionAndUpdaterMode();
    void requestRecordsForTests();

private:
    // Sends one request; takes the send report and `answers` further messages, and
    // checks the report and the receive layouts. Order is what take() returns.
    QList<Message> exchange(const OpenDevice &device, int command, const QByteArray &payload,
                            int operation, int answers);
    // A READ request that must get exactly one answer, carrying the same command; returns that
    // answer's bytes.
    QByteArray ask(const OpenDevice &device, int command, const QByteArray &payload = {});
    // A WRITE request whose only answer is the data-changed notice 0x1b, carrying kind as a 32-bit
    // little-endian value.
    void expectChange(const OpenDevice &device, int command, const QByteArray &payload, int kind);
    // A request that gets only its send report; a 0x30 read follows to show that nothing else was
    // queued in between.
    void expectReportOnly(const OpenDevice &device, int command, const QByteArray &payload,
                          int operation = ZK_OPERATION_WRITE);

    // Loaded library and its resolved entries, shared by all tests; init() resets its simulated
    // state before each one.
    NativeLib lib;
};

void TestSimLibrary::initTestCase()
{
    // Five models: four with their own facts, and Reef Otter, which takes the default of facts().
    // The third entry carries a leading blank, while the tests name that model "Veloran 4".
    qputenv("BREVANE_SIM_DEVICES", "Cinder Deck,Ember Scout, Veloran 4,TONEKILN,Reef Otter");
    // On failure, the message joins the loader's error text with the names in lib.missing.
    QVERIFY2(lib.load(), qPrintable(lib.library.errorString() + lib.missing.join(u' ')));
}

// Runs before every test and every data row, so renames, writes, deletes and unplugs from one row
// do not reach the next.
void TestSimLibrary::init()
{
    lib.simReset();
    lib.simResetStorage(nullptr);
    // Drops messages an earlier test left in the callback queue, so that take() counts start from
    // nothing.
    queue().clear();
}

void TestSimLibrary::cleanupTestCase()
{
    lib.simReset();
}

// Sends one request, then takes the send report plus answers further messages for the device's
// port in a single take() call.
QList<Message> TestSimLibrary::exchange(const OpenDevice &device, int command,
                                        const QByteArray &payload, int operation, int answers)
{
    // The handle from send() identifies the transfer, and the report's fifth value must equal it.
    const int handle = send(lib, device, command, payload, operation);
    // QVERIFY and QCOMPARE return from the enclosing function on failure, which needs a void
    // function. The lambdas, called at once, provide one, and a failure leaves only the lambda, so
    // the messages are still returned.
    [&] {
        QVERIFY(handle > 0);
    }();
    const auto messages = queue().take(device.port, 1 + answers);
    [&] {
        QCOMPARE(messages.size(), 1 + answers);
        // Report layout: kind, the onSend entry, the device handle as an address, the command, the
        // transfer handle, then 0.
        const QList<qint64> report = {ZK_KIND_SEND, entry(&onSend), address(device.handle),
                                      command,      handle,         0};
        QCOMPARE(messages.first().values, report);
        // Each answer has seven values: the onReceive entry, the device handle, a non-zero fifth
        // value, a byte count in the sixth that matches the bytes carried, and 0 last.
        for (int i = 1; i < messages.size(); ++i) {
            const auto &m = messages[i];
            QCOMPARE(m.values.size(), 7);
            QCOMPARE(m.kind(), qint64(ZK_KIND_RECEIVE));
            QCOMPARE(m.values[1], entry(&onReceive));
            QCOMPARE(m.values[2], address(device.handle));
            QVERIFY(m.values[4] != 0);
            QCOMPARE(m.values[5], qint64(m.bytes.size()));
            QCOMPARE(m.values[6], qint64(0));
        }
    }();
    // Only the answers are returned; the leading report is dropped.
    return messages.mid(1);
}

QByteArray TestSimLibrary::ask(const OpenDevice &device, int command, const QByteArray &payload)
{
    const auto answers = exchange(device, command, payload, ZK_OPERATION_READ, 1);
    if (answers.size() != 1 || answers.first().command() != command) {
        // qFail records the failure but does not return, so the function returns an empty array
        // itself.
        QTest::qFail("no answer of the request's command", __FILE__, __LINE__);
        return {};
    }
    return answers.first().bytes;
}

void TestSimLibrary::expectChange(const OpenDevice &device, int command, const QByteArray &payload,
                                  int kind)
{
    const auto answers = exchange(device, command, payload, ZK_OPERATION_WRITE, 1);
    QCOMPARE(answers.size(), 1);
    // In the tests below, kind is 2 after preset changes, 4 after IR list changes and 3 after
    // clone list changes.
    QCOMPARE(answers.first().command(), qint64(0x1b));
    QCOMPARE(answers.first().bytes, le32(kind));
}

void TestSimLibrary::expectReportOnly(const OpenDevice &device, int command,
                                      const QByteArray &payload, int operation)
{
    // With zero answers, exchange still checks that the report arrives and then takes nothing
    // more.
    exchange(device, command, payload, operation, 0);
    // Answers come in order: the next request's report is the next message.
    QCOMPARE(ask(device, 0x30).size(), 4);
}

// Every entry resolved. InitHostApiDL refuses, with a non-zero result, a host table whose first
// field is 0 and also a null pointer; the fixture's own table gives 0.
void TestSimLibrary::exportsEveryEntry()
{
    QVERIFY(lib.missing.isEmpty());
    HostApi broken {0, &postIntList};
    QVERIFY(lib.InitHostApiDL(&broken) != 0);
    QVERIFY(lib.InitHostApiDL(nullptr) != 0);
    QCOMPARE(lib.InitHostApiDL(&lib.host), intptr_t(0));
}

void TestSimLibrary::scanReportsEachPluggedModel_data()
{
    QTest::addColumn<QString>("portName");
    // One row per model from portNames(), named after its port.
    for (const auto &name : portNames())
        QTest::newRow(qPrintable(name)) << name;
}

// Each plugged model shows one input index and one output index. Unplugging hides both, and
// plugging back in gives the same input index as before.
void TestSimLibrary::scanReportsEachPluggedModel()
{
    QFETCH(QString, portName);
    const auto in = lib.scan(true, portName);
    const auto out = lib.scan(false, portName);
    QCOMPARE(in.size(), 1);
    QCOMPARE(out.size(), 1);
    QVERIFY(in.first() >= 0 && out.first() >= 0);

    // simUnplug and simPlug take the UTF-8 port name and return 0 on success.
    QVERIFY(lib.simUnplug(portName.toUtf8().constData()) == 0);
    QCOMPARE(lib.scan(true, portName), QList<int>());
    QCOMPARE(lib.scan(false, portName), QList<int>());
    QVERIFY(lib.simPlug(portName.toUtf8().constData()) == 0);
    QCOMPARE(lib.scan(true, portName), in);
}

void TestSimLibrary::connectOpensOnlyOnePluggedModelsPair()
{
    // last() takes the final index scan() reports for the name; the scan test shows there is
    // exactly one.
    const auto ktr7In = lib.scan(true, u"Cinder Deck"_s).last();
    const auto ktr7Out = lib.scan(false, u"Cinder Deck"_s).last();
    const auto ktr3Out = lib.scan(false, u"Ember Scout"_s).last();
    char port[] = "97";
    // Ports of two different models, an input index of -1, and an unknown output index of 999 each
    // give no handle.
    QCOMPARE(lib.connectDevice(ktr7In, ktr3Out, port, &onReceive, &onState, &onSend), nullptr);
    QCOMPARE(lib.connectDevice(-1, ktr7Out, port, &onReceive, &onState, &onSend), nullptr);
    QCOMPARE(lib.connectDevice(ktr7In, 999, port, &onReceive, &onState, &onSend), nullptr);

    // Arms a refusal for the next connection only: the attempt right after it fails, and the one
    // after that succeeds.
    lib.simRefuseNextConnection();
    QCOMPARE(lib.connectDevice(ktr7In, ktr7Out, port, &onReceive, &onState, &onSend), nullptr);
    void *handle = lib.connectDevice(ktr7In, ktr7Out, port, &onReceive, &onState, &onSend);
    QVERIFY(handle);
    QVERIFY(lib.checkDeviceConnecting(handle));
    // One client at a time holds a model's ports.
    QCOMPARE(lib.connectDevice(ktr7In, ktr7Out, port, &onReceive, &onState, &onSend), nullptr);
    // The program registers its port even for a refused connection.
    lib.registerSendPort(nullptr, 5);
    // Closing frees the pair: no open device remains, and a new connection gets a handle different
    // from the first.
    lib.disConnectDevice(handle);
    QVERIFY(!lib.checkDeviceConnecting(handle));
    QCOMPARE(lib.simOpenDeviceCount(), 0);
    void *again = lib.connectDevice(ktr7In, ktr7Out, port, &onReceive, &onState, &onSend);
    QVERIFY(again);
    QVERIFY(again != handle);
    lib.disConnectDevice(again);
}

void TestSimLibrary::walkEveryRequest_data()
{
    QTest::addColumn<QString>("portName");
    for (const auto &name : portNames())
        QTest::newRow(qPrintable(name)) << name;
}

// Walks every request the library answers for one model, checked against the facts and the seeded
// storage. At the end the port's queue must be empty, so every message that each request produced
// has been taken.
void TestSimLibrary::walkEveryRequest()
{
    QFETCH(QString, portName);
    const ModelFacts model = facts(portName);
    const QByteArray port = portName.toUtf8();
    const CatalogueIds ids = catalogueIds(portName);
    // At least five user IR ids are needed because indices 0, 2 and 4 are used below; clone ids
    // must number exactly five, one per clone slot.
    QVERIFY(ids.userIr.size() >= 5);
    QCOMPARE(ids.clones.size(), 5);
    QCOMPARE(lib.simPresetCount(port.constData()), model.presets);
    // Taken before any request, so the reset of position 4 below can be compared with the seeded
    // content.
    const QByteArray seededFour = lib.presetPayload(portName, 4);

    const OpenDevice device = open(lib, portName);
    QVERIFY(device.handle);
    QVERIFY(lib.checkDeviceConnecting(device.handle));

    // Running mode: normal firmware.
    QCOMPARE(ask(device, 0x30), QByteArray::fromHex("00000000"));

    // Global data: the firmware record and one the program has no parser for.
    const auto global = subRecords(ask(device, 0x10));
    // Global data holds at least the firmware record at address 0x0101 and one other record.
    QVERIFY(global.size() >= 2);
    bool sawVersion = false;
    bool sawOther = false;
    for (const auto &record : global) {
        if (record.address == 0x0101) {
            QCOMPARE(record.data, model.firmware);
            sawVersion = true;
        } else {
            sawOther = true;
        }
    }
    QVERIFY(sawVersion && sawOther);

    // Preset list: 20-byte records of number, 15-byte name and one unused byte.
    const QByteArray list = ask(device, 0x40);
    // For example, 100 presets give 2000 bytes, and the 15 presets of Reef Otter give 300.
    QCOMPARE(list.size(), model.presets * 20);
    for (int i = 0; i < model.presets; ++i) {
        const QByteArray record = list.mid(i * 20, 20);
        QCOMPARE(readLe32(record, 0), i);
        // textField pads or cuts the expected name to the 15-byte field.
        QCOMPARE(record.mid(4, 15), textField(lib.presetName(portName, i).toUtf8(), 15));
        QCOMPARE(record.at(19), '\0');
    }
    // Position 0 is seeded as "My Clean" on every model, in bytes 4 to 11 of the first record.
    QCOMPARE(list.mid(4, 8), QByteArray("My Clean"));

    // IR and clone lists: five state bytes (1 empty), five 16-byte names.
    for (const int command : {0x20, 0x24}) {
        const QByteArray slots = ask(device, command);
        // 85 bytes: 5 state bytes, then 5 names of 16 bytes each; slot 2's name starts at 5 + 2 *
        // 16 = 37.
        QCOMPARE(slots.size(), 85);
        // The slot kind that simSlotState takes: 4 for the IR list 0x20 and 3 for the clone list
        // 0x24. The same numbers come back as change kinds.
        const int kind = command == 0x20 ? 4 : 3;
        for (int slot = 0; slot < 5; ++slot) {
            char name[32] = {};
            // Returns the slot's state, 1 for empty, and writes its name into the buffer; both
            // must match the list bytes.
            const int empty = lib.simSlotState(port.constData(), kind, slot, name, sizeof name);
            QCOMPARE(int(slots.at(slot)), empty);
            QCOMPARE(slots.mid(5 + slot * 16, 16), textField(QByteArray(name), 16));
        }
        // Seeded state of both lists on every model: slots 1 and 3 are empty.
        QCOMPARE(QByteArray(slots.constData(), 5), QByteArray::fromHex("0001000100"));
    }

    // Preset read: the stored payload, laid out as head and sub-records 255, 0, 1, 2, 3.
    for (const int position : {0, model.presets - 1}) {
        const QByteArray payload = ask(device, 0x4F, le32(position));
        QCOMPARE(payload, lib.presetPayload(portName, position));
        const PresetLayout preset = readPreset(payload);
        QVERIFY(preset.valid);
        QCOMPARE(preset.number, position);
        QCOMPARE(preset.addresses, (QList<int> {255, 0, 1, 2, 3}));
        QCOMPARE(preset.version, model.firmware);
        // The machine field holds the port name, padded to 16 bytes.
        QCOMPARE(preset.machine, textField(port, 16));
        QCOMPARE(preset.slotNum, 10);
        QVERIFY(preset.slotParamNum > 0);
        QCOMPARE(preset.slotIndexes.size(), 10);
        QCOMPARE(preset.moduleIds.size(), 10);
        // One row of slotParamNum words for each of the ten slots.
        QCOMPARE(preset.paramWords, 10 * preset.slotParamNum);
        QVERIFY(preset.footswitchValues > 0);
    }

    // Rename: 4-byte position and a 10-byte name; the device reports the change.
    expectChange(device, 0x4C, le32(3) + textField("Renamed", 10), 2);
    QCOMPARE(lib.presetName(portName, 3), u"Renamed"_s);
    QCOMPARE(ask(device, 0x40).mid(3 * 20 + 4, 15), textField("Renamed", 15));
    // Twelve characters are sent and only the first ten are kept, because a rename's name field is
    // ten bytes.
    expectChange(device, 0x4C, le32(3) + QByteArray("ABCDEFGHIJKL"), 2);
    QCOMPARE(lib.presetName(portName, 3), u"ABCDEFGHIJ"_s);

    // Write: the payload lands at the position in its first 4 bytes.
    QByteArray written = lib.presetPayload(portName, 0);
    // A copy of position 0 with its first four bytes set to 4 and the 16-byte name at offset 4
    // replaced. It must land unchanged at position 4 and read back byte for byte.
    written.replace(0, 4, le32(4));
    written.replace(4, 16, textField("Imported", 16));
    expectChange(device, 0x4F, written, 2);
    QCOMPARE(lib.presetPayload(portName, 4), written);
    QCOMPARE(ask(device, 0x4F, le32(4)), written);

    // Reset: back to the factory content (KVL8 and KRO9 from their own copy).
    expectChange(device, 0x1F, le32(4), 2);
    // A 0x1F reset of a user position restores the content seeded for it, saved earlier as
    // seededFour.
    QCOMPARE(lib.presetPayload(portName, 4), seededFour);
    if (model.factoryInList) {
        // When factory copies are in the list, position 54 is the factory source of position 4;
        // only the position field differs.
        QByteArray factory = lib.presetPayload(portName, 54);
        factory.replace(0, 4, le32(4));
        QCOMPARE(lib.presetPayload(portName, 4), factory);
    }
    expectChange(device, 0x1F, le32(0), 2);
    // Resetting position 0 drops the seeded "My Clean" name. When factory copies are listed, it
    // takes the name found at position 50.
    QVERIFY(lib.presetName(portName, 0) != u"My Clean"_s);
    if (model.factoryInList)
        QCOMPARE(lib.presetName(portName, 0), lib.presetName(portName, 50));
    // Factory positions have no factory state of their own.
    expectReportOnly(device, 0x1F, le32(model.userPresets));
    // On Reef Otter, 0x43 with position 4 gets only its report.
    if (portName == u"Reef Otter"_s)
        expectReportOnly(device, 0x43, le32(4));

    // IR and clone renames address the slot by its module id.
    expectChange(device, 0x22, le32(ids.userIr[2]) + textField("New IR", 16), 4);
    // The IR rename named the slot by its module id ids.userIr[2], and the new name shows at slot
    // 2, offset 5 + 2 * 16.
    QCOMPARE(ask(device, 0x20).mid(5 + 2 * 16, 16), textField("New IR", 16));
    // Clone renames also go by module id; ids.clones[0] is slot 0, whose name starts right after
    // the 5 state bytes.
    expectChange(device, 0x26, le32(ids.clones[0]) + textField("New Clone", 16), 3);
    QCOMPARE(ask(device, 0x24).mid(5, 16), textField("New Clone", 16));

    // Deletes: a list of module ids; those slots become empty.
    expectChange(device, 0x23, le32(ids.userIr[0]) + le32(ids.userIr[4]), 4);
    // Slots 0 and 4 became empty, and slots 1 and 3 were already empty from the seed, so the
    // states read 01 01 00 01 01. The emptied slot 0 also loses its name.
    const QByteArray irs = ask(device, 0x20);
    QCOMPARE(QByteArray(irs.constData(), 5), QByteArray::fromHex("0101000101"));
    QCOMPARE(irs.mid(5, 16), QByteArray(16, '\0'));
    // Clone slot 2 joins the seeded empty slots 1 and 3, giving 00 01 01 01 00.
    expectChange(device, 0x27, le32(ids.clones[2]), 3);
    QCOMPARE(QByteArray(ask(device, 0x24).constData(), 5), QByteArray::fromHex("0001010100"));

    // Unknown commands: the report only. (The firmware commands: tst_sim_firmware.)
    expectReportOnly(device, 0x77, QByteArray("\x01\x02", 2));

    lib.disConnectDevice(device.handle);
    QVERIFY(!lib.checkDeviceConnecting(device.handle));
    // Nothing is left queued for the port, so each request above produced exactly the messages its
    // checks took.
    QCOMPARE(queue().pending(device.port), 0);
}

void TestSimLibrary::factoryPresetsUseUserIrsAndClones_data()
{
    QTest::addColumn<QString>("portName");
    for (const auto &name : portNames())
        QTest::newRow(qPrintable(name)) << name;
}

// Scans every stored preset of one model. User IR ids must appear; a clone id may appear only in
// the model's clone slot, and must appear there at least once with its mask bit set and at least
// once without it. On Reef Otter the last user IR id must also appear.
void TestSimLibrary::factoryPresetsUseUserIrsAndClones()
{
    QFETCH(QString, portName);
    const ModelFacts model = facts(portName);
    const CatalogueIds ids = catalogueIds(portName);
    int withIr = 0;
    int withClone = 0;
    int withSwitchedOffClone = 0;
    int withCabLoader = 0;
    for (int position = 0; position < model.presets; ++position) {
        const PresetLayout preset = readPreset(lib.presetPayload(portName, position));
        QVERIFY(preset.valid);
        QCOMPARE(preset.moduleIds.size(), 10);
        for (const int id : preset.moduleIds) {
            withIr += ids.userIr.contains(id) ? 1 : 0;
            // Counted only on Reef Otter: any slot whose id is the last user IR id.
            withCabLoader += portName == u"Reef Otter"_s && id == ids.userIr.last() ? 1 : 0;
        }
        const int cloneId = preset.moduleIds[model.cloneSlot];
        if (ids.clones.contains(cloneId)) {
            // The clone slot's mask bit decides which count the preset adds to; on Cinder Deck
            // this is 1u << 9 = 0x200.
            if (preset.mask & (1u << model.cloneSlot))
                ++withClone;
            else
                ++withSwitchedOffClone;
        }
        // No slot other than the clone slot may hold a clone id.
        for (int slot = 0; slot < 10; ++slot) {
            if (slot != model.cloneSlot)
                QVERIFY(!ids.clones.contains(preset.moduleIds[slot]));
        }
    }
    QVERIFY(withIr > 0);
    QVERIFY(withClone > 0);
    QVERIFY(withSwitchedOffClone > 0);
    if (portName == u"Reef Otter"_s)
        QVERIFY(withCabLoader > 0);
}

// 100 preset reads and one list read make 101 requests, so 202 messages are expected: each report
// directly followed by its answer, in the order sent.
void TestSimLibrary::hundredPresetExportKeepsEveryPayloadValid()
{
    const OpenDevice device = open(lib, u"Cinder Deck"_s);
    QVERIFY(device.handle);
    QList<int> handles;
    for (int position = 0; position < 100; ++position)
        handles.append(send(lib, device, 0x4F, le32(position)));
    // Let a list read follow, as the program's own traffic would.
    handles.append(send(lib, device, 0x40));
    // The bytes are copied only now, after every answer went out.
    const auto messages = queue().take(device.port, 202);
    QCOMPARE(messages.size(), 202);
    for (int position = 0; position < 100; ++position) {
        // The report of position p is at index 2p and its answer at 2p + 1; position 3 uses
        // indices 6 and 7.
        const auto &report = messages[position * 2];
        const auto &answer = messages[position * 2 + 1];
        QCOMPARE(report.kind(), qint64(ZK_KIND_SEND));
        QCOMPARE(report.values[4], qint64(handles[position]));
        QCOMPARE(answer.command(), qint64(0x4F));
        QCOMPARE(answer.bytes, lib.presetPayload(u"Cinder Deck"_s, position));
    }
    // The list read's answer: 100 records of 20 bytes each.
    QCOMPARE(messages.last().bytes.size(), 2000);
    lib.disConnectDevice(device.handle);
}

// Events on the device reach an open client as notices, without any request: the start and end of
// a factory reset (0x32 carrying 1, then 0) and a rename made on the device (0x4a).
void TestSimLibrary::deviceNoticesFromControls()
{
    const QString portName = u"Cinder Deck"_s;
    const OpenDevice device = open(lib, portName);
    QVERIFY(device.handle);
    // Renames position 1 first, so the factory reset below can be seen restoring its seeded name,
    // "My Crunch".
    expectChange(device, 0x4C, le32(1) + textField("Mine", 10), 2);

    lib.simStartFactoryReset("Cinder Deck");
    auto notices = queue().take(device.port, 1);
    QCOMPARE(notices.size(), 1);
    QCOMPARE(notices.first().command(), qint64(0x32));
    QCOMPARE(notices.first().bytes, le32(1));
    lib.simEndFactoryReset("Cinder Deck");
    notices = queue().take(device.port, 1);
    QCOMPARE(notices.size(), 1);
    QCOMPARE(notices.first().command(), qint64(0x32));
    QCOMPARE(notices.first().bytes, le32(0));
    QCOMPARE(lib.presetName(portName, 1), u"My Crunch"_s);

    lib.simRenamePresetOnDevice("Cinder Deck", 7, "Stage Lead");
    notices = queue().take(device.port, 1);
    QCOMPARE(notices.size(), 1);
    QCOMPARE(notices.first().command(), qint64(0x4a));
    // A device rename carries the position and a 16-byte name, wider than the ten bytes of a
    // rename sent by the program.
    QCOMPARE(notices.first().bytes, le32(7) + textField("Stage Lead", 16));
    QCOMPARE(lib.presetName(portName, 7), u"Stage Lead"_s);
    lib.disConnectDevice(device.handle);
}

// Sets the firmware version and updater mode through sim entries and reads them back with 0x10 and
// 0x30. After simReset the model's defaults return.
void TestSimLibrary::firmwareVersionAndUpdaterMode()
{
    // Set before opening, so the firmware record then reads 00 01 01 00.
    lib.simSetFirmwareVersion("Ember Scout", 1, 1, 0, 0);
    OpenDevice device = open(lib, u"Ember Scout"_s);
    QVERIFY(device.handle);
    bool found = false;
    for (const auto &record : subRecords(ask(device, 0x10))) {
        if (record.address == 0x0101) {
            QCOMPARE(record.data, QByteArray::fromHex("00010100"));
            found = true;
        }
    }
    QVERIFY(found);

    lib.simSetUpdaterMode("Ember Scout", 1);
    // In updater mode, the 0x30 answer reads 00 01 00 00 instead of all zeros.
    QCOMPARE(ask(device, 0x30), QByteArray::fromHex("00010000"));
    // The updater answers nothing else.
    exchange(device, 0x40, {}, ZK_OPERATION_READ, 0);
    // Updater mode still holds after the unanswered list read.
    QCOMPARE(ask(device, 0x30), QByteArray::fromHex("00010000"));
    lib.disConnectDevice(device.handle);

    // simReset brings the default firmware back.
    lib.simReset();
    // The device was closed before simReset, so a new one is opened.
    device = open(lib, u"Ember Scout"_s);
    QCOMPARE(ask(device, 0x30), QByteArray::fromHex("00000000"));
    for (const auto &record : subRecords(ask(device, 0x10))) {
        // Only a 0x0101 record is compared, against the Ember Scout default from facts().
        if (record.address == 0x0101)
            QCOMPARE(record.data, QByteArray::fromHex("09000101"));
    }
    lib.disConnectDevice(device.handle);
}

// Reads back, through sim entries, what the library records about connections, filters and
// requests.
void TestSimLibrary::requestRecordsForTests()
{
    const OpenDevice device = open(lib, u"TONEKILN"_s);
    QVERIFY(device.handle);
    int in = -1;
    int out = -1;
    // Returns 1 when a connection was recorded and writes its input and output indices.
    QCOMPARE(lib.simLastConnection(&in, &out), 1);
    QCOMPARE(in, lib.scan(true, u"TONEKILN"_s).last());
    QCOMPARE(out, lib.scan(false, u"TONEKILN"_s).last());

    uint8_t commands[] = {0x4F, 0x1F};
    // A null buffer of size 0 gets -1.
    QCOMPARE(lib.simNoFilterArray(nullptr, 0), -1);
    lib.setNoFilterArray(device.handle, commands, 2);
    uint8_t copied[8] = {};
    // Returns the count given to setNoFilterArray, which is 2, and copies that many commands.
    QCOMPARE(lib.simNoFilterArray(copied, sizeof copied), 2);
    QCOMPARE(copied[0], uint8_t(0x4F));
    QCOMPARE(copied[1], uint8_t(0x1F));

    ask(device, 0x30);
    ask(device, 0x4F, le32(9));
    ask(device, 0x4F, le32(11));
    // Only the three requests sent here are counted: 0x4F twice and 0x30 once; -1 counts every
    // command.
    QCOMPARE(lib.simRequestCount(0x4F), 2);
    QCOMPARE(lib.simRequestCount(0x30), 1);
    QCOMPARE(lib.simRequestCount(-1), 3);
    uint8_t payload[2] = {};
    int32_t operation = 0;
    // Returns the full payload size, 4, while copying only the two bytes the buffer holds. The
    // first of these is 11, the position of the later 0x4F read, and the operation recorded is a
    // read.
    QCOMPARE(lib.simLastRequest(0x4F, payload, sizeof payload, &operation), 4);
    QCOMPARE(payload[0], uint8_t(11));
    QCOMPARE(operation, int32_t(ZK_OPERATION_READ));
    // A command never sent gives -1.
    QCOMPARE(lib.simLastRequest(0x55, nullptr, 0, nullptr), -1);

    // The disconnect counter rises by one when the device is closed.
    QCOMPARE(lib.simDisconnectCount(), 0);
    lib.disConnectDevice(device.handle);
    QCOMPARE(lib.simDisconnectCount(), 1);
}

BREVANE_TEST_GUILESS_MAIN(TestSimLibrary)

} // namespace tst_sim_library

#include "tst_sim_library.moc"
