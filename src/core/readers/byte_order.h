#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QtEndian>

#include <array>
#include <concepts>
#include <optional>

// The byte list of the device link: one byte per element. An encoder may leave a
// wider value in it (the copy into the library's buffer keeps the low 8 bits), so
// every read below takes an element's low 8 bits.
using ZkByteList = QList<int>;

// Every number in outside bytes (device answers, preset files, tone captures, WAV
// files) is little-endian; these are the one set of reads and writes of them, on
// a QByteArray (or a view of one) and on a ZkByteList alike. A read that is given
// an offset checks it: a number that does not lie wholly inside the bytes has no
// value, and nothing is ever read past their end.
namespace ByteOrder {

// The byte at an index the caller has checked, 0..255.
inline quint8 byteAt(QByteArrayView bytes, qsizetype at)
{
    return quint8(bytes[at]);
}
inline quint8 byteAt(const ZkByteList &bytes, qsizetype at)
{
    return quint8(bytes[at] & 0xFF);
}

// Whether `count` bytes from `at` lie inside `size` bytes; safe for any numbers.
constexpr bool fits(qint64 size, qint64 at, qint64 count)
{
    return at >= 0 && count >= 0 && at <= size && count <= size - at;
}

namespace Detail {

template<class Bytes> void copyOut(const Bytes &bytes, qint64 at, qsizetype count, uchar *out)
{
    for (qsizetype i = 0; i < count; ++i)
        out[i] = byteAt(bytes, qsizetype(at + i));
}

inline void appendByte(QByteArray &out, uchar byte)
{
    out.append(char(byte));
}
inline void appendByte(ZkByteList &out, uchar byte)
{
    out.append(int(byte));
}

} // namespace Detail

// The T at `at` (sizeof(T) bytes); none when they are not all inside the bytes.
template<std::integral T, class Bytes> std::optional<T> readLe(const Bytes &bytes, qint64 at)
{
    if (!fits(bytes.size(), at, qint64(sizeof(T))))
        return std::nullopt;
    std::array<uchar, sizeof(T)> raw {};
    Detail::copyOut(bytes, at, qsizetype(sizeof(T)), raw.data());
    return qFromLittleEndian<T>(raw.data());
}

// The `width` bytes (1..8) at `at` as an unsigned number; none for another width
// or when they are not all inside the bytes.
template<class Bytes>
std::optional<quint64> readLeUnsigned(const Bytes &bytes, qint64 at, int width)
{
    if (width < 1 || width > 8 || !fits(bytes.size(), at, width))
        return std::nullopt;
    std::array<uchar, 8> raw {}; // the bytes above `width` stay zero
    Detail::copyOut(bytes, at, width, raw.data());
    return qFromLittleEndian<quint64>(raw.data());
}

// The same bytes as a two's-complement number of that width: the top bit of the
// last byte is the sign (3 bytes FF FF FF read as -1).
template<class Bytes> std::optional<qint64> readLeSigned(const Bytes &bytes, qint64 at, int width)
{
    const std::optional<quint64> value = readLeUnsigned(bytes, at, width);
    if (!value)
        return std::nullopt;
    if (width == 8)
        return qint64(*value);
    const quint64 sign = quint64(1) << (8 * width - 1);
    return qint64(*value & (sign - 1)) - qint64(*value & sign);
}

// Appends the sizeof(T) bytes of value.
template<std::integral T, class Out> void appendLe(Out &out, T value)
{
    std::array<uchar, sizeof(T)> raw {};
    qToLittleEndian<T>(value, raw.data());
    for (const uchar byte : raw)
        Detail::appendByte(out, byte);
}

// Appends `width` bytes of value in two's complement: fewer than 8 keep its low
// bytes, bytes past the 8th repeat its sign. Nothing for a width below 1.
template<class Out> void appendLe(Out &out, qint64 value, int width)
{
    std::array<uchar, 8> raw {};
    qToLittleEndian<qint64>(value, raw.data());
    const uchar fill = value < 0 ? 0xFF : 0x00;
    for (int i = 0; i < width; ++i)
        Detail::appendByte(out, i < 8 ? raw[size_t(i)] : fill);
}

// One element 0..255 per byte.
inline ZkByteList toByteList(QByteArrayView bytes)
{
    ZkByteList list;
    list.reserve(bytes.size());
    for (qsizetype i = 0; i < bytes.size(); ++i)
        list.append(byteAt(bytes, i));
    return list;
}

// One byte per element: its low 8 bits.
inline QByteArray toByteArray(const ZkByteList &bytes)
{
    QByteArray array;
    array.reserve(bytes.size());
    for (qsizetype i = 0; i < bytes.size(); ++i)
        Detail::appendByte(array, byteAt(bytes, i));
    return array;
}

} // namespace ByteOrder
