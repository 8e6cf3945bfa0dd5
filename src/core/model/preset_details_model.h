#pragma once

#include "usb_tools/ZkMIDIMessage.h"

#include <QList>
#include <QString>

#include <optional>

// The records read from a preset payload (the device's answer to an export
// request, and what a .prst file carries after its header). The program does not
// edit presets; it reads them to learn whether a preset uses a user IR or a sound
// clone, whose contents do not travel with the preset.
//
// Payload: preset number (4 bytes), name area (16 bytes), then addressed
// sub-records. Records read from sub-records whose data does not hold what they
// need fail with a reason; the caller decides what a failed read means.
//
// Everything here is a pure function of its bytes: no device, no event loop.

// Address 255: the firmware version that wrote the preset and the model's name.
struct PresetDefineData
{
    QString version; // "V1.2.0" (release) or "B1.2.0"
    QString machine;

    static std::optional<PresetDefineData> fromData(const ZkByteList &data,
                                                    QString *error = nullptr);
    QString toString() const;

    friend bool operator==(const PresetDefineData &, const PresetDefineData &) = default;
};

// Address 0: how many effect slots the preset has, and parameters per slot.
struct PresetSlotDefineData
{
    int slotNum = 0;
    int slotParamNum = 0;

    static std::optional<PresetSlotDefineData> fromData(const ZkByteList &data,
                                                        QString *error = nullptr);
    QString toString() const;

    friend bool operator==(const PresetSlotDefineData &, const PresetSlotDefineData &) = default;
};

// Address 1: preset volume and tempo.
struct PresetInfoData
{
    int volume = 0;
    int bpm = 120;

    static std::optional<PresetInfoData> fromData(const ZkByteList &data, QString *error = nullptr);
    QString toString() const;

    friend bool operator==(const PresetInfoData &, const PresetInfoData &) = default;
};

// Address 2: per slot, whether it is switched on, its index, its module id and
// its parameters.
struct PresetSlotData
{
    QList<int> slotState; // 1: switched on
    QList<int> slotIndexList;
    QList<int> algIdList; // module id in each slot
    QList<QList<double>> slotParamList; // an all-ones word reads as -1.0

    // slotNum and slotParamNum: those of the address-0 record read before.
    static std::optional<PresetSlotData> fromData(const ZkByteList &data, int slotNum,
                                                  int slotParamNum, QString *error = nullptr);
    QString toString() const;

    friend bool operator==(const PresetSlotData &, const PresetSlotData &) = default;
};

struct PresetDetailData
{
    PresetDefineData presetDefineData;
    PresetSlotDefineData presetSlotDefineData;
    PresetInfoData presetInfoData;
    PresetSlotData presetSlotData;

    // Reads the sub-records after the 20-byte head (consuming the list) and
    // replaces the records they carry; records whose address does not occur keep
    // their value. False, with the reason, at the first sub-record that cannot be
    // read; the records read before it stay replaced.
    bool updatePresetDetailData(ZkByteList &records, QString *error = nullptr);
    QString toString() const;

    friend bool operator==(const PresetDetailData &, const PresetDetailData &) = default;
};

struct PresetModel
{
    PresetDetailData presetDetailData;

    // records: the payload without its 20-byte head.
    bool updatePresetDetailData(ZkByteList &records, QString *error = nullptr);

    // The two questions asked before a preset leaves or enters the device. Each
    // reads a whole payload (head included); a payload that cannot be read
    // counts as using neither.
    // True when any of the user-IR module ids sits in any slot, used or not.
    static bool containsUserIR(const ZkByteList &payload, const QList<int> &userIrFxids);
    // True when a clone module id sits in the preset and the clone slot is on.
    static bool containsSoundClone(const ZkByteList &payload, const QList<int> &cloneFxids,
                                   int cloneSlot);

    // A whole payload read into a new model; none (with the reason) when it
    // cannot be read.
    static std::optional<PresetModel> fromPayload(ZkByteList payload, QString *error = nullptr);

    static constexpr int headSize = 20; // preset number (4) and name area (16)
};
