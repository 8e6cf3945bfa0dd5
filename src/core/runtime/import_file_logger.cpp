#include "import_file_logger.h"

#include "resource/app_identity.h"
#include "runtime/working_files.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

using namespace Qt::StringLiterals;

namespace {

struct LoggerState
{
    LoggerState()
    {
        // One thread: appends never overlap, and there is at most one open file.
        pool.setMaxThreadCount(1);
        pool.setObjectName(u"ImportFileLogger"_s);
        // Lines come one import at a time: the thread leaves when idle instead of
        // lingering, so none is still ending when the process exits.
        pool.setExpiryTimeout(0);
    }

    QThreadPool pool;
    QFuture<void> pendingWrite = QtFuture::makeReadyFuture();
    ImportFileLogger::Clock clock;
};

LoggerState &state()
{
    static LoggerState s;
    return s;
}

QString logsFolder(const QString &base)
{
    return base + u"/logs"_s;
}

QString logFile(const QString &base)
{
    return logsFolder(base) + u"/tone_import.log"_s;
}

// Runs on the worker. Every failure just drops the line.
void appendLine(const QString &base, const QByteArray &line)
{
    try {
        if (base.isEmpty() || !QDir().mkpath(logsFolder(base)))
            return;
        QFile file(logFile(base));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
            return;
        if (file.write(line) == line.size())
            WorkingFiles::syncToDisk(file);
    } catch (...) {
        // An exception stored in the future would end the chain for every later line.
    }
}

} // namespace

QFuture<void> ImportFileLogger::info(const QString &tag, const QString &message)
{
    return _write(u"INFO", tag, message);
}

QFuture<void> ImportFileLogger::warning(const QString &tag, const QString &message)
{
    return _write(u"WARN", tag, message);
}

QFuture<void> ImportFileLogger::error(const QString &tag, const QString &message,
                                      const std::optional<QString> &exception)
{
    if (!exception)
        return _write(u"ERROR", tag, message);
    return _write(u"ERROR", tag, message % u" | exception: " % *exception);
}

QFuture<QString> ImportFileLogger::getLogFilePath()
{
    const QString base = applicationSupportPath();
    return QtConcurrent::run(&state().pool, [base] {
        QDir().mkpath(logsFolder(base));
        return logFile(base);
    });
}

QString ImportFileLogger::timestamp(std::chrono::system_clock::time_point time)
{
    using namespace std::chrono;
    const auto micros = floor<microseconds>(time.time_since_epoch());
    const auto millis = floor<milliseconds>(micros);
    const auto subMillis = (micros - millis).count();
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(millis.count(), Qt::LocalTime);
    QString text = local.toString(u"yyyy-MM-dd'T'HH:mm:ss.zzz"_s);
    if (subMillis != 0)
        text += QString::number(subMillis).rightJustified(3, u'0');
    return text;
}

void ImportFileLogger::setClock(Clock clock)
{
    state().clock = std::move(clock);
}

QFuture<void> ImportFileLogger::_write(QStringView level, const QString &tag,
                                       const QString &message)
{
    auto &s = state();
    // Stamped and placed when called, so the file keeps the order of the calls.
    const auto now = s.clock ? s.clock() : std::chrono::system_clock::now();
    const QString text =
        u'[' % timestamp(now) % u"][" % level % u"][" % tag % u"] " % message % u'\n';
    const QByteArray line = text.toUtf8();
    const QString base = applicationSupportPath();
    s.pendingWrite = s.pendingWrite.then(&s.pool, [base, line] { appendLine(base, line); });
    return s.pendingWrite;
}
