// The device data provider on a real event loop: the global data and the
// file-manage rule, the lists as the simulated devices send them, the response
// and acknowledgement dispatch, the selection, and the single-item operations
// with the bytes the device receives.
#include "test_main.h"

#include "data_fixture.h"

#include "extension/ex_int.h"
#include "model/catch_file.h"
#include "model/global_model.h"
#include "presets/preset_reset.h"
#include "runtime/poll_wait.h"
#include "ui_boundary/ui_facade.h"

#include "scripted_ui_host.h"

#include <QSignalSpy>
#include <QTimer>

#include <qcoro/qcorotask.h>

namespace tst_device_data {

using namespace Qt::StringLiterals;
using namespace DataFixture;

namespace {

// Port names of the three simulated devices the tests connect to.
constexpr const char *cinderDeck = "Cinder Deck";
constexpr const char *emberScout = "Ember Scout";
constexpr const char *reefOtter = "Reef Otter";

// A global-data record: the address as coverIntToList2 gives it, the data size the same way, then
// the data; the raw rows below write this layout by hand to break it.
QList<int> record(int address, const QList<int> &data)
{
    QList<int> bytes = ZkMIDIMessage::coverIntToList2(address);
    bytes << ZkMIDIMessage::coverIntToList2(data.size()) << data;
    return bytes;
}

// States come first, then each name as text(name, 16), in the layout of a slot-list answer.
QList<int> slotPayload(const QList<int> &states, const QStringList &names)
{
    QList<int> bytes = states;
    for (const QString &name : names)
        bytes << text(name, 16);
    return bytes;
}

template<class T> T await(QCoro::Task<T> &&task)
{
    return QCoro::waitFor(std::move(task));
}

} // namespace

class TestDeviceData : public QObject
{
    Q_OBJECT

private:
    // The fixture owns the simulator; _sim is declared after it so the reference binds to an
    // already-built member.
    SimTestFixture _fixture;
    Sim &_sim = _fixture.sim;
    // Rebuilt in init and destroyed in cleanup, so each test starts with a new provider.
    std::unique_ptr<Rig> _rig;

    // Valid only between init and cleanup, while _rig exists.
    DeviceDataProvider &data() { return *_rig->data; }

    // Fills the preset list from an answer of the given numbers.
    void loadPresets(int count)
    {
        // Entry i gets number i and the name "Preset i", e.g. 3 gives "Preset 3".
        QList<std::pair<int, QString>> presets;
        for (int i = 0; i < count; ++i)
            presets.append({i, u"Preset %1"_s.arg(i)});
        // Delivered as if the device had answered with the list; flushBus lets the provider handle
        // it before the count is checked.
        fireNotice(0x40, presetListPayload(presets));
        QVERIFY(flushBus());
        QCOMPARE(data().presetList().size(), count);
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY2(_fixture.load(), qPrintable(_fixture.error())); }

    void init()
    {
        // The fixture is reset before the rig is built, and the bus is flushed so startup events
        // are handled before the test body runs.
        _fixture.init();
        _rig = std::make_unique<Rig>();
        QVERIFY(flushBus());
    }

    void cleanup()
    {
        // The rig goes first, so no provider is left reacting while the fixture cleans up.
        _rig.reset();
        QVERIFY(_fixture.cleanup());
    }

    // ---- global data -------------------------------------------------------

    void globalData_data()
    {
        QTest::addColumn<QList<int>>("payload");
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");

        // An empty answer leaves the empty version alone.
        QTest::newRow("empty answer") << QList<int> {} << u""_s << u""_s;
        QTest::newRow("release 1.1.0") << record(0x0101, {0, 1, 1, 1}) << u""_s << u"V1.1.0"_s;
        // The parser skips the unknown record by its declared size and reads the version record
        // after it: {9, 0, 1, 1} gives V1.0.9.
        QTest::newRow("unknown record first")
            << (record(0x0200, {1, 0}) + record(0x0101, {9, 0, 1, 1})) << u""_s << u"V1.0.9"_s;
        // The bytes are read in reverse for the number and the last byte picks the letter: {3, 2,
        // 1, 0} gives B1.2.3, a last byte of 1 gives V.
        QTest::newRow("test firmware") << record(0x0101, {3, 2, 1, 0}) << u""_s << u"B1.2.3"_s;
        QTest::newRow("three bytes, flag is the last")
            << record(0x0101, {0, 1, 1}) << u""_s << u"V1.1.0"_s;
        // Two bytes are too few for a version, so the earlier one survives.
        QTest::newRow("two bytes keep the version")
            << record(0x0101, {1, 1}) << u"V1.0.0"_s << u"V1.0.0"_s;
        // A declared size past the end of the answer, a size field cut off, or a size field of
        // 0xff 0xff: each row keeps the earlier version.
        QTest::newRow("claims more than it holds")
            << QList<int> {0x01, 0x01, 0x10, 0x00, 1, 2} << u"V1.0.0"_s << u"V1.0.0"_s;
        QTest::newRow("ends inside the size field")
            << QList<int> {0x01, 0x01, 0x04} << u"V1.0.0"_s << u"V1.0.0"_s;
        QTest::newRow("negative size")
            << QList<int> {0x01, 0x01, 0xff, 0xff, 0, 1, 1, 1} << u"V1.0.0"_s << u"V1.0.0"_s;
    }

    void globalData()
    {
        QFETCH(QList<int>, payload);
        QFETCH(QString, before);
        QFETCH(QString, after);
        // A fresh model holding the row's earlier version, so rows can show it surviving.
        GlobalModel model;
        model.firmWareVersion = before;
        model.updateGlobalData(payload);
        QCOMPARE(model.firmWareVersion, after);
        // Release status must follow the letter: true exactly when the version starts with V,
        // false for an empty one.
        QCOMPARE(model.firmWareisRelease(), after.startsWith(u'V'));
    }

    void fileManageRule_data()
    {
        QTest::addColumn<QString>("port");
        QTest::addColumn<QList<int>>("firmware"); // major, minor, patch, release; empty: default
        QTest::addColumn<QString>("version");
        QTest::addColumn<bool>("offered");

        // Rows on the device with three-part model KTR3 offer file manage from release 1.1.0 on;
        // 1.10.0 shows the minor number compared as a number, not as text, and test firmware is
        // offered whatever its number.
        QTest::newRow("KTR3 V1.0.9")
            << u"Ember Scout"_s << QList<int> {1, 0, 9, 1} << u"V1.0.9"_s << false;
        QTest::newRow("KTR3 V0.9.9")
            << u"Ember Scout"_s << QList<int> {0, 9, 9, 1} << u"V0.9.9"_s << false;
        QTest::newRow("KTR3 V1.1.0")
            << u"Ember Scout"_s << QList<int> {1, 1, 0, 1} << u"V1.1.0"_s << true;
        QTest::newRow("KTR3 V1.10.0")
            << u"Ember Scout"_s << QList<int> {1, 10, 0, 1} << u"V1.10.0"_s << true;
        QTest::newRow("KTR3 test firmware")
            << u"Ember Scout"_s << QList<int> {1, 0, 0, 0} << u"B1.0.0"_s << true;
        // The other models offer file manage whatever their firmware, even an old release.
        QTest::newRow("KTR7") << u"Cinder Deck"_s << QList<int> {} << QString() << true;
        QTest::newRow("KTR7 old release")
            << u"Cinder Deck"_s << QList<int> {0, 1, 0, 1} << u"V0.1.0"_s << true;
        QTest::newRow("KCB4") << u"TONEKILN"_s << QList<int> {} << QString() << true;
        QTest::newRow("KVL8") << u"Veloran 4"_s << QList<int> {} << QString() << true;
        QTest::newRow("KRO9") << u"Reef Otter"_s << QList<int> {} << QString() << true;
    }

    void fileManageRule()
    {
        QFETCH(QString, port);
        QFETCH(QList<int>, firmware);
        QFETCH(QString, version);
        QFETCH(bool, offered);
        const QByteArray portName = port.toUtf8();
        // Only rows that give firmware change the simulator; the others keep its default version.
        if (!firmware.isEmpty())
            _sim.setFirmwareVersion(portName.constData(), firmware[0], firmware[1], firmware[2],
                                    firmware[3]);
        QVERIFY(_rig->connect(_sim, portName.constData()));
        // The version is checked only where the row names one.
        if (!version.isEmpty())
            QCOMPARE(data().globalModel().firmWareVersion, version);

        PageProvider &pages = *_rig->pages;
        QCOMPARE(pages.pages.contains(HomeContentEnum::fileManage), offered);
        QCOMPARE(data().fileManageOffered(), offered);
        // Offered means two page titles and file manage as current page; otherwise only the
        // upgrade page.
        QCOMPARE(pages.pageTitles.size(), offered ? 2 : 1);
        QCOMPARE(pages.currentPageKey,
                 offered ? HomeContentEnum::fileManage : HomeContentEnum::fmUpgrade);
    }

    // No device is connected here: the notice alone reaches the provider.
    void fileManageRuleNeedsAVersion()
    {
        // An answer without a version record, while none is known: nothing offered.
        fireNotice(0x10, record(0x0200, {1, 0}));
        // Flushed twice so any event fired while handling the first one is handled before the
        // checks.
        QVERIFY(flushBus());
        QVERIFY(flushBus());
        QVERIFY(data().globalModel().firmWareVersion.isEmpty());
        QCOMPARE(_rig->pages->pages, QList<HomeContentEnum> {HomeContentEnum::fmUpgrade});
    }

    // ---- lists -------------------------------------------------------------

    void listsFromTheDevice_data()
    {
        QTest::addColumn<QString>("port");
        QTest::addColumn<int>("count");
        QTest::addColumn<QStringList>("labels"); // first, 51st (when there), last

        // For the 100-preset device P01 is first, F01 the 51st and F50 the last.
        QTest::newRow("KTR7") << u"Cinder Deck"_s << 100
                              << QStringList {u"P01"_s, u"F01"_s, u"F50"_s};
        QTest::newRow("KVL8") << u"Veloran 4"_s << 50 << QStringList {u"P01"_s, u"P50"_s};
        QTest::newRow("KRO9") << u"Reef Otter"_s << 15 << QStringList {u"A01"_s, u"E03"_s};
    }

    void listsFromTheDevice()
    {
        QFETCH(QString, port);
        QFETCH(int, count);
        QFETCH(QStringList, labels);
        const QByteArray portName = port.toUtf8();
        QVERIFY(_rig->connect(_sim, portName.constData()));
        // All three lists are fetched before any of them is compared.
        QVERIFY(_rig->fetch(0x40));
        QVERIFY(_rig->fetch(0x24));
        QVERIFY(_rig->fetch(0x20));

        QCOMPARE(data().presetList().size(), count);
        // The provider and the simulator must agree on how many presets exist.
        QCOMPARE(_sim.presetCount(portName.constData()), count);
        for (int p = 0; p < count; ++p) {
            QCOMPARE(data().presetList()[p].index, p);
            QCOMPARE(data().presetList()[p].name, _sim.storedPresetName(portName.constData(), p));
        }
        QCOMPARE(ExInt::getPresetPrefix(0), labels.first());
        QCOMPARE(ExInt::getPresetPrefix(count - 1), labels.last());
        // labels[1] is the 51st label when there are more than 50 presets, otherwise the 50th when
        // a middle label is given; the 50-preset row gives only two labels, so neither check runs.
        if (count > 50)
            QCOMPARE(ExInt::getPresetPrefix(50), labels[1]);
        else if (labels.size() > 2)
            QCOMPARE(ExInt::getPresetPrefix(49), labels[1]);

        // Every device here has five clone and five IR slots.
        QCOMPARE(data().soundCloneList().size(), 5);
        QCOMPARE(data().irList().size(), 5);
        for (int slot = 0; slot < 5; ++slot) {
            const auto [cloneEmpty, cloneName] =
                _sim.storedSlot(portName.constData(), kindClones, slot);
            QCOMPARE(data().soundCloneList()[slot].index, slot);
            QCOMPARE(data().soundCloneList()[slot].isEmpty, cloneEmpty);
            QCOMPARE(data().soundCloneList()[slot].scName, cloneName);
            const auto [irEmpty, irName] = _sim.storedSlot(portName.constData(), kindIrs, slot);
            QCOMPARE(data().irList()[slot].isEmpty, irEmpty);
            // An IR without a name shows as "User IR n", numbered from 1.
            QCOMPARE(data().irList()[slot].irName,
                     irName.isEmpty() ? u"User IR %1"_s.arg(slot + 1) : irName);
        }
    }

    void presetListAnswers_data()
    {
        QTest::addColumn<QList<int>>("payload");
        QTest::addColumn<QStringList>("names");

        // Records are 20 values long: two records plus five stray values make 45, and the stray
        // tail is ignored.
        const QList<int> two = presetListPayload({{0, u"Clean"_s}, {1, u"Lead"_s}});
        QTest::newRow("45 bytes: two presets")
            << (two + QList<int> {1, 2, 3, 4, 5}) << QStringList {u"Clean"_s, u"Lead"_s};
        // Nineteen values, one short of a record, give no presets at all.
        QTest::newRow("shorter than one record") << QList<int>(19, 65) << QStringList {};
        QList<int> unprintable = presetListPayload({{0, u"AB"_s}});
        unprintable[6] = 0xC8; // a byte outside the name characters ends the name
        QTest::newRow("name ends at an unprintable byte") << unprintable << QStringList {u"AB"_s};
    }

    void presetListAnswers()
    {
        QFETCH(QList<int>, payload);
        QFETCH(QStringList, names);
        fireNotice(0x40, payload);
        QVERIFY(flushBus());
        QStringList got;
        for (const auto &item : std::as_const(data().presetList()))
            got << item.name;
        QCOMPARE(got, names);
    }

    void slotListAnswers_data()
    {
        QTest::addColumn<int>("command");
        QTest::addColumn<QList<int>>("payload");
        QTest::addColumn<QList<bool>>("empty");
        QTest::addColumn<QStringList>("names");

        const QStringList five {u"A"_s, u"B"_s, u"C"_s, u"D"_s, u""_s};
        // State 1 marks a slot empty, 0 and 2 do not; an unnamed IR gets its default name.
        QTest::newRow("IR states") << 0x20 << slotPayload({1, 0, 0, 1, 2}, five)
                                   << QList<bool> {true, false, false, true, false}
                                   << QStringList {u"A"_s, u"B"_s, u"C"_s, u"D"_s, u"User IR 5"_s};
        // A clone with an empty name keeps it: no default is put in.
        QTest::newRow("clone keeps an empty name")
            << 0x24 << slotPayload({0, 1, 1, 1, 0}, five)
            << QList<bool> {false, true, true, true, false}
            << QStringList {u"A"_s, u"B"_s, u"C"_s, u"D"_s, u""_s};
        // Only the first name is complete; the two stray values do not make a name, so slots 2 to
        // 5 fall back to their defaults.
        QTest::newRow("IR name cut short")
            << 0x20 << (slotPayload({0, 0, 0, 0, 0}, {u"A"_s}) + QList<int> {66, 67})
            << QList<bool>(5, false)
            << QStringList {u"A"_s, u"User IR 2"_s, u"User IR 3"_s, u"User IR 4"_s, u"User IR 5"_s};
        // Missing states count as empty and the clone names stay null.
        QTest::newRow("clone: three state bytes only")
            << 0x24 << QList<int> {0, 1, 0} << QList<bool> {false, true, false, true, true}
            << QStringList(5, QString());
        // An empty answer gives five empty IR slots, all with default names.
        QTest::newRow("IR: empty answer")
            << 0x20 << QList<int> {} << QList<bool>(5, true)
            << QStringList {u"User IR 1"_s, u"User IR 2"_s, u"User IR 3"_s, u"User IR 4"_s,
                            u"User IR 5"_s};
    }

    void slotListAnswers()
    {
        QFETCH(int, command);
        QFETCH(QList<int>, payload);
        QFETCH(QList<bool>, empty);
        QFETCH(QStringList, names);
        fireNotice(command, payload);
        QVERIFY(flushBus());
        QList<bool> gotEmpty;
        QStringList gotNames;
        // The command picks the list the answer went to: 0x20 for IRs, otherwise clones.
        if (command == 0x20) {
            for (const auto &ir : std::as_const(data().irList()))
                gotEmpty << ir.isEmpty, gotNames << ir.irName;
        } else {
            for (const auto &clone : std::as_const(data().soundCloneList()))
                gotEmpty << clone.isEmpty, gotNames << clone.scName;
        }
        QCOMPARE(gotEmpty, empty);
        QCOMPARE(gotNames, names);
    }

    // ---- notices -----------------------------------------------------------

    void dataChangedNotice_data()
    {
        QTest::addColumn<QList<int>>("payload");
        QTest::addColumn<int>("fetched"); // 0: nothing

        // The kind is read as a 32-bit value: 3 fetches clones, 4 IRs, 1 nothing, the other kinds
        // presets; a one-byte payload falls back to presets too.
        QTest::newRow("kind 0") << le32(0) << 0x40;
        QTest::newRow("kind 1") << le32(1) << 0;
        QTest::newRow("kind 2") << le32(2) << 0x40;
        QTest::newRow("kind 3") << le32(3) << 0x24;
        QTest::newRow("kind 4") << le32(4) << 0x20;
        QTest::newRow("kind 5") << le32(5) << 0x40;
        QTest::newRow("cut short") << QList<int> {3} << 0x40;
    }

    void dataChangedNotice()
    {
        QFETCH(QList<int>, payload);
        QFETCH(int, fetched);
        QVERIFY(_rig->connect(_sim, cinderDeck));
        QVERIFY(_rig->fetch(0x40));
        // Two rows are selected first so the kind-1 row can show the selection surviving in its
        // order.
        data().onCheck(FileManageEnum::presetManage, true, 2, false, -1);
        data().onCheck(FileManageEnum::presetManage, true, 1, false, -1);
        const QList<int> lists {0x40, 0x24, 0x20};
        // Request counts before the notice, so only requests it causes are counted.
        QList<int> before;
        for (int command : lists)
            before << _sim.requestCount(command);

        QSignalSpy changed(_rig->data.get(), &DeviceDataProvider::changed);
        // Cleared so only answers that follow the notice are recorded.
        _rig->answers.clear();
        fireNotice(0x1b, payload);
        QVERIFY(flushBus());
        if (fetched == 0) {
            // A notice that fetches nothing leaves the selection as it was; a refetch clears it.
            QCOMPARE(data().selectSet(), (QList<int> {2, 1}));
        } else {
            DATA_TRY_VERIFY(_rig->answers.contains(fetched));
            QVERIFY(data().selectSet().isEmpty());
        }
        // A second flush so the refetched list's answer is handled before the change count is
        // taken.
        QVERIFY(flushBus());
        // Every answer announces a change, the kind-1 notice excepted.
        QCOMPARE(changed.count(), _rig->answers.size() - (fetched == 0 ? 1 : 0));
        // Only the fetched list is requested once more; the others not at all.
        for (int i = 0; i < lists.size(); ++i)
            QCOMPARE(_sim.requestCount(lists[i]), before[i] + (lists[i] == fetched ? 1 : 0));
    }

    void factoryReset()
    {
        // Created in the test, so its overlay and route counters cover this test only.
        ScriptedUiHost host;
        QVERIFY(_rig->connect(_sim, cinderDeck));
        QVERIFY(_rig->fetch(0x40));
        // A selection made before the reset, to show that it survives the reset and is cleared at
        // its end.
        data().onCheck(FileManageEnum::presetManage, true, 4, false, -1);

        // The provider learns of the reset through the simulated device, hence the wait.
        _sim.startFactoryReset(cinderDeck);
        DATA_TRY_VERIFY(data().factoryResetting());
        QCOMPARE(host.busyOverlaysShown, 1);
        QCOMPARE(host.routes, 1);

        // While the device resets, its change notices are not followed.
        const int presetRequests = _sim.requestCount(0x40);
        // Kind 2 would normally refetch the presets; during the reset it is ignored.
        fireNotice(0x1b, le32(2));
        QVERIFY(flushBus());
        QCOMPARE(_sim.requestCount(0x40), presetRequests);
        QCOMPARE(data().selectSet(), QList<int> {4});

        // Cleared so only the answers that follow the end of the reset are counted.
        _rig->answers.clear();
        _sim.endFactoryReset(cinderDeck);
        DATA_TRY_VERIFY(!data().factoryResetting());
        QCOMPARE(host.routes, 0);
        QVERIFY(data().selectSet().isEmpty());
        DATA_TRY_COMPARE(_rig->answers.size(), 4); // 0x32, then the three lists
        QCOMPARE(_rig->answers, (QList<int> {0x32, 0x40, 0x24, 0x20}));
        // The end of the reset opens no second overlay.
        QCOMPARE(host.busyOverlaysShown, 1);
    }

    // A device that goes away in the middle of its factory reset never sends the
    // notice that ends it: the reset ends with the device, and its overlay goes
    // (never a dialog that someone opened above it).
    void factoryResetEndsWhenTheDeviceGoes_data()
    {
        QTest::addColumn<bool>("dialogAbove");
        QTest::newRow("overlay on top") << false;
        QTest::newRow("another dialog above it") << true;
    }

    void factoryResetEndsWhenTheDeviceGoes()
    {
        QFETCH(bool, dialogAbove);
        ScriptedUiHost host;
        QVERIFY(_rig->connect(_sim, cinderDeck));
        QSignalSpy resetting(_rig->data.get(), &DeviceDataProvider::factoryResettingChanged);
        _sim.startFactoryReset(cinderDeck);
        DATA_TRY_VERIFY(data().factoryResetting());
        QCOMPARE(host.routes, 1);
        // Opened only in the row with a dialog above, to show that closing the reset's overlay
        // spares it.
        BusyOverlay above;
        if (dialogAbove)
            above = LoadingUtils::showLoading();

        _sim.unplug(cinderDeck);
        DATA_TRY_VERIFY(!data().factoryResetting());
        // With a dialog on top the reset's route stays and that dialog stays open; only closing it
        // leaves no overlay open.
        QCOMPARE(host.routes, dialogAbove ? 1 : 0);
        QCOMPARE(above.isOpen(), dialogAbove);
        above.close();
        QCOMPARE(host.busyOverlaysOpen, 0);
        // Two changes: on when the reset started, off when the device went.
        QCOMPARE(resetting.count(), 2);

        // Found again, its change notices are followed again.
        _sim.plug(cinderDeck);
        // Reconnected, then flushed so the connection's own events are handled before the notice.
        DATA_TRY_COMPARE(_rig->connector->status(), ConnectionStatus::connected);
        QVERIFY(flushBus());
        const int presetRequests = _sim.requestCount(0x40);
        fireNotice(0x1b, le32(2));
        DATA_TRY_COMPARE(_sim.requestCount(0x40), presetRequests + 1);
    }

    void factoryResetStateWhileIdle()
    {
        ScriptedUiHost host;
        QSignalSpy changed(_rig->data.get(), &DeviceDataProvider::changed);
        // Neither a 0 nor a cut-short notice starts a reset, yet each one still announces a
        // change.
        fireNotice(0x32, le32(0));
        fireNotice(0x32, {1}); // cut short
        QVERIFY(flushBus());
        QVERIFY(!data().factoryResetting());
        QCOMPARE(host.busyOverlaysShown, 0);
        QCOMPARE(changed.count(), 2);

        // A second 1 ends a reset too.
        fireNotice(0x32, le32(1));
        QVERIFY(flushBus());
        QCOMPARE(host.routes, 1);
        fireNotice(0x32, le32(1));
        QVERIFY(flushBus());
        QVERIFY(!data().factoryResetting());
        QCOMPARE(host.routes, 0);
    }

    void presetNameNotice()
    {
        QVERIFY(_rig->connect(_sim, cinderDeck));
        QVERIFY(_rig->fetch(0x40));
        // A copy, so the expected list can be built from it with only entry 4 changed.
        const auto before = data().presetList();
        // The simulator renames the preset and sends its notice; the provider must pick it up.
        _sim.renamePresetOnDevice(cinderDeck, 4, "Fuzz Wall");
        DATA_TRY_COMPARE(data().presetList()[4].name, u"Fuzz Wall"_s);
        auto expected = before;
        expected[4].name = u"Fuzz Wall"_s;
        QCOMPARE(data().presetList(), expected);

        // Notices that name no entry change nothing.
        fireNotice(0x4a, le32(500) + text(u"Nowhere"_s, 15));
        fireNotice(0x4a, le32(-1) + text(u"Nowhere"_s, 15));
        fireNotice(0x4a, {4, 0});
        QVERIFY(flushBus());
        QCOMPARE(data().presetList(), expected);
    }

    void disconnectClearsTheLists()
    {
        QVERIFY(_rig->connect(_sim, cinderDeck));
        QVERIFY(_rig->fetch(0x40));
        QVERIFY(_rig->fetch(0x20));
        // Everything is selected first so the disconnect has a selection to clear.
        data().allCheck();
        QVERIFY(!data().selectSet().isEmpty());
        const QString version = data().globalModel().firmWareVersion;

        _sim.unplug(cinderDeck);
        // The device manager must drop the device first; the flush lets the provider handle that.
        DATA_TRY_VERIFY(ZkDeviceManager::instance().getCurrentDevice() == nullptr);
        QVERIFY(flushBus());
        QVERIFY(data().presetList().isEmpty());
        QVERIFY(data().irList().isEmpty());
        QVERIFY(data().selectSet().isEmpty());
        QVERIFY(!data().allChecked());
        // The firmware version outlives the disconnect while the lists and selection are emptied
        // and only the upgrade page remains.
        QCOMPARE(data().globalModel().firmWareVersion, version);
        QCOMPARE(_rig->pages->pages, QList<HomeContentEnum> {HomeContentEnum::fmUpgrade});
    }

    // ---- selection ---------------------------------------------------------

    void selection()
    {
        loadPresets(10);
        DeviceDataProvider &d = data();
        QSignalSpy changed(&d, &DeviceDataProvider::changed);

        // A range check from 3 to 7 selects {3, 4, 5, 6, 7}; the next line unchecks the range 2 to
        // 5, leaving {6, 7}.
        d.onCheck(FileManageEnum::presetManage, true, 7, true, 3);
        QCOMPARE(d.selectSet(), (QList<int> {3, 4, 5, 6, 7}));
        d.onCheck(FileManageEnum::presetManage, false, 2, true, 5);
        QCOMPARE(d.selectSet(), (QList<int> {6, 7}));
        d.onCheck(FileManageEnum::presetManage, true, 4, false, -1);
        // Checking a row already selected leaves it where it was, so 4 is appended after 6 and 7.
        d.onCheck(FileManageEnum::presetManage, true, 6, false, -1); // keeps its place
        QCOMPARE(d.selectSet(), (QList<int> {6, 7, 4}));
        // The range 8 to 40 is cut to the rows of a 10-preset list: 8 and 9.
        d.onCheck(FileManageEnum::presetManage, true, 40, true, 8); // only rows that exist
        QCOMPARE(d.selectSet(), (QList<int> {6, 7, 4, 8, 9}));

        d.clearSelectList();
        d.onCheck(FileManageEnum::presetManage, true, 4, false, -1);
        d.onCheck(FileManageEnum::presetManage, true, 1, false, -1);
        QCOMPARE(d.selectSet(), (QList<int> {4, 1}));

        // With IRs the range flag is ignored and the selection ends with only 1.
        d.onCheck(FileManageEnum::irManage, true, 3, false, -1);
        d.onCheck(FileManageEnum::irManage, true, 1, true, 3); // no ranges on IRs
        QCOMPARE(d.selectSet(), QList<int> {1});
        d.onCheck(FileManageEnum::irManage, false, 1, false, -1);
        QVERIFY(d.selectSet().isEmpty());
        QCOMPARE(changed.count(), 10);
    }

    void selectAll()
    {
        loadPresets(5);
        DeviceDataProvider &d = data();
        // 3 is selected first; selecting all appends the remaining rows in list order, giving {3,
        // 0, 1, 2, 4}.
        d.onCheck(FileManageEnum::presetManage, true, 3, false, -1);
        d.allCheck();
        QVERIFY(d.allChecked());
        QCOMPARE(d.selectSet(), (QList<int> {3, 0, 1, 2, 4}));
        // A second call on a full selection clears it.
        d.allCheck();
        QVERIFY(d.selectSet().isEmpty());

        // Numbers that name no row are not selected.
        fireNotice(0x40, presetListPayload({{0, u"A"_s}, {7, u"B"_s}, {-3, u"C"_s}, {1, u"D"_s}}));
        QVERIFY(flushBus());
        d.allCheck();
        QCOMPARE(d.selectSet(), (QList<int> {0, 1}));
    }

    // ---- rename, delete, reset ---------------------------------------------

    void requestBytes_data()
    {
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("operation");
        QTest::addColumn<int>("command");
        QTest::addColumn<QList<int>>("payload");

        // An IR rename sends the slot's number as a 32-bit value, then the name as text(name, 16).
        QTest::newRow("rename IR")
            << u"Cinder Deck"_s << u"renameIR"_s << 0x22 << (le32(10003) + text(u"Room"_s, 16));
        QTest::newRow("rename clone") << u"Cinder Deck"_s << u"renameSoundclone"_s << 0x26
                                      << (le32(11002) + text(u"Tweed"_s, 16));
        // A preset name is cut to 10 characters: "Clean Tone X" becomes "Clean Tone", both on the
        // device and in the list.
        QTest::newRow("rename preset, 12 characters")
            << u"Cinder Deck"_s << u"renamePreset"_s << 0x4c
            << (le32(2) + text(u"Clean Tone"_s, 10));
        QTest::newRow("delete IR") << u"Cinder Deck"_s << u"deleteIR"_s << 0x23 << le32(10003);
        QTest::newRow("delete clone") << u"Cinder Deck"_s << u"deleteSC"_s << 0x27 << le32(11001);
        // A reset sends the position as a 32-bit value; on the 15-preset device the same payload
        // is sent once more under 0x43.
        QTest::newRow("reset KTR7") << u"Cinder Deck"_s << u"reset"_s << 0x1f << le32(3);
        QTest::newRow("reset KRO9, first step") << u"Reef Otter"_s << u"reset"_s << 0x1f << le32(4);
        QTest::newRow("reset KRO9, second step")
            << u"Reef Otter"_s << u"reset"_s << 0x43 << le32(4);
    }

    void requestBytes()
    {
        QFETCH(QString, port);
        QFETCH(QString, operation);
        QFETCH(int, command);
        QFETCH(QList<int>, payload);
        const QByteArray portName = port.toUtf8();
        // All three lists are read first so the local changes below have entries to change.
        QVERIFY(_rig->connect(_sim, portName.constData()));
        QVERIFY(_rig->fetch(0x40));
        QVERIFY(_rig->fetch(0x24));
        QVERIFY(_rig->fetch(0x20));
        DeviceDataProvider &d = data();
        // A copy made before the operation, to look up the name a reset should take.
        const auto presets = d.presetList();
        const int before = _sim.requestCount(command);

        if (operation == u"renameIR"_s) {
            d.renameIR(10003, 2, u"Room"_s);
            QCOMPARE(d.irList()[2].irName, u"Room"_s);
        } else if (operation == u"renameSoundclone"_s) {
            d.renameSoundclone(1, 11002, u"Tweed"_s);
            QCOMPARE(d.soundCloneList()[1].scName, u"Tweed"_s);
        } else if (operation == u"renamePreset"_s) {
            d.renamePreset(2, u"Clean Tone X"_s);
            QCOMPARE(d.presetList()[2].name, u"Clean Tone"_s); // what the device keeps
        } else if (operation == u"deleteIR"_s) {
            d.deleteIR({10003}, {2});
            QCOMPARE(d.irList()[2].irName, u"User IR 3"_s);
            QVERIFY(d.irList()[2].isEmpty);
        } else if (operation == u"deleteSC"_s) {
            d.deleteSC({11001}, {0});
            QCOMPARE(d.soundCloneList()[0].scName, u"Empty"_s);
            QVERIFY(d.soundCloneList()[0].isEmpty);
        } else if (operation == u"reset"_s) {
            // The position is taken from the row: 3 for the 100-preset device, 4 for the other.
            const int position = payload == le32(3) ? 3 : 4;
            d.singlePresetReset(position);
            // KTR7 takes the name of its factory preset; KRO9 keeps it.
            const int source = port == u"Reef Otter"_s ? position : position + 50;
            QCOMPARE(d.presetList()[position].name, presets[source].name);
        }
        // The request goes out asynchronously, so the count is awaited before the payload is read.
        DATA_TRY_COMPARE(_sim.requestCount(command), before + 1);
        int op = 0;
        // lastPayload also reports the operation byte, which must be 0x11 for every row.
        QCOMPARE(_sim.lastPayload(command, &op), payload);
        QCOMPARE(op, 0x11);
    }

    void operationsOutsideTheLists()
    {
        QVERIFY(_rig->connect(_sim, cinderDeck));
        QVERIFY(_rig->fetch(0x40));
        DeviceDataProvider &d = data();
        const auto presets = d.presetList();
        // The lists of clones and IRs have not been read: nothing to change locally.
        d.renameIR(10001, 0, u"Room"_s);
        d.renameSoundclone(7, 11001, u"Tone"_s);
        d.deleteIR({10001}, {-1});
        d.deleteSC({11001}, {9});
        d.renamePreset(100, u"Far"_s);
        // Position 60 would take its name from 110, past the end of the list.
        d.singlePresetReset(60); // its factory source would lie past the list
        QCOMPARE(d.presetList(), presets);
        QVERIFY(d.irList().isEmpty());
        QVERIFY(d.soundCloneList().isEmpty());
        // The requests still go out: the device knows its slots.
        DATA_TRY_COMPARE(_sim.requestCount(0x1f), 1);
        QCOMPARE(_sim.requestCount(0x22), 1);
    }

    void resetKeepsNameWithoutFactorySource()
    {
        // 40 presets: position 3 would take its name from 53, which does not exist, so the name is
        // kept.
        loadPresets(40); // no factory presets in the list
        data().singlePresetReset(3);
        QCOMPARE(data().presetList()[3].name, u"Preset 3"_s);
    }

    void resetPresetAcknowledged()
    {
        QVERIFY(_rig->connect(_sim, emberScout));
        QVERIFY(_rig->fetch(0x40));
        // Positions 3 and 7 take the names of 53 and 57, their factory sources 50 further on.
        const QString name53 = data().presetList()[53].name;
        const QString name57 = data().presetList()[57].name;
        // Both resets are acknowledged, so the success count reaches 2.
        QVERIFY(await(PresetUtils::resetPreset({3, 7})));
        QCOMPARE(data().resetSuccessCount(), 2);
        QCOMPARE(data().presetList()[3].name, name53);
        QCOMPARE(data().presetList()[7].name, name57);
        QCOMPARE(_sim.requestCount(0x1f), 2);
        // The simulated device stores the new name too, not only the local list.
        QCOMPARE(_sim.storedPresetName(emberScout, 3), name53);
    }

    // The device takes a factory preset's reset and changes nothing: such a
    // reset is refused before anything is sent.
    void resetPresetRefusesAFactoryPreset()
    {
        QVERIFY(_rig->connect(_sim, cinderDeck));
        QVERIFY(_rig->fetch(0x40));
        const QList<PresetListItem> before = data().presetList();
        // One factory preset in the request is enough to refuse all of it.
        QVERIFY(!await(PresetUtils::resetPreset({3, 53})));
        QCOMPARE(data().presetList(), before);
        QVERIFY(flushBus());
        QCOMPARE(_sim.requestCount(0x1f), 0);

        // Positions below 50 are planned and 50 or more left out; both lists keep input order,
        // which here is also ascending.
        const PresetUtils::PresetResetPlan plan =
            PresetUtils::planPresetReset(data(), {53, 3, 99, 49});
        QCOMPARE(plan.positions, (QList<int> {3, 49}));
        QCOMPARE(plan.leftOut, (QList<int> {53, 99}));
    }

    void resetPresetKro9CountsOnlyFirstStep()
    {
        QVERIFY(_rig->connect(_sim, reefOtter));
        QVERIFY(_rig->fetch(0x40));
        const QString name = data().presetList()[4].name;
        QVERIFY(await(PresetUtils::resetPreset({4})));
        QCOMPARE(data().presetList()[4].name, name);
        // The second step goes out exactly once.
        QCOMPARE(_sim.requestCount(0x43), 1);
    }

    void resetPresetNotAcknowledged()
    {
        QVERIFY(_rig->connect(_sim, cinderDeck));
        QVERIFY(_rig->fetch(0x40));
        // The simulator withholds the reset's acknowledgement, so the wait runs to its limit and
        // fails.
        _sim.dropSendReport(0x1f, -1);
        QVERIFY(!await(PresetUtils::resetPreset({3})));
        QCOMPARE(_sim.requestCount(0x1f), 1);
    }

    void resetPresetTakesALateAcknowledgement()
    {
        QVERIFY(_rig->connect(_sim, cinderDeck));
        QVERIFY(_rig->fetch(0x40));
        _sim.dropSendReport(0x1f, -1);
        // A timer with the wait's own tick: the acknowledgement comes with its
        // 80th tick, well into the wait and still within its 90.
        int ticks = 0;
        QTimer alongside;
        QObject::connect(&alongside, &QTimer::timeout, [&ticks] {
            if (++ticks == 80)
                GlobalEventBus::instance().fire(ZkMessageSendOverEvent {0x1f, 0});
        });
        // The timer runs at the wait's tick so the 80th timeout falls inside the wait's 90 ticks.
        alongside.start(Durations::current().waitTick);
        QVERIFY(await(PresetUtils::resetPreset({3})));
        QVERIFY(ticks >= 80);
    }

    // Each import request starts its wait afresh: the acknowledgement of an
    // earlier import does not make a later one succeed.
    void eachImportWaitsForItsOwnAcknowledgement_data()
    {
        QTest::addColumn<bool>("clone");
        QTest::newRow("user IR") << false;
        QTest::newRow("tone capture") << true;
    }

    void eachImportWaitsForItsOwnAcknowledgement()
    {
        QFETCH(bool, clone);
        QVERIFY(_rig->connect(_sim, cinderDeck));
        // The command and slot number depend on the row: clones or IRs.
        const int command = clone ? 0x25 : 0x21;
        const int fxid = clone ? 11002 : 10002; // slot 1, empty in the seed
        // The smallest record a device takes: head and data part of a converted one.
        ToneCatchFile record;
        record.head.magic = ToneCatchFile::magicVtsi;
        record.head.totalLength = ToneCatchFile::fixedSize;
        record.head.crc16 = quint16(record.calcCrc16());
        // Sends one import of the row's kind into slot 1 under the given name.
        auto import = [&](const QString &name) {
            if (clone)
                data().importTC(fxid, name, record.toBytes());
            else
                data().importIR(fxid, name, QList<int>(2048, 1));
        };
        auto wait = [&] {
            return clone ? data().waitImportTc() : data().waitImportIr();
        };

        import(u"First"_s);
        QVERIFY(await(wait()));
        // The first import fills slot 1 under its name.
        QCOMPARE(_sim.storedSlot(cinderDeck, clone ? kindClones : kindIrs, 1),
                 std::pair(false, u"First"_s));

        // The second import's acknowledgement is withheld: its wait must fail although the first
        // one was counted.
        _sim.dropSendReport(command, -1);
        import(u"Second"_s);
        QVERIFY(!await(wait()));
        // Both imports were sent, so the failure comes from the missing acknowledgement, not a
        // missing request.
        QCOMPARE(_sim.requestCount(command), 2);
    }

    void resetPresetWithoutDevice()
    {
        // 100 presets but no device: the reset fails, yet the local list still takes the name of
        // position 52.
        loadPresets(100);
        QVERIFY(!await(PresetUtils::resetPreset({2})));
        QCOMPARE(data().presetList()[2].name, u"Preset 52"_s);
    }

    // ---- waits and acknowledgements ----------------------------------------

    void pollHelper_data()
    {
        QTest::addColumn<int>("trueFromTick"); // 0: never
        QTest::addColumn<int>("limit");
        QTest::addColumn<bool>("result");
        QTest::addColumn<int>("ticks");

        // A limit of 5 allows checks on ticks 1 to 6: true on tick 6 still counts, and a condition
        // that is never true is checked through tick 6.
        QTest::newRow("at once") << 1 << 5 << true << 1;
        QTest::newRow("third tick") << 3 << 5 << true << 3;
        QTest::newRow("on the last allowed tick") << 6 << 5 << true << 6;
        QTest::newRow("never") << 0 << 5 << false << 6;
        QTest::newRow("too late") << 7 << 5 << false << 6;
    }

    void pollHelper()
    {
        QFETCH(int, trueFromTick);
        QFETCH(int, limit);
        QFETCH(bool, result);
        QFETCH(int, ticks);
        int seen = 0;
        // No context object; the third argument is the limit and the callback records each tick
        // number as it passes.
        const bool got = await(pollUntil(
            nullptr, [&] { return trueFromTick > 0 && seen >= trueFromTick; }, limit,
            [&](int tick) { seen = tick; }));
        QCOMPARE(got, result);
        QCOMPARE(seen, ticks);
    }

    void pollHelperEndsWithItsContext()
    {
        auto context = std::make_unique<QObject>();
        int calls = 0;
        auto task = pollUntil(
            context.get(), [&] { return ++calls > 1000; }, 1000);
        DATA_TRY_VERIFY(calls >= 1);
        // Destroying the context ends the wait, and it returns false.
        context.reset();
        QVERIFY(!await(std::move(task)));
    }

    void exportWaits()
    {
        QVERIFY(_rig->connect(_sim, cinderDeck));
        DeviceDataProvider &d = data();
        for (int p = 0; p < 3; ++p)
            d.requestExportPreset(p);
        // Each answer begins with its position: the first four values read as an int give 0, 1 and
        // 2.
        const QList<ZkByteList> payloads = await(d.waitExportPreset(3));
        QCOMPARE(payloads.size(), 3);
        for (int p = 0; p < 3; ++p)
            QCOMPARE(ZkMIDIMessage::coverCharListToInt(payloads[p], 4), p);

        // One more than expected: the wait runs to its end with nothing.
        for (int p = 0; p < 3; ++p)
            d.requestExportPreset(p);
        // Three answers for a wait of two: the wait gives nothing.
        QVERIFY(await(d.waitExportPreset(2)).isEmpty());
    }

    void importWaits()
    {
        QVERIFY(_rig->connect(_sim, cinderDeck));
        DeviceDataProvider &d = data();
        d.requestExportPreset(5);
        const QList<ZkByteList> exported = await(d.waitExportPreset(1));
        QCOMPARE(exported.size(), 1);

        // A count left over from before: the import request starts it afresh.
        const ObservableCount &count = DeviceDataProvider::importPresetSuccessCount();
        // An acknowledgement before the import leaves a count above zero for the import to reset.
        GlobalEventBus::instance().fire(ZkMessageSendOverEvent {0x4f, 0});
        QVERIFY(flushBus());
        QVERIFY(count.value() > 0);
        // Spied only now, so just the import's own changes are counted.
        QSignalSpy told(&count, &ObservableCount::valueChanged);
        d.importPreset(exported.first());
        QCOMPARE(count.value(), 0);
        QVERIFY(await(d.waitImportPreset(1)));
        QCOMPARE(count.value(), 1);
        QCOMPARE(told.count(), 2); // to 0, then to 1
        QCOMPARE(_sim.requestCount(0x4f), 2);
        int op = 0;
        // The exported bytes are sent on unchanged, with operation 0x11.
        QCOMPARE(_sim.lastPayload(0x4f, &op), exported.first());
        QCOMPARE(op, 0x11);
    }

    void acknowledgementCounters()
    {
        DeviceDataProvider &d = data();
        QSignalSpy changed(&d, &DeviceDataProvider::changed);
        auto &bus = GlobalEventBus::instance();
        // Without any device the acknowledgements are still counted per command: one IR import,
        // two tone imports, one reset; 0x22 is counted by none of these.
        bus.fire(ZkMessageSendOverEvent {0x21, 0});
        bus.fire(ZkMessageSendOverEvent {0x25, 0});
        bus.fire(ZkMessageSendOverEvent {0x25, 0});
        bus.fire(ZkMessageSendOverEvent {0x1f, 0});
        bus.fire(ZkMessageSendOverEvent {0x22, 0});
        QVERIFY(flushBus());
        QCOMPARE(d.irImportSuccessCount(), 1);
        QCOMPARE(d.tcImportSuccessCount(), 2);
        QCOMPARE(d.resetSuccessCount(), 1);
        // Counting alone announces no change; each of the two waits below announces one.
        QCOMPARE(changed.count(), 0);

        QVERIFY(await(d.waitImportIr()));
        QVERIFY(await(d.waitImportTc()));
        QCOMPARE(changed.count(), 2);
        // Each import request starts its count afresh (here without a device:
        // nothing is sent and the wait runs to its limit).
        d.importIR(10001, u"Room"_s, QList<int>(2048, 0));
        d.importTC(11001, u"Tone"_s, QList<int>(136, 0));
        QCOMPARE(d.irImportSuccessCount(), 0);
        QCOMPARE(d.tcImportSuccessCount(), 0);
        QVERIFY(!await(d.waitImportIr()));
        QCOMPARE(_sim.requestCount(-1), 0);
    }

    void requestsWithoutDevice()
    {
        DeviceDataProvider &d = data();
        // With no device connected each of these requests is dropped; the export wait then gives
        // an empty list.
        d.requestGlobalData();
        d.requestExportPreset(0);
        d.importPreset({1, 2, 3});
        d.renamePreset(0, u"X"_s);
        QVERIFY(flushBus());
        QCOMPARE(_sim.requestCount(-1), 0);
        QVERIFY(await(d.waitExportPreset(1)).isEmpty());
    }
};

BREVANE_TEST_GUILESS_MAIN(TestDeviceData)

} // namespace tst_device_data

#include "tst_device_data.moc"
