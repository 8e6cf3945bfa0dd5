#pragma once

#include <QWidget>

// True while the widget has the focus and the user moves it with the keyboard:
// a click gives focus too, but draws no focus frame.
inline bool showsKeyboardFocus(const QWidget *widget)
{
    return widget->hasFocus() && widget->window()->testAttribute(Qt::WA_KeyboardFocusChange);
}
