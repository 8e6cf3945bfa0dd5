/*
 * Formats a sound-clone slot as one log line of its three fields.
 */
#include "sound_clone_model.h"

using namespace Qt::StringLiterals;

QString SoundClone::toString() const
{
    return u"index: "_s + QString::number(index) + u", isEmpty: "_s
        + (isEmpty ? u"true"_s : u"false"_s) + u", scName: "_s + scName;
}
