#include "ex_string.h"

// Apart from the toasts: the file-name rule is used by readers that build
// without the UI facades.
QString ExString::sanitizeFileName(const QString &text)
{
    static const QString allowedMarks = QStringLiteral("~!#%.&^,_+-'();=[]{}$@` ");
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        const char16_t u = c.unicode();
        const bool asciiAlnum =
            (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9');
        out.append(asciiAlnum || allowedMarks.contains(c) ? c : QLatin1Char('X'));
    }
    return out;
}
