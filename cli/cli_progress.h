#pragma once

#include "ui_boundary/ui_facade.h"

#include <QString>
#include <QTextStream>

// Prints a ProgressDialog's states on standard error: on a terminal one line
// rewritten in place, elsewhere one line per new state.
class ProgressPrinter
{
public:
    explicit ProgressPrinter(QTextStream &err);

    void show(const ProgressInfo &info, bool closed);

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
