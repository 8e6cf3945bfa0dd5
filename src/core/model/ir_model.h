#pragma once

#include <QString>

// One user-IR slot of the device.
struct UserIR
{
    bool isEmpty = true;
    QString irName;

    // "isEmpty: true, irName: User IR 1"
    QString toString() const;

    friend bool operator==(const UserIR &, const UserIR &) = default;
};
