/*
 * Formats colour-marked debug lines and prints them to stderr in console builds. In other builds
 * every call does nothing, and debugLogEnabled tells callers which kind of build is running.
 */
#include "debug_log.h"

#ifdef BREVANE_DEBUG_CONSOLE
#include <cstdio>
#endif

using namespace Qt::StringLiterals;

namespace {

QString colourCode(DebugLogLevel level)
{
    switch (level) {
    case DebugLogLevel::info:
        return u"\x1b[34m"_s;
    case DebugLogLevel::success:
        return u"\x1b[32m"_s;
    case DebugLogLevel::warning:
        return u"\x1b[33m"_s;
    case DebugLogLevel::error:
        return u"\x1b[31m"_s;
    }
    // Reached only for a value outside the enum, which then falls back to the info colour.
    return u"\x1b[34m"_s;
}

} // namespace

QString debugLogLine(const QString &message, DebugLogLevel level)
{
    return colourCode(level) % message % u"\x1b[0m";
}

bool debugLogEnabled()
{
#ifdef BREVANE_DEBUG_CONSOLE
    return true;
#else
    return false;
#endif
}

void debugLog(const QString &message, DebugLogLevel level)
{
#ifdef BREVANE_DEBUG_CONSOLE
    // Encoded for the local terminal; the ASCII colour codes pass through unchanged around the
    // message.
    const QByteArray line = debugLogLine(message, level).toLocal8Bit();
    std::fprintf(stderr, "%s\n", line.constData());
#else
    // The delivered program shows and stores nothing.
    Q_UNUSED(message)
    Q_UNUSED(level)
#endif
}

// These shortcuts each fix one level; warning has none.
void debugInfoLog(const QString &message)
{
    debugLog(message, DebugLogLevel::info);
}

void debugSuccessLog(const QString &message)
{
    debugLog(message, DebugLogLevel::success);
}

void debugErrorLog(const QString &message)
{
    debugLog(message, DebugLogLevel::error);
}
