#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

// The manifest of a device backup, backup.json beside the preset files:
//
//   {"format": 1, "model": "KTR7", "portName": "...", "firmware": "1.2.0",
//    "created": "2026-12-17T14:03:05+01:00", "program": "0.1.0",
//    "presets": [{"label": "P01", "position": 0, "name": "...", "file": "P01-....prst",
//                 "sha256": "<64 hex digits>", "usesUserIr": false, "usesClone": false}, ...],
//    "irSlots": [{"slot": 1, "name": "...", "used": true}, ...],
//    "cloneSlots": [...]}
//
// The reader is a pure function of the bytes (no file system, no device): a
// manifest comes from a folder the user names and is outside input.
namespace BackupManifest {

inline constexpr int currentFormat = 1;
inline constexpr const char16_t *fileName = u"backup.json";
// Far beyond the manifest of any model's presets and slots; a larger file is not read.
inline constexpr qint64 maxFileSize = 4 * 1024 * 1024;

struct Preset
{
    QString label; // "P01", "A01"
    int position = 0; // 0-based, in device order
    QString name;
    QString file; // a plain file name in the backup's folder
    QByteArray sha256; // 64 lowercase hex digits, of the whole file
    bool usesUserIr = false;
    bool usesClone = false;

    friend bool operator==(const Preset &, const Preset &) = default;
};

struct Slot
{
    int slot = 1; // 1-based
    QString name;
    bool used = false;

    friend bool operator==(const Slot &, const Slot &) = default;
};

struct Manifest
{
    int format = currentFormat;
    QString model; // the model code, "KTR7"
    QString portName;
    QString firmware;
    QDateTime created; // with its offset from UTC
    QString program;
    QList<Preset> presets;
    QList<Slot> irSlots;
    QList<Slot> cloneSlots;

    friend bool operator==(const Manifest &, const Manifest &) = default;
};

// The manifest as indented JSON.
QByteArray write(const Manifest &manifest);

struct ReadResult
{
    std::optional<Manifest> manifest;
    QString error; // why not, naming the field: "presets[3].sha256: not 64 hex digits"
};

// Reads a manifest. Refused: not JSON, not an object, a format other than 1, a
// missing field or one of the wrong type, a preset file name that is not a plain
// .prst name in the folder, a sha256 that is not 64 hex digits, a position or
// slot out of range or given twice.
ReadResult read(const QByteArray &bytes);

// The sha256 of bytes as the manifest writes it.
QByteArray sha256Hex(const QByteArray &bytes);

} // namespace BackupManifest
