#pragma once

#include <QRegularExpression>
#include <QString>

namespace Reg {

// Item names (presets, IRs, clones): ASCII letters and digits, the space and
// ~ ! @ # % . & * , _ + / - ' \ ( ) ; : < = > [ ] ` { }. Matches a whole text
// of at least one such character.
const QRegularExpression &dataFileNameReg();

bool isDataFileName(const QString &text);
bool isDataFileNameChar(QChar c);

} // namespace Reg
