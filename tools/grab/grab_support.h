// What the picture tools (grab_*.cpp) share: letting the event loop run, waiting
// for a state, and saving a widget's picture into a folder.
#pragma once

#include "resource/app_identity.h"
#include "resource/localizations.h"
#include "style/app_style.h"
#include "utils/sp_utils.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <functional>

namespace Grab {

// Runs the event loop for ms milliseconds (animations, layouts, device answers).
inline void settle(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

inline bool waitFor(const std::function<bool()> &condition, int timeoutMs = 20000)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!condition() && !deadline.hasExpired())
        settle(10);
    return condition();
}

// Lets the widget settle for settleMs first; prints what was written.
inline bool save(QWidget *widget, const QString &folder, const QString &name, int settleMs = 80)
{
    settle(settleMs);
    const QString path = QDir(folder).filePath(name);
    const bool ok = widget->grab().save(path);
    std::printf("%s %s\n", ok ? "wrote" : "FAILED", qPrintable(path));
    return ok;
}

// The start of a picture tool, after its QApplication: the application's
// identity and preferences, the output folder (argument 1, made when missing) and
// the language (argument 2: en or zh) with its texts and the style.
struct Start
{
    QString folder;
    QString language;
};

inline Start start(QApplication &app, int argc, char *argv[])
{
    setApplicationIdentity();
    PreferenceUtils::init();
    Start start;
    start.folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("docs/screenshots");
    start.language = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral("en");
    ZkLocalizations::load(start.language);
    applyAppStyle(app);
    QDir().mkpath(start.folder);
    return start;
}

} // namespace Grab
