#pragma once

#include "usb_tools/ZkMIDIMessage.h"

#include <optional>

// One addressed sub-record: address (2 bytes LE, signed), size (2 bytes LE,
// signed), then size bytes of data.
struct SubDataModel
{
    int address = 0;
    int dataSize = 0;
    ZkByteList data;

    // Takes one record off the front of the list. None when fewer than 2 bytes
    // remain, or when the size field is cut off or negative (the list is then
    // left as it was). Data that is cut short gives an empty data list and the
    // remaining bytes stay for the next record.
    static std::optional<SubDataModel> fromDataOrNull(ZkByteList &list);
    static QList<SubDataModel> fromDataList(ZkByteList &list);

    // "{address: 101, dataSize: 4,data: [0, 1, 1, 1]}"
    QString toString() const;
};

// "[1, 2, 3]": how byte lists appear in log lines.
QString byteListText(const ZkByteList &list);
