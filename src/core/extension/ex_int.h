#pragma once

#include <QString>

namespace ExInt {

// Decimal text left-padded with "0" to at least two characters.
QString toPadLeft2(int value);

// The preset label of a position for the connected model.
QString getPresetPrefix(int position);

} // namespace ExInt
