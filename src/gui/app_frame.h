#pragma once

#include <QMainWindow>
#include <QString>

class AppUiHost;
class DeviceDataProvider;
class HomePage;
class ModuleProvider;
class PageProvider;
class ThemeProvider;

// The application frame: the main window titled "Brevane Manager", holding the
// four shared state objects that the screens observe (created in this order:
// ThemeProvider, ModuleProvider, DeviceDataProvider, PageProvider), the home
// page, and the root navigator with the real UiHost over the whole window.
// The language is fixed for the whole run.
class MyApp : public QMainWindow
{
    Q_OBJECT
public:
    static constexpr const char16_t *title = u"Brevane Manager";

    explicit MyApp(const QString &language, QWidget *parent = nullptr);
    ~MyApp() override;

    // The open frame, or null.
    static MyApp *current();

    QString language() const { return _language; }
    ThemeProvider *themeProvider() const { return _themeProvider; }
    ModuleProvider *moduleProvider() const { return _moduleProvider; }
    DeviceDataProvider *deviceDataProvider() const { return _deviceDataProvider; }
    PageProvider *pageProvider() const { return _pageProvider; }
    HomePage *homePage() const { return _homePage; }
    AppUiHost *uiHost() const { return _uiHost; }

private:
    QString _language;
    ThemeProvider *_themeProvider;
    ModuleProvider *_moduleProvider;
    DeviceDataProvider *_deviceDataProvider;
    PageProvider *_pageProvider;
    HomePage *_homePage;
    AppUiHost *_uiHost;
};

// The shared state objects of the open frame, for code that is not handed
// them (null while no frame is open).
ThemeProvider *themeProvider();
ModuleProvider *moduleProvider();
DeviceDataProvider *deviceDataProvider();
PageProvider *pageProvider();
