/*
 * Checks the byte-level codecs: packing a field map into a payload by type word, the fixed-width
 * integer, float and name conversions, CRC-8, length-taking reads, splitting sub-records, and the
 * ByteOrder little-endian readers and writers over both QByteArray and ZkByteList. The helpers in
 * the anonymous namespace build byte lists from hex text, repeats and ASCII. They also map a width
 * and signedness onto the matching typed readLe or appendLe, so one table row is checked through
 * both the width-taking and the typed entry points. Most tests are data-driven: a slot named
 * X_data adds rows, and slot X fetches each row and compares.
 */
#include "test_main.h"

#include "model/sub_data_model.h"
#include "readers/byte_order.h"
#include "usb_tools/ZkMIDIMessage.h"

#include <QTest>

#include <cmath>
#include <limits>
#include <optional>

namespace tst_codecs {

using namespace Qt::StringLiterals;

namespace {

// Splits on single spaces and skips the empty pieces, so doubled spaces are harmless; each piece
// is parsed as base 16, so "78 56" gives {0x78, 0x56}. The ok flag is not asked for, so a piece
// that is not hex adds 0.
ZkByteList bytes(const char *hex)
{
    ZkByteList out;
    for (const QByteArray &b : QByteArray(hex).split(' ')) {
        if (!b.isEmpty())
            out << b.toInt(nullptr, 16);
    }
    return out;
}

// Gives count copies of value, e.g. repeated(0xFF, 9) is nine 255s; used for long fills that would
// be tedious as hex text.
ZkByteList repeated(int value, int count)
{
    return ZkByteList(count, value);
}

// The cast to unsigned char keeps bytes above 127 as 128–255 instead of negative ints; the loop
// stops at the terminating zero, so no zero byte is ever added.
ZkByteList ascii(const char *text)
{
    ZkByteList out;
    for (const char *p = text; *p; ++p)
        out << static_cast<unsigned char>(*p);
    return out;
}

// Builds a field with any type word and a raw QVariant, for the rows the typed factories cannot
// express: wrong value types, unknown words or words in the wrong case.
ZkMapDataEle field(int length, const char *type, const QVariant &value)
{
    return {length, QString::fromLatin1(type), value};
}

// Gives "none" for an empty optional, so a failed read compares as text against the same expected
// column as a number would.
template<class T> QString text(const std::optional<T> &value)
{
    return value ? QString::number(*value) : u"none"_s;
}

// The typed read of `width` bytes, as text; "-" for a width without a type.
template<class Bytes> QString typedRead(const Bytes &data, qint64 at, int width, bool isSigned)
{
    using ByteOrder::readLe;
    // Only widths 1, 2, 4 and 8 have a type; readsLittleEndian calls this only for those widths,
    // so the "-" branch is never compared.
    switch (width) {
    case 1:
        return isSigned ? text(readLe<qint8>(data, at)) : text(readLe<quint8>(data, at));
    case 2:
        return isSigned ? text(readLe<qint16>(data, at)) : text(readLe<quint16>(data, at));
    case 4:
        return isSigned ? text(readLe<qint32>(data, at)) : text(readLe<quint32>(data, at));
    case 8:
        return isSigned ? text(readLe<qint64>(data, at)) : text(readLe<quint64>(data, at));
    default:
        return u"-"_s;
    }
}

// Appends value as the type of that width and signedness.
template<class Out> void typedAppend(Out &out, quint64 value, int width, bool isSigned)
{
    using ByteOrder::appendLe;
    // Unlike typedRead, the default also takes width 8 and any other width. The cast keeps only
    // the low bits of value, e.g. qint16(quint64(-2)) is -2 and is written FE FF.
    switch (width) {
    case 1:
        return isSigned ? appendLe(out, qint8(value)) : appendLe(out, quint8(value));
    case 2:
        return isSigned ? appendLe(out, qint16(value)) : appendLe(out, quint16(value));
    case 4:
        return isSigned ? appendLe(out, qint32(value)) : appendLe(out, quint32(value));
    default:
        return isSigned ? appendLe(out, qint64(value)) : appendLe(out, quint64(value));
    }
}

} // namespace

// Qt Test object: each private slot is one test, and QTest runs slot X once for every row that
// X_data adds.
class TestCodecs : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each row gives one field and the exact payload expected when it is the only field in the
    // map. An empty expected list means the field adds no bytes while makeDataList still returns a
    // payload, because the test checks that payload exists first.
    void encodesEachTypeWord_data()
    {
        QTest::addColumn<ZkMapDataEle>("field");
        QTest::addColumn<ZkByteList>("expected");

        // "int": exactly length bytes, little-endian two's complement.
        QTest::newRow("int 4") << ZkMapDataEle::intField(4, 0x12345678) << bytes("78 56 34 12");
        QTest::newRow("int -1") << ZkMapDataEle::intField(4, -1) << bytes("FF FF FF FF");
        // Length 10 exceeds the 8 bytes of the value: -2 gives FE and then nine FF, as the sign
        // continues past the 64-bit value.
        QTest::newRow("int sign fill negative")
            << ZkMapDataEle::intField(10, -2) << (bytes("FE") + repeated(0xFF, 9));
        // A positive value is filled with 00 past its 8 bytes: 0x0102030405060708 gives its 8
        // bytes low first, then 00 00.
        QTest::newRow("int sign fill positive") << ZkMapDataEle::intField(10, 0x0102030405060708)
                                                << bytes("08 07 06 05 04 03 02 01 00 00");
        // Only the low 16 bits of 0x12345 fit in length 2, giving 45 23; the 0x1 above them is
        // dropped.
        QTest::newRow("int high bytes dropped")
            << ZkMapDataEle::intField(2, 0x12345) << bytes("45 23");
        QTest::newRow("int length 0") << ZkMapDataEle::intField(0, 7) << ZkByteList {};
        // An unsigned QVariant is accepted: 0xABCD is written CD AB.
        QTest::newRow("int from uint") << field(2, "int", QVariant(0xABCDu)) << bytes("CD AB");
        // A whole-valued real counts as an integer (3.0 gives 03), while 1.5 in the row after the
        // next adds nothing.
        QTest::newRow("int from whole real") << field(1, "int", QVariant(3.0)) << bytes("03");
        // Text is not parsed as a number, even "3".
        QTest::newRow("int holding text") << field(4, "int", u"3"_s) << ZkByteList {};
        QTest::newRow("int holding fraction") << field(4, "int", QVariant(1.5)) << ZkByteList {};
        QTest::newRow("int holding list")
            << field(4, "int", QVariant::fromValue(QList<int> {1})) << ZkByteList {};

        // "string": UTF-8, cut at the byte or zero-padded; no terminator of its own.
        QTest::newRow("string padded")
            << ZkMapDataEle::stringField(5, u"ab"_s) << bytes("61 62 00 00 00");
        QTest::newRow("string cut")
            << ZkMapDataEle::stringField(5, u"abcdefg"_s) << bytes("61 62 63 64 65");
        // "é" is the two UTF-8 bytes C3 A9 and fills length 2 exactly.
        QTest::newRow("string multibyte fills")
            << ZkMapDataEle::stringField(2, u"é"_s) << bytes("C3 A9");
        // A cut in the middle of a character keeps only its first byte, C3, with no repair.
        QTest::newRow("string multibyte cut")
            << ZkMapDataEle::stringField(1, u"é"_s) << bytes("C3");
        // A null QString gives length zero bytes.
        QTest::newRow("string empty")
            << ZkMapDataEle::stringField(3, QString()) << bytes("00 00 00");
        // A number in a string field is not converted to text.
        QTest::newRow("string holding number") << field(4, "string", QVariant(65)) << ZkByteList {};

        // "charArray": exactly length values, not masked.
        QTest::newRow("charArray length 0") << ZkMapDataEle::charArray(0, {1, 2}) << ZkByteList {};
        // 300 passes through as 300, so a charArray list may hold values wider than a byte; the
        // missing two are filled with 0.
        QTest::newRow("charArray padded, unmasked")
            << ZkMapDataEle::charArray(4, {1, 300}) << ZkByteList {1, 300, 0, 0};
        QTest::newRow("charArray cut") << ZkMapDataEle::charArray(2, {1, 2, 3}) << bytes("01 02");
        // Bytes from a QByteArray are taken unsigned, so 0xFF becomes 255 and not -1, then padded
        // to length 3.
        QTest::newRow("charArray from bytes")
            << field(3, "charArray", QByteArray("\x01\xFF", 2)) << bytes("01 FF 00");
        // A QVariantList mixing int and qint64 elements is accepted.
        QTest::newRow("charArray from variant list")
            << field(2, "charArray", QVariantList {7, qint64(8)}) << bytes("07 08");
        QTest::newRow("charArray holding text") << field(2, "charArray", u"ab"_s) << ZkByteList {};

        // Integer arrays: ceil(length / size) elements, each masked to its width.
        QTest::newRow("int8Array")
            << ZkMapDataEle::int8Array(3, {1, -1, 256, 9}) << bytes("01 FF 00");
        // Size 2, length 3: ceil(3 / 2) = 2 elements, so 4 bytes are written, one more than the
        // length; the third value 5 is dropped.
        QTest::newRow("int16Array rounds up")
            << ZkMapDataEle::int16Array(3, {0x1234, -2, 5}) << bytes("34 12 FE FF");
        QTest::newRow("int16Array masks")
            << ZkMapDataEle::int16Array(2, {0x12345}) << bytes("45 23");
        // Length 4 takes one 4-byte element; the 2 is dropped.
        QTest::newRow("intArray exact")
            << ZkMapDataEle::intArray(4, {1, 2}) << bytes("01 00 00 00");
        // Length 5 takes ceil(5 / 4) = 2 elements, 8 bytes in all.
        QTest::newRow("intArray rounds up")
            << ZkMapDataEle::intArray(5, {1, 2}) << bytes("01 00 00 00 02 00 00 00");
        // 0x100000001 is masked to its low 32 bits, which leaves 1.
        QTest::newRow("intArray 64-bit elements")
            << field(4, "intArray", QVariant::fromValue(QList<qint64> {0x100000001LL}))
            << bytes("01 00 00 00");
        // A QStringList is refused, even though each text holds a number.
        QTest::newRow("intArray holding texts")
            << field(4, "intArray", QStringList {u"1"_s}) << ZkByteList {};
        // One text element refuses the whole field, not just that element.
        QTest::newRow("intArray with a text element")
            << field(8, "intArray", QVariantList {1, u"2"_s}) << ZkByteList {};

        // Reals: IEEE-754 single precision, little-endian.
        QTest::newRow("floatArray")
            << ZkMapDataEle::floatArray(8, {1.0, -2.0}) << bytes("00 00 80 3F 00 00 00 C0");
        // 0.1 has no exact single-precision form; it rounds to CD CC CC 3D.
        QTest::newRow("floatArray from floats")
            << field(4, "floatArray", QVariant::fromValue(QList<float> {0.1f}))
            << bytes("CD CC CC 3D");
        QTest::newRow("floatArray from ints")
            << field(4, "floatArray", QVariant::fromValue(QList<int> {1})) << bytes("00 00 80 3F");
        // 1e39 is beyond the single-precision range, so it becomes +infinity (00 00 80 7F) and
        // -infinity (00 00 80 FF).
        QTest::newRow("floatArray too large is infinity")
            << ZkMapDataEle::floatArray(8, {1e39, -1e39}) << bytes("00 00 80 7F 00 00 80 FF");
        // "float" writes 4 bytes whatever the length, here with length 0.
        QTest::newRow("float ignores length")
            << field(0, "float", QVariant(1.0)) << bytes("00 00 80 3F");
        QTest::newRow("float holding text") << field(4, "float", u"1"_s) << ZkByteList {};

        // Unknown words such as "long", and words in another case such as "Int", add no bytes.
        QTest::newRow("unknown type word") << field(4, "long", QVariant(1)) << ZkByteList {};
        QTest::newRow("type words are exact") << field(4, "Int", QVariant(1)) << ZkByteList {};
    }

    // The single field is named "f", so the payload is that field's bytes alone.
    void encodesEachTypeWord()
    {
        QFETCH(ZkMapDataEle, field);
        QFETCH(ZkByteList, expected);
        ZkFieldMap fields;
        fields.insert(u"f"_s, field);
        const auto payload = ZkMessageManager::instance().makeDataList(fields);
        QVERIFY(payload);
        QCOMPARE(*payload, expected);
    }

    // Each array holds fewer elements than ceil(length / size): intArray 12 needs 3 and intArray 5
    // needs 2, int16Array 4 needs 2, int8Array 1 needs 1 but has none, and floatArray 32 needs 8.
    void refusesArraysShorterThanTheirLength_data()
    {
        QTest::addColumn<ZkMapDataEle>("field");
        QTest::newRow("intArray") << ZkMapDataEle::intArray(12, {7});
        QTest::newRow("intArray rounds up") << ZkMapDataEle::intArray(5, {1});
        QTest::newRow("int16Array") << ZkMapDataEle::int16Array(4, {1});
        QTest::newRow("int8Array empty") << ZkMapDataEle::int8Array(1, {});
        QTest::newRow("floatArray") << ZkMapDataEle::floatArray(32, {1.0});
    }

    void refusesArraysShorterThanTheirLength()
    {
        QFETCH(ZkMapDataEle, field);
        // The field after the short one would land at the wrong offset.
        const ZkFieldMap fields {{u"values"_s, field}, {u"name"_s, ZkMapDataEle::stringField(4, u"A"_s)}};
        QString error;
        // A short array fails the whole payload and names the field in the error. A value of the
        // wrong type only drops its own field.
        QVERIFY(!ZkMessageManager::instance().makeDataList(fields, &error));
        QVERIFY(error.contains(u"values"_s));
    }

    void encodesFieldsInInsertionOrder()
    {
        // "bad" holds text in an int field, so it stays in the map but adds no bytes.
        ZkFieldMap fields {{u"fxid"_s, ZkMapDataEle::intField(4, 9)},
                           {u"bad"_s, field(4, "int", u"x"_s)},
                           {u"name"_s, ZkMapDataEle::stringField(16, u"A"_s)}};
        // Replacing a field keeps its place in the payload.
        fields.insert(u"fxid"_s, ZkMapDataEle::intField(4, 3));
        QCOMPARE(fields.size(), 3);
        QVERIFY(fields.contains(u"bad"_s));
        QCOMPARE(fields.value(u"fxid"_s).value.toLongLong(), 3);

        const auto payload = ZkMessageManager::instance().makeDataList(fields);
        QVERIFY(payload);
        // 4 bytes of 3 from the replaced fxid, then "A" (41) padded to 16: 20 bytes, none of them
        // from "bad".
        QCOMPARE(*payload, bytes("03 00 00 00 41") + repeated(0, 15));
    }

    // The expected form is "length: N --- type: T --- value: V", with list values printed as [a,
    // b].
    void describesFields()
    {
        QCOMPARE(ZkMapDataEle::intField(4, 3).toString(),
                 u"length: 4 --- type: int --- value: 3"_s);
        QCOMPARE(ZkMapDataEle::stringField(16, u"Clean"_s).toString(),
                 u"length: 16 --- type: string --- value: Clean"_s);
        QCOMPARE(ZkMapDataEle::intArray(8, {1, 2}).toString(),
                 u"length: 8 --- type: intArray --- value: [1, 2]"_s);
    }

    void convertsIntegers_data()
    {
        QTest::addColumn<qint64>("value");
        QTest::addColumn<int>("count");
        QTest::addColumn<ZkByteList>("expected");
        // Only the low byte of 0x1FF fits in one byte: FF.
        QTest::newRow("1 byte") << qint64(0x1FF) << 1 << bytes("FF");
        QTest::newRow("2 bytes negative") << qint64(-2) << 2 << bytes("FE FF");
        QTest::newRow("4 bytes") << qint64(0x12345678) << 4 << bytes("78 56 34 12");
        // The lowest qint64 has only its top bit set, so its last byte is 80.
        QTest::newRow("8 bytes min")
            << std::numeric_limits<qint64>::min() << 8 << bytes("00 00 00 00 00 00 00 80");
        // Past 8 bytes, a negative value fills with FF and a positive one with 00.
        QTest::newRow("sign fill past 8") << qint64(-1) << 9 << repeated(0xFF, 9);
        QTest::newRow("zero fill past 8") << qint64(1) << 9 << (bytes("01") + repeated(0, 8));
        // A count of zero or below gives an empty list.
        QTest::newRow("count 0") << qint64(5) << 0 << ZkByteList {};
        QTest::newRow("negative count") << qint64(5) << -3 << ZkByteList {};
    }

    void convertsIntegers()
    {
        QFETCH(qint64, value);
        QFETCH(int, count);
        QFETCH(ZkByteList, expected);
        QCOMPARE(ZkMessageManager::coverIntToList(value, count), expected);
        // The fixed-width helpers are the same conversion.
        switch (count) {
        case 1:
            QCOMPARE(ZkMIDIMessage::coverIntToList1(value), expected);
            break;
        case 2:
            QCOMPARE(ZkMIDIMessage::coverIntToList2(value), expected);
            break;
        case 4:
            QCOMPARE(ZkMIDIMessage::coverIntToList4(value), expected);
            break;
        case 8:
            QCOMPARE(ZkMIDIMessage::coverIntToList8(value), expected);
            break;
        default:
            break;
        }
    }

    void convertsFloatsAndNames()
    {
        QCOMPARE(ZkMIDIMessage::coverFloatTocharList(1.0), bytes("00 00 80 3F"));
        QCOMPARE(ZkMIDIMessage::coverFloatTocharList(-2.0), bytes("00 00 00 C0"));
        QCOMPARE(ZkMIDIMessage::coverFloatTocharList(0.1), bytes("CD CC CC 3D"));

        // Names are a fixed 16 bytes: "A" is followed by 15 zeros, and a 20-letter name keeps its
        // first 16.
        QCOMPARE(ZkMIDIMessage::stringToCharList(u"A"_s), bytes("41") + repeated(0, 15));
        QCOMPARE(ZkMIDIMessage::stringToCharList(u"abcdefghijklmnopqrst"_s),
                 ascii("abcdefghijklmnop"));
        // 15 ASCII bytes then a two-byte character: only its first byte fits.
        QCOMPARE(ZkMIDIMessage::stringToCharList(u"abcdefghijklmnoé"_s),
                 ascii("abcdefghijklmno") + bytes("C3"));
    }

    // With a zero start value, the single byte 01 shifts out as the polynomial itself, 0x07; the
    // empty list keeps the start value 0.
    void computesCrc8_data()
    {
        QTest::addColumn<ZkByteList>("data");
        QTest::addColumn<int>("crc");
        QTest::newRow("check value") << ascii("123456789") << 0xF4;
        QTest::newRow("abc") << ascii("abc") << 0x5F;
        QTest::newRow("empty") << ZkByteList {} << 0x00;
        QTest::newRow("one bit") << bytes("01") << 0x07;
        QTest::newRow("all ones") << bytes("FF") << 0xF3;
    }

    void computesCrc8()
    {
        QFETCH(ZkByteList, data);
        QFETCH(int, crc);
        QCOMPARE(ZkMIDIMessage::calcCRC8(data), crc);
        // Without reflection or final XOR, data followed by its CRC checks to 0.
        QCOMPARE(ZkMIDIMessage::calcCRC8(data + ZkByteList {crc}), 0);
    }

    // The n values are taken from the front and removed from the source. With too few values, a
    // zero n or a negative n, nothing is taken and the source is left whole.
    void readsWithLength_data()
    {
        QTest::addColumn<ZkByteList>("source");
        QTest::addColumn<int>("n");
        QTest::addColumn<ZkByteList>("taken");
        QTest::addColumn<ZkByteList>("left");
        QTest::newRow("front") << ZkByteList {1, 2, 3} << 2 << ZkByteList {1, 2} << ZkByteList {3};
        QTest::newRow("all") << ZkByteList {1, 2} << 2 << ZkByteList {1, 2} << ZkByteList {};
        QTest::newRow("too few") << ZkByteList {1} << 2 << ZkByteList {} << ZkByteList {1};
        QTest::newRow("zero") << ZkByteList {1} << 0 << ZkByteList {} << ZkByteList {1};
        QTest::newRow("negative") << ZkByteList {1} << -1 << ZkByteList {} << ZkByteList {1};
    }

    void readsWithLength()
    {
        QFETCH(ZkByteList, source);
        QFETCH(int, n);
        QFETCH(ZkByteList, taken);
        QFETCH(ZkByteList, left);
        // source is passed by reference: the next check expects the taken values to be gone from
        // it.
        QCOMPARE(ZkMIDIMessage::readDataWithLength(source, n), taken);
        QCOMPARE(source, left);
    }

    // Widths 1, 2, 4 and 8 are read sign-extended from the front of the list.
    void decodesIntegers_data()
    {
        QTest::addColumn<ZkByteList>("data");
        QTest::addColumn<int>("n");
        QTest::addColumn<qint64>("value");
        QTest::newRow("1 byte negative") << bytes("FF") << 1 << qint64(-1);
        QTest::newRow("1 byte positive") << bytes("7F") << 1 << qint64(127);
        QTest::newRow("2 bytes -1") << bytes("FF FF") << 2 << qint64(-1);
        QTest::newRow("2 bytes") << bytes("34 12") << 2 << qint64(0x1234);
        QTest::newRow("2 bytes min") << bytes("00 80") << 2 << qint64(-32768);
        QTest::newRow("4 bytes") << bytes("78 56 34 12") << 4 << qint64(0x12345678);
        QTest::newRow("4 bytes negative") << bytes("FE FF FF FF") << 4 << qint64(-2);
        QTest::newRow("8 bytes -1") << repeated(0xFF, 8) << 8 << qint64(-1);
        QTest::newRow("8 bytes min")
            << bytes("00 00 00 00 00 00 00 80") << 8 << std::numeric_limits<qint64>::min();
        // Only the first two values count: 01 02 gives 0x0201.
        QTest::newRow("extra values ignored") << bytes("01 02 03") << 2 << qint64(0x0201);
        // A list shorter than n, and the widths 0 and 9, all give 0.
        QTest::newRow("list too short") << bytes("01") << 2 << qint64(0);
        QTest::newRow("width 0") << bytes("01") << 0 << qint64(0);
        QTest::newRow("width 9") << repeated(1, 9) << 9 << qint64(0);
    }

    void decodesIntegers()
    {
        QFETCH(ZkByteList, data);
        QFETCH(int, n);
        QFETCH(qint64, value);
        // The copy checks that coverCharListToInt leaves its input as it was, unlike
        // readDataWithLength.
        const ZkByteList before = data;
        QCOMPARE(ZkMIDIMessage::coverCharListToInt(data, n), value);
        QCOMPARE(data, before);
    }

    void decodesFloats()
    {
        QCOMPARE(ZkMIDIMessage::coverCharListToFloat(bytes("00 00 80 3F")), 1.0);
        QCOMPARE(ZkMIDIMessage::coverCharListToFloat(bytes("00 00 00 C0")), -2.0);
        // All ones is the device's "no value": -1.0, not a NaN.
        QCOMPARE(ZkMIDIMessage::coverCharListToFloat(bytes("FF FF FF FF")), -1.0);
        // A NaN pattern other than all ones stays a NaN; only FF FF FF FF is turned into -1.0.
        QVERIFY(std::isnan(ZkMIDIMessage::coverCharListToFloat(bytes("00 00 C0 7F"))));
        // Fewer than four bytes give 0.0.
        QCOMPARE(ZkMIDIMessage::coverCharListToFloat(bytes("00 00")), 0.0);
    }

    // The name stops at the first zero, control byte or byte above 7F. Space (20) and 7F are kept,
    // and a stop at the first byte gives an empty string.
    void decodesNames_data()
    {
        QTest::addColumn<ZkByteList>("data");
        QTest::addColumn<QString>("text");
        QTest::newRow("ends at zero") << bytes("41 42 00 43") << u"AB"_s;
        QTest::newRow("no zero") << bytes("41 42 43") << u"ABC"_s;
        QTest::newRow("starts with zero") << bytes("00 41 42") << QString();
        QTest::newRow("ends at high byte") << bytes("41 C8 42") << u"A"_s;
        QTest::newRow("ends at control") << bytes("41 0A 42") << u"A"_s;
        QTest::newRow("DEL is kept") << bytes("7F 41")
                                     << u"\x7F"
                                        "A"_s;
        QTest::newRow("space") << bytes("20 20 00") << u"  "_s;
        QTest::newRow("high first") << bytes("80 41") << QString();
        QTest::newRow("empty") << ZkByteList {} << QString();
    }

    void decodesNames()
    {
        QFETCH(ZkByteList, data);
        QFETCH(QString, text);
        QCOMPARE(ZkMIDIMessage::getDataString(data), text);
    }

    // Each record is a 2-byte little-endian address, a 2-byte signed size, then that many data
    // bytes. toString prints the address in hex digits without a prefix and the data in decimal,
    // e.g. AA BB as [170, 187].
    void splitsSubRecords_data()
    {
        QTest::addColumn<ZkByteList>("data");
        QTest::addColumn<QStringList>("records");
        QTest::addColumn<ZkByteList>("left");

        QTest::newRow("two records")
            << bytes("01 00 02 00 AA BB 02 00 00 00")
            << QStringList {u"{address: 1, dataSize: 2,data: [170, 187]}"_s,
                            u"{address: 2, dataSize: 0,data: []}"_s}
            << ZkByteList {};
        QTest::newRow("empty") << ZkByteList {} << QStringList {} << ZkByteList {};
        // 01 01 is address 0x0101, printed 101; the lone 09 left after it is too short for a
        // 4-byte header, so it stays in data.
        QTest::newRow("one byte left over")
            << bytes("01 01 01 00 07 09")
            << QStringList {u"{address: 101, dataSize: 1,data: [7]}"_s} << bytes("09");
        // Three bytes cannot hold a header, so nothing is read and all three stay.
        QTest::newRow("size field cut off")
            << bytes("01 00 02") << QStringList {} << bytes("01 00 02");
        QTest::newRow("size field cut off after a record")
            << bytes("01 00 00 00 05 00 01")
            << QStringList {u"{address: 1, dataSize: 0,data: []}"_s} << bytes("05 00 01");
        // FF FF is size -1; the record is refused, and everything from its header on stays in
        // data.
        QTest::newRow("negative size rejected")
            << bytes("03 00 FF FF AA BB") << QStringList {} << bytes("03 00 FF FF AA BB");
        // 00 80 is the size -32768, refused after the first record has been taken.
        QTest::newRow("negative size after a record")
            << bytes("01 00 01 00 0A 03 00 00 80 AA")
            << QStringList {u"{address: 1, dataSize: 1,data: [10]}"_s} << bytes("03 00 00 80 AA");
        // The short record keeps its claimed size; its bytes are read as the next header.
        QTest::newRow("data cut short") << bytes("05 00 08 00 02 00 00 00")
                                        << QStringList {u"{address: 5, dataSize: 8,data: []}"_s,
                                                        u"{address: 2, dataSize: 0,data: []}"_s}
                                        << ZkByteList {};
        // The address is signed as well: FF FF prints as -1.
        QTest::newRow("negative address")
            << bytes("FF FF 01 00 09") << QStringList {u"{address: -1, dataSize: 1,data: [9]}"_s}
            << ZkByteList {};
    }

    void splitsSubRecords()
    {
        QFETCH(ZkByteList, data);
        QFETCH(QStringList, records);
        QFETCH(ZkByteList, left);
        QStringList got;
        // fromDataList consumes records from data in place; bytes it cannot use stay in data for
        // the check below.
        for (const SubDataModel &record : SubDataModel::fromDataList(data))
            got << record.toString();
        QCOMPARE(got, records);
        QCOMPARE(data, left);
    }

    void readsOneSubRecord()
    {
        // 01 01 is address 0x0101, 04 00 is size 4, four data bytes follow, and EE is left over.
        ZkByteList data = bytes("01 01 04 00 00 01 01 01 EE");
        const auto record = SubDataModel::fromDataOrNull(data);
        QVERIFY(record);
        QCOMPARE(record->address, 0x0101);
        QCOMPARE(record->dataSize, 4);
        QCOMPARE(record->data, bytes("00 01 01 01"));
        QCOMPARE(record->toString(), u"{address: 101, dataSize: 4,data: [0, 1, 1, 1]}"_s);
        QCOMPARE(data, bytes("EE"));
        // One byte cannot hold a header, so null is returned and the byte stays.
        QVERIFY(!SubDataModel::fromDataOrNull(data));
        QCOMPARE(data, bytes("EE"));
    }

    // Every read on both kinds of bytes: the bounds (a number that ends exactly
    // at the end, one byte short, empty input, offsets outside) and the sign.
    void readsLittleEndian_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<qint64>("at");
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("asUnsigned");
        QTest::addColumn<QString>("asSigned");
        // QByteArray::fromHex skips the spaces in the hex text.
        const auto row = [](const char *name, const char *hex, qint64 at, int width,
                            const QString &asUnsigned, const QString &asSigned) {
            QTest::newRow(name) << QByteArray::fromHex(hex) << at << width << asUnsigned
                                << asSigned;
        };
        row("2 bytes", "34 12", 0, 2, u"4660"_s, u"4660"_s);
        // Offset 1 skips AA, and the 4 bytes end exactly at the last byte.
        row("4 bytes ending at the end", "AA 78 56 34 12", 1, 4, u"305419896"_s, u"305419896"_s);
        row("4 bytes, one short", "78 56 34", 0, 4, u"none"_s, u"none"_s);
        row("2 bytes from the last byte", "01 02", 1, 2, u"none"_s, u"none"_s);
        row("offset at the end", "01 02", 2, 1, u"none"_s, u"none"_s);
        row("empty input", "", 0, 1, u"none"_s, u"none"_s);
        row("negative offset", "01 02", -1, 1, u"none"_s, u"none"_s);
        // The offset plus the width lies past the top of qint64, and the read is still expected to
        // give none.
        row("offset near the top", "01 02 03 04", std::numeric_limits<qint64>::max() - 1, 4,
            u"none"_s, u"none"_s);
        row("1 byte, top bit", "80", 0, 1, u"128"_s, u"-128"_s);
        row("2 bytes, -2", "FE FF", 0, 2, u"65534"_s, u"-2"_s);
        // Width 3 has no typed read, but the width forms take it: the sign comes from bit 23, so
        // 00 00 80 is 8388608 unsigned and -8388608 signed.
        row("3 bytes, lowest", "00 00 80", 0, 3, u"8388608"_s, u"-8388608"_s);
        row("3 bytes, highest", "FF FF 7F", 0, 3, u"8388607"_s, u"8388607"_s);
        row("4 bytes, lowest", "00 00 00 80", 0, 4, u"2147483648"_s, u"-2147483648"_s);
        row("8 bytes, all ones", "FF FF FF FF FF FF FF FF", 0, 8, u"18446744073709551615"_s,
            u"-1"_s);
        // Widths 0 and 9 give none in both forms.
        row("width 0", "01", 0, 0, u"none"_s, u"none"_s);
        row("width 9", "01 02 03 04 05 06 07 08 09", 0, 9, u"none"_s, u"none"_s);
    }

    void readsLittleEndian()
    {
        QFETCH(QByteArray, data);
        QFETCH(qint64, at);
        QFETCH(int, width);
        QFETCH(QString, asUnsigned);
        QFETCH(QString, asSigned);
        // A byte list may carry wider values: only their low 8 bits count.
        ZkByteList list = ByteOrder::toByteList(data);
        // Adding 0x300 sets bits above the low 8: 0x34 becomes 0x334 and must still read as 0x34.
        for (int &value : list)
            value += 0x300;

        QCOMPARE(text(ByteOrder::readLeUnsigned(data, at, width)), asUnsigned);
        QCOMPARE(text(ByteOrder::readLeUnsigned(list, at, width)), asUnsigned);
        QCOMPARE(text(ByteOrder::readLeSigned(data, at, width)), asSigned);
        QCOMPARE(text(ByteOrder::readLeSigned(list, at, width)), asSigned);
        // Rows of width 0, 3 or 9 have no typed read and are checked only through the width forms.
        if (width == 1 || width == 2 || width == 4 || width == 8) {
            QCOMPARE(typedRead(data, at, width, false), asUnsigned);
            QCOMPARE(typedRead(list, at, width, false), asUnsigned);
            QCOMPARE(typedRead(data, at, width, true), asSigned);
            QCOMPARE(typedRead(list, at, width, true), asSigned);
        }
    }

    // Each type written after a byte already there, and read back from the end.
    void writesLittleEndian_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("isSigned");
        QTest::addColumn<quint64>("value"); // the bits of the value
        QTest::addColumn<QByteArray>("written");
        QTest::addColumn<QString>("readBack");
        const auto row = [](const char *name, int width, bool isSigned, quint64 value,
                            const char *hex, const QString &readBack) {
            QTest::newRow(name) << width << isSigned << value << QByteArray::fromHex(hex)
                                << readBack;
        };
        // quint64(-1) keeps all bits set, so the cast to qint8 gives -1 and the byte FF.
        row("qint8 -1", 1, true, quint64(-1), "FF", u"-1"_s);
        row("quint8 200", 1, false, 200, "C8", u"200"_s);
        row("qint16 -2", 2, true, quint64(-2), "FE FF", u"-2"_s);
        row("quint16", 2, false, 0xBEEF, "EF BE", u"48879"_s);
        row("qint32 lowest", 4, true, quint64(std::numeric_limits<qint32>::min()), "00 00 00 80",
            u"-2147483648"_s);
        row("quint32", 4, false, 0xDEADBEEF, "EF BE AD DE", u"3735928559"_s);
        row("qint64 -2", 8, true, quint64(-2), "FE FF FF FF FF FF FF FF", u"-2"_s);
        row("quint64", 8, false, 0x0102030405060708, "08 07 06 05 04 03 02 01",
            u"72623859790382856"_s);
    }

    void writesLittleEndian()
    {
        QFETCH(int, width);
        QFETCH(bool, isSigned);
        QFETCH(quint64, value);
        QFETCH(QByteArray, written);
        QFETCH(QString, readBack);
        // The leading AA checks that appending keeps the bytes already there, and the read-back at
        // offset 1 starts after it.
        QByteArray array("\xAA", 1);
        ZkByteList list {0xAA};
        typedAppend(array, value, width, isSigned);
        typedAppend(list, value, width, isSigned);
        QCOMPARE(array, QByteArray("\xAA", 1) + written);
        QCOMPARE(list, ZkByteList {0xAA} + ByteOrder::toByteList(written));
        QCOMPARE(typedRead(array, 1, width, isSigned), readBack);
        QCOMPARE(typedRead(list, 1, width, isSigned), readBack);
        // The width form writes the same bytes.
        ZkByteList sized;
        // qint64(value) keeps the bits: 0xDEADBEEF at width 4 still gives EF BE AD DE.
        ByteOrder::appendLe(sized, qint64(value), width);
        QCOMPARE(sized, ByteOrder::toByteList(written));
    }

    void convertsByteLists()
    {
        // Bytes above 127 are no negative numbers in the list.
        QCOMPARE(ByteOrder::toByteList(QByteArray::fromHex("00 7F 80 FF")),
                 (ZkByteList {0, 127, 128, 255}));
        // Only the low 8 bits of each value survive: 0x1FF and -1 both give FF, and 256 gives 00.
        QCOMPARE(ByteOrder::toByteArray({0x1FF, -1, 256, 65}), QByteArray::fromHex("FF FF 00 41"));
        QCOMPARE(ByteOrder::toByteList(QByteArray()), ZkByteList {});
        QCOMPARE(ByteOrder::toByteArray({}), QByteArray());
        // All 256 byte values go to a list and back, unchanged.
        const QByteArray all = [] {
            QByteArray bytes;
            for (int i = 0; i < 256; ++i)
                bytes.append(char(i));
            return bytes;
        }();
        QCOMPARE(ByteOrder::toByteArray(ByteOrder::toByteList(all)), all);
    }

    void printsByteLists()
    {
        // Lists print in brackets, comma and space between values.
        QCOMPARE(byteListText({1, 2, 3}), u"[1, 2, 3]"_s);
        QCOMPARE(byteListText({}), u"[]"_s);
    }
};

BREVANE_TEST_GUILESS_MAIN(TestCodecs)

} // namespace tst_codecs

#include "tst_codecs.moc"
