#pragma once

#include "readers/byte_order.h" // ZkByteList

#include <optional>

#include <QList>
#include <QString>
#include <QVariant>

#include <utility>
#include <vector>

// One payload field: a type word, a length in bytes and a value.
//   "int"                         value: integer (qint64)
//   "string"                      value: QString (UTF-8, cut or zero-padded to length)
//   "charArray"                   value: list of integers
//   "int8Array" "int16Array" "intArray"   value: list of integers
//   "floatArray"                  value: list of reals
//   "float"                       value: real (encoded like one floatArray element)
struct ZkMapDataEle
{
    int length = 0;
    QString type;
    QVariant value;

    static ZkMapDataEle intField(int length, qint64 value);
    static ZkMapDataEle stringField(int length, const QString &value);
    static ZkMapDataEle charArray(int length, const QList<int> &value);
    static ZkMapDataEle int8Array(int length, const QList<int> &value);
    static ZkMapDataEle int16Array(int length, const QList<int> &value);
    static ZkMapDataEle intArray(int length, const QList<int> &value);
    static ZkMapDataEle floatArray(int length, const QList<double> &value);

    // "length: 4 --- type: int --- value: 3"
    QString toString() const;
};

// The fields of one request, in payload order. Inserting an existing name
// replaces its value and keeps its place.
class ZkFieldMap
{
public:
    ZkFieldMap() = default;
    ZkFieldMap(std::initializer_list<std::pair<QString, ZkMapDataEle>> fields);

    ZkFieldMap &insert(const QString &name, const ZkMapDataEle &field);
    bool contains(const QString &name) const;
    ZkMapDataEle value(const QString &name) const;
    int size() const { return int(_fields.size()); }
    bool isEmpty() const { return _fields.empty(); }

    auto begin() const { return _fields.begin(); }
    auto end() const { return _fields.end(); }

private:
    std::vector<std::pair<QString, ZkMapDataEle>> _fields;
};

// One request handed to the library: result is 0 until the library accepted it,
// then the message handle the library returned.
struct ZkMIDIMessage
{
    int command = 0;
    int operation = 0;
    int result = 0;

    static constexpr int operationWrite = 0x11;
    static constexpr int operationRead = 0x12;

    // Little-endian two's complement; bytes past the 8th carry the sign fill.
    static ZkByteList coverIntToList1(qint64 value);
    static ZkByteList coverIntToList2(qint64 value);
    static ZkByteList coverIntToList4(qint64 value);
    static ZkByteList coverIntToList8(qint64 value);
    // IEEE-754 single precision, little-endian.
    static ZkByteList coverFloatTocharList(double value);
    // UTF-8, cut after 16 bytes or zero-padded to 16.
    static ZkByteList stringToCharList(const QString &text);
    // CRC-8/SMBUS (polynomial 0x07, init 0, no reflection, no final XOR), table driven.
    static int calcCRC8(const ZkByteList &bytes);

    // Takes the first n values off the list; an empty list (source untouched)
    // when fewer than n remain.
    static ZkByteList readDataWithLength(ZkByteList &list, int n);
    // The first n (1..8) values as a little-endian signed number; the list is not consumed.
    static qint64 coverCharListToInt(const ZkByteList &list, int n);
    // Four bytes as a single-precision real; FF FF FF FF reads as -1.0.
    static double coverCharListToFloat(const ZkByteList &list);
    // A fixed-size name field: printable ASCII up to the first 0 or the first
    // value outside 0 and 32..127.
    static QString getDataString(const ZkByteList &list);
};

class ZkMessageManager
{
public:
    static ZkMessageManager &instance();

    // The payload of a request, fields in their order. An array field given fewer
    // elements than its length holds would shift every later field: such a
    // request is refused (no value, the reason in `error`).
    std::optional<ZkByteList> makeDataList(const ZkFieldMap &fields, QString *error = nullptr) const;
    static ZkByteList coverIntToList(qint64 value, int count);

private:
    ZkMessageManager() = default;
};
