#include "startup_preload.h"

#include <QFileInfo>
#include <QFontMetricsF>
#include <QFuture>
#include <QHash>
#include <QImageReader>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <future>

#ifdef BREVANE_HAVE_FONTCONFIG
#include <fontconfig/fontconfig.h>
#endif

namespace {

// Set once, on the UI thread, before any worker starts.
std::shared_future<void> &fontConfiguration()
{
    static std::shared_future<void> loading;
    return loading;
}

// Only the UI thread touches it.
QHash<QString, QFuture<QImage>> &pending()
{
    static QHash<QString, QFuture<QImage>> jobs;
    return jobs;
}

// The start's own workers, which leave as soon as their work is done: each thread
// keeps its own font engines (with a mapping of the font file) and its glyph
// caches, and a worker of the shared pool would keep them for half a minute.
QThreadPool &startPool()
{
    static QThreadPool pool;
    [[maybe_unused]] static const bool leaveWhenIdle = (pool.setExpiryTimeout(0), true);
    return pool;
}

// A picture decoded by the reader its suffix names. Left to guess, a reader
// loads every image plug-in installed (and the libraries they need) to ask each
// whether it reads the format, even one that Qt reads itself, such as PNG.
QImage decodePicture(const QString &path)
{
    QImageReader reader(path, QFileInfo(path).suffix().toLatin1());
    reader.setAutoDetectImageFormat(false);
    return reader.read();
}

} // namespace

void StartupPreload::startFontConfiguration()
{
#ifdef BREVANE_HAVE_FONTCONFIG
    if (!fontConfiguration().valid())
        fontConfiguration() = std::async(std::launch::async, [] { FcInit(); }).share();
#endif
}

void StartupPreload::start(const QStringList &resourcePictures, const QFont &textFont)
{
    // The font database and its fallback lists are shared and guarded by Qt's own
    // lock: the first text on the UI thread waits for this instead of doing it
    // again. (Font engines are per thread: the UI thread still makes its own.)
    // The configuration is read once: every later FcInit() (Qt's, on whichever
    // thread touches fonts first) finds it made. It started before the
    // application object, so little of it is left to wait for here.
    if (fontConfiguration().valid())
        fontConfiguration().wait();
    static QFuture<void> fonts;
    if (!fonts.isValid() || fonts.isFinished())
        fonts = QtConcurrent::run(&startPool(), [textFont] {
            QFontMetricsF(textFont).horizontalAdvance(QStringLiteral("Brevane Manager"));
        });
    for (const QString &path : resourcePictures) {
        if (!pending().contains(path))
            pending().insert(
                path, QtConcurrent::run(&startPool(), [path] { return decodePicture(path); }));
    }
}

QImage StartupPreload::takeImage(const QString &resourcePath)
{
    const auto found = pending().constFind(resourcePath);
    if (found == pending().constEnd())
        return decodePicture(resourcePath);
    QFuture<QImage> job = *found;
    pending().erase(found);
    return job.result();
}
