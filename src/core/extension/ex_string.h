#pragma once

#include <QString>

namespace ExString {

void showSuccessToast(const QString &text);
void showWarningToast(const QString &text);

// Every UTF-16 code unit outside the file-name set becomes "X"; the length stays.
QString sanitizeFileName(const QString &text);
// A file name that every system we ship on keeps as it is, made the same way on
// each, so that a folder written on one reads the same on the other: the
// characters of sanitizeFileName; a trailing dot or space becomes "_" (Windows
// drops them); a reserved device name (CON, PRN, AUX, NUL, COM1-9, LPT1-9, CONIN$,
// CONOUT$, in any case, alone or before an extension) gets a "_" after it
// (Windows opens the device instead of a file).
QString portableFileName(const QString &fileName);
// Whether Windows takes the file name (its last part, without a folder) for a
// device: a reserved name alone or before an extension, in any case.
bool isWindowsDeviceName(const QString &fileName);

// What a device keeps of a name in a field of `bytes` bytes: its longest start
// whose UTF-8 fits, cut between characters.
inline constexpr int presetNameBytes = 10;
inline constexpr int slotNameBytes = 16;
QString keptName(const QString &name, int bytes);

} // namespace ExString
