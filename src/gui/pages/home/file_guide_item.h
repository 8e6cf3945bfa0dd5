#pragma once

#include "home_guide_item.h"

// The rounded variant of a guide entry, for the tabs of the file manage page:
// selected, the same dark fill with corners of radius 8 and no edge line.
class FileGuideItem : public HomeGuideItem
{
    Q_OBJECT
public:
    static constexpr qreal radius = 8;

    FileGuideItem(int index, const QString &title, bool selected, std::function<void(int)> onTap,
                  QWidget *parent = nullptr);
};
