#pragma once

#include "usb_tools/ZkMIDIMessage.h"

#include <QtGlobal>

class ToneCatchFile;

// The checksum, the validity rule and the low-model conversion of tone-capture
// records. Pure functions over bytes: no files, no event loop.
namespace ToneCatchCrcUtils {

// CRC-16/MODBUS with its two bytes exchanged (the Modbus RTU table form): the
// nine ASCII digits 1..9 give 0x374B. Values count by their low 8 bits.
quint16 crc16(const ZkByteList &bytes);

// The CRC over bytes 12 up to the record's totalLength (bytes 4..7); -1, which
// matches no stored CRC, when that range is not in the bytes.
int tcCrc(const ZkByteList &bytes);

// What the check of a received record found.
struct Check
{
    enum class Outcome { valid, tooShort, badMagic, crcMismatch };
    Outcome outcome = Outcome::tooShort;
    qint32 magic = 0;
    quint16 storedCrc = 0;
    qint32 extendSize = 0;
    int calculatedCrc = -1; // only computed once the magic is right

    bool isValid() const { return outcome == Outcome::valid; }
};

// A record is valid when it starts with "VTSI" and tcCrc of its bytes equals the
// CRC stored at offset 8.
Check checkRecord(const ZkByteList &bytes);

} // namespace ToneCatchCrcUtils

namespace ToneCatchUtils {

// The extension area of the small form that the device takes (the low model).
inline constexpr int lowModelExtendSize = 2560;
inline constexpr int lowModelPairBLimit = 512;

// Makes target the low-model form of source: source's head and data part, an
// extension area of exactly 2560 bytes (cut, or zero-filled behind source's),
// pairB.second capped at 512, totalLength 2696 and a fresh CRC. Refuses (false,
// target untouched) a source whose type or version is not 0.
bool convertCatchFileType0Ver0(ToneCatchFile &target, const ToneCatchFile &source);

} // namespace ToneCatchUtils
