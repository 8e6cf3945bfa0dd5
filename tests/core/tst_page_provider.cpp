// The page provider: which pages the home screen offers as the device comes and
// goes and as file management is offered, and what it starts on connection.
#include "test_main.h"

#include "data_fixture.h"

#include "resource/localizations.h"

#include <QSignalSpy>

namespace tst_page_provider {

using namespace Qt::StringLiterals;
using namespace DataFixture;

// Every test works on a Rig built fresh in init over a fixture loaded once for the run. The
// helpers below reach into that Rig, so they are valid only between init and cleanup.
class TestPageProvider : public QObject
{
    Q_OBJECT

private:
    // Loaded once in initTestCase and re-initialised before each test. Its cleanup must report
    // success, or the test fails.
    SimTestFixture _fixture;
    Sim &_sim = _fixture.sim;
    // Destroyed in cleanup before the fixture is checked, so the providers it owns no longer take
    // bus events by then.
    std::unique_ptr<Rig> _rig;

    // Dereferences the current Rig without a check, so it may only be called while a test runs.
    PageProvider &pages() { return *_rig->pages; }

    // The titles expected after file management is enabled, in the order pageTitles holds them.
    // The pages list holds the keys the other way round: fmUpgrade, then fileManage.
    static QStringList bothTitles()
    {
        return {ZkLocalizations::tr(u"File Manage"), ZkLocalizations::tr(u"Firmware Upgrade")};
    }

    // Delivery is checked only after flushBus, so tests may fire several states before flushing
    // once.
    static void fireState(ConnectionStatus status)
    {
        GlobalEventBus::instance().fire(ZkDeviceStateChangeEvent {status});
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY2(_fixture.load(), qPrintable(_fixture.error())); }

    // Flushing the bus here handles whatever building the Rig queued, so a test's spies count only
    // its own events.
    void init()
    {
        _fixture.init();
        _rig = std::make_unique<Rig>();
        QVERIFY(flushBus());
    }

    void cleanup()
    {
        _rig.reset();
        QVERIFY(_fixture.cleanup());
    }

    // A fresh provider offers exactly one page, the firmware page, selected at index 0. The device
    // manager's scan timer exists from the start.
    void startsWithTheFirmwarePage()
    {
        QCOMPARE(pages().pageTitles, QStringList {ZkLocalizations::tr(u"Firmware Upgrade")});
        QCOMPARE(pages().pages, QList<HomeContentEnum> {HomeContentEnum::fmUpgrade});
        QCOMPARE(pages().currentPageKey, HomeContentEnum::fmUpgrade);
        QCOMPARE(pages().currentIndex, 0);
        QVERIFY(ZkDeviceManager::instance().scanTimer); // the scan runs
    }

    // Enabling file management twice adds the page once and emits changed once. The current key
    // moves to fileManage while currentIndex stays 0.
    void fileManageIsAddedOnce()
    {
        QSignalSpy changed(&pages(), &PageProvider::changed);
        GlobalEventBus::instance().fire(QString::fromUtf16(enableFileManageEvent));
        GlobalEventBus::instance().fire(QString::fromUtf16(enableFileManageEvent));
        QVERIFY(flushBus());
        QCOMPARE(pages().pageTitles, bothTitles());
        QCOMPARE(
            pages().pages,
            (QList<HomeContentEnum> {HomeContentEnum::fmUpgrade, HomeContentEnum::fileManage}));
        QCOMPARE(pages().currentPageKey, HomeContentEnum::fileManage);
        QCOMPARE(pages().currentIndex, 0);
        QCOMPARE(changed.count(), 1);

        // Any other text only announces a change.
        GlobalEventBus::instance().fire(u"somethingElse"_s);
        QVERIFY(flushBus());
        QCOMPARE(changed.count(), 2);
        QCOMPARE(pages().pageTitles, bothTitles());
    }

    // Starts with file management on, index 1 and a one-preset list. Dropping the connection
    // returns to the single firmware page at index 0, empties the preset list and emits changed
    // exactly once.
    void disconnectReturnsToTheFirmwarePage()
    {
        GlobalEventBus::instance().fire(QString::fromUtf16(enableFileManageEvent));
        QVERIFY(flushBus());
        pages().changeCurrentIndex(1);
        fireNotice(0x40, presetListPayload({{0, u"A"_s}}));
        QVERIFY(flushBus());
        QCOMPARE(_rig->data->presetList().size(), 1);

        QSignalSpy changed(&pages(), &PageProvider::changed);
        fireState(ConnectionStatus::notConnected);
        QVERIFY(flushBus());
        QCOMPARE(pages().pageTitles, QStringList {ZkLocalizations::tr(u"Firmware Upgrade")});
        QCOMPARE(pages().pages, QList<HomeContentEnum> {HomeContentEnum::fmUpgrade});
        QCOMPARE(pages().currentPageKey, HomeContentEnum::fmUpgrade);
        QCOMPARE(pages().currentIndex, 0);
        QVERIFY(_rig->data->presetList().isEmpty());
        QCOMPARE(changed.count(), 1);
    }

    // Index 2 lies past the only page, and preset 1 is selected through onCheck. Disconnecting
    // still resets the index to 0 and clears the selection.
    void disconnectWithFirmwarePageOnly()
    {
        pages().changeCurrentIndex(2);
        fireNotice(0x40, presetListPayload({{0, u"A"_s}, {1, u"B"_s}}));
        QVERIFY(flushBus());
        _rig->data->onCheck(FileManageEnum::presetManage, true, 1, false, -1);
        QCOMPARE(_rig->data->selectSet(), QList<int> {1});
        fireState(ConnectionStatus::notConnected);
        QVERIFY(flushBus());
        QCOMPARE(pages().currentIndex, 0);
        QVERIFY(_rig->data->selectSet().isEmpty());
        QCOMPARE(pages().pages, QList<HomeContentEnum> {HomeContentEnum::fmUpgrade});
    }

    // Each of the two non-disconnected states emits changed, giving two signals, but leaves the
    // index and the pages as they were.
    void connectingOnlyAnnounces()
    {
        pages().changeCurrentIndex(1);
        QSignalSpy changed(&pages(), &PageProvider::changed);
        fireState(ConnectionStatus::connecting);
        fireState(ConnectionStatus::connectedFirmware);
        QVERIFY(flushBus());
        QCOMPARE(changed.count(), 2);
        QCOMPARE(pages().currentIndex, 1);
        QCOMPARE(pages().pages, QList<HomeContentEnum> {HomeContentEnum::fmUpgrade});
    }

    // A full connection to the simulated model sends one request of the kind counted and exactly
    // two unfiltered commands, in this order. The module load then ends with true and five user IR
    // ids, and file management appears among the pages.
    void connectedLoadsTheDeviceData()
    {
        QSignalSpy loaded(_rig->modules.get(), &ModuleProvider::loadFinished);
        QVERIFY(_rig->connect(_sim, "TONEKILN"));
        QCOMPARE(_sim.requestCount(0x10), 1);
        std::array<uint8_t, 16> commands {};
        // The simulator copies its unfiltered commands into the 16-byte buffer and returns how
        // many there were.
        QCOMPARE(_sim.noFilterArray(commands.data(), int32_t(commands.size())), 2);
        QCOMPARE(commands[0], 0x4f);
        QCOMPARE(commands[1], 0x1f);
        // The module load finishes asynchronously, so this waits for the signal instead of
        // checking it once.
        DATA_TRY_COMPARE(loaded.count(), 1);
        QCOMPARE(loaded.first().first().toBool(), true);
        QCOMPARE(_rig->modules->userIrFxids.size(), 5);
        QVERIFY(pages().pages.contains(HomeContentEnum::fileManage));
    }

    // A provider made with no arguments still reacts to bus events on the Rig's providers, which
    // stay the current ones. Its disconnect handling empties the Rig's preset list.
    void plainConstructorUsesTheLiveProviders()
    {
        PageProvider plain;
        fireNotice(0x40, presetListPayload({{0, u"A"_s}}));
        QVERIFY(flushBus());
        QCOMPARE(_rig->data->presetList().size(), 1);
        fireState(ConnectionStatus::notConnected);
        QVERIFY(flushBus());
        QVERIFY(_rig->data->presetList().isEmpty());
        QCOMPARE(DeviceDataProvider::current(), _rig->data.get());
        QCOMPARE(ModuleProvider::current(), _rig->modules.get());
    }
};

BREVANE_TEST_GUILESS_MAIN(TestPageProvider)

} // namespace tst_page_provider

#include "tst_page_provider.moc"
