/*
 * Registers fallback families for the "Source" font name once, then gives that name to callers.
 */
#include "source_font.h"

#include <QFont>
#include <QStringList>

using namespace Qt::StringLiterals;

QString SourceFont::family()
{
    // The static local runs the registration only once, on the first call, even when several
    // threads call at the same time.
    static const bool installed = [] {
        // The family the screens ask for; the first installed substitute wins.
        QFont::insertSubstitutions(u"Source"_s,
                                   {u"Source Han Sans SC"_s, u"Noto Sans CJK SC"_s,
                                    u"Noto Sans SC"_s, u"Noto Sans"_s, u"DejaVu Sans"_s,
                                    u"Liberation Sans"_s, u"Sans Serif"_s});
        return true;
    }();
    Q_UNUSED(installed);
    return u"Source"_s;
}
