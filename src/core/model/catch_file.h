#pragma once

#include "usb_tools/ZkMIDIMessage.h"

#include <QList>

#include <array>
#include <optional>

// A tone capture as the device stores it in a sound-clone slot: a 24-byte head, a
// 112-byte data part and an extension area of any length. Every number is
// little-endian. Pure code over byte lists: no files, no event loop.

struct ToneCatchHead
{
    qint32 magic = 0; // "VTSI" from the converter, "ZKSI" in a new record
    qint32 totalLength = 0; // the CRC covers bytes 12 up to this length
    quint16 crc16 = 0;
    qint16 aux16 = 0; // carried unchanged, outside the CRC
    qint32 aux32 = 0;
    qint8 auxByte1 = 0;
    qint8 auxByte2 = 0;
    qint8 type = 0;
    qint8 version = 0;
    qint32 extendSize = 0;

    friend bool operator==(const ToneCatchHead &, const ToneCatchHead &) = default;
};

struct ToneCatchArr
{
    qint32 first = 0;
    qint32 second = 0;

    friend bool operator==(const ToneCatchArr &, const ToneCatchArr &) = default;
};

struct ToneCatchData
{
    std::array<double, 3> realsA {};
    std::array<double, 2> realsB {};
    std::array<double, 3> realsC {};
    std::array<double, 2> realsD {};
    float floatA = 0;
    float floatB = 0;
    float floatC = 0;
    float floatD = 0;
    ToneCatchArr pairA;
    ToneCatchArr pairB;

    friend bool operator==(const ToneCatchData &, const ToneCatchData &) = default;
};

class ToneCatchFile
{
public:
    static constexpr int headSize = 24;
    static constexpr int dataSize = 112;
    static constexpr int fixedSize = headSize + dataSize; // 136
    static constexpr int crcStart = 12; // the CRC starts at aux32
    // The four letters in file order, read as a little-endian number.
    static constexpr qint32 magicVtsi = 0x49535456; // "VTSI", 1230197846
    static constexpr qint32 magicZksi = 0x49534B5A; // "ZKSI"

    // A new record: magic "ZKSI", everything else zero, no extension.
    ToneCatchFile();

    ToneCatchHead head;
    ToneCatchData data;
    ZkByteList extend; // everything after the data part, whatever extendSize says

    // None when the bytes are shorter than head and data part. A real or float
    // group of all one-bits reads as -1.0. Values outside 0..255 count by their
    // low 8 bits.
    static std::optional<ToneCatchFile> fromBytes(const ZkByteList &bytes);
    // Writes every field as it stands: length, CRC and extendSize are not recomputed.
    ZkByteList toBytes() const;
    // The CRC of the record as it would be written, over the same bytes as
    // ToneCatchCrcUtils::tcCrc; -1 when totalLength does not fit the record.
    int calcCrc16() const;
};
