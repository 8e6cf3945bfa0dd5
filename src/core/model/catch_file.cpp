/*
 * Converts a tone-capture record between a byte list and a ToneCatchFile: a fixed head, a data
 * part of reals, floats and integer pairs, and then extension bytes. fromBytes reads and toBytes
 * writes the fields in the same order, little-endian. fromBytes needs only the fixed 136 bytes,
 * and everything after them becomes extend without checking extendSize. calcCrc16 serialises the
 * record as it stands and hands those bytes to ToneCatchCrcUtils::tcCrc.
 */
#include "catch_file.h"

#include "readers/byte_order.h"
#include "readers/tone_catch_crc_utils.h"

#include <bit>
#include <cstring>

namespace {

// Reads little-endian groups off the front of a byte list, in file order. The
// caller has checked that the list holds the head and the data part.
class Reader
{
public:
    // Only a reference is kept, so the byte list must outlive the Reader.
    explicit Reader(const ZkByteList &bytes)
        : _bytes(bytes)
    { }

    template<class T> T take()
    {
        // A read past the end gives 0 but still advances the position. fromBytes checks fixedSize
        // first, so every fixed field is in range.
        const T value = ByteOrder::readLe<T>(_bytes, _at).value_or(0);
        _at += qsizetype(sizeof(T));
        return value;
    }
    qint8 int8() { return take<qint8>(); }
    qint16 int16() { return take<qint16>(); }
    quint16 uint16() { return take<quint16>(); }
    qint32 int32() { return take<qint32>(); }

    // A group of all one-bits stands for -1.0, whatever its bit pattern means.
    double real()
    {
        const auto bits = take<quint64>();
        // An all-one-bits 64-bit group is a NaN pattern, and it is read as -1.0 instead.
        return bits == ~quint64(0) ? -1.0 : std::bit_cast<double>(bits);
    }
    float single()
    {
        const auto bits = take<quint32>();
        return bits == ~quint32(0) ? -1.0f : std::bit_cast<float>(bits);
    }

    // Each entry is cast to quint8, so only its low 8 bits are kept.
    ZkByteList rest() const
    {
        ZkByteList out;
        out.reserve(_bytes.size() - _at);
        for (qsizetype i = _at; i < _bytes.size(); ++i)
            out.append(quint8(_bytes.at(i)));
        return out;
    }

private:
    const ZkByteList &_bytes;
    qsizetype _at = 0;
};

} // namespace

ToneCatchFile::ToneCatchFile()
{
    head.magic = magicZksi;
}

std::optional<ToneCatchFile> ToneCatchFile::fromBytes(const ZkByteList &bytes)
{
    // Anything shorter than 136 bytes is refused, while exactly 136 gives an empty extension.
    if (bytes.size() < fixedSize)
        return std::nullopt;
    Reader in(bytes);
    ToneCatchFile file;
    ToneCatchHead &h = file.head;
    h.magic = in.int32();
    h.totalLength = in.int32();
    h.crc16 = in.uint16();
    h.aux16 = in.int16();
    h.aux32 = in.int32();
    h.auxByte1 = in.int8();
    h.auxByte2 = in.int8();
    h.type = in.int8();
    h.version = in.int8();
    h.extendSize = in.int32();

    ToneCatchData &d = file.data;
    // This read order must match the write order in toBytes field for field.
    for (double &r : d.realsA)
        r = in.real();
    for (double &r : d.realsB)
        r = in.real();
    for (double &r : d.realsC)
        r = in.real();
    for (double &r : d.realsD)
        r = in.real();
    d.floatA = in.single();
    d.floatB = in.single();
    d.floatC = in.single();
    d.floatD = in.single();
    d.pairA = {in.int32(), in.int32()};
    d.pairB = {in.int32(), in.int32()};
    file.extend = in.rest();
    return file;
}

ZkByteList ToneCatchFile::toBytes() const
{
    ZkByteList out;
    out.reserve(fixedSize + extend.size());
    using ByteOrder::appendLe;
    appendLe(out, head.magic);
    appendLe(out, head.totalLength);
    appendLe(out, head.crc16);
    appendLe(out, head.aux16);
    appendLe(out, head.aux32);
    appendLe(out, head.auxByte1);
    appendLe(out, head.auxByte2);
    appendLe(out, head.type);
    appendLe(out, head.version);
    appendLe(out, head.extendSize);

    // Reals are written as their raw bits. A -1.0 that was read from all one-bits therefore comes
    // back with -1.0's own bits, not all ones.
    auto putReals = [&out](const auto &reals) {
        for (const double r : reals)
            appendLe(out, std::bit_cast<quint64>(r));
    };
    putReals(data.realsA);
    putReals(data.realsB);
    putReals(data.realsC);
    putReals(data.realsD);
    for (const float f : {data.floatA, data.floatB, data.floatC, data.floatD})
        appendLe(out, std::bit_cast<quint32>(f));
    for (const ToneCatchArr &pair : {data.pairA, data.pairB}) {
        appendLe(out, pair.first);
        appendLe(out, pair.second);
    }
    // Each extension entry keeps only its low 8 bits.
    for (const int byte : extend)
        out.append(quint8(byte));
    return out;
}

int ToneCatchFile::calcCrc16() const
{
    // The bytes include the stored crc16, which sits at bytes 8 and 9, before the CRC's start at
    // offset 12 that the head describes.
    return ToneCatchCrcUtils::tcCrc(toBytes());
}
