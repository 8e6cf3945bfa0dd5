#include "model/sub_data_model.h"
#include "usb_tools/ZkMIDIMessage.h"

#include <QTest>

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

ZkByteList bytes(const char *hex)
{
    ZkByteList out;
    for (const QByteArray &b : QByteArray(hex).split(' ')) {
        if (!b.isEmpty())
            out << b.toInt(nullptr, 16);
    }
    return out;
}

ZkByteList repeated(int value, int count)
{
    return ZkByteList(count, value);
}

ZkByteList ascii(const char *text)
{
    ZkByteList out;
    for (const char *p = text; *p; ++p)
        out << static_cast<unsigned char>(*p);
    return out;
}

ZkMapDataEle field(int length, const char *type, const QVariant &value)
{
    return {length, QString::fromLatin1(type), value};
}

} // namespace

class TestCodecs : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void encodesEachTypeWord_data()
    {
        QTest::addColumn<ZkMapDataEle>("field");
        QTest::addColumn<ZkByteList>("expected");

        // "int": exactly length bytes, little-endian two's complement.
        QTest::newRow("int 4") << ZkMapDataEle::intField(4, 0x12345678) << bytes("78 56 34 12");
        QTest::newRow("int -1") << ZkMapDataEle::intField(4, -1) << bytes("FF FF FF FF");
        QTest::newRow("int sign fill negative")
            << ZkMapDataEle::intField(10, -2) << (bytes("FE") + repeated(0xFF, 9));
        QTest::newRow("int sign fill positive") << ZkMapDataEle::intField(10, 0x0102030405060708)
                                                << bytes("08 07 06 05 04 03 02 01 00 00");
        QTest::newRow("int high bytes dropped")
            << ZkMapDataEle::intField(2, 0x12345) << bytes("45 23");
        QTest::newRow("int length 0") << ZkMapDataEle::intField(0, 7) << ZkByteList {};
        QTest::newRow("int from uint") << field(2, "int", QVariant(0xABCDu)) << bytes("CD AB");
        QTest::newRow("int from whole real") << field(1, "int", QVariant(3.0)) << bytes("03");
        QTest::newRow("int holding text") << field(4, "int", u"3"_s) << ZkByteList {};
        QTest::newRow("int holding fraction") << field(4, "int", QVariant(1.5)) << ZkByteList {};
        QTest::newRow("int holding list")
            << field(4, "int", QVariant::fromValue(QList<int> {1})) << ZkByteList {};

        // "string": UTF-8, cut at the byte or zero-padded; no terminator of its own.
        QTest::newRow("string padded")
            << ZkMapDataEle::stringField(5, u"ab"_s) << bytes("61 62 00 00 00");
        QTest::newRow("string cut")
            << ZkMapDataEle::stringField(5, u"abcdefg"_s) << bytes("61 62 63 64 65");
        QTest::newRow("string multibyte fills")
            << ZkMapDataEle::stringField(2, u"é"_s) << bytes("C3 A9");
        QTest::newRow("string multibyte cut")
            << ZkMapDataEle::stringField(1, u"é"_s) << bytes("C3");
        QTest::newRow("string empty")
            << ZkMapDataEle::stringField(3, QString()) << bytes("00 00 00");
        QTest::newRow("string holding number") << field(4, "string", QVariant(65)) << ZkByteList {};

        // "charArray": exactly length values, not masked.
        QTest::newRow("charArray length 0") << ZkMapDataEle::charArray(0, {1, 2}) << ZkByteList {};
        QTest::newRow("charArray padded, unmasked")
            << ZkMapDataEle::charArray(4, {1, 300}) << ZkByteList {1, 300, 0, 0};
        QTest::newRow("charArray cut") << ZkMapDataEle::charArray(2, {1, 2, 3}) << bytes("01 02");
        QTest::newRow("charArray from bytes")
            << field(3, "charArray", QByteArray("\x01\xFF", 2)) << bytes("01 FF 00");
        QTest::newRow("charArray from variant list")
            << field(2, "charArray", QVariantList {7, qint64(8)}) << bytes("07 08");
        QTest::newRow("charArray holding text") << field(2, "charArray", u"ab"_s) << ZkByteList {};

        // Integer arrays: ceil(length / size) elements, each masked to its width.
        QTest::newRow("int8Array")
            << ZkMapDataEle::int8Array(3, {1, -1, 256, 9}) << bytes("01 FF 00");
        QTest::newRow("int16Array rounds up")
            << ZkMapDataEle::int16Array(3, {0x1234, -2, 5}) << bytes("34 12 FE FF");
        QTest::newRow("int16Array masks")
            << ZkMapDataEle::int16Array(2, {0x12345}) << bytes("45 23");
        QTest::newRow("intArray exact")
            << ZkMapDataEle::intArray(4, {1, 2}) << bytes("01 00 00 00");
        QTest::newRow("intArray rounds up")
            << ZkMapDataEle::intArray(5, {1, 2}) << bytes("01 00 00 00 02 00 00 00");
        QTest::newRow("intArray 64-bit elements")
            << field(4, "intArray", QVariant::fromValue(QList<qint64> {0x100000001LL}))
            << bytes("01 00 00 00");
        QTest::newRow("intArray holding texts")
            << field(4, "intArray", QStringList {u"1"_s}) << ZkByteList {};
        QTest::newRow("intArray with a text element")
            << field(8, "intArray", QVariantList {1, u"2"_s}) << ZkByteList {};

        // Reals: IEEE-754 single precision, little-endian.
        QTest::newRow("floatArray")
            << ZkMapDataEle::floatArray(8, {1.0, -2.0}) << bytes("00 00 80 3F 00 00 00 C0");
        QTest::newRow("floatArray from floats")
            << field(4, "floatArray", QVariant::fromValue(QList<float> {0.1f}))
            << bytes("CD CC CC 3D");
        QTest::newRow("floatArray from ints")
            << field(4, "floatArray", QVariant::fromValue(QList<int> {1})) << bytes("00 00 80 3F");
        QTest::newRow("floatArray too large is infinity")
            << ZkMapDataEle::floatArray(8, {1e39, -1e39}) << bytes("00 00 80 7F 00 00 80 FF");
        QTest::newRow("float ignores length")
            << field(0, "float", QVariant(1.0)) << bytes("00 00 80 3F");
        QTest::newRow("float holding text") << field(4, "float", u"1"_s) << ZkByteList {};

        QTest::newRow("unknown type word") << field(4, "long", QVariant(1)) << ZkByteList {};
        QTest::newRow("type words are exact") << field(4, "Int", QVariant(1)) << ZkByteList {};
    }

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
        QVERIFY(!ZkMessageManager::instance().makeDataList(fields, &error));
        QVERIFY(error.contains(u"values"_s));
    }

    void encodesFieldsInInsertionOrder()
    {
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
        QCOMPARE(*payload, bytes("03 00 00 00 41") + repeated(0, 15));
    }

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
        QTest::newRow("1 byte") << qint64(0x1FF) << 1 << bytes("FF");
        QTest::newRow("2 bytes negative") << qint64(-2) << 2 << bytes("FE FF");
        QTest::newRow("4 bytes") << qint64(0x12345678) << 4 << bytes("78 56 34 12");
        QTest::newRow("8 bytes min")
            << std::numeric_limits<qint64>::min() << 8 << bytes("00 00 00 00 00 00 00 80");
        QTest::newRow("sign fill past 8") << qint64(-1) << 9 << repeated(0xFF, 9);
        QTest::newRow("zero fill past 8") << qint64(1) << 9 << (bytes("01") + repeated(0, 8));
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

        QCOMPARE(ZkMIDIMessage::stringToCharList(u"A"_s), bytes("41") + repeated(0, 15));
        QCOMPARE(ZkMIDIMessage::stringToCharList(u"abcdefghijklmnopqrst"_s),
                 ascii("abcdefghijklmnop"));
        // 15 ASCII bytes then a two-byte character: only its first byte fits.
        QCOMPARE(ZkMIDIMessage::stringToCharList(u"abcdefghijklmnoé"_s),
                 ascii("abcdefghijklmno") + bytes("C3"));
    }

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
        QCOMPARE(ZkMIDIMessage::readDataWithLength(source, n), taken);
        QCOMPARE(source, left);
    }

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
        QTest::newRow("extra values ignored") << bytes("01 02 03") << 2 << qint64(0x0201);
        QTest::newRow("list too short") << bytes("01") << 2 << qint64(0);
        QTest::newRow("width 0") << bytes("01") << 0 << qint64(0);
        QTest::newRow("width 9") << repeated(1, 9) << 9 << qint64(0);
    }

    void decodesIntegers()
    {
        QFETCH(ZkByteList, data);
        QFETCH(int, n);
        QFETCH(qint64, value);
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
        QVERIFY(std::isnan(ZkMIDIMessage::coverCharListToFloat(bytes("00 00 C0 7F"))));
        QCOMPARE(ZkMIDIMessage::coverCharListToFloat(bytes("00 00")), 0.0);
    }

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
        QTest::newRow("one byte left over")
            << bytes("01 01 01 00 07 09")
            << QStringList {u"{address: 101, dataSize: 1,data: [7]}"_s} << bytes("09");
        QTest::newRow("size field cut off")
            << bytes("01 00 02") << QStringList {} << bytes("01 00 02");
        QTest::newRow("size field cut off after a record")
            << bytes("01 00 00 00 05 00 01")
            << QStringList {u"{address: 1, dataSize: 0,data: []}"_s} << bytes("05 00 01");
        QTest::newRow("negative size rejected")
            << bytes("03 00 FF FF AA BB") << QStringList {} << bytes("03 00 FF FF AA BB");
        QTest::newRow("negative size after a record")
            << bytes("01 00 01 00 0A 03 00 00 80 AA")
            << QStringList {u"{address: 1, dataSize: 1,data: [10]}"_s} << bytes("03 00 00 80 AA");
        // The short record keeps its claimed size; its bytes are read as the next header.
        QTest::newRow("data cut short") << bytes("05 00 08 00 02 00 00 00")
                                        << QStringList {u"{address: 5, dataSize: 8,data: []}"_s,
                                                        u"{address: 2, dataSize: 0,data: []}"_s}
                                        << ZkByteList {};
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
        for (const SubDataModel &record : SubDataModel::fromDataList(data))
            got << record.toString();
        QCOMPARE(got, records);
        QCOMPARE(data, left);
    }

    void readsOneSubRecord()
    {
        ZkByteList data = bytes("01 01 04 00 00 01 01 01 EE");
        const auto record = SubDataModel::fromDataOrNull(data);
        QVERIFY(record);
        QCOMPARE(record->address, 0x0101);
        QCOMPARE(record->dataSize, 4);
        QCOMPARE(record->data, bytes("00 01 01 01"));
        QCOMPARE(record->toString(), u"{address: 101, dataSize: 4,data: [0, 1, 1, 1]}"_s);
        QCOMPARE(data, bytes("EE"));
        QVERIFY(!SubDataModel::fromDataOrNull(data));
        QCOMPARE(data, bytes("EE"));
    }

    void printsByteLists()
    {
        QCOMPARE(byteListText({1, 2, 3}), u"[1, 2, 3]"_s);
        QCOMPARE(byteListText({}), u"[]"_s);
    }
};

QTEST_GUILESS_MAIN(TestCodecs)
#include "tst_codecs.moc"
