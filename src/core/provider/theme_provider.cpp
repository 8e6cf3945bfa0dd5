/*
 * Copies the ten default ARGB values into the immutable palette list.
 */
#include "theme_provider.h"

ThemeProvider::ThemeProvider(QObject *parent)
    : QObject(parent)
    , palette(defaultPalette.begin(), defaultPalette.end())
{ }
