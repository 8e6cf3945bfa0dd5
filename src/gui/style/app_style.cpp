#include "app_style.h"

#include <QApplication>
#include <QColor>
#include <QPalette>

void applyAppStyle(QApplication &app)
{
    QPalette palette;
    palette.setColor(QPalette::Window, QColor(0xFF1A1A1A));
    palette.setColor(QPalette::WindowText, Qt::white);
    palette.setColor(QPalette::Base, QColor(0xFF333333));
    palette.setColor(QPalette::Text, Qt::white);
    palette.setColor(QPalette::Button, QColor(0xFF333333));
    palette.setColor(QPalette::ButtonText, Qt::white);
    palette.setColor(QPalette::Highlight, QColor(0xFFE37525));
    app.setPalette(palette);
}
