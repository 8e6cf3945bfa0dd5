#include "ex_string.h"

#include "ui_boundary/ui_facade.h"

void ExString::showSuccessToast(const QString &text)
{
    Toast::showToast(text, ToastMessageType::success);
}

void ExString::showWarningToast(const QString &text)
{
    Toast::showToast(text, ToastMessageType::warning);
}
