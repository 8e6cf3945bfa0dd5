#pragma once

#include <Qt>

class QString;
class QWidget;

// A 1-pixel line in the divider colour: vertical lines have a fixed width,
// horizontal ones a fixed height.
QWidget *makeDividerLine(Qt::Orientation orientation, const QString &objectName,
                         QWidget *parent = nullptr);
