#include "ex_string.h"

#include "utils/ui_facade.h"

void ExString::showSuccessToast(const QString &text)
{
    Toast::showToast(text, ToastMessageType::success);
}

void ExString::showWarningToast(const QString &text)
{
    Toast::showToast(text, ToastMessageType::warning);
}

QString ExString::sanitizeFileName(const QString &text)
{
    static const QString allowedMarks = QStringLiteral("~!#%.&^,_+-'();=[]{}$@` ");
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        const char16_t u = c.unicode();
        const bool asciiAlnum = (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z')
                || (u >= u'0' && u <= u'9');
        out.append(asciiAlnum || allowedMarks.contains(c) ? c : QLatin1Char('X'));
    }
    return out;
}
