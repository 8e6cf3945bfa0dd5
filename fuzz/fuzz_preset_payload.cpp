// The preset payload reader. A payload it accepts holds consistent records, and
// those records written back as sub-records read as the same records: the bytes
// written from the second reading equal those written from the first.

#include "fuzz_check.h"

#include "model/preset_details_model.h"
#include "readers/byte_order.h"

#include <QRegularExpression>

#include <bit>

using namespace Qt::StringLiterals;

namespace {

// Set when a record is too long for its signed 16-bit size field.
bool tooLong = false;

// Appends a header of 16-bit little-endian address and size, then the data. A size above 0x7FFF,
// such as 40000, would read back negative, so tooLong is set and stays set until it is cleared.
void putRecord(QList<int> &out, int address, const QList<int> &data)
{
    tooLong = tooLong || data.size() > 0x7FFF;
    ByteOrder::appendLe(out, quint16(address));
    ByteOrder::appendLe(out, quint16(data.size()));
    out.append(data);
}

// Numbers the parts by position, so the first part gets address 0 and the second gets 1.
QList<int> innerRecords(const QList<QList<int>> &parts)
{
    QList<int> out;
    for (qsizetype i = 0; i < parts.size(); ++i)
        putRecord(out, int(i), parts.at(i));
    return out;
}

// The value's little-endian bytes, with their count fixed by the width of T.
template<class T> QList<int> le(T value)
{
    QList<int> out;
    ByteOrder::appendLe(out, value);
    return out;
}

// The records of a model as a payload (head of zeros first).
QList<int> written(const PresetDetailData &d)
{
    // After the zero head come the records at address 0 (slot layout as two 32-bit counts), 1
    // (volume and bpm as 16-bit values), 2 (slots) and 255 (version and machine).
    QList<int> out(PresetModel::headSize, 0);
    putRecord(out, 0,
              innerRecords({le(quint32(d.presetSlotDefineData.slotNum)),
                            le(quint32(d.presetSlotDefineData.slotParamNum))}));
    putRecord(
        out, 1,
        innerRecords({le(quint16(d.presetInfoData.volume)), le(quint16(d.presetInfoData.bpm))}));

    const PresetSlotData &s = d.presetSlotData;
    quint32 mask = 0;
    QList<int> indexes, ids, params;
    for (qsizetype i = 0; i < s.slotState.size(); ++i) {
        // Bit i of the mask marks an active slot; slots from index 32 on get no bit.
        if (s.slotState.at(i) == 1 && i < 32)
            mask |= 1u << i;
        indexes.append(s.slotIndexList.at(i) & 0xFF);
        ByteOrder::appendLe(ids, quint32(s.algIdList.at(i)));
        // A parameter of -1.0 is written as the all-ones word, and any other as the bits of its
        // float.
        for (const double p : s.slotParamList.at(i))
            ByteOrder::appendLe(params, p == -1.0 ? 0xFFFFFFFFu : std::bit_cast<quint32>(float(p)));
    }
    if (!s.slotState.isEmpty())
        putRecord(out, 2, innerRecords({le(mask), indexes, ids, params}));

    const QString &v = d.presetDefineData.version;
    const QRegularExpressionMatch m =
        QRegularExpression(u"^([VB])(\\d+)\\.(\\d+)\\.(\\d+)$"_s).match(v);
    // The version text splits into patch, minor, major and a release flag: V1.2.3 gives 3, 2, 1,
    // 1.
    const QList<int> version {m.captured(4).toInt() & 0xFF, m.captured(3).toInt() & 0xFF,
                              m.captured(2).toInt() & 0xFF, m.captured(1) == u"V"_s ? 1 : 0};
    QList<int> machine;
    // Each machine character keeps only its low 8 bits.
    for (const QChar c : d.presetDefineData.machine)
        machine.append(c.unicode() & 0xFF);
    putRecord(out, 255, innerRecords({version, machine}));
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QList<int> payload = fuzzByteList(data, size);
    QString error;
    const std::optional<PresetModel> model = PresetModel::fromPayload(payload, &error);

    // The two questions asked of every preset never fail, whatever the bytes.
    const bool ir = PresetModel::containsUserIR(payload, {10001, 10002, 10003});
    // Both checks run before the parse result is looked at, and for a refused payload both must be
    // false.
    const bool clone = PresetModel::containsSoundClone(payload, {11001, 11002}, 9);
    if (!model) {
        FUZZ_CHECK(!error.isEmpty());
        FUZZ_CHECK(!ir && !clone);
        return 0;
    }
    const PresetDetailData &d = model->presetDetailData;
    const PresetSlotData &s = d.presetSlotData;
    FUZZ_CHECK(d.presetSlotDefineData.slotNum >= 0 && d.presetSlotDefineData.slotNum <= 0x7FFF);
    FUZZ_CHECK(d.presetSlotDefineData.slotParamNum >= 0
               && d.presetSlotDefineData.slotParamNum <= 0x7FFF);
    // All four slot lists run in parallel, with one entry per slot.
    FUZZ_CHECK(s.slotIndexList.size() == s.slotState.size());
    FUZZ_CHECK(s.algIdList.size() == s.slotState.size());
    FUZZ_CHECK(s.slotParamList.size() == s.slotState.size());
    for (const int state : s.slotState)
        FUZZ_CHECK(state == 0 || state == 1);
    for (const int index : s.slotIndexList)
        FUZZ_CHECK(index >= 0 && index <= 255);
    FUZZ_CHECK(d.presetDefineData.version.isEmpty()
               || QRegularExpression(u"^[VB]\\d{1,3}\\.\\d{1,3}\\.\\d{1,3}$"_s)
                      .match(d.presetDefineData.version)
                      .hasMatch());
    FUZZ_CHECK(isPrintableAscii(d.presetDefineData.machine));
    (void)d.toString();

    // Slot records are written only for the slot layout they were read with.
    if (!s.slotState.isEmpty() && s.slotState.size() != d.presetSlotDefineData.slotNum)
        return 0;
    // Each slot must hold exactly slotParamNum parameters, or the written layout would disagree
    // with the records.
    for (const QList<double> &params : s.slotParamList) {
        if (params.size() != d.presetSlotDefineData.slotParamNum)
            return 0;
    }
    // Cleared before each writing, since putRecord only ever sets it.
    tooLong = false;
    const QList<int> first = written(d);
    if (tooLong)
        return 0;
    QString again;
    const std::optional<PresetModel> reread = PresetModel::fromPayload(first, &again);
    FUZZ_CHECK(reread.has_value());
    // Bytes are compared rather than models, so the check is that the second reading writes
    // exactly what the first did.
    FUZZ_CHECK(written(reread->presetDetailData) == first);
    return 0;
}
