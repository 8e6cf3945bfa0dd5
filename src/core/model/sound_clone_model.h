#pragma once

#include <QString>

// One sound-clone slot of the device.
struct SoundClone
{
    int index = 0; // slot position, 0 to 4
    bool isEmpty = true;
    QString scName;

    // "index: 0, isEmpty: true, scName: Empty"
    QString toString() const;

    friend bool operator==(const SoundClone &, const SoundClone &) = default;
};
