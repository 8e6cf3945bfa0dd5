#pragma once

#include "provider/file_manage_enum.h"

#include <QList>
#include <QWidget>

#include <functional>

class FileGuideItem;

// The tab list of the file manage page, 180 pixels wide: one entry per tab in
// tab order, the highlighted one with the dark fill. A tap highlights the
// entry and tells the page the tab.
class FileManageGuideWidget : public QWidget
{
    Q_OBJECT
public:
    static constexpr int columnWidth = 180;

    FileManageGuideWidget(std::function<void(FileManageEnum)> onTap, QWidget *parent = nullptr);

    int highlightedPosition() const { return _highlighted; }
    QList<FileGuideItem *> items() const { return _items; }

private:
    void _onItemTap(int position);

    std::function<void(FileManageEnum)> _onTap;
    QList<FileGuideItem *> _items;
    int _highlighted = 0;
};
