/*
 * Creates a one-pixel divider whose colour comes from its palette, with no painting of its own.
 */
#include "divider_line.h"

#include "style/app_style.h"

#include <QWidget>

QWidget *makeDividerLine(Qt::Orientation orientation, const QString &objectName, QWidget *parent)
{
    auto *line = new QWidget(parent);
    line->setObjectName(objectName);
    if (orientation == Qt::Vertical)
        line->setFixedWidth(1);
    else
        line->setFixedHeight(1);
    // Without auto-fill the Window colour set below is never drawn.
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, AppStyle::divider());
    line->setPalette(palette);
    return line;
}
