#pragma once

#include <QString>
#include <QStringView>

// The names under which the platform files our per-user preferences and working
// files. Everything that builds such a path goes through these, so the program,
// its tests and its tools always agree on the folders.
namespace AppIdentity {

inline constexpr QStringView organizationName = u"Brevane";
inline constexpr QStringView applicationName = u"BrevaneManager";

} // namespace AppIdentity

// Sets the organisation and application names of the running QCoreApplication
// (call once, right after creating it).
void setApplicationIdentity();

// The per-user application-support folder (working files, the import log),
// without a trailing separator; empty when the platform gives none.
QString applicationSupportPath();
// The window's data folder (history, backups) by the window's names, not the
// running program's: brevane-cli runs under a name of its own and shares it.
QString windowDataPath();
