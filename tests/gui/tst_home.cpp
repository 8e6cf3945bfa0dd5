// The home page with the simulated device family: the guide follows the
// device, the menu acts, the window size is remembered.
#include "test_main.h"

#include "app_frame.h"
#include "app_test_support.h"
#include "pages/Connect/connect_page.h"
#include "pages/Connect/not_connected_widget.h"
#include "pages/Setting/site_settings.h"
#include "pages/home/home_guide_item.h"
#include "pages/home/home_guide_widget.h"
#include "pages/home/home_menu_widget.h"
#include "pages/home/home_page.h"
#include "provider/page_provider.h"
#include "resource/app_identity.h"
#include "scripted_ui_host.h"
#include "startup.h"
#include "usb_tools/ZkDeviceManager.h"
#include "usb_tools/device_events.h"
#include "utils/sp_utils.h"
#include "widget/app_ui_host.h"
#include "widget/st_text.h"
#include "widget/toast.h"

#include <QAction>
#include <QApplication>
#include <QEnterEvent>
#include <QMenu>
#include <QTest>

namespace tst_home {

using namespace Qt::StringLiterals;
using AppTestSupport::flushBus;

// Each test runs against a freshly started application frame over the simulated device family.
// init clears the stored preferences and resets the simulation to one connected "Cinder Deck"
// before every test. cleanup destroys the frame and drains the event bus, so no queued event
// reaches the next test.
class TestHome : public QObject
{
    Q_OBJECT

private:
    // The simulation shared by all tests: initTestCase starts it once, and init resets it before
    // each test.
    AppTestSupport::Sim _sim;
    // The frame of the running test; cleanup resets it, so it is null between tests, and home(),
    // titles() and menuAction() may only be called after startFrame().
    std::unique_ptr<MyApp> _frame;

    // startApplication needs a QApplication reference; qobject_cast returns null if the running
    // instance is only a QCoreApplication.
    QApplication *application()
    {
        return qobject_cast<QApplication *>(QCoreApplication::instance());
    }
    HomePage *home() const { return _frame->homePage(); }

    // Collects the guide entries' titles in the guide's own order, the form every assertion
    // compares, e.g. {"File Manage", "Firmware Upgrade"} while the deck is connected.
    QStringList titles() const
    {
        QStringList list;
        for (HomeGuideItem *item : home()->guide()->items())
            list << item->title();
        return list;
    }

    // Returns the index of the first selected guide item, or -1 when none is selected, so a
    // missing selection fails a comparison with 0 or 1.
    int selectedIndex() const
    {
        const auto items = home()->guide()->items();
        for (HomeGuideItem *item : items)
            if (item->isSelected())
                return item->index();
        return -1;
    }

    // Looks the action up by object name in the home menu; the result is null for an unknown name,
    // and callers that trigger it directly rely on the name existing.
    QAction *menuAction(const QString &name) const
    {
        return home()->guide()->menu()->menu()->findChild<QAction *>(name);
    }

    // The device link starts with nothing open, and the frame finds the device afresh.
    void startFrame()
    {
        _frame = startApplication(*application());
        // Inside this void helper, QVERIFY returns only from the helper: the test is already
        // marked failed, but the caller goes on running.
        QVERIFY(QTest::qWaitForWindowExposed(_frame.get()));
    }

    // Polls for up to 5000 ms because the device appears and disappears asynchronously; it returns
    // false on timeout, so the caller's QVERIFY reports the failure.
    bool waitForTitles(const QStringList &expected)
    {
        return QTest::qWaitFor([&] { return titles() == expected; }, 5000);
    }

    void unplugAll() { _sim.unplugAll(); }

private Q_SLOTS:
    void initTestCase()
    {
        // Starts the simulated device library once for the whole test case; on failure the
        // library's error string becomes the failure message.
        QVERIFY2(AppTestSupport::startUp(_sim), qPrintable(_sim.library.errorString()));
    }

    void init()
    {
        // Preferences persist between tests, so clearing them keeps a stored language or window
        // size from leaking into the next test.
        PreferenceUtils::store().clear();
        _sim.reset(); // one "Cinder Deck", normal firmware
        // Resets the device manager so the next frame discovers the simulated device as new, as
        // startFrame expects.
        ZkDeviceManager::resetForTests();
    }

    void cleanup()
    {
        // The frame is destroyed before flushing, so events it posts while going away are
        // delivered now and not during the next test.
        _frame.reset();
        QVERIFY(flushBus());
    }

    // Without a device the guide shows only "Firmware Upgrade" over the connect page. Once the
    // deck connects, "File Manage" is put in front and selected. Unplugging removes it again and
    // falls back to the connect page's not-connected screen.
    void guideOffersFileManageWhileTheDeviceIsConnected()
    {
        startFrame();
        // Checked straight after start, before the simulated device has been seen.
        QCOMPARE(titles(), QStringList {u"Firmware Upgrade"_s});
        QVERIFY(qobject_cast<ConnectPage *>(home()->currentContent()));

        // The simulated "Cinder Deck" connects and allows file management.
        QVERIFY(waitForTitles({u"File Manage"_s, u"Firmware Upgrade"_s}));
        // Index 0 is the newly added "File Manage", and its content is the file manage page.
        QCOMPARE(selectedIndex(), 0);
        QCOMPARE(home()->currentContentKey(), HomeContentEnum::fileManage);
        QCOMPARE(home()->currentContent()->objectName(), u"fileManagePage"_s);

        _sim.unplug("Cinder Deck");
        // After the unplug the list shrinks back, and index 0 is now the firmware entry, which
        // shows the connect page.
        QVERIFY(waitForTitles({u"Firmware Upgrade"_s}));
        QCOMPARE(selectedIndex(), 0);
        auto *connect = qobject_cast<ConnectPage *>(home()->currentContent());
        QVERIFY(connect);
        // Polled, because the connect page switches to its not-connected screen later in the event
        // loop.
        QTRY_VERIFY(qobject_cast<NotConnectedWidget *>(connect->currentScreen()));
    }

    // Two enable events with no device add the entry only once, so the guide holds at most one
    // "File Manage" entry.
    void twoEnableFileManagePostsListItOnce()
    {
        // With every device unplugged, the entry can only come from the fired events, not from a
        // connection.
        unplugAll();
        startFrame();
        GlobalEventBus::instance().fire(QString::fromUtf16(enableFileManageEvent));
        GlobalEventBus::instance().fire(QString::fromUtf16(enableFileManageEvent));
        // Delivers both queued events before the titles are read.
        QVERIFY(flushBus());
        QCOMPARE(titles(), (QStringList {u"File Manage"_s, u"Firmware Upgrade"_s}));
        QCOMPARE(selectedIndex(), 0);
    }

    void tappingAnEntryShowsItsPage()
    {
        startFrame();
        QVERIFY(waitForTitles({u"File Manage"_s, u"Firmware Upgrade"_s}));

        // Index 1 is "Firmware Upgrade". Clicking it selects it and shows the connect page, whose
        // status is connected because the deck is still plugged in.
        QTest::mouseClick(home()->guide()->items().at(1), Qt::LeftButton);
        QCOMPARE(selectedIndex(), 1);
        QCOMPARE(home()->currentContentKey(), HomeContentEnum::fmUpgrade);
        auto *connect = qobject_cast<ConnectPage *>(home()->currentContent());
        QVERIFY(connect);
        QCOMPARE(connect->status(), ConnectionStatus::connected);

        // Tapping the highlighted entry again changes nothing.
        QTest::mouseClick(home()->guide()->items().at(1), Qt::LeftButton);
        // Same pointer as before, so the content widget was not rebuilt by the repeated tap.
        QCOMPARE(home()->currentContent(), connect);

        QTest::mouseClick(home()->guide()->items().at(0), Qt::LeftButton);
        QCOMPARE(selectedIndex(), 0);
        QCOMPARE(home()->currentContentKey(), HomeContentEnum::fileManage);
    }

    // Entering the menu row opens the popup and highlights the row. Closing the popup resets both.
    void hoveringTheMenuRowOpensTheMenu()
    {
        startFrame();
        HomeMenuWidget *menu = home()->guide()->menu();
        QVERIFY(!menu->isOpen());

        // The enter event is sent straight to the row at local (5, 5), with the matching global
        // point, so the hover handling runs without moving the real cursor.
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), menu->row()->mapToGlobal(QPointF(5, 5)));
        QApplication::sendEvent(menu->row(), &enter);
        QVERIFY(menu->isOpen());
        QVERIFY(menu->row()->isHighlighted());
        // isOpen is already true; visibility is polled because the popup may be shown later in the
        // event loop.
        QTRY_VERIFY(menu->menu()->isVisible());
        // Beside the guide column, at least 52 pixels above the row, inside the window.
        const QPoint rowCorner = menu->row()->mapToGlobal(QPoint(0, 0));
        // In global coordinates, the popup's left edge is exactly 180 px right of the row's left
        // edge.
        QCOMPARE(menu->menu()->x(), rowCorner.x() + 180);
        QVERIFY(menu->menu()->y() <= rowCorner.y() - 52);
        QVERIFY(menu->menu()->geometry().bottom()
                <= _frame->mapToGlobal(QPoint(0, _frame->height())).y());

        // The popup is closed directly, not through the widget, to check that the widget still
        // notices and clears its open state and highlight.
        menu->menu()->close();
        QTRY_VERIFY(!menu->isOpen());
        QVERIFY(!menu->row()->isHighlighted());
    }

    // With no device there is no model to link a manual to, so the manual entry shows a warning
    // toast "Not Connected" instead.
    void manualWithoutADeviceWarns()
    {
        unplugAll();
        startFrame();
        // Drained so the frame has settled on having no device before the action fires.
        QVERIFY(flushBus());
        menuAction(u"menuManual"_s)->trigger();

        ToastWidget *toast = _frame->uiHost()->toasts()->currentToast();
        QVERIFY(toast);
        QCOMPARE(toast->type(), ToastMessageType::warning);
        QCOMPARE(toast->textElement()->text(), u"Not Connected"_s);
    }

    void manualOpensThePageOfTheConnectedModel()
    {
        startFrame();
        QVERIFY(waitForTitles({u"File Manage"_s, u"Firmware Upgrade"_s}));
        // English picks the international site; with "zh" every model shares one page, as
        // manualPageDependsOnTheModel shows.
        PreferenceUtils::store().setValue(u"software_language"_s, u"en"_s);
        ScriptedUiHost host; // records the links instead of starting a browser
        menuAction(u"menuManual"_s)->trigger();
        QCOMPARE(host.openedUrls,
                 QList<QUrl> {QUrl(
                     u"https://www.example.com/collections/multi-effects/products/cinder-deck"_s)});
        // A successful open shows no toast.
        QVERIFY(host.toasts.isEmpty());
    }

    void linksFollowTheLinkLanguage_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QUrl>("expected");
        QTest::newRow("about, en")
            << u"en"_s << u"menuAbout"_s << QUrl(u"https://www.example.com/pages/about-us"_s);
        QTest::newRow("about, zh")
            << u"zh"_s << u"menuAbout"_s << QUrl(u"https://cn.example.com/about.html"_s);
        QTest::newRow("feedback, fr")
            << u"fr"_s << u"menuFeedback"_s << QUrl(u"https://www.example.com/pages/contact"_s);
        QTest::newRow("feedback, zh")
            << u"zh"_s << u"menuFeedback"_s << QUrl(u"https://cn.example.com/e63196.html"_s);
        QTest::newRow("manual, zh")
            << u"zh"_s << u"menuManual"_s << QUrl(u"https://cn.example.com/295f5e.html"_s);
    }

    void linksFollowTheLinkLanguage()
    {
        QFETCH(QString, stored);
        QFETCH(QString, entry);
        QFETCH(QUrl, expected);
        startFrame();
        QVERIFY(waitForTitles({u"File Manage"_s, u"Firmware Upgrade"_s}));
        // Stored after start-up: the links read the preference when used.
        PreferenceUtils::store().setValue(u"software_language"_s, stored);
        ScriptedUiHost host;
        menuAction(entry)->trigger();
        QCOMPARE(host.openedUrls, QList<QUrl> {expected});
    }

    // Maps each model to its manual path on the international site. TONEKILN and Veloran 4 have no
    // product page and get the site root "/".
    void manualPageDependsOnTheModel_data()
    {
        QTest::addColumn<QString>("device");
        QTest::addColumn<QString>("path");
        QTest::newRow("Reef Otter")
            << u"Reef Otter"_s << u"/collections/guitar/products/reefotter"_s;
        QTest::newRow("TONEKILN") << u"TONEKILN"_s << u"/"_s;
        QTest::newRow("Veloran 4") << u"Veloran 4"_s << u"/"_s;
        QTest::newRow("Cinder Deck")
            << u"Cinder Deck"_s << u"/collections/multi-effects/products/cinder-deck"_s;
        QTest::newRow("Ember Scout")
            << u"Ember Scout"_s << u"/collections/multi-effects/products/ember-scout"_s;
    }

    void manualPageDependsOnTheModel()
    {
        QFETCH(QString, device);
        QFETCH(QString, path);
        // Calls SiteSettings::linkFor directly with no frame; the bool selects the Chinese site,
        // and the last argument is the model name.
        QCOMPARE(SiteSettings::linkFor(SiteSettings::MenuLink::manual, false, device),
                 QUrl(u"https://www.example.com"_s + path));
        // In Chinese one page serves every model.
        QCOMPARE(SiteSettings::linkFor(SiteSettings::MenuLink::manual, true, device),
                 QUrl(u"https://cn.example.com/295f5e.html"_s));
    }

    void siteAddressesAreSettings_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QUrl>("about");
        QTest::newRow("own site") << u"https://shop.example.org"_s
                                  << QUrl(u"https://shop.example.org/pages/about-us"_s);
        QTest::newRow("trailing slash")
            << u"https://shop.example.org/"_s << QUrl(u"https://shop.example.org/pages/about-us"_s);
        QTest::newRow("below a path")
            << u"http://example.net/brand"_s << QUrl(u"http://example.net/brand/pages/about-us"_s);
        QTest::newRow("not a web address")
            << u"file:///etc/passwd"_s << QUrl(u"https://www.example.com/pages/about-us"_s);
        QTest::newRow("script") << u"javascript:alert(1)"_s
                                << QUrl(u"https://www.example.com/pages/about-us"_s);
        QTest::newRow("garbage") << u"::::"_s << QUrl(u"https://www.example.com/pages/about-us"_s);
    }

    void siteAddressesAreSettings()
    {
        QFETCH(QString, stored);
        QFETCH(QUrl, about);
        // Written under the key SiteSettings reads, with no restart, so linkFor reflects the
        // preference at call time.
        PreferenceUtils::store().setValue(QString::fromUtf16(SiteSettings::mainSiteKey), stored);
        QCOMPARE(SiteSettings::linkFor(SiteSettings::MenuLink::about, false), about);
    }

    void choosingALanguageStoresItAndAsksForARestart_data()
    {
        // Each row pairs a language menu action's name with the code it must store.
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("code");
        QTest::newRow("中文") << u"menuChinese"_s << u"zh"_s;
        QTest::newRow("English") << u"menuEnglish"_s << u"en"_s;
    }

    void choosingALanguageStoresItAndAsksForARestart()
    {
        QFETCH(QString, entry);
        QFETCH(QString, code);
        startFrame();
        QAction *action = menuAction(entry);
        QVERIFY(action);
        // Triggering stores the code at once, but the visible texts only change on the next start.
        action->trigger();

        // The stored code is the same preference that the link tests set.
        QCOMPARE(PreferenceUtils::store().value(u"software_language"_s).toString(), code);
        ToastWidget *toast = _frame->uiHost()->toasts()->currentToast();
        QVERIFY(toast);
        QCOMPARE(toast->type(), ToastMessageType::success);
        QCOMPARE(toast->textElement()->text(), u"Please restart this app to change language."_s);
        // The texts keep their language until the next start.
        QCOMPARE(titles().last(), u"Firmware Upgrade"_s);
    }

    void aResizeBurstStoresOneSizeAfterTheLastEvent()
    {
        // While the burst lasts the debounce outlives the test: nothing may be
        // stored, however slow the machine.
        Durations::Override durations;
        // One hour means no stored size can appear while the four resizes run, whatever the
        // machine's speed.
        durations->resizeDebounce = std::chrono::hours(1);
        startFrame();
        // Removed after startFrame, so a size written during start-up cannot satisfy the checks
        // below.
        PreferenceUtils::store().remove(u"window_width"_s);
        PreferenceUtils::store().remove(u"window_height"_s);

        for (int step = 1; step <= 4; ++step) {
            // Steps 1 to 4 give 970×750, 990×760, 1010×770 and 1030×780, each a real change of
            // size.
            _frame->resize(950 + 20 * step, 740 + 10 * step);
            // Waits until the window has taken the new width before checking that nothing was
            // stored.
            QTRY_COMPARE(_frame->width(), 950 + 20 * step);
            QVERIFY(flushBus());
            QVERIFY(!PreferenceUtils::store().contains(u"window_width"_s));
        }
        // The last resize restarts the wait, now short: its size is stored once.
        durations->resizeDebounce = std::chrono::milliseconds(20);
        // 1050×790 differs from step 4's 1030×780, so this resize restarts the debounce.
        _frame->resize(1050, 790);
        // The 3 s limit gives the 20 ms debounce room on a slow machine.
        QTRY_VERIFY_WITH_TIMEOUT(PreferenceUtils::store().contains(u"window_width"_s), 3000);
        QCOMPARE(PreferenceUtils::store().value(u"window_width"_s).toDouble(), 1050.0);
        QCOMPARE(PreferenceUtils::store().value(u"window_height"_s).toDouble(), 790.0);

        // What the next start reads.
        QCOMPARE(getGlobalPreferences().windowSize, QSizeF(1050, 790));
    }
};

BREVANE_TEST_MAIN(TestHome)

} // namespace tst_home

#include "tst_home.moc"
