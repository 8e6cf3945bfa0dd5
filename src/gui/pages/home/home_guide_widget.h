#pragma once

#include "provider/page_provider.h"

#include <QList>
#include <QWidget>

#include <functional>

class HomeGuideItem;
class HomeMenuWidget;
class QLabel;
class QVBoxLayout;

// The guide column of the home page, 180 pixels wide: the logo, one entry per
// page title, free space and the menu at the foot. It follows the PageProvider.
class HomeGuideWidget : public QWidget
{
    Q_OBJECT
public:
    static constexpr int columnWidth = 180;
    static constexpr QSize logoSize {130, 40};
    static constexpr const char16_t *logoAsset = u"assets/image/ktr3/Nav/logo_brevane.png";
    static constexpr int logoGap = 24;

    HomeGuideWidget(PageProvider *pageProvider, std::function<void(HomeContentEnum)> onTap,
                    QWidget *parent = nullptr);

    // The entries now shown, in display order.
    QList<HomeGuideItem *> items() const { return _items; }
    HomeMenuWidget *menu() const { return _menu; }
    QLabel *logo() const { return _logo; }

    // Brings the entries in line with the PageProvider.
    void rebuild();

    // The logo picture scaled to fit and tinted white.
    static QPixmap logoPixmap(qreal devicePixelRatio);

private:
    void _onItemTap(int index);

    PageProvider *_pageProvider;
    std::function<void(HomeContentEnum)> _onTap;
    QLabel *_logo;
    QVBoxLayout *_entries;
    HomeMenuWidget *_menu;
    QList<HomeGuideItem *> _items;
};
