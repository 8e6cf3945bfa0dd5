#pragma once

#include "controller/global_event_bus.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>

enum class HomeContentEnum { fmUpgrade, fileManage };

class DeviceDataProvider;
class ModuleProvider;
struct ZkDeviceStateChangeEvent;

// Which pages the home screen offers and which one it shows. The GUI maps each
// key of `pages` to its page widget.
class PageProvider final : public QObject
{
    Q_OBJECT
public:
    explicit PageProvider(QObject *parent = nullptr);
    // The frame hands in the data and catalogue providers it owns. The plain
    // constructor above uses whichever live instances exist when an event arrives.
    PageProvider(DeviceDataProvider *data, ModuleProvider *modules, QObject *parent = nullptr);

    int currentIndex = 0;
    HomeContentEnum currentPageKey = HomeContentEnum::fmUpgrade;
    QStringList pageTitles; // already translated, display order
    QList<HomeContentEnum> pages; // pages that may be shown

    void changeCurrentIndex(int index);
    void changeCurrentPageKey(HomeContentEnum key);
    void init();

Q_SIGNALS:
    void changed();

private:
    void _handleText(const QString &text);
    void _handleState(const ZkDeviceStateChangeEvent &event);
    DeviceDataProvider *_dataProvider() const;
    ModuleProvider *_moduleProvider() const;

    bool _useLiveProviders = true;
    QPointer<DeviceDataProvider> _data;
    QPointer<ModuleProvider> _modules;
    GlobalEventBus::Subscription _textEvents;
    GlobalEventBus::Subscription _stateEvents;
};
