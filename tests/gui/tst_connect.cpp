// The connect page against the simulated devices: the running-mode request,
// the three screens, the pictures, progress reports and the loading panel.
#include "test_main.h"

#include "app_test_support.h"
#include "controller/connection_status_controller.h"
#include "pages/Connect/connect_page.h"
#include "pages/Connect/firmwareUpdateWidget.h"
#include "pages/Connect/firmware_up_widget.h"
#include "pages/Connect/not_connected_widget.h"
#include "pages/Connect/product_picture.h"
#include "resource/app_identity.h"
#include "usb_tools/ZkDeviceManager.h"
#include "usb_tools/device_commands.h"
#include "usb_tools/device_events.h"
#include "utils/sp_utils.h"
#include "widget/app_ui_host.h"
#include "widget/loading.h"
#include "widget/prompt_dialog.h"
#include "widget/root_navigator.h"
#include "widget/st_button.h"
#include "widget/st_text.h"
#include "widget/zk_progress_widget.h"

#include <QApplication>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

namespace tst_connect {

using namespace Qt::StringLiterals;
using AppTestSupport::flushBus;

// Drives one ConnectPage against the simulated devices. Every test starts from a reset simulator
// and device manager with an empty _posted list. Every test ends with the window closed and the
// bus flushed, so one test's queued events cannot reach the next. Most checks wait on the page's
// status and then look at which screen widget is current.
class TestConnect : public QObject
{
    Q_OBJECT

private:
    // The simulated devices. init() resets them to one device in normal firmware, and the tests
    // plug, unplug or switch them to updater mode by device name.
    AppTestSupport::Sim _sim;
    // Holds the window with the page. open() builds and shows it, and cleanup() closes it after
    // every test.
    AppTestSupport::ConnectPageWindow _shown;
    // Borrowed from _shown after a successful open() and set back to null in cleanup().
    // leavingThePageEndsItsSubscriptions deletes it directly.
    ConnectPage *_page = nullptr;
    // Filled by the handler behind _stateEvents and emptied in init(), so a test compares only the
    // statuses fired during its own run.
    QList<ConnectionStatus> _posted; // state changes seen on the bus
    // Context object for the bus subscription: the handler lives as long as this member does.
    QObject _listener;
    // Assigned once in initTestCase() and kept for the whole run, so state events are recorded for
    // every test.
    GlobalEventBus::Subscription _stateEvents;

    // Helpers return whether they worked; a QVERIFY inside a void helper would
    // not stop the test.
    [[nodiscard]] bool openPage()
    {
        // A failed open leaves _page untouched and reports false, so the caller's QVERIFY stops
        // the test.
        if (!_shown.open())
            return false;
        _page = _shown.page;
        return true;
    }

    // Null when the page shows a different screen type, so QVERIFY(screen<X>()) checks which
    // screen is current.
    template<class Screen> Screen *screen() const
    {
        return qobject_cast<Screen *>(_page->currentScreen());
    }

    // Polls the page's status while the event loop runs, for up to 5000 ms. It returns false on
    // timeout instead of failing here.
    bool waitForStatus(ConnectionStatus status)
    {
        return QTest::qWaitFor([&] { return _page->status() == status; }, 5000);
    }

    void unplugAll() { _sim.unplugAll(); }

    // Fires a process event and flushes the bus, so the page has handled it before the caller
    // checks progress or widgets. The tests use state 1 with a count and total for a transfer
    // under way, and state 2 for its end.
    [[nodiscard]] static bool fireProcess(int state, int process, int total)
    {
        GlobalEventBus::instance().fire(ZkMessageProcessEvent {0, state, process, total});
        return flushBus();
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Start-up failure stops the whole test case and reports the simulator library's error
        // string.
        QVERIFY2(AppTestSupport::startUp(_sim), qPrintable(_sim.library.errorString()));
        // Subscribed once for the run. Every ZkDeviceStateChangeEvent appends its status to
        // _posted, in the order fired.
        _stateEvents = GlobalEventBus::instance().on<ZkDeviceStateChangeEvent>(
            &_listener, [this](const ZkDeviceStateChangeEvent &e) { _posted << e.status; });
    }

    void init()
    {
        // Reset, then the manager reset, then a flush, then clearing _posted. Draining the bus
        // first keeps the events caused by the reset out of the next test's list.
        _sim.reset(); // one "Cinder Deck", normal firmware
        ZkDeviceManager::resetForTests();
        QVERIFY(flushBus());
        _posted.clear();
    }

    void cleanup()
    {
        // Closing before the flush lets events queued by the closing page drain now rather than in
        // the next test.
        _shown.close();
        _page = nullptr;
        QVERIFY(flushBus());
    }

    void aDeviceInNormalFirmwareBecomesConnected()
    {
        QVERIFY(openPage());
        // Right after opening, before the simulated device is found, the page starts in
        // notConnected with the NotConnectedWidget.
        QCOMPARE(_page->status(), ConnectionStatus::notConnected);
        QVERIFY(screen<NotConnectedWidget>());

        QVERIFY(waitForStatus(ConnectionStatus::connected));
        QVERIFY(screen<FirmwareUpWidget>());
        // Asked once for its running mode, and "connected" announced to the rest.
        QCOMPARE(_sim.requestCount(DeviceCommand::runningMode), 1);
        // The flush delivers any pending state events to _posted before the list is compared.
        QVERIFY(flushBus());
        // Exactly two statuses, in order. A duplicate or a missing connecting step would fail
        // here.
        QCOMPARE(
            _posted,
            (QList<ConnectionStatus> {ConnectionStatus::connecting, ConnectionStatus::connected}));
    }

    void aDeviceInItsUpdaterShowsTheUpdateScreen()
    {
        // Mode 1 puts the named device into its updater, and 0 puts it back in normal firmware, as
        // the data-driven test below does.
        _sim.setUpdaterMode("Cinder Deck", 1);
        QVERIFY(openPage());
        QVERIFY(waitForStatus(ConnectionStatus::connectedFirmware));
        auto *update = screen<FirmwareUpdateWidget>();
        QVERIFY(update);
        // With no transfer under way the update screen offers only its button: no message and no
        // progress bar.
        QVERIFY(update->firmwareUpdateButton()->isVisible());
        QVERIFY(!update->updatingMessage()->isVisible());
        QVERIFY(!update->progressBar()->isVisible());
        QVERIFY(flushBus());
        // A device in its updater is announced as connectedFirmware and never as connected.
        QVERIFY(!_posted.contains(ConnectionStatus::connected));
    }

    void unpluggingFallsBackToTheNotConnectedScreen_data()
    {
        QTest::addColumn<bool>("updater");
        QTest::newRow("normal firmware") << false;
        QTest::newRow("updater") << true;
    }

    void unpluggingFallsBackToTheNotConnectedScreen()
    {
        QFETCH(bool, updater);
        // The same unplug path is checked from both screens: 0 is normal firmware, 1 is the
        // updater.
        _sim.setUpdaterMode("Cinder Deck", updater ? 1 : 0);
        QVERIFY(openPage());
        QVERIFY(waitForStatus(updater ? ConnectionStatus::connectedFirmware
                                      : ConnectionStatus::connected));
        if (updater)
            QVERIFY(fireProcess(1, 40, 345)); // a transfer under way

        _sim.unplug("Cinder Deck");
        QVERIFY(waitForStatus(ConnectionStatus::notConnected));
        QVERIFY(screen<NotConnectedWidget>());
        // Progress returns to 0.0 once the device is gone, even though 40 had been reported.
        QCOMPARE(_page->progress(), 0.0);

        // Found again: connected again.
        _sim.plug("Cinder Deck");
        QVERIFY(waitForStatus(updater ? ConnectionStatus::connectedFirmware
                                      : ConnectionStatus::connected));
    }

    void theUpdateScreenFollowsTheTransferProgress()
    {
        _sim.setUpdaterMode("Cinder Deck", 1);
        QVERIFY(openPage());
        QVERIFY(waitForStatus(ConnectionStatus::connectedFirmware));

        // A report of 12 out of 345 while the transfer runs.
        QVERIFY(fireProcess(1, 12, 345));
        auto *update = screen<FirmwareUpdateWidget>();
        QVERIFY(update);
        QCOMPARE(_page->progress(), 12.0);
        QVERIFY(update->updatingMessage()->isVisible());
        QVERIFY(!update->firmwareUpdateButton()->isVisible());
        QVERIFY(update->progressBar()->isVisible());
        // The bar only shows the transfer; the user cannot drag it.
        QVERIFY(update->progressBar()->isPointerBlocked());
        // The bar's maximum is the report's total, 345, so the value line reads "12 / 345".
        QCOMPARE(update->progressBar()->maximum(), 345.0);
        QCOMPARE(update->progressBar()->valueLine()->text(), u"12 / 345"_s);

        // A report without a total changes nothing.
        QVERIFY(fireProcess(1, 99, 0));
        // The report with total 0 is ignored: progress stays at the earlier 12 instead of becoming
        // 99.
        QCOMPARE(_page->progress(), 12.0);
        // The same widget instance is still current, so the ignored report did not rebuild the
        // screen.
        QCOMPARE(screen<FirmwareUpdateWidget>(), update);

        // The transfer ended: the button is back.
        QVERIFY(fireProcess(2, 0, 0));
        // State 2 ends the transfer and sets progress back to 0.0.
        QCOMPARE(_page->progress(), 0.0);
        QVERIFY(update->firmwareUpdateButton()->isVisible());
        QVERIFY(!update->progressBar()->isVisible());
    }

    // Each row maps a device name to one asset file and two box sizes: one on the firmware panel
    // and one on the updater screen. Some models share a size.
    void productPicturesAreSizedPerModel_data()
    {
        QTest::addColumn<QString>("device");
        QTest::addColumn<QString>("picture");
        QTest::addColumn<QSize>("firmwareUpBox");
        QTest::addColumn<QSize>("updateBox");
        // Every picture comes from this one asset folder.
        const QString folder = u"assets/image/ktr3/Connect/"_s;
        QTest::newRow("Cinder Deck")
            << u"Cinder Deck"_s << folder + u"ktr7.png"_s << QSize(240, 280) << QSize(170, 240);
        QTest::newRow("Ember Scout")
            << u"Ember Scout"_s << folder + u"ktr3.png"_s << QSize(240, 280) << QSize(170, 240);
        QTest::newRow("TONEKILN") << u"TONEKILN"_s << folder + u"kcb4.png"_s << QSize(240, 280)
                                  << QSize(170, 240);
        QTest::newRow("Veloran 4")
            << u"Veloran 4"_s << folder + u"kvl8.png"_s << QSize(360, 170) << QSize(320, 210);
        QTest::newRow("Reef Otter")
            << u"Reef Otter"_s << folder + u"kro9.png"_s << QSize(481, 148) << QSize(481, 148);
    }

    void productPicturesAreSizedPerModel()
    {
        QFETCH(QString, device);
        QFETCH(QString, picture);
        QFETCH(QSize, firmwareUpBox);
        QFETCH(QSize, updateBox);

        // Through the real device: its firmware panel, then its updater screen.
        unplugAll();
        // Only the device under test is plugged; unplugAll() above removed the default one.
        _sim.plug(device.toUtf8().constData());
        QVERIFY(openPage());
        QVERIFY(waitForStatus(ConnectionStatus::connected));
        // The picture is found as a child of the firmware panel, so the checks read what that
        // screen actually shows.
        auto *shown = screen<FirmwareUpWidget>()->findChild<ProductPicture *>();
        QCOMPARE(shown->assetPath(), picture);
        QVERIFY(shown->hasPicture());
        // The box comes from the model: 240 by 280 for some devices, other shapes for others.
        QCOMPARE(shown->size(), firmwareUpBox);

        _sim.unplug(device.toUtf8().constData());
        QVERIFY(waitForStatus(ConnectionStatus::notConnected));
        // Updater mode is set while the device is unplugged, so the next plug comes up in the
        // updater.
        _sim.setUpdaterMode(device.toUtf8().constData(), 1);
        _sim.plug(device.toUtf8().constData());
        QVERIFY(waitForStatus(ConnectionStatus::connectedFirmware));
        shown = screen<FirmwareUpdateWidget>()->findChild<ProductPicture *>();
        QCOMPARE(shown->assetPath(), picture);
        // Same asset on both screens, in a box chosen per screen.
        QCOMPARE(shown->size(), updateBox);
    }

    void theNotConnectedScreenOffersHelp()
    {
        unplugAll();
        QVERIFY(openPage());
        auto *screen = this->screen<NotConnectedWidget>();
        QVERIFY(screen);
        QCOMPARE(screen->title()->text(), u"No Device Connected"_s);
        // Looked up by object name, because the screen may hold more than one ProductPicture.
        auto *brand = screen->findChild<ProductPicture *>(u"brandPicture"_s);
        QVERIFY(brand && brand->hasPicture());
        QCOMPARE(brand->size(), QSize(240, 280));
        // Once shown, the picture is kept at the size it is drawn (the package has
        // it at twice that, for screens of a pixel ratio of 2).
        brand->grab();
        QVERIFY(brand->hasPicture());
        // After painting, the kept pixels match the 240 by 280 box rather than the packaged size.
        QCOMPARE(brand->keptPixels(), QSize(240, 280));
        TextLinkButton *link = screen->updateHelperLink();
        QCOMPARE(link->text(), u"Can not update firmware?"_s);
        QVERIFY(link->isVisible() && link->isEnabled());
        // The spy counts emissions of the help signal, so the click must emit it exactly once.
        QSignalSpy asked(screen, &NotConnectedWidget::updateHelperRequested);
        QTest::mouseClick(link, Qt::LeftButton);
        QCOMPARE(asked.size(), 1);
    }

    void theFirmwarePanelKeepsWhatWasTyped()
    {
        QVERIFY(openPage());
        QVERIFY(waitForStatus(ConnectionStatus::connected));
        auto *panel = screen<FirmwareUpWidget>();
        // The file button is a fixed 40 by 40.
        QCOMPARE(panel->fileButton()->size(), QSize(40, 40));
        QVERIFY(panel->updateNowButton()->isEnabled());
        // Typed text gives the test something that would be lost if the panel were rebuilt.
        QTest::keyClicks(panel->pathField(), u"/tmp/firmware.bin"_s);

        // A notification that does not change the screen keeps the panel.
        GlobalEventBus::instance().fire(ZkDeviceStateChangeEvent {ConnectionStatus::connected});
        QVERIFY(flushBus());
        // The same panel instance: a repeated connected status does not replace the screen.
        QCOMPARE(screen<FirmwareUpWidget>(), panel);
        QCOMPARE(panel->pathField()->text(), u"/tmp/firmware.bin"_s);
    }

    void connectingClosesOnlyTheFirmwareLoadingPanel()
    {
        unplugAll();
        QVERIFY(openPage());
        RootNavigator *navigator = RootNavigator::current();
        QVERIFY(navigator);
        // Someone else's dialog, with the loading panel of a restart on top.
        PromptDialog::show(navigator, u"Title"_s, u"Text"_s, {}, {}, false);
        // Neither a barrier tap nor back can close the loading panel, so only the page's own
        // handling removes it.
        RouteOptions options;
        options.barrierDismissible = false;
        options.allowBack = false;
        // The loading panel is 180 pixels narrower than the window.
        navigator->push(new LoadingDialog(_shown.window->width() - 180), options);
        // Two routes: the prompt underneath and the loading panel on top.
        QCOMPARE(navigator->routeCount(), 2);

        _sim.plug("Cinder Deck");
        QVERIFY(waitForStatus(ConnectionStatus::connected));
        // Only one route was removed, the loading panel, and the prompt is now the top route.
        QCOMPARE(navigator->routeCount(), 1);
        QVERIFY(qobject_cast<PromptDialog *>(navigator->topRoute()->content()));
        QVERIFY(!_page->isLoadingShown());
    }

    void aShortRunningModeAnswerChangesNothing()
    {
        unplugAll();
        QVERIFY(openPage());
        // The status is forced to connecting directly, without a plugged device.
        GlobalEventBus::instance().fire(ZkDeviceStateChangeEvent {ConnectionStatus::connecting});
        // A one-byte payload and then an empty payload for the running-mode command. Neither moves
        // the page off connecting or away from the not-connected screen.
        GlobalEventBus::instance().fire(ZkMessageNoticeEvent {DeviceCommand::runningMode, {1}});
        GlobalEventBus::instance().fire(ZkMessageNoticeEvent {DeviceCommand::runningMode, {}});
        QVERIFY(flushBus());
        QCOMPARE(_page->status(), ConnectionStatus::connecting);
        QVERIFY(screen<NotConnectedWidget>());
    }

    void leavingThePageEndsItsSubscriptions()
    {
        // Measured before opening, so the check does not depend on subscribers left by other code.
        const int before = GlobalEventBus::instance().subscriberCount<ZkMessageNoticeEvent>();
        QVERIFY(openPage());
        // The page's connection step and the firmware update it owns.
        QCOMPARE(GlobalEventBus::instance().subscriberCount<ZkMessageNoticeEvent>(), before + 2);
        // Deleted directly rather than through _shown.close(), so the drop in subscribers comes
        // from the page's own destruction.
        delete _page;
        _page = nullptr;
        // Both subscriptions the page added are gone, bringing the count back to its earlier
        // value.
        QCOMPARE(GlobalEventBus::instance().subscriberCount<ZkMessageNoticeEvent>(), before);
        // No process-event subscriber remains anywhere once the page is gone.
        QCOMPARE(GlobalEventBus::instance().subscriberCount<ZkMessageProcessEvent>(), 0);
    }
};

// Expands to the test binary's entry point for this class.
BREVANE_TEST_MAIN(TestConnect)

} // namespace tst_connect

#include "tst_connect.moc"
