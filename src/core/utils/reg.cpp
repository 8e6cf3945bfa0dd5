#include "reg.h"

#include <algorithm>
#include <string_view>

using namespace Qt::StringLiterals;

namespace {

// The marks an item name may hold besides ASCII letters, digits and the space.
constexpr char16_t kNameMarks[] = u"~!@#%.&*,_+/-'\\();:<=>[]`{}";

} // namespace

const QRegularExpression &Reg::dataFileNameReg()
{
    // The character class is made from the list of marks, so the expression
    // and isDataFileNameChar cannot drift apart. anchoredPattern: the whole text
    // must match ("$" alone would let a trailing newline through).
    static const QRegularExpression re = [] {
        QString marks;
        for (const char16_t mark : std::u16string_view(kNameMarks)) {
            if (mark == u'\\' || mark == u'-' || mark == u'[' || mark == u']' || mark == u'^')
                marks += u'\\';
            marks += QChar(mark);
        }
        return QRegularExpression(
            QRegularExpression::anchoredPattern(u"[A-Za-z0-9 "_s + marks + u"]+"_s));
    }();
    return re;
}

bool Reg::isDataFileName(const QString &text)
{
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), isDataFileNameChar);
}

bool Reg::isDataFileNameChar(QChar c)
{
    const char16_t u = c.unicode();
    if ((u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9')
        || u == u' ')
        return true;
    return std::u16string_view(kNameMarks).find(u) != std::u16string_view::npos;
}
