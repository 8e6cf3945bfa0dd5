#include "prst_file.h"

#include "extension/ex_string.h"
#include "model/sub_data_model.h"
#include "readers/byte_order.h"
#include "usb_tools/device_models.h"

#include <algorithm>
#include <optional>

using namespace Qt::StringLiterals;

bool PrstFile::isPresetCompatible(const QString &fileModel, const QString &deviceName)
{
    const DeviceModel *device = DeviceModels::byPortName(deviceName);
    return device && device->acceptsPresetsFrom(fileModel);
}

int PrstFile::cloneSlot(const QString &deviceName)
{
    const DeviceModel *device = DeviceModels::byPortName(deviceName);
    return (device ? *device : DeviceModels::fallback()).cloneSlot;
}

QByteArray PrstFile::encode(const ZkByteList &modelName, const ZkByteList &payload)
{
    QByteArray file;
    file.reserve(headerSize + payload.size());
    for (int i = 0; i < modelNameSize; ++i)
        file.append(char(i < modelName.size() ? modelName.at(i) : 0));
    file.append(reservedSize, '\0');
    file.append(char(ZkMIDIMessage::calcCRC8(payload)));
    file.append(ByteOrder::toByteArray(payload));
    return file;
}

PrstFile::ReadResult PrstFile::read(const ZkByteList &file, const QString &deviceName)
{
    ReadResult result;
    if (file.size() < headerSize) {
        result.error = u"the file holds "_s + QString::number(file.size())
            + u" bytes, too few for a preset file"_s;
        return result;
    }
    result.fileModel = ZkMIDIMessage::getDataString(file.first(modelNameSize));
    if (!isPresetCompatible(result.fileModel, deviceName)) {
        result.error = deviceName.isEmpty() ? u"no device is connected"_s
                                            : u"a preset of \""_s + result.fileModel
                + u"\" cannot go into \""_s + deviceName + u"\""_s;
        return result;
    }
    const int storedCrc = file.at(modelNameSize + reservedSize);
    ZkByteList payload = file.sliced(headerSize);
    if (ZkMIDIMessage::calcCRC8(payload) != storedCrc) {
        result.error = u"the checksum does not match the content"_s;
        return result;
    }
    // The import writes its target position into the preset number, and the
    // device needs the name area: a shorter payload cannot be a preset.
    if (payload.size() < presetHeadSize) {
        result.error = u"the preset in the file holds "_s + QString::number(payload.size())
            + u" bytes, too few for a preset"_s;
        return result;
    }
    // The device cannot store it: refused before anything is sent.
    if (payload.size() > maxPayloadSize) {
        result.error = u"the preset in the file holds "_s + QString::number(payload.size())
            + u" bytes, more than the "_s + QString::number(maxPayloadSize) + u" a device stores"_s;
        return result;
    }
    // The checksum is one byte: a damaged file passes it now and then. The device
    // takes a preset as a chain of sub-records, so a chain that does not add up
    // to the payload's end is no preset, whatever its checksum says.
    if (const QString broken = subRecordProblem(payload); !broken.isEmpty()) {
        result.error = broken;
        return result;
    }
    result.ok = true;
    result.payload = std::move(payload);
    return result;
}

QString PrstFile::subRecordProblem(const ZkByteList &payload)
{
    // Read as the device's answers are read: every sub-record whole, and together
    // they reach the payload's end.
    ZkByteList rest = payload.sliced(std::min<qsizetype>(presetHeadSize, payload.size()));
    while (!rest.isEmpty()) {
        const qsizetype at = payload.size() - rest.size();
        const std::optional<SubDataModel> record = SubDataModel::fromDataOrNull(rest);
        if (!record) // a head cut off, or a size with bit 15 set
            return u"the preset has no readable sub-record at byte "_s + QString::number(at);
        if (record->data.size() != record->dataSize)
            return u"the sub-record at byte "_s + QString::number(at) + u" claims "_s
                + QString::number(record->dataSize) + u" bytes, "_s
                + QString::number(rest.size()) + u" follow"_s;
    }
    return {};
}

QString PrstFile::presetName(const ZkByteList &payload)
{
    return ZkMIDIMessage::getDataString(payload.mid(4, 12));
}

ZkByteList PrstFile::withPresetName(ZkByteList payload, const QString &name)
{
    constexpr int nameOffset = 4;
    constexpr int nameBytes = 12;
    if (payload.size() < nameOffset + nameBytes)
        return payload;
    QString kept = name;
    while (kept.toUtf8().size() > nameBytes)
        kept.chop(1);
    const QByteArray bytes = kept.toUtf8();
    for (int i = 0; i < nameBytes; ++i)
        payload[nameOffset + i] = i < bytes.size() ? quint8(bytes.at(i)) : 0;
    return payload;
}

QString PrstFile::fileName(const QString &label, const QString &presetName, int copy)
{
    const QString copyMark = copy > 0 ? u'(' + QString::number(copy) + u')' : QString();
    return ExString::portableFileName(label + u'-' + presetName + copyMark + u".prst"_s);
}
