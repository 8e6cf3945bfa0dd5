#include "catch_file.h"

#include "utils/tone_catch_crc_utils.h"

#include <bit>
#include <cstring>

namespace {

// Reads little-endian groups off the front of a byte list, in file order.
class Reader
{
public:
    explicit Reader(const ZkByteList &bytes)
        : _bytes(bytes)
    { }

    quint64 take(int width)
    {
        quint64 value = 0;
        for (int i = 0; i < width; ++i)
            value |= quint64(quint8(_bytes.at(_at + i))) << (8 * i);
        _at += width;
        return value;
    }
    qint8 int8() { return qint8(quint8(take(1))); }
    qint16 int16() { return qint16(quint16(take(2))); }
    quint16 uint16() { return quint16(take(2)); }
    qint32 int32() { return qint32(quint32(take(4))); }

    // A group of all one-bits stands for -1.0, whatever its bit pattern means.
    double real()
    {
        const quint64 bits = take(8);
        return bits == ~quint64(0) ? -1.0 : std::bit_cast<double>(bits);
    }
    float single()
    {
        const auto bits = quint32(take(4));
        return bits == ~quint32(0) ? -1.0f : std::bit_cast<float>(bits);
    }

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

void put(ZkByteList &out, quint64 value, int width)
{
    out.append(ZkMessageManager::coverIntToList(qint64(value), width));
}

} // namespace

ToneCatchFile::ToneCatchFile()
{
    head.magic = magicZksi;
}

std::optional<ToneCatchFile> ToneCatchFile::fromBytes(const ZkByteList &bytes)
{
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
    put(out, quint32(head.magic), 4);
    put(out, quint32(head.totalLength), 4);
    put(out, head.crc16, 2);
    put(out, quint16(head.aux16), 2);
    put(out, quint32(head.aux32), 4);
    put(out, quint8(head.auxByte1), 1);
    put(out, quint8(head.auxByte2), 1);
    put(out, quint8(head.type), 1);
    put(out, quint8(head.version), 1);
    put(out, quint32(head.extendSize), 4);

    auto putReals = [&out](const auto &reals) {
        for (const double r : reals)
            put(out, std::bit_cast<quint64>(r), 8);
    };
    putReals(data.realsA);
    putReals(data.realsB);
    putReals(data.realsC);
    putReals(data.realsD);
    for (const float f : {data.floatA, data.floatB, data.floatC, data.floatD})
        put(out, std::bit_cast<quint32>(f), 4);
    for (const ToneCatchArr &pair : {data.pairA, data.pairB}) {
        put(out, quint32(pair.first), 4);
        put(out, quint32(pair.second), 4);
    }
    for (const int byte : extend)
        out.append(quint8(byte));
    return out;
}

int ToneCatchFile::calcCrc16() const
{
    return ToneCatchCrcUtils::tcCrc(toBytes());
}
