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
