#pragma once

#include "ui_boundary/ui_facade.h"

#include <QString>
#include <QTextStream>

// Prints a ProgressDialog's states on standard error when it is a terminal, as
// one line rewritten in place; elsewhere (a file, a pipe, a log) nothing, as
// other command-line tools do, so that a script's log gets no line per step.
class ProgressPrinter
{
public:
    explicit ProgressPrinter(QTextStream &err);

    void show(const ProgressInfo &info, bool closed);
    // The same for a line of the caller's own (firmware: "progress: 10 / 20").
    void showLine(const QString &line, bool closed);
    // Ends the line shown, if any, so that what follows starts on a line of its own.
    void end();

private:
    QTextStream &_err;
    const bool _terminal;
    QString _last;
    bool _shown = false;
};

// Sends the progress dialogs of a command's lifetime to a printer (the CLI has no window).
class ScopedProgressPrinter
{
public:
    explicit ScopedProgressPrinter(QTextStream &err);
    ~ScopedProgressPrinter();
    ScopedProgressPrinter(const ScopedProgressPrinter &) = delete;
    ScopedProgressPrinter &operator=(const ScopedProgressPrinter &) = delete;

private:
    ProgressPrinter _printer;
};
