#include "ex_int.h"

QString ExInt::toPadLeft2(int value)
{
    return QString::number(value).rightJustified(2, u'0');
}
