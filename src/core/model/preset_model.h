#pragma once

#include <QString>

// One preset of the device's list.
struct PresetListItem
{
    int index = 0; // the preset number as the device reports it
    QString name;

    friend bool operator==(const PresetListItem &, const PresetListItem &) = default;
};
