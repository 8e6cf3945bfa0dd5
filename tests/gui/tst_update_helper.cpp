// The update helper: opened from the not-connected screen without any device, one
// product at a time, the KTR3 line in its two fixed languages, and how it closes.
#include "test_main.h"

#include "app_test_support.h"
#include "pages/Connect/connect_page.h"
#include "pages/Connect/not_connected_widget.h"
#include "pages/Connect/product_picture.h"
#include "pages/update_helper/update_helper.h"
#include "resource/localizations.h"
#include "style/app_style.h"
#include "usb_tools/ZkDeviceManager.h"
#include "utils/sp_utils.h"
#include "widget/root_navigator.h"
#include "widget/st_dropdown_button.h"
#include "widget/st_text.h"

#include <QSignalSpy>
#include <QTest>

namespace tst_update_helper {

using namespace Qt::StringLiterals;

// Each test starts from the state `init` sets up: no device plugged in, no stored language, and
// English loaded. `cleanup` closes the window, so every test opens a fresh helper through the
// link.
class TestUpdateHelper : public QObject
{
    Q_OBJECT

private:
    // The simulated device library that `AppTestSupport::startUp` loads once for the whole run;
    // `init` resets it and unplugs everything before each test.
    AppTestSupport::Sim _sim;
    // The window holding the connect page; it is opened on demand by `openFromTheLink` and closed
    // in `cleanup`.
    AppTestSupport::ConnectPageWindow _shown;

    // Opens the window, requires the not-connected screen to be current, and clicks its
    // update-helper link. It returns the top route's content as an `UpdateHelper`. The result is
    // null if the window does not open, if another screen is current, if nothing was pushed, or if
    // the top route holds something else, so every caller checks it with `QVERIFY`.
    UpdateHelper *openFromTheLink()
    {
        if (!_shown.open())
            return nullptr;
        auto *screen = qobject_cast<NotConnectedWidget *>(_shown.page->currentScreen());
        if (!screen)
            return nullptr;
        QTest::mouseClick(screen->updateHelperLink(), Qt::LeftButton);
        NavigatorRoute *top = RootNavigator::current()->topRoute();
        return top ? qobject_cast<UpdateHelper *>(top->content()) : nullptr;
    }

    // Collects the texts of the panel's direct children only, in the order `findChildren` returns
    // them, counting both plain `StText` lines and lines with an inline picture. Widgets nested
    // deeper are not counted, so the expected line counts refer to direct children.
    static QStringList lineTexts(QWidget *panel)
    {
        QStringList texts;
        for (QWidget *child : panel->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
            if (auto *text = qobject_cast<StText *>(child))
                texts << text->text();
            else if (auto *inline_ = qobject_cast<PictureInText *>(child))
                texts << inline_->text();
        }
        return texts;
    }

    // The `QVERIFY` and `QCOMPARE` here return from this helper only, not from the calling test.
    // If the menu is missing or does not have exactly five entries, the test is marked failed, but
    // the caller still runs its own checks.
    static void chooseProduct(UpdateHelper *helper, int index)
    {
        StDropdownButton *dropdown = helper->productDropdown();
        // Clicking the button builds and shows the menu; the entries are then looked up by their
        // object name inside that menu.
        QTest::mouseClick(dropdown, Qt::LeftButton);
        QVERIFY(dropdown->menu());
        const auto rows = dropdown->menu()->findChildren<QWidget *>(u"dropdownEntry"_s);
        QCOMPARE(rows.size(), 5);
        QTest::mouseClick(rows.at(index), Qt::LeftButton);
    }

private Q_SLOTS:
    void initTestCase()
    {
        // If start-up fails, the library's error string becomes the failure message, so a missing
        // or broken native library is named in the log.
        QVERIFY2(AppTestSupport::startUp(_sim), qPrintable(_sim.library.errorString()));
    }

    // Each step removes something a previous test could have left behind. Order matters only at
    // the end: the stored language is dropped before English is loaded, so the helper built later
    // sees no stored choice and the English table.
    void init()
    {
        _sim.reset();
        _sim.unplugAll(); // no device at all: the link must work without one
        ZkDeviceManager::resetForTests();
        // Without this, the language stored by `theKtr3LineFollowsTheStoredLanguage` would carry
        // over into the following tests.
        PreferenceUtils::store().remove(QString::fromUtf16(PreferenceUtils::softwareLanguageKey));
        ZkLocalizations::load(u"en"_s);
    }

    void cleanup() { _shown.close(); }

    void opensWithTheFirstProduct()
    {
        UpdateHelper *helper = openFromTheLink();
        QVERIFY(helper);
        // The helper has a fixed size and does not follow the window size.
        QCOMPARE(helper->size(), QSize(850, 580));
        QCOMPARE(helper->selectedIndex(), 0);
        QCOMPARE(helper->findChild<StText *>(u"selectedProduct"_s)->text(), u"Ember Scout"_s);
        QCOMPARE(helper->productDropdown()->width(), 220);
        QCOMPARE(helper->picture()->assetPath(), u"assets/image/ktr3/global/update_tips.png"_s);
        QVERIFY(helper->picture()->hasPicture());
        QCOMPARE(helper->picture()->height(), 180);
        QCOMPARE(helper->tipsPanel()->objectName(), u"KTR3UpdateTipsText"_s);
        auto *usbLine = helper->findChild<PictureInText *>(u"ktr3UsbLine"_s);
        QVERIFY(usbLine && usbLine->hasPicture());
        QCOMPARE(usbLine->text(),
                 u"2.Connect the device to your computer using the USBport, and click the "
                 u"\"Firmware Update\" button in the main menu of the software."_s);
        // The last line of every panel, in grey.
        auto *last = helper->findChild<StText *>(u"tipBackupLine"_s);
        QCOMPARE(last->text(),
                 u"(It is recommended that you back up your presets before "
                 u"updating the firmware.)"_s);
        QCOMPARE(last->textColor(), AppStyle::grey());
    }

    // Rows cover dropdown indexes 1 to 4; index 0 is checked by `opensWithTheFirstProduct`.
    // Picture height and line count differ per product: Veloran 4 uses 220 instead of 180, and
    // Reef Otter's panel has only two lines.
    void eachProductShowsItsPictureAndSteps_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("picture");
        QTest::addColumn<int>("height");
        QTest::addColumn<QString>("panel");
        QTest::addColumn<int>("lines");
        const QString folder = u"assets/image/ktr3/global/"_s;
        QTest::newRow("Cinder Deck")
            << 1 << folder + u"img_update ktr-7.png"_s << 180 << u"KTR7UpdateTipsText"_s << 4;
        QTest::newRow("TONEKILN") << 2 << folder + u"img_update tonekiln.png"_s << 180
                                  << u"KCB4UpdateTipsText"_s << 4;
        QTest::newRow("Veloran 4")
            << 3 << folder + u"update_tips_kvl8.png"_s << 220 << u"Kvl8UpdateTipsText"_s << 4;
        QTest::newRow("Reef Otter")
            << 4 << folder + u"img_update kro-9.png"_s << 180 << u"KRO9UpdateTipsText"_s << 2;
    }

    void eachProductShowsItsPictureAndSteps()
    {
        QFETCH(int, index);
        QFETCH(QString, picture);
        QFETCH(int, height);
        QFETCH(QString, panel);
        QFETCH(int, lines);
        UpdateHelper *helper = openFromTheLink();
        QVERIFY(helper);
        chooseProduct(helper, index);
        QCOMPARE(helper->selectedIndex(), index);
        QCOMPARE(helper->findChild<StText *>(u"selectedProduct"_s)->text(),
                 UpdateHelper::productNames().at(index));
        QCOMPARE(helper->picture()->assetPath(), picture);
        QVERIFY(helper->picture()->hasPicture());
        QCOMPARE(helper->picture()->height(), height);
        QCOMPARE(helper->tipsPanel()->objectName(), panel);
        // Counts what `lineTexts` finds, so a line wrapped in an extra container would change the
        // count.
        const QStringList texts = lineTexts(helper->tipsPanel());
        QCOMPARE(texts.size(), lines);
        // The USB line with its picture belongs to the first product's panel only; choosing any
        // other product must remove it.
        QVERIFY(!helper->findChild<PictureInText *>(u"ktr3UsbLine"_s));
        // Still open after choosing.
        QCOMPARE(RootNavigator::current()->topRoute()->content(), helper);
    }

    // The expected line is written out in both languages rather than taken from the translation
    // table.
    void theKtr3LineFollowsTheStoredLanguage_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("line");
        QTest::newRow("zh stored")
            << u"zh"_s << u"2、使用USB口连接电脑，在软件主窗口点击“固件更新”按钮;"_s;
        QTest::newRow("en stored")
            << u"en"_s
            << u"2.Connect the device to your computer using the USBport, and click the "
               u"\"Firmware Update\" button in the main menu of the software."_s;
    }

    void theKtr3LineFollowsTheStoredLanguage()
    {
        QFETCH(QString, stored);
        QFETCH(QString, line);
        // The language is stored and its table loaded before opening, because the helper builds
        // its texts when it is created.
        PreferenceUtils::storeLanguage(stored);
        ZkLocalizations::load(stored);
        UpdateHelper *helper = openFromTheLink();
        QVERIFY(helper);
        QCOMPARE(helper->findChild<PictureInText *>(u"ktr3UsbLine"_s)->text(), line);
        // The other lines come from the table of the loaded language.
        const QStringList texts = lineTexts(helper->tipsPanel());
        // Compared through `tr` so the same check holds for both rows. In the zh row the prefix
        // check additionally proves that the translated text was really used.
        QCOMPARE(texts.first(),
                 ZkLocalizations::tr(u"1. Press and hold the [◁], [▷] buttons and the "
                                     u"\"VALUE/VOL\" knob together until the screen lights up, "
                                     u"enabling the device to enter update mode."));
        if (stored == u"zh"_s)
            QVERIFY(texts.first().startsWith(u"1、"_s));
    }

    void tapsInsideStayTapsOutsideClose()
    {
        UpdateHelper *helper = openFromTheLink();
        QVERIFY(helper);
        RootNavigator *navigator = RootNavigator::current();
        const int routes = navigator->routeCount();
        // (400, 300) lies inside the 850x580 helper, so neither this click nor the click on the
        // panel may pop a route.
        QTest::mouseClick(helper, Qt::LeftButton, {}, QPoint(400, 300));
        QTest::mouseClick(helper->tipsPanel(), Qt::LeftButton);
        QCOMPARE(navigator->routeCount(), routes);
        QCOMPARE(navigator->topRoute()->content(), helper);
        // The dimmed area around the panel.
        NavigatorRoute *route = navigator->topRoute();
        // An alpha of 102 out of 255 gives the barrier about 40% opacity.
        QCOMPARE(route->options().barrierColor, QColor(0, 0, 0, 102));
        // (5, 5) on the route is outside the centred helper, so it hits the barrier and closes the
        // route. `QTRY` is used because the pop may finish after the click returns.
        QTest::mouseClick(route, Qt::LeftButton, {}, QPoint(5, 5));
        QTRY_COMPARE(navigator->routeCount(), routes - 1);

        // Created anew each time: the first product again.
        helper = openFromTheLink();
        QVERIFY(helper);
        chooseProduct(helper, 3);
        QTest::mouseClick(helper->closeButton(), Qt::LeftButton);
        // After the close button, no route is left at all, unlike the count check above.
        QTRY_VERIFY(!RootNavigator::current()->topRoute());
        helper = openFromTheLink();
        // The product chosen before closing (index 3) is not kept; a new helper starts at index 0.
        QCOMPARE(helper->selectedIndex(), 0);
    }
};

BREVANE_TEST_MAIN(TestUpdateHelper)

} // namespace tst_update_helper

#include "tst_update_helper.moc"
