#pragma once

#include "cli_command.h"

#include <QString>
#include <QStringList>

// brevane-cli import-ir SLOT FILE: fills a user-IR slot from a WAV file with the
// program's own checks, name rule and outcome texts. The run is
// CliSession::_importIr, defined beside this parser in cli_import_ir.cpp.

// The words after "import-ir"; the usage error, or empty with `command` filled.
QString parseImportIr(const QStringList &args, CliCommand &command);
