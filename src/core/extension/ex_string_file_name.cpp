/*
 * Builds file names from arbitrary text. sanitizeFileName maps each code unit outside ASCII
 * letters, digits and a set of marks to "X". portableFileName then replaces trailing dots and
 * spaces and adds "_" after a reserved Windows device stem. Both device checks find that stem with
 * deviceNameEnd.
 */
#include "ex_string.h"

#include <QStringList>

#include <algorithm>

using namespace Qt::StringLiterals;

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
        // The check is per code unit, so a character outside the BMP, being two units, becomes
        // "XX".
        out.append(asciiAlnum || allowedMarks.contains(c) ? c : QLatin1Char('X'));
    }
    return out;
}

namespace {

bool isReservedDeviceName(QStringView name)
{
    static const QStringList reserved = [] {
        QStringList names {u"CON"_s, u"PRN"_s, u"AUX"_s, u"NUL"_s, u"CONIN$"_s, u"CONOUT$"_s};
        for (int n = 1; n <= 9; ++n)
            names << u"COM"_s + QString::number(n) << u"LPT"_s + QString::number(n);
        return names;
    }();
    return std::any_of(reserved.cbegin(), reserved.cend(), [name](const QString &device) {
        return name.compare(device, Qt::CaseInsensitive) == 0;
    });
}

// Windows looks at the name before the first dot, spaces at its end left out.
qsizetype deviceNameEnd(const QString &name)
{
    qsizetype end = name.indexOf(u'.');
    if (end < 0)
        end = name.size();
    // For example, "NUL .txt" gives the stem "NUL", which counts as a device name.
    while (end > 0 && name.at(end - 1) == u' ')
        --end;
    return end;
}

} // namespace

QString ExString::portableFileName(const QString &fileName)
{
    QString out = sanitizeFileName(fileName);
    // Walks back from the end: "a. ." becomes "a___", while inner dots and spaces stay.
    for (qsizetype i = out.size() - 1; i >= 0 && (out.at(i) == u'.' || out.at(i) == u' '); --i)
        out[i] = u'_';
    const qsizetype stemEnd = deviceNameEnd(out);
    if (isReservedDeviceName(QStringView(out).left(stemEnd)))
        out.insert(stemEnd, u'_');
    return out;
}

bool ExString::isWindowsDeviceName(const QString &fileName)
{
    return isReservedDeviceName(QStringView(fileName).left(deviceNameEnd(fileName)));
}
