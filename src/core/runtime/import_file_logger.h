#pragma once

#include <QFuture>
#include <QString>
#include <QStringView>

#include <chrono>
#include <functional>
#include <optional>

// The import log "tone_import.log" in the "logs" folder of the application-support
// folder: one line per step of a tone-capture import,
//   "[" time "][" INFO|WARN|ERROR "][" tag "] " message
// Lines are appended in call order on one worker thread, so the UI thread never
// waits on the disk. Callers may wait for the returned future or drop it; a line
// that cannot be written is lost and the following lines are written as usual.
class ImportFileLogger
{
public:
    using Clock = std::function<std::chrono::system_clock::time_point()>;

    static QFuture<void> info(const QString &tag, const QString &message);
    static QFuture<void> warning(const QString &tag, const QString &message);
    // With an exception text the message is followed by " | exception: " and the text.
    static QFuture<void> error(const QString &tag, const QString &message,
                               const std::optional<QString> &exception = std::nullopt);

    // The log file's path; creates the "logs" folder (with its parents) when missing.
    static QFuture<QString> getLogFilePath();

    // Local time without zone: milliseconds, plus microseconds when they are not zero.
    static QString timestamp(std::chrono::system_clock::time_point time);

    // Replaces the clock that stamps the lines; an empty function restores the system clock.
    static void setClock(Clock clock);

private:
    static QFuture<void> _write(QStringView level, const QString &tag, const QString &message);
};
