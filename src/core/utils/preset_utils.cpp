#include "preset_utils.h"

#include "extension/ex_int.h"

using namespace Qt::StringLiterals;

QString PresetUtils::getPresetPrefix(bool bankLabels, int position)
{
    // Positions come from the device's list; a negative one has no label.
    if (position < 0)
        return {};
    if (bankLabels) {
        // Four banks of three, then bank E runs on without limit.
        if (position < 12) {
            const QChar bank = QChar(char16_t(u'A' + position / 3));
            return bank + ExInt::toPadLeft2(position % 3 + 1);
        }
        return u'E' + ExInt::toPadLeft2(position - 11);
    }
    // Fifty user presets; from 50 on the factory presets that mirror them.
    if (position < 50)
        return u'P' + ExInt::toPadLeft2(position + 1);
    return u'F' + ExInt::toPadLeft2(position - 49);
}
