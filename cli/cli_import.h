#pragma once

#include "cli_export.h"

// Parses the words after "import": FILE... --to LABEL..., one label per file,
// and the skip options. An error text for the user, or empty.
QString parseCliImport(const CliVerbWords &words, CliPresetTransfer &transfer);

// The usage error for the first file that is no .prst file or that may not be
// opened (cliFileProblem); empty when all may be read.
QString checkCliImportFiles(const QStringList &files);

// Imports into the connected device, whose preset list has been read: the files
// sorted as texts go to the labels in ascending position order. Prints the
// outcome text; 0 only for "Import success".
QCoro::Task<int> runCliImport(CliPresetTransfer transfer, QTextStream *out, QTextStream *err);
