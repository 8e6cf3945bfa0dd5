/*
 * Supplies the application's colours and its font. Most colours are entries of
 * ThemeProvider::defaultPalette picked by index; a few are fixed RGB values. The font is the
 * SourceFont family at a pixel size. applyAppStyle maps the colours onto QPalette roles, greys the
 * disabled texts, and sets a 15-pixel font for the whole application.
 */
#include "app_style.h"

#include "provider/theme_provider.h"
#include "source_font.h"

#include <QApplication>
#include <QPalette>

using namespace Qt::StringLiterals;

namespace {

QColor paletteColor(int index)
{
    // The index must lie within defaultPalette; a negative int turns into a huge size_t.
    return QColor::fromRgba(ThemeProvider::defaultPalette.at(static_cast<size_t>(index)));
}

} // namespace

QColor AppStyle::accent()
{
    return paletteColor(0);
}

QColor AppStyle::background()
{
    return paletteColor(1);
}

QColor AppStyle::grey()
{
    return paletteColor(2);
}

QColor AppStyle::midGrey()
{
    return paletteColor(3);
}

QColor AppStyle::divider()
{
    return paletteColor(4);
}

QColor AppStyle::panel()
{
    return paletteColor(5);
}

QColor AppStyle::nearBlack()
{
    // A QColor made from a QRgb is opaque whatever its top byte holds.
    return QColor(0xFF0F0F0F);
}

QColor AppStyle::lightOrange()
{
    // Palette entries 6 to 8 are not read here; lightOrange is entry 9.
    return paletteColor(9);
}

QColor AppStyle::textPrimary()
{
    return QColor(0xFFFFFFFF);
}

QColor AppStyle::textSecondary()
{
    return QColor(0xFFBDBDBD);
}

QColor AppStyle::error()
{
    return QColor(0xFFEF5350);
}

QString AppStyle::fontFamily()
{
    return SourceFont::family();
}

QFont AppStyle::sourceFont(qreal pixelSize, int weight)
{
    QFont font(fontFamily());
    // Rounded to whole pixels, since setPixelSize takes an int: 14.6 becomes 15.
    font.setPixelSize(qRound(pixelSize));
    // The weight is cast as it is, so it uses Qt's 1 to 1000 scale, where 400 is normal.
    font.setWeight(static_cast<QFont::Weight>(weight));
    return font;
}

void applyAppStyle(QApplication &app)
{
    // Roles not set below keep the values of a default-constructed QPalette.
    QPalette palette;
    palette.setColor(QPalette::Window, AppStyle::background());
    palette.setColor(QPalette::WindowText, AppStyle::textPrimary());
    palette.setColor(QPalette::Base, AppStyle::panel());
    palette.setColor(QPalette::AlternateBase, AppStyle::divider());
    palette.setColor(QPalette::Text, AppStyle::textPrimary());
    palette.setColor(QPalette::PlaceholderText, AppStyle::grey());
    palette.setColor(QPalette::Button, AppStyle::panel());
    palette.setColor(QPalette::ButtonText, AppStyle::textPrimary());
    palette.setColor(QPalette::Highlight, AppStyle::accent());
    palette.setColor(QPalette::HighlightedText, AppStyle::textPrimary());
    palette.setColor(QPalette::ToolTipBase, AppStyle::panel());
    palette.setColor(QPalette::ToolTipText, AppStyle::textPrimary());
    palette.setColor(QPalette::Link, AppStyle::accent());
    // Comes after the one-argument setColor calls, which set every colour group; set earlier,
    // these disabled greys would be overwritten.
    palette.setColor(QPalette::Disabled, QPalette::Text, AppStyle::grey());
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, AppStyle::grey());
    palette.setColor(QPalette::Disabled, QPalette::WindowText, AppStyle::grey());
    app.setPalette(palette);
    // The default weight of 400 applies.
    app.setFont(AppStyle::sourceFont(15));
}
