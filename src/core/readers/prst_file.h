#pragma once

#include "usb_tools/ZkMIDIMessage.h"
#include "zk_usb_api.h"

#include <QByteArray>
#include <QString>

// The .prst preset file: one preset as the device sent it, behind a 21-byte
// header. All numbers little-endian; no magic and no length field.
//
//   0   16  model name: UTF-8 of the exporting device's port name, zero-padded
//   16   4  reserved, written as zeros, skipped when read
//   20   1  CRC-8/SMBUS of every byte from 21 to the end
//   21      the preset payload: number (4), name area (16), sub-records
//
// Pure functions of their bytes: no device, no file system, no event loop.
namespace PrstFile {

inline constexpr int modelNameSize = 16;
inline constexpr int reservedSize = 4;
inline constexpr int headerSize = modelNameSize + reservedSize + 1;
inline constexpr int presetHeadSize = 20; // preset number and name area
// The largest payload a device stores (the stand-in keeps to the same limit).
inline constexpr int maxPayloadSize = ZK_MAX_PRESET_PAYLOAD_BYTES;
// A larger file holds a preset no device takes and is not read whole.
inline constexpr qint64 maxFileSize = headerSize + maxPayloadSize;

// The whole file for a payload; modelName: the 16 bytes of the model name field.
QByteArray encode(const ZkByteList &modelName, const ZkByteList &payload);

struct ReadResult
{
    bool ok = false;
    QString error; // why the file was refused (for the log and the command line)
    QString fileModel; // the model name field, decoded as a device string
    ZkByteList payload; // after a successful read
};

// Checks a file for the connected device (its port name; empty: none): model
// accepted by the device, checksum, room for a preset's head, no more than a
// device stores, and sub-records that fill the rest exactly. Files shorter than the header or than
// a preset's head are refused.
ReadResult read(const ZkByteList &file, const QString &deviceName);

// Why the sub-records after a payload's head do not fill it exactly (a size field
// past the end, a head cut off); empty when they do.
QString subRecordProblem(const ZkByteList &payload);

// Whether a file written by fileModel may go into deviceName. Models that
// share their preset layout take each other's files; no file goes nowhere.
bool isPresetCompatible(const QString &fileModel, const QString &deviceName);

// The effect slot of a preset that holds a sound clone on this model.
int cloneSlot(const QString &deviceName);

// The preset name stored in a payload (bytes 4 to 15).
QString presetName(const ZkByteList &payload);
// The payload with its stored name replaced (cut to whole characters within the
// twelve bytes, the rest zero); a payload too short to hold a name is returned
// as it is.
ZkByteList withPresetName(ZkByteList payload, const QString &name);

// "P03-Clean Tone.prst", then "P03-Clean Tone(1).prst" for copy 1, and so on; the
// name passes through the file-name rule first.
QString fileName(const QString &label, const QString &presetName, int copy = 0);

} // namespace PrstFile
