/*
 * Shows toasts through the UI facade, and trims a name to a UTF-8 byte budget.
 */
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

QString ExString::keptName(const QString &name, int bytes)
{
    qsizetype end = name.size();
    while (end > 0 && QStringView(name).left(end).toUtf8().size() > bytes) {
        --end;
        // Removes a whole surrogate pair at once, so no half character is kept.
        if (end > 0 && name.at(end).isLowSurrogate())
            --end;
    }
    return name.left(end);
}
