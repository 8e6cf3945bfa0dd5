#pragma once

#include <QFont>
#include <QImage>
#include <QString>
#include <QStringList>

// Work of the first screen that can run beside the building of the window, on
// worker threads: decoding its pictures, and the font set-up shared by all threads
// (fontconfig's configuration, the list of installed fonts and the fallback list of
// a family), the costliest part of showing the first text. Started once, early in
// the start-up, while the UI thread builds the widgets; whatever was not preloaded
// is done on the spot.
namespace StartupPreload {

// Before the application object exists: starts reading the font configuration
// (fontconfig's files and cache, some tens of milliseconds) on a thread of its own,
// beside the connection to the display. The font work of start() waits for it.
// Does nothing where Qt does not use fontconfig.
void startFontConfiguration();

// Starts decoding these Qt resource pictures and measuring a text in this font.
void start(const QStringList &resourcePictures, const QFont &textFont);

// The decoded picture at a Qt resource path: the preloaded one (waiting for its
// worker if it is still busy, and handed out once), else read now.
QImage takeImage(const QString &resourcePath);

} // namespace StartupPreload
