/*
 * Decodes a preset's detail answer into four parts: the version and machine text, the slot and
 * parameter counts, volume and tempo, and each slot's state, module id and parameter values.
 * PresetDetailData walks the answer's addressed sub-records and hands each one's data to the
 * matching fromData, which splits that data again into inner records. The slot-data reader depends
 * on the counts held in presetSlotDefineData, so a slot define record must come before the slot
 * record. PresetModel strips the payload head and adds user-IR and sound-clone tests over the
 * decoded module ids.
 */
#include "preset_details_model.h"

#include "model/sub_data_model.h"
#include "readers/byte_order.h"
#include "runtime/debug_log.h"

#include <QStringList>

#include <algorithm>
#include <bit>

using namespace Qt::StringLiterals;

namespace {

// Addresses of the sub-records in a preset answer; sub-records at other addresses are skipped.
constexpr int defineAddress = 255;
constexpr int slotDefineAddress = 0;
constexpr int infoAddress = 1;
constexpr int slotAddress = 2;

// The text forms are built only where the console log prints them: a payload's
// text is larger than the payload, and an export reads a hundred of them.
void logData(const ZkByteList &data)
{
    if (debugLogEnabled())
        debugSuccessLog(byteListText(data));
}

// Writes the reason only when the caller gave a place for it, so null is allowed. It always
// returns false, so a bool function can fail in one line.
bool fail(QString *error, const QString &reason)
{
    if (error)
        *error = reason;
    return false;
}

// Formats nested lists recursively, so slot parameters print as [[0.5, -1], [1, 2]].
template<class T> QString listText(const QList<T> &list)
{
    QStringList parts;
    parts.reserve(list.size());
    for (const T &value : list) {
        if constexpr (std::is_same_v<T, QList<double>>)
            parts << listText(value);
        else
            parts << QString::number(value);
    }
    return u'[' + parts.join(u", "_s) + u']';
}

// Works on a copy, because fromDataList consumes the list it reads and the caller's data is const.
QList<SubDataModel> innerRecords(const ZkByteList &data)
{
    ZkByteList rest = data;
    return SubDataModel::fromDataList(rest);
}

// The first `width` bytes of an inner record's data as a signed number.
std::optional<qint64> leadingValue(const SubDataModel &record, int width)
{
    // With too few bytes it returns none rather than reading past the data.
    if (record.data.size() < width)
        return std::nullopt;
    return ZkMIDIMessage::coverCharListToInt(record.data, width);
}

// Bit i of a 32-bit mask read as a signed number: past bit 31 the sign repeats.
int maskBit(qint64 mask, int i)
{
    // A shift of 64 or more is undefined, so bit 63 and above take the sign bit instead. For a
    // mask of 5, bits 0 and 2 are 1 and bit 1 is 0.
    if (i >= 63)
        return mask < 0 ? 1 : 0;
    return int((mask >> i) & 1);
}

} // namespace

std::optional<PresetDefineData> PresetDefineData::fromData(const ZkByteList &data, QString *error)
{
    logData(data);
    const QList<SubDataModel> inner = innerRecords(data);
    if (inner.isEmpty()) {
        fail(error, u"preset define record holds no inner records"_s);
        return std::nullopt;
    }
    // The version comes from the first inner record and the machine text from the last; when there
    // is only one inner record, both come from it.
    const ZkByteList &version = inner.first().data;
    if (version.size() < 3) {
        fail(error, u"preset version holds "_s + QString::number(version.size()) + u" bytes"_s);
        return std::nullopt;
    }
    PresetDefineData record;
    // The three parts are stored lowest first, and the last byte chooses V or B: bytes 0, 1, 2, 1
    // read as "V2.1.0".
    record.version = (version.last() != 0 ? u"V"_s : u"B"_s) + QString::number(version.at(2)) + u'.'
        + QString::number(version.at(1)) + u'.' + QString::number(version.at(0));
    record.machine = ZkMIDIMessage::getDataString(inner.last().data);
    return record;
}

QString PresetDefineData::toString() const
{
    return u"{version: "_s + version + u", machine: "_s + machine + u'}';
}

std::optional<PresetSlotDefineData> PresetSlotDefineData::fromData(const ZkByteList &data,
                                                                   QString *error)
{
    logData(data);
    const QList<SubDataModel> inner = innerRecords(data);
    if (inner.isEmpty()) {
        fail(error, u"slot define record holds no inner records"_s);
        return std::nullopt;
    }
    // Each count is read as a 4-byte signed number, the slots from the first inner record and the
    // parameters from the last.
    const auto slots = leadingValue(inner.first(), 4);
    const auto params = leadingValue(inner.last(), 4);
    if (!slots || !params) {
        fail(error, u"slot define record cut short"_s);
        return std::nullopt;
    }
    // No preset has a negative count, nor more slots than fit in a 16-bit record.
    if (*slots < 0 || *params < 0 || *slots > 0x7FFF || *params > 0x7FFF) {
        fail(error,
             u"slot define record names "_s + QString::number(*slots) + u" slots of "_s
                 + QString::number(*params) + u" parameters"_s);
        return std::nullopt;
    }
    return PresetSlotDefineData {int(*slots), int(*params)};
}

QString PresetSlotDefineData::toString() const
{
    return u"{slotNum: "_s + QString::number(slotNum) + u", slotParamNum: "_s
        + QString::number(slotParamNum) + u'}';
}

std::optional<PresetInfoData> PresetInfoData::fromData(const ZkByteList &data, QString *error)
{
    logData(data);
    const QList<SubDataModel> inner = innerRecords(data);
    if (inner.isEmpty()) {
        fail(error, u"preset info record holds no inner records"_s);
        return std::nullopt;
    }
    // Volume comes from the first inner record and bpm from the last, two bytes each.
    const auto volume = leadingValue(inner.first(), 2);
    const auto bpm = leadingValue(inner.last(), 2);
    if (!volume || !bpm) {
        fail(error, u"preset info record cut short"_s);
        return std::nullopt;
    }
    return PresetInfoData {int(*volume), int(*bpm)};
}

QString PresetInfoData::toString() const
{
    return u"{volume: "_s + QString::number(volume) + u", bpm: "_s + QString::number(bpm) + u'}';
}

std::optional<PresetSlotData> PresetSlotData::fromData(const ZkByteList &data, int slotNum,
                                                       int slotParamNum, QString *error)
{
    logData(data);
    PresetSlotData record;
    // Before the slot count is known there is nothing to read.
    if (slotNum <= 0)
        return record;

    // Mask, slot indexes, module ids, and (last) the parameters.
    const QList<SubDataModel> inner = innerRecords(data);
    // Only the first three inner records and the last one are used; any records between them are
    // ignored.
    if (inner.size() < 4) {
        fail(error,
             u"slot record holds "_s + QString::number(inner.size()) + u" inner records, not 4"_s);
        return std::nullopt;
    }
    const ZkByteList &maskBytes = inner.at(0).data;
    const ZkByteList &indexes = inner.at(1).data;
    const ZkByteList &ids = inner.at(2).data;
    const ZkByteList &params = inner.last().data;
    // The sizes are worked out in 64 bits: with counts up to 0x7FFF each, 4 * s * p can reach
    // about 4.3e9, past the int range. For 8 slots of 10 parameters, the record needs 8 index
    // bytes, 32 id bytes and 320 parameter bytes.
    const qint64 s = slotNum;
    const qint64 p = slotParamNum;
    if (maskBytes.size() < 4 || indexes.size() < s || ids.size() < 4 * s
        || params.size() < 4 * s * p) {
        fail(error,
             u"slot record too short for "_s + QString::number(s) + u" slots of "_s
                 + QString::number(p) + u" parameters"_s);
        return std::nullopt;
    }

    const qint64 mask = ZkMIDIMessage::coverCharListToInt(maskBytes, 4);
    record.slotState.reserve(slotNum);
    record.slotIndexList.reserve(slotNum);
    record.algIdList.reserve(slotNum);
    record.slotParamList.reserve(slotNum);
    for (int i = 0; i < slotNum; ++i) {
        record.slotState.append(maskBit(mask, i));
        // One index byte per slot, kept as its numeric value.
        record.slotIndexList.append(indexes.at(i));
        // The sizes were checked above: every word is inside its list.
        record.algIdList.append(ByteOrder::readLe<qint32>(ids, 4 * i).value_or(0));
        QList<double> slotParams;
        slotParams.reserve(slotParamNum);
        // Slot i's parameter k starts at byte 4 * (i * p + k); with 10 parameters, slot 2's
        // parameter 3 starts at byte 92. Each word is little-endian, and its bits are read as a
        // float.
        for (qint64 k = 0; k < p; ++k) {
            // The device marks "no value" with the all-ones word.
            const quint32 word = ByteOrder::readLe<quint32>(params, 4 * (i * p + k)).value_or(0);
            slotParams.append(word == 0xFFFFFFFFu ? -1.0 : double(std::bit_cast<float>(word)));
        }
        record.slotParamList.append(std::move(slotParams));
    }
    return record;
}

QString PresetSlotData::toString() const
{
    return u"{slotState: "_s + listText(slotState) + u", slotIndexList: "_s
        + listText(slotIndexList) + u", algIdList: "_s + listText(algIdList)
        + u", slotParamList: "_s + listText(slotParamList) + u'}';
}

bool PresetDetailData::updatePresetDetailData(ZkByteList &records, QString *error)
{
    // Fewer than two remaining bytes end the loop and stay in records.
    while (records.size() >= 2) {
        const std::optional<SubDataModel> record = SubDataModel::fromDataOrNull(records);
        if (!record) {
            // A size field that is cut off or negative: no way to find the next record.
            records.clear();
            return fail(error, u"preset sub-record header cannot be read"_s);
        }
        QString why;
        // The first failing record ends the walk. Its reason goes to error, fields set by earlier
        // records keep their new values, and the later bytes stay in records.
        switch (record->address) {
        case slotDefineAddress:
            if (auto read = PresetSlotDefineData::fromData(record->data, &why))
                presetSlotDefineData = *read;
            else
                return fail(error, why);
            break;
        case infoAddress:
            if (auto read = PresetInfoData::fromData(record->data, &why))
                presetInfoData = *read;
            else
                return fail(error, why);
            break;
        case slotAddress:
            // Uses the counts from the latest slot define record, so the order of records in the
            // answer matters.
            if (auto read = PresetSlotData::fromData(record->data, presetSlotDefineData.slotNum,
                                                     presetSlotDefineData.slotParamNum, &why))
                presetSlotData = std::move(*read);
            else
                return fail(error, why);
            break;
        case defineAddress:
            if (auto read = PresetDefineData::fromData(record->data, &why))
                presetDefineData = *read;
            else
                return fail(error, why);
            break;
        default:
            break; // footswitch assignments (3) and whatever a newer firmware adds
        }
    }
    // The summary is built only when the log is on, because building it formats every parameter.
    if (debugLogEnabled())
        debugSuccessLog(toString());
    return true;
}

QString PresetDetailData::toString() const
{
    return u"{presetDefineData: "_s + presetDefineData.toString() + u", presetSlotDefineData: "_s
        + presetSlotDefineData.toString() + u", presetInfoData: "_s + presetInfoData.toString()
        + u", presetSlotData: "_s + presetSlotData.toString() + u'}';
}

bool PresetModel::updatePresetDetailData(ZkByteList &records, QString *error)
{
    logData(records);
    return presetDetailData.updatePresetDetailData(records, error);
}

std::optional<PresetModel> PresetModel::fromPayload(ZkByteList payload, QString *error)
{
    // The first headSize bytes are dropped before the sub-records. The payload is taken by value,
    // so the caller's bytes stay whole.
    if (payload.size() < headSize) {
        fail(error, u"preset payload of "_s + QString::number(payload.size()) + u" bytes"_s);
        return std::nullopt;
    }
    payload.remove(0, headSize);
    PresetModel model;
    if (!model.updatePresetDetailData(payload, error))
        return std::nullopt;
    return model;
}

bool PresetModel::containsUserIR(const ZkByteList &payload, const QList<int> &userIrFxids)
{
    QString error;
    const auto model = fromPayload(payload, &error);
    if (!model) {
        debugErrorLog(u"user IR test: "_s + error);
        return false;
    }
    // True when any slot's module id is one of the given user-IR ids; a preset that cannot be read
    // counts as using none.
    const QList<int> &ids = model->presetDetailData.presetSlotData.algIdList;
    return std::any_of(userIrFxids.begin(), userIrFxids.end(),
                       [&ids](int fxid) { return ids.contains(fxid); });
}

bool PresetModel::containsSoundClone(const ZkByteList &payload, const QList<int> &cloneFxids,
                                     int cloneSlot)
{
    QString error;
    const auto model = fromPayload(payload, &error);
    if (!model) {
        debugErrorLog(u"sound clone test: "_s + error);
        return false;
    }
    const PresetSlotData &slots = model->presetDetailData.presetSlotData;
    if (cloneSlot < 0 || cloneSlot >= slots.slotState.size())
        return false; // a preset without that slot holds no clone there
    // True only when some slot's module id is one of cloneFxids and the state bit of cloneSlot is
    // 1; a preset that cannot be read gives false.
    const bool used = std::any_of(cloneFxids.begin(), cloneFxids.end(),
                                  [&slots](int fxid) { return slots.algIdList.contains(fxid); });
    return used && slots.slotState.at(cloneSlot) == 1;
}
