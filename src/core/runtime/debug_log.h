#pragma once

#include <QString>

// The console debug log: a line marked with its level's terminal colour. Only
// builds configured with BREVANE_DEBUG_CONSOLE print it; the delivered program
// shows and stores nothing.
enum class DebugLogLevel { info, success, warning, error };

// ESC colour code + message + ESC "[0m".
QString debugLogLine(const QString &message, DebugLogLevel level);

// Whether lines are printed at all: callers skip building large texts (a
// payload's bytes) that nobody would see.
bool debugLogEnabled();

void debugLog(const QString &message, DebugLogLevel level = DebugLogLevel::info);
void debugInfoLog(const QString &message);
void debugSuccessLog(const QString &message);
void debugErrorLog(const QString &message);
