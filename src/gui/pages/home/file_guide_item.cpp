/*
 * Builds a guide entry drawn with the rounded look and its own object name.
 */
#include "file_guide_item.h"

FileGuideItem::FileGuideItem(int index, const QString &title, bool selected,
                             std::function<void(int)> onTap, QWidget *parent)
    : HomeGuideItem(Look::rounded, index, title, selected, std::move(onTap), parent)
{
    setObjectName(QStringLiteral("fileGuideItem"));
}
