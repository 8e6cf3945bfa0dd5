#include "tone_catch_crc_utils.h"

#include "model/catch_file.h"
#include "readers/byte_order.h"

#include <algorithm>
#include <array>

namespace {

// The two 256-entry tables of the Modbus RTU form, built from the reflected
// polynomial 0xA001: entry i of the plain table is the CRC of byte i; "high"
// holds its low byte and "low" its high byte, which is how the Modbus tables
// are named.
struct ModbusTables
{
    std::array<quint8, 256> high {};
    std::array<quint8, 256> low {};
};

constexpr ModbusTables makeTables()
{
    ModbusTables tables;
    for (int i = 0; i < 256; ++i) {
        quint16 crc = quint16(i);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? quint16((crc >> 1) ^ 0xA001) : quint16(crc >> 1);
        tables.high[size_t(i)] = quint8(crc & 0xFF);
        tables.low[size_t(i)] = quint8(crc >> 8);
    }
    return tables;
}

constexpr ModbusTables tables = makeTables();

quint16 crcOfRange(const ZkByteList &bytes, qsizetype from, qsizetype to)
{
    quint8 first = 0xFF;
    quint8 second = 0xFF;
    for (qsizetype i = from; i < to; ++i) {
        const quint8 index = first ^ quint8(bytes.at(i));
        first = second ^ tables.high[index];
        second = tables.low[index];
    }
    return quint16(first * 256 + second);
}

} // namespace

quint16 ToneCatchCrcUtils::crc16(const ZkByteList &bytes)
{
    return crcOfRange(bytes, 0, bytes.size());
}

int ToneCatchCrcUtils::tcCrc(const ZkByteList &bytes)
{
    const std::optional<qint32> totalLength = ByteOrder::readLe<qint32>(bytes, 4);
    if (!totalLength || *totalLength < ToneCatchFile::crcStart || *totalLength > bytes.size())
        return -1;
    return crcOfRange(bytes, ToneCatchFile::crcStart, *totalLength);
}

ToneCatchCrcUtils::Check ToneCatchCrcUtils::checkRecord(const ZkByteList &bytes)
{
    Check check;
    if (bytes.size() < ToneCatchFile::fixedSize)
        return check;
    // The record holds the whole head: none of these reads falls outside it.
    check.magic = ByteOrder::readLe<qint32>(bytes, 0).value_or(0);
    check.storedCrc = ByteOrder::readLe<quint16>(bytes, 8).value_or(0);
    check.extendSize = ByteOrder::readLe<qint32>(bytes, 20).value_or(0);
    if (check.magic != ToneCatchFile::magicVtsi) {
        check.outcome = Check::Outcome::badMagic;
        return check;
    }
    check.calculatedCrc = tcCrc(bytes);
    check.outcome = check.calculatedCrc == check.storedCrc ? Check::Outcome::valid
                                                           : Check::Outcome::crcMismatch;
    return check;
}

bool ToneCatchUtils::convertCatchFileType0Ver0(ToneCatchFile &target, const ToneCatchFile &source)
{
    if (source.head.type != 0 || source.head.version != 0)
        return false;
    target.head = source.head;
    target.data = source.data;
    target.head.extendSize = lowModelExtendSize;

    // A source whose extension area is shorter than it claims gives what it has,
    // zero-filled: the device expects exactly 2560 bytes.
    const qsizetype keep = std::clamp<qsizetype>(
        std::min<qsizetype>(source.head.extendSize, lowModelExtendSize), 0, source.extend.size());
    target.extend = ZkByteList(lowModelExtendSize, 0);
    std::copy_n(source.extend.cbegin(), keep, target.extend.begin());

    target.data.pairB.second = std::min(source.data.pairB.second, lowModelPairBLimit);
    target.head.totalLength = ToneCatchFile::fixedSize + lowModelExtendSize;
    target.head.crc16 = quint16(target.calcCrc16());
    return true;
}
