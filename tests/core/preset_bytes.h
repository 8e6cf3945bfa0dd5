// Preset payloads built byte by byte, as the device lays them out: a 20-byte
// head (number, name area), then addressed sub-records whose data are inner
// records.
#pragma once

#include "usb_tools/ZkMIDIMessage.h"

#include <QByteArray>
#include <QList>

#include <bit>

namespace PresetBytes {

using Bytes = QList<int>;

inline Bytes le(qint64 value, int width)
{
    return ZkMIDIMessage::coverIntToList8(value).first(width);
}

inline Bytes record(int address, const Bytes &data)
{
    return le(address, 2) + le(data.size(), 2) + data;
}

// Inner records are numbered from 0, as the device writes them.
inline Bytes inner(const QList<Bytes> &records)
{
    Bytes out;
    for (int i = 0; i < records.size(); ++i)
        out << record(i, records.at(i));
    return out;
}

inline Bytes text(const QByteArray &name, int width)
{
    Bytes out;
    for (const char c : name)
        out << int(uchar(c));
    out.resize(width, 0);
    return out;
}

inline Bytes floatWord(float value)
{
    return le(std::bit_cast<quint32>(value), 4);
}

// A preset payload: number and name, then the given sub-records.
inline Bytes payload(const Bytes &records, int number = 0, const QByteArray &name = "Test")
{
    return le(number, 4) + text(name, 16) + records;
}

inline Bytes slotDefine(int slots, int params)
{
    return record(0, inner({le(slots, 4), le(params, 4)}));
}

// Slot records: the mask, the indexes 0.., the module ids, and params words
// (one per slot and parameter, all 0.0 unless given).
inline Bytes slotRecord(qint64 mask, const QList<int> &ids, int params, Bytes words = {})
{
    Bytes indexes;
    Bytes idBytes;
    for (int i = 0; i < ids.size(); ++i) {
        indexes << i;
        idBytes << le(ids.at(i), 4);
    }
    words.resize(ids.size() * params * 4, 0);
    return record(2, inner({le(mask, 4), indexes, idBytes, words}));
}

} // namespace PresetBytes
