#include "reg.h"

using namespace Qt::StringLiterals;

namespace {

// The marks an item name may hold besides ASCII letters, digits and the space.
constexpr char16_t kNameMarks[] = u"~!@#%.&*,_+/-'\\();:<=>[]`{}";

} // namespace

const QRegularExpression &Reg::dataFileNameReg()
{
    // anchoredPattern: the whole text must match ("$" alone would let a
    // trailing newline through).
    static const QRegularExpression re(
        QRegularExpression::anchoredPattern(uR"([A-Za-z0-9 ~!@#%.&*,_+/\-'\\();:<=>\[\]`{}]+)"_s));
    return re;
}

bool Reg::isDataFileName(const QString &text)
{
    return dataFileNameReg().match(text).hasMatch();
}

bool Reg::isDataFileNameChar(QChar c)
{
    const char16_t u = c.unicode();
    if ((u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9')
        || u == u' ')
        return true;
    for (char16_t mark : kNameMarks) {
        if (mark != 0 && mark == u)
            return true;
    }
    return false;
}
