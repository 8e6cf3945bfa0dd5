#pragma once

#include "usb_tools/ZkMIDIMessage.h"

#include <QMap>
#include <QString>

// The device-wide data of the global-data answer (command 0x10). The answer is
// a run of addressed sub-records; each address with a parser in the table is
// handed to it, the rest are logged and skipped.
class GlobalModel
{
public:
    // A letter and three numbers: "V1.1.0" (release) or "B1.2.3" (test firmware).
    // Empty until the first answer with a version record arrives.
    QString firmWareVersion;

    // Parses a 0x10 payload; the list is consumed.
    void updateGlobalData(ZkByteList &payload);

    // Sets firmWareVersion from the 0x0101 record. Fewer than three data bytes
    // cannot hold a version: the version is left as it was.
    void updateFirmWareVersion(const ZkByteList &data, int size);

    // True for a release firmware ("V..."); false for a test firmware and
    // while no version is known.
    bool firmWareisRelease() const;

private:
    using Parser = void (GlobalModel::*)(const ZkByteList &data, int size);
    static const QMap<int, Parser> &_updateMap();
};
