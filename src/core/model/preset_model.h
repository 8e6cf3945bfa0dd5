#pragma once

#include <QString>

// One preset of the device's list.
struct PresetListItem
{
    int index = 0; // the preset number as the device reports it
    QString name;

    friend bool operator==(const PresetListItem &, const PresetListItem &) = default;
};

// What a preset takes from outside its own bytes: a user IR slot, a sound clone.
// Learnt whenever the preset's payload passes through the program.
struct PresetUse
{
    bool userIr = false;
    bool soundClone = false;

    bool any() const { return userIr || soundClone; }
    friend bool operator==(const PresetUse &, const PresetUse &) = default;
};
