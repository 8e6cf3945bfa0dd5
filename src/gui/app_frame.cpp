/*
 * Builds the main window with its shared state objects and records it as the open frame for the
 * free accessors at the end. The constructor creates the providers so that PageProvider can be
 * given the device and module providers, sets the home page as central widget, then installs the
 * UI host. The destructor tears these down in the reverse order.
 */
#include "app_frame.h"

#include "pages/history/history_actions.h"
#include "pages/home/home_page.h"
#include "provider/device_data_provider.h"
#include "provider/module_provider.h"
#include "provider/page_provider.h"
#include "provider/theme_provider.h"
#include "resource/localizations.h"
#include "widget/app_ui_host.h"

#include <QLocale>
#include <QPointer>

using namespace Qt::StringLiterals;

namespace {
// QPointer clears itself when the frame is destroyed, so current() and the accessors below give
// null then instead of a dangling pointer.
QPointer<MyApp> openFrame;
} // namespace

MyApp::MyApp(const QString &language, QWidget *parent)
    : QMainWindow(parent)
    , _language(language)
{
    setObjectName(u"myApp"_s);
    setWindowTitle(QString::fromUtf16(title));
    // Any language other than "zh" gets US English, so "de" also gives English.
    setLocale(language == u"zh" ? QLocale(QLocale::Chinese, QLocale::China)
                                : QLocale(QLocale::English, QLocale::UnitedStates));

    _themeProvider = new ThemeProvider(this);
    _moduleProvider = new ModuleProvider(this);
    _deviceDataProvider = new DeviceDataProvider(this);
    // Its construction starts the device scan.
    _pageProvider = new PageProvider(_deviceDataProvider, _moduleProvider, this);

    _homePage = new HomePage(_pageProvider, this);
    setCentralWidget(_homePage);

    // Over everything else, so that dialogs and toasts cover the whole window.
    _uiHost = AppUiHost::install(this);
    // Takes the host installed just above, so it must come after install.
    HistoryActions::offerUndoOnToasts(_uiHost);
    // Set last: until here the accessors do not see this frame.
    openFrame = this;
}

MyApp::~MyApp()
{
    // The pages observe the shared state objects: they go first.
    delete takeCentralWidget();
    // Explicit deletes fix the order instead of leaving it to QObject's child cleanup;
    // PageProvider was built from the device and module providers, so it goes before them.
    delete _pageProvider;
    delete _deviceDataProvider;
    delete _moduleProvider;
    delete _themeProvider;
}

MyApp *MyApp::current()
{
    return openFrame.data();
}

ThemeProvider *themeProvider()
{
    return openFrame ? openFrame->themeProvider() : nullptr;
}

ModuleProvider *moduleProvider()
{
    return openFrame ? openFrame->moduleProvider() : nullptr;
}

DeviceDataProvider *deviceDataProvider()
{
    return openFrame ? openFrame->deviceDataProvider() : nullptr;
}

PageProvider *pageProvider()
{
    return openFrame ? openFrame->pageProvider() : nullptr;
}
