#pragma once

#include <QColor>
#include <QFont>

class QApplication;

// Dark theme, palette and the "Source" font family for the whole application.
void applyAppStyle(QApplication &app);

namespace AppStyle {

// Colours of the theme palette, by role.
QColor accent(); // buttons, highlights, active tracks
QColor background(); // window background
QColor panel(); // dialog panels
QColor divider(); // divider lines, toast box
QColor grey(); // outlines of unticked boxes and secondary buttons
QColor midGrey(); // dropdown face
QColor nearBlack(); // inactive tracks
QColor lightOrange(); // loading spinner dots
QColor textPrimary();
QColor textSecondary();
QColor error();

// "Source": Noto Sans CJK where installed, otherwise the system sans. Safe to
// call before applyAppStyle (the family mapping is installed on first use).
QString fontFamily();
QFont sourceFont(qreal pixelSize, int weight = 400);

} // namespace AppStyle
