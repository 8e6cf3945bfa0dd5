#include "ZkMIDIMessage.h"

#include <QByteArray>
#include <QMetaType>
#include <QSequentialIterable>
#include <QStringList>

#include <array>
#include <bit>
#include <cfloat>
#include <cmath>
#include <limits>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

// Values reach the encoder from many callers (factories, JSON, hand-built
// variants), so numbers are read from any integral or floating QVariant type
// and lists from any sequential container of such numbers. Anything else does
// not fit the field and the field is left out.

std::optional<qint64> integerOf(const QVariant &v)
{
    switch (v.metaType().id()) {
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::Short:
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::LongLong:
        return v.toLongLong();
    case QMetaType::UChar:
    case QMetaType::UShort:
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        // Same bits: a value above the signed range keeps its low bytes.
        return static_cast<qint64>(v.toULongLong());
    case QMetaType::Float:
    case QMetaType::Double: {
        // A real holding a whole number in range is as good as an integer.
        const double d = v.toDouble();
        if (!std::isfinite(d) || d != std::trunc(d) || d < -0x1p63 || d >= 0x1p63)
            return std::nullopt;
        return static_cast<qint64>(d);
    }
    default:
        return std::nullopt;
    }
}

std::optional<double> realOf(const QVariant &v)
{
    switch (v.metaType().id()) {
    case QMetaType::Float:
    case QMetaType::Double:
        return v.toDouble();
    case QMetaType::UChar:
    case QMetaType::UShort:
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        return static_cast<double>(v.toULongLong());
    default:
        if (const auto i = integerOf(v))
            return static_cast<double>(*i);
        return std::nullopt;
    }
}

bool isTextLike(const QVariant &v)
{
    const int id = v.metaType().id();
    return id == QMetaType::QString || id == QMetaType::QStringList || id == QMetaType::QChar;
}

std::optional<QList<qint64>> integerListOf(const QVariant &v)
{
    QList<qint64> out;
    const int id = v.metaType().id();
    if (id == QMetaType::fromType<QList<int>>().id()) {
        const auto list = v.value<QList<int>>();
        out.reserve(list.size());
        for (int x : list)
            out.append(x);
        return out;
    }
    if (id == QMetaType::QByteArray) {
        const QByteArray bytes = v.toByteArray();
        out.reserve(bytes.size());
        for (char c : bytes)
            out.append(static_cast<unsigned char>(c));
        return out;
    }
    if (isTextLike(v) || !v.canView<QSequentialIterable>())
        return std::nullopt;
    const auto iterable = v.value<QSequentialIterable>();
    for (const QVariant &element : iterable) {
        const auto i = integerOf(element);
        if (!i)
            return std::nullopt;
        out.append(*i);
    }
    return out;
}

std::optional<QList<double>> realListOf(const QVariant &v)
{
    const int id = v.metaType().id();
    if (id == QMetaType::fromType<QList<double>>().id())
        return v.value<QList<double>>();
    if (isTextLike(v) || id == QMetaType::QByteArray || !v.canView<QSequentialIterable>())
        return std::nullopt;
    QList<double> out;
    const auto iterable = v.value<QSequentialIterable>();
    for (const QVariant &element : iterable) {
        const auto r = realOf(element);
        if (!r)
            return std::nullopt;
        out.append(*r);
    }
    return out;
}

quint32 floatBits(double value)
{
    // Out-of-range reals become infinities, as a single-precision store would
    // make them; the plain cast is undefined for them.
    if (std::isfinite(value) && std::fabs(value) > double(FLT_MAX))
        return std::bit_cast<quint32>(value > 0 ? std::numeric_limits<float>::infinity()
                                                : -std::numeric_limits<float>::infinity());
    return std::bit_cast<quint32>(static_cast<float>(value));
}

void appendUtf8(ZkByteList &out, const QString &text, int length)
{
    // A text that is too long is cut at the byte, even inside a character: the
    // field has a fixed size and carries no terminator of its own.
    const QByteArray utf8 = text.toUtf8();
    for (int i = 0; i < length; ++i)
        out.append(i < utf8.size() ? int(static_cast<unsigned char>(utf8[i])) : 0);
}

int elementCount(int length, int size)
{
    return length <= 0 ? 0 : (length + size - 1) / size;
}

QString variantText(const QVariant &v)
{
    if (v.metaType().id() == QMetaType::QString)
        return v.toString();
    if (const auto i = integerOf(v))
        return QString::number(*i);
    if (const auto r = realOf(v))
        return QString::number(*r);
    if (const auto ints = integerListOf(v)) {
        QStringList parts;
        for (qint64 x : *ints)
            parts << QString::number(x);
        return u'[' + parts.join(u", "_s) + u']';
    }
    if (const auto reals = realListOf(v)) {
        QStringList parts;
        for (double x : *reals)
            parts << QString::number(x);
        return u'[' + parts.join(u", "_s) + u']';
    }
    return v.toString();
}

constexpr std::array<quint8, 256> crc8Table()
{
    std::array<quint8, 256> table {};
    for (int i = 0; i < 256; ++i) {
        quint8 crc = quint8(i);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x80) ? quint8((crc << 1) ^ 0x07) : quint8(crc << 1);
        table[i] = crc;
    }
    return table;
}

constexpr auto kCrc8Table = crc8Table();
static_assert(kCrc8Table[1] == 0x07 && kCrc8Table[255] == 0xF3);

} // namespace

// ---- ZkMapDataEle ----

ZkMapDataEle ZkMapDataEle::intField(int length, qint64 value)
{
    return {length, u"int"_s, QVariant::fromValue(value)};
}

ZkMapDataEle ZkMapDataEle::stringField(int length, const QString &value)
{
    return {length, u"string"_s, value};
}

ZkMapDataEle ZkMapDataEle::charArray(int length, const QList<int> &value)
{
    return {length, u"charArray"_s, QVariant::fromValue(value)};
}

ZkMapDataEle ZkMapDataEle::int8Array(int length, const QList<int> &value)
{
    return {length, u"int8Array"_s, QVariant::fromValue(value)};
}

ZkMapDataEle ZkMapDataEle::int16Array(int length, const QList<int> &value)
{
    return {length, u"int16Array"_s, QVariant::fromValue(value)};
}

ZkMapDataEle ZkMapDataEle::intArray(int length, const QList<int> &value)
{
    return {length, u"intArray"_s, QVariant::fromValue(value)};
}

ZkMapDataEle ZkMapDataEle::floatArray(int length, const QList<double> &value)
{
    return {length, u"floatArray"_s, QVariant::fromValue(value)};
}

QString ZkMapDataEle::toString() const
{
    return u"length: "_s + QString::number(length) + u" --- type: "_s + type + u" --- value: "_s
        + variantText(value);
}

// ---- ZkFieldMap ----

ZkFieldMap::ZkFieldMap(std::initializer_list<std::pair<QString, ZkMapDataEle>> fields)
{
    for (const auto &[name, field] : fields)
        insert(name, field);
}

ZkFieldMap &ZkFieldMap::insert(const QString &name, const ZkMapDataEle &field)
{
    for (auto &entry : _fields) {
        if (entry.first == name) {
            entry.second = field;
            return *this;
        }
    }
    _fields.emplace_back(name, field);
    return *this;
}

bool ZkFieldMap::contains(const QString &name) const
{
    for (const auto &entry : _fields) {
        if (entry.first == name)
            return true;
    }
    return false;
}

ZkMapDataEle ZkFieldMap::value(const QString &name) const
{
    for (const auto &entry : _fields) {
        if (entry.first == name)
            return entry.second;
    }
    return {};
}

// ---- ZkMessageManager ----

ZkMessageManager &ZkMessageManager::instance()
{
    static ZkMessageManager manager;
    return manager;
}

std::optional<ZkByteList> ZkMessageManager::makeDataList(const ZkFieldMap &fields,
                                                         QString *error) const
{
    ZkByteList out;
    const auto refuse = [error](const QString &name, qsizetype given, qsizetype needed) {
        if (error)
            *error = u"field %1 has %2 of its %3 elements"_s.arg(name).arg(given).arg(needed);
        return std::nullopt;
    };
    for (const auto &[name, field] : fields) {
        const QString &type = field.type;
        const int length = field.length;

        if (type == u"int") {
            if (const auto v = integerOf(field.value))
                ByteOrder::appendLe(out, *v, length);
        } else if (type == u"string") {
            if (field.value.metaType().id() == QMetaType::QString)
                appendUtf8(out, field.value.toString(), length);
        } else if (type == u"charArray") {
            // Elements go in unmasked; the copy into the native buffer keeps
            // their low 8 bits.
            if (const auto list = integerListOf(field.value)) {
                for (int i = 0; i < length; ++i)
                    out.append(i < list->size() ? int(list->at(i)) : 0);
            }
        } else if (type == u"int8Array" || type == u"int16Array" || type == u"intArray") {
            const int size = type == u"int8Array" ? 1 : type == u"int16Array" ? 2 : 4;
            // The element count is the byte length rounded up to whole elements.
            if (const auto list = integerListOf(field.value)) {
                const qsizetype n = elementCount(length, size);
                if (list->size() < n)
                    return refuse(name, list->size(), n);
                for (qsizetype i = 0; i < n; ++i)
                    ByteOrder::appendLe(out, list->at(i), size);
            }
        } else if (type == u"floatArray") {
            if (const auto list = realListOf(field.value)) {
                const qsizetype n = elementCount(length, 4);
                if (list->size() < n)
                    return refuse(name, list->size(), n);
                for (qsizetype i = 0; i < n; ++i)
                    ByteOrder::appendLe(out, floatBits(list->at(i)));
            }
        } else if (type == u"float") {
            // One single-precision real, whatever the length says.
            if (const auto v = realOf(field.value))
                ByteOrder::appendLe(out, floatBits(*v));
        }
        // An unknown type word adds nothing.
    }
    return out;
}

ZkByteList ZkMessageManager::coverIntToList(qint64 value, int count)
{
    ZkByteList out;
    if (count > 0) {
        out.reserve(count);
        ByteOrder::appendLe(out, value, count);
    }
    return out;
}

// ---- ZkMIDIMessage: encoding ----

ZkByteList ZkMIDIMessage::coverIntToList1(qint64 value)
{
    return ZkMessageManager::coverIntToList(value, 1);
}

ZkByteList ZkMIDIMessage::coverIntToList2(qint64 value)
{
    return ZkMessageManager::coverIntToList(value, 2);
}

ZkByteList ZkMIDIMessage::coverIntToList4(qint64 value)
{
    return ZkMessageManager::coverIntToList(value, 4);
}

ZkByteList ZkMIDIMessage::coverIntToList8(qint64 value)
{
    return ZkMessageManager::coverIntToList(value, 8);
}

ZkByteList ZkMIDIMessage::coverFloatTocharList(double value)
{
    return ZkMessageManager::coverIntToList(floatBits(value), 4);
}

ZkByteList ZkMIDIMessage::stringToCharList(const QString &text)
{
    ZkByteList out;
    appendUtf8(out, text, 16);
    return out;
}

int ZkMIDIMessage::calcCRC8(const ZkByteList &bytes)
{
    // Callers pass bytes; a wider value counts with its low 8 bits so that the
    // table is never indexed out of range.
    quint8 crc = 0;
    for (int b : bytes)
        crc = kCrc8Table[(crc ^ b) & 0xFF];
    return crc;
}

// ---- ZkMIDIMessage: decoding ----

ZkByteList ZkMIDIMessage::readDataWithLength(ZkByteList &list, int n)
{
    if (n <= 0 || list.size() < n)
        return {};
    ZkByteList head = list.first(n);
    list.remove(0, n);
    return head;
}

qint64 ZkMIDIMessage::coverCharListToInt(const ZkByteList &list, int n)
{
    // A width outside 1..8 or a list too short for it has no value; 0 keeps
    // callers going without reading past the list.
    return ByteOrder::readLeSigned(list, 0, n).value_or(0);
}

double ZkMIDIMessage::coverCharListToFloat(const ZkByteList &list)
{
    const qint64 v = coverCharListToInt(list, 4);
    // The device marks "no value" with FF FF FF FF, which reads as -1, not a NaN.
    if (v == -1)
        return -1.0;
    return std::bit_cast<float>(static_cast<quint32>(v));
}

QString ZkMIDIMessage::getDataString(const ZkByteList &list)
{
    QString out;
    for (int v : list) {
        if (v == 0)
            break; // the name ends at its first zero
        if (v < 32 || v > 127)
            break; // the printable start ends here; the rest is ignored
        out.append(QChar(char16_t(v)));
    }
    return out;
}
