// The library stand-in's control entries, resolved from the same file (and so
// the same loaded instance) that the program's DeviceManager uses.
#pragma once

#include "zk_usb_api.h"

#include <QLibrary>
#include <QList>
#include <QString>

#include <algorithm>
#include <array>
#include <utility>

struct SimControl
{
    // Every control entry of the header's list, under its short name (reset, plug, ...).
#define SIM_CONTROL_MEMBER(entry, member) entry##_fn member = nullptr;
    ZK_SIM_ENTRIES(SIM_CONTROL_MEMBER)
#undef SIM_CONTROL_MEMBER

    // Resolves every entry from an already loaded library; false when one is missing.
    bool resolve(QLibrary &library)
    {
        bool ok = true;
#define SIM_CONTROL_RESOLVE(entry, member)                                                         \
    member = reinterpret_cast<entry##_fn>(library.resolve(#entry));                                \
    ok = ok && member;
        ZK_SIM_ENTRIES(SIM_CONTROL_RESOLVE)
#undef SIM_CONTROL_RESOLVE
        return ok;
    }

    // The payload of the last request of a command the device received; empty
    // when none was.
    QList<int> lastPayload(int command, int *operation = nullptr) const
    {
        std::array<uint8_t, 4096> bytes {};
        int32_t op = 0;
        const int32_t n = lastRequest(command, bytes.data(), int32_t(bytes.size()), &op);
        if (operation)
            *operation = op;
        QList<int> payload;
        for (int32_t i = 0; i < std::min<int32_t>(n, int32_t(bytes.size())); ++i)
            payload << bytes[size_t(i)];
        return payload;
    }

    QString storedPresetName(const char *port, int position) const
    {
        std::array<char, 64> name {};
        if (presetName(port, position, name.data(), int32_t(name.size())) < 0)
            return {};
        return QString::fromUtf8(name.data());
    }

    // (empty, name) of a clone (kind 3) or IR (kind 4) slot as the device stores it.
    std::pair<bool, QString> storedSlot(const char *port, int kind, int slot) const
    {
        std::array<char, 64> name {};
        const int32_t state = slotState(port, kind, slot, name.data(), int32_t(name.size()));
        return {state == 1, QString::fromUtf8(name.data())};
    }

    // The port indexes of the last connectDevice call; (-1, -1) when there was none.
    std::pair<int, int> connection() const
    {
        int32_t in = -1;
        int32_t out = -1;
        if (!lastConnection(&in, &out))
            return {-1, -1};
        return {in, out};
    }
};
