#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringView>

// The version text of a firmware file from its first bytes: byte 28 as a name
// field (a zero byte gives no letter), then the decimal values of bytes 29, 30 and
// 31 joined by `separator` ("V1.2.3" with ".", "V123" with ""). Empty when fewer
// than 32 bytes are given: such a file has no version.
QString firmwareVersionText(QByteArrayView head, QStringView separator);

inline constexpr qsizetype firmwareVersionHeadBytes = 32;

// What the head of one of our firmware files says (docs/firmware-file.md): the
// port name of the model it is for (bytes 0 to 15, up to the first zero), the
// "BVFW" mark, the payload length n, and the version at 28 to 31. The file is
// whole only when it is exactly 36 + n bytes long (the head, the payload and
// its CRC-32, which the library checks).
struct FirmwareHead
{
    QString portName;
    QString version; // "V1.2.3"
    QString problem; // why the file is damaged (English, for logs); empty when it is not
};
inline constexpr qsizetype firmwareHeadBytes = 32;
FirmwareHead readFirmwareHead(QByteArrayView head, qint64 fileSize);

// How a file's version stands to the one the device runs, compared as the
// device compares them (VersionNumber::toInt: the three numbers written one
// after another), so that what is called older here is what the device refuses.
// unknown when either is not a release version text ("V1.2.3").
enum class FirmwareVersionOrder { newer, same, older, unknown };
FirmwareVersionOrder compareFirmwareVersions(const QString &fileVersion, const QString &running);
