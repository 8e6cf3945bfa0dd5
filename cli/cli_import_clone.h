#pragma once

#include "cli_command.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QTextStream>

#include <qcoro/qcorotask.h>

// brevane-cli import-clone clone:NN FILE.nam: the tone-model import of the clone
// tab, with the file given instead of picked.

// Checks the words after "import-clone" and fills the command; false with a
// usage error otherwise.
bool parseImportClone(const QStringList &args, CliCommand &command, QString &error);

// What the import needs from the session, which has brought the device up.
struct CliImportCloneContext
{
    int slot = -1; // 0-based
    QString namPath;
    QList<int> cloneFxids; // of the connected model; empty when the catalogue failed
    QString catalogueError;
};

// Runs the import with the conversion's progress on err (one updating line on a
// terminal) and the outcome text; 0 only on "Import success".
QCoro::Task<int> runImportClone(CliImportCloneContext context, QTextStream &out, QTextStream &err);
