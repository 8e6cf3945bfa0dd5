/*
 * Reads the 32-byte head of a firmware file and compares its version with the one the device runs.
 * firmwareVersionText builds the version from bytes 28..31, and readFirmwareHead uses it together
 * with the port name, the mark and the length field. compareFirmwareVersions orders two such texts
 * through VersionNumber.
 */
#include "firmware_version.h"

#include "readers/byte_order.h"
#include "readers/version_number.h"
#include "usb_tools/ZkMIDIMessage.h"

#include <QStringList>

using namespace Qt::StringLiterals;

QString firmwareVersionText(QByteArrayView head, QStringView separator)
{
    if (head.size() < firmwareVersionHeadBytes)
        return {};
    QString text = ZkMIDIMessage::getDataString(ZkByteList {quint8(head[28])});
    for (int i = 29; i < 32; ++i) {
        if (i > 29)
            text += separator;
        text += QString::number(quint8(head[i]));
    }
    return text;
}

FirmwareHead readFirmwareHead(QByteArrayView head, qint64 fileSize)
{
    constexpr qsizetype nameBytes = 16;
    constexpr qsizetype markAt = 16;
    constexpr qsizetype lengthAt = 20;
    constexpr qint64 crcBytes = 4;
    FirmwareHead result;
    if (head.size() < firmwareHeadBytes || fileSize < firmwareHeadBytes + crcBytes) {
        result.problem = u"the file is shorter than a firmware file's head"_s;
        return result;
    }
    const QByteArrayView name = head.first(nameBytes);
    // The name field need not end in a zero byte; without one, all 16 bytes are the name.
    const qsizetype end = name.indexOf('\0');
    result.portName = QString::fromUtf8(end < 0 ? name : name.first(end));
    // Port name and version are filled in before the mark check, so a file without the mark still
    // reports them beside its problem.
    result.version = firmwareVersionText(head, u".");
    if (head.sliced(markAt, 4) != QByteArrayView("BVFW")) {
        result.problem = u"the file has no firmware mark"_s;
        return result;
    }
    const qint64 length = ByteOrder::readLe<quint32>(head, lengthAt).value_or(0);
    // The whole file must be head, payload and a 4-byte CRC: a length field of 1000 needs exactly
    // 1036 bytes.
    if (fileSize != firmwareHeadBytes + length + crcBytes)
        result.problem = u"the file is %1 bytes long; its head says %2"_s.arg(fileSize).arg(
            firmwareHeadBytes + length + crcBytes);
    return result;
}

FirmwareVersionOrder compareFirmwareVersions(const QString &fileVersion, const QString &running)
{
    if (!fileVersion.startsWith(u'V') || !running.startsWith(u'V'))
        return FirmwareVersionOrder::unknown;
    const std::optional<VersionNumber> file = VersionNumber::fromString(fileVersion);
    const std::optional<VersionNumber> device = VersionNumber::fromString(running);
    if (!file || !device)
        return FirmwareVersionOrder::unknown;
    // Compared as toInt values, so V1.12.3 (1123) ranks above V1.1.9 (119).
    if (file->toInt() == device->toInt())
        return FirmwareVersionOrder::same;
    return file->toInt() > device->toInt() ? FirmwareVersionOrder::newer
                                           : FirmwareVersionOrder::older;
}
