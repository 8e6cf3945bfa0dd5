/*
 * Renders one user-IR slot's state and name as a single text line.
 */
#include "ir_model.h"

using namespace Qt::StringLiterals;

QString UserIR::toString() const
{
    return u"isEmpty: "_s + (isEmpty ? u"true"_s : u"false"_s) + u", irName: "_s + irName;
}
