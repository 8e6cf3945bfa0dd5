#pragma once

#include "controller/global_event_bus.h"

#include <QList>
#include <QObject>
#include <QStringList>

enum class HomeContentEnum { fmUpgrade, fileManage };

// Which pages the home screen offers and which one it shows. The GUI maps each
// key of `pages` to its page widget.
class PageProvider final : public QObject
{
    Q_OBJECT
public:
    explicit PageProvider(QObject *parent = nullptr);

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
    GlobalEventBus::Subscription _textEvents;
    GlobalEventBus::Subscription _stateEvents;
};
