#pragma once

#include <QString>

namespace ExString {

void showSuccessToast(const QString &text);
void showWarningToast(const QString &text);

// Every UTF-16 code unit outside the file-name set becomes "X"; the length stays.
QString sanitizeFileName(const QString &text);

} // namespace ExString
