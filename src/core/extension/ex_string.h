#pragma once

#include <QString>

namespace ExString {

void showSuccessToast(const QString &text);
void showWarningToast(const QString &text);

// Every UTF-16 code unit outside the file-name set becomes "X"; the length stays.
QString sanitizeFileName(const QString &text);

// What a device keeps of a name in a field of `bytes` bytes: its longest start
// whose UTF-8 fits, cut between characters.
inline constexpr int presetNameBytes = 10;
inline constexpr int slotNameBytes = 16;
QString keptName(const QString &name, int bytes);

} // namespace ExString
