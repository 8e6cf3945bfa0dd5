/*
 * Draws progress on standard error as one line rewritten in place, and only when standard error is
 * a terminal. The scoped printer installs itself as ProgressDialog's fallback sink for its
 * lifetime and clears the sink afterwards.
 */
#include "cli_progress.h"

#include <cstdio>

#ifdef Q_OS_WIN
#include <io.h>
#define brevaneIsATty _isatty
#define brevaneFileNo _fileno
#else
#include <unistd.h>
#define brevaneIsATty isatty
#define brevaneFileNo fileno
#endif

using namespace Qt::StringLiterals;

namespace {

bool stderrIsTerminal()
{
    return brevaneIsATty(brevaneFileNo(stderr)) != 0;
}

} // namespace

ProgressPrinter::ProgressPrinter(QTextStream &err)
    : _err(err)
    , _terminal(stderrIsTerminal())
{ }

void ProgressPrinter::show(const ProgressInfo &info, bool closed)
{
    showLine(info.message + u' ' + info.countText, closed);
}

void ProgressPrinter::showLine(const QString &line, bool closed)
{
    if (!_terminal)
        return;
    if (line != _last) {
        _last = line;
        // The carriage return and the ANSI erase-line sequence clear the earlier text before the
        // new line is written, so a shorter line leaves no tail. An unchanged line is not
        // rewritten.
        _err << u"\r\x1b[2K"_s << line;
        _shown = true;
    }
    _err.flush();
    if (closed)
        end();
}

void ProgressPrinter::end()
{
    // The newline is written only when something is on the line, so calling end twice, or with
    // nothing shown, prints no blank line.
    if (_shown)
        _err << Qt::endl;
    _last.clear();
    _shown = false;
}

ScopedProgressPrinter::ScopedProgressPrinter(QTextStream &err)
    : _printer(err)
{
    ProgressDialog::setFallbackSink(
        [this](const ProgressInfo &info, bool closed) { _printer.show(info, closed); });
}

ScopedProgressPrinter::~ScopedProgressPrinter()
{
    // The destructor body runs before the member printer is destroyed. Clearing the sink here
    // keeps the lambda, which captures this, from being called afterwards.
    ProgressDialog::setFallbackSink({});
}
